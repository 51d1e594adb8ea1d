/*
 * A static control that draws a slider from bitmaps: a channel, with an optional active channel
 * shown before the thumb, and a thumb, with an optional active thumb shown while dragging. Any of
 * these can be colour-keyed through a mask. Range, position and the drag flag sit under m_csPos.
 * UpdatePos is the entry for another thread; it yields to a drag in progress and only asks for a
 * repaint. Painting goes through a memory context, with the thumb placed by slider_math from the
 * position. Mouse and key handlers move the position and post WM_SLIDER_MOVING or WM_SLIDER_MOVED
 * to the parent.
 */
#include "shared/window/bitmap_slider.h"

#include "afx/cpaintdc.h"
#include "shared/window/mem_dc.h"

using slider_math::SliderKey;

namespace
{

// Returns false and leaves *pKey untouched for any other key, so OnKeyDown leaves the position
// alone.
bool KeyFromVirtualKey(UINT nChar, SliderKey* pKey)
{
    switch (nChar)
    {
    case VK_PRIOR:
        *pKey = SliderKey::PageUp;
        return true;
    case VK_NEXT:
        *pKey = SliderKey::PageDown;
        return true;
    case VK_END:
        *pKey = SliderKey::End;
        return true;
    case VK_HOME:
        *pKey = SliderKey::Home;
        return true;
    case VK_LEFT:
        *pKey = SliderKey::Left;
        return true;
    case VK_UP:
        *pKey = SliderKey::Up;
        return true;
    case VK_RIGHT:
        *pKey = SliderKey::Right;
        return true;
    case VK_DOWN:
        *pKey = SliderKey::Down;
        return true;
    default:
        return false;
    }
}

// Gives 0×0 for an empty wrapper or a failed query; MakeMask then makes no mask, and OnPaint
// recreates the saved thumb background.
SIZE BitmapSize(const CBitmap& bmp)
{
    BITMAP bm {};
    if (!bmp.GetSafeHandle() || !bmp.GetBitmap(&bm))
        return SIZE {0, 0};
    return SIZE {bm.bmWidth, bm.bmHeight};
}

// Takes a handle into a wrapper; a null handle leaves it empty.
void Adopt(CBitmap& bmp, HBITMAP hBitmap)
{
    // Frees whatever the wrapper held before, so repeated calls free the old GDI object.
    bmp.DeleteObject();
    if (hBitmap)
        bmp.Attach(hBitmap);
}

} // namespace

// The erase, paint, mouse, key, focus and destroy messages go to the handlers below.
BEGIN_MESSAGE_MAP(CBitmapSlider, CStatic)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_GETDLGCODE()
ON_WM_KEYDOWN()
ON_WM_KILLFOCUS()
ON_WM_SETFOCUS()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CBitmapSlider::~CBitmapSlider() = default;

// ---------------------------------------------------------------------------
// Bitmaps

BOOL CBitmapSlider::SetChannelBitmap(UINT nChannelID, UINT nActiveID, BOOL bTransparent, COLORREF clrKey, int xKey,
                                     int yKey)
{
    // A channel ID of 0 removes the channel through the handle form.
    if (nChannelID == 0)
        return SetChannelBitmaps(nullptr, nullptr, bTransparent, clrKey, xKey, yKey);
    // Both are loaded before anything is replaced, so a missing resource
    // leaves the control as it was.
    CBitmap bmpChannel;
    CBitmap bmpActive;
    if (!bmpChannel.LoadBitmap(nChannelID) || (nActiveID != 0 && !bmpActive.LoadBitmap(nActiveID)))
        return FALSE;
    // Detach hands both handles to SetChannelBitmaps, which now owns them. With nActiveID 0 the
    // active wrapper is empty and gives null, meaning no active channel.
    return SetChannelBitmaps(static_cast<HBITMAP>(bmpChannel.Detach()), static_cast<HBITMAP>(bmpActive.Detach()),
                             bTransparent, clrKey, xKey, yKey);
}

BOOL CBitmapSlider::SetThumbBitmap(UINT nThumbID, UINT nActiveID, BOOL bTransparent, COLORREF clrKey, int xKey,
                                   int yKey)
{
    // A thumb ID of 0 removes the thumb, as for the channel.
    if (nThumbID == 0)
        return SetThumbBitmaps(nullptr, nullptr, bTransparent, clrKey, xKey, yKey);
    CBitmap bmpThumb;
    CBitmap bmpActive;
    if (!bmpThumb.LoadBitmap(nThumbID) || (nActiveID != 0 && !bmpActive.LoadBitmap(nActiveID)))
        return FALSE;
    return SetThumbBitmaps(static_cast<HBITMAP>(bmpThumb.Detach()), static_cast<HBITMAP>(bmpActive.Detach()),
                           bTransparent, clrKey, xKey, yKey);
}

