// The main window's answer to an opened backup's information, the empty
// view after a failed open, the AVI button's state and the conversion.
#include "tessaly_hd/ui/tessaly_dlg.h"

#include "afx/afx_output.h"
#include "tessaly_hd/ui/button_dlg.h"
#include "tessaly_hd/ui/hd_messages.h"
#include "tessaly_hd/ui/t_scroll_dlg.h"

#include <iterator>

int CTessalyDlg::OnBackupInfo(void* pContext, BK_FILE_INFO* pInfo)
{
    CTessalyDlg* pDlg = static_cast<CTessalyDlg*>(pContext);
    if (!pDlg)
        return 0;
    // The window is ending: an open queued behind the one that was cancelled
    // shows nothing and asks for nothing.
    if (pDlg->m_bEnding)
        return 0;
    if (!pInfo)
    {
        pDlg->ResetView();
        pDlg->TellHeaderFailure();
        return 1;
    }
    return pDlg->AcceptBackupInfo(pInfo);
}

void CTessalyDlg::OnEnableAvi(void* pContext, BOOL bEnable)
{
    CTessalyDlg* pDlg = static_cast<CTessalyDlg*>(pContext);
    if (pDlg && pDlg->m_pButtonDlg)
        pDlg->m_pButtonDlg->EnableAviButton(bEnable);
}

void CTessalyDlg::InitRenders()
{
    const int n = ChannelCount();
    for (int t = 0; t < n; ++t)
        m_wndChannel[t].InitRender();
}

int CTessalyDlg::AcceptBackupInfo(BK_FILE_INFO* pInfo)
{
    // A single-channel backup without a channel of its own in the grid keeps
    // the channel shown now, which the user may have paged to.
    m_InfoCheck.m_nFirstChannel = m_nFirstChannel;
    switch (m_InfoCheck.Check(*pInfo))
    {
    case HD_BACKUP_UNKNOWN_DEVICE:
        SendMessage(WM_SHOW_MESSAGE, MSG_UNDEFINED_FILE_TYPE, 0);
        return 0;
    case HD_BACKUP_NO_PASSWORD:
        // The backup shown before stays as it was, with its own information.
        return 0;
    case HD_BACKUP_ACCEPTED:
        break;
    }

    // From here on the window reads only its own copy: the engine's record
    // is refilled by the next open, refused or not.
    m_pBkInfo = m_InfoCheck.GetAccepted();
    const HD_CHANNEL_PLAN& plan = m_InfoCheck.m_plan;
    m_FrameCtrl.Set_ChannelCount(CButtonDlg::LayoutForChannels(plan.nChannelCount));
    InitRenders();

    const int n = ChannelCount();
    if (m_pButtonDlg)
    {
        m_pButtonDlg->ShowButtonsFrom(n, 0);
        m_pButtonDlg->SetChannelCount(plan.nChannelCount);
    }
    m_nBackupChannels = plan.nChannelCount;
    m_nFirstChannel = IsHdChannelIndex(m_InfoCheck.m_nFirstChannel, n) ? m_InfoCheck.m_nFirstChannel : 0;
    m_nLayout = plan.nLayout;

    if (m_InfoCheck.m_bPresetVolume && !m_bFirstOpen && m_pScrollDlg)
    {
        CBitmapSlider& volume = m_pScrollDlg->GetVolumeSlider();
        volume.SetPos(HD_FIRST_OPEN_VOLUME);
        PostMessage(WM_AUDIO_CONTROL, AUDIO_CMD_VOLUME, static_cast<LPARAM>(volume.GetPos()));
    }
    if (m_pButtonDlg)
        m_pButtonDlg->SetLayoutButton(m_nLayout);
    LayoutChannels(m_nLayout);

    if (m_pScrollDlg)
    {
        CBitmapSlider& position = m_pScrollDlg->GetPositionSlider();
        position.InitRange(0, 0);
        position.InitRange(m_pBkInfo->DataStart, m_pBkInfo->EndPosition);
    }
    if (m_pBkInfo->pChannelName)
    {
        for (int i = 0; i < plan.nChannelCount && i < HD_MAX_CHANNELS; ++i)
            m_wndChannel[i].SetChannelName(static_cast<int>(m_pBkInfo->StringFormat),
                                           reinterpret_cast<const char*>(m_pBkInfo->pChannelName[i]));
    }
    SendMessage(WM_SELECT_CHANNEL, static_cast<WPARAM>(m_nFirstChannel), 0);
    m_bFirstOpen = 1;
    return 1;
}

