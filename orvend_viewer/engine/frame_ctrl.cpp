#include "orvend_viewer/engine/frame_ctrl.h"

#include "afx/afx_output.h"
#include "orvend_viewer/core/device_types.h"
#include "shared/core/password_check.h"
#include "shared/window/file_byte_source.h"

#include <algorithm>
#include <cstring>
#include <string>

std::atomic<int> g_nUnknownHeaderRun {0};

namespace
{

// The largest padded payload that fits a frame buffer behind its header.
constexpr uint32_t MAX_PADDED_LENGTH = FRAME_BUFFER_SIZE - FILE_HEADER_SIZE;

// Header text goes to the debug output only; the window layer converts the
// ANSI code page for display.
void LogHeaderText(LPCWSTR pszLabel, const uint8_t* pField, size_t nSize, uint32_t nStringFormat)
{
    const std::u16string text = DecodeBkString(pField, nSize, nStringFormat);
    AfxTrace(L"%s : [%s]\n", pszLabel, reinterpret_cast<LPCWSTR>(text.c_str()));
}

// The header's password, digest or text, never reaches the debug output: a
// digest of a short PIN with the program's salt falls to a search at once.
// Whether one is set is all a support log needs.
void LogPasswordSet(bool bSet)
{
    AfxTrace(L"Password : [%s]\n", bSet ? L"set" : L"none");
}

// The channel searches want video only: audio of the same channel is passed over.
bool IsVideoOfChannel(const FRAME_INFO& frame, int nChannel)
{
    return (frame.nFrameType == FRAME_TYPE_I || frame.nFrameType == FRAME_TYPE_P) && frame.nChannel == nChannel;
}

} // namespace

CFrameCtrl::CFrameCtrl(LPCWSTR pszPath)
    : m_strPath(pszPath), m_nPosition(0), m_pWindow(new uint8_t[READ_WINDOW_SIZE]), m_nWindowStart(0),
      m_nWindowLength(0), m_nWindowFills(0), m_nBytesFromFile(0)
{
    ResetState();
}

void CFrameCtrl::ResetState()
{
    std::memset(&m_BkInfoV1, 0, sizeof(m_BkInfoV1));
    InitBkInfoV2(m_BkInfoV2);
    m_bDataEndSet = 0;
    m_nDataEnd = 0;
    m_nHeaderOffset = 0;
    m_nDataStart = 0;
    m_nLastRecordSize = 0;
    m_nDeviceType = DEVTYPE_NONE;
    m_nLastResult = 0;
    m_nPaddedLength = 0;
    m_bHeaderV2 = 0;
    m_nChannelCount = DEFAULT_CHANNEL_COUNT;
    m_bSelfPlaying = 0;
    SetPosition(0);
    m_nWindowStart = 0;
    m_nWindowLength = 0;
}

uint32_t CFrameCtrl::HeaderSize() const
{
    return GetDeviceTraits(m_nDeviceType).video.nFrameHeaderRead;
}

