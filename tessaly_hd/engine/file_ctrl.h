// The high-definition viewer's reader of one backup file: finds its
// BK_INFO_V2 header, reads "NDAp" frame records forward and backward into
// the caller's FRAME_DESC, places the file on a key frame near an offset and
// sums the open backup up in a BK_FILE_INFO. It owns only its file handle;
// one thread at a time uses it. Forward, every record is read with two reads,
// its header and then its padded payload, into the caller's buffer; backward,
// a record found through the previous length is read whole in one.
//
// The reader shows nothing itself: a failed Read_Header leaves its reason
// (Get_HeaderResult) and the window layer tells the user.
#pragma once

#include "afx/afx_windows.h"
#include "shared/core/backup_format.h"
#include "tessaly_hd/core/hd_records.h"

#include <cstdint>
#include <string>

// Read_Next and Read_Prev results.
constexpr int FILE_READ_OK = 0;
constexpr int FILE_READ_SHORT_HEADER = -1; // forward: no whole 32-byte block left
constexpr int FILE_READ_END = -3;          // a payload came up short, or the start of the data
// The scan hook asked the scan over non-record data to stop: the reader
// stands where the scan got to, and the next read goes on from there.
constexpr int FILE_READ_INTERRUPTED = -4;

// Called by the scans over non-record data before each window they read:
// false stops the scan (FILE_READ_INTERRUPTED). A scan through a hole of
// gigabytes lasts seconds; this is how its thread hears a stop, or how a
// thread that must stay responsive does its other work meanwhile.
using PFN_SCAN_HOOK = bool (*)(void* pContext);

// Seek_KeyFrame directions.
constexpr int SEEK_KEY_FORWARD = 0;
constexpr int SEEK_KEY_BACKWARD = 1;

enum HD_HEADER_RESULT
{
    HD_HEADER_READ,            // BK_INFO_V2 read
    HD_HEADER_NO_FILE,         // no file is open: nothing was read
    HD_HEADER_READ_FAIL,       // a block of the search came up short: "File Read Fail"
    HD_HEADER_FORMAT_MISMATCH, // no "BKSd" block below the search limit
    HD_HEADER_FILE_END,        // the search met the end of the file: refused without a message
    HD_HEADER_CUT,             // the "BKSd" block's header runs past the end of the file
    HD_HEADER_RECORD_CUT,      // data follows the header, but not one whole record: "File Read Fail"
};

// The message box text of a header refusal, or null when the user is told nothing.
LPCWSTR GetHeaderFailureText(HD_HEADER_RESULT nResult);

// How the user learns that a file could not be read as a backup.
enum HD_OPEN_NOTICE
{
    HD_NOTICE_NONE,           // nothing is said
    HD_NOTICE_READ_FAIL,      // the box "File Read Fail"
    HD_NOTICE_FORMAT,         // the top-most box of the format message
    HD_NOTICE_UNDEFINED_TYPE, // the popup " Undefined File Type ", until OK
};

// The notice of a header refusal. bAsked: the user chose the file (FILE OPEN,
// a hand-over from a second instance); every refusal of such a file is said.
// The program's own check of its own file at start-up says only what the
// reader itself reports: a plain program without a backup appended is
// refused silently.
HD_OPEN_NOTICE GetHeaderFailureNotice(HD_HEADER_RESULT nResult, bool bAsked);

// Where the reader's scratch frame buffers (Seek_KeyFrame, Get_FileInfo) come
// from; null means none could be had. The default takes them from the heap.
using PFN_ALLOC_FRAME_BUFFER = uint8_t* (*)(size_t nSize);
using PFN_FREE_FRAME_BUFFER = void (*)(uint8_t* pBuffer);

class CFileCtrl
{
public:
    CFileCtrl();
    ~CFileCtrl();
    CFileCtrl(const CFileCtrl&) = delete;
    CFileCtrl& operator=(const CFileCtrl&) = delete;

