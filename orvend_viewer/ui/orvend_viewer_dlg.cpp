#include "orvend_viewer/ui/orvend_viewer_dlg.h"

#include "afx/afx_module.h"
#include "afx/afx_output.h"
#include "afx/cfile.h"
#include "afx/cfiledialog.h"
#include "afx/cpaintdc.h"
#include "afx/cwinapp.h"
#include "orvend_viewer/avi_export/incoding.h"
#include "orvend_viewer/engine/audio.h"
#include "orvend_viewer/engine/frame_ctrl.h"
#include "orvend_viewer/engine/picture_redecode.h"
#include "orvend_viewer/res/resource.h"
#include "orvend_viewer/ui/control_layout.h"
#include "orvend_viewer/ui/draw_ctrl.h"
#include "orvend_viewer/ui/main_window_logic.h"
#include "orvend_viewer/ui/play_end.h"
#include "orvend_viewer/ui/play_list.h"
#include "orvend_viewer/ui/viewer_messages.h"
#include "shared/window/dialog_frame.h"
#include "shared/window/file_version.h"

#include <string>
#include <vector>

namespace
{

// The transport buttons' ids and bitmaps, in the order OnInitDialog gives them out.
struct BUTTON_BITMAP
{
    int nId;
    UINT nBitmap;
};

constexpr BUTTON_BITMAP kTransportButtons[] = {
    {IDC_BTN_OPEN, IDB_OPEN},         {IDC_BTN_REW, IDB_REW},         {IDC_BTN_BACKPLAY, IDB_BACKPLAY},
    {IDC_BTN_STEPBACK, IDB_STEPBACK}, {IDC_BTN_PAUSE, IDB_PAUSE},     {IDC_BTN_STEP, IDB_STEP},
    {IDC_BTN_PLAY, IDB_PLAY},         {IDC_BTN_FF, IDB_FF},           {IDC_BTN_PLAYLIST, IDB_PLAYLIST},
    {IDC_BTN_DIV4, IDB_DIV4},         {IDC_BTN_DIV9, IDB_DIV9},       {IDC_BTN_DIV16, IDB_DIV16},
    {IDC_BTN_CAPTURE, IDB_CAPTURE},   {IDC_BTN_MAKEAVI, IDB_MAKEAVI}, {IDC_BTN_DIV20, IDB_DIV20},
};
constexpr int kTransportButtonCount = static_cast<int>(sizeof(kTransportButtons) / sizeof(kTransportButtons[0]));

// The thumb bitmaps' pixel (0, 0) is their transparent colour.
constexpr COLORREF kKeyFromPixel = 0xFF000000;

constexpr UINT kStatusPeriodMs = 300;
constexpr UINT kStartTimerMs = 200;

void Log(LPCWSTR pszText)
{
    AfxOutputDebugString(pszText);
}

} // namespace

