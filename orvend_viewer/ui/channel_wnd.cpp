#include "orvend_viewer/ui/channel_wnd.h"

#include "afx/cpaintdc.h"
#include "orvend_viewer/ui/draw_ctrl.h"
#include "orvend_viewer/ui/viewer_messages.h"

BEGIN_MESSAGE_MAP(CChannelWnd, CWnd)
ON_WM_LBUTTONDBLCLK()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CDrawCtrl* CChannelWnd::FetchParent()
{
    m_pParent = dynamic_cast<CDrawCtrl*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
    return m_pParent;
}

void CChannelWnd::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    CDrawCtrl* pDraw = FetchParent();
    if (!pDraw)
    {
        CWnd::OnLButtonDblClk(nFlags, point);
        return;
    }
    // A camera is always shown alone.
    if (IsIpCameraType(pDraw->m_nDeviceType))
        return;

    // One window selected at most: a division button ends a single view
    // without touching the selection, and the layout shows the first window
    // selected, so a stale one would win over the window clicked. A
    // single-channel backup's layout selects its channel again.
    const bool bShowAlone = !pDraw->m_bSingle;
    for (CChannelWnd& wnd : pDraw->m_ChannelWnd)
        wnd.m_bSelected = 0;
    m_bSelected = bShowAlone ? 1 : 0;
    pDraw->m_bSingle = bShowAlone ? 1 : 0;
    pDraw->EndZoom();
    pDraw->SendMessage(WM_SIZE, 0, 0);
    CWnd::OnLButtonDblClk(nFlags, point);
}

void CChannelWnd::OnPaint()
{
    {
        CPaintDC dc(this);
    }
    if (const HWND hParent = ::GetParent(m_hWnd))
        ::SendMessageW(hParent, WM_CHANNEL_REPAINT, 0, m_nChannel);
}

void CChannelWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    SetCapture();
    m_ptLast = point;
    m_bDragging = 1;
    CWnd::OnLButtonDown(nFlags, point);
}

void CChannelWnd::OnLButtonUp(UINT, CPoint)
{
    ReleaseCapture();
    m_bDragging = 0;
}

void CChannelWnd::OnMouseMove(UINT nFlags, CPoint point)
{
    CDrawCtrl* pDraw = FetchParent();
    if (pDraw && m_bSelected && m_bDragging && pDraw->GetZoom().nLevel != 0)
    {
        pDraw->PanZoom(point.x - m_ptLast.x, point.y - m_ptLast.y);
        m_ptLast = point;
        // Repainted through the control, from the moved source rectangle.
        RECT rc {};
        GetClientRect(&rc);
        InvalidateRect(&rc, TRUE);
    }
    CWnd::OnMouseMove(nFlags, point);
}