BOOL CBitmapSlider::SetChannelBitmaps(HBITMAP hChannel, HBITMAP hActive, BOOL bTransparent, COLORREF clrKey, int xKey,
                                      int yKey)
{
    // The active handle, owned once passed here, is deleted because no channel is left to pair
    // with it.
    if (!hChannel)
    {
        if (hActive)
            ::DeleteObject(hActive);
        ClearChannel();
        return TRUE;
    }
    // Clearing first deletes the old bitmaps and masks, so a keyed channel followed by an unkeyed
    // one keeps no stale mask.
    ClearChannel();
    Adopt(m_bmpChannel, hChannel);
    // MakeMask also darkens the key pixels of the bitmap itself, which the OR in DrawTransparent
    // relies on.
    if (bTransparent)
        MakeMask(&m_bmpChannel, &m_bmpChannelMask, clrKey, xKey, yKey);
    Adopt(m_bmpChannelActive, hActive);
    m_bHasActiveChannel = hActive != nullptr;
    if (m_bHasActiveChannel && bTransparent)
        MakeMask(&m_bmpChannelActive, &m_bmpChannelActiveMask, clrKey, xKey, yKey);

    const SIZE size = BitmapSize(m_bmpChannel);
    m_cxBitmap = size.cx;
    m_cyBitmap = size.cy;
    // The control takes the bitmap's size here; the caller-sized form changes both afterwards.
    m_bCallerSized = FALSE;
    ResizeControl(size.cx, size.cy);
    // Flags are set last, after the bitmaps and sizes they describe.
    m_bChannelKeyed = bTransparent;
    m_bHasChannel = TRUE;
    return TRUE;
}

// The first two ints are not read.
BOOL CBitmapSlider::SetChannelBitmap(int, int, int nWidth, int nHeight, UINT nChannelID, UINT nActiveID,
                                     BOOL bTransparent, COLORREF clrKey, int xKey, int yKey)
{
    if (nChannelID == 0)
        return SetChannelBitmaps(nWidth, nHeight, nullptr, nullptr, bTransparent, clrKey, xKey, yKey);
    CBitmap bmpChannel;
    CBitmap bmpActive;
    if (!bmpChannel.LoadBitmap(nChannelID) || (nActiveID != 0 && !bmpActive.LoadBitmap(nActiveID)))
        return FALSE;
    return SetChannelBitmaps(nWidth, nHeight, static_cast<HBITMAP>(bmpChannel.Detach()),
                             static_cast<HBITMAP>(bmpActive.Detach()), bTransparent, clrKey, xKey, yKey);
}

BOOL CBitmapSlider::SetChannelBitmaps(int nWidth, int nHeight, HBITMAP hChannel, HBITMAP hActive, BOOL bTransparent,
                                      COLORREF clrKey, int xKey, int yKey)
{
    // The plain form sizes the control to the bitmap first, then the caller's size replaces it and
    // m_bCallerSized switches drawing to stretching.
    if (!SetChannelBitmaps(hChannel, hActive, bTransparent, clrKey, xKey, yKey))
        return FALSE;
    // Removing the channel leaves m_bCallerSized and the size as they were.
    if (!hChannel)
        return TRUE;
    m_bCallerSized = TRUE;
    ResizeControl(nWidth, nHeight);
    return TRUE;
}

// Stores the size even before the window exists, so Axis already has it; SWP_NOMOVE keeps the
// window's place.
void CBitmapSlider::ResizeControl(int nWidth, int nHeight)
{
    m_cxControl = nWidth;
    m_cyControl = nHeight;
    if (m_hWnd)
    {
        SetWindowPos(nullptr, 0, 0, nWidth, nHeight, SWP_NOMOVE | SWP_NOZORDER);
        GetClientRect(&m_rcClient);
    }
}