BEGIN_MESSAGE_MAP(COrvendViewerDlg, CDialog)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_BN_CLICKED(IDC_BTN_MINIMIZE, &COrvendViewerDlg::OnButtonMinimize)
ON_BN_CLICKED(IDC_BTN_MAXIMIZE, &COrvendViewerDlg::OnButtonMaximize)
ON_BN_CLICKED(IDC_BTN_QUIT, &COrvendViewerDlg::OnButtonQuit)
ON_WM_CTLCOLOR()
ON_WM_WINDOWPOSCHANGING()
ON_BN_CLICKED(IDC_BTN_PAUSE, &COrvendViewerDlg::OnPause)
ON_BN_CLICKED(IDC_BTN_PLAY, &COrvendViewerDlg::OnPlay)
ON_BN_CLICKED(IDC_BTN_STEP, &COrvendViewerDlg::OnStepForward)
ON_BN_CLICKED(IDC_BTN_FF, &COrvendViewerDlg::OnFastForward)
ON_BN_CLICKED(IDC_BTN_REW, &COrvendViewerDlg::OnRewind)
ON_BN_CLICKED(IDC_BTN_BACKPLAY, &COrvendViewerDlg::OnBackPlay)
ON_BN_CLICKED(IDC_BTN_STEPBACK, &COrvendViewerDlg::OnStepBack)
ON_MESSAGE(WM_SLIDER_MOVING, &COrvendViewerDlg::OnSliderMoving)
ON_MESSAGE(WM_SLIDER_MOVED, &COrvendViewerDlg::OnSliderMoved)
ON_MESSAGE(WM_EXPORT_ENDED, &COrvendViewerDlg::OnExportEnded)
ON_MESSAGE(WM_WHOLE_PICTURE, &COrvendViewerDlg::OnWholePicture)
ON_WM_TIMER()
ON_BN_CLICKED(IDC_BTN_PLAYLIST, &COrvendViewerDlg::OnButtonPlayList)
ON_BN_CLICKED(IDC_BTN_DIV4, &COrvendViewerDlg::OnDivision4)
ON_BN_CLICKED(IDC_BTN_DIV9, &COrvendViewerDlg::OnDivision9)
ON_BN_CLICKED(IDC_BTN_DIV16, &COrvendViewerDlg::OnDivision16)
ON_BN_CLICKED(IDC_BTN_DIV20, &COrvendViewerDlg::OnDivision20)
ON_BN_CLICKED(IDC_BTN_MAKEAVI, &COrvendViewerDlg::OnMakeAvi)
ON_STN_CLICKED(IDC_STATIC_START, &COrvendViewerDlg::OnStartMark)
ON_STN_CLICKED(IDC_STATIC_END, &COrvendViewerDlg::OnEndMark)
ON_BN_CLICKED(IDC_BTN_CAPTURE, &COrvendViewerDlg::OnCapture)
ON_BN_CLICKED(IDC_CHK_SOUND, &COrvendViewerDlg::OnSound)
ON_BN_CLICKED(IDC_BTN_OPEN, &COrvendViewerDlg::OnButtonOpen)
ON_WM_MOUSEWHEEL()
ON_WM_DROPFILES()
END_MESSAGE_MAP()

COrvendViewerDlg::COrvendViewerDlg()
    : CDialog(IDD_VIEWER_DIALOG, nullptr), m_ring(m_state), m_channels(m_state), m_dlgPassword(this), m_PathList(10)
{
    Construct();
    Log(L"normal\n");
}

COrvendViewerDlg::COrvendViewerDlg(const CString& strStartFolder)
    : CDialog(IDD_VIEWER_DIALOG, nullptr), m_ring(m_state), m_channels(m_state), m_dlgPassword(this), m_PathList(10),
      m_strStartFolder(strStartFolder), m_bCmsOpen(1)
{
    Construct();
    Log(strStartFolder);
}

void COrvendViewerDlg::Construct()
{
    g_PlayState = PLAYSTATE_READY;
    m_hIcon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_VIEWER));
    m_brBlack.CreateSolidBrush(RGB(0, 0, 0));
    m_fontBold.CreateFont(9, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
}

COrvendViewerDlg::~COrvendViewerDlg()
{
    CloseBackup();
    m_PathList.RemoveAll();
    m_pPlayList.reset();
    if (m_hLogo)
        ::DeleteObject(m_hLogo);
}

void COrvendViewerDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BTN_MINIMIZE, m_btnMinimize);
    DDX_Control(pDX, IDC_BTN_MAXIMIZE, m_btnMaximize);
    DDX_Control(pDX, IDC_BTN_QUIT, m_btnQuit);
    for (int i = 0; i < kTransportButtonCount; ++i)
        DDX_Control(pDX, kTransportButtons[i].nId, m_btnTransport[i]);
    DDX_Control(pDX, IDC_CHK_SOUND, m_chkSound);
    for (int i = 0; i < MAX_CHANNELS; ++i)
        DDX_Control(pDX, ChannelIndicatorId(i), m_btnChannel[i]);
    DDX_Control(pDX, IDC_CHK_START, m_chkStart);
    DDX_Control(pDX, IDC_CHK_END, m_chkEnd);
    DDX_Control(pDX, IDC_STATIC_TITLE, m_stTitle);
    DDX_Control(pDX, IDC_STATIC_LOGO, m_stLogo);
    DDX_Control(pDX, IDC_STATIC_START, m_stStartTime);
    DDX_Control(pDX, IDC_STATIC_END, m_stEndTime);
    DDX_Control(pDX, IDC_STATIC_START_LABEL, m_stStartLabel);
    DDX_Control(pDX, IDC_STATIC_END_LABEL, m_stEndLabel);
    DDX_Control(pDX, IDC_STATIC_STATUS, m_stStatus);
    DDX_Control(pDX, IDC_STATIC_SOUND_LABEL, m_stSoundLabel);
    DDX_Control(pDX, IDC_SLIDER_POS, m_sliderPos);
    DDX_Control(pDX, IDC_SLIDER_VOLUME, m_sliderVolume);
}