READER_OPEN_RESULT CFrameCtrl::Open()
{
    m_file.Close();
    // A reader opened again must not keep anything of the backup before.
    ResetState();

    if (!m_file.Open(m_strPath, CFile::modeRead | CFile::shareDenyNone))
        return {READER_FILE_NOT_OPENED};

    CFileByteSource source(m_file);
    BK_HEADER_LOCATION location;
    LocateBackupHeader(source, location);
    m_bSelfPlaying = location.bSelfPlaying;
    // A plain backup's header is read whole from offset 0; a file that ends
    // inside it leaves the rest zero, which would pass for a header of no
    // known device.
    const bool bPlainHeaderCut =
        !location.bSelfPlaying && (location.nResult == HEADER_LOCATE_V2 || location.nResult == HEADER_LOCATE_V1) &&
        location.nPositionAfter < (location.nResult == HEADER_LOCATE_V2 ? sizeof(BK_INFO_V2) : sizeof(BK_INFO_V1));
    if (location.nResult == HEADER_LOCATE_READ_FAILED || bPlainHeaderCut)
    {
        AfxOutputDebugString(L"File Read Fail");
        return {READER_READ_SHORT};
    }
    if (location.nResult == HEADER_LOCATE_NOT_FOUND)
    {
        return {READER_FORMAT_MISMATCH};
    }
    m_bHeaderV2 = location.nResult == HEADER_LOCATE_V2;
    m_nHeaderOffset = location.nHeaderOffset;
    m_BkInfoV2 = location.InfoV2;
    m_BkInfoV1 = location.InfoV1;

    const uint32_t nId = m_bHeaderV2 ? m_BkInfoV2.ID : m_BkInfoV1.ID;
    const uint32_t nFw = m_bHeaderV2 ? m_BkInfoV2.FW : m_BkInfoV1.FW;
    const DEVICE_MATCH match =
        m_bHeaderV2 ? DeriveDeviceType(m_BkInfoV2, m_bSelfPlaying) : DeriveDeviceType(m_BkInfoV1, m_bSelfPlaying);
    const auto logIdentity = [&]()
    {
        AfxTrace(L"ID : [%X]\n", nId);
        if (m_bHeaderV2)
            AfxTrace(L" BKVer : [%d]\n", m_BkInfoV2.BKVer);
        AfxTrace(L"FW : [%X]\n", nFw);
    };

    if (m_bSelfPlaying)
    {
        logIdentity();
        if (!match.bMatched)
        {
            AfxOutputDebugString(L"Can Not Find Device\n");
            return {READER_FORMAT_MISMATCH};
        }
        if (match.bByCode)
        {
            const uint32_t nCode = m_bHeaderV2 ? m_BkInfoV2.DeviceCode : m_BkInfoV1.DeviceCode;
            AfxTrace(L"Device : code %u, %S\n", nCode, GetDeviceTypeName(match.nType));
        }
    }
    else
    {
        if (!match.bMatched)
        {
            // A V1 header of no known device; without "BKST" the first bytes
            // were taken as a V2 header and are no backup's header at all.
            if (!m_bHeaderV2)
                AfxOutputDebugString(L"Can Not Find Bkinfo\n");
            return {READER_FORMAT_MISMATCH};
        }
        logIdentity();
    }
    m_nDeviceType = match.nType;
    m_nChannelCount = static_cast<int>(match.nChannelCount);

    const uint32_t nAlign = m_bHeaderV2 ? m_BkInfoV2.alignbyte : m_BkInfoV1.alignbyte;
    const uint32_t nBkType = m_bHeaderV2 ? m_BkInfoV2.BKTYPE : m_BkInfoV1.BKTYPE;
    const uint32_t nFormat = m_bHeaderV2 ? m_BkInfoV2.StringFormat : m_BkInfoV1.StringFormat;
    AfxTrace(L"alignbyte : [%d]\n", static_cast<int>(nAlign));
    if (const char* pszName = GetBkTypeName(nBkType))
        AfxTrace(L"BKTYPE : %S\n", pszName);
    if (const char* pszName = GetStringFormatName(nFormat))
        AfxTrace(L"String Format : %S\n", pszName);
    if (m_bHeaderV2)
    {
        LogPasswordSet(V2HasPassword(m_BkInfoV2));
        LogHeaderText(L"ModelName", m_BkInfoV2.ModelName, sizeof(m_BkInfoV2.ModelName), nFormat);
    }
    else
    {
        LogPasswordSet(!DecodeBkString(m_BkInfoV1.PasswordText, sizeof(m_BkInfoV1.PasswordText), nFormat).empty());
        LogHeaderText(L"ModelName", m_BkInfoV1.ModelName, sizeof(m_BkInfoV1.ModelName), nFormat);
    }

    // Frames cannot start inside or before the header: such a DataStart (0,
    // 1..31, a negative V1 value) would send the reader into the header or
    // off the 32-byte grid. The end of the header is the earliest start there is.
    const int64_t nDataStart =
        m_bHeaderV2 ? static_cast<int64_t>(GetDataStart(m_BkInfoV2)) : static_cast<int64_t>(GetDataStart(m_BkInfoV1));
    const uint64_t nHeaderEnd = location.nPositionAfter;
    if (nDataStart < 0 || static_cast<uint64_t>(nDataStart) < nHeaderEnd)
    {
        AfxTrace(L"DataStart : [%lld] taken as [%llu]\n", nDataStart, nHeaderEnd);
        m_nDataStart = nHeaderEnd;
    }
    else
    {
        m_nDataStart = static_cast<uint64_t>(nDataStart);
    }

    // Reading starts right after the header; what lies before the first frame
    // is stepped over by the forward read.
    if (Seek(static_cast<LONGLONG>(nHeaderEnd), CFile::begin) != nHeaderEnd)
        return {READER_REFUSED};
    return {READER_OPENED};
}

