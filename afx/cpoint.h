// A point in the manner of the framework's CPoint: a POINT with arithmetic.
#pragma once

#include "afx/csize.h"

class CPoint : public POINT
{
public:
    CPoint() noexcept
    {
        x = 0;
        y = 0;
    }
    CPoint(int initX, int initY) noexcept
    {
        x = initX;
        y = initY;
    }
    CPoint(POINT pt) noexcept
    {
        x = pt.x;
        y = pt.y;
    }
    // Explicit, so a SIZE never becomes a point implicitly; cx goes to x and cy to y.
    explicit CPoint(SIZE size) noexcept
    {
        x = size.cx;
        y = size.cy;
    }

    void SetPoint(int newX, int newY) noexcept
    {
        x = newX;
        y = newY;
    }
    void Offset(int dx, int dy) noexcept
    {
        x += dx;
        y += dy;
    }
    void Offset(POINT pt) noexcept { Offset(pt.x, pt.y); }
    void Offset(SIZE size) noexcept { Offset(size.cx, size.cy); }

    // Takes any POINT, so a CPoint compares directly with a plain POINT, and another CPoint
    // arrives through its POINT base.
    bool operator==(POINT pt) const noexcept { return x == pt.x && y == pt.y; }
    bool operator!=(POINT pt) const noexcept { return !(*this == pt); }
    void operator+=(SIZE size) noexcept { Offset(size); }
    // Subtracts by offsetting with the negated size: (5,5) -= (2,3) gives (3,2).
    void operator-=(SIZE size) noexcept { Offset(-size.cx, -size.cy); }
    void operator+=(POINT pt) noexcept { Offset(pt); }
    void operator-=(POINT pt) noexcept { Offset(-pt.x, -pt.y); }
    // Adding a SIZE moves the point and gives a CPoint, whereas subtracting a POINT below gives a
    // CSize.
    CPoint operator+(SIZE size) const noexcept { return CPoint(x + size.cx, y + size.cy); }
    CPoint operator-(SIZE size) const noexcept { return CPoint(x - size.cx, y - size.cy); }
    CPoint operator+(POINT pt) const noexcept { return CPoint(x + pt.x, y + pt.y); }
    // The distance between two points.
    CSize operator-(POINT pt) const noexcept { return CSize(x - pt.x, y - pt.y); }
    // Negates both coordinates: (3,-4) becomes (-3,4).
    CPoint operator-() const noexcept { return CPoint(-x, -y); }
};