    BOOL Open_File(LPCWSTR pszPath);
    // The reader reads at offsets on a synchronous handle: dwFlags must not ask
    // for overlapped reading.
    BOOL Create_File(LPCWSTR pszPath, DWORD dwAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES pSecurity,
                     DWORD dwDisposition, DWORD dwFlags, HANDLE hTemplate);
    void Close_File();
    BOOL Is_Open() const { return m_hFile != INVALID_HANDLE_VALUE; }
    // Asked once and cached; 0 when it cannot be had.
    ULONGLONG Get_FileSize();

    // 1 when BK_INFO_V2 was read, else 0 with the reason in Get_HeaderResult.
    int Read_Header();
    HD_HEADER_RESULT Get_HeaderResult() const { return m_nHeaderResult; }

    // Fills BK_FILE_INFO and puts the file at DataStart; with bSearch also the
    // first and last key-frame times. 1, or 0 when the search's frame buffer
    // could not be had (the key times are then left as they were).
    int Get_FileInfo(BOOL bSearch);
    // After Read_Header: false when data follows DataStart but its first
    // record cannot be read whole (the file was cut inside it), with the
    // reason in Get_HeaderResult. A backup with no data at all is no failed
    // read. Leaves the file at DataStart with no remembered length.
    bool Check_FirstRecord();
    const BK_FILE_INFO& Get_BkFileInfo() const { return m_FileInfo; }
    BK_FILE_INFO& Get_BkFileInfo() { return m_FileInfo; }
    const BK_INFO_V2& Get_BkInfo() const { return m_BkInfo; }

    int Read_Frame(FRAME_DESC& frame) { return Read_Next(frame); }
    int Read_Next(FRAME_DESC& frame);
    int Read_Prev(FRAME_DESC& frame);
    // 1 with the file on a key frame near nOffset; 0 when the search's frame
    // buffer could not be had (the file is then left where it was).
    int Seek_KeyFrame(ULONGLONG nOffset, int nDirection);

    // The new position; 0 without an open file, for an unknown origin or a
    // position before the start of the file.
    ULONGLONG Seek(LONGLONG nOffset, DWORD dwOrigin);
    ULONGLONG Get_Position();
    DWORD Read_Data(void* pBuffer, DWORD nCount);
    int Parse_Header(FRAME_DESC& frame, DWORD& nPadded);

    // The whole 64-bit file offset of the header of the record read last
    // (FRAME_DESC carries its low 32 bits only).
    ULONGLONG Get_LastHeaderOffset() const { return m_nLastHeaderOffset; }
    // The padded payload length of the header parsed last.
    DWORD Get_PaddedLength() const { return m_nPaddedLength; }
    // After an owner's own move, Read_Prev must not step by a length that
    // belonged to the position before it.
    void Forget_PrevLength() { m_bPrevLengthKnown = false; }

    const std::wstring& Get_Path() const { return m_strPath; }
    const std::wstring& Get_FileTitle() const { return m_strFileTitle; }
    DWORD Get_DeviceCode() const { return m_nDeviceCode; }
    DWORD Get_DataStart() const { return m_nDataStart; }

    // Also the source of the scan window (SCAN_WINDOW_SIZE bytes), taken on
    // the first non-record data met; without it the scans read block by block.
    void Set_FrameBufferAllocator(PFN_ALLOC_FRAME_BUFFER pfnAlloc, PFN_FREE_FRAME_BUFFER pfnFree);
    // The hook the scans call (see PFN_SCAN_HOOK); null: none.
    void Set_ScanHook(PFN_SCAN_HOOK pfnHook, void* pContext)
    {
        m_pfnScanHook = pfnHook;
        m_pScanHookContext = pContext;
    }
    // Reads asked of the system so far: what a scan over non-record data costs.
    uint64_t Get_SystemReads() const { return m_nSystemReads; }

private:
    // A frame buffer of MAX_FRAME_SIZE bytes for one search, freed on leaving.
    class CScratchBuffer;

