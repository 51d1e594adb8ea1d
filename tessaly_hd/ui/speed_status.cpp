/*
 * Draws the speed indicator into a memory DC and runs its light on one window timer. StartBlink
 * sets the timer at the period SpeedBlinkPeriod gives for the speed, each tick moves the lit place
 * with SpeedNextLit and repaints, and StopBlink or Step kill the timer again; m_bStopped follows
 * whichever of these ran last. Painting fills the background, then draws the three triangles
 * chosen for the direction, with only the one at m_nLit bright.
 */
#include "tessaly_hd/ui/speed_status.h"

#include "afx/cbrush.h"
#include "afx/cpaintdc.h"
#include "afx/cpen.h"
#include "shared/window/mem_dc.h"
#include "tessaly_hd/core/control_rules.h"

namespace
{

constexpr COLORREF kBackground = 0x0D0D0D;
constexpr COLORREF kLit = 0xFFFFFF;
constexpr COLORREF kUnlit = 0x6F6F6F;

void DrawTriangle(CDC* pDC, int nTriangle, COLORREF clr)
{
    const SpeedTriangle& shape = SpeedTriangleShape(nTriangle);
    const POINT points[3] = {{shape.x[0], shape.y[0]}, {shape.x[1], shape.y[1]}, {shape.x[2], shape.y[2]}};
    CPen pen(PS_SOLID, 1, clr);
    CBrush brush(clr);
    CPen* pOldPen = pDC->SelectObject(&pen);
    CBrush* pOldBrush = pDC->SelectObject(&brush);
    pDC->Polygon(points, 3);
    pDC->SelectObject(pOldBrush);
    pDC->SelectObject(pOldPen);
}

} // namespace

IMPLEMENT_DYNAMIC(SpeedStatus, CWnd)

BEGIN_MESSAGE_MAP(SpeedStatus, CWnd)
ON_WM_PAINT()
ON_WM_TIMER()
END_MESSAGE_MAP()

SpeedStatus::~SpeedStatus() = default;

BOOL SpeedStatus::StartBlink(int nSpeed)
{
    const int nPeriod = SpeedBlinkPeriod(nSpeed);
    // A negative period means the speed has no light; the call returns before the timer or
    // m_bStopped is touched.
    if (nPeriod < 0)
        return FALSE;
    const UINT_PTR nTimer = SetTimer(TIMER_SPEED_BLINK, static_cast<UINT>(nPeriod));
    m_bStopped = FALSE;
    return nTimer != 0;
}

void SpeedStatus::StopBlink()
{
    KillTimer(TIMER_SPEED_BLINK);
    m_bStopped = TRUE;
}

void SpeedStatus::Step()
{
    KillTimer(TIMER_SPEED_BLINK);
    // The light moves exactly one place per call, since the timer is already dead when it moves.
    m_nLit = SpeedNextLit(m_nLit);
    m_bStopped = TRUE;
    Invalidate(TRUE);
}

void SpeedStatus::Reset()
{
    m_nLit = 0;
    Invalidate(TRUE);
}

void SpeedStatus::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_SPEED_BLINK)
    {
        m_nLit = SpeedNextLit(m_nLit);
        Invalidate(TRUE);
    }
    Default();
}

void SpeedStatus::OnPaint()
{
    CPaintDC dc(this);
    RECT rcClient;
    GetClientRect(&rcClient);
    cutommem::CMemDC memDC(&dc, &rcClient, FALSE);
    memDC.FillSolidRect(&rcClient, kBackground);
    // Reset's 0 leaves only the background, and so does any place outside 1 to 3.
    if (m_nLit < 1 || m_nLit > 3)
        return;
    const bool bForward = m_nDirection != 0;
    for (int nPlace = 1; nPlace <= 3; ++nPlace)
        DrawTriangle(&memDC, SpeedTriangleAt(bForward, nPlace), nPlace == m_nLit ? kLit : kUnlit);
}
