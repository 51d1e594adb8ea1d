// An owner-drawn button painted from one bitmap strip of four equal frames
// (normal, pressed or checked, hover, unused). It is a push button, a check
// box or a radio button as its template's style says, shows the hover frame
// while the mouse rests on it, and a radio button unchecks the rest of its
// dialog group with WM_IMAGEBUTTON_UNCHECK.
#pragma once

#include "afx/cbitmap.h"
#include "afx/cbutton.h"
#include "orvend_viewer/ui/image_button_logic.h"

// Posted by a radio button to the other members of its group.
constexpr UINT WM_IMAGEBUTTON_UNCHECK = WM_USER + 100;

class CImageButton : public CButton
{
public:
    CImageButton() = default;
    ~CImageButton() override = default;

    // Loads the strip from the program's resources and fits the button to
    // one frame. A strip that cannot be loaded leaves the button as it was
    // and returns FALSE.
    virtual BOOL SetBitmap(UINT nIDResource);
    // The same for a strip made in memory; the button takes ownership (also
    // on failure, when the handle is deleted).
    BOOL SetStrip(HBITMAP hStrip);

    void DrawItem(LPDRAWITEMSTRUCT pDrawItemStruct) override;

    int GetKind() const { return m_nKind; }
    BOOL IsHovering() const { return m_bHover; }

protected:
    void PreSubclassWindow() override;

    afx_msg void OnMouseHover(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg LRESULT OnSetCheck(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetCheck(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnUncheck(WPARAM wParam, LPARAM lParam);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);

    DECLARE_MESSAGE_MAP()

private:
    void CopyFrame(CDC* pDC, int nFrame);
    void UncheckGroup();

    CBitmap m_bmpStrip;
    int m_cxStrip = 0;
    int m_cyStrip = 0;
    int m_cxFrame = 0;
    BOOL m_bHover = FALSE;
    BOOL m_bTracking = FALSE;
    int m_nKind = IMAGEBUTTON_PUSH;
    int m_nCheck = 0;
};