CString COrvendViewerDlg::OwnPath() const
{
    return AfxOwnFilePath(AfxGetModuleFileName());
}

CString COrvendViewerDlg::GetFileVersionString(const CString& strPath) const
{
    uint32_t nVersionMS = 0;
    uint32_t nVersionLS = 0;
    if (!GetFixedFileVersion(strPath, nVersionMS, nVersionLS))
        return CString();
    return CString(FormatFileVersion(nVersionMS, nVersionLS).c_str());
}

BOOL COrvendViewerDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    SetFont(&m_fontBold);
    SetWindowText(L"Orvend Viewer");

    m_btnQuit.SetBitmap(IDB_QUIT);
    m_btnMaximize.SetBitmap(IDB_MAXIMIZE);
    m_btnMinimize.SetBitmap(IDB_MINIMIZE);
    for (int i = 0; i < kTransportButtonCount; ++i)
        m_btnTransport[i].SetBitmap(kTransportButtons[i].nBitmap);
    m_chkSound.SetBitmap(IDB_SOUND);
    for (int i = 0; i < MAX_CHANNELS; ++i)
        m_btnChannel[i].SetBitmap(i < 16 ? IDB_CHANNEL_FIRST + i : IDB_CHANNEL_17 + (i - 16));

    m_hLogo = static_cast<HBITMAP>(
        ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDB_LOGO), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (m_hLogo)
        m_stLogo.SetBitmap(m_hLogo);

    m_sliderPos.m_bStretchChannel = TRUE;
    m_sliderPos.SetChannelBitmap(IDB_POS_TRACK, IDB_POS_TRACK_ACTIVE, FALSE, 0, -1, -1);
    m_sliderPos.SetThumbBitmap(IDB_POS_THUMB, IDB_POS_THUMB, TRUE, kKeyFromPixel, 0, 0);
    m_sliderPos.EnableFocusRect(FALSE, FALSE);
    m_sliderPos.m_nMarginTop = 1;
    m_sliderPos.SetRange(0, 65535, FALSE);
    m_sliderVolume.m_bStretchChannel = FALSE;
    m_sliderVolume.SetChannelBitmap(IDB_VOL_TRACK, IDB_VOL_TRACK_ACTIVE, FALSE, 0, -1, -1);
    m_sliderVolume.SetThumbBitmap(IDB_VOL_THUMB, IDB_VOL_THUMB_ACTIVE, TRUE, kKeyFromPixel, 0, 0);
    m_sliderVolume.EnableFocusRect(FALSE, FALSE);
    m_sliderVolume.m_nMarginTop = 1;
    m_sliderVolume.SetRange(0, 65535, FALSE);
    m_sliderVolume.SetPos(32767);

    MoveWindow(0, 0, MAIN_START_WIDTH, MAIN_START_HEIGHT);
    CreateIdleDisplay();
    Invalidate(TRUE);
    DragAcceptFiles(TRUE);

    // The version is read from the whole path, which may be longer than the
    // one the program opens as its own backup.
    const CString strModule = AfxGetModuleFileName();
    const CString strOwnPath = AfxOwnFilePath(strModule);
    Log(strOwnPath);
    m_strVersion = FormatVersionCaption(GetFileVersionString(strModule).GetString()).c_str();

    // The status line and the position slider follow every backup opened
    // later, also from the Open button when the program could not read its
    // own file (a path too long for the system's buffer, a file locked away).
    SetTimer(TIMER_STATUS, kStatusPeriodMs);
    CFile file;
    if (strOwnPath.IsEmpty() || !file.Open(strOwnPath, CFile::modeRead | CFile::shareDenyNone))
        return TRUE;
    file.Close();

    if (m_bCmsOpen)
    {
        CreatePlayList();
        if (m_pPlayList)
        {
            m_pPlayList->RefreshList();
            m_pPlayList->AddFolderExeFiles(m_strStartFolder);
        }
        CenterWindow();
        ShowPlayList(true);
        m_stTitle.SetWindowText(m_strVersion);
        SetTimer(TIMER_CMS_OPEN, kStartTimerMs);
        Log(L"CMS Open");
    }
    else
    {
        m_PathList.AddTail(strOwnPath);
        CreatePlayList();
        if (m_pPlayList)
            m_pPlayList->RefreshList();
        SetTimer(TIMER_EXECUTIVE_DATA, kStartTimerMs);
        Log(L"Custom Open");
    }
    return TRUE;
}

