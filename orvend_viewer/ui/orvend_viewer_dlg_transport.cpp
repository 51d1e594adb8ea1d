// The handlers that drive playback and use what is on screen. Each reads the
// window and the engine, asks the pure decision beside it, and applies the
// answer; none waits for a playback thread.
#include "orvend_viewer/ui/orvend_viewer_dlg.h"

#include "afx/afx_joinable_thread.h"
#include "afx/afx_output.h"
#include "orvend_viewer/avi_export/incoding.h"
#include "orvend_viewer/engine/audio.h"
#include "orvend_viewer/engine/frame_ctrl.h"
#include "orvend_viewer/res/resource.h"
#include "orvend_viewer/ui/control_layout.h"
#include "orvend_viewer/ui/division_cycle.h"
#include "orvend_viewer/ui/draw_ctrl.h"
#include "orvend_viewer/ui/main_window_logic.h"
#include "orvend_viewer/ui/play_list.h"
#include "orvend_viewer/ui/range_marks.h"
#include "orvend_viewer/ui/status_text.h"
#include "orvend_viewer/ui/still_capture.h"
#include "orvend_viewer/ui/viewer_messages.h"
#include "orvend_viewer/ui/wheel_zoom.h"
#include "shared/window/local_time.h"
#include "shared/window/output_folders.h"

#include <ctime>
#include <memory>
#include <new>

namespace
{

// The computer's local calendar fields of t; all zero when it cannot be converted.
RECORDER_TIME LocalFields(int64_t t)
{
    RECORDER_TIME fields {};
    LocalTimeFields(t, fields);
    return fields;
}

} // namespace

void COrvendViewerDlg::UpdateStatusText()
{
    const wchar_t* pszText = GetStatusText(m_state.m_bChannelModel != 0, g_PlayState, m_state.m_nSpeed);
    if (pszText)
    {
        // Only a change is written: the line would flicker at every tick.
        CString strNow;
        m_stStatus.GetWindowText(strNow);
        if (strNow != CString(pszText))
            m_stStatus.SetWindowText(pszText);
    }
    // The thumb under the operator's mouse stays there: moved to the picture
    // shown, it would jump away while the new place is still being chosen.
    if (m_sliderPos.IsDragging())
        return;
    int64_t nPos = m_state.m_nCurrentPos;
    if (m_state.m_bChannelModel)
        nPos = m_pDraw ? static_cast<int64_t>(m_pDraw->m_nShownPos) : 0;
    m_sliderPos.SetPos(static_cast<uint64_t>(nPos));
}

void COrvendViewerDlg::ApplyTransport(TransportButton nButton)
{
    if (IsBusy())
        return;
    TRANSPORT_STATE current {g_PlayState, m_state.m_nSpeed, m_state.m_nLastCommand};
    TRANSPORT_CONTEXT context {};
    context.bChannelModel = m_state.m_bChannelModel != 0;
    context.bFileOpen = m_state.m_bFileOpen != 0;
    context.bReaderOpen = m_pFrameCtrl != nullptr;
    context.bExportHold = m_state.m_bExportHold != 0;
    context.bExportRunning = IsExportRunning();
    if (m_pFrameCtrl && context.bChannelModel)
        context.bReaderAtEnd = m_pFrameCtrl->GetPosition() == m_pFrameCtrl->GetLength();
    const TRANSPORT_RESULT result = DecideTransport(nButton, current, context);

    if (result.bReopen)
    {
        DeleteExportDialog();
        if (BkOpen(m_strPath) == 1)
            m_state.m_bEndOfData = 0;
        else
            ShowOpenFailure();
    }
    if (result.bClearExportHold)
        m_state.m_bExportHold = 0;
    if (result.nResyncBefore != TRANSPORT_RESYNC_NONE && m_pFrameCtrl)
    {
        ResetChannelSync();
        const uint64_t nTarget = result.nResyncBefore == TRANSPORT_RESYNC_DATA_START
                                     ? m_pFrameCtrl->m_nDataStart
                                     : static_cast<uint64_t>(m_pDraw ? m_pDraw->GetLastDrawnPos() : 0);
        m_state.SeekReader(m_pFrameCtrl.get(), nTarget);
    }
    if (result.bStepReposition && m_pFrameCtrl)
    {
        g_PlayState = PLAYSTATE_PAUSE;
        m_state.m_nLastCommand = result.state.nLastCommand;
        const int64_t nShown = m_state.m_nLastVideoPos;
        m_ring.RepositionForStep(StepSeekOffset(static_cast<uint64_t>(nShown)), nShown);
    }
    if (result.bSilenceAudio && m_pAudio)
        m_pAudio->SilenceRing();
    if (result.bClearEndOfData)
        m_state.m_bEndOfData = 0;
    if (result.bWriteSpeed)
        m_state.m_nSpeed = result.state.nSpeed;
    if (result.bWriteState)
    {
        g_PlayState = result.state.nPlayState;
        m_state.m_nLastCommand = result.state.nLastCommand;
    }
    if (result.bResyncAfter && m_pFrameCtrl)
    {
        ResetChannelSync();
        m_state.SeekReader(m_pFrameCtrl.get(), m_pFrameCtrl->m_nDataStart);
    }
    if (result.bSetStepEvent && m_state.m_hStepEvent)
        ::SetEvent(m_state.m_hStepEvent);
}

