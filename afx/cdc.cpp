/*
 * Forwards the device-context calls to GDI on m_hDC. The destructor deletes whatever DC is still
 * held. Objects returned by selection come from the thread's table of temporary wrappers, which is
 * keyed by handle.
 */
#include "afx/cdc.h"

#include "afx/afx_handle.h"
#include "afx/afx_thread_state.h"
#include "afx/cbitmap.h"
#include "afx/cbrush.h"
#include "afx/cfont.h"
#include "afx/cpen.h"

// Runs after any derived destructor, so a DC that a subclass got from ::GetDC must be released and
// detached there, not deleted here.
CDC::~CDC()
{
    DeleteDC();
}

CDC* CDC::FromHandle(HDC hDC)
{
    return AfxTempDC(hDC);
}

BOOL CDC::Attach(HDC hDC)
{
    return AfxAttachHandle(m_hDC, hDC);
}

HDC CDC::Detach()
{
    return AfxDetachHandle(m_hDC);
}

// Returns FALSE when no DC is held; otherwise the DC is detached and handed to ::DeleteDC, whose
// result is returned.
BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    return ::DeleteDC(Detach());
}

// A null pDC gives a memory DC compatible with the screen.
BOOL CDC::CreateCompatibleDC(CDC* pDC)
{
    return Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr));
}

// Selecting the same few objects again reuses the same wrappers. A failed ::SelectObject returns
// null, which maps to a null pointer.
CGdiObject* CDC::SelectObject(CGdiObject* pObject)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, pObject->m_hObject));
}

CPen* CDC::SelectObject(CPen* pPen)
{
    return CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pPen->m_hObject)));
}

CBrush* CDC::SelectObject(CBrush* pBrush)
{
    return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, pBrush->m_hObject)));
}

CFont* CDC::SelectObject(CFont* pFont)
{
    return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, pFont->m_hObject)));
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap)
{
    return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, pBitmap->m_hObject)));
}

CGdiObject* CDC::SelectStockObject(int nIndex)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(nIndex)));
}

// Returns the previous origin; because pt starts zeroed, a failed call returns (0,0).
CPoint CDC::SetWindowOrg(int x, int y)
{
    POINT pt {};
    ::SetWindowOrgEx(m_hDC, x, y, &pt);
    return pt;
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    POINT pt {};
    ::SetViewportOrgEx(m_hDC, x, y, &pt);
    return pt;
}

CSize CDC::SetWindowExt(int cx, int cy)
{
    SIZE size {};
    ::SetWindowExtEx(m_hDC, cx, cy, &size);
    return size;
}

CSize CDC::SetViewportExt(int cx, int cy)
{
    SIZE size {};
    ::SetViewportExtEx(m_hDC, cx, cy, &size);
    return size;
}

CSize CDC::GetWindowExt() const
{
    SIZE size {};
    ::GetWindowExtEx(m_hDC, &size);
    return size;
}

CSize CDC::GetViewportExt() const
{
    SIZE size {};
    ::GetViewportExtEx(m_hDC, &size);
    return size;
}

// ExtTextOut with ETO_OPAQUE and no characters paints only the rectangle, in the background colour
// just set.
void CDC::FillSolidRect(LPCRECT pRect, COLORREF crColor)
{
    ::SetBkColor(m_hDC, crColor);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, pRect, nullptr, 0, nullptr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF crColor)
{
    // For example, (10, 20, 30, 5) becomes the rectangle 10,20 to 40,25, with the right and bottom
    // edges excluded as GDI uses them.
    const RECT rc = {x, y, x + cx, y + cy};
    FillSolidRect(&rc, crColor);
}

void CDC::FillRect(LPCRECT pRect, CBrush* pBrush)
{
    ::FillRect(m_hDC, pRect, static_cast<HBRUSH>(pBrush->m_hObject));
}

void CDC::FrameRect(LPCRECT pRect, CBrush* pBrush)
{
    ::FrameRect(m_hDC, pRect, static_cast<HBRUSH>(pBrush->m_hObject));
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT pt {};
    ::MoveToEx(m_hDC, x, y, &pt);
    return pt;
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop)
{
    // A null source suits raster operations that use no source, such as PATCOPY.
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, dwRop);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop)
{
    return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, nSrcWidth,
                        nSrcHeight, dwRop);
}

// An nCount of -1 takes pszString as null-terminated.
int CDC::DrawText(LPCWSTR pszString, int nCount, LPRECT pRect, UINT nFormat)
{
    return ::DrawTextW(m_hDC, pszString, nCount, pRect, nFormat);
}

CSize CDC::GetTextExtent(LPCWSTR pszString, int nCount) const
{
    SIZE size {};
    ::GetTextExtentPoint32W(m_hDC, pszString, nCount, &size);
    return size;
}
