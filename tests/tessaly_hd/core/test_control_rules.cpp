// The owner-drawn controls' decisions without a window: the image a button
// shows for each state, how a click moves its state, the check box's kinds,
// states and strip images, and the speed indicator's running light.
#include "tessaly_hd/core/control_rules.h"

#include <gtest/gtest.h>

namespace
{

// The last case of the kind test adds this bit to an auto check box style, expecting it not to be
// owner-drawn.
constexpr uint32_t kDisabledStyle = 0x08000000; // WS_DISABLED

// The cases expect style bit 0x01 with state 1 to show the active image, bit 0x20 with a highlight
// to show pressed, and bit 0x10 to make a disabled button show active. Disabled outranks pressed,
// pressed outranks active, and active outranks the highlight. A count of 4 means every image
// exists.
TEST(ImgButtonRules, ChoosesTheImageByItemStateStyleAndState)
{
    struct Case
    {
        const char* pszName;
        ImgButtonLook look;
        int nImage;
    };
    const Case cases[] = {
        {"plain", {false, false, 0x00, 0, 0}, kImgNormal},
        {"plain pressed", {false, true, 0x00, 0, 0}, kImgPressed},
        {"plain disabled", {true, false, 0x00, 0, 0}, kImgDisabled},
        {"plain active shows no state", {false, false, 0x00, 1, 0}, kImgNormal},
        {"styled disabled", {true, false, 0x10, 0, 0}, kImgActive},
        {"disabled wins over pressed", {true, true, 0x01, 0, 0}, kImgActive},
        {"shown state active", {false, false, 0x21, 1, 0}, kImgActive},
        {"highlighted", {false, false, 0x21, 0, 1}, kImgPressed},
        {"highlight without its bit", {false, false, 0x01, 0, 1}, kImgNormal},
        {"active wins over highlight", {false, false, 0x21, 1, 1}, kImgActive},
        {"pressed wins over active", {false, true, 0x03, 1, 0}, kImgPressed},
        {"toggle inactive", {false, false, 0x03, 0, 0}, kImgNormal},
        {"toggle active", {false, false, 0x03, 1, 0}, kImgActive},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nImage, ImgButtonImageDrawn(c.look, 4)) << c.pszName;
}

// A state's image is drawn only when the count reaches its slot. With 3 images disabled falls back
// to normal, with 2 active does, and with 1 pressed does.
TEST(ImgButtonRules, AStateWhoseImageIsMissingShowsImageZero)
{
    const ImgButtonLook disabled {true, false, 0, 0, 0};
    const ImgButtonLook active {false, false, 0x01, 1, 0};
    const ImgButtonLook pressed {false, true, 0, 0, 0};
    EXPECT_EQ(kImgDisabled, ImgButtonImageFor(disabled));
    EXPECT_EQ(kImgNormal, ImgButtonImageDrawn(disabled, 3));
    EXPECT_EQ(kImgActive, ImgButtonImageDrawn(active, 3));
    EXPECT_EQ(kImgNormal, ImgButtonImageDrawn(active, 2));
    EXPECT_EQ(kImgPressed, ImgButtonImageDrawn(pressed, 2));
    EXPECT_EQ(kImgNormal, ImgButtonImageDrawn(pressed, 1));
    // No images at all still names a valid slot.
    EXPECT_EQ(kImgNormal, ImgButtonImageDrawn(pressed, 0));
}

TEST(ImgButtonRules, StateWidthNeedsACountOfOneToFour)
{
    struct Case
    {
        int nWidth;
        int nCount;
        int nStateWidth;
    };
    // The state width is the width divided by the count, rounded down, so 82 / 4 gives 20. A count
    // outside 1 to 4, or a width that divides to nothing (3 / 4), gives 0.
    const Case cases[] = {
        {80, 4, 20}, {82, 4, 20}, {60, 3, 20}, {20, 1, 20}, {80, 0, 0}, {80, -1, 0}, {80, 5, 0}, {0, 4, 0}, {3, 4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nStateWidth, ImgButtonStateWidth(c.nWidth, c.nCount)) << c.nWidth << "/" << c.nCount;
}

TEST(ImgButtonRules, OnlyAReleaseInsideIsAClick)
{
    struct Case
    {
        uint32_t nStyle;
        int nState;
        bool bInside;
        int nAfterPress;
        int nAfterRelease;
    };
    const Case cases[] = {
        // Toggling: press keeps, a release inside flips, outside keeps.
        {IMGBTN_TOGGLE | IMGBTN_SHOW_STATE, 0, true, 0, 1},
        {IMGBTN_TOGGLE | IMGBTN_SHOW_STATE, 1, true, 1, 0},
        {IMGBTN_TOGGLE | IMGBTN_SHOW_STATE, 0, false, 0, 0},
        {IMGBTN_TOGGLE | IMGBTN_SHOW_STATE, 1, false, 1, 1},
        // Plain: the press clears, a release inside sets, outside leaves it clear.
        {IMGBTN_SHOW_STATE, 1, true, 0, 1},
        {IMGBTN_SHOW_STATE, 1, false, 0, 0},
        {0, 0, true, 0, 1},
    };
    for (const Case& c : cases)
    {
        // The release result is computed from the state after the press, in the same order a real
        // click goes.
        const int nPressed = ImgButtonStateAfterPress(c.nStyle, c.nState);
        EXPECT_EQ(c.nAfterPress, nPressed) << c.nStyle << " " << c.nState;
        EXPECT_EQ(c.nAfterRelease, ImgButtonStateAfterRelease(c.nStyle, nPressed, c.bInside))
            << c.nStyle << " " << c.nState << " inside " << c.bInside;
    }
}

TEST(AdvCheckBoxRules, KindComesFromTheStyle)
{
    struct Case
    {
        uint32_t nStyle;
        bool bOwnerDraw;
        bool bThree;
        bool bCheck;
        bool bRadio;
    };
    // Kinds that are owner-drawn have their low four bits replaced by 0xB. A style that is not
    // owner-drawn is returned as given.
    const Case cases[] = {
        {0x0, false, false, false, false}, // push button
        {0x2, true, false, true, false},   // BS_CHECKBOX
        {0x3, true, false, true, false},   // BS_AUTOCHECKBOX
        {0x4, true, false, false, true},   // BS_RADIOBUTTON
        {0x5, true, true, true, false},    // BS_3STATE
        {0x6, true, true, true, false},    // BS_AUTO3STATE
        {0x9, true, false, false, true},   // BS_AUTORADIOBUTTON
        {0x7, true, true, true, false},    // group box bits: (style & 6) == 6
        {0x3 | kDisabledStyle, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        const AdvCheckBoxKind kind = AdvCheckBoxKindFromStyle(c.nStyle);
        EXPECT_EQ(c.bOwnerDraw, kind.bOwnerDraw) << std::hex << c.nStyle;
        EXPECT_EQ(c.bThree, kind.bThreeState) << std::hex << c.nStyle;
        EXPECT_EQ(c.bCheck, kind.bCheckBox) << std::hex << c.nStyle;
        EXPECT_EQ(c.bRadio, kind.bRadio) << std::hex << c.nStyle;
        if (kind.bOwnerDraw)
            EXPECT_EQ(0xBu, kind.nStyle & 0xF) << std::hex << c.nStyle;
        else
            EXPECT_EQ(c.nStyle, kind.nStyle);
    }
    // Bits beyond the type are kept (here BS_LEFTTEXT, BS_RIGHT, WS_TABSTOP).
    EXPECT_EQ(0x0001022Bu, AdvCheckBoxKindFromStyle(0x00010223).nStyle);
}

TEST(AdvCheckBoxRules, ClicksCycleTheState)
{
    int nState = 0;
    // Three-state boxes cycle 0, 1, 2 and back to 0, and two-state boxes flip between 0 and 1.
    const int threeState[] = {1, 2, 0, 1};
    for (int nExpected : threeState)
        EXPECT_EQ(nExpected, nState = AdvCheckBoxNextState(nState, true, false));
    nState = 0;
    const int twoState[] = {1, 0, 1};
    for (int nExpected : twoState)
        EXPECT_EQ(nExpected, nState = AdvCheckBoxNextState(nState, false, false));
    // With the third argument set, the state becomes 1 whether it was 0 or 1.
    EXPECT_EQ(1, AdvCheckBoxNextState(0, false, true));
    EXPECT_EQ(1, AdvCheckBoxNextState(1, false, true));
}

TEST(AdvCheckBoxRules, ImageIndexByEnabledKindHoverAndState)
{
    struct Case
    {
        bool bEnabled;
        bool bRadio;
        bool bHover;
        int nState;
        int nIndex;
    };
    // When enabled, a check box uses 2 * state + hover (0 to 5) and a radio button uses 6 + 2 *
    // state + hover. When disabled, both use 4 for state 1 and 5 otherwise, whatever the hover.
    const Case cases[] = {
        {true, false, false, 0, 0},  {true, false, true, 0, 1},  {true, false, false, 1, 2},
        {true, false, true, 1, 3},   {true, false, false, 2, 4}, {true, false, true, 2, 5}, // indeterminate
        {false, false, false, 1, 4}, {false, false, true, 0, 5}, {false, false, false, 2, 5},
        {false, true, false, 1, 4},  {false, true, false, 0, 5}, {true, true, false, 0, 6},
        {true, true, true, 0, 7},    {true, true, false, 1, 8},  {true, true, true, 1, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nIndex, AdvCheckBoxImageIndex(c.bEnabled, c.bRadio, c.bHover, c.nState))
            << c.bEnabled << c.bRadio << c.bHover << c.nState;
}

TEST(SpeedStatusRules, BlinkPeriodHalvesWithEachSpeedStep)
{
    struct Case
    {
        int nSpeed;
        int nPeriod;
    };
    // Speeds 1, 2, 4 and 8 give 1000 / speed. Speed 0 gives -1, and any other speed gives 0.
    const Case cases[] = {{0, -1}, {1, 1000}, {2, 500}, {4, 250}, {8, 125}, {3, 0}, {16, 0}, {-1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.nPeriod, SpeedBlinkPeriod(c.nSpeed)) << c.nSpeed;
}

TEST(SpeedStatusRules, TheLightRunsOverThreePlacesInTheDirection)
{
    // The lit place runs 1, 2, 3 and back to 1, and 0 starts it at 1.
    EXPECT_EQ(1, SpeedNextLit(0));
    EXPECT_EQ(2, SpeedNextLit(1));
    EXPECT_EQ(3, SpeedNextLit(2));
    EXPECT_EQ(1, SpeedNextLit(3));
    const int forward[] = {1, 2, 3};
    const int backward[] = {6, 5, 4};
    // Forward place n uses triangle n, and backward place n uses triangle 7 - n, so backward runs
    // 6, 5, 4.
    for (int nPlace = 1; nPlace <= 3; ++nPlace)
    {
        EXPECT_EQ(forward[nPlace - 1], SpeedTriangleAt(true, nPlace));
        EXPECT_EQ(backward[nPlace - 1], SpeedTriangleAt(false, nPlace));
    }
    // Forward triangles point right (the apex, on the middle line y 15, at
    // the largest x), backward ones left.
    for (int n = 1; n <= 6; ++n)
    {
        const SpeedTriangle& t = SpeedTriangleShape(n);
        const int nApex = n <= 3 ? 2 : 0;
        EXPECT_EQ(15, t.y[nApex]) << n;
        for (int i = 0; i < 3; ++i)
        {
            if (i != nApex)
            {
                EXPECT_EQ(n <= 3, t.x[nApex] > t.x[i]) << n;
            }
        }
    }
    // These pin two exact coordinates: the first point of triangle 6 and the apex of triangle 3.
    EXPECT_EQ(32, SpeedTriangleShape(6).x[0]);
    EXPECT_EQ(40, SpeedTriangleShape(3).x[2]);
}

} // namespace