void COrvendViewerDlg::CreatePlayList()
{
    std::unique_ptr<CPlayList> pList(new CPlayList(&m_PathList, this));
    if (pList->Create(IDD_PLAYLIST, CWnd::GetDesktopWindow()))
        m_pPlayList = std::move(pList);
}

void COrvendViewerDlg::ShowPlayList(bool bShow)
{
    if (!m_pPlayList)
        return;
    CRect rcMain;
    GetWindowRect(&rcMain);
    const UI_RECT rc = PlayListRect(ToUiRect(rcMain));
    // Directly behind the main window, so it never covers the video.
    m_pPlayList->SetWindowPos(this, rc.left, rc.top, UiRectWidth(rc), UiRectHeight(rc), SWP_NOACTIVATE);
    if (bShow)
        m_pPlayList->ShowWindow(SW_SHOWNOACTIVATE);
}

void COrvendViewerDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_EXECUTIVE_DATA)
    {
        Log(L"EXECUTIVE_DATA Timer Start\n");
        KillTimer(TIMER_EXECUTIVE_DATA);
        const CString strOwnPath = OwnPath();
        if (!strOwnPath.IsEmpty() && !IsBusy())
        {
            if (BkOpen(strOwnPath) == 1)
            {
                m_strPath = strOwnPath;
            }
            else
            {
                ShowOpenFailure();
                Log(L"Timer Execute Fail\n");
            }
        }
    }
    else if (nIDEvent == TIMER_CMS_OPEN)
    {
        KillTimer(TIMER_CMS_OPEN);
    }
    else if (nIDEvent == TIMER_STATUS)
    {
        if (m_state.m_bFileOpen)
            UpdateStatusText();
    }
    Default();
}

void COrvendViewerDlg::ShowOpenFailure()
{
    m_stTitle.SetWindowText(m_strVersion);
    DefaultScreen();
}

bool COrvendViewerDlg::CloseAndOpen(const CString& strPath)
{
    CloseBackup();
    if (BkOpen(strPath) == 1)
    {
        m_strPath = strPath;
        return true;
    }
    ShowOpenFailure();
    Log(L"DefaultScreen()");
    return false;
}

LRESULT COrvendViewerDlg::OnOpenBackupMessage(const CString& strPath)
{
    // A double click inside a running open (its password dialog pumps
    // messages) would close the backup that open is building.
    if (IsBusy() || HoldIfRefused(MAIN_COMMAND_OPEN_LISTED, 0, &strPath))
        return 0;
    CloseAndOpen(strPath);
    return 0;
}

