// The high-definition viewer's left panel: the 200-pixel column below the
// title bar with the AVI BACKUP, CAPTURE and FILE OPEN buttons, a 4 x 4 grid
// of channel buttons, the layout buttons, the play-state box with the speed
// indicator and a Low Spec check box that stays hidden. It hands the
// operator's choices to the main window as private messages and shows what
// the main window tells it: the channels of the backup, the page on screen,
// the selected channel, the layout, the play state and whether AVI export is
// available.
//
// Everything runs on the user-interface thread (the play state arrives
// through the main window's WM_PLAY_STATE, which the play bar sends).
#pragma once

#include "afx/cbitmap.h"
#include "afx/cdialog.h"
#include "afx/cstring.h"
#include "tessaly_hd/core/panel_rules.h"
#include "tessaly_hd/ui/adv_check_box.h"
#include "tessaly_hd/ui/img_button.h"
#include "tessaly_hd/ui/speed_status.h"

class CButtonDlg : public CDialog
{
public:
    // pOwner: the main window, which receives every message of the panel.
    explicit CButtonDlg(CWnd* pOwner);
    ~CButtonDlg() override;

    // The layout for a channel count: 1, 4, 9, 16, or 32 above 16.
    static int LayoutForChannels(int nChannels) { return ::LayoutForChannels(nChannels); }

    // Shows the channel buttons and the layout buttons of the channel count's
    // layout (the count is taken within 1..16) and makes that layout active.
    void SetChannelCount(int nChannels);
    // Shows or hides the channel buttons from nIndex on; nothing from 16 on.
    void ShowButtonsFrom(int nIndex, BOOL bShow);
    // Makes the button of the layout (1, 4, 9 or 16) the active one.
    void SetLayoutButton(int nLayout);
    // Highlights the nLayout channels from nFirst on (wrapping within nCount);
    // nLayout 0 means the current layout.
    void MarkVisibleChannels(int nFirst, int nCount, int nLayout);
    // Makes the channel's button the active one among the first nCount.
    void CheckChannelButton(int nChannel, int nCount);
    void EnableAviButton(BOOL bEnable);
    // The play-state box: state text, speed text and the speed indicator.
    void ShowPlayState(int nMode, int nSpeed);
    // The same after a step shown at a mark (bGoTo 1) or a slider position.
    void ShowStepState(int nMode, int nSpeed, int bGoTo);

    // The engine's PFN_LAYOUT: with a panel as context, its layout button.
    static void OnLayoutCallback(void* pContext, int nLayout);

    int GetLayout() const { return m_nLayout; }
    const wchar_t* GetStateText() const { return m_szState; }
    const wchar_t* GetSpeedText() const { return m_szSpeed; }
    CImgButton& GetChannelButton(int nIndex) { return m_btnChannel[nIndex]; }
    CImgButton& GetLayoutButtonAt(int nIndex) { return m_btnLayout[nIndex]; }
    SpeedStatus& GetSpeedStatus() { return m_speedStatus; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Enter and Escape do not end the panel.
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg void OnLayoutButton(UINT nID);
    afx_msg void OnChannelButton(UINT nID);
    afx_msg void OnCapture();
    afx_msg void OnAviBackup();
    afx_msg void OnFileOpen();
    afx_msg void OnLowSpec();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    void CreateGridButtons();
    void LoadPanelBitmaps();
    void PlaceCommandButtons();
    void ApplyChannelMarks(const CHANNEL_MARKS& marks);
    CHANNEL_MARKS ReadChannelMarks();
    void SetSpeedText(int nSpeed);
    void RepaintStateBox();

    CImgButton m_btnChannel[PANEL_CHANNEL_BUTTONS];
    CImgButton m_btnLayout[PANEL_LAYOUT_BUTTONS];
    CImgButton m_btnMakeAvi;
    CImgButton m_btnCapture;
    CImgButton m_btnOpen;
    SpeedStatus m_speedStatus;
    CWnd* m_pOwner = nullptr;
    CBitmap m_bmpBack;
    CBitmap m_bmpBandChannel;
    CBitmap m_bmpBandStatus;
    CBitmap m_bmpBandLayout;
    CBitmap m_bmpStateBox;
    SIZE m_sizeBack {};
    SIZE m_sizeBand {};
    SIZE m_sizeStateBox {};
    int m_nLayout = 0;
    wchar_t m_szSpeed[24] {};
    wchar_t m_szState[24] {};
    CAdvCheckBox m_chkLowSpec;
};
