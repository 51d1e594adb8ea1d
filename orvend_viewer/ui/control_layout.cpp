#include "orvend_viewer/ui/control_layout.h"

#include <algorithm>

#include "orvend_viewer/res/resource.h"

namespace
{

constexpr int kBottomRowCount = 15;
constexpr int32_t kRowMargin = 10;   // left edge of the bottom row, and the side margins
constexpr int32_t kPitchGap = 5;     // between two bottom-row buttons
constexpr int32_t kBottomMargin = 5; // under the bottom row
constexpr int32_t kVideoTop = 27;
constexpr int32_t kCreationVideoTop = 25;
constexpr int32_t kVideoBottomGap = 80; // the transport area under the video
constexpr int32_t kStatusHeight = 17;
constexpr int32_t kSmallButton = 17; // quit, maximise, minimise
constexpr int32_t kIndicatorSize = 16;
constexpr int kIndicatorsPerRow = 10;

// The bottom row in its left-to-right order.
constexpr int kBottomRowIds[kBottomRowCount] = {
    IDC_BTN_OPEN, IDC_BTN_REW,   IDC_BTN_BACKPLAY, IDC_BTN_STEPBACK, IDC_BTN_PAUSE,
    IDC_BTN_STEP, IDC_BTN_PLAY,  IDC_BTN_FF,       IDC_BTN_PLAYLIST, IDC_BTN_DIV4,
    IDC_BTN_DIV9, IDC_BTN_DIV16, IDC_BTN_DIV20,    IDC_BTN_CAPTURE,  IDC_BTN_MAKEAVI,
};

// The multipliers of the pitch are double-precision constants, not
// 0.9 k + 0.1 worked out: several products fall just below a whole number
// (25 x 4.6 is 114.99...), and the truncation must see exactly that.
constexpr double kBottomRowMultiplier[kBottomRowCount] = {
    0.0, 1.0, 1.9, 2.8, 3.7, 4.6, 5.5, 6.4, 7.3, 8.2, 9.1, 10.0, 10.9, 11.8, 12.7,
};

// The i686 build evaluates in the x87's extended-precision registers, where
// 25 x 2.8 stays just below 70 although in double precision it is 70. A
// store through a volatile double rounds each step to double, as the row is
// defined. (A pitch below 2048 pixels times a double has at most 64
// significant bits, exact in extended precision: each step is rounded once.)
double InDouble(double value)
{
    volatile double rounded = value;
    return rounded;
}

CONTROL_PLACE Place(int nId, int32_t x, int32_t y, int32_t nWidth, int32_t nHeight, bool bHide)
{
    return CONTROL_PLACE {nId, x, y, std::max(nWidth, 0), std::max(nHeight, 0), false, bHide};
}

CONTROL_PLACE MoveOnly(int nId, int32_t x, int32_t y, bool bHide)
{
    return CONTROL_PLACE {nId, x, y, 0, 0, true, bHide};
}

// A client area too small for the margins (a minimised window reports 0 x 0)
// gives an empty rectangle, not an inverted one.
UI_RECT InsetClient(int32_t cx, int32_t cy, int32_t nTop)
{
    return UI_RECT {kRowMargin, nTop, std::max(cx - kRowMargin, kRowMargin), std::max(cy - kVideoBottomGap, nTop)};
}

} // namespace

int32_t BottomRowX(int k, int32_t nPitch)
{
    if (k <= 0 || k >= kBottomRowCount)
        return kRowMargin;
    return int32_t(InDouble(InDouble(double(nPitch) * kBottomRowMultiplier[k]) + double(kRowMargin)));
}

int ChannelIndicatorId(int nChannel)
{
    if (nChannel >= 0 && nChannel < 16)
        return IDC_CHANNEL_FIRST + nChannel;
    if (nChannel >= 16 && nChannel < 20)
        return IDC_CHANNEL_17 + (nChannel - 16);
    return 0;
}

UI_RECT VideoRect(int32_t cx, int32_t cy)
{
    return InsetClient(cx, cy, kVideoTop);
}

UI_RECT CreationVideoRect(int32_t cx, int32_t cy)
{
    return InsetClient(cx, cy, kCreationVideoTop);
}

CONTROL_PLACE FitLabel(const CONTROL_PLACE& place, int32_t nTextWidth, int32_t nRightLimit)
{
    // One column more than the text: the static control's text drawing wraps
    // a word that only just fits onto a second, hidden line.
    const int32_t nNeeded = nTextWidth + 1;
    if (nNeeded <= place.nWidth)
        return place;
    CONTROL_PLACE fitted = place;
    fitted.nWidth = nNeeded;
    if (fitted.x + nNeeded > nRightLimit)
        fitted.x = std::max<int32_t>(0, nRightLimit - nNeeded);
    return fitted;
}

int32_t MarkLabelRightLimit(int32_t nButtonWidth)
{
    return 15 * (nButtonWidth + kPitchGap) + 20;
}