LRESULT COrvendViewerDlg::OnPlayEndMessage()
{
    // Moving on to the next backup closes this one, export dialog and all.
    if (IsRefused(MAIN_COMMAND_PLAY_END))
        return 1;
    if (IsBusy() || !m_pPlayList || !m_pFrameCtrl || !m_pPlayList->m_ListBox.GetSafeHwnd())
        return 1;
    std::vector<std::wstring> entries;
    const int nCount = m_pPlayList->m_ListBox.GetCount();
    for (int i = 0; i < nCount; ++i)
    {
        CString strEntry;
        m_pPlayList->m_ListBox.GetText(i, strEntry);
        entries.push_back(strEntry.GetString());
    }
    int nNext = FindPlayEndSuccessor(entries, m_pFrameCtrl->GetPath().GetString());
    if (nNext < 0)
        return 1;
    for (; nNext < static_cast<int>(entries.size()); ++nNext)
    {
        if (CloseAndOpen(CString(entries[static_cast<size_t>(nNext)].c_str())))
            return 0;
    }
    return 1;
}

void COrvendViewerDlg::OnSingleViewMessage(int32_t nChannel)
{
    m_nSingleChannel = nChannel;
    m_state.m_nSingleChannel = nChannel;
    switch (ClassifySingleView(nChannel))
    {
    case SINGLE_VIEW_GRID:
        // Every channel button unchecked and disabled. Each change repaints
        // its button, and unchecking a radio button walks its group: done for
        // all of them, every division change waited a fifth of a second for
        // buttons that were unchecked and disabled already. Only what
        // differs changes.
        for (auto& button : m_btnChannel)
        {
            if (button.GetCheck() != BST_UNCHECKED)
                button.SetCheck(BST_UNCHECKED);
            if (button.IsWindowEnabled())
                button.EnableWindow(FALSE);
        }
        if (m_pAudio)
        {
            m_pAudio->SilenceRing();
            // The sound followed the channel shown alone, and the display's
            // drift correction with it. The grid plays silent: a correction
            // left from the sound would lengthen every picture's much shorter
            // share of the grid's time (seen: the grid at 0.62 of the
            // recorder's pace for as long as it played).
            m_pAudio->m_nDriftCorrection = 0;
        }
        m_ring.SetWaitKeyFrames();
        m_state.m_bSingleView = 0;
        m_state.m_bRestartTiming = 1;
        AskWholePictures();
        break;
    case SINGLE_VIEW_CHANNEL:
        m_btnChannel[nChannel].EnableWindow(TRUE);
        m_btnChannel[nChannel].SetCheck(BST_CHECKED);
        m_btnChannel[nChannel].EnableWindow(FALSE);
        m_state.m_bSingleView = 1;
        AskWholePictures();
        break;
    case SINGLE_VIEW_NONE:
        break;
    }
}

void COrvendViewerDlg::AskWholePictures()
{
    // Playing, the next pictures come at the windows' sizes by themselves.
    std::vector<WHOLE_PICTURE_ASK> asks;
    if (g_PlayState == PLAYSTATE_PAUSE && m_pDraw && m_pFrameCtrl)
    {
        const int bSingle = m_pDraw->IsSingleView();
        for (int nChannel = 0; nChannel < MAX_CHANNELS; ++nChannel)
        {
            const PICTURE_INFO kept = m_pDraw->GetKeptPicture(nChannel);
            if (!kept.bShownSize)
                continue;
            // A grid cell takes pictures at its size: only one larger than
            // the picture kept needs it whole.
            int32_t nWidth = 0;
            int32_t nHeight = 0;
            const bool bLarger = bSingle ? nChannel == m_pDraw->GetSingleChannel()
                                         : m_pDraw->GetShownSize(nChannel, nWidth, nHeight) &&
                                               (nWidth > kept.nWidth || nHeight > kept.nHeight);
            if (bLarger)
                asks.push_back(WHOLE_PICTURE_ASK {nChannel, kept.nPosition});
        }
    }
    const HWND hWnd = GetSafeHwnd();
    m_wholePictures.Ask(m_pFrameCtrl ? m_pFrameCtrl->GetPath().GetString() : L"", asks,
                        [hWnd] { ::PostMessageW(hWnd, WM_WHOLE_PICTURE, 0, 0); });
}

