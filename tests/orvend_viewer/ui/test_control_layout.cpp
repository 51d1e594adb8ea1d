// The main window's frame: every control's place for a client size, the
// minimum size, the top strip and the maximise toggle.
#include "orvend_viewer/res/resource.h"
#include "orvend_viewer/ui/control_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{

std::map<int, CONTROL_PLACE> ById(const MAIN_LAYOUT& layout)
{
    std::map<int, CONTROL_PLACE> places;
    for (const CONTROL_PLACE& place : layout.controls)
    {
        EXPECT_TRUE(places.emplace(place.nId, place).second) << "placed twice: " << place.nId;
    }
    return places;
}

struct Expected
{
    int nId;
    int32_t x;
    int32_t y;
    int32_t w; // -1: keeps its own size
    int32_t h;
};

void ExpectPlace(const std::map<int, CONTROL_PLACE>& places, const Expected& e)
{
    const auto it = places.find(e.nId);
    ASSERT_NE(places.end(), it) << "not placed: " << e.nId;
    const CONTROL_PLACE& p = it->second;
    EXPECT_EQ(e.x, p.x) << e.nId;
    EXPECT_EQ(e.y, p.y) << e.nId;
    if (e.w < 0)
    {
        EXPECT_TRUE(p.bKeepSize) << e.nId;
    }
    else
    {
        EXPECT_FALSE(p.bKeepSize) << e.nId;
        EXPECT_EQ(e.w, p.nWidth) << e.nId;
        EXPECT_EQ(e.h, p.nHeight) << e.nId;
    }
}

TEST(Layout, BottomRowPositions)
{
    // 25 x 4.6 and 25 x 8.2 fall just below 115 and 205 in double precision.
    const int32_t expected[] = {10, 35, 57, 80, 102, 124, 147, 170, 192, 214, 237, 260, 282, 305, 327};
    const MAIN_LAYOUT layout = LayoutMainWindow(874, 741, 20, 22);
    const std::map<int, CONTROL_PLACE> places = ById(layout);
    const int ids[] = {IDC_BTN_OPEN, IDC_BTN_REW,   IDC_BTN_BACKPLAY, IDC_BTN_STEPBACK, IDC_BTN_PAUSE,
                       IDC_BTN_STEP, IDC_BTN_PLAY,  IDC_BTN_FF,       IDC_BTN_PLAYLIST, IDC_BTN_DIV4,
                       IDC_BTN_DIV9, IDC_BTN_DIV16, IDC_BTN_DIV20,    IDC_BTN_CAPTURE,  IDC_BTN_MAKEAVI};
    for (size_t k = 0; k < 15; ++k)
    {
        EXPECT_EQ(expected[k], BottomRowX(int(k), 25)) << k;
        ExpectPlace(places, {ids[k], expected[k], 741 - 5 - 22, 20, 22});
    }
    // With 25-pixel frames the eighth button shows why the multipliers are
    // constants: 0.9 x 7 + 0.1 worked out is just below 6.4 and would give 201.
    const int32_t expected30[] = {10, 40, 67, 94, 121, 148, 175, 202, 229, 255, 283, 310, 337, 364, 391};
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(expected30[k], BottomRowX(k, 30)) << k;
    // Integer forms of the table: the second button at W + 15, the twelfth at 10 P + 10.
    EXPECT_EQ(32 + 15, BottomRowX(1, 37));
    EXPECT_EQ(10 * 37 + 10, BottomRowX(11, 37));
}

