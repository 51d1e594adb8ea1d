/*
 * The constructor makes an off-screen context and bitmap sized to the area in device pixels,
 * copies the target's mapping so logical coordinates match, and seeds the bitmap; the destructor
 * blits it back and frees it. For a printer the object borrows the target's handle, so drawing
 * lands directly and the destructor only detaches.
 */
#include "shared/window/mem_dc.h"

namespace cutommem
{

CMemDC::CMemDC(CDC* pDC, const RECT* pRect, BOOL bCopyBackground)
    : m_pTargetDC(pDC), m_bOffscreen(pDC->GetDeviceCaps(TECHNOLOGY) != DT_RASPRINTER)
{
    if (pRect)
        m_rcArea = *pRect;
    else
        pDC->GetClipBox(&m_rcArea);

    if (m_bOffscreen)
    {
        CreateCompatibleDC(pDC);
        CRect rcDevice(m_rcArea);
        // The bitmap is sized in device pixels, so the logical area is converted first, then
        // turned back and used as the window origin so its top-left falls on the bitmap's corner.
        pDC->LPtoDP(rcDevice);
        // A zero-sized bitmap cannot be made; an empty area still gets a
        // pixel so that drawing on this context stays harmless.
        const int cx = rcDevice.Width() > 0 ? rcDevice.Width() : 1;
        const int cy = rcDevice.Height() > 0 ? rcDevice.Height() : 1;
        m_bmpMem.CreateCompatibleBitmap(pDC, cx, cy);
        m_pOldBitmap = SelectObject(&m_bmpMem);
        SetMapMode(pDC->GetMapMode());
        const CSize windowExt = pDC->GetWindowExt();
        const CSize viewportExt = pDC->GetViewportExt();
        SetWindowExt(windowExt.cx, windowExt.cy);
        SetViewportExt(viewportExt.cx, viewportExt.cy);
        pDC->DPtoLP(rcDevice);
        m_rcArea = rcDevice;
        SetWindowOrg(m_rcArea.left, m_rcArea.top);
    }
    else
    {
        m_hDC = pDC->m_hDC;
    }

    const CRect rcArea(m_rcArea);
    if (bCopyBackground)
        BitBlt(rcArea.left, rcArea.top, rcArea.Width(), rcArea.Height(), m_pTargetDC, rcArea.left, rcArea.top, SRCCOPY);
    else
        FillSolidRect(rcArea, m_pTargetDC->GetBkColor());
}

CMemDC::~CMemDC()
{
    if (m_bOffscreen)
    {
        const CRect rcArea(m_rcArea);
        m_pTargetDC->BitBlt(rcArea.left, rcArea.top, rcArea.Width(), rcArea.Height(), this, rcArea.left, rcArea.top,
                            SRCCOPY);
        // Puts the first bitmap back so m_bmpMem is no longer selected when deleted below.
        if (m_pOldBitmap)
            ::SelectObject(m_hDC, m_pOldBitmap->m_hObject);
    }
    else
    {
        // Borrowed from the target: it is the target's to delete.
        Detach();
    }
    m_bmpMem.DeleteObject();
    DeleteDC();
}

} // namespace cutommem
