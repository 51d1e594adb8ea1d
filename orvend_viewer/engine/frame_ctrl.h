// The multi-device viewer's reader of one backup file: finds the header,
// derives the device type, then hands out one frame record at a time,
// forward, backward, by key frame or by channel, into the caller's buffer.
// It knows nothing of decoding or timing. One thread at a time uses a reader.
//
// The reader reads the file through a window of its own, moved forward or
// backward as the reads go: headers are searched in memory, and the file is
// read in large blocks rather than a header and a payload at a time (a
// backward search alone would otherwise cost a seek and a read every 32
// bytes). Its position is its own, kept apart from the file object's.
#pragma once

#include "afx/cfile.h"
#include "afx/cstring.h"
#include "orvend_viewer/engine/frame_records.h"
#include "shared/core/backup_format.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

// Results of the reads.
constexpr int FRAME_READ_OK = 0;
constexpr int FRAME_READ_UNKNOWN = FRAME_HEADER_UNKNOWN; // from ParseFrameHeader only
constexpr int FRAME_READ_END = -3;

// How many records a bounded key-frame search passes over between two
// questions to its caller: often enough for a window to stay answering,
// seldom enough that the question costs nothing beside the reads.
constexpr int KEY_SEARCH_ASK_EVERY = 64;

// More unrecognised headers in a row than this end a forward read: the rest
// of the file is taken to hold no frames.
constexpr int UNKNOWN_HEADER_RUN_LIMIT = 0x28000;

// Unrecognised headers met in a row by any reader's forward reads.
extern std::atomic<int> g_nUnknownHeaderRun;

// The reader's window onto the file: large enough that the system calls of a
// read cost little beside the copy, small beside the frame buffers. A payload
// larger than the window is read straight into the caller's buffer.
constexpr uint32_t READ_WINDOW_SIZE = 0x100000;

// Why Open refused a backup. The reader shows nothing itself: the main
// window tells the user about the refusals that have a text, and the others
// are in the debug output.
enum READER_OPEN
{
    READER_OPENED,
    READER_FILE_NOT_OPENED, // the file itself cannot be opened
    READER_FORMAT_MISMATCH, // no header, or a header of no known device
    READER_READ_SHORT,      // the file ends inside the header or its search
    READER_REFUSED,         // anything else: the reader cannot move past the header
};

// Open's result; true when the backup can be read.
struct READER_OPEN_RESULT
{
    READER_OPEN nResult;
    explicit operator bool() const { return nResult == READER_OPENED; }
};

class CFrameCtrl
{
public:
    explicit CFrameCtrl(LPCWSTR pszPath);
    CFrameCtrl(const CFrameCtrl&) = delete;
    CFrameCtrl& operator=(const CFrameCtrl&) = delete;

    // READER_OPENED when a header was found and the device recognised.
    READER_OPEN_RESULT Open();

    // The new position, or CFile::SEEK_FAILED (the position is then
    // unchanged): no file open, an unknown origin, or a position below 0.
    ULONGLONG Seek(LONGLONG nOffset, UINT nFrom);
    // The reader's position; any thread may read it.
    ULONGLONG GetPosition() const { return m_nPosition.load(std::memory_order_relaxed); }
    ULONGLONG GetLength() const { return m_file.GetLength(); }
    // Bytes read at the position, which moves on by as many.
    UINT ReadData(void* pBuffer, UINT nCount);
    // After a caller's own seek, the next backward step must not go back by the
    // size of the record returned before it.
    void ForgetLastRecord() { m_nLastRecordSize = 0; }
    // What the reads have cost the file so far: the times the window was
    // filled, and every byte read from the file, window or not.
    uint64_t GetWindowFills() const { return m_nWindowFills; }
    uint64_t GetBytesFromFile() const { return m_nBytesFromFile; }

    int ReadFrameHeader(uint8_t* pBuffer, uint64_t nBackwardEnd = 0);
    int ParseFrameHeader(FRAME_INFO& frame, uint64_t nBackwardEnd = 0);