BOOL CBitmapSlider::SetThumbBitmaps(HBITMAP hThumb, HBITMAP hActive, BOOL bTransparent, COLORREF clrKey, int xKey,
                                    int yKey)
{
    // Removing the thumb also drops the saved background and its place, which OnPaint would
    // otherwise copy back.
    if (!hThumb)
    {
        if (hActive)
            ::DeleteObject(hActive);
        ClearThumb();
        m_bmpThumbBack.DeleteObject();
        // The saved background went with its bitmap.
        m_xThumbBack = m_yThumbBack = -1;
        return TRUE;
    }
    ClearThumb();
    Adopt(m_bmpThumb, hThumb);
    if (bTransparent)
        MakeMask(&m_bmpThumb, &m_bmpThumbMask, clrKey, xKey, yKey);
    Adopt(m_bmpThumbActive, hActive);
    m_bHasActiveThumb = hActive != nullptr;
    if (m_bHasActiveThumb && bTransparent)
        MakeMask(&m_bmpThumbActive, &m_bmpThumbActiveMask, clrKey, xKey, yKey);

    const SIZE size = BitmapSize(m_bmpThumb);
    m_cxThumb = size.cx;
    m_cyThumb = size.cy;
    // Without a channel nothing has set the control size, so it is taken from the window.
    if (!m_bHasChannel && m_hWnd)
    {
        GetClientRect(&m_rcClient);
        m_cxControl = m_rcClient.right - m_rcClient.left;
        m_cyControl = m_rcClient.bottom - m_rcClient.top;
    }
    m_bThumbKeyed = bTransparent;
    m_bHasThumb = TRUE;
    return TRUE;
}

void CBitmapSlider::ClearChannel()
{
    m_bHasChannel = FALSE;
    m_bHasActiveChannel = FALSE;
    m_bmpChannel.DeleteObject();
    m_bmpChannelMask.DeleteObject();
    m_bmpChannelActive.DeleteObject();
    m_bmpChannelActiveMask.DeleteObject();
}

void CBitmapSlider::ClearThumb()
{
    m_bHasThumb = FALSE;
    m_bHasActiveThumb = FALSE;
    m_bmpThumb.DeleteObject();
    m_bmpThumbMask.DeleteObject();
    m_bmpThumbActive.DeleteObject();
    m_bmpThumbActiveMask.DeleteObject();
}

// Builds a 1-bit mask the size of the bitmap, with 1 where the pixel equals the key colour, and
// turns those pixels black in the bitmap. A zero-sized bitmap or a failed CreateBitmap leaves the
// mask empty, and DrawTransparent then draws nothing.
void CBitmapSlider::MakeMask(CBitmap* pBitmap, CBitmap* pMask, COLORREF clrKey, int xKey, int yKey)
{
    const SIZE size = BitmapSize(*pBitmap);
    pMask->DeleteObject();
    if (size.cx <= 0 || size.cy <= 0 || !pMask->CreateBitmap(size.cx, size.cy, 1, 1, nullptr))
        return;
    CDC dcImage;
    CDC dcMask;
    if (!dcImage.CreateCompatibleDC(nullptr) || !dcMask.CreateCompatibleDC(nullptr))
        return;
    CBitmap* pOldImage = dcImage.SelectObject(pBitmap);
    CBitmap* pOldMask = dcMask.SelectObject(pMask);
    // The key colour may instead come from a pixel of the image at (xKey, yKey).
    if (clrKey == kSliderKeyFromPixel)
        clrKey = dcImage.GetPixel(xKey, yKey);
    // Colour to monochrome: the background colour becomes 1, all else 0.
    dcImage.SetBkColor(clrKey);
    dcMask.BitBlt(0, 0, size.cx, size.cy, &dcImage, 0, 0, SRCCOPY);
    // Monochrome to colour: 1 takes the background colour (black), 0 the
    // text colour (white); ANDed in, the key pixels turn black and the rest
    // stay, ready to be ORed over a background the mask has cut out.
    dcImage.SetTextColor(RGB(255, 255, 255));
    dcImage.SetBkColor(RGB(0, 0, 0));
    dcImage.BitBlt(0, 0, size.cx, size.cy, &dcMask, 0, 0, SRCAND);
    dcImage.SelectObject(pOldImage);
    dcMask.SelectObject(pOldMask);
}

