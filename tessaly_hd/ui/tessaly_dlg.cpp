/*
 * Runs the viewer's main window. It sizes itself to the screen, creates the left panel and the
 * play bar, wires the engine's callbacks to them, and turns the panels' private messages into
 * engine calls. It draws its own title bar and title buttons. It keeps m_nWindowMode (normal,
 * maximized or full screen) in step with WM_SIZE, which lays out the panels, title bar and
 * channels again. A one-shot timer opens the program's own file after start-up unless a path was
 * handed over first. On exit it ends every modal dialog of its thread, then stops the engine
 * before the panels are destroyed.
 */
#include "tessaly_hd/ui/tessaly_dlg.h"

#include "afx/afx_joinable_thread.h"
#include "afx/afx_module.h"
#include "afx/afx_output.h"
#include "afx/cdc.h"
#include "afx/cpaintdc.h"
#include "afx/cwinapp.h"
#include "shared/window/file_version.h"
#include "shared/window/mem_dc.h"
#include "shared/window/output_folders.h"
#include "tessaly_hd/res/resource.h"
#include "tessaly_hd/ui/button_dlg.h"
#include "tessaly_hd/ui/hd_messages.h"
#include "tessaly_hd/ui/t_scroll_dlg.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <initializer_list>
#include <vector>

const wchar_t* const HD_PANEL_CREATE_FAIL_TEXT = L"The viewer's panels could not be created, Can't execute Viewer.";