void COrvendViewerDlg::OnPause()
{
    ApplyTransport(TRANSPORT_PAUSE);
}

void COrvendViewerDlg::OnStepForward()
{
    ApplyTransport(TRANSPORT_STEP);
}

void COrvendViewerDlg::OnStepBack()
{
    ApplyTransport(TRANSPORT_STEPBACK);
}

void COrvendViewerDlg::OnPlay()
{
    ApplyTransport(TRANSPORT_PLAY);
}

void COrvendViewerDlg::OnFastForward()
{
    ApplyTransport(TRANSPORT_FASTFORWARD);
}

void COrvendViewerDlg::OnRewind()
{
    ApplyTransport(TRANSPORT_REWIND);
}

void COrvendViewerDlg::OnBackPlay()
{
    ApplyTransport(TRANSPORT_BACKPLAY);
}

LRESULT COrvendViewerDlg::OnSliderMoving(WPARAM wParam, LPARAM lParam)
{
    if (IsBusy())
        return 0;
    if (!m_pFrameCtrl)
    {
        m_sliderPos.SetPos(0);
        return 0;
    }
    const int nControl = static_cast<int>(wParam);
    if (nControl == IDC_SLIDER_VOLUME)
    {
        if (m_pAudio)
            m_pAudio->SetVolume(VolumeFromSlider(static_cast<int64_t>(m_sliderVolume.GetPos())));
        return 0;
    }
    if (nControl != IDC_SLIDER_POS)
        return 0;
    const uint64_t nTarget = SliderSeekTarget(m_sliderPos.GetPos(), static_cast<uint32_t>(lParam));
    if (!m_state.m_bChannelModel)
    {
        PICTURE_INFO* pPicture = m_ring.SlideTo(nTarget);
        if (pPicture && m_pDraw)
            m_pDraw->Draw(pPicture);
    }
    else
    {
        if (m_pDraw)
            m_pDraw->m_nShownPos = nTarget;
        m_channels.SeekForSlider(nTarget);
        m_state.m_bEndOfData = 0;
        m_state.m_nSpeed = 1;
        m_state.m_bAudioAllowed = 0;
        g_PlayState = PLAYSTATE_PLAY;
        // The seek plays from the place chosen, as Play would. A last command
        // of Rewind or back play left standing would have the next Play
        // resume from the picture last drawn: pressed before the channels
        // drew one of the new place, it went back to the old one and the seek
        // was lost.
        m_state.m_nLastCommand = PLAYSTATE_PLAY;
    }
    return 0;
}

LRESULT COrvendViewerDlg::OnSliderMoved(WPARAM wParam, LPARAM)
{
    if (IsBusy())
        return 0;
    const SLIDER_RELEASE release =
        DecideSliderRelease(m_pFrameCtrl != nullptr, static_cast<int>(wParam) == IDC_SLIDER_POS);
    if (release.bSnapToStart)
        m_sliderPos.SetPos(0);
    if (release.bResume)
        m_ring.ResumeAfterSeek(m_state.m_bChannelModel ? &m_channels : nullptr);
    return 0;
}

void COrvendViewerDlg::DivisionPressed(int nButtonId)
{
    if (!m_pDraw)
        return;
    m_pDraw->m_bSingle = 0;
    m_pDraw->SetDivision(NextDivision(nButtonId, m_pDraw->m_nDivision));
}

void COrvendViewerDlg::OnDivision4()
{
    DivisionPressed(IDC_BTN_DIV4);
}

void COrvendViewerDlg::OnDivision9()
{
    DivisionPressed(IDC_BTN_DIV9);
}