// Draws in two passes with no stretching. AND with the mask keeps the target where the mask is 1
// and blacks it out elsewhere. OR with the source then adds the image, whose key pixels MakeMask
// turned black and so change nothing.
void CBitmapSlider::DrawTransparent(CDC* pDC, int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                                    CBitmap* pMask)
{
    CDC dcMask;
    if (!pMask->GetSafeHandle() || !dcMask.CreateCompatibleDC(pDC))
        return;
    CBitmap* pOldMask = dcMask.SelectObject(pMask);
    // The mask's 1 bits become the background colour: white keeps the target.
    const COLORREF clrOldText = pDC->SetTextColor(RGB(0, 0, 0));
    const COLORREF clrOldBk = pDC->SetBkColor(RGB(255, 255, 255));
    pDC->BitBlt(x, y, nWidth, nHeight, &dcMask, xSrc, ySrc, SRCAND);
    pDC->BitBlt(x, y, nWidth, nHeight, pSrcDC, xSrc, ySrc, SRCPAINT);
    pDC->SetTextColor(clrOldText);
    pDC->SetBkColor(clrOldBk);
    dcMask.SelectObject(pOldMask);
}

void CBitmapSlider::DrawBitmap(CDC* pDC, int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                               CBitmap* pMask, BOOL bTransparent)
{
    if (bTransparent)
        DrawTransparent(pDC, x, y, nWidth, nHeight, pSrcDC, xSrc, ySrc, pMask);
    else
        pDC->BitBlt(x, y, nWidth, nHeight, pSrcDC, xSrc, ySrc, SRCCOPY);
}

// Zero or negative destination sizes, which SplitChannel can produce, draw nothing. A transparent
// part is copied 1:1 at the destination size, and an opaque one is stretched from the source size.
void CBitmapSlider::DrawBitmap(CDC* pDC, int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                               int nSrcWidth, int nSrcHeight, CBitmap* pMask, BOOL bTransparent)
{
    if (nWidth <= 0 || nHeight <= 0)
        return;
    if (bTransparent)
        DrawTransparent(pDC, x, y, nWidth, nHeight, pSrcDC, xSrc, ySrc, pMask);
    else if (nSrcWidth > 0 && nSrcHeight > 0)
        pDC->StretchBlt(x, y, nWidth, nHeight, pSrcDC, xSrc, ySrc, nSrcWidth, nSrcHeight, SRCCOPY);
}

// Stretches the whole channel bitmap onto the given rectangle.
void CBitmapSlider::DrawChannel(CDC* pDC, int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                                CBitmap* pMask, BOOL bTransparent)
{
    DrawBitmap(pDC, x, y, nWidth, nHeight, pSrcDC, xSrc, ySrc, static_cast<int>(m_cxBitmap),
               static_cast<int>(m_cyBitmap), pMask, bTransparent);
}

// ---------------------------------------------------------------------------
// Range and position

void CBitmapSlider::SetMax(uint64_t nMax, BOOL bRedraw)
{
    {
        // The lock is released before Invalidate, so painting never waits on it here.
        CSingleLock lock(m_csPos);
        m_nRangeMax = nMax;
    }
    if (bRedraw && m_hWnd)
        Invalidate(TRUE);
}

void CBitmapSlider::SetMin(uint64_t nMin, BOOL bRedraw)
{
    {
        CSingleLock lock(m_csPos);
        m_nRangeMin = nMin;
    }
    if (bRedraw && m_hWnd)
        Invalidate(TRUE);
}

// Each bound is stored under its own hold; only a caller-sized slider has a maximum of 0 lifted to
// 1.
void CBitmapSlider::SetRange(uint64_t nMin, uint64_t nMax, BOOL bRedraw)
{
    SetMin(nMin, FALSE);
    SetMax(m_bCallerSized ? slider_math::NonZeroMax(nMax) : nMax, bRedraw);
}

// A range that stays empty or inverted after lifting the maximum is ignored. Otherwise the
// position restarts at the minimum and the slider repaints; the third argument is not read.
void CBitmapSlider::InitRange(uint64_t nMin, uint64_t nMax, BOOL)
{
    nMax = slider_math::NonZeroMax(nMax);
    if (nMin >= nMax)
        return;
    {
        CSingleLock lock(m_csPos);
        m_nRangeMin = nMin;
        m_nRangeMax = nMax;
    }
    SetPos(nMin);
}

uint64_t CBitmapSlider::GetMax() const
{
    return Range().nMax;
}

uint64_t CBitmapSlider::GetMin() const
{
    return Range().nMin;
}

// Both bounds are read in one hold, so a conversion never mixes an old bound with a new one.
slider_math::SliderRange CBitmapSlider::Range() const
{
    CSingleLock lock(m_csPos);
    return {m_nRangeMin, m_nRangeMax};
}