    bool MoveTo(ULONGLONG nPos);
    // Reads at nPos; the position then lies behind the bytes read.
    DWORD ReadAt(ULONGLONG nPos, void* pBuffer, DWORD nCount);
    // Parses the header bytes at pHeader, read at nHeaderOffset, into `parsed`;
    // true when it is a record this reader reads (see IsReadableRecord).
    bool ParseReadable(const uint8_t* pHeader, ULONGLONG nHeaderOffset, FRAME_DESC& parsed, DWORD& nPadded);
    // Hands a record's fields to the caller's FRAME_DESC, keeping its buffer
    // and the fields the reader never writes.
    void Commit(const FRAME_DESC& parsed, FRAME_DESC& frame, ULONGLONG nHeaderOffset);
    void RememberPrevLength(DWORD nLength, ULONGLONG nAt);
    // The two ways Read_Prev finds the record that ends at or spans nStart:
    // through the remembered length, or by scanning back on the grid.
    // bPayloadRead: the payload already lies at the buffer's start.
    bool TryPrevByLength(ULONGLONG nStart, FRAME_DESC& parsed, DWORD& nPadded, ULONGLONG& nHeaderOffset,
                         uint8_t* pScratch, bool& bPayloadRead);
    // bInterrupted: the hook stopped it with nothing found above nEnd, the
    // lowest block examined (nEnd goes to nHeaderOffset).
    bool ScanBackward(ULONGLONG nStart, FRAME_DESC& parsed, DWORD& nPadded, ULONGLONG& nHeaderOffset, uint8_t* pScratch,
                      bool& bInterrupted);
    // Read_Next met non-record data at nFrom: moves to the next block that is
    // a readable header, or to the block where the file ends (or a read
    // failed), reading a window at a time. False when the hook stopped it;
    // the reader then stands on the first block not yet examined.
    bool ScanForward(ULONGLONG nFrom);
    // Whether the hook lets a scan read its next window.
    bool ScanGoesOn() { return !m_pfnScanHook || m_pfnScanHook(m_pScanHookContext); }
    // The scan window, taken when first needed; null when it cannot be had.
    uint8_t* ScanWindow();
    void FreeScanWindow();

    HANDLE m_hFile;
    std::wstring m_strPath;
    std::wstring m_strFileTitle;
    ULONGLONG m_nFileSize; // 0 = not yet asked

    BK_INFO_V2 m_BkInfo;
    DWORD m_nDeviceCode;
    DWORD m_nBKVer;
    DWORD m_nDataStart;
    BOOL m_bHeaderRead;
    HD_HEADER_RESULT m_nHeaderResult;

    DWORD m_nPaddedLength;
    ULONGLONG m_nLastHeaderOffset;
    // The padded length of the record before the position m_nPrevLengthAt,
    // which steers Read_Prev from header to header. It holds only at that
    // position: after any other move the reader scans for the header instead.
    DWORD m_nPrevLength;
    ULONGLONG m_nPrevLengthAt;
    bool m_bPrevLengthKnown;

    BK_FILE_INFO m_FileInfo;

    PFN_ALLOC_FRAME_BUFFER m_pfnAllocFrameBuffer;
    PFN_FREE_FRAME_BUFFER m_pfnFreeFrameBuffer;
    uint8_t* m_pScanWindow = nullptr;
    PFN_FREE_FRAME_BUFFER m_pfnFreeScanWindow = nullptr;
    uint64_t m_nSystemReads = 0;
    PFN_SCAN_HOOK m_pfnScanHook = nullptr;
    void* m_pScanHookContext = nullptr;

    // The reader's file position, and where the system's file pointer stands:
    // a move is no system call until a read needs it.
    ULONGLONG m_nPosition;
    ULONGLONG m_nSystemPosition;
};
