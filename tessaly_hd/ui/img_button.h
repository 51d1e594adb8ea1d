// A push or toggle button drawn from a strip of up to four state images
// (0 normal, 1 pressed or highlighted, 2 active, 3 disabled), with a tool tip.
// The style bits given with the bitmap decide whether the active and
// highlighted states show and whether a click toggles the state.
//
// Everything runs on the user-interface thread.
#pragma once

#include "afx/cbitmap.h"
#include "afx/cbutton.h"
#include "afx/cstring.h"
#include "afx/ctooltipctrl.h"
#include "tessaly_hd/core/control_rules.h"

class CImgButton : public CButton
{
    DECLARE_DYNAMIC(CImgButton)

public:
    CImgButton() = default;
    ~CImgButton() override;

    // The strip nResourceID of nCount images, the tool tip's text and the
    // style bits. Resource id 0 changes nothing and returns FALSE.
    BOOL SetImage(UINT nResourceID, CString strTip, int nCount, UINT nStyle);
    // Loads the strip and fits the button to one image. A missing name or
    // bitmap, or a count outside 1 to 4, returns FALSE and leaves the button
    // as it was.
    BOOL SetBitmap(LPCWSTR pszResourceName, int nCount, UINT nStyle);
    // The same for a strip made in memory; the button takes ownership of the
    // handle, also when it fails.
    BOOL SetStrip(HBITMAP hStrip, int nCount, UINT nStyle);
    // Nothing for a missing or empty text.
    void SetToolTipText(CString* pText, BOOL bActivate);

    void SetState(int nState);
    int GetImgState() const { return m_nState; }
    void SetHighlight(int nHighlighted);
    int GetHighlight() const { return m_nHighlighted; }
    // Enabling also clears the state.
    void Enable(BOOL bEnable);

    // The image the button shows now (for its current item state).
    int CurrentImage() const;
    BOOL IsHovering() const { return m_nHover != 0; }
    CToolTipCtrl* GetToolTip() { return m_toolTip.GetSafeHwnd() ? &m_toolTip : nullptr; }
    const CString& GetToolTipText() const { return m_strToolTip; }
    int GetStateWidth() const { return m_cxState; }
    int GetStateHeight() const { return m_cyState; }

    BOOL PreTranslateMessage(MSG* pMsg) override;
    void DrawItem(LPDRAWITEMSTRUCT pDrawItemStruct) override;

protected:
    // Makes the button owner-drawn whatever its template says, so that its
    // images show.
    void PreSubclassWindow() override;

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnMouseHover(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    // A double click presses the button as a second press does.
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point) { OnLButtonDown(nFlags, point); }
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    // Creates the tool tip, deactivated, when it does not exist yet.
    BOOL EnsureToolTip();
    int ImageCount() const;

    int m_nState = 0;
    int m_nHighlighted = 0;
    int m_nHover = 0;
    int m_nPressed = 0;
    BOOL m_bTracking = FALSE;
    UINT m_nStyle = 0;
    int m_cxState = 0;
    int m_cyState = 0;
    CBitmap m_bmpState[kImgButtonMaxImages];
    CString m_strToolTip;
    CToolTipCtrl m_toolTip;
};
