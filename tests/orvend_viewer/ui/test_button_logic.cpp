// The image button's decisions without a window: the kind from the template's
// style, the frames a state shows, the strip's frame width, and the bounded
// walk over a radio group.
#include "orvend_viewer/ui/image_button_logic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

TEST(ButtonLogic, TheKindComesFromTheStylesLowWord)
{
    struct Case
    {
        uint32_t nStyle;
        int nKind;
    };
    const Case cases[] = {
        {0x0, IMAGEBUTTON_PUSH},         // BS_PUSHBUTTON
        {0x1, IMAGEBUTTON_PUSH},         // BS_DEFPUSHBUTTON
        {0x2, IMAGEBUTTON_PUSH},         // BS_CHECKBOX: not automatic
        {0x3, IMAGEBUTTON_CHECK},        // BS_AUTOCHECKBOX
        {0x4, IMAGEBUTTON_PUSH},         // BS_RADIOBUTTON: not automatic
        {0x9, IMAGEBUTTON_RADIO},        // BS_AUTORADIOBUTTON
        {0x50010003, IMAGEBUTTON_CHECK}, // with WS_CHILD | WS_VISIBLE | WS_TABSTOP
        {0x50020009, IMAGEBUTTON_RADIO}, // with WS_GROUP
        {0x00030000, IMAGEBUTTON_PUSH},  // high word only
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nKind, ImageButtonKindFromStyle(c.nStyle)) << std::hex << c.nStyle;
}

TEST(ButtonLogic, FramesFollowPressHoverAndCheck)
{
    struct Case
    {
        int nKind;
        bool bPressed;
        bool bHover;
        int nCheck;
        int nBase;
        bool bOverlay;
    };
    const Case cases[] = {
        {IMAGEBUTTON_PUSH, false, false, 0, kFrameNormal, false},
        {IMAGEBUTTON_PUSH, false, true, 0, kFrameHover, false},
        {IMAGEBUTTON_PUSH, true, true, 0, kFramePressed, false},
        {IMAGEBUTTON_PUSH, false, false, 1, kFrameNormal, false},
        {IMAGEBUTTON_CHECK, false, false, 0, kFrameNormal, false},
        {IMAGEBUTTON_CHECK, false, true, 1, kFrameHover, true},
        {IMAGEBUTTON_RADIO, true, false, 1, kFramePressed, true},
        {IMAGEBUTTON_RADIO, false, false, 1, kFrameNormal, true},
    };
    for (const Case& c : cases)
    {
        const ImageButtonFrames frames = ChooseImageButtonFrames(c.nKind, c.bPressed, c.bHover, c.nCheck);
        EXPECT_EQ(c.nBase, frames.nBase) << c.nKind << c.bPressed << c.bHover << c.nCheck;
        EXPECT_EQ(c.bOverlay, frames.bCheckedOverlay) << c.nKind << c.bPressed << c.bHover << c.nCheck;
    }
}

TEST(ButtonLogic, FrameWidthAndCheckState)
{
    EXPECT_EQ(20, ImageButtonFrameWidth(80));
    EXPECT_EQ(20, ImageButtonFrameWidth(82));
    EXPECT_EQ(0, ImageButtonFrameWidth(3));
    EXPECT_EQ(0, ImageButtonFrameWidth(-8));
    EXPECT_EQ(0, ImageButtonCheckFor(IMAGEBUTTON_PUSH, 1));
    EXPECT_EQ(1, ImageButtonCheckFor(IMAGEBUTTON_CHECK, 1));
    EXPECT_EQ(0, ImageButtonCheckFor(IMAGEBUTTON_RADIO, 0));
}

// A group as the dialog manager walks it: next[i] is the member after i.
struct Group
{
    std::vector<int> next;
    std::vector<int> visited;
    int nCalls = 0;

    int Walk(int nStart, int nMaxSteps)
    {
        // Handles are pointers into `next`, null ends the walk.
        const auto toHandle = [this](int i) { return i < 0 ? nullptr : &next[static_cast<size_t>(i)]; };
        const auto toIndex = [this](const int* p) { return static_cast<int>(p - next.data()); };
        return WalkRadioGroup(
            toHandle(nStart),
            [&](const int* p)
            {
                ++nCalls;
                return toHandle(*p);
            },
            [&](const int* p) { visited.push_back(toIndex(p)); }, nMaxSteps);
    }
};

TEST(ButtonLogic, TheGroupWalkVisitsEachOtherMemberOnceAndAlwaysEnds)
{
    // Three members in a ring: the other two, then back at the start.
    Group ring {{1, 2, 0}, {}, 0};
    EXPECT_EQ(2, ring.Walk(0, 100));
    EXPECT_EQ((std::vector<int> {1, 2}), ring.visited);

    // The walk ends (null) before coming back.
    Group open {{1, 2, -1}, {}, 0};
    EXPECT_EQ(2, open.Walk(0, 100));

    // The start is disabled, so the walk skips it and circles 1 -> 2 -> 1:
    // it stops at the first member met twice.
    Group skipsStart {{1, 2, 1}, {}, 0};
    EXPECT_EQ(2, skipsStart.Walk(0, 100));
    EXPECT_EQ((std::vector<int> {1, 2}), skipsStart.visited);

    // A start whose next is itself (the only enabled member).
    Group alone {{0}, {}, 0};
    EXPECT_EQ(0, alone.Walk(0, 100));

    // After the first member the walk falls into a cycle that holds neither
    // the start nor the first member: it stops at the first repeat.
    Group cycle {{1, 2, 3, 2}, {}, 0};
    EXPECT_EQ(3, cycle.Walk(0, 100));
    EXPECT_EQ((std::vector<int> {1, 2, 3}), cycle.visited);

    // A group longer than the bound.
    std::vector<int> chain(1000);
    for (size_t i = 0; i < chain.size(); ++i)
        chain[i] = static_cast<int>((i + 1) % chain.size());
    Group endless {chain, {}, 0};
    EXPECT_EQ(50, endless.Walk(0, 50));
    EXPECT_LE(endless.nCalls, 51);
}

} // namespace