ULONGLONG CFrameCtrl::Seek(LONGLONG nOffset, UINT nFrom)
{
    if (!m_file.IsOpen())
        return CFile::SEEK_FAILED;
    int64_t nBase = 0;
    switch (nFrom)
    {
    case CFile::begin:
        break;
    case CFile::current:
        nBase = static_cast<int64_t>(GetPosition());
        break;
    case CFile::end:
        nBase = static_cast<int64_t>(m_file.GetLength());
        break;
    default:
        return CFile::SEEK_FAILED;
    }
    if (nOffset < -nBase)
        return CFile::SEEK_FAILED;
    const uint64_t nPosition = static_cast<uint64_t>(nBase + nOffset);
    SetPosition(nPosition);
    return nPosition;
}

void CFrameCtrl::MoveWindow(uint64_t nPos, UINT nCount, uint64_t nBackwardEnd)
{
    uint64_t nStart = nPos;
    if (nBackwardEnd != 0)
    {
        // Reading backward the scan goes on below the block, so the window
        // ends at the block and holds a whole window's worth below it. When
        // the record searched for fits in a window with the block, the
        // window ends at the record's end instead, so the record comes whole
        // from it. A record larger than the window cannot come whole from
        // it: a window ended at its end would leave the block at the window's
        // start, and each step of the scan below would read a window again.
        const uint64_t nBlockEnd = nPos + nCount;
        uint64_t nEnd = nBlockEnd;
        if (nBackwardEnd > nBlockEnd && nBackwardEnd - nPos <= READ_WINDOW_SIZE)
            nEnd = nBackwardEnd;
        nStart = nEnd > READ_WINDOW_SIZE ? nEnd - READ_WINDOW_SIZE : 0;
    }
    m_nWindowStart = nStart;
    m_nWindowLength = 0;
    ++m_nWindowFills;
    if (m_file.Seek(static_cast<LONGLONG>(nStart), CFile::begin) == nStart)
        m_nWindowLength = m_file.Read(m_pWindow.get(), READ_WINDOW_SIZE);
    m_nBytesFromFile += m_nWindowLength;
}