// The position is stored clamped, so GetPos always lies within the range in force when it was set.
void CBitmapSlider::SetPos(uint64_t nPos)
{
    {
        CSingleLock lock(m_csPos);
        m_nPosition = slider_math::ClampPos(nPos, {m_nRangeMin, m_nRangeMax});
    }
    // A null window would invalidate every window on the desktop.
    if (m_hWnd)
        Invalidate(TRUE);
}

uint64_t CBitmapSlider::GetPos() const
{
    CSingleLock lock(m_csPos);
    return m_nPosition;
}

bool CBitmapSlider::IsDragging() const
{
    CSingleLock lock(m_csPos);
    return m_bDragging != FALSE;
}

// Meant for a thread other than the window's.
void CBitmapSlider::UpdatePos(uint64_t nPos)
{
    {
        // The drag flag is tested and the position stored in one hold: a
        // drag that began is never overwritten by a report read before it.
        CSingleLock lock(m_csPos);
        if (m_bDragging)
            return;
        m_nPosition = slider_math::ClampPos(nPos, {m_nRangeMin, m_nRangeMax});
    }
    // Only a repaint request crosses threads; the user-interface thread
    // paints.
    const HWND hWnd = m_hWnd;
    if (hWnd)
        ::InvalidateRect(hWnd, nullptr, TRUE);
}

// Moves and resizes the window, turns the focus rectangle off, and lifts a maximum of 0 to 1.
// SetPos(GetPos()) then re-clamps the position to the range and repaints.
void CBitmapSlider::SetBounds(int x, int y, int nWidth, int nHeight)
{
    m_cxControl = nWidth;
    m_cyControl = nHeight;
    if (m_hWnd)
    {
        SetWindowPos(nullptr, x, y, nWidth, nHeight, SWP_NOZORDER);
        GetClientRect(&m_rcClient);
    }
    m_bShowFocusRect = FALSE;
    {
        CSingleLock lock(m_csPos);
        m_nRangeMax = slider_math::NonZeroMax(m_nRangeMax);
    }
    SetPos(GetPos());
}

void CBitmapSlider::EnableFocusRect(BOOL bEnable, BOOL bRedraw)
{
    m_bShowFocusRect = bEnable;
    if (bRedraw && m_hWnd)
        Invalidate(TRUE);
}

// The control's own length along the slider's axis, with the margins and thumb size on that side.
slider_math::SliderAxis CBitmapSlider::Axis() const
{
    slider_math::SliderAxis axis;
    if (m_bVertical)
    {
        axis.nNearMargin = m_nMarginTop;
        axis.nFarMargin = m_nMarginBottom;
        axis.nThumbSize = m_cyThumb;
        axis.nControlSize = m_cyControl;
    }
    else
    {
        axis.nNearMargin = m_nMarginLeft;
        axis.nFarMargin = m_nMarginRight;
        axis.nThumbSize = m_cxThumb;
        axis.nControlSize = m_cxControl;
    }
    return axis;
}

// The same margins and thumb over the bitmap's length, giving the thumb's place in an unstretched
// channel bitmap.
slider_math::SliderAxis CBitmapSlider::BitmapAxis() const
{
    slider_math::SliderAxis axis = Axis();
    axis.nControlSize = m_bVertical ? m_cyBitmap : m_cxBitmap;
    return axis;
}

// The thumb centre's pixel on the control, moved to the middle when the track has no room.
int64_t CBitmapSlider::PosToPixel(uint64_t nPos) const
{
    const slider_math::SliderAxis axis = Axis();
    return slider_math::ThumbCentre(slider_math::PosToPixel(nPos, Range(), axis), axis);
}

int64_t CBitmapSlider::PosToBitmapPixel(uint64_t nPos) const
{
    const slider_math::SliderAxis axis = BitmapAxis();
    return slider_math::ThumbCentre(slider_math::PosToPixel(nPos, Range(), axis), axis);
}

// Takes no ThumbCentre, since a pixel off the track maps to an end of the range.
uint64_t CBitmapSlider::PixelToPos(int64_t nPixel) const
{
    return slider_math::PixelToPos(nPixel, Range(), Axis());
}

// Posted, not sent, so the parent handles it later; wParam is the control ID and lParam the low 32
// bits of the position.
void CBitmapSlider::NotifyParent(UINT nMessage)
{
    // Without a parent the message goes to the thread's queue.
    ::PostMessageW(::GetParent(m_hWnd), nMessage, static_cast<WPARAM>(GetDlgCtrlID()),
                   static_cast<LPARAM>(slider_math::NotifiedPos(GetPos())));
}