namespace
{

// Places of the title bar's buttons, from the client's right edge.
constexpr int TITLE_EXIT_RIGHT_INSET = 7;
constexpr int TITLE_FULLSCREEN_GAP = 10;
constexpr int TITLE_PLAYLIST_X = 203;
// The version text's box on the title bar.
constexpr RECT TITLE_VERSION_BOX {148, 10, 248, 30};
// The title bar's colour where its bitmap is missing.
constexpr COLORREF TITLE_FALLBACK_COLOUR = RGB(24, 28, 36);
constexpr COLORREF TITLE_TEXT_COLOUR = RGB(255, 255, 255);
// The title buttons' image style: the panels' command buttons' own.
constexpr UINT TITLE_BUTTON_STYLE = 0x01;

SIZE BitmapSize(const CBitmap& bitmap)
{
    BITMAP info {};
    // With no handle, or when GetObjectW fails, the size is 0 by 0, and callers keep that as the
    // size.
    if (!bitmap.GetSafeHandle() || !::GetObjectW(bitmap.GetSafeHandle(), sizeof(info), &info))
        return SIZE {0, 0};
    return SIZE {info.bmWidth, info.bmHeight};
}

struct DIALOG_SEARCH
{
    std::initializer_list<HWND> skipped;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectDialog(HWND hWnd, LPARAM lParam)
{
    DIALOG_SEARCH& search = *reinterpret_cast<DIALOG_SEARCH*>(lParam);
    // Sixteen characters hold the system dialog class name #32770. Longer class names are cut and
    // so never match.
    wchar_t szClass[16] = {};
    ::GetClassNameW(hWnd, szClass, static_cast<int>(std::size(szClass)));
    // Hidden windows, and the windows listed in skipped, are left out.
    if (::IsWindowVisible(hWnd) && std::wcscmp(szClass, L"#32770") == 0 &&
        std::find(search.skipped.begin(), search.skipped.end(), hWnd) == search.skipped.end())
        search.found.push_back(hWnd);
    // TRUE keeps the enumeration going over every top-level window of the thread.
    return TRUE;
}

// The visible dialog windows of this thread (top-level ones, of the
// system's dialog class), but those given.
std::vector<HWND> ThreadDialogs(std::initializer_list<HWND> skipped)
{
    DIALOG_SEARCH search {skipped, {}};
    ::EnumThreadWindows(::GetCurrentThreadId(), CollectDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

SIZE WindowSize(const CWnd& wnd)
{
    RECT rc {};
    wnd.GetWindowRect(&rc);
    return SIZE {rc.right - rc.left, rc.bottom - rc.top};
}

} // namespace

BEGIN_MESSAGE_MAP(CTessalyDlg, CDialog)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_LBUTTONDOWN()
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_COPYDATA()
ON_BN_CLICKED(IDC_BTN_MAXIMIZE, &CTessalyDlg::OnMaximize)
ON_BN_CLICKED(IDC_BTN_MINIMIZE, &CTessalyDlg::OnMinimize)
ON_BN_CLICKED(IDC_BTN_QUIT, &CTessalyDlg::OnExit)
ON_BN_CLICKED(IDC_BTN_FULLSCREEN, &CTessalyDlg::OnFullScreen)
ON_MESSAGE(WM_SET_LAYOUT, &CTessalyDlg::OnSetLayout)
ON_MESSAGE(WM_PLAY_MODE, &CTessalyDlg::OnPlayMode)
ON_MESSAGE(WM_WINDOW_MODE, &CTessalyDlg::OnWindowMode)
ON_MESSAGE(WM_SINGLE_CHANNEL, &CTessalyDlg::OnSingleChannel)
ON_MESSAGE(WM_CAPTURE_SCREEN, &CTessalyDlg::OnCaptureScreen)
ON_MESSAGE(WM_TOGGLE_SINGLE, &CTessalyDlg::OnToggleSingle)
ON_MESSAGE(WM_SELECT_CHANNEL, &CTessalyDlg::OnSelectChannel)
ON_MESSAGE(WM_SEEK_POSITION, &CTessalyDlg::OnSeekPosition)
ON_MESSAGE(WM_PLAY_STATE, &CTessalyDlg::OnShowPlayState)
ON_MESSAGE(WM_AVI_BACKUP, &CTessalyDlg::OnAviBackup)
ON_MESSAGE(WM_SHOW_MESSAGE, &CTessalyDlg::OnShowMessage)
ON_MESSAGE(WM_AUDIO_CONTROL, &CTessalyDlg::OnAudioControl)
ON_MESSAGE(WM_OPEN_FILE, &CTessalyDlg::OnOpenFile)
ON_MESSAGE(WM_LOW_SPEC, &CTessalyDlg::OnLowSpec)
ON_MESSAGE(WM_STEP_AT_MARK, &CTessalyDlg::OnStepAtMark)
ON_MESSAGE(WM_STEP_AT_POS, &CTessalyDlg::OnStepAtPos)
ON_MESSAGE(WM_SOUND_DEVICE_ERROR, &CTessalyDlg::OnSoundDeviceError)
END_MESSAGE_MAP()

CTessalyDlg::CTessalyDlg(CWnd* pParent) : CDialog(IDD_VIEWER_DIALOG, pParent)
{
    m_hIcon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

CTessalyDlg::~CTessalyDlg()
{
    // The body runs before any member is destroyed, so the engine stops while the objects it calls
    // still exist.
    m_FrameCtrl.Shutdown();
}

void CTessalyDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BTN_MAXIMIZE, m_btnMaximize);
    DDX_Control(pDX, IDC_BTN_MINIMIZE, m_btnMinimize);
    DDX_Control(pDX, IDC_BTN_QUIT, m_btnQuit);
    DDX_Control(pDX, IDC_BTN_FULLSCREEN, m_btnFullScreen);
    DDX_Control(pDX, IDC_BTN_PLAYLIST, m_btnPlayList);
}

BOOL CTessalyDlg::OnInitDialog()
{
    // The flag is cleared before the base initialisation and set only after SetWindowSize, so
    // OnSize ignores the size changes of start-up, when there are no panels to lay out.
    m_bInitialized = 0;
    CDialog::OnInitDialog();
    SetWindowText(HD_MAIN_WINDOW_TITLE);
    ::SetPropW(m_hWnd, HD_MAIN_WINDOW_MARK, reinterpret_cast<HANDLE>(1));
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    SetWindowSize();
    m_bInitialized = 1;
    LoadTitleImages();

    CreatePanels();
    if (!m_pButtonDlg || !m_pScrollDlg)
    {
        // Nothing could be played or controlled without them: say so and
        // end, rather than run a window whose handlers have no panels.
        AfxMessageBox(HD_PANEL_CREATE_FAIL_TEXT, MB_OK | MB_TOPMOST);
        EndDialog(IDCANCEL);
        return FALSE;
    }
    if (!CreateChannelWindows(this))
        return FALSE;
    InitRenders();

    // The callbacks are set only once both panels exist, because the engine calls the panels'
    // static handlers with these pointers as context.
    m_FrameCtrl.Set_InfoCallback(this, &CTessalyDlg::OnBackupInfo);
    m_FrameCtrl.Set_LayoutCallback(m_pButtonDlg, &CButtonDlg::OnLayoutCallback);
    m_FrameCtrl.Set_PositionCallback(m_pScrollDlg, &CTScrollDlg::OnPlayPosition);
    m_FrameCtrl.Set_StateCallback(m_pScrollDlg, &CTScrollDlg::OnPlayState);
    m_FrameCtrl.Set_AviCallback(this, &CTessalyDlg::OnEnableAvi);

    const int nChannels = ChannelCount();
    m_pButtonDlg->SetChannelCount(nChannels);
    m_pButtonDlg->ShowButtonsFrom(nChannels, 0);

    m_TransMsg.SetInfo(this, CString(), 2, 1);
    m_TransMsg.Create(IDD_TRANS_MSG, this);
    // The message window is created hidden; OnShowMessage fills it and shows it.
    m_TransMsg.ShowWindow(SW_HIDE);

    // The program opens itself only by a path its buffer holds whole; the
    // version comes from the whole path.
    static_assert(HD_MAX_PATH_CHARS >= MAX_PATH, "the own path fits the buffer");
    const CString strModule = AfxGetModuleFileName();
    std::wcscpy(m_szModulePath, AfxOwnFilePath(strModule));
    // The own-file open waits for the first timer tick, so it starts only after initialisation has
    // returned. OpenAsked can cancel it before then.
    SetTimer(TIMER_EXECUTIVE_DATA, TIMER_EXECUTIVE_DATA_MS);
    // The error is posted, so its box appears after initialisation rather than during it.
    if (m_FrameCtrl.Get_SoundFailed())
        PostMessage(WM_SOUND_DEVICE_ERROR, 0, 0);
    // When no version can be read, the text is just v.
    std::swprintf(m_szVersion, std::size(m_szVersion), L"v%ls", GetFileVersionString(strModule).GetString());
    return TRUE;
}

BOOL CTessalyDlg::DestroyWindow()
{
    // The engine's threads call the tiles and the panels: they stop first.
    m_FrameCtrl.Shutdown();
    if (m_FrameCtrl.Has_LeftThreads())
    {
        // A thread held in a draw past its bound (the window system not
        // answering) still uses the tiles and the engine: nothing it uses may
        // be torn down, and waiting for it could last for ever. The program
        // ends here, as Exit asked.
        AfxOutputDebugString(L"[ERROR] CTessalyDlg::DestroyWindow()  threads left running: the program ends now\n");
        ::TerminateProcess(::GetCurrentProcess(), AFX_THREADS_LEFT_EXIT_CODE);
    }
    // The panels go only after the engine's threads have stopped, since those threads call into
    // them. Each pointer is cleared, so a second call finds nothing to delete.
    if (m_pButtonDlg)
    {
        m_pButtonDlg->DestroyWindow();
        delete m_pButtonDlg;
        m_pButtonDlg = nullptr;
    }
    if (m_pScrollDlg)
    {
        m_pScrollDlg->DestroyWindow();
        delete m_pScrollDlg;
        m_pScrollDlg = nullptr;
    }
    return CDialog::DestroyWindow();
}

void CTessalyDlg::OnCancel()
{
    // Esc never comes here (see PreTranslateMessage): this is Exit, or the
    // window closed from outside.
    m_bEnding = true;
    EndModalDialogs();
    CDialog::OnCancel();
}

void CTessalyDlg::EndModalDialogs()
{
    // This window's own modal loop runs under theirs, so it ends only once
    // they have ended. The conversion dialog's Cancel is its Select All: it
    // ends by its own Exit.
    const HWND hConversion = m_pConversion ? m_pConversion->GetSafeHwnd() : nullptr;
    if (hConversion)
        m_pConversion->SendMessage(WM_COMMAND, MAKEWPARAM(m_nConversionExit, BN_CLICKED), 0);
    // An open that is still asking goes no further: no new password dialog
    // after an "Invalid Password" box.
    m_InfoCheck.StopAsking();
    // Every other dialog of this thread is modal over this window: the
    // password dialog, the file dialog of FILE OPEN, a message box. Each ends
    // as its Cancel would, or its OK where it has no Cancel.
    for (HWND hDialog : ThreadDialogs({m_hWnd, m_TransMsg.GetSafeHwnd(), hConversion}))
    {
        // The presence of an IDCANCEL control decides the command. The click is sent, so each
        // dialog handles it before the next one is ended.
        const int nCommand = ::GetDlgItem(hDialog, IDCANCEL) ? IDCANCEL : IDOK;
        ::SendMessageW(hDialog, WM_COMMAND, MAKEWPARAM(nCommand, BN_CLICKED), 0);
    }
}

void CTessalyDlg::SetConversionDialog(CDialog* pDialog, UINT nExitCommand)
{
    // A null dialog turns off the conversion step of EndModalDialogs.
    m_pConversion = pDialog;
    m_nConversionExit = nExitCommand;
}

BOOL CTessalyDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN &&
        (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_SPACE))
    {
        // Return and Escape also take a maximized or full-screen window back to normal; Space is
        // only swallowed.
        if (pMsg->wParam != VK_SPACE && m_nWindowMode != WINDOW_MODE_NORMAL)
        {
            m_nWindowMode = WINDOW_MODE_NORMAL;
            ShowWindow(SW_SHOWNORMAL);
        }
        // None of the three may close the window or press a button.
        pMsg->wParam = 0;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

HD_RECT CTessalyDlg::ClientRect() const
{
    RECT rc {};
    GetClientRect(&rc);
    return HD_RECT {rc.left, rc.top, rc.right, rc.bottom};
}

HD_RECT CTessalyDlg::PictureArea() const
{
    return HdPictureArea(ClientRect(), m_nWindowMode);
}

void CTessalyDlg::SetWindowSize()
{
    // HdWindowRect derives the window's rectangle from the primary screen's size.
    const HD_RECT rc = HdWindowRect(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    MoveWindow(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
}

void CTessalyDlg::LoadTitleImages()
{
    // A bitmap that fails to load leaves its size as it was. DrawTitleBar then fills the title
    // with a plain colour and skips the logo.
    if (m_bmpTitle.LoadBitmap(IDB_TITLE_BACK))
        m_sizeTitle = BitmapSize(m_bmpTitle);
    if (m_bmpLogo.LoadBitmap(IDB_LOGO))
        m_sizeLogo = BitmapSize(m_bmpLogo);
    SetTitleButtonImages();
}

void CTessalyDlg::CreatePanels()
{
    RECT rc {};
    GetClientRect(&rc);
    // CreatePanels runs again on every restore and maximize. Only a missing panel is created, but
    // both panels are always moved to fit the current client size.
    if (!m_pButtonDlg)
    {
        CButtonDlg* pPanel = new CButtonDlg(this);
        // A panel whose window cannot be created is deleted and its pointer stays null, so a later
        // call tries again.
        if (pPanel->Create(IDD_BUTTON_PANEL, this))
        {
            m_pButtonDlg = pPanel;
            m_pButtonDlg->ShowPlayState(PLAYMODE_PAUSE, 0);
        }
        else
        {
            delete pPanel;
        }
    }
    if (m_pButtonDlg)
    {
        // The left panel runs from below the title bar to the bottom. The play bar sits to its
        // right along the bottom, HD_PLAY_BAR_HEIGHT tall.
        m_pButtonDlg->MoveWindow(rc.left, rc.top + HD_TITLE_BAR_HEIGHT, HD_LEFT_PANEL_WIDTH - rc.left,
                                 rc.bottom - (rc.top + HD_TITLE_BAR_HEIGHT), TRUE);
        m_pButtonDlg->ShowWindow(SW_SHOW);
    }
    if (!m_pScrollDlg)
    {
        CTScrollDlg* pBar = new CTScrollDlg(this);
        if (pBar->Create(IDD_PLAY_BAR, this))
            m_pScrollDlg = pBar;
        else
            delete pBar;
    }
    if (m_pScrollDlg)
    {
        m_pScrollDlg->MoveWindow(rc.left + HD_LEFT_PANEL_WIDTH, rc.bottom - HD_PLAY_BAR_HEIGHT,
                                 rc.right - (rc.left + HD_LEFT_PANEL_WIDTH), HD_PLAY_BAR_HEIGHT, TRUE);
        m_pScrollDlg->ShowWindow(SW_SHOW);
    }

    if (!m_btnQuit.GetSafeHwnd())
        return;
    const SIZE exit = WindowSize(m_btnQuit);
    const SIZE maxi = WindowSize(m_btnMaximize);
    const SIZE mini = WindowSize(m_btnMinimize);
    const SIZE full = WindowSize(m_btnFullScreen);
    // The title buttons are placed right to left. With a client 1920 wide and each button 30 wide,
    // Exit starts at 1883, Maximize at 1853, Minimize at 1823, and Full Screen, after the 10-pixel
    // gap, at 1783.
    const int xExit = rc.right - TITLE_EXIT_RIGHT_INSET - exit.cx;
    const int xMax = xExit - maxi.cx;
    const int xMin = xMax - mini.cx;
    const int xFull = xMin - TITLE_FULLSCREEN_GAP - full.cx;
    m_btnQuit.MoveWindow(xExit, 0, exit.cx, exit.cy, TRUE);
    m_btnMaximize.MoveWindow(xMax, 0, maxi.cx, maxi.cy, TRUE);
    m_btnMinimize.MoveWindow(xMin, 0, mini.cx, mini.cy, TRUE);
    m_btnFullScreen.MoveWindow(xFull, 0, full.cx, full.cy, TRUE);
    const SIZE list = WindowSize(m_btnPlayList);
    // The play-list button is placed from the left, past the full-screen button's width, and kept
    // hidden.
    m_btnPlayList.MoveWindow(rc.left + full.cx + TITLE_PLAYLIST_X, 0, list.cx, list.cy, TRUE);
    m_btnPlayList.ShowWindow(SW_HIDE);
}

void CTessalyDlg::ShowTitleBar(int bShow)
{
    // DrawTitleBar reads m_bTitleBar. The play-list button is not among the buttons shown here, so
    // it stays hidden.
    m_bTitleBar = bShow;
    const int nShow = bShow ? SW_SHOWNORMAL : SW_HIDE;
    for (CImgButton* pButton : {&m_btnMaximize, &m_btnMinimize, &m_btnQuit, &m_btnFullScreen})
        if (pButton->GetSafeHwnd())
            pButton->ShowWindow(nShow);
}

void CTessalyDlg::OnPaint()
{
    if (IsIconic())
    {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        RECT rc {};
        GetClientRect(&rc);
        // The icon is centred: a client 36 wide with a 32-pixel icon gives x = (36 - 32 + 1) / 2 =
        // 2.
        const int x = (rc.right - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (rc.bottom - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
        ::DrawIcon(dc.GetSafeHdc(), x, y, m_hIcon);
        return;
    }
    {
        // The title bar is painted in its own scope, so its paint DC has finished before the base
        // handler runs.
        CPaintDC dc(this);
        DrawTitleBar(&dc);
    }
    CDialog::OnPaint();
}

void CTessalyDlg::DrawTitleBar(CDC* pDC)
{
    // With the title bar hidden, as in full screen, nothing is drawn here at all, not even the
    // background.
    if (!m_bTitleBar)
        return;
    RECT rc {};
    GetClientRect(&rc);
    CDC mem;
    if (!mem.CreateCompatibleDC(pDC))
        return;
    if (m_bmpTitle.GetSafeHandle())
    {
        CBitmap* pOld = mem.SelectObject(&m_bmpTitle);
        // Its corner's colour fills the window; the whole bitmap is the bar.
        pDC->StretchBlt(0, 0, rc.right, rc.bottom, &mem, 0, 0, 2, 2, SRCCOPY);
        // Then the whole bitmap is stretched over the bar's height and across the width, one pixel
        // wider than the client.
        pDC->StretchBlt(0, 0, rc.right + 1, HD_TITLE_BAR_HEIGHT, &mem, 0, 0, m_sizeTitle.cx, m_sizeTitle.cy, SRCCOPY);
        mem.SelectObject(pOld);
    }
    else
    {
        const RECT bar {0, 0, rc.right, HD_TITLE_BAR_HEIGHT};
        pDC->FillSolidRect(&rc, TITLE_FALLBACK_COLOUR);
        pDC->FillSolidRect(&bar, TITLE_FALLBACK_COLOUR);
    }
    if (m_bmpLogo.GetSafeHandle())
    {
        CBitmap* pOld = mem.SelectObject(&m_bmpLogo);
        pDC->BitBlt(0, 0, m_sizeLogo.cx, m_sizeLogo.cy, &mem, 0, 0, SRCCOPY);
        mem.SelectObject(pOld);
    }

    LOGFONTW lf {};
    lf.lfHeight = 13;
    lf.lfWeight = FW_BOLD;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::wcscpy(lf.lfFaceName, L"Verdana");
    HFONT hFont = ::CreateFontIndirectW(&lf);
    // The old font is selected back before the new one is deleted. A font that could not be
    // created is simply not used.
    HGDIOBJ hOld = hFont ? ::SelectObject(pDC->GetSafeHdc(), hFont) : nullptr;
    ::SetTextColor(pDC->GetSafeHdc(), TITLE_TEXT_COLOUR);
    ::SetBkMode(pDC->GetSafeHdc(), TRANSPARENT);
    RECT box = TITLE_VERSION_BOX;
    ::DrawTextW(pDC->GetSafeHdc(), m_szVersion, -1, &box, DT_SINGLELINE | DT_VCENTER);
    if (hOld)
        ::SelectObject(pDC->GetSafeHdc(), hOld);
    if (hFont)
        ::DeleteObject(hFont);
}

HCURSOR CTessalyDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}

void CTessalyDlg::OnLButtonDown(UINT nFlags, CPoint point)
{
    // The title bar drags the window as a caption would.
    if (point.y < HD_TITLE_BAR_HEIGHT)
        PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
    CDialog::OnLButtonDown(nFlags, point);
}

void CTessalyDlg::OnSize(UINT nType, int cx, int cy)
{
    // Until OnInitDialog has sized the window, size changes do nothing, not even the base
    // handling.
    if (!m_bInitialized)
        return;
    CDialog::OnSize(nType, cx, cy);
    // A restore always means normal mode. A maximize means full screen if m_nWindowMode was set to
    // it before maximizing, and plain maximized otherwise. Minimizing returns before any layout.
    if (nType == SIZE_RESTORED)
    {
        m_nWindowMode = WINDOW_MODE_NORMAL;
        SetMaximizeButton(FALSE);
        CreatePanels();
        ShowTitleBar(1);
    }
    else if (nType == SIZE_MAXIMIZED && m_nWindowMode == WINDOW_MODE_FULLSCREEN)
    {
        ShowPanels(FALSE);
        ShowTitleBar(0);
    }
    else if (nType == SIZE_MAXIMIZED)
    {
        SetMaximizeButton(TRUE);
        CreatePanels();
        ShowTitleBar(1);
    }
    else
    {
        return;
    }
    Invalidate(FALSE);
    // After every restore or maximize, the channels are laid out again in the current layout.
    LayoutChannels(m_nLayout);
}

void CTessalyDlg::SetTitleButtonImages()
{
    SetMaximizeButton(FALSE);
    SetButtonImage(IDB_MINIMIZE, L"MiniMize", &m_btnMinimize, TITLE_BUTTON_STYLE);
    SetButtonImage(IDB_EXIT, L"Exit", &m_btnQuit, TITLE_BUTTON_STYLE);
    SetButtonImage(IDB_FULLSCREEN, L"Full Screen", &m_btnFullScreen, TITLE_BUTTON_STYLE);
    SetButtonImage(IDB_PLAYLIST, L"PlayList", &m_btnPlayList, TITLE_BUTTON_STYLE);
}

void CTessalyDlg::SetMaximizeButton(BOOL bMaximized)
{
    if (bMaximized)
        SetButtonImage(IDB_RESTORE, L"Restore Down", &m_btnMaximize, TITLE_BUTTON_STYLE);
    else
        SetButtonImage(IDB_MAXIMIZE, L"MaxiMize", &m_btnMaximize, TITLE_BUTTON_STYLE);
}

void CTessalyDlg::ShowPanels(BOOL bShow)
{
    if (m_pButtonDlg)
        m_pButtonDlg->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    if (m_pScrollDlg)
        m_pScrollDlg->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

LRESULT CTessalyDlg::OnWindowMode(WPARAM wParam, LPARAM)
{
    const int nMode = static_cast<int>(wParam);
    // Asking for the current mode does nothing.
    if (nMode == m_nWindowMode)
        return 0;
    const int nOld = m_nWindowMode;
    // The mode is stored before ShowWindow, so the WM_SIZE this causes takes the matching branch
    // of OnSize.
    m_nWindowMode = nMode;
    if (nMode == WINDOW_MODE_MAXIMIZED)
    {
        ShowWindow(SW_MAXIMIZE);
    }
    else if (nMode == WINDOW_MODE_FULLSCREEN)
    {
        if (nOld == WINDOW_MODE_MAXIMIZED)
        {
            // Already the screen's size: no WM_SIZE comes to do the rest.
            ShowPanels(FALSE);
            ShowTitleBar(0);
            LayoutChannels(m_nLayout);
        }
        else
        {
            ShowWindow(SW_MAXIMIZE);
        }
    }
    else
    {
        // Any other value is taken as normal.
        m_nWindowMode = WINDOW_MODE_NORMAL;
        ShowWindow(SW_SHOWNORMAL);
    }
    return 0;
}

void CTessalyDlg::OnMaximize()
{
    // The button toggles: from maximized it restores, and from any other mode it asks for
    // maximized.
    if (m_nWindowMode == WINDOW_MODE_MAXIMIZED)
    {
        m_nWindowMode = WINDOW_MODE_NORMAL;
        ShowWindow(SW_SHOWNORMAL);
        return;
    }
    OnWindowMode(WINDOW_MODE_MAXIMIZED, 0);
}

void CTessalyDlg::OnMinimize()
{
    ShowWindow(SW_SHOWMINIMIZED);
}

void CTessalyDlg::OnExit()
{
    // The pause returns once the decode threads have settled.
    m_FrameCtrl.Set_PlayMode(PLAYMODE_PAUSE, nullptr, 0);
    OnCancel();
}

void CTessalyDlg::OnFullScreen()
{
    // The request is posted, so the change happens after the click has been handled.
    PostMessage(WM_WINDOW_MODE, WINDOW_MODE_FULLSCREEN, 0);
}

void CTessalyDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_EXECUTIVE_DATA)
    {
        // The timer is killed at its first tick, so it fires once.
        KillTimer(TIMER_EXECUTIVE_DATA);
        if (m_szModulePath[0] != L'\0' && !m_bOpenAsked)
        {
            // m_bCheckingOwnFile is true only while the program's own file is being opened.
            m_bCheckingOwnFile = true;
            m_FrameCtrl.Open_File(m_szModulePath);
            m_bCheckingOwnFile = false;
        }
    }
    CDialog::OnTimer(nIDEvent);
}

void CTessalyDlg::OnDestroy()
{
    ::RemovePropW(m_hWnd, HD_MAIN_WINDOW_MARK);
    CDialog::OnDestroy();
    m_bmpTitle.DeleteObject();
    m_bmpLogo.DeleteObject();
}

BOOL CTessalyDlg::OnCopyData(CWnd*, COPYDATASTRUCT* pCopyData)
{
    // Another process's bytes: the path is taken only when it is whole and
    // terminated inside them, and nothing past cbData is read.
    std::u16string path;
    if (pCopyData && pCopyData->dwData == COPYDATA_OPEN_PATH &&
        HdCopyDataPath(pCopyData->lpData, pCopyData->cbData, path))
        OpenAsked(std::wstring(path.begin(), path.end()).c_str());
    // The default result goes back to the sender whether or not a path was taken.
    return static_cast<BOOL>(Default());
}

LRESULT CTessalyDlg::OnPlayMode(WPARAM wParam, LPARAM)
{
    const int nMode = static_cast<int>(wParam);
    if (!m_pBkInfo)
    {
        // Without an opened backup the press is refused: a message shows, and the buttons go back
        // to pause with the speed unchanged (-1).
        PostMessage(WM_SHOW_MESSAGE, MSG_NOT_FILE_OPEN, 0);
        if (m_pScrollDlg)
            m_pScrollDlg->SetPlayButtons(PLAYMODE_PAUSE, -1);
        return 1;
    }
    if (nMode == PLAYMODE_START_POS || nMode == PLAYMODE_END_POS)
    {
        // Go-to start or end pauses first, then seeks to HdGoToTarget's position with the
        // step-at-mark state.
        m_FrameCtrl.Set_PlayMode(PLAYMODE_PAUSE, &m_nSpeed, 0);
        m_FrameCtrl.Seek_Position(static_cast<LONGLONG>(HdGoToTarget(nMode, *m_pBkInfo)), PLAY_STATE_STEP_AT_MARK);
        return 0;
    }
    m_FrameCtrl.Set_PlayMode(nMode, &m_nSpeed, 0);
    return 0;
}

LRESULT CTessalyDlg::OnSeekPosition(WPARAM wParam, LPARAM lParam)
{
    // With no backup open, the slider value is taken against a data start of 0.
    const uint64_t nDataStart = m_pBkInfo ? m_pBkInfo->DataStart : 0;
    m_FrameCtrl.Seek_Position(static_cast<LONGLONG>(HdSeekTarget(static_cast<uint32_t>(wParam), nDataStart)),
                              static_cast<int>(lParam));
    return 0;
}

LRESULT CTessalyDlg::OnShowPlayState(WPARAM wParam, LPARAM lParam)
{
    const int nMode = static_cast<int>(wParam);
    // -1 keeps the last speed. Play and reverse play then always show speed 1 and pause shows 0,
    // so mode PLAY with speed 4 shows as 1.
    if (static_cast<int>(lParam) != -1)
        m_nSpeed = static_cast<int>(lParam);
    if (nMode == PLAYMODE_PLAYR || nMode == PLAYMODE_PLAY)
        m_nSpeed = 1;
    else if (nMode == PLAYMODE_PAUSE)
        m_nSpeed = 0;
    if (m_pButtonDlg)
        m_pButtonDlg->ShowPlayState(nMode, m_nSpeed);
    return 0;
}

LRESULT CTessalyDlg::OnSoundDeviceError(WPARAM, LPARAM)
{
    if (!m_bEnding)
        AfxMessageBox(HD_SOUND_DEVICE_ERROR_TEXT, MB_OK);
    return 0;
}

LRESULT CTessalyDlg::OnStepAtMark(WPARAM wParam, LPARAM lParam)
{
    ShowStepState(static_cast<int>(wParam), static_cast<int>(lParam), 1);
    return 0;
}

LRESULT CTessalyDlg::OnStepAtPos(WPARAM wParam, LPARAM lParam)
{
    ShowStepState(static_cast<int>(wParam), static_cast<int>(lParam), 0);
    return 0;
}

void CTessalyDlg::ShowStepState(int nMode, int nSpeed, int bGoTo)
{
    // -1 keeps the stored speed.
    if (nSpeed != -1)
        m_nSpeed = nSpeed;
    if (m_pButtonDlg)
        m_pButtonDlg->ShowStepState(nMode, m_nSpeed, bGoTo);
}

LRESULT CTessalyDlg::OnShowMessage(WPARAM wParam, LPARAM)
{
    // 1 tells the sender nothing was shown, either because there is no message window or because
    // the code is unknown.
    if (!m_TransMsg.GetSafeHwnd())
        return 1;
    const wchar_t* pszText = nullptr;
    BOOL bAutoClose = TRUE;
    switch (wParam)
    {
    case MSG_NOT_FILE_OPEN:
        pszText = L" NOT FILE OPEN  ";
        break;
    case MSG_UNDEFINED_FILE_TYPE:
        pszText = HD_UNDEFINED_FILE_TYPE_TEXT;
        // The unknown-file-type text stays until it is closed; the other texts close by
        // themselves.
        bAutoClose = FALSE;
        break;
    case MSG_CAPTURE_PATH_ERROR:
        pszText = L" [Error] Captuer Path ";
        break;
    case MSG_AVI_PATH_ERROR:
        pszText = L" [Error] Avi File Path ";
        break;
    default:
        return 1;
    }
    m_TransMsg.SetMessage(CString(pszText), CString(), bAutoClose);
    m_TransMsg.ShowWindow(SW_SHOW);
    return 0;
}

LRESULT CTessalyDlg::OnAudioControl(WPARAM wParam, LPARAM lParam)
{
    m_FrameCtrl.Audio_Control(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

LRESULT CTessalyDlg::OnOpenFile(WPARAM, LPARAM lParam)
{
    const wchar_t* pszPath = reinterpret_cast<const wchar_t*>(lParam);
    // A null path is ignored.
    if (pszPath)
        OpenAsked(pszPath);
    return 0;
}

void CTessalyDlg::OpenAsked(LPCWSTR pszPath)
{
    // A backup handed over before the start-up open of the program's own
    // file is not replaced by it: a plain viewer's file would be refused and
    // take the backup's view with it.
    m_bOpenAsked = true;
    // A path handed over cancels the one-shot start-up open before it runs. m_bOpenAsked also
    // stops a tick already queued from opening the program's own file.
    KillTimer(TIMER_EXECUTIVE_DATA);
    m_FrameCtrl.Open_File(pszPath);
}

LRESULT CTessalyDlg::OnLowSpec(WPARAM wParam, LPARAM)
{
    m_FrameCtrl.Set_LowSpec(static_cast<int>(wParam));
    return 0;
}

CString CTessalyDlg::GetFileVersionString(LPCWSTR pszPath)
{
    uint32_t nMS = 0;
    uint32_t nLS = 0;
    // Without a readable version the text is empty.
    if (!GetFixedFileVersion(pszPath, nMS, nLS))
        return CString();
    wchar_t szText[64] = {};
    // Each 32-bit half gives two 16-bit parts: nMS 0x00020001 and nLS 0x00030004 give 2.1.3.4.
    std::swprintf(szText, std::size(szText), L"%d.%d.%d.%d", static_cast<int>(HIWORD(nMS)),
                  static_cast<int>(LOWORD(nMS)), static_cast<int>(HIWORD(nLS)), static_cast<int>(LOWORD(nLS)));
    return CString(szText);
}

BOOL CTessalyDlg::MakeDocumentsFolder(LPWSTR pszOut, int nSize, LPCWSTR pszFolders)
{
    std::wstring documents;
    // The high-definition viewer makes a missing Documents folder, as it
    // makes the folders under it.
    if (!pszOut || nSize <= 0 || !GetDocumentsFolder(nullptr, documents, true))
        return FALSE;
    const std::wstring list = pszFolders ? pszFolders : L"";
    std::vector<std::u16string> folders;
    if (!HdDocumentsFolders(std::u16string(documents.begin(), documents.end()),
                            std::u16string(list.begin(), list.end()), folders) ||
        folders.empty())
        return FALSE;
    // Folders are made in the order HdDocumentsFolders gives, and existing ones are passed over.
    // The first folder that cannot be made ends with FALSE, leaving those made before it in place.
    for (const std::u16string& folder : folders)
    {
        const std::wstring path(folder.begin(), folder.end());
        if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES && !::CreateDirectoryW(path.c_str(), nullptr))
            return FALSE;
    }
    const std::wstring last(folders.back().begin(), folders.back().end());
    // The last folder is copied out only with room for its terminator: a path of 20 characters
    // needs nSize of 21 or more.
    if (last.size() + 1 > static_cast<size_t>(nSize))
        return FALSE;
    std::wcscpy(pszOut, last.c_str());
    return TRUE;
}