LRESULT COrvendViewerDlg::OnWholePicture(WPARAM, LPARAM)
{
    for (REDECODED_PICTURE& whole : m_wholePictures.TakeMade())
    {
        // Only while the picture it replaces is still the one shown.
        if (g_PlayState != PLAYSTATE_PAUSE || !m_pDraw)
            break;
        const PICTURE_INFO kept = m_pDraw->GetKeptPicture(whole.info.nChannel);
        if (kept.bShownSize && kept.nPosition == whole.info.nPosition)
            m_pDraw->Redraw(&whole.info, FALSE);
    }
    return 0;
}

LRESULT COrvendViewerDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_OPEN_BACKUP)
    {
        const CString* pPath = reinterpret_cast<const CString*>(wParam);
        if (pPath)
        {
            // A copy: the sender's string may go with the play list the open rebuilds.
            const CString strPath = *pPath;
            OnOpenBackupMessage(strPath);
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
    if (message == WM_PLAY_END)
    {
        // An end of a backup closed since, or of an open that failed, is stale.
        const LRESULT nResult = wParam == m_nOpenSerial ? OnPlayEndMessage() : 1;
        return nResult == 1 ? 1 : CDialog::WindowProc(message, wParam, lParam);
    }
    if (message == WM_SINGLE_VIEW)
    {
        OnSingleViewMessage(static_cast<int32_t>(wParam));
        return CDialog::WindowProc(message, wParam, lParam);
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL COrvendViewerDlg::PreTranslateMessage(MSG* pMsg)
{
    KEY_MESSAGE nKind = KEY_MESSAGE_OTHER;
    if (pMsg->message == WM_KEYDOWN)
        nKind = KEY_MESSAGE_DOWN;
    else if (pMsg->message == WM_KEYUP)
        nKind = KEY_MESSAGE_UP;
    else if (pMsg->message == WM_SYSKEYDOWN)
        nKind = KEY_MESSAGE_SYS_DOWN;
    if (IsSwallowedKey(nKind, static_cast<uint32_t>(pMsg->wParam)))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void COrvendViewerDlg::OnButtonOpen()
{
    if (IsBusy() || HoldIfRefused(MAIN_COMMAND_OPEN_FILE, IDC_BTN_OPEN))
        return;
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, L"All Files (*.*)|*.*|", this);
    if (dlg.DoModal() != IDOK)
        return;
    const CString strPath = dlg.GetPathName();
    // An export started from the file dialog's own message loop may run now.
    if (IsRefused(MAIN_COMMAND_OPEN_FILE))
        return;
    CloseBackup();
    if (BkOpen(strPath) != 1)
    {
        ShowOpenFailure();
        return;
    }
    m_strPath = strPath;
    m_PathList.RemoveAll();
    m_PathList.AddTail(strPath);
    if (!m_pPlayList)
        CreatePlayList();
    if (m_pPlayList)
        m_pPlayList->RefreshList();
}

void COrvendViewerDlg::DefaultScreen()
{
    Log(L"DefaultScreen");
    if (m_pDraw)
    {
        m_pDraw.reset();
        Log(L"delete m_pDraw");
    }
    Log(L"m_pDraw = new CDrawCtrl");
    CreateIdleDisplay();
    Log(L"m_pDraw->Create");
    Invalidate(TRUE);
}

void COrvendViewerDlg::CreateIdleDisplay()
{
    // Where the layout keeps the video, under the title strip: nothing
    // resizes the window after a failed open, so a control made higher
    // would stay over the strip.
    BK_INFO_V1 idle {};
    std::unique_ptr<CDrawCtrl> pDraw(new CDrawCtrl(idle, 0));
    CRect rcClient;
    GetClientRect(&rcClient);
    const RECT rc = ToRect(VideoRect(rcClient.Width(), rcClient.Height()));
    if (pDraw->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, rc, this, 0))
        m_pDraw = std::move(pDraw);
}

void COrvendViewerDlg::OnButtonQuit()
{
    if (HoldIfRefused(MAIN_COMMAND_QUIT, IDC_BTN_QUIT))
        return;
    if (AfxMessageBox(IDS_QUIT_PROMPT, MB_YESNO) == IDYES)
        OnCancel();
}

void COrvendViewerDlg::OnCancel()
{
    // Quitting inside an open would free what the open is still using; the
    // open's own dialogs end first, and the operator can quit after. An
    // export likewise: its loop runs on this thread, inside this window's
    // own message loop.
    if (IsBusy() || HoldIfRefused(MAIN_COMMAND_QUIT, IDCANCEL))
        return;
    CloseBackup();
    CDialog::OnCancel();
}

void COrvendViewerDlg::OnOK()
{
    if (IsBusy() || HoldIfRefused(MAIN_COMMAND_QUIT, IDOK))
        return;
    CDialog::OnOK();
}

void COrvendViewerDlg::OnDropFiles(HDROP hDropInfo)
{
    // Dropping on the main window does nothing; the shell's drop data must
    // still be given back, or it stays allocated for the rest of the run.
    ::DragFinish(hDropInfo);
}

// ---------------------------------------------------------------------------
// Frame

void COrvendViewerDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    MoveControls(cx, cy);
}

void COrvendViewerDlg::MoveControls(int cx, int cy)
{
    if (!m_stTitle.GetSafeHwnd() || !m_btnTransport[0].GetSafeHwnd())
        return;
    BITMAP bm {};
    HBITMAP hOpen =
        static_cast<HBITMAP>(::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDB_OPEN), IMAGE_BITMAP, 0, 0, 0));
    if (!hOpen)
        return;
    ::GetObjectW(hOpen, sizeof(bm), &bm);
    ::DeleteObject(hOpen);

    MAIN_LAYOUT layout = LayoutMainWindow(cx, cy, bm.bmWidth / 4, bm.bmHeight);
    // The fonts a system substitutes for the template's draw "Start" wider
    // than its place: the label takes the room its text needs.
    for (CONTROL_PLACE& place : layout.controls)
    {
        if (place.nId == IDC_STATIC_START_LABEL || place.nId == IDC_STATIC_END_LABEL)
            place = FitLabel(place, TextWidth(place.nId), MarkLabelRightLimit(bm.bmWidth / 4));
    }
    // Hidden, moved and shown again with the window's drawing held: each of
    // these steps on a shown window makes the window system work out what
    // it uncovers and erase it at once, which took a view change 80-90 ms on
    // a quiet machine (and several times that on a busy one). The window is
    // drawn once, after the last move.
    const bool bHoldDrawing = IsWindowVisible() != FALSE;
    if (bHoldDrawing)
        SendMessage(WM_SETREDRAW, FALSE, 0);
    for (const CONTROL_PLACE& place : layout.controls)
    {
        if (place.bHideWhileMoving)
            if (CWnd* pControl = GetDlgItem(place.nId))
                pControl->ShowWindow(SW_HIDE);
    }
    m_stStatus.ShowWindow(SW_HIDE);
    m_stSoundLabel.ShowWindow(SW_HIDE);
    for (const CONTROL_PLACE& place : layout.controls)
    {
        CWnd* pControl = GetDlgItem(place.nId);
        if (!pControl)
            continue;
        UINT nFlags = SWP_NOZORDER | SWP_NOACTIVATE;
        if (place.bKeepSize)
            nFlags |= SWP_NOSIZE;
        pControl->SetWindowPos(nullptr, place.x, place.y, place.nWidth, place.nHeight, nFlags);
    }
    for (auto& button : m_btnChannel)
        button.EnableWindow(FALSE);
    for (const CONTROL_PLACE& place : layout.controls)
    {
        if (place.bHideWhileMoving)
            if (CWnd* pControl = GetDlgItem(place.nId))
                pControl->ShowWindow(SW_SHOW);
    }
    if (m_pDraw && m_pDraw->GetSafeHwnd())
        m_pDraw->MoveWindow(layout.rcVideo.left, layout.rcVideo.top, UiRectWidth(layout.rcVideo),
                            UiRectHeight(layout.rcVideo));
    m_stStatus.MoveWindow(layout.status.x, layout.status.y, layout.status.nWidth, layout.status.nHeight);
    m_stStatus.ShowWindow(SW_SHOW);
    if (bHoldDrawing)
    {
        SendMessage(WM_SETREDRAW, TRUE, 0);
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
}

