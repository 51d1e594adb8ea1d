// The multi-device viewer's main window: a captionless modal dialog that
// holds the transport controls, the sliders, the status line and the display
// control, opens and closes backups and drives the playback engine through
// the shared playback state. Its decisions live in the pure helpers beside
// it (transport_logic, status_text, control_layout, ...); this class only
// reads the window and the engine, calls them and applies their answers.
//
// Split by topic: orvend_viewer_dlg.cpp (start-up, timers, private messages,
// frame), orvend_viewer_dlg_open.cpp (open and close), and
// orvend_viewer_dlg_transport.cpp (the buttons, sliders, marks and capture).
//
// Everything here runs on the user-interface thread. The engine objects are
// members and live as long as the window; what belongs to one open backup
// (reader, audio output, display control, buffers, threads) is made by BkOpen
// and freed by CloseBackup, or by BkOpen itself when it fails.
#pragma once

#include "afx/cbrush.h"
#include "afx/cbutton.h"
#include "afx/cdialog.h"
#include "afx/cfont.h"
#include "afx/clist.h"
#include "afx/cstatic.h"
#include "afx/cstring.h"
#include "orvend_viewer/engine/channel_playback.h"
#include "orvend_viewer/engine/play_state.h"
#include "orvend_viewer/engine/ring_playback.h"
#include "orvend_viewer/engine/whole_picture_maker.h"
#include "orvend_viewer/ui/image_button.h"
#include "orvend_viewer/ui/main_window_logic.h"
#include "orvend_viewer/ui/password_dlg.h"
#include "orvend_viewer/ui/play_list_box.h"
#include "orvend_viewer/ui/transport_logic.h"
#include "shared/window/bitmap_slider.h"

#include <cstdint>
#include <memory>

class CAudio;
class CDrawCtrl;
class CFrameCtrl;
class CIncoding;
class CPlayList;

// Timers of the main window.
constexpr UINT_PTR TIMER_STATUS = 1000;
constexpr UINT_PTR TIMER_EXECUTIVE_DATA = 1001;
constexpr UINT_PTR TIMER_CMS_OPEN = 1002;

class COrvendViewerDlg : public CDialog
{
public:
    // "Custom Open": the program plays its own executable.
    COrvendViewerDlg();
    // "CMS Open": the play list shows strStartFolder's ".exe" backups.
    explicit COrvendViewerDlg(const CString& strStartFolder);
    ~COrvendViewerDlg() override;

    BOOL PreTranslateMessage(MSG* pMsg) override;

    // 1 when the backup is open and its playback threads run; 0 when it
    // failed, and then nothing of that open is left (no thread, no reader,
    // no display control: the caller puts up the idle display).
    int BkOpen(CString strPath);
    // Stops playback and frees the open backup; always 1, also when nothing is open.
    int CloseBackup();
    // Ends one per-channel thread within a bound; the result of closing its handle.
    int WaitThreadEnd(HANDLE* phThread);

    // The engine's entry points the handlers use.
    int StartPlayThreads();
    void ClearRingIndices();
    void ResetChannelSync();
    LRESULT OnSliderMoved(WPARAM wParam, LPARAM lParam);

    // Replaces the display control by an idle one.
    void DefaultScreen();
    // Makes the idle display control in the video area, without a word to the log.
    void CreateIdleDisplay();
    CString GetFileVersionString(const CString& strPath) const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

    // Start-up, timers, commands of the frame (orvend_viewer_dlg.cpp).
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnWindowPosChanging(WINDOWPOS* pPos);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDropFiles(HDROP hDropInfo);
    afx_msg void OnButtonMinimize();
    afx_msg void OnButtonMaximize();
    afx_msg void OnButtonQuit();
    afx_msg void OnButtonOpen();
    void MoveControls(int cx, int cy);
    // How wide a control's text draws in the control's own font, in pixels.
    int32_t TextWidth(int nId);

