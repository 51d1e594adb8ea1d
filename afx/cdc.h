// A device context in the manner of the framework's CDC. The object owns the
// DC it holds and deletes it at destruction (CreateCompatibleDC); Attach /
// Detach lend one in and take it back out. The paint, client and window DCs
// derive from it and release their DC the way it was got.
#pragma once

#include "afx/afx_windows.h"
#include "afx/cpoint.h"
#include "afx/crect.h"
#include "afx/csize.h"
#include "afx/cstring.h"

class CBitmap;
class CBrush;
class CFont;
class CGdiObject;
class CPen;

class CDC
{
public:
    CDC() = default;
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // A wrapper for a DC no object owns; good for the current message only.
    static CDC* FromHandle(HDC hDC);

    BOOL Attach(HDC hDC);
    HDC Detach();
    BOOL DeleteDC();
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    BOOL CreateCompatibleDC(CDC* pDC);
    int GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hDC, nIndex); }
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }

    // Selection returns the object selected before, as a temporary wrapper.
    CGdiObject* SelectObject(CGdiObject* pObject);
    CPen* SelectObject(CPen* pPen);
    CBrush* SelectObject(CBrush* pBrush);
    CFont* SelectObject(CFont* pFont);
    CBitmap* SelectObject(CBitmap* pBitmap);
    CGdiObject* SelectStockObject(int nIndex);

    COLORREF SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    int SetStretchBltMode(int nStretchMode) { return ::SetStretchBltMode(m_hDC, nStretchMode); }

    int SetMapMode(int nMapMode) { return ::SetMapMode(m_hDC, nMapMode); }
    int GetMapMode() const { return ::GetMapMode(m_hDC); }
    CPoint SetWindowOrg(int x, int y);
    CPoint SetViewportOrg(int x, int y);
    CSize SetWindowExt(int cx, int cy);
    CSize SetViewportExt(int cx, int cy);
    CSize GetWindowExt() const;
    CSize GetViewportExt() const;
    BOOL LPtoDP(LPPOINT pPoints, int nCount = 1) const { return ::LPtoDP(m_hDC, pPoints, nCount); }
    BOOL LPtoDP(LPRECT pRect) const { return LPtoDP(reinterpret_cast<LPPOINT>(pRect), 2); }
    BOOL DPtoLP(LPPOINT pPoints, int nCount = 1) const { return ::DPtoLP(m_hDC, pPoints, nCount); }
    BOOL DPtoLP(LPRECT pRect) const { return DPtoLP(reinterpret_cast<LPPOINT>(pRect), 2); }
    int GetClipBox(LPRECT pRect) const { return ::GetClipBox(m_hDC, pRect); }

    // Fills with a solid colour through the background colour, which stays
    // set to crColor afterwards: text drawn next on the fill sits on it, and
    // the programs' button faces are drawn that way.
    void FillSolidRect(LPCRECT pRect, COLORREF crColor);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF crColor);
    void FillRect(LPCRECT pRect, CBrush* pBrush);
    void FrameRect(LPCRECT pRect, CBrush* pBrush);
    void DrawFocusRect(LPCRECT pRect) { ::DrawFocusRect(m_hDC, pRect); }
    BOOL Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }
    BOOL Rectangle(LPCRECT pRect) { return Rectangle(pRect->left, pRect->top, pRect->right, pRect->bottom); }
    BOOL Polygon(const POINT* pPoints, int nCount) { return ::Polygon(m_hDC, pPoints, nCount); }
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT pt) { return MoveTo(pt.x, pt.y); }
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT pt) { return LineTo(pt.x, pt.y); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }

    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                    int nSrcHeight, DWORD dwRop);
    BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop)
    {
        return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop);
    }

    BOOL TextOut(int x, int y, LPCWSTR pszString, int nCount) { return ::TextOutW(m_hDC, x, y, pszString, nCount); }
    BOOL TextOut(int x, int y, const CString& str) { return TextOut(x, y, str, str.GetLength()); }
    int DrawText(LPCWSTR pszString, int nCount, LPRECT pRect, UINT nFormat);
    int DrawText(const CString& str, LPRECT pRect, UINT nFormat)
    {
        return DrawText(str, str.GetLength(), pRect, nFormat);
    }
    CSize GetTextExtent(LPCWSTR pszString, int nCount) const;
    CSize GetTextExtent(const CString& str) const { return GetTextExtent(str, str.GetLength()); }
    BOOL GetTextMetrics(LPTEXTMETRICW pMetrics) const { return ::GetTextMetricsW(m_hDC, pMetrics); }

    HDC m_hDC = nullptr;
};