MAIN_LAYOUT LayoutMainWindow(int32_t cx, int32_t cy, int32_t nButtonWidth, int32_t nButtonHeight)
{
    const int32_t W = nButtonWidth;
    const int32_t H = nButtonHeight;
    const int32_t Y = cy - kBottomMargin - H;
    const int32_t P = W + kPitchGap;

    MAIN_LAYOUT layout;
    std::vector<CONTROL_PLACE>& c = layout.controls;
    c.push_back(Place(IDC_STATIC_LOGO, 0, 0, 63, 16, false));
    c.push_back(Place(IDC_STATIC_TITLE, 90, 0, cx - 160, 20, true));
    c.push_back(Place(IDC_BTN_QUIT, cx - 17, 0, kSmallButton, kSmallButton, true));
    c.push_back(Place(IDC_BTN_MAXIMIZE, cx - 36, 0, kSmallButton, kSmallButton, true));
    c.push_back(Place(IDC_BTN_MINIMIZE, cx - 55, 0, kSmallButton, kSmallButton, true));
    c.push_back(Place(IDC_SLIDER_POS, kRowMargin, Y - 25, cx - 2 * kRowMargin, 5, true));
    for (int k = 0; k < kBottomRowCount; ++k)
        c.push_back(Place(kBottomRowIds[k], BottomRowX(k, P), Y, W, H, true));
    c.push_back(Place(IDC_STATIC_START_LABEL, 14 * P + 15, Y - 8, P, 13, true));
    c.push_back(Place(IDC_STATIC_END_LABEL, 14 * P + 15, Y + 11, P, 13, true));
    c.push_back(Place(IDC_STATIC_START, MarkLabelRightLimit(W), Y - 8, 150, 17, true));
    c.push_back(Place(IDC_STATIC_END, MarkLabelRightLimit(W), Y + 11, 150, 17, true));
    c.push_back(MoveOnly(IDC_CHK_START, 20 * P + 26, Y - 6, false));
    c.push_back(MoveOnly(IDC_CHK_END, 20 * P + 26, Y + 14, false));
    c.push_back(Place(IDC_CHK_SOUND, cx - 253, Y - 8, W - 8, H, true));
    c.push_back(MoveOnly(IDC_SLIDER_VOLUME, cx - 238, Y - 8, true));
    for (int n = 0; n < 20; ++n)
    {
        const int nColumn = n % kIndicatorsPerRow;
        const int32_t y = n < kIndicatorsPerRow ? Y - 8 : Y + 10;
        c.push_back(Place(ChannelIndicatorId(n), cx - 178 + kIndicatorSize * nColumn, y, kIndicatorSize, kIndicatorSize,
                          false));
    }

    layout.rcVideo = VideoRect(cx, cy);
    layout.status =
        Place(IDC_STATIC_STATUS, kRowMargin, cy - kVideoBottomGap, cx - 2 * kRowMargin, kStatusHeight, true);
    return layout;
}

namespace
{

int32_t FitSide(int32_t nSide, int32_t nMinimum, int32_t nWork)
{
    if (nWork <= 0 || nWork >= nMinimum)
        return std::max(nSide, nMinimum);
    return nWork;
}

} // namespace

void ApplyMinimumSize(int32_t& nWidth, int32_t& nHeight, int32_t nWorkWidth, int32_t nWorkHeight)
{
    nWidth = FitSide(nWidth, MAIN_MIN_WIDTH, nWorkWidth);
    nHeight = FitSide(nHeight, MAIN_MIN_HEIGHT, nWorkHeight);
}

bool StartsWindowDrag(bool bMaximized, int32_t y)
{
    return !bMaximized && y < MAIN_TOP_STRIP_HEIGHT;
}

MAXIMIZE_TOGGLE ToggleMaximized(bool bMaximized, int32_t y)
{
    MAXIMIZE_TOGGLE toggle {};
    toggle.bMaximized = bMaximized;
    toggle.nBitmap = bMaximized ? IDB_RESTORE : IDB_MAXIMIZE;
    if (y >= MAIN_TOP_STRIP_HEIGHT)
        return toggle;
    toggle.bToggle = true;
    toggle.bMaximized = !bMaximized;
    toggle.nBitmap = toggle.bMaximized ? IDB_RESTORE : IDB_MAXIMIZE;
    return toggle;
}

UI_RECT PlayListRect(const UI_RECT& rcMainWindow)
{
    return UI_RECT {rcMainWindow.right, rcMainWindow.top, rcMainWindow.right + PLAY_LIST_WIDTH,
                    rcMainWindow.top + PLAY_LIST_HEIGHT};
}

void MinimizedIconOrigin(int32_t nClientWidth, int32_t nClientHeight, int32_t nIconWidth, int32_t nIconHeight,
                         int32_t& x, int32_t& y)
{
    x = (nClientWidth - nIconWidth + 1) / 2;
    y = (nClientHeight - nIconHeight + 1) / 2;
}
