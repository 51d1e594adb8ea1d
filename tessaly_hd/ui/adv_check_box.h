// An owner-drawn check box: two or three states, or radio behaviour, drawn
// from a strip of 14-pixel images or, without one, as a box with a tick and
// a hover frame, with its caption beside it. A radio control unchecks the
// other radio CAdvCheckBox controls of its dialog group.
//
// Everything runs on the user-interface thread.
#pragma once

#include "afx/cbutton.h"
#include "afx/cstring.h"

#include <commctrl.h>

class CAdvCheckBox : public CButton
{
    DECLARE_DYNAMIC(CAdvCheckBox)

public:
    CAdvCheckBox();
    ~CAdvCheckBox() override;

    // The image strip from the window's instance; a missing resource leaves
    // the control without one, so that it draws the box itself.
    void SetBitmap(UINT nResourceID);
    void SetCaption(CString strCaption);
    int GetCheck() const { return m_nState; }
    bool IsRadio() const { return m_bRadio != 0; }
    bool IsThreeState() const { return m_bThreeState != 0; }
    bool IsHovering() const { return m_bHover != 0; }
    bool HasImageList() const { return m_hImageList != nullptr; }
    // The strip image the control draws now.
    int CurrentImage() const;
    // Clears the state of a radio control unchecked by another one.
    void Uncheck();

    void DrawItem(LPDRAWITEMSTRUCT pDrawItemStruct) override;

protected:
    void PreSubclassWindow() override;

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseHover(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();

    DECLARE_MESSAGE_MAP()

private:
    void UncheckGroup();
    void DrawBox(CDC* pDC, RECT rcBox);
    void DrawHoverFrame(CDC* pDC, const RECT& rcBox);
    void DrawTick(CDC* pDC, const RECT& rcBox);

    COLORREF m_clrBorder;
    COLORREF m_clrTick = 0x21A121;
    HIMAGELIST m_hImageList = nullptr;
    int m_bPressed = 0;
    int m_bHover = 0;
    int m_nState = 0;
    int m_bThreeState = 0;
    int m_bRadio = 0;
    int m_bCheckBox = 0;
    CString m_strCaption;
};
