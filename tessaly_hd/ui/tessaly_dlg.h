// The high-definition viewer's main window: a borderless dialog with a title
// bar of its own, the left panel, the play bar and sixteen channel tiles in a
// grid. It owns the playback engine for the whole run, registers the
// engine's callbacks, and receives every private message of the program
// (hd_messages.h).
//
// Threads: everything here runs on the user-interface thread. The engine's
// ReadFile thread calls the play bar's position callback and its decode
// threads the tiles' draw callbacks; DestroyWindow stops all of them before
// any panel or tile goes.
#pragma once

#include "afx/cbitmap.h"
#include "afx/cdialog.h"
#include "tessaly_hd/core/main_window_rules.h"
#include "tessaly_hd/engine/frame_ctrl.h"
#include "tessaly_hd/ui/backup_info_check.h"
#include "tessaly_hd/ui/channel_wnd.h"
#include "tessaly_hd/ui/img_button.h"
#include "tessaly_hd/ui/pass_word.h"
#include "tessaly_hd/ui/trans_msg.h"

#include <string>

class CButtonDlg;
class CTScrollDlg;

// The one-shot timer that opens the program's own file after start-up.
constexpr UINT_PTR TIMER_EXECUTIVE_DATA = 1001;
constexpr UINT TIMER_EXECUTIVE_DATA_MS = 200;

// The main window's title and a property it alone carries: a second instance
// finds the first by both, since the message boxes bear the title too.
constexpr const wchar_t* HD_MAIN_WINDOW_TITLE = L"TessalyHD";
constexpr const wchar_t* HD_MAIN_WINDOW_MARK = L"TessalyHD.MainWindow";

// The window style of a channel tile: child, visible, border, and bit 3.
constexpr DWORD HD_TILE_STYLE = 0x50800008;

extern const wchar_t* const HD_TILE_CREATE_FAIL_TEXT;
extern const wchar_t* const HD_PANEL_CREATE_FAIL_TEXT;

class CTessalyDlg : public CDialog
{
public:
    explicit CTessalyDlg(CWnd* pParent = nullptr);
    ~CTessalyDlg() override;

    BOOL DestroyWindow() override;

    // Runs the conversion dialog modally over the accepted backup (its path),
    // writing into pszFolder. The conversion sits in the layer above the
    // windows, so the program installs it; without one AVI BACKUP only
    // checks the backup and the folder.
    using PFN_RUN_CONVERSION = void (*)(CTessalyDlg* pOwner, LPCWSTR pszSource, LPCWSTR pszFolder, int nDeviceCode,
                                        int nChannelCount);
    static PFN_RUN_CONVERSION SetConversionRunner(PFN_RUN_CONVERSION pfn);
    // The conversion dialog while it runs over this window (NULL after),
    // and the command of its own button that ends it: Exit and closing this
    // window end it that way first, so that an export stops as that button
    // stops it.
    void SetConversionDialog(CDialog* pDialog, UINT nExitCommand);

    // The engine's callbacks (context: the main window).
    static int OnBackupInfo(void* pContext, BK_FILE_INFO* pInfo);
    static void OnEnableAvi(void* pContext, BOOL bEnable);

    // The text "%d.%d.%d.%d" of a file's fixed version; empty without one.
    static CString GetFileVersionString(LPCWSTR pszPath);
    // "<Documents>\<name>\<name>..." for a "|"-separated list of names,
    // made where missing. FALSE when the Documents folder is unknown, a
    // folder cannot be made, or the path would not fit a Windows path.
    static BOOL MakeDocumentsFolder(LPWSTR pszOut, int nSize, LPCWSTR pszFolders);
    // The screen rectangle as a 24-bit BMP file; FALSE for an empty path or
    // a failure, with no file left behind.
    static BOOL CaptureToFile(LPCWSTR pszPath, const RECT& rcScreen);

    // What the window shows, for its callers and tests.
    int GetLayout() const { return m_nLayout; }
    int GetFirstChannel() const { return m_nFirstChannel; }
    int GetWindowMode() const { return m_nWindowMode; }
    const BK_FILE_INFO* GetBackupInfo() const { return m_pBkInfo; }
    CFrameCtrl& GetEngine() { return m_FrameCtrl; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;

    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyData);
    afx_msg void OnMaximize();
    afx_msg void OnMinimize();
    afx_msg void OnExit();
    afx_msg void OnFullScreen();