UINT CFrameCtrl::ReadAt(uint64_t nPos, uint8_t* pOut, UINT nCount, uint64_t nBackwardEnd)
{
    if (nCount == 0)
        return 0;
    if (!InWindow(nPos, nCount))
    {
        if (nCount > READ_WINDOW_SIZE)
        {
            // A payload larger than the window goes straight to the caller,
            // apart from its start when the window holds that already.
            UINT nHeld = 0;
            if (nPos >= m_nWindowStart && nPos - m_nWindowStart < m_nWindowLength)
            {
                nHeld = m_nWindowLength - static_cast<UINT>(nPos - m_nWindowStart);
                std::memcpy(pOut, m_pWindow.get() + (nPos - m_nWindowStart), nHeld);
            }
            const uint64_t nRest = nPos + nHeld;
            if (m_file.Seek(static_cast<LONGLONG>(nRest), CFile::begin) != nRest)
                return nHeld;
            const UINT nRead = m_file.Read(pOut + nHeld, nCount - nHeld);
            m_nBytesFromFile += nRead;
            return nHeld + nRead;
        }
        MoveWindow(nPos, nCount, nBackwardEnd);
    }
    if (nPos < m_nWindowStart || nPos - m_nWindowStart >= m_nWindowLength)
        return 0; // at or beyond the end of the file
    const UINT nOffset = static_cast<UINT>(nPos - m_nWindowStart);
    const UINT nRead = std::min(nCount, m_nWindowLength - nOffset);
    std::memcpy(pOut, m_pWindow.get() + nOffset, nRead);
    return nRead;
}

const uint8_t* CFrameCtrl::PeekBackward(uint64_t nPos, UINT nCount, uint64_t nBackwardEnd)
{
    if (!InWindow(nPos, nCount))
        MoveWindow(nPos, nCount, nBackwardEnd);
    return InWindow(nPos, nCount) ? m_pWindow.get() + (nPos - m_nWindowStart) : nullptr;
}

UINT CFrameCtrl::ReadBytes(uint8_t* pOut, UINT nCount, uint64_t nBackwardEnd)
{
    const uint64_t nPos = GetPosition();
    const UINT nRead = ReadAt(nPos, pOut, nCount, nBackwardEnd);
    SetPosition(nPos + nRead);
    return nRead;
}

UINT CFrameCtrl::ReadData(void* pBuffer, UINT nCount)
{
    return ReadBytes(static_cast<uint8_t*>(pBuffer), nCount);
}

int CFrameCtrl::ReadFrameHeader(uint8_t* pBuffer, uint64_t nBackwardEnd)
{
    const UINT nSize = HeaderSize();
    return ReadBytes(pBuffer, nSize, nBackwardEnd) == nSize ? 1 : 0;
}

int CFrameCtrl::ParseFrameHeader(FRAME_INFO& frame, uint64_t nBackwardEnd)
{
    uint8_t* pHeader = frame.pBuffer;
    if (!IsFrameMagic(ReadFrameMagic(pHeader)))
        return FRAME_READ_UNKNOWN;

    if (HeaderSize() < FILE_HEADER_SIZE)
    {
        // Headers read in halves: every recognised magic needs its second half
        // before its fields are taken (the generic layouts read up to byte 28).
        const UINT nHalf = FILE_HEADER_SIZE - HeaderSize();
        const UINT nRead = ReadBytes(pHeader + HeaderSize(), nHalf, nBackwardEnd);
        if (nRead < nHalf)
            std::memset(pHeader + HeaderSize() + nRead, 0, nHalf - nRead);
    }

    FRAME_FIELDS fields;
    fields.nFrameType = frame.nFrameType;
    fields.nPayloadLength = frame.nPayloadLength;
    fields.nChannel = frame.nChannel;
    fields.nTime = frame.nTime;
    fields.fFramesPerSecond = frame.fFramesPerSecond;
    fields.nTimeStamp = frame.nTimeStamp;
    fields.bHasTimeStamp = false;
    uint32_t nPadded = 0;
    if (ClassifyFrameHeader(pHeader, m_nPaddedLength, MAX_PADDED_LENGTH, fields, nPadded) != FRAME_HEADER_OK)
        return FRAME_READ_UNKNOWN;

    frame.nFrameType = fields.nFrameType;
    frame.nPayloadLength = fields.nPayloadLength;
    frame.nChannel = fields.nChannel;
    frame.nTime = fields.nTime;
    frame.fFramesPerSecond = fields.fFramesPerSecond;
    frame.nTimeStamp = fields.nTimeStamp;
    frame.nHeaderOffset = static_cast<int64_t>(GetPosition()) - static_cast<int64_t>(FILE_HEADER_SIZE);
    m_nPaddedLength = nPadded;
    return FRAME_READ_OK;
}