int32_t COrvendViewerDlg::TextWidth(int nId)
{
    const HWND hControl = ::GetDlgItem(GetSafeHwnd(), nId);
    if (!hControl)
        return 0;
    WCHAR szText[64] = {};
    const int nLength = ::GetWindowTextW(hControl, szText, 64);
    HDC hDC = ::GetDC(hControl);
    if (!hDC)
        return 0;
    const HGDIOBJ hFont = reinterpret_cast<HGDIOBJ>(::SendMessageW(hControl, WM_GETFONT, 0, 0));
    const HGDIOBJ hOld = hFont ? ::SelectObject(hDC, hFont) : nullptr;
    SIZE size {};
    ::GetTextExtentPoint32W(hDC, szText, nLength, &size);
    if (hOld)
        ::SelectObject(hDC, hOld);
    ::ReleaseDC(hControl, hDC);
    return size.cx;
}

void COrvendViewerDlg::OnWindowPosChanging(WINDOWPOS* pPos)
{
    Default();
    int32_t nWidth = pPos->cx;
    int32_t nHeight = pPos->cy;
    // The work area of the screen the window is on; a maximised window is
    // the system's to size.
    MONITORINFO monitor {};
    monitor.cbSize = sizeof(monitor);
    int32_t nWorkWidth = 0;
    int32_t nWorkHeight = 0;
    if (!IsZoomed() && ::GetMonitorInfoW(::MonitorFromWindow(GetSafeHwnd(), MONITOR_DEFAULTTONEAREST), &monitor))
    {
        nWorkWidth = monitor.rcWork.right - monitor.rcWork.left;
        nWorkHeight = monitor.rcWork.bottom - monitor.rcWork.top;
    }
    ApplyMinimumSize(nWidth, nHeight, nWorkWidth, nWorkHeight);
    pPos->cx = nWidth;
    pPos->cy = nHeight;
}