    // Transport, sliders, marks, capture (orvend_viewer_dlg_transport.cpp).
    afx_msg void OnPause();
    afx_msg void OnStepForward();
    afx_msg void OnPlay();
    afx_msg void OnFastForward();
    afx_msg void OnRewind();
    afx_msg void OnBackPlay();
    afx_msg void OnStepBack();
    afx_msg LRESULT OnSliderMoving(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDivision4();
    afx_msg void OnDivision9();
    afx_msg void OnDivision16();
    afx_msg void OnDivision20();
    afx_msg void OnButtonPlayList();
    afx_msg void OnSound();
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnStartMark();
    afx_msg void OnEndMark();
    afx_msg void OnMakeAvi();
    afx_msg void OnCapture();
    void UpdateStatusText();

    DECLARE_MESSAGE_MAP()

private:
    void Construct();
    // Private messages, ahead of the message map.
    LRESULT OnOpenBackupMessage(const CString& strPath);
    LRESULT OnPlayEndMessage();
    afx_msg LRESULT OnExportEnded(WPARAM wParam, LPARAM lParam);
    void OnSingleViewMessage(int32_t nChannel);
    // Paused, a channel window now larger than the picture it kept (made at
    // a grid cell's size), shown alone or in a larger grid, gets its picture
    // made again whole on the worker; OnWholePicture shows it. The view
    // itself does not wait for it.
    void AskWholePictures();
    afx_msg LRESULT OnWholePicture(WPARAM wParam, LPARAM lParam);
    // An open that the operator or the play list asked for: close, open,
    // and on failure the version title and the idle display.
    bool CloseAndOpen(const CString& strPath);
    void ShowOpenFailure();
    // Frees whatever an open made, in the order that never leaves a thread
    // using something freed (shared by CloseBackup and a failed BkOpen).
    void ReleaseBackup();
    // The parts of BkOpen after the reader: each 0 on failure.
    int OpenDisplay(int bHeaderV2);
    int AskPassword();
    void SetChannelTitles();
    int SetDataRange();
    void ApplyTransport(TransportButton nButton);
    void ApplyMark(bool bStart);
    void ShowPlayList(bool bShow);
    void CreatePlayList();
    bool IsBusy() const { return m_nBusy != 0; }
    // The Make AVI dialog's export loop is on the stack: the commands that
    // would delete the dialog or close what it reads wait until it returns.
    bool IsExportRunning() const;
    bool IsRefused(MAIN_COMMAND nCommand) const;
    // IsRefused for a command the operator gave: one that is held comes back
    // when the run ends, as the WM_COMMAND nCommandId or, with pOpenPath, as
    // an open of that backup.
    bool HoldIfRefused(MAIN_COMMAND nCommand, UINT nCommandId, const CString* pOpenPath = nullptr);
    // Deletes the Make AVI dialog unless its export runs; false when it stays.
    bool DeleteExportDialog();
    // Stops playback for an export: the ring model's threads end and its
    // reader goes, the per-channel model is held in pause.
    void HoldPlaybackForExport();
    void DivisionPressed(int nButtonId);
    CString OwnPath() const;

    // Engine state shared with the playback threads, and both models.
    CPlaybackState m_state;
    CRingPlayback m_ring;
    CChannelPlayback m_channels;
    CWholePictureMaker m_wholePictures;

    // What one open backup owns.
    std::unique_ptr<CFrameCtrl> m_pFrameCtrl;
    std::unique_ptr<CAudio> m_pAudio;
    std::unique_ptr<CDrawCtrl> m_pDraw;
    std::unique_ptr<CPlayList> m_pPlayList;
    std::unique_ptr<CIncoding> m_pIncoding; // the Make AVI dialog, modeless

    CPasswordDlg m_dlgPassword;
    CPathList m_PathList;
    CString m_strPath;        // the last backup that opened
    CString m_strVersion;     // "Ver %s"
    CString m_strStartFolder; // "CMS Open" only
    int m_bCmsOpen = 0;
    int m_bMaximized = 0;
    uint64_t m_nStartMark = 0; // file positions of the marks, 0 = none
    uint64_t m_nEndMark = 0;
    int32_t m_nSingleChannel = -1;
    // Non-zero while an open or a close runs: their modal boxes and the
    // password dialog dispatch messages, and a second open or close started
    // from one of those would pull the objects out from under the first.
    int m_nBusy = 0;
    // The one command held while an export runs (the latest wins): a
    // WM_COMMAND id, or a play-list open of m_strHeldOpen.
    UINT m_nHeldCommand = 0;
    CString m_strHeldOpen;
    WPARAM m_nOpenSerial = 0; // numbers the opens; WM_PLAY_END carries the one it belongs to
    HICON m_hIcon = nullptr;
    CBrush m_brBlack;
    CFont m_fontBold;
    HBITMAP m_hLogo = nullptr;

    CImageButton m_btnMinimize;
    CImageButton m_btnMaximize;
    CImageButton m_btnQuit;
    CImageButton m_btnTransport[15]; // 1005..1018 and 1023, in the bitmap table's order
    CImageButton m_chkSound;
    CImageButton m_btnChannel[MAX_CHANNELS];
    CButton m_chkStart;
    CButton m_chkEnd;
    CStatic m_stTitle;
    CStatic m_stLogo;
    CStatic m_stStartTime;
    CStatic m_stEndTime;
    CStatic m_stStartLabel;
    CStatic m_stEndLabel;
    CStatic m_stStatus;
    CStatic m_stSoundLabel;
    CBitmapSlider m_sliderPos;
    CBitmapSlider m_sliderVolume;
};