    // At the end of the data (-3) the reader stands where the read began, at
    // the end of the record returned last; after a run of unrecognised headers
    // too long to search it stands behind the run, on the header grid.
    int ReadNextFrame(FRAME_INFO& frame);
    int ReadNextKeyFrame(FRAME_INFO& frame);
    int ReadNextChannelFrame(FRAME_INFO& frame, int nChannel);
    int ReadNextChannelKeyFrame(FRAME_INFO& frame, int nChannel);
    // The same search bounded by a range: FRAME_READ_END at the first record
    // that begins at or beyond nEnd, the reader standing at its start. On a
    // large backup a channel without a key frame in the range would otherwise
    // be searched for to the end of the file. keepGoing is asked after every
    // KEY_SEARCH_ASK_EVERY records passed over (the caller's window can
    // answer its messages there); its false also ends the search with
    // FRAME_READ_END.
    int ReadNextChannelKeyFrame(FRAME_INFO& frame, int nChannel, uint64_t nEnd, const std::function<bool()>& keepGoing);
    int ReadPrevFrame(FRAME_INFO& frame);
    int ReadPrevKeyFrame(FRAME_INFO& frame);
    int ReadPrevChannelFrame(FRAME_INFO& frame, int nChannel);

    CString GetFileName() const;
    CString GetPath() const { return m_strPath; }

    // Read by the main window after a successful Open.
    BK_INFO_V1 m_BkInfoV1;
    BK_INFO_V2 m_BkInfoV2;
    // Set by the main window from a BK_ODD backup's trailer.
    int m_bDataEndSet;
    uint64_t m_nDataEnd;

    CString m_strPath;
    uint64_t m_nHeaderOffset; // where the backup header was found
    uint64_t m_nDataStart;
    uint32_t m_nLastRecordSize;
    int m_nDeviceType;
    int m_nLastResult;
    uint32_t m_nPaddedLength;
    int m_bHeaderV2;
    int m_nChannelCount;
    int m_bSelfPlaying; // the file begins with "MZ"

private:
    void ResetState();
    void SetPosition(uint64_t nPosition) { m_nPosition.store(nPosition, std::memory_order_relaxed); }
    // Copies up to nCount bytes at nPos, moving the window when they are not
    // in it: forward it starts at nPos; backward (nBackwardEnd, the end of
    // the record searched for, not 0) it ends there, so that the record is
    // read whole from the same window. Fewer bytes at the end of the file.
    UINT ReadAt(uint64_t nPos, uint8_t* pOut, UINT nCount, uint64_t nBackwardEnd = 0);
    // The window's bytes at nPos when nCount of them are in the file, after
    // moving the window backward as ReadAt does; else null.
    const uint8_t* PeekBackward(uint64_t nPos, UINT nCount, uint64_t nBackwardEnd);
    void MoveWindow(uint64_t nPos, UINT nCount, uint64_t nBackwardEnd);
    bool InWindow(uint64_t nPos, UINT nCount) const
    {
        return nPos >= m_nWindowStart && nPos - m_nWindowStart <= m_nWindowLength &&
               nCount <= m_nWindowLength - (nPos - m_nWindowStart);
    }
    UINT ReadBytes(uint8_t* pOut, UINT nCount, uint64_t nBackwardEnd = 0);
    uint32_t HeaderSize() const;
    // Reads the padded payload behind a classified header; false on a short read.
    bool ReadPayload(FRAME_INFO& frame, uint64_t nBackwardEnd = 0);
    bool BeyondDataEnd() const;

    CFile m_file;
    // The reader's position: where the next read starts. The file object's
    // own position is only the window's business.
    std::atomic<uint64_t> m_nPosition;
    std::unique_ptr<uint8_t[]> m_pWindow; // READ_WINDOW_SIZE bytes
    uint64_t m_nWindowStart;              // file offset of the window's first byte
    UINT m_nWindowLength;                 // bytes of the file the window holds
    uint64_t m_nWindowFills;
    uint64_t m_nBytesFromFile;
};