void COrvendViewerDlg::OnDivision16()
{
    DivisionPressed(IDC_BTN_DIV16);
}

void COrvendViewerDlg::OnDivision20()
{
    DivisionPressed(IDC_BTN_DIV20);
}

void COrvendViewerDlg::OnButtonPlayList()
{
    // The list is rebuilt; while an open asks for a password it is locked
    // and must stay the window the open unlocks.
    if (IsBusy())
        return;
    m_pPlayList.reset();
    CreatePlayList();
    if (m_pPlayList)
        m_pPlayList->RefreshList();
    ShowPlayList(true);
}

void COrvendViewerDlg::OnSound()
{
    // Checked means sound off.
    m_state.m_bSound = m_chkSound.GetCheck() == BST_CHECKED ? 0 : 1;
    if (!m_pAudio)
        return;
    m_pAudio->m_nDriftCorrection = 0;
    if (!m_state.m_bSound)
    {
        m_pAudio->Pause();
    }
    else
    {
        m_pAudio->m_bCursorPlaced = 0;
        m_pAudio->Restart();
    }
}

BOOL COrvendViewerDlg::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    if (!m_state.m_bSingleView || !m_pDraw)
        return CDialog::OnMouseWheel(nFlags, zDelta, pt);
    const int nChannel = m_pDraw->m_nSingleChannel;
    if (nChannel < 0 || nChannel >= MAX_CHANNELS || !m_pDraw->m_ChannelWnd[nChannel].GetSafeHwnd())
        return CDialog::OnMouseWheel(nFlags, zDelta, pt);
    CWnd& channelWnd = m_pDraw->m_ChannelWnd[nChannel];
    CRect rcWindow;
    channelWnd.GetClientRect(&rcWindow);
    channelWnd.ClientToScreen(&rcWindow);
    ScreenToClient(&rcWindow);
    CPoint ptClient = pt;
    ScreenToClient(&ptClient);

    // Worked out and stored under the control's lock, from the zoom as it
    // stands then: a draw or a pan meanwhile is not undone.
    const WHEEL_ZOOM_RESULT result = m_pDraw->ZoomByWheel(zDelta, ptClient.x, ptClient.y, ToUiRect(rcWindow));
    if (result.bChanged)
    {
        InvalidateRect(&rcWindow, FALSE);
        channelWnd.Invalidate(FALSE);
    }
    return CDialog::OnMouseWheel(nFlags, zDelta, pt);
}

void COrvendViewerDlg::ApplyMark(bool bStart)
{
    MARK_SOURCE source {};
    source.bReaderOpen = m_pFrameCtrl != nullptr;
    source.bRun = m_state.m_bRun != 0;
    source.bChannelModel = m_state.m_bChannelModel != 0;
    source.nDeviceType = m_state.m_nDeviceType;
    source.nCurrentTime = m_state.m_nCurrentTime;
    source.nCurrentPos = static_cast<uint64_t>(m_state.m_nCurrentPos.load());
    source.nShownTime = m_pDraw ? static_cast<int32_t>(m_pDraw->m_nShownTime) : 0;
    source.nShownPos = m_pDraw ? static_cast<uint64_t>(m_pDraw->m_nShownPos.load()) : 0;
    const MARK_DECISION decision = DecideMark(source);
    if (!decision.bSet)
        return;
    const std::wstring strText = MarkText(decision.nClock, decision.nTime, LocalFields(decision.nTime));
    (bStart ? m_stStartTime : m_stEndTime).SetWindowText(strText.c_str());
    (bStart ? m_nStartMark : m_nEndMark) = decision.nMark;
}

void COrvendViewerDlg::OnStartMark()
{
    ApplyMark(true);
}

void COrvendViewerDlg::OnEndMark()
{
    ApplyMark(false);
}