TEST(Layout, EveryOtherControlForAClientSize)
{
    const int32_t cx = 880;
    const int32_t cy = 760;
    const int32_t W = 20;
    const int32_t H = 20;
    const int32_t Y = cy - 5 - H; // 735
    const int32_t P = W + 5;
    const MAIN_LAYOUT layout = LayoutMainWindow(cx, cy, W, H);
    const std::map<int, CONTROL_PLACE> places = ById(layout);
    const Expected expected[] = {
        {IDC_STATIC_LOGO, 0, 0, 63, 16},
        {IDC_STATIC_TITLE, 90, 0, 720, 20},
        {IDC_BTN_QUIT, 863, 0, 17, 17},
        {IDC_BTN_MAXIMIZE, 844, 0, 17, 17},
        {IDC_BTN_MINIMIZE, 825, 0, 17, 17},
        {IDC_SLIDER_POS, 10, Y - 25, 860, 5},
        {IDC_STATIC_START_LABEL, 14 * P + 15, Y - 8, P, 13},
        {IDC_STATIC_END_LABEL, 14 * P + 15, Y + 11, P, 13},
        {IDC_STATIC_START, 15 * P + 20, Y - 8, 150, 17},
        {IDC_STATIC_END, 15 * P + 20, Y + 11, 150, 17},
        {IDC_CHK_START, 20 * P + 26, Y - 6, -1, -1},
        {IDC_CHK_END, 20 * P + 26, Y + 14, -1, -1},
        {IDC_CHK_SOUND, 627, Y - 8, 12, 20},
        {IDC_SLIDER_VOLUME, 642, Y - 8, -1, -1},
        {IDC_CHANNEL_FIRST, 702, Y - 8, 16, 16},            // channel 1
        {IDC_CHANNEL_FIRST + 9, 702 + 144, Y - 8, 16, 16},  // channel 10
        {IDC_CHANNEL_FIRST + 10, 702, Y + 10, 16, 16},      // channel 11
        {IDC_CHANNEL_FIRST + 15, 702 + 80, Y + 10, 16, 16}, // channel 16
        {IDC_CHANNEL_17, 702 + 96, Y + 10, 16, 16},         // channel 17
        {IDC_CHANNEL_17 + 3, 702 + 144, Y + 10, 16, 16},    // channel 20
    };
    for (const Expected& e : expected)
        ExpectPlace(places, e);

    EXPECT_EQ((UI_RECT {10, 27, 870, 680}), layout.rcVideo);
    EXPECT_EQ(IDC_STATIC_STATUS, layout.status.nId);
    EXPECT_EQ(10, layout.status.x);
    EXPECT_EQ(680, layout.status.y);
    EXPECT_EQ(860, layout.status.nWidth);
    EXPECT_EQ(17, layout.status.nHeight);

    // The "Sound" label never gets a place: it stays hidden after the first layout.
    EXPECT_EQ(places.end(), places.find(IDC_STATIC_SOUND_LABEL));
    EXPECT_EQ(places.end(), places.find(IDC_STATIC_STATUS));
}

TEST(Layout, OnlyTheFlickeringControlsAreHiddenWhileMoving)
{
    const std::set<int> hidden = {
        IDC_STATIC_TITLE,  IDC_BTN_QUIT,     IDC_BTN_MAXIMIZE, IDC_BTN_MINIMIZE,       IDC_BTN_OPEN,
        IDC_BTN_REW,       IDC_BTN_BACKPLAY, IDC_BTN_STEPBACK, IDC_BTN_PAUSE,          IDC_BTN_STEP,
        IDC_BTN_PLAY,      IDC_BTN_FF,       IDC_BTN_PLAYLIST, IDC_BTN_DIV4,           IDC_BTN_DIV9,
        IDC_BTN_DIV16,     IDC_BTN_DIV20,    IDC_BTN_CAPTURE,  IDC_BTN_MAKEAVI,        IDC_CHK_SOUND,
        IDC_SLIDER_POS,    IDC_STATIC_START, IDC_STATIC_END,   IDC_STATIC_START_LABEL, IDC_STATIC_END_LABEL,
        IDC_SLIDER_VOLUME,
    };
    const MAIN_LAYOUT layout = LayoutMainWindow(900, 800, 20, 20);
    for (const CONTROL_PLACE& place : layout.controls)
        EXPECT_EQ(hidden.count(place.nId) == 1, place.bHideWhileMoving) << place.nId;
    EXPECT_TRUE(layout.status.bHideWhileMoving);
}

TEST(Layout, MinimisedClientGivesNoNegativeSizes)
{
    const MAIN_LAYOUT layout = LayoutMainWindow(0, 0, 20, 20);
    for (const CONTROL_PLACE& place : layout.controls)
    {
        EXPECT_GE(place.nWidth, 0) << place.nId;
        EXPECT_GE(place.nHeight, 0) << place.nId;
    }
    EXPECT_GE(layout.status.nWidth, 0);
    EXPECT_LE(layout.rcVideo.left, layout.rcVideo.right);
    EXPECT_LE(layout.rcVideo.top, layout.rcVideo.bottom);
}

TEST(Layout, VideoRectanglesAndPlayListPlace)
{
    EXPECT_EQ((UI_RECT {10, 27, 864, 661}), VideoRect(874, 741));
    // Created two pixels higher; the next resize moves it down.
    EXPECT_EQ((UI_RECT {10, 25, 864, 661}), CreationVideoRect(874, 741));
    EXPECT_EQ((UI_RECT {890, 40, 1190, 820}), PlayListRect(UI_RECT {0, 40, 890, 820}));
}