bool CFrameCtrl::ReadPayload(FRAME_INFO& frame, uint64_t nBackwardEnd)
{
    if (ReadBytes(frame.pBuffer + FILE_HEADER_SIZE, m_nPaddedLength, nBackwardEnd) != m_nPaddedLength)
        return false;
    if (GetDeviceTraits(m_nDeviceType).video.bSwapPayloadWords)
        SwapPayloadWords(frame.pBuffer + FILE_HEADER_SIZE, static_cast<uint32_t>(frame.nPayloadLength));
    return true;
}

bool CFrameCtrl::BeyondDataEnd() const
{
    return m_bDataEndSet && GetPosition() > m_nDataEnd;
}

int CFrameCtrl::ReadNextFrame(FRAME_INFO& frame)
{
    // At the end of the data the reader goes back to where this read began,
    // the end of the record returned last: a backward read goes on from
    // there on the record grid, where a short read or a trailer would leave
    // it off the grid and every backward step would miss every header.
    const ULONGLONG nStart = Seek(0, CFile::current);
    const auto endOfData = [&]()
    {
        Seek(static_cast<LONGLONG>(nStart), CFile::begin);
        return FRAME_READ_END;
    };
    for (;;)
    {
        if (!ReadFrameHeader(frame.pBuffer))
            return endOfData();

        if (ParseFrameHeader(frame) != FRAME_READ_OK)
        {
            if (++g_nUnknownHeaderRun > UNKNOWN_HEADER_RUN_LIMIT)
            {
                // Not the end of the file: the next read goes on after the
                // run, still on the header grid.
                g_nUnknownHeaderRun = 0;
                return FRAME_READ_END;
            }
            if (BeyondDataEnd())
                return endOfData();
            continue; // the next block on the header grid
        }
        g_nUnknownHeaderRun = 0;

        if (m_nPaddedLength == 0 || !IsChannelInRange(frame.nChannel))
        {
            // A record without payload, or of a channel beyond the twentieth
            // (which exists nowhere downstream): consumed, never handed out.
            if (Seek(m_nPaddedLength, CFile::current) == CFile::SEEK_FAILED || BeyondDataEnd())
                return endOfData();
            continue;
        }

        if (!ReadPayload(frame) || BeyondDataEnd())
            return endOfData();
        m_nLastRecordSize = m_nPaddedLength + FILE_HEADER_SIZE;
        return FRAME_READ_OK;
    }
}

int CFrameCtrl::ReadPrevFrame(FRAME_INFO& frame)
{
    if (m_nDataStart == 0)
        return FRAME_READ_END;

    ULONGLONG nPos = Seek(-static_cast<LONGLONG>(m_nLastRecordSize), CFile::current);
    if (nPos == CFile::SEEK_FAILED || nPos == 0)
        return FRAME_READ_END;
    m_nLastRecordSize = 0;

    // The record searched for ends here: the window is moved to end there.
    const uint64_t nRecordEnd = nPos;
    const uint32_t nStep = HeaderSize();
    for (;;)
    {
        // Each step goes one header further back, never below the data start:
        // a step that cannot be taken ends the read rather than repeating.
        if (nPos < m_nDataStart + nStep)
            return FRAME_READ_END;
        nPos -= nStep;
        SetPosition(nPos);
        if (nPos == 0)
            return FRAME_READ_END;

        // Most steps land inside a payload: the magic is looked at in the
        // window, and only a block that begins with one is read as a header.
        // Such a block is passed over as the header read would have been.
        if (const uint8_t* pBlock = PeekBackward(nPos, nStep, nRecordEnd))
        {
            if (!IsFrameMagic(ReadFrameMagic(pBlock)))
            {
                // The blocks below in the window, while none begins with a
                // magic and no bound of the steps above is near.
                while (nPos >= m_nDataStart + nStep && nPos - nStep >= m_nWindowStart && nPos - nStep != 0 &&
                       !IsFrameMagic(ReadFrameMagic(pBlock - nStep)))
                {
                    nPos -= nStep;
                    pBlock -= nStep;
                }
                SetPosition(nPos + nStep);
                continue;
            }
        }
        if (!ReadFrameHeader(frame.pBuffer, nRecordEnd))
            return FRAME_READ_END;
        if (ParseFrameHeader(frame, nRecordEnd) != FRAME_READ_OK)
            continue;
        if (m_nPaddedLength == 0 || !IsChannelInRange(frame.nChannel))
            continue;

        if (!ReadPayload(frame, nRecordEnd))
            return FRAME_READ_END;
        m_nLastRecordSize = m_nPaddedLength + FILE_HEADER_SIZE;
        return FRAME_READ_OK;
    }
}

