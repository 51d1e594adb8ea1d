// Opening and closing a backup. Every step of BkOpen that fails hands back
// 0 after ReleaseBackup has taken down whatever the steps before it made, so
// a failed open never leaves a reader, a half-made display control or a
// running thread behind.
#include "orvend_viewer/ui/orvend_viewer_dlg.h"

#include "afx/afx_joinable_thread.h"
#include "afx/afx_output.h"
#include "orvend_viewer/avi_export/incoding.h"
#include "orvend_viewer/core/device_types.h"
#include "orvend_viewer/engine/audio.h"
#include "orvend_viewer/engine/frame_ctrl.h"
#include "orvend_viewer/res/resource.h"
#include "orvend_viewer/ui/control_layout.h"
#include "orvend_viewer/ui/draw_ctrl.h"
#include "orvend_viewer/ui/open_messages.h"
#include "orvend_viewer/ui/play_list.h"
#include "orvend_viewer/ui/viewer_messages.h"

#include <new>
#include <string>

namespace
{

void Log(LPCWSTR pszText)
{
    AfxOutputDebugString(pszText);
}

// A channel title field as text, converted within its own 32 bytes. The
// core decodes the Unicode formats; ANSI goes through the system code page,
// which only the window layer may call.
CString ChannelTitle(const uint8_t* pField, uint32_t nStringFormat)
{
    if (nStringFormat == FMT_ANSI)
    {
        constexpr int kFieldSize = static_cast<int>(BK_CHANNEL_NAME_SIZE);
        int nLength = 0;
        while (nLength < kFieldSize && pField[nLength] != 0)
            ++nLength;
        if (nLength == 0)
            return CString();
        WCHAR szTitle[BK_CHANNEL_NAME_SIZE + 1] = {};
        const int nWide =
            ::MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(pField), nLength, szTitle, kFieldSize);
        return CString(szTitle, nWide);
    }
    const std::u16string text = DecodeBkString(pField, BK_CHANNEL_NAME_SIZE, nStringFormat);
    std::wstring wide(text.begin(), text.end());
    if (wide.size() > BK_CHANNEL_NAME_SIZE)
        wide.resize(BK_CHANNEL_NAME_SIZE);
    return CString(wide);
}

int DivisionButton(uint32_t nWindows)
{
    switch (nWindows)
    {
    case 4:
        return IDC_BTN_DIV4;
    case 9:
        return IDC_BTN_DIV9;
    case 20:
        return IDC_BTN_DIV20;
    default:
        return IDC_BTN_DIV16;
    }
}

// Holds m_nBusy up for one scope.
class CBusyScope
{
public:
    explicit CBusyScope(int& nBusy) : m_nBusy(nBusy) { ++m_nBusy; }
    ~CBusyScope() { --m_nBusy; }
    CBusyScope(const CBusyScope&) = delete;
    CBusyScope& operator=(const CBusyScope&) = delete;

private:
    int& m_nBusy;
};

} // namespace