    afx_msg LRESULT OnSetLayout(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPlayMode(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnWindowMode(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSingleChannel(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCaptureScreen(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnToggleSingle(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSelectChannel(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSeekPosition(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowPlayState(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAviBackup(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAudioControl(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnOpenFile(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnLowSpec(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStepAtMark(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStepAtPos(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSoundDeviceError(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    // Window frame (tessaly_dlg.cpp).
    void SetWindowSize();
    void CreatePanels();
    void ShowTitleBar(int bShow);
    void DrawTitleBar(CDC* pDC);
    void LoadTitleImages();
    void ShowPanels(BOOL bShow);
    // The title buttons' bitmaps and tool tips; the maximise button's follow
    // the window's state.
    void SetTitleButtonImages();
    void SetMaximizeButton(BOOL bMaximized);
    // A step shown at a mark (bGoTo 1) or a slider position: the speed
    // unless -1, then the left panel's play-state box.
    void ShowStepState(int nMode, int nSpeed, int bGoTo);
    HD_RECT ClientRect() const;
    HD_RECT PictureArea() const;
    // Opens a backup the user or a second instance asked for.
    void OpenAsked(LPCWSTR pszPath);

    // Tiles, layout and capture (tessaly_dlg_layout.cpp).
    BOOL CreateChannelWindows(CWnd* pParent);
    int LayoutChannels(int nLayout);
    void SelectChannel(int nChannel, int bFrame);
    int ChannelCount() const;

    // Backup information (tessaly_dlg_backup.cpp).
    int AcceptBackupInfo(BK_FILE_INFO* pInfo);
    void ResetView();
    // Says why the last open could not read its file (see
    // GetHeaderFailureNotice): every file the user chose, and the program's
    // own file at start-up only where the reader itself reports it.
    void TellHeaderFailure();
    void InitRenders();
    // Exit and close while a modal dialog or message box of this window runs:
    // each is ended as its own button ends it (the conversion dialog's Exit,
    // a Cancel, or a box's OK), or the process would wait for it.
    void EndModalDialogs();

    // The tiles go last: the engine, declared after them, goes first, and its
    // threads no longer draw into them by then.
    CChannelWnd m_wndChannel[HD_MAX_CHANNELS];
    CFrameCtrl m_FrameCtrl;

    int m_nLayout = LAYOUT_9;
    int m_nPrevLayout = LAYOUT_9;
    int m_nSpeed = 0;
    int m_nWindowMode = WINDOW_MODE_NORMAL;
    // A copy of the accepted backup's information (m_InfoCheck's): the engine
    // refills its own record at every open, a refused one included.
    const BK_FILE_INFO* m_pBkInfo = nullptr;
    int m_nFirstChannel = 0;
    int m_nBackupChannels = HD_DEFAULT_CHANNEL_COUNT;
    CButtonDlg* m_pButtonDlg = nullptr;
    CTScrollDlg* m_pScrollDlg = nullptr;
    int m_bTitleBar = 1;
    CTransMsg m_TransMsg;
    wchar_t m_szVersion[HD_MAX_PATH_CHARS] = {};
    wchar_t m_szModulePath[HD_MAX_PATH_CHARS] = {};
    // While the start-up timer opens the program's own file.
    bool m_bCheckingOwnFile = false;
    int m_bInitialized = 0;
    int m_bFirstOpen = 0;
    // A backup was asked for (hand-over or FILE OPEN): the start-up open of
    // the program's own file, which would replace it, is not done any more.
    bool m_bOpenAsked = false;
    CBitmap m_bmpTitle;
    SIZE m_sizeTitle {0, 0};
    CBitmap m_bmpLogo;
    SIZE m_sizeLogo {0, 0};
    CImgButton m_btnMaximize;
    CImgButton m_btnMinimize;
    CImgButton m_btnQuit;
    CImgButton m_btnFullScreen;
    CImgButton m_btnPlayList;
    CDialog* m_pConversion = nullptr;
    UINT m_nConversionExit = 0;
    // Exit or close was asked: no further open (a queued hand-over) may
    // raise a dialog that the process would wait for.
    bool m_bEnding = false;
    PassWord m_PassWord;
    CBackupInfoCheck m_InfoCheck {m_PassWord};
    HICON m_hIcon = nullptr;

    static PFN_RUN_CONVERSION s_pfnRunConversion;
};