// ---------------------------------------------------------------------------
// Painting

BOOL CBitmapSlider::OnEraseBkgnd(CDC*)
{
    // Nothing is erased here; OnPaint draws the whole client area through the memory context.
    return TRUE;
}

// Order matters: wipe the old focus rectangle, draw the channel, restore the area under the old
// thumb, apply the stretched channel, save the area under the new thumb and draw it, then draw the
// focus rectangle. The saved-area steps apply only when the channel is keyed or missing, the cases
// whose comments treat the picture as starting from what was last shown.
void CBitmapSlider::OnPaint()
{
    CPaintDC dc(this);
    // A stretched channel follows the window's current width at each paint.
    if (m_bStretchChannel)
    {
        GetClientRect(&m_rcClient);
        m_cxControl = m_rcClient.right - m_rcClient.left;
    }
    cutommem::CMemDC memDC(&dc, &m_rcClient, m_bChannelKeyed);
    CDC dcBitmap;
    if (!dcBitmap.CreateCompatibleDC(&memDC))
        return;
    // Every bitmap goes in and out of this one context; the original comes
    // back before it is deleted.
    const HGDIOBJ hOriginal = ::GetCurrentObject(dcBitmap, OBJ_BITMAP);

    if (m_bFocusRectShown && (m_bChannelKeyed || !m_bHasChannel))
    {
        // The screen copy still holds the last focus rectangle: XOR it away.
        memDC.DrawFocusRect(&m_rcClient);
        m_bFocusRectShown = FALSE;
    }

    // One reading of the position for the whole picture: the reading thread
    // may move it meanwhile, and its invalidation brings the next paint.
    const uint64_t nPos = GetPos();
    const int64_t nPixel = PosToPixel(nPos);
    if (m_bHasChannel)
        PaintChannel(&memDC, &dcBitmap, nPixel, nPos);

    const int cxThumb = static_cast<int>(m_cxThumb);
    const int cyThumb = static_cast<int>(m_cyThumb);
    // Puts back what lay under the thumb at the last paint, then marks nothing saved until the
    // steps below save again.
    if (m_xThumbBack != -1 && m_bmpThumbBack.GetSafeHandle())
    {
        dcBitmap.SelectObject(&m_bmpThumbBack);
        memDC.BitBlt(static_cast<int>(m_xThumbBack), static_cast<int>(m_yThumbBack), cxThumb, cyThumb, &dcBitmap, 0, 0,
                     SRCCOPY);
    }
    m_xThumbBack = -1;

    if (m_bStretchChannel && m_bHasChannel)
    {
        // Covers what the channel step drew: a stretched slider shows the
        // plain channel only.
        dcBitmap.SelectObject(&m_bmpChannel);
        memDC.StretchBlt(0, 0, static_cast<int>(m_cxControl), static_cast<int>(m_cyControl), &dcBitmap, 0, 0,
                         static_cast<int>(m_cxBitmap), static_cast<int>(m_cyBitmap), SRCCOPY);
    }

    // A disabled slider shows no thumb.
    if (m_bHasThumb && m_bEnabled)
    {
        // The active thumb appears only while dragging, and only if one was set.
        const bool bActive = m_bHasActiveThumb && IsDragging();
        // The thumb's corner is its centre less half its size along the axis; across the axis it
        // sits at the left or top margin.
        const int64_t x = m_bVertical ? m_nMarginLeft : nPixel - m_cxThumb / 2;
        const int64_t y = m_bVertical ? nPixel - m_cyThumb / 2 : m_nMarginTop;
        if (m_bChannelKeyed || !m_bHasChannel)
        {
            // The next paint starts from the screen again, thumb included:
            // keep what lies under it to take the old thumb away.
            const SIZE saved = BitmapSize(m_bmpThumbBack);
            // The saved area is recreated only when the thumb size changes.
            if (saved.cx != cxThumb || saved.cy != cyThumb)
            {
                m_bmpThumbBack.DeleteObject();
                m_bmpThumbBack.CreateCompatibleBitmap(&dc, cxThumb, cyThumb);
            }
            if (m_bmpThumbBack.GetSafeHandle())
            {
                dcBitmap.SelectObject(&m_bmpThumbBack);
                // Copied before the thumb is drawn, so it holds the area without the thumb.
                dcBitmap.BitBlt(0, 0, cxThumb, cyThumb, &memDC, static_cast<int>(x), static_cast<int>(y), SRCCOPY);
                m_xThumbBack = x;
                m_yThumbBack = y;
            }
        }
        dcBitmap.SelectObject(bActive ? &m_bmpThumbActive : &m_bmpThumb);
        DrawBitmap(&memDC, static_cast<int>(x), static_cast<int>(y), cxThumb, cyThumb, &dcBitmap, 0, 0,
                   bActive ? &m_bmpThumbActiveMask : &m_bmpThumbMask, m_bThumbKeyed);
    }

    // m_bFocusRectShown records the XOR rectangle so the next paint can wipe it first.
    if (m_bShowFocusRect && m_bHasFocus && m_bEnabled)
    {
        memDC.DrawFocusRect(&m_rcClient);
        m_bFocusRectShown = TRUE;
    }
    ::SelectObject(dcBitmap, hOriginal);
}

