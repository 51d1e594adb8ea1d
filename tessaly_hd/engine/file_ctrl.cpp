#include "tessaly_hd/engine/file_ctrl.h"

#include "afx/afx_output.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{

// The system's file pointer is not known (after a failed read).
constexpr ULONGLONG INVALID_SYSTEM_POSITION = ~0ULL;

// The backward scan reads this much of the file at a time into the caller's
// frame buffer and looks for a header in memory: one read instead of a seek
// and a read every 32 bytes. A multiple of the 32-byte grid, below MAX_FRAME_SIZE.
constexpr DWORD BACKWARD_SCAN_CHUNK = 0x10000;
static_assert(BACKWARD_SCAN_CHUNK % FILE_HEADER_SIZE == 0 && BACKWARD_SCAN_CHUNK <= MAX_FRAME_SIZE,
              "the scan chunk lies on the grid and fits a frame buffer");

// Non-record data is searched for the next header this much at a time, in a
// window of the reader's own: a long run of zeros costs a read per window,
// not one per 32-byte block (a 2 GiB hole: 2,048 reads instead of 67 million).
constexpr DWORD SCAN_WINDOW_SIZE = 0x100000;
static_assert(SCAN_WINDOW_SIZE % FILE_HEADER_SIZE == 0, "the scan window lies on the grid");

const wchar_t kFormatMessage[] = L"File format does not fit or does not support the version of the backup files.";

uint8_t* AllocateFromHeap(size_t nSize)
{
    return new (std::nothrow) uint8_t[nSize];
}

void FreeToHeap(uint8_t* pBuffer)
{
    delete[] pBuffer;
}

// The file name without its folder and extension.
std::wstring FileTitleOf(const std::wstring& strPath)
{
    const size_t nSlash = strPath.find_last_of(L"\\/");
    std::wstring strName = nSlash == std::wstring::npos ? strPath : strPath.substr(nSlash + 1);
    const size_t nDot = strName.find_last_of(L'.');
    if (nDot != std::wstring::npos)
        strName.erase(nDot);
    if (strName.size() >= HD_FILE_PATH_SIZE)
        strName.resize(HD_FILE_PATH_SIZE - 1);
    return strName;
}

// The header search reads through the reader's own file.
class CReaderByteSource : public IByteSource
{
public:
    explicit CReaderByteSource(CFileCtrl& reader) : m_reader(reader) {}

    uint32_t ReadAt(uint64_t nPos, void* pBuf, uint32_t nCount) override
    {
        if (m_reader.Seek(static_cast<LONGLONG>(nPos), FILE_BEGIN) != nPos)
            return 0;
        return m_reader.Read_Data(pBuf, nCount);
    }
    uint64_t GetSize() override { return m_reader.Get_FileSize(); }

private:
    CFileCtrl& m_reader;
};

} // namespace

LPCWSTR GetHeaderFailureText(HD_HEADER_RESULT nResult)
{
    switch (nResult)
    {
    case HD_HEADER_READ_FAIL:
        return L"File Read Fail";
    case HD_HEADER_FORMAT_MISMATCH:
        return kFormatMessage;
    default:
        return nullptr;
    }
}

HD_OPEN_NOTICE GetHeaderFailureNotice(HD_HEADER_RESULT nResult, bool bAsked)
{
    switch (nResult)
    {
    case HD_HEADER_READ:
        return HD_NOTICE_NONE;
    case HD_HEADER_READ_FAIL:
    case HD_HEADER_RECORD_CUT:
        return HD_NOTICE_READ_FAIL;
    case HD_HEADER_FORMAT_MISMATCH:
        return HD_NOTICE_FORMAT;
    case HD_HEADER_CUT:
        // The header's own read came up short.
        return bAsked ? HD_NOTICE_READ_FAIL : HD_NOTICE_NONE;
    case HD_HEADER_NO_FILE:
    case HD_HEADER_FILE_END:
    default:
        // No file, or no backup in it: nothing this viewer can play.
        return bAsked ? HD_NOTICE_UNDEFINED_TYPE : HD_NOTICE_NONE;
    }
}