void COrvendViewerDlg::OnMakeAvi()
{
    const EXPORT_RANGE range = DecideExportRange(
        m_chkStart.GetCheck() == BST_CHECKED, m_chkEnd.GetCheck() == BST_CHECKED, m_nStartMark, m_nEndMark,
        static_cast<uint64_t>(m_state.m_nRangeStart.load()), static_cast<uint64_t>(m_state.m_nRangeEnd.load()));
    if (!range.bValid)
    {
        AfxMessageBox(kInvalidRangeMessage, MB_OK);
        return;
    }
    // The message box above runs its own loop, in which an export may have started.
    if (IsRefused(MAIN_COMMAND_MAKE_AVI) || !DeleteExportDialog())
        return;
    // The whole 64-bit offsets: a range beyond 4 GiB is exported where it lies.
    std::unique_ptr<CIncoding> pDialog(new (std::nothrow) CIncoding(m_strPath, range.nStart, range.nEnd));
    if (!pDialog || !pDialog->Create(IDD_MAKE_AVI, CWnd::GetDesktopWindow()))
        return;
    pDialog->SetRunEndNotify(GetSafeHwnd(), WM_EXPORT_ENDED);
    pDialog->ShowWindow(SW_SHOW);
    m_pIncoding = std::move(pDialog);
    HoldPlaybackForExport();
}

void COrvendViewerDlg::HoldPlaybackForExport()
{
    if (!m_state.m_bChannelModel)
    {
        // The threads end before the reader and the bank they use go. Play
        // opens the backup again; the display and the audio output stay
        // until then, and BkOpen releases them first.
        if (m_ring.StopPlayThreads() > 0)
        {
            AfxOutputDebugString(L"Make AVI: a playback thread had to be left running\n");
            AfxEndProcessIfThreadsLeft(L"COrvendViewerDlg::HoldPlaybackForExport()");
        }
        m_state.m_bRun = 0;
        m_ring.Attach(nullptr, m_pDraw.get(), m_pAudio.get(), GetSafeHwnd(), m_nOpenSerial);
        m_pFrameCtrl.reset();
    }
    else
    {
        m_state.m_bExportHold = 1;
        m_state.m_nSpeed = 1;
        g_PlayState = PLAYSTATE_PAUSE;
        m_state.m_nLastCommand = PLAYSTATE_PAUSE;
    }
    // The display control keeps its own copies of the last pictures, with no
    // reference into a decoder, so they stay on screen while the bank goes.
    m_ring.DeleteDecoderBank();
}

bool COrvendViewerDlg::IsExportRunning() const
{
    return m_pIncoding && m_pIncoding->IsRunning();
}

bool COrvendViewerDlg::IsRefused(MAIN_COMMAND nCommand) const
{
    return IsRefusedDuringExport(nCommand, IsExportRunning());
}

bool COrvendViewerDlg::HoldIfRefused(MAIN_COMMAND nCommand, UINT nCommandId, const CString* pOpenPath)
{
    const EXPORT_GUARD nGuard = GuardDuringExport(nCommand, IsExportRunning());
    if (nGuard == EXPORT_GUARD_HOLD)
    {
        m_nHeldCommand = pOpenPath ? 0 : nCommandId;
        m_strHeldOpen = pOpenPath ? *pOpenPath : CString();
    }
    return nGuard != EXPORT_GUARD_RUN;
}

LRESULT COrvendViewerDlg::OnExportEnded(WPARAM, LPARAM)
{
    // Start may have been pressed again before this arrived: the command
    // waits for that run's end in turn.
    if (IsExportRunning())
        return 0;
    const UINT nCommand = m_nHeldCommand;
    const CString strOpen = m_strHeldOpen;
    m_nHeldCommand = 0;
    m_strHeldOpen.Empty();
    // Posted, not called: it runs from the window's own loop like the click it stands for.
    if (nCommand != 0)
        PostMessage(WM_COMMAND, MAKEWPARAM(nCommand, BN_CLICKED), 0);
    else if (!strOpen.IsEmpty())
        OnOpenBackupMessage(strOpen);
    return 0;
}

bool COrvendViewerDlg::DeleteExportDialog()
{
    if (IsExportRunning())
        return false;
    m_pIncoding.reset();
    return true;
}

void COrvendViewerDlg::OnCapture()
{
    std::wstring strDocuments;
    if (!m_pDraw || !GetDocumentsFolder(GetSafeHwnd(), strDocuments))
        return;
    const CAPTURE_PATHS paths = BuildCapturePaths(strDocuments, LocalFields(static_cast<int64_t>(::time(nullptr))));
    CreateCmsFolder(strDocuments, L"Capture");
    const BOOL bSaved = m_pDraw->SaveBitmap(CString(paths.strFile));
    const CAPTURE_MESSAGE message = CaptureMessage(paths.strFile, bSaved != FALSE);
    AfxMessageBox(GetSafeHwnd(), message.strText.c_str(), kCaptureMessageCaption,
                  MB_OK | (message.bError ? MB_ICONWARNING : MB_ICONINFORMATION));
}