void CTessalyDlg::ResetView()
{
    const int n = ChannelCount();
    m_InfoCheck.Reset();
    m_pBkInfo = nullptr;
    m_nFirstChannel = 0;
    m_FrameCtrl.Set_ChannelCount(n);
    if (m_pButtonDlg)
    {
        m_pButtonDlg->ShowButtonsFrom(n, 0);
        m_pButtonDlg->SetChannelCount(n);
    }
    InitRenders();
    SelectChannel(0, 0);
    m_nLayout = CButtonDlg::LayoutForChannels(n);
    if (m_pButtonDlg)
        m_pButtonDlg->SetLayoutButton(m_nLayout);
    LayoutChannels(m_nLayout);
    if (m_pScrollDlg)
        m_pScrollDlg->GetPositionSlider().InitRange(0, 0);
}

void CTessalyDlg::TellHeaderFailure()
{
    // Only the plain program's look at itself stays silent: a file the user
    // chose that shows nothing would leave the user guessing.
    const bool bOwnFile = m_bCheckingOwnFile && m_FrameCtrl.Get_HeaderFailurePath() == m_szModulePath;
    switch (GetHeaderFailureNotice(m_FrameCtrl.Get_HeaderFailure(), !bOwnFile))
    {
    case HD_NOTICE_READ_FAIL:
        AfxMessageBox(GetHeaderFailureText(HD_HEADER_READ_FAIL), MB_OK);
        break;
    case HD_NOTICE_FORMAT:
        AfxMessageBox(GetHeaderFailureText(HD_HEADER_FORMAT_MISMATCH), MB_OK | MB_TOPMOST);
        break;
    case HD_NOTICE_UNDEFINED_TYPE:
        SendMessage(WM_SHOW_MESSAGE, MSG_UNDEFINED_FILE_TYPE, 0);
        break;
    case HD_NOTICE_NONE:
        break;
    }
}

CTessalyDlg::PFN_RUN_CONVERSION CTessalyDlg::s_pfnRunConversion = nullptr;

CTessalyDlg::PFN_RUN_CONVERSION CTessalyDlg::SetConversionRunner(PFN_RUN_CONVERSION pfn)
{
    const PFN_RUN_CONVERSION pfnBefore = s_pfnRunConversion;
    s_pfnRunConversion = pfn;
    return pfnBefore;
}

LRESULT CTessalyDlg::OnAviBackup(WPARAM, LPARAM)
{
    if (!m_pBkInfo)
    {
        PostMessage(WM_SHOW_MESSAGE, MSG_NOT_FILE_OPEN, 0);
        return 1;
    }
    if (m_bEnding)
        return 1;
    wchar_t szFolder[HD_MAX_PATH_CHARS] = {};
    if (!MakeDocumentsFolder(szFolder, static_cast<int>(std::size(szFolder)), L"CMS|Mpg"))
    {
        PostMessage(WM_SHOW_MESSAGE, MSG_AVI_PATH_ERROR, 0);
        return 1;
    }
    if (s_pfnRunConversion)
        s_pfnRunConversion(this, m_pBkInfo->FilePath, szFolder, static_cast<int>(m_pBkInfo->DeviceCode),
                           m_nBackupChannels);
    return 0;
}