class CFileCtrl::CScratchBuffer
{
public:
    explicit CScratchBuffer(const CFileCtrl& owner)
        : m_pfnFree(owner.m_pfnFreeFrameBuffer), m_pBuffer(owner.m_pfnAllocFrameBuffer(MAX_FRAME_SIZE))
    {
    }
    ~CScratchBuffer()
    {
        if (m_pBuffer)
            m_pfnFree(m_pBuffer);
    }
    CScratchBuffer(const CScratchBuffer&) = delete;
    CScratchBuffer& operator=(const CScratchBuffer&) = delete;

    uint8_t* Get() const { return m_pBuffer; }

private:
    PFN_FREE_FRAME_BUFFER m_pfnFree;
    uint8_t* m_pBuffer;
};

CFileCtrl::CFileCtrl()
    : m_hFile(INVALID_HANDLE_VALUE), m_nFileSize(0), m_nDeviceCode(0), m_nBKVer(0), m_nDataStart(0),
      m_bHeaderRead(FALSE), m_nHeaderResult(HD_HEADER_NO_FILE), m_nPaddedLength(0), m_nLastHeaderOffset(0),
      m_nPrevLength(0), m_nPrevLengthAt(0), m_bPrevLengthKnown(false), m_pfnAllocFrameBuffer(AllocateFromHeap),
      m_pfnFreeFrameBuffer(FreeToHeap), m_nPosition(0), m_nSystemPosition(0)
{
    InitBkInfoV2(m_BkInfo);
    std::memset(&m_FileInfo, 0, sizeof(m_FileInfo));
}

CFileCtrl::~CFileCtrl()
{
    Close_File();
    FreeScanWindow();
}

void CFileCtrl::Set_FrameBufferAllocator(PFN_ALLOC_FRAME_BUFFER pfnAlloc, PFN_FREE_FRAME_BUFFER pfnFree)
{
    FreeScanWindow();
    m_pfnAllocFrameBuffer = pfnAlloc ? pfnAlloc : AllocateFromHeap;
    m_pfnFreeFrameBuffer = pfnFree ? pfnFree : FreeToHeap;
}

uint8_t* CFileCtrl::ScanWindow()
{
    if (!m_pScanWindow)
    {
        m_pScanWindow = m_pfnAllocFrameBuffer(SCAN_WINDOW_SIZE);
        m_pfnFreeScanWindow = m_pfnFreeFrameBuffer;
    }
    return m_pScanWindow;
}

void CFileCtrl::FreeScanWindow()
{
    if (m_pScanWindow)
        m_pfnFreeScanWindow(m_pScanWindow);
    m_pScanWindow = nullptr;
}