int COrvendViewerDlg::BkOpen(CString strPath)
{
    CBusyScope busy(m_nBusy);
    Log(L"BkOpen");
    // Every open has its own number; the end of the data is reported with it.
    ++m_nOpenSerial;
    // Whatever is left of an earlier open (the ring model's export leaves
    // its display and audio behind) goes first, so nothing is made twice.
    ReleaseBackup();
    m_state.m_bSingleView = 0;

    const int nSlash = strPath.ReverseFind(L'\\');
    CString strTitle;
    strTitle.Format(L"%s   %s", m_strVersion.GetString(),
                    (nSlash >= 0 ? strPath.Mid(nSlash + 1) : strPath).GetString());
    m_stTitle.SetWindowText(strTitle);

    m_channels.ResetForOpen();
    m_state.m_nSpeed = 1;
    m_state.m_bExportHold = 0;
    m_state.m_bEndOfData = 0;
    m_state.m_bAudioAllowed = 1;
    m_state.m_nCurrentTime = 0;
    m_state.m_nCurrentPos = 0;
    m_state.m_nLastVideoPos = 0;
    m_state.m_nRangeStart = 0;
    m_state.m_nRangeEnd = 0;

    if (strPath.IsEmpty())
    {
        Log(L"FilePath NULL");
        return 0;
    }
    if (!m_state.CreateEvents())
        return 0;

    std::unique_ptr<CFrameCtrl> pReader(new (std::nothrow) CFrameCtrl(strPath));
    if (!pReader)
    {
        ReleaseBackup();
        return 0;
    }
    const READER_OPEN_RESULT opened = pReader->Open();
    if (!opened)
    {
        if (const LPCWSTR pszText = ReaderRefusalText(opened.nResult))
            AfxMessageBox(pszText);
        ReleaseBackup();
        return 0;
    }
    m_pFrameCtrl = std::move(pReader);
    const int nDeviceType = m_pFrameCtrl->m_nDeviceType;
    const int bHeaderV2 = m_pFrameCtrl->m_bHeaderV2;
    m_state.SetBackup(nDeviceType, m_pFrameCtrl->m_nChannelCount, bHeaderV2);
    Log(L"FileControl Success\n");
    if (nDeviceType == 0)
    {
        ReleaseBackup();
        return 0;
    }

    if (m_state.m_bChannelModel)
    {
        if (!m_channels.InitDecoders(nDeviceType))
        {
            ReleaseBackup();
            return 0;
        }
    }
    else
    {
        if (!m_ring.CreateBuffers(nDeviceType))
        {
            // An open that cannot get its buffers is refused, and the
            // viewer stays usable for the next backup.
            AfxMessageBox(L"Memory alloc fail");
            ReleaseBackup();
            return 0;
        }
        if (!m_ring.CreateDecoderBank(nDeviceType))
        {
            ReleaseBackup();
            return 0;
        }
    }
    Log(L"Decoder Success\n");

    m_pAudio.reset(new (std::nothrow) CAudio(nDeviceType));
    if (!m_pAudio)
    {
        ReleaseBackup();
        return 0;
    }
    // A device that cannot be opened is reported; playback goes on silent.
    if (!m_pAudio->Open())
        AfxMessageBox(SOUND_DEVICE_ERROR_TEXT, 0);
    Log(L"Audio Success\n");

    if (!OpenDisplay(bHeaderV2))
    {
        ReleaseBackup();
        return 0;
    }
    Log(L"Display Success\n");

    if (!AskPassword())
    {
        Log(L"password fail");
        ReleaseBackup();
        return 0;
    }
    SetChannelTitles();

    if (!SetDataRange())
    {
        AfxMessageBox(BACKUP_DATA_DAMAGED_TEXT);
        ReleaseBackup();
        return 0;
    }

    const uint32_t nDeviceCode = bHeaderV2 ? m_pFrameCtrl->m_BkInfoV2.DeviceCode : m_pFrameCtrl->m_BkInfoV1.DeviceCode;
    SendMessage(WM_COMMAND, MAKEWPARAM(DivisionButton(GetInitialDivision(nDeviceCode)), BN_CLICKED), 0);

    m_state.m_bRun = 1;
    if (!StartPlayThreads())
    {
        ReleaseBackup();
        return 0;
    }
    OnSound();
    Log(L"Thread Success\n");
    m_state.m_bFileOpen = 1;
    return 1;
}

int COrvendViewerDlg::OpenDisplay(int bHeaderV2)
{
    CRect rcClient;
    GetClientRect(&rcClient);
    const RECT rc = ToRect(CreationVideoRect(rcClient.Width(), rcClient.Height()));
    m_pDraw.reset();
    std::unique_ptr<CDrawCtrl> pDraw;
    if (bHeaderV2)
        pDraw.reset(new (std::nothrow) CDrawCtrl(m_pFrameCtrl->m_BkInfoV2, m_pFrameCtrl->m_nDeviceType));
    else
        pDraw.reset(new (std::nothrow) CDrawCtrl(m_pFrameCtrl->m_BkInfoV1, m_pFrameCtrl->m_nDeviceType));
    if (!pDraw || !pDraw->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, rc, this, 0))
        return 0;
    pDraw->m_nShownPos = 0;
    pDraw->EndZoom();
    m_pDraw = std::move(pDraw);
    return 1;
}

int COrvendViewerDlg::AskPassword()
{
    const BOOL bAsk = m_pFrameCtrl->m_bHeaderV2 ? m_dlgPassword.SetFromHeader(m_pFrameCtrl->m_BkInfoV2)
                                                : m_dlgPassword.SetFromHeader(m_pFrameCtrl->m_BkInfoV1);
    if (!bAsk)
        return 1;
    // The play list's double clicks wait while the password is asked.
    if (m_pPlayList)
        m_pPlayList->m_bLocked = 1;
    const BOOL bMatched = m_dlgPassword.AskPassword();
    if (m_pPlayList)
        m_pPlayList->m_bLocked = 0;
    return bMatched ? 1 : 0;
}

void COrvendViewerDlg::SetChannelTitles()
{
    const int bHeaderV2 = m_pFrameCtrl->m_bHeaderV2;
    uint8_t(*pNames)[BK_CHANNEL_NAME_SIZE] =
        bHeaderV2 ? m_pFrameCtrl->m_BkInfoV2.ChannelName : m_pFrameCtrl->m_BkInfoV1.ChannelName;
    const uint32_t nDeviceCode = bHeaderV2 ? m_pFrameCtrl->m_BkInfoV2.DeviceCode : m_pFrameCtrl->m_BkInfoV1.DeviceCode;
    const uint32_t nFormat = bHeaderV2 ? m_pFrameCtrl->m_BkInfoV2.StringFormat : m_pFrameCtrl->m_BkInfoV1.StringFormat;
    const uint32_t nKept = GetNamesKept(nDeviceCode);
    for (uint32_t i = nKept; i < MAX_CHANNELS; ++i)
        memset(pNames[i], 0, BK_CHANNEL_NAME_SIZE);
    for (int i = 0; i < MAX_CHANNELS; ++i)
        m_pDraw->m_strChannelName[i] = ChannelTitle(pNames[i], nFormat);
}

