// The high-definition viewer's play bar: the 60-pixel strip at the bottom of
// the main window, right of the left panel, with the transport buttons, the
// position slider, the sound button and the volume slider. It turns presses
// and slider moves into private messages to the main window, shows the
// engine's play mode on its buttons and moves the position slider as the
// engine reads.
//
// Threads: the engine reports positions on its ReadFile thread (the slider
// takes them safely) and play states on whichever thread changed the mode,
// the ReadFile thread at the end of the data. A report from another thread
// than the window's is queued and posted to the play bar itself, which
// applies it on its own thread: no thread ever waits for the user-interface
// thread here, so a window thread that waits for the engine cannot deadlock
// with it. Reports reach the main window in the order they were made.
#pragma once

#include "afx/cbitmap.h"
#include "afx/ccritical_section.h"
#include "afx/cdialog.h"
#include "shared/window/bitmap_slider.h"
#include "tessaly_hd/core/panel_rules.h"
#include "tessaly_hd/core/play_mode.h"
#include "tessaly_hd/ui/img_button.h"

#include <deque>

// Gives an image button its strip of four images, its tool tip and its style
// bits. TRUE.
BOOL SetButtonImage(UINT nBitmapID, LPCWSTR pszTip, CImgButton* pButton, UINT nStyle);

class CTScrollDlg : public CDialog
{
public:
    // pOwner: the main window, which receives every message of the play bar.
    explicit CTScrollDlg(CWnd* pOwner);
    ~CTScrollDlg() override;

    // The engine's PFN_PLAY_POSITION: moves the position slider unless the
    // operator drags it. Any thread.
    static void OnPlayPosition(void* pContext, unsigned nLow, unsigned nHigh);
    // The engine's PFN_PLAY_STATE: kind 0 a change, 1 a step after a go-to
    // start or end, 2 a step after a slider seek. Any thread. 0.
    static int OnPlayState(void* pContext, PlayMode nMode, int nKind);

    // The buttons for a play mode, then WM_PLAY_STATE (mode, speed or -1) to
    // the main window. Any thread.
    void SetPlayButtons(int nMode, int nSpeed);
    // The buttons after a step shown at a position, then for STEPF
    // WM_STEP_AT_MARK (bGoTo 1) or WM_STEP_AT_POS (bGoTo 0). Any thread.
    void ShowStepDone(int nMode, int nSpeed, int bGoTo);

    CBitmapSlider& GetPositionSlider() { return m_sliderPos; }
    CBitmapSlider& GetVolumeSlider() { return m_sliderVolume; }
    CImgButton& GetPlayButton(int nButton) { return m_btnPlay[nButton]; }
    CImgButton& GetAudioButton() { return m_btnAudio; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg void OnPlayButton(UINT nID);
    afx_msg void OnAudio();
    afx_msg LRESULT OnSliderMoved(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnQueuedReports(WPARAM wParam, LPARAM lParam);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    // A play-state report on its way to the window's thread.
    struct REPORT
    {
        PLAY_REPORT kind;
        int nMode;
        int nSpeed;
    };
    // Applies it now on the window's thread (after the reports queued before
    // it), or queues it for that thread.
    void Report(const REPORT& report);
    void ApplyQueued();
    void Apply(const REPORT& report);
    void ApplyLooks(const PLAY_BUTTON_LOOKS& looks);
    bool IsOnWindowThread() const;
    void SetUpSliders();
    void LayOutControls();

    CWnd* m_pOwner = nullptr;
    // Serialises the buttons' updates; held only while they change, never
    // while a message goes to the main window.
    CCriticalSection m_lock;
    // Reports made on other threads, applied by the window's thread in order.
    CCriticalSection m_queueLock;
    std::deque<REPORT> m_queue;
    CImgButton m_btnPlay[PLAY_BUTTON_COUNT];
    CImgButton m_btnAudio;
    CBitmap m_bmpBack;
    int m_cxBack = 0;
    int m_cyBack = 0;
    CBitmapSlider m_sliderPos;
    CBitmapSlider m_sliderVolume;
};