// Three cases. Without an active channel, or while disabled, the whole channel is drawn. A
// caller-sized slider stretches two parts split by SplitChannel. Otherwise bitmap and control
// share the same size, so one pixel splits both.
void CBitmapSlider::PaintChannel(CDC* pDC, CDC* pBitmapDC, int64_t nPixel, uint64_t nPos)
{
    const int cx = static_cast<int>(m_cxControl);
    const int cy = static_cast<int>(m_cyControl);
    if (!m_bHasActiveChannel || !m_bEnabled)
    {
        pBitmapDC->SelectObject(&m_bmpChannel);
        if (m_bCallerSized)
            DrawChannel(pDC, 0, 0, cx, cy, pBitmapDC, 0, 0, &m_bmpChannelMask, m_bChannelKeyed);
        else
            DrawBitmap(pDC, 0, 0, cx, cy, pBitmapDC, 0, 0, &m_bmpChannelMask, m_bChannelKeyed);
        return;
    }
    if (m_bCallerSized)
    {
        // The bitmap's part beyond the thumb's place in it onto the control's
        // part beyond the thumb, and the active bitmap's part before it onto
        // the rest.
        const slider_math::ChannelSplit split = slider_math::SplitChannel(
            nPixel, PosToBitmapPixel(nPos), m_cxControl, m_cyControl, m_cxBitmap, m_cyBitmap, m_bVertical != FALSE);
        pBitmapDC->SelectObject(&m_bmpChannel);
        DrawBitmap(pDC, static_cast<int>(split.rest.dst.x), static_cast<int>(split.rest.dst.y),
                   static_cast<int>(split.rest.dst.cx), static_cast<int>(split.rest.dst.cy), pBitmapDC,
                   static_cast<int>(split.rest.src.x), static_cast<int>(split.rest.src.y),
                   static_cast<int>(split.rest.src.cx), static_cast<int>(split.rest.src.cy), &m_bmpChannelMask,
                   m_bChannelKeyed);
        pBitmapDC->SelectObject(&m_bmpChannelActive);
        DrawBitmap(pDC, static_cast<int>(split.active.dst.x), static_cast<int>(split.active.dst.y),
                   static_cast<int>(split.active.dst.cx), static_cast<int>(split.active.dst.cy), pBitmapDC,
                   static_cast<int>(split.active.src.x), static_cast<int>(split.active.src.y),
                   static_cast<int>(split.active.src.cx), static_cast<int>(split.active.src.cy),
                   &m_bmpChannelActiveMask, m_bChannelKeyed);
        return;
    }
    // Example: horizontal, cx 100, p 40; the channel covers x 40..100 from bitmap x 40, and the
    // active channel covers 0..40.
    const int p = static_cast<int>(nPixel);
    pBitmapDC->SelectObject(&m_bmpChannel);
    if (m_bVertical)
        DrawBitmap(pDC, 0, p, cx, cy - p, pBitmapDC, 0, p, &m_bmpChannelMask, m_bChannelKeyed);
    else
        DrawBitmap(pDC, p, 0, cx - p, cy, pBitmapDC, p, 0, &m_bmpChannelMask, m_bChannelKeyed);
    pBitmapDC->SelectObject(&m_bmpChannelActive);
    if (m_bVertical)
        DrawBitmap(pDC, 0, 0, cx, p, pBitmapDC, 0, 0, &m_bmpChannelActiveMask, m_bChannelKeyed);
    else
        DrawBitmap(pDC, 0, 0, p, cy, pBitmapDC, 0, 0, &m_bmpChannelActiveMask, m_bChannelKeyed);
}