BOOL CFileCtrl::Open_File(LPCWSTR pszPath)
{
    if (!pszPath)
        return FALSE;
    // The summary holds at most 259 characters and the terminating zero; the
    // file itself is opened by its whole path.
    std::memset(m_FileInfo.FilePath, 0, sizeof(m_FileInfo.FilePath));
    const size_t nLength = std::min<size_t>(wcslen(pszPath), HD_FILE_PATH_SIZE - 1);
    std::memcpy(m_FileInfo.FilePath, pszPath, nLength * sizeof(wchar_t));
    return Create_File(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

BOOL CFileCtrl::Create_File(LPCWSTR pszPath, DWORD dwAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES pSecurity,
                            DWORD dwDisposition, DWORD dwFlags, HANDLE hTemplate)
{
    if (Is_Open())
        ::CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_nFileSize = 0;
    m_nPosition = 0;
    m_bHeaderRead = FALSE;
    m_nHeaderResult = HD_HEADER_NO_FILE;
    m_bPrevLengthKnown = false;
    m_strPath = pszPath ? pszPath : L"";
    m_strFileTitle = FileTitleOf(m_strPath);
    if (!pszPath)
        return FALSE;
    m_hFile = ::CreateFileW(pszPath, dwAccess, dwShareMode, pSecurity, dwDisposition, dwFlags, hTemplate);
    m_nSystemPosition = 0;
    return Is_Open();
}

void CFileCtrl::Close_File()
{
    if (Is_Open())
        ::CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_strPath.clear();
    m_strFileTitle.clear();
    m_nFileSize = 0;
    m_nPosition = 0;
    m_bPrevLengthKnown = false;
}

ULONGLONG CFileCtrl::Get_FileSize()
{
    if (m_nFileSize == 0 && Is_Open())
    {
        LARGE_INTEGER size;
        if (::GetFileSizeEx(m_hFile, &size))
            m_nFileSize = static_cast<ULONGLONG>(size.QuadPart);
    }
    return m_nFileSize;
}

ULONGLONG CFileCtrl::Seek(LONGLONG nOffset, DWORD dwOrigin)
{
    if (!Is_Open())
        return 0;
    LONGLONG nBase = 0;
    if (dwOrigin == FILE_CURRENT)
        nBase = static_cast<LONGLONG>(m_nPosition);
    else if (dwOrigin == FILE_END)
        nBase = static_cast<LONGLONG>(Get_FileSize());
    else if (dwOrigin != FILE_BEGIN)
        return 0;
    // A position before the start of the file is refused, as the system refuses it.
    if (nOffset < 0 ? nBase < -nOffset : false)
        return 0;
    m_nPosition = static_cast<ULONGLONG>(nBase + nOffset);
    return m_nPosition;
}

ULONGLONG CFileCtrl::Get_Position()
{
    return Is_Open() ? m_nPosition : 0;
}

DWORD CFileCtrl::Read_Data(void* pBuffer, DWORD nCount)
{
    return ReadAt(m_nPosition, pBuffer, nCount);
}

DWORD CFileCtrl::ReadAt(ULONGLONG nPos, void* pBuffer, DWORD nCount)
{
    if (!Is_Open())
        return 0;
    m_nPosition = nPos;
    if (nCount == 0)
        return 0;
    // The system's file pointer is moved only when a read needs it elsewhere:
    // a backward reading then costs a seek and two reads a record, not two
    // seeks. (A read at an offset through OVERLAPPED would spare the seek, but
    // Wine serves it many times slower than a plain read.)
    if (nPos != m_nSystemPosition)
    {
        LARGE_INTEGER distance;
        distance.QuadPart = static_cast<LONGLONG>(nPos);
        if (!::SetFilePointerEx(m_hFile, distance, nullptr, FILE_BEGIN))
            return 0;
        m_nSystemPosition = nPos;
    }
    DWORD dwRead = 0;
    ++m_nSystemReads;
    if (!::ReadFile(m_hFile, pBuffer, nCount, &dwRead, nullptr))
    {
        m_nSystemPosition = INVALID_SYSTEM_POSITION;
        return 0;
    }
    m_nSystemPosition = nPos + dwRead;
    m_nPosition = m_nSystemPosition;
    return dwRead;
}

bool CFileCtrl::MoveTo(ULONGLONG nPos)
{
    if (!Is_Open())
        return false;
    m_nPosition = nPos;
    return true;
}

int CFileCtrl::Read_Header()
{
    m_bHeaderRead = FALSE;
    InitBkInfoV2(m_BkInfo);
    m_nDataStart = 0;
    m_nBKVer = 0;
    m_nDeviceCode = 0;
    if (!Is_Open())
    {
        // Nothing was read, so there is no header to take, not even an empty one.
        m_nHeaderResult = HD_HEADER_NO_FILE;
        return 0;
    }

    CReaderByteSource source(*this);
    BK_HEADER_LOCATION location;
    LocateBackupHeader(source, location, HD_EXE_DATA_SEARCH_LIMIT, HEADER_VERSIONS_V2_ONLY);
    switch (location.nResult)
    {
    case HEADER_LOCATE_V2:
        break;
    case HEADER_LOCATE_READ_FAILED:
        m_nHeaderResult = location.bHeaderCut ? HD_HEADER_CUT : HD_HEADER_READ_FAIL;
        if (location.bHeaderCut)
            AfxTrace(L"[FAILE] File Read sizeof(BK_INFO_V2) - FILE_HEADER_SIZE\n");
        return 0;
    default:
        m_nHeaderResult = location.bReachedFileEnd ? HD_HEADER_FILE_END : HD_HEADER_FORMAT_MISMATCH;
        return 0;
    }

    m_BkInfo = location.InfoV2;
    MoveTo(location.nPositionAfter);
    m_nDataStart = m_BkInfo.DataStart;
    m_nBKVer = m_BkInfo.BKVer;
    m_nDeviceCode = m_BkInfo.DeviceCode;
    m_bHeaderRead = TRUE;
    m_nHeaderResult = HD_HEADER_READ;
    return 1;
}

int CFileCtrl::Get_FileInfo(BOOL bSearch)
{
    const ULONGLONG nFileSize = Get_FileSize();
    m_FileInfo.DataStart = m_nDataStart;
    m_FileInfo.EndPosition = nFileSize;
    m_FileInfo.FileSize = nFileSize;
    m_FileInfo.BKTYPE = m_BkInfo.BKTYPE;
    m_FileInfo.StringFormat = m_BkInfo.StringFormat;
    m_FileInfo.DeviceCode = m_nDeviceCode;
    m_FileInfo.ChannelMask = m_BkInfo.ChannelMask;
    std::memcpy(m_FileInfo.PasswordDigest, m_BkInfo.PasswordDigest, sizeof(m_FileInfo.PasswordDigest));
    std::memcpy(m_FileInfo.ModelName, m_BkInfo.ModelName, sizeof(m_FileInfo.ModelName));
    m_FileInfo.pChannelName = m_BkInfo.ChannelName;
    Forget_PrevLength();
    MoveTo(m_nDataStart);
    if (!bSearch)
        return 1;

    CScratchBuffer buffer(*this);
    if (!buffer.Get())
    {
        AfxTrace(L"[FAILE] Get_FileInfo : no frame buffer for the key-frame search\n");
        return 0;
    }
    FRAME_DESC frame = {};
    frame.pData = buffer.Get();
    while (Read_Next(frame) == FILE_READ_OK)
    {
        if (frame.FrameType == FRAME_TYPE_I)
        {
            m_FileInfo.FirstKeyTime = frame.Time;
            break;
        }
    }

    MoveTo(GridDown(nFileSize, m_nDataStart));
    Forget_PrevLength();
    while (Read_Prev(frame) == FILE_READ_OK)
    {
        if (frame.FrameType == FRAME_TYPE_I)
        {
            m_FileInfo.LastKeyTime = frame.Time;
            break;
        }
    }

    Forget_PrevLength();
    MoveTo(m_nDataStart);
    return 1;
}

bool CFileCtrl::Check_FirstRecord()
{
    if (!m_bHeaderRead || m_nDataStart >= Get_FileSize())
        return true;
    CScratchBuffer buffer(*this);
    // Without a buffer nothing can be told: the ReadFile thread will find out.
    if (!buffer.Get())
        return true;
    FRAME_DESC frame = {};
    frame.pData = buffer.Get();
    MoveTo(m_nDataStart);
    const bool bWhole = Read_Next(frame) == FILE_READ_OK;
    Forget_PrevLength();
    MoveTo(m_nDataStart);
    if (!bWhole)
    {
        // Played, it would show the empty view and say nothing: the user
        // would be left guessing what became of the file.
        m_nHeaderResult = HD_HEADER_RECORD_CUT;
        AfxTrace(L"[FAILE] File Read : no whole record after the header\n");
    }
    return bWhole;
}

int CFileCtrl::Parse_Header(FRAME_DESC& frame, DWORD& nPadded)
{
    uint32_t nParsed = 0;
    const ULONGLONG nHeaderOffset = m_nPosition >= FILE_HEADER_SIZE ? m_nPosition - FILE_HEADER_SIZE : 0;
    const int nResult = ParseNdapHeader(frame.pData, nHeaderOffset, frame, nParsed);
    nPadded = nParsed;
    if (nResult == NDAP_HEADER_OK)
        m_nPaddedLength = nParsed;
    return nResult;
}

bool CFileCtrl::ParseReadable(const uint8_t* pHeader, ULONGLONG nHeaderOffset, FRAME_DESC& parsed, DWORD& nPadded)
{
    uint32_t nParsed = 0;
    if (ParseNdapHeader(pHeader, nHeaderOffset, parsed, nParsed) != NDAP_HEADER_OK)
        return false;
    m_nPaddedLength = nParsed;
    nPadded = nParsed;
    return IsReadableRecord(nHeaderOffset, nParsed, parsed.DataLength, Get_FileSize());
}

void CFileCtrl::Commit(const FRAME_DESC& parsed, FRAME_DESC& frame, ULONGLONG nHeaderOffset)
{
    uint8_t* const pData = frame.pData;
    const uint32_t nReserved1 = frame.Reserved1;
    const uint32_t nReserved2 = frame.Reserved2;
    frame = parsed;
    frame.pData = pData;
    frame.Reserved1 = nReserved1;
    frame.Reserved2 = nReserved2;
    m_nLastHeaderOffset = nHeaderOffset;
}

int CFileCtrl::Read_Next(FRAME_DESC& frame)
{
    for (;;)
    {
        const ULONGLONG nHeaderOffset = m_nPosition;
        if (!Is_Open() || Read_Data(frame.pData, FILE_HEADER_SIZE) != FILE_HEADER_SIZE)
        {
            // The end of the data: the file stays on the grid, where the
            // block began, so that reading back from here finds the records.
            MoveTo(nHeaderOffset);
            return FILE_READ_SHORT_HEADER;
        }
        FRAME_DESC parsed = {};
        DWORD nPadded = 0;
        // Anything else, a length the buffer cannot take, a payload in use
        // longer than the record or a record the file cannot hold, is data:
        // the search goes on with the very next block.
        if (!ParseReadable(frame.pData, nHeaderOffset, parsed, nPadded))
        {
            if (!ScanForward(nHeaderOffset + FILE_HEADER_SIZE))
                return FILE_READ_INTERRUPTED;
            continue;
        }
        if (Read_Data(frame.pData, nPadded) != nPadded)
        {
            // A last record cut short: reading back starts at the last whole
            // record, through the length remembered at this header.
            MoveTo(nHeaderOffset);
            return FILE_READ_END;
        }
        Commit(parsed, frame, nHeaderOffset);
        RememberPrevLength(nPadded, m_nPosition);
        return FILE_READ_OK;
    }
}

bool CFileCtrl::ScanForward(ULONGLONG nFrom)
{
    uint8_t* const pWindow = ScanWindow();
    if (!pWindow)
        return true;
    ULONGLONG nLow = nFrom;
    for (;;)
    {
        if (!ScanGoesOn())
        {
            MoveTo(nLow);
            return false;
        }
        const DWORD nGot = ReadAt(nLow, pWindow, SCAN_WINDOW_SIZE);
        DWORD nAt = 0;
        for (; nAt + FILE_HEADER_SIZE <= nGot; nAt += FILE_HEADER_SIZE)
        {
            FRAME_DESC parsed = {};
            DWORD nPadded = 0;
            if (ParseReadable(pWindow + nAt, nLow + nAt, parsed, nPadded))
                break;
        }
        // A header found, or the window came up short: the caller reads the
        // block there, as it would have read it block by block (a short
        // block there leaves the position behind what it got).
        if (nAt + FILE_HEADER_SIZE <= nGot || nGot < SCAN_WINDOW_SIZE)
        {
            MoveTo(nLow + nAt);
            return true;
        }
        nLow += nGot;
    }
}

void CFileCtrl::RememberPrevLength(DWORD nLength, ULONGLONG nAt)
{
    m_nPrevLength = nLength;
    m_nPrevLengthAt = nAt;
    m_bPrevLengthKnown = true;
}

bool CFileCtrl::TryPrevByLength(ULONGLONG nStart, FRAME_DESC& parsed, DWORD& nPadded, ULONGLONG& nHeaderOffset,
                                uint8_t* pScratch, bool& bPayloadRead)
{
    bPayloadRead = false;
    if (!m_bPrevLengthKnown || m_nPrevLengthAt != nStart || m_nPrevLength == 0)
        return false;
    const ULONGLONG nBack = FILE_HEADER_SIZE + ULONGLONG {m_nPrevLength};
    if (nStart < m_nDataStart || nStart - m_nDataStart < nBack)
        return false;
    nHeaderOffset = nStart - nBack;
    // Header and payload in one read when both fit the frame buffer: reading
    // backward, the system call costs more than moving the payload down by
    // the header's 32 bytes.
    const bool bWhole = nBack <= MAX_FRAME_SIZE;
    const DWORD nWanted = bWhole ? static_cast<DWORD>(nBack) : FILE_HEADER_SIZE;
    if (ReadAt(nHeaderOffset, pScratch, nWanted) != nWanted)
        return false;
    // The length steers only when it leads to a record that ends right where
    // the call began; garbage between records, or a wrong length in the file,
    // sends the reader to the scan instead of past records.
    if (!ParseReadable(pScratch, nHeaderOffset, parsed, nPadded) || nPadded != m_nPrevLength)
        return false;
    if (bWhole)
    {
        std::memmove(pScratch, pScratch + FILE_HEADER_SIZE, nPadded);
        bPayloadRead = true;
    }
    return true;
}

bool CFileCtrl::ScanBackward(ULONGLONG nStart, FRAME_DESC& parsed, DWORD& nPadded, ULONGLONG& nHeaderOffset,
                             uint8_t* pScratch, bool& bInterrupted)
{
    bInterrupted = false;
    const ULONGLONG nFileSize = Get_FileSize();
    ULONGLONG nEnd = nStart; // blocks starting below this one are still to be examined
    // The record before is nearly always within the first chunk; a scan that
    // goes on past it is in non-record data and reads the larger window.
    uint8_t* pChunk = pScratch;
    DWORD nChunk = BACKWARD_SCAN_CHUNK;
    while (nEnd >= m_nDataStart && nEnd - m_nDataStart >= FILE_HEADER_SIZE)
    {
        // Only the scan past the first chunk is over non-record data.
        if (pChunk != pScratch && !ScanGoesOn())
        {
            nHeaderOffset = nEnd;
            bInterrupted = true;
            return false;
        }
        const ULONGLONG nBlocks =
            std::min<ULONGLONG>((nEnd - m_nDataStart) / FILE_HEADER_SIZE, nChunk / FILE_HEADER_SIZE);
        const ULONGLONG nLow = nEnd - nBlocks * FILE_HEADER_SIZE;
        DWORD nGot = 0;
        if (nLow < nFileSize)
        {
            nGot = ReadAt(nLow, pChunk, static_cast<DWORD>(nBlocks * FILE_HEADER_SIZE));
        }
        for (ULONGLONG nPos = nEnd - FILE_HEADER_SIZE;; nPos -= FILE_HEADER_SIZE)
        {
            const ULONGLONG nInChunk = nPos - nLow;
            // Blocks past the end of the file hold nothing to find.
            if (nInChunk + FILE_HEADER_SIZE <= nGot && ParseReadable(pChunk + nInChunk, nPos, parsed, nPadded) &&
                nPadded != 0)
            {
                nHeaderOffset = nPos;
                return true;
            }
            if (nPos == nLow)
                break;
        }
        nEnd = nLow;
        if (pChunk == pScratch)
            if (uint8_t* pWindow = ScanWindow())
            {
                pChunk = pWindow;
                nChunk = SCAN_WINDOW_SIZE;
            }
    }
    return false;
}

int CFileCtrl::Read_Prev(FRAME_DESC& frame)
{
    if (!Is_Open())
        return FILE_READ_END;
    const ULONGLONG nStart = m_nPosition;
    FRAME_DESC parsed = {};
    DWORD nPadded = 0;
    ULONGLONG nHeaderOffset = 0;
    bool bPayloadRead = false;
    const bool bByLength = TryPrevByLength(nStart, parsed, nPadded, nHeaderOffset, frame.pData, bPayloadRead);
    m_bPrevLengthKnown = false;
    bool bInterrupted = false;
    if (!bByLength && !ScanBackward(nStart, parsed, nPadded, nHeaderOffset, frame.pData, bInterrupted))
    {
        if (bInterrupted)
        {
            // Nothing lies between here and where the scan began: the next
            // read goes on from here.
            MoveTo(nHeaderOffset);
            return FILE_READ_INTERRUPTED;
        }
        // The start of the data: nothing lies before it for this reader.
        MoveTo(m_nDataStart);
        return FILE_READ_END;
    }
    if (!bPayloadRead && ReadAt(nHeaderOffset + FILE_HEADER_SIZE, frame.pData, nPadded) != nPadded)
        return FILE_READ_END;
    Commit(parsed, frame, nHeaderOffset);
    MoveTo(nHeaderOffset);
    if (parsed.PrevLength > 0)
        RememberPrevLength(static_cast<DWORD>(parsed.PrevLength), nHeaderOffset);
    return FILE_READ_OK;
}

int CFileCtrl::Seek_KeyFrame(ULONGLONG nOffset, int nDirection)
{
    CScratchBuffer buffer(*this);
    if (!buffer.Get())
    {
        AfxTrace(L"[FAILE] Seek_KeyFrame : no frame buffer\n");
        return 0;
    }
    // A length remembered from an earlier read belongs to another position.
    Forget_PrevLength();
    const bool bBackward = nDirection == SEEK_KEY_BACKWARD;
    const ULONGLONG nFileSize = Get_FileSize();
    const ULONGLONG nTarget = std::min(nOffset, nFileSize);
    MoveTo(bBackward ? GridUp(nTarget, m_nDataStart) : GridDown(nTarget, m_nDataStart));

    FRAME_DESC frame = {};
    frame.pData = buffer.Get();
    bool bFirst = true;
    uint32_t nReference = 0;
    for (;;)
    {
        const ULONGLONG nNoted = m_nPosition;
        const int nResult = bBackward ? Read_Prev(frame) : Read_Next(frame);
        if (nResult != FILE_READ_OK)
            break;
        if (frame.FrameType != FRAME_TYPE_I)
            continue;
        if (bFirst)
        {
            nReference = frame.Time;
            bFirst = false;
            continue;
        }
        if (IsWithinOneSecond(frame.Time, nReference))
            continue;
        // Forward, the file goes back to this key frame's own header, not to
        // where the read began: unrecognised blocks may lie in between.
        // Backward, it stays at the record after this key frame.
        MoveTo(bBackward ? nNoted : m_nLastHeaderOffset);
        break;
    }
    Forget_PrevLength();
    return 1;
}