TEST(Layout, MarkLabelsGrowToTheirText)
{
    // The start label's place with the 20-pixel Open frame: x 365, 25 wide,
    // and the start time beginning at 395.
    const CONTROL_PLACE label {IDC_STATIC_START_LABEL, 365, 708, 25, 13, false, true};
    ASSERT_EQ(395, MarkLabelRightLimit(20));
    struct Case
    {
        int32_t nTextWidth;
        int32_t x;
        int32_t nWidth;
    };
    const Case cases[] = {
        {23, 365, 25}, // "End": fits as laid out
        {24, 365, 25}, // one column to spare is enough
        {25, 365, 26}, // exactly as wide: one more column, to the right
        {29, 365, 30}, // up to the start time
        {30, 364, 31}, // then it moves left instead of covering the time
        {60, 334, 61},
    };
    for (const Case& c : cases)
    {
        const CONTROL_PLACE fitted = FitLabel(label, c.nTextWidth, MarkLabelRightLimit(20));
        EXPECT_EQ(c.x, fitted.x) << c.nTextWidth;
        EXPECT_EQ(c.nWidth, fitted.nWidth) << c.nTextWidth;
        EXPECT_EQ(label.y, fitted.y);
        EXPECT_EQ(label.nHeight, fitted.nHeight);
        EXPECT_LE(fitted.x + fitted.nWidth, MarkLabelRightLimit(20)) << c.nTextWidth;
    }
}

TEST(Layout, MinimumSizeAndStartSize)
{
    struct Case
    {
        int32_t w, h, workW, workH, minW, minH;
    };
    const Case cases[] = {
        {MAIN_START_WIDTH, MAIN_START_HEIGHT, 0, 0, 890, 780}, // the start-up move ends 780 high
        {400, 300, 0, 0, 890, 780},
        {1200, 700, 0, 0, 1200, 780},
        {800, 900, 0, 0, 890, 900},
        {1600, 1200, 1600, 1200, 1600, 1200},
        {MAIN_START_WIDTH, MAIN_START_HEIGHT, 1600, 1200, 890, 780},
        // A work area lower than the minimum: the window is as high as it.
        {MAIN_START_WIDTH, MAIN_START_HEIGHT, 1366, 728, 890, 728},
        {MAIN_START_WIDTH, MAIN_START_HEIGHT, 1024, 768, 890, 768},
        {400, 300, 1024, 768, 890, 768},
        {1200, 900, 1366, 728, 1200, 728},
        // Narrower too.
        {1000, 900, 800, 600, 800, 600},
    };
    for (const Case& c : cases)
    {
        int32_t w = c.w;
        int32_t h = c.h;
        ApplyMinimumSize(w, h, c.workW, c.workH);
        EXPECT_EQ(c.minW, w) << c.w << "x" << c.h << " on " << c.workW << "x" << c.workH;
        EXPECT_EQ(c.minH, h) << c.w << "x" << c.h << " on " << c.workW << "x" << c.workH;
    }
}

TEST(Layout, TopStripDragsAndTogglesMaximised)
{
    EXPECT_TRUE(StartsWindowDrag(false, 0));
    EXPECT_TRUE(StartsWindowDrag(false, 21));
    EXPECT_FALSE(StartsWindowDrag(false, 22));
    EXPECT_FALSE(StartsWindowDrag(true, 5));

    struct Case
    {
        bool bMaximized;
        int32_t y;
        bool bToggle;
        bool bNow;
        int nBitmap;
    };
    const Case cases[] = {
        {false, 0, true, true, IDB_RESTORE}, // the maximise button posts (0, 0)
        {true, 21, true, false, IDB_MAXIMIZE},
        {false, 22, false, false, IDB_MAXIMIZE},
        {true, 300, false, true, IDB_RESTORE},
    };
    for (const Case& c : cases)
    {
        const MAXIMIZE_TOGGLE toggle = ToggleMaximized(c.bMaximized, c.y);
        EXPECT_EQ(c.bToggle, toggle.bToggle) << c.bMaximized << " y " << c.y;
        EXPECT_EQ(c.bNow, toggle.bMaximized) << c.bMaximized << " y " << c.y;
        EXPECT_EQ(c.nBitmap, toggle.nBitmap) << c.bMaximized << " y " << c.y;
    }
}

TEST(Layout, MinimisedIconIsCentred)
{
    int32_t x = 0;
    int32_t y = 0;
    MinimizedIconOrigin(37, 36, 32, 32, x, y);
    EXPECT_EQ(3, x); // (37 - 32 + 1) / 2
    EXPECT_EQ(2, y); // (36 - 32 + 1) / 2, rounded toward zero
    MinimizedIconOrigin(20, 31, 32, 32, x, y);
    EXPECT_EQ(-5, x); // -11 / 2 rounds toward zero
    EXPECT_EQ(0, y);
}

TEST(Layout, ChannelIndicatorIds)
{
    EXPECT_EQ(1082, ChannelIndicatorId(0));
    EXPECT_EQ(1097, ChannelIndicatorId(15));
    EXPECT_EQ(1100, ChannelIndicatorId(16));
    EXPECT_EQ(1103, ChannelIndicatorId(19));
    EXPECT_EQ(0, ChannelIndicatorId(20));
    EXPECT_EQ(0, ChannelIndicatorId(-1));
}

} // namespace
