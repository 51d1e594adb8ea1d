// The multi-device viewer's reader of one backup file: finds the header,
// derives the device type, then hands out one frame record at a time,
// forward, backward, by key frame or by channel, into the caller's buffer.
// It knows nothing of decoding or timing. One thread at a time uses a reader.
#pragma once

#include "afx/cfile.h"
#include "afx/cstring.h"
#include "orvend_viewer/engine/frame_records.h"
#include "shared/backup_format.h"

#include <atomic>
#include <cstdint>

// Results of the reads.
constexpr int FRAME_READ_OK = 0;
constexpr int FRAME_READ_UNKNOWN = FRAME_HEADER_UNKNOWN;  // from ParseFrameHeader only
constexpr int FRAME_READ_END = -3;

// More unrecognised headers in a row than this end a forward read: the rest
// of the file is taken to hold no frames.
constexpr int UNKNOWN_HEADER_RUN_LIMIT = 0x28000;

// Unrecognised headers met in a row by any reader's forward reads.
extern std::atomic<int> g_nUnknownHeaderRun;

class CFrameCtrl
{
public:
    explicit CFrameCtrl(LPCWSTR pszPath);
    CFrameCtrl(const CFrameCtrl&) = delete;
    CFrameCtrl& operator=(const CFrameCtrl&) = delete;

    // 1 when a header was found and the device recognised, else 0.
    int Open();

    // The new position, or CFile::SEEK_FAILED.
    ULONGLONG Seek(LONGLONG nOffset, UINT nFrom);
    ULONGLONG GetLength() const { return m_file.GetLength(); }
    UINT ReadData(void* pBuffer, UINT nCount);
    // After a caller's own seek, the next backward step must not go back by the
    // size of the record returned before it.
    void ForgetLastRecord() { m_nLastRecordSize = 0; }

    int ReadFrameHeader(uint8_t* pBuffer);
    int ParseFrameHeader(FRAME_INFO& frame);

    // At the end of the data (-3) the reader stands where the read began, at
    // the end of the record returned last; after a run of unrecognised headers
    // too long to search it stands behind the run, on the header grid.
    int ReadNextFrame(FRAME_INFO& frame);
    int ReadNextKeyFrame(FRAME_INFO& frame);
    int ReadNextChannelFrame(FRAME_INFO& frame, int nChannel);
    int ReadNextChannelKeyFrame(FRAME_INFO& frame, int nChannel);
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

    CFile m_file;
    CString m_strPath;
    uint64_t m_nHeaderOffset;  // where the backup header was found
    uint64_t m_nDataStart;
    uint32_t m_nLastRecordSize;
    int m_nDeviceType;
    int m_nLastResult;
    uint32_t m_nPaddedLength;
    int m_bHeaderV2;
    int m_nChannelCount;
    int m_bSelfPlaying;  // the file begins with "MZ"

private:
    void ResetState();
    uint32_t HeaderSize() const;
    // Reads the padded payload behind a classified header; false on a short read.
    bool ReadPayload(FRAME_INFO& frame);
    bool BeyondDataEnd();
};
