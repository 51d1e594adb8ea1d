#include "orvend_viewer/ui/division_cycle.h"

#include "orvend_viewer/res/resource.h"

namespace
{

// Divisions 0..4 are the five 2 x 2 pages of twenty channels, 5..7 the 3 x 3
// pages, 8..9 the 4 x 4 pages and 10 the single 5 x 4 grid.
constexpr int kQuadFirst = 0;
constexpr int kQuadLast = 4;
constexpr int kNineFirst = 5;
constexpr int kNineLast = 7;
constexpr int kSixteenFirst = 8;
constexpr int kSixteenLast = 9;
constexpr int kTwenty = 10;

int NextPage(int nCurrent, int nFirst, int nLast)
{
    return nCurrent >= nFirst && nCurrent < nLast ? nCurrent + 1 : nFirst;
}

} // namespace

int NextDivision(int nButtonId, int nCurrent)
{
    switch (nButtonId)
    {
    case IDC_BTN_DIV4:
        return NextPage(nCurrent, kQuadFirst, kQuadLast);
    case IDC_BTN_DIV9:
        return NextPage(nCurrent, kNineFirst, kNineLast);
    case IDC_BTN_DIV16:
        return NextPage(nCurrent, kSixteenFirst, kSixteenLast);
    case IDC_BTN_DIV20:
        return kTwenty;
    default:
        return nCurrent;
    }
}