// ---------------------------------------------------------------------------
// Mouse and keys

void CBitmapSlider::OnLButtonDown(UINT, CPoint point)
{
    if (!m_bEnabled)
        return;
    // Capture keeps mouse messages coming while the pointer leaves the control during the drag.
    SetCapture();
    SetFocus();
    uint64_t nPos;
    {
        // From here on the engine's reports leave the position alone.
        CSingleLock lock(m_csPos);
        // Set under the lock, so UpdatePos stops replacing the position from this point on.
        m_bDragging = TRUE;
        nPos = m_nPosition;
    }
    const int64_t nMouse = m_bVertical ? point.y : point.x;
    const int64_t nThumbSize = m_bVertical ? m_cyThumb : m_cxThumb;
    // Uses the position read in the same hold as the flag.
    m_nGrabOffset = slider_math::GrabOffset(nMouse, PosToPixel(nPos), nThumbSize);
    // A press beside the thumb moves it to the mouse at once.
    TrackMouse(point);
    Invalidate(TRUE);
    Default();
}

void CBitmapSlider::OnMouseMove(UINT, CPoint point)
{
    // Moves without a press that began here do nothing.
    if (!IsDragging() || !m_bEnabled)
        return;
    TrackMouse(point);
    Default();
}

// Turns a mouse point into a new position. When the thumb's pixel would not change, nothing is
// stored or posted. Example: a thumb at 55 and a mouse still mapping to 55 gives no
// WM_SLIDER_MOVING.
void CBitmapSlider::TrackMouse(CPoint point)
{
    // Signed: a captured mouse left of or above the control has a negative
    // coordinate, which clamps to the track's start.
    const int64_t nMouse = m_bVertical ? point.y : point.x;
    const slider_math::SliderAxis axis = Axis();
    const int64_t nPixel =
        slider_math::ThumbCentre(slider_math::DragPixel(nMouse, m_nGrabOffset, axis, m_bVertical != FALSE), axis);
    if (nPixel == PosToPixel(GetPos()))
        return;
    // The pixel becomes a position through the same mapping used for drawing, so the thumb settles
    // on or just before the mouse.
    SetPos(PixelToPos(nPixel));
    NotifyParent(WM_SLIDER_MOVING);
}

void CBitmapSlider::OnLButtonUp(UINT, CPoint)
{
    if (!m_bEnabled)
        return;
    ReleaseCapture();
    {
        CSingleLock lock(m_csPos);
        // Clearing the flag lets UpdatePos store reports again.
        m_bDragging = FALSE;
    }
    Invalidate(TRUE);
    // Reports the final position once per release.
    NotifyParent(WM_SLIDER_MOVED);
    Default();
}

UINT CBitmapSlider::OnGetDlgCode()
{
    // While Tab is held the default answer applies, so the dialog can move focus on; otherwise the
    // control keeps the arrow keys.
    if (::GetKeyState(VK_TAB) < 0)
        return static_cast<UINT>(Default());
    return DLGC_WANTARROWS;
}

void CBitmapSlider::OnKeyDown(UINT nChar, UINT, UINT)
{
    if (!m_bEnabled)
        return;
    SliderKey key;
    if (KeyFromVirtualKey(nChar, &key))
    {
        // One position read, moved by the key, stored clamped; every mapped key posts
        // WM_SLIDER_MOVED, even when the position stays the same.
        SetPos(slider_math::KeyTarget(key, GetPos(), m_nPageSize, Range()));
        NotifyParent(WM_SLIDER_MOVED);
    }
    Default();
}

void CBitmapSlider::OnSetFocus(CWnd* pOldWnd)
{
    CStatic::OnSetFocus(pOldWnd);
    // The flag drives the focus rectangle in OnPaint.
    m_bHasFocus = TRUE;
    Invalidate(TRUE);
}

void CBitmapSlider::OnKillFocus(CWnd* pNewWnd)
{
    CStatic::OnKillFocus(pNewWnd);
    m_bHasFocus = FALSE;
    Invalidate(TRUE);
}

// Frees every bitmap and mask, and forgets the saved thumb area along with its bitmap.
void CBitmapSlider::OnDestroy()
{
    CStatic::OnDestroy();
    ClearChannel();
    ClearThumb();
    m_bmpThumbBack.DeleteObject();
    m_xThumbBack = m_yThumbBack = -1;
}