int COrvendViewerDlg::SetDataRange()
{
    CFrameCtrl& reader = *m_pFrameCtrl;
    const uint64_t nFileSize = reader.GetLength();
    const uint64_t nDataStart = reader.m_nDataStart;
    // A start at or past the end of the file leaves nothing to play.
    if (nDataStart >= nFileSize)
        return 0;
    const uint32_t nBkType = reader.m_bHeaderV2 ? reader.m_BkInfoV2.BKTYPE : reader.m_BkInfoV1.BKTYPE;
    uint64_t nDataEnd = nFileSize;
    if (nBkType == BK_ODD)
    {
        uint8_t trailer[sizeof(BK_EXE_TRAILER)] = {};
        uint64_t nTrailerEnd = 0;
        // A short read is as bad as a wrong magic: the trailer is not there.
        if (nFileSize < sizeof(trailer) ||
            reader.Seek(static_cast<LONGLONG>(nFileSize - sizeof(trailer)), CFile::begin) == CFile::SEEK_FAILED ||
            reader.ReadData(trailer, sizeof(trailer)) != sizeof(trailer) || !ParseExeTrailer(trailer, nTrailerEnd) ||
            !ResolveDataEnd(nTrailerEnd, nFileSize, nDataStart, nDataEnd))
            return 0;
        reader.m_nDataEnd = nDataEnd;
        reader.m_bDataEndSet = 1;
    }
    if (nDataEnd <= nDataStart)
        return 0;
    if (m_state.SeekReader(&reader, nDataStart) != nDataStart)
        return 0;
    m_sliderPos.SetRange(nDataStart & 0xFFFFFFFFu, nDataEnd, FALSE);
    m_state.m_nRangeStart = static_cast<int64_t>(nDataStart & 0xFFFFFFFFu);
    m_state.m_nRangeEnd = static_cast<int64_t>(nDataEnd);
    return 1;
}

int COrvendViewerDlg::StartPlayThreads()
{
    if (m_state.m_bChannelModel)
    {
        m_channels.Attach(m_pFrameCtrl.get(), m_pDraw.get(), m_pAudio.get());
        return m_channels.StartPlayThreads();
    }
    m_ring.Attach(m_pFrameCtrl.get(), m_pDraw.get(), m_pAudio.get(), GetSafeHwnd(), m_nOpenSerial);
    return m_ring.StartPlayThreads();
}

void COrvendViewerDlg::ClearRingIndices()
{
    m_ring.ClearRingIndices();
}

void COrvendViewerDlg::ResetChannelSync()
{
    m_channels.ResetChannelSync();
}

int COrvendViewerDlg::WaitThreadEnd(HANDLE* phThread)
{
    return m_channels.WaitThreadEnd(phThread);
}

void COrvendViewerDlg::ReleaseBackup()
{
    // Threads first: nothing below may go while one of them still runs.
    // A thread left running still uses the reader and the rings freed below:
    // the program ends rather than free them under it.
    if (m_ring.StopPlayThreads() + m_channels.StopPlayThreads() > 0)
    {
        Log(L"CloseBackup: a playback thread had to be left running\n");
        AfxEndProcessIfThreadsLeft(L"COrvendViewerDlg::ReleaseBackup()");
    }
    // The threads are gone, so every WM_PLAY_END still queued belongs to the
    // backup being closed; left there it would move the next backup on.
    MSG msg;
    while (::PeekMessageW(&msg, GetSafeHwnd(), WM_PLAY_END, WM_PLAY_END, PM_REMOVE))
    {
    }
    // A picture being made for this backup is never handed on.
    m_wholePictures.Ask(L"", {}, nullptr);
    m_state.CloseEvents();
    m_ring.Attach(nullptr, nullptr, nullptr, nullptr);
    m_channels.Attach(nullptr, nullptr, nullptr);
    m_ring.DeleteDecoderBank();
    m_ring.FreeBuffers();
    m_channels.ReleaseDecoders();
    m_pFrameCtrl.reset();
    m_pDraw.reset();
    if (m_pAudio)
    {
        m_pAudio->Close();
        m_pAudio->Release();
        m_pAudio.reset();
    }
    m_state.m_bRun = 0;
    m_state.m_bFileOpen = 0;
    m_state.m_bSingleView = 0;
    // The model belongs to the backup just released. Left set after a
    // per-channel backup, a failed open would leave the buttons commanding
    // threads that do not exist, and Play could not open the last backup again.
    m_state.m_bChannelModel = 0;
}

int COrvendViewerDlg::CloseBackup()
{
    if (IsBusy())
        return 1;
    CBusyScope busy(m_nBusy);
    ReleaseBackup();
    DeleteExportDialog();
    m_nStartMark = 0;
    m_nEndMark = 0;
    if (m_stStartTime.GetSafeHwnd())
        m_stStartTime.SetWindowText(L"");
    if (m_stEndTime.GetSafeHwnd())
        m_stEndTime.SetWindowText(L"");
    return 1;
}