int CFrameCtrl::ReadNextKeyFrame(FRAME_INFO& frame)
{
    for (;;)
    {
        m_nLastResult = ReadNextFrame(frame);
        if (m_nLastResult != FRAME_READ_OK || frame.nFrameType == FRAME_TYPE_I)
            return m_nLastResult;
    }
}

int CFrameCtrl::ReadNextChannelFrame(FRAME_INFO& frame, int nChannel)
{
    for (;;)
    {
        m_nLastResult = ReadNextFrame(frame);
        if (m_nLastResult != FRAME_READ_OK || IsVideoOfChannel(frame, nChannel))
            return m_nLastResult;
    }
}

int CFrameCtrl::ReadNextChannelKeyFrame(FRAME_INFO& frame, int nChannel)
{
    for (;;)
    {
        m_nLastResult = ReadNextKeyFrame(frame);
        if (m_nLastResult != FRAME_READ_OK || frame.nChannel == nChannel)
            return m_nLastResult;
    }
}

int CFrameCtrl::ReadNextChannelKeyFrame(FRAME_INFO& frame, int nChannel, uint64_t nEnd,
                                        const std::function<bool()>& keepGoing)
{
    for (int nPassed = 1;; ++nPassed)
    {
        m_nLastResult = ReadNextFrame(frame);
        if (m_nLastResult != FRAME_READ_OK)
            return m_nLastResult;
        if (static_cast<uint64_t>(frame.nHeaderOffset) >= nEnd)
        {
            // The record beyond the range is left for whoever reads on.
            Seek(frame.nHeaderOffset, CFile::begin);
            ForgetLastRecord();
            m_nLastResult = FRAME_READ_END;
            return m_nLastResult;
        }
        if (frame.nFrameType == FRAME_TYPE_I && frame.nChannel == nChannel)
            return m_nLastResult;
        if (nPassed % KEY_SEARCH_ASK_EVERY == 0 && keepGoing && !keepGoing())
        {
            m_nLastResult = FRAME_READ_END;
            return m_nLastResult;
        }
    }
}

int CFrameCtrl::ReadPrevKeyFrame(FRAME_INFO& frame)
{
    for (;;)
    {
        m_nLastResult = ReadPrevFrame(frame);
        if (m_nLastResult != FRAME_READ_OK || frame.nFrameType == FRAME_TYPE_I)
            return m_nLastResult;
    }
}

int CFrameCtrl::ReadPrevChannelFrame(FRAME_INFO& frame, int nChannel)
{
    for (;;)
    {
        const int nResult = ReadPrevFrame(frame);
        if (nResult != FRAME_READ_OK || IsVideoOfChannel(frame, nChannel))
            return nResult;
    }
}

CString CFrameCtrl::GetFileName() const
{
    const int nSlash = std::max(m_strPath.ReverseFind(L'\\'), m_strPath.ReverseFind(L'/'));
    return m_strPath.Mid(nSlash + 1);
}
