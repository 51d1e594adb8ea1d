// A rectangle in the manner of the framework's CRect: a RECT with the
// geometry the programs use; it converts to LPRECT / LPCRECT for Win32 calls.
// Right and bottom are exclusive, as everywhere in GDI.
#pragma once

#include "afx/cpoint.h"
#include "afx/csize.h"

class CRect : public RECT
{
public:
    // Every default rectangle starts with all four edges at zero, which is both empty and null.
    CRect() noexcept { SetRectEmpty(); }
    CRect(int l, int t, int r, int b) noexcept { SetRect(l, t, r, b); }
    CRect(const RECT& rc) noexcept { CopyRect(&rc); }
    CRect(LPCRECT prc) noexcept { CopyRect(prc); }
    // A corner and a size: (10,20) with (30,40) gives left 10, top 20, right 40, bottom 60.
    CRect(POINT pt, SIZE size) noexcept { SetRect(pt.x, pt.y, pt.x + size.cx, pt.y + size.cy); }
    CRect(POINT topLeft, POINT bottomRight) noexcept { SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }

    // These conversions let a CRect be passed straight to Win32 calls that fill or read a RECT.
    operator LPRECT() noexcept { return this; }
    operator LPCRECT() const noexcept { return this; }

    // Right is exclusive, so (10,0,40,0) is 30 wide; a rectangle with its corners swapped gives a
    // negative width.
    int Width() const noexcept { return right - left; }
    int Height() const noexcept { return bottom - top; }
    CSize Size() const noexcept { return CSize(Width(), Height()); }
    CPoint TopLeft() const noexcept { return CPoint(left, top); }
    CPoint BottomRight() const noexcept { return CPoint(right, bottom); }
    // Integer division truncates toward zero: left 0 and right 5 give x 2.
    CPoint CenterPoint() const noexcept { return CPoint((left + right) / 2, (top + bottom) / 2); }

    // Empty means no area, a width or height of zero or less, while IsRectNull asks for all four
    // edges at zero; (5,5,5,9) is empty but not null.
    BOOL IsRectEmpty() const noexcept { return ::IsRectEmpty(this); }
    BOOL IsRectNull() const noexcept { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    BOOL PtInRect(POINT pt) const noexcept { return ::PtInRect(this, pt); }
    BOOL EqualRect(LPCRECT prc) const noexcept { return ::EqualRect(this, prc); }

    void SetRect(int l, int t, int r, int b) noexcept
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void SetRectEmpty() noexcept { SetRect(0, 0, 0, 0); }
    void CopyRect(LPCRECT prc) noexcept { SetRect(prc->left, prc->top, prc->right, prc->bottom); }

    // Grows by dx on both left and right and by dy on both top and bottom: (10,10,20,20) with 2,3
    // becomes (8,7,22,23).
    void InflateRect(int dx, int dy) noexcept { InflateRect(dx, dy, dx, dy); }
    void InflateRect(SIZE size) noexcept { InflateRect(size.cx, size.cy); }
    // Each edge of prc is the amount that edge moves outward, not a rectangle of its own.
    void InflateRect(LPCRECT prc) noexcept { InflateRect(prc->left, prc->top, prc->right, prc->bottom); }
    void InflateRect(int l, int t, int r, int b) noexcept
    {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    // Deflating is inflating by negated amounts; deflating past the middle leaves right left of
    // left, which NormalizeRect can undo.
    void DeflateRect(int dx, int dy) noexcept { InflateRect(-dx, -dy); }
    void DeflateRect(SIZE size) noexcept { InflateRect(-size.cx, -size.cy); }
    void DeflateRect(LPCRECT prc) noexcept { InflateRect(-prc->left, -prc->top, -prc->right, -prc->bottom); }
    void DeflateRect(int l, int t, int r, int b) noexcept { InflateRect(-l, -t, -r, -b); }

    void OffsetRect(int dx, int dy) noexcept
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void OffsetRect(POINT pt) noexcept { OffsetRect(pt.x, pt.y); }
    void OffsetRect(SIZE size) noexcept { OffsetRect(size.cx, size.cy); }
    // Moves without resizing: MoveToX(0) on (10,0,30,5) gives (0,0,20,5).
    void MoveToX(int x) noexcept { OffsetRect(x - left, 0); }
    void MoveToY(int y) noexcept { OffsetRect(0, y - top); }
    void MoveToXY(int x, int y) noexcept { OffsetRect(x - left, y - top); }
    void MoveToXY(POINT pt) noexcept { MoveToXY(pt.x, pt.y); }

    // Swaps the edges of a rectangle given with its corners the wrong way round.
    void NormalizeRect() noexcept;
    // The result is written to this rectangle; when the two do not overlap the Win32 call returns
    // zero and leaves it empty.
    BOOL IntersectRect(LPCRECT prc1, LPCRECT prc2) noexcept { return ::IntersectRect(this, prc1, prc2); }
    BOOL UnionRect(LPCRECT prc1, LPCRECT prc2) noexcept { return ::UnionRect(this, prc1, prc2); }

    CRect& operator=(const RECT& rc) noexcept
    {
        CopyRect(&rc);
        return *this;
    }
    bool operator==(const RECT& rc) const noexcept { return ::EqualRect(this, &rc) != FALSE; }
    bool operator!=(const RECT& rc) const noexcept { return !(*this == rc); }
    void operator+=(POINT pt) noexcept { OffsetRect(pt); }
    void operator-=(POINT pt) noexcept { OffsetRect(-pt.x, -pt.y); }
    void operator+=(SIZE size) noexcept { OffsetRect(size); }
    void operator-=(SIZE size) noexcept { OffsetRect(-size.cx, -size.cy); }
    // Intersects in place: this rectangle is both the first source and the result.
    void operator&=(const RECT& rc) noexcept { IntersectRect(this, &rc); }
    void operator|=(const RECT& rc) noexcept { UnionRect(this, &rc); }
    CRect operator+(POINT pt) const noexcept
    {
        CRect rc(*this);
        rc.OffsetRect(pt);
        return rc;
    }
    CRect operator-(POINT pt) const noexcept
    {
        CRect rc(*this);
        rc.OffsetRect(-pt.x, -pt.y);
        return rc;
    }
    // Returns a new rectangle and leaves this one unchanged, unlike &=.
    CRect operator&(const RECT& other) const noexcept
    {
        CRect rc;
        rc.IntersectRect(this, &other);
        return rc;
    }
    CRect operator|(const RECT& other) const noexcept
    {
        CRect rc;
        rc.UnionRect(this, &other);
        return rc;
    }
};

// Swaps only the pair that is out of order: (30,5,10,20) becomes (10,5,30,20), and top and bottom
// stay as they are.
inline void CRect::NormalizeRect() noexcept
{
    if (left > right)
    {
        const LONG n = left;
        left = right;
        right = n;
    }
    if (top > bottom)
    {
        const LONG n = top;
        top = bottom;
        bottom = n;
    }
}
