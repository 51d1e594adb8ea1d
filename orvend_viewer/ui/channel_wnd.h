// One channel's window inside the display control: it has the control paint
// it, shows its channel alone (or the grid again) on a double click, and pans
// the zoomed picture while the mouse is dragged over it. User-interface
// thread only.
#pragma once

#include "afx/cwnd.h"

class CDrawCtrl;

class CChannelWnd : public CWnd
{
public:
    CChannelWnd() = default;

    CDrawCtrl* m_pParent = nullptr; // fetched again on every double click and mouse move
    int m_bSelected = 0;            // the channel chosen to be shown alone
    int m_nChannel = 0;             // 0..19, given by the control
    int m_bDragging = 0;            // between button down and button up
    POINT m_ptLast {};              // last point of a drag, client coordinates

protected:
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // The control this window belongs to, or null when its parent is none.
    CDrawCtrl* FetchParent();
};