void COrvendViewerDlg::OnLButtonDown(UINT nFlags, CPoint point)
{
    CDialog::OnLButtonDown(nFlags, point);
    if (StartsWindowDrag(m_bMaximized != 0, point.y))
        BeginCaptionDrag(*this, point);
}

void COrvendViewerDlg::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    const MAXIMIZE_TOGGLE toggle = ToggleMaximized(m_bMaximized != 0, point.y);
    if (toggle.bToggle)
    {
        m_bMaximized = toggle.bMaximized ? 1 : 0;
        m_btnMaximize.ShowWindow(SW_HIDE);
        ShowWindow(m_bMaximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
        m_btnMaximize.SetBitmap(static_cast<UINT>(toggle.nBitmap));
        m_btnMaximize.ShowWindow(SW_SHOW);
    }
    CDialog::OnLButtonDblClk(nFlags, point);
}

void COrvendViewerDlg::OnButtonMaximize()
{
    PostMessage(WM_LBUTTONDBLCLK, 0, 0);
}

void COrvendViewerDlg::OnButtonMinimize()
{
    ShowWindow(SW_SHOWMINIMIZED);
}

void COrvendViewerDlg::OnPaint()
{
    if (IsIconic())
    {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        CRect rc;
        GetClientRect(&rc);
        int32_t x = 0;
        int32_t y = 0;
        MinimizedIconOrigin(rc.Width(), rc.Height(), ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), x,
                            y);
        ::DrawIcon(dc.GetSafeHdc(), x, y, m_hIcon);
        return;
    }
    CDialog::OnPaint();
}

HCURSOR COrvendViewerDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}

BOOL COrvendViewerDlg::OnEraseBkgnd(CDC* pDC)
{
    return EraseBackgroundBlack(*this, pDC);
}

HBRUSH COrvendViewerDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    SetWhiteOnBlack(pDC);
    return m_brBlack;
}
