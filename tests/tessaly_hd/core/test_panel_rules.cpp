// The panels' decisions as tables: the buttons shown for a channel count, the
// page and selection marks (with counts, first channels and layouts from
// outside the panel's sixteen buttons), the play-state box, the transport
// buttons per play mode, the play bar's answers to the engine and to its
// sliders, and both panels' geometry.
#include "tessaly_hd/core/panel_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(HdPanelRules, ButtonsShownFollowTheLayoutOfTheChannelCount)
{
    struct CASE
    {
        int nChannels;
        int nLayout;
        int nChannelButtons;
        int nLayoutButtons;
    };
    // Channel counts round up to the next square grid of 1, 4, 9 or 16, and counts of 0 or less
    // take one tile. Above 16 the layout is 32 while the buttons stop at 16. The layout buttons
    // shown equal the grid's side: 2 for layout 4, and 4 for layouts 16 and 32.
    const CASE cases[] = {
        {-3, 1, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1},    {2, 4, 4, 2},    {4, 4, 4, 2},    {5, 9, 9, 3},
        {8, 9, 9, 3},  {9, 9, 9, 3}, {10, 16, 16, 4}, {16, 16, 16, 4}, {17, 32, 16, 4}, {1000, 32, 16, 4},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.nChannels);
        EXPECT_EQ(c.nLayout, LayoutForChannels(c.nChannels));
        EXPECT_EQ(c.nChannelButtons, ChannelButtonsShown(c.nChannels));
        EXPECT_EQ(c.nLayoutButtons, LayoutButtonsShown(LayoutForChannels(c.nChannels)));
    }
    // LayoutOfButton and LayoutButtonIndex undo each other for every button; layouts that have no
    // button give -1, and buttons outside the row give layout 0.
    for (int i = 0; i < PANEL_LAYOUT_BUTTONS; ++i)
        EXPECT_EQ(i, LayoutButtonIndex(LayoutOfButton(i)));
    for (int nLayout : {0, 2, 5, 32, -1})
        EXPECT_EQ(-1, LayoutButtonIndex(nLayout)) << nLayout;
    EXPECT_EQ(0, LayoutOfButton(4));
    EXPECT_EQ(0, LayoutOfButton(-1));
}

// Marks as a string, one letter per button: A active, H highlighted (both:
// B), . plain.
std::string Show(const CHANNEL_MARKS& marks)
{
    std::string text;
    // Any nonzero nState or nHighlight counts as set.
    for (const CHANNEL_MARK& mark : marks)
        text += mark.nState ? (mark.nHighlight ? 'B' : 'A') : (mark.nHighlight ? 'H' : '.');
    return text;
}

TEST(HdPanelRules, PageAndSelectionMarks)
{
    struct CASE
    {
        const char* pszWhat;
        int nFirst;
        int nCount;
        int nLayout;
        int nCurrent;
        int nSelected;
        const char* pszMarks;
    };
    // Visible channels get H, and the selected one gets A on top of it. A page starts at nFirst
    // reduced into the count and wraps, so 6 with 8 channels in layout 4 covers 6, 7, 0 and 1; 18
    // with 16 covers 2 to 5; -1 with 4 is channel 3. Counts above 16 are cut to the sixteen
    // buttons, a count of 0 acts as one channel, and layout 0 stands for nCurrent.
    const CASE cases[] = {
        {"layout 4 on page 4..7 of 16, channel 5 selected", 4, 16, 4, 9, 5, "....HBHH........"},
        {"layout 0 takes the current layout", 0, 16, 0, 9, 0, "BHHHHHHHH......."},
        {"page wraps from the last channel to the first", 6, 8, 4, 4, 7, "HH....HB........"},
        {"layout 9 over 8 channels marks all of them", 0, 8, 9, 9, 3, "HHHBHHHH........"},
        {"single view of the channel", 11, 16, 1, 1, 11, "...........B...."},
        {"first channel beyond the count wraps", 18, 16, 4, 4, 2, "..BHHH.........."},
        {"negative first channel wraps", -1, 4, 1, 1, 3, "...B............"},
        {"count above 16 stays within the buttons", 15, 40, 4, 4, 15, "HHH............B"},
        {"count 0 counts as one channel", 7, 0, 16, 16, 0, "B..............."},
        {"selection outside the count selects nothing", 0, 4, 4, 4, 99, "HHHH............"},
        {"negative selection selects nothing", 0, 4, 4, 4, -5, "HHHH............"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        // Zero-initialised so the letters show only what the two calls set.
        CHANNEL_MARKS marks {};
        MarkVisibleChannels(marks, c.nFirst, c.nCount, c.nLayout, c.nCurrent);
        CheckChannelButton(marks, c.nSelected, c.nCount);
        EXPECT_EQ(c.pszMarks, Show(marks));
    }
}

TEST(HdPanelRules, AnotherSelectionLeavesTheOldOneHighlighted)
{
    CHANNEL_MARKS marks {};
    MarkVisibleChannels(marks, 0, 16, 4, 4);
    CheckChannelButton(marks, 1, 16);
    EXPECT_EQ("HBHH............", Show(marks));
    // Selecting 3 takes the active mark off 1 and leaves 1 highlighted as part of the page.
    CheckChannelButton(marks, 3, 16);
    EXPECT_EQ("HHHB............", Show(marks));
    // A channel off the page becomes active; the page's old one just
    // highlighted.
    CheckChannelButton(marks, 9, 16);
    EXPECT_EQ("HHHH.....A......", Show(marks));
    // Buttons above a smaller count keep their marks.
    MarkVisibleChannels(marks, 0, 4, 1, 1);
    EXPECT_EQ("H........A......", Show(marks));
}

TEST(HdPanelRules, PlayStateBoxPerMode)
{
    struct CASE
    {
        int nMode;
        const wchar_t* pszState;
        SPEED_ACTION first;
        SPEED_ACTION second;
    };
    // Each mode gives a state text and two actions for the speed box; the start and end jumps and
    // any unknown mode give neither.
    const CASE cases[] = {
        {PLAYMODE_RR, L"Backward Play", SPEED_BACKWARD, SPEED_BLINK},
        {PLAYMODE_STEPR, L"Backward Step", SPEED_BACKWARD, SPEED_STEP},
        {PLAYMODE_PLAYR, L"Backward Play", SPEED_BLINK, SPEED_BACKWARD},
        {PLAYMODE_PAUSE, L"Pause", SPEED_STOP, SPEED_NONE},
        {PLAYMODE_PLAY, L"Forward Play", SPEED_BLINK, SPEED_FORWARD},
        {PLAYMODE_STEPF, L"Forward Step", SPEED_STEP, SPEED_FORWARD},
        {PLAYMODE_FF, L"Forward Play", SPEED_BLINK, SPEED_FORWARD},
        {PLAYMODE_START_POS, nullptr, SPEED_NONE, SPEED_NONE},
        {PLAYMODE_END_POS, nullptr, SPEED_NONE, SPEED_NONE},
        {-1, nullptr, SPEED_NONE, SPEED_NONE},
        {77, nullptr, SPEED_NONE, SPEED_NONE},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.nMode);
        const PLAY_STATE_VIEW view = PlayStateView(c.nMode);
        if (c.pszState == nullptr)
            EXPECT_EQ(nullptr, view.pszState);
        else
            EXPECT_EQ(std::wstring(c.pszState), view.pszState);
        EXPECT_EQ(c.first, view.actions[0]);
        EXPECT_EQ(c.second, view.actions[1]);
    }
    // The speed is printed as given after "X ", zero and negatives included.
    EXPECT_EQ(L"X 4", SpeedText(4));
    EXPECT_EQ(L"X 0", SpeedText(0));
    EXPECT_EQ(L"X -1", SpeedText(-1));
}

// Looks as a string in the buttons' order RR STEPR PLAYR PAUSE PLAY STEPF FF
// Start End: e enabled, d disabled, A enabled and active.
std::string Show(const PLAY_BUTTON_LOOKS& looks)
{
    std::string text;
    for (const PLAY_BUTTON_LOOK& look : looks)
        text += !look.bEnabled ? 'd' : (look.nState ? 'A' : 'e');
    return text;
}

TEST(HdPanelRules, TransportButtonsPerPlayMode)
{
    struct CASE
    {
        int nMode;
        const char* pszButtons;
        const char* pszAfterStep;
    };
    // Only RR and FF show active. PLAYR and PLAY disable their own button, while the step, pause
    // and jump modes disable PAUSE. Once a step is done every button is enabled again, except
    // after STEPF, which keeps PAUSE disabled.
    const CASE cases[] = {
        {PLAYMODE_RR, "Aeeeeeeee", "eeeeeeeee"},
        {PLAYMODE_STEPR, "eeedeeeee", "eeeeeeeee"},
        {PLAYMODE_PLAYR, "eedeeeeee", "eeeeeeeee"},
        {PLAYMODE_PAUSE, "eeedeeeee", "eeeeeeeee"},
        {PLAYMODE_PLAY, "eeeedeeee", "eeeeeeeee"},
        {PLAYMODE_STEPF, "eeedeeeee", "eeedeeeee"},
        {PLAYMODE_FF, "eeeeeeAee", "eeeeeeeee"},
        {PLAYMODE_START_POS, "eeedeeeee", "eeeeeeeee"},
        {PLAYMODE_END_POS, "eeedeeeee", "eeeeeeeee"},
        {9, "eeeeeeeee", "eeeeeeeee"},
        {-1, "eeeeeeeee", "eeeeeeeee"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.nMode);
        EXPECT_EQ(c.pszButtons, Show(PlayButtonLooks(c.nMode)));
        EXPECT_EQ(c.pszAfterStep, Show(StepDoneLooks(c.nMode)));
        // STEPF is the only mode whose finished step is reported.
        EXPECT_EQ(c.nMode == PLAYMODE_STEPF, StepDoneIsReported(c.nMode));
    }
}

TEST(HdPanelRules, TransportButtonTable)
{
    struct CASE
    {
        int nId;
        int nBitmap;
        const wchar_t* pszTip;
        unsigned nStyle;
        int nMode;
    };
    const CASE cases[] = {
        {3002, 165, L"RR", 17, PLAYMODE_RR},           {3001, 167, L"STEPR", 16, PLAYMODE_STEPR},
        {3003, 168, L"PLAYR", 17, PLAYMODE_PLAYR},     {3004, 163, L"PAUSE", 17, PLAYMODE_PAUSE},
        {3005, 164, L"PLAY", 17, PLAYMODE_PLAY},       {3007, 166, L"STEPF", 16, PLAYMODE_STEPF},
        {3006, 162, L"FF", 17, PLAYMODE_FF},           {3008, 184, L"Start Pos", 16, PLAYMODE_START_POS},
        {3009, 183, L"End Pos", 16, PLAYMODE_END_POS},
    };
    // The table must match PlayButtons entry for entry and in order, which is not id order: RR at
    // 3002 comes before STEPR at 3001.
    ASSERT_EQ(std::size(cases), PlayButtons().size());
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const CASE& c = cases[i];
        const PLAY_BUTTON_INFO& button = PlayButtons()[i];
        SCOPED_TRACE(c.nId);
        EXPECT_EQ(c.nId, button.nId);
        EXPECT_EQ(c.nBitmap, button.nBitmap);
        EXPECT_EQ(std::wstring(c.pszTip), button.pszTip);
        EXPECT_EQ(c.nStyle, button.nStyle);
        EXPECT_EQ(c.nMode, button.nMode);
        EXPECT_EQ(c.nMode, PlayModeOfButton(c.nId));
    }
    // Ids just outside 3001 to 3009, and 1019, map to no mode, which is -1.
    EXPECT_EQ(-1, PlayModeOfButton(3000));
    EXPECT_EQ(-1, PlayModeOfButton(3010));
    EXPECT_EQ(-1, PlayModeOfButton(1019));
}

TEST(HdPanelRules, PlayBarAnswersToReportsAndSliders)
{
    // Only report kinds 0 to 2 have a meaning; 3 and -1 give none.
    EXPECT_EQ(PLAY_REPORT_BUTTONS, PlayReportOfKind(0));
    EXPECT_EQ(PLAY_REPORT_STEP_AT_MARK, PlayReportOfKind(1));
    EXPECT_EQ(PLAY_REPORT_STEP_AT_POS, PlayReportOfKind(2));
    EXPECT_EQ(PLAY_REPORT_NONE, PlayReportOfKind(3));
    EXPECT_EQ(PLAY_REPORT_NONE, PlayReportOfKind(-1));

    struct CASE
    {
        int nId;
        uint32_t nLow;
        SLIDER_REQUEST request;
    };
    const CASE cases[] = {
        {1017, 4096, SLIDER_REQUEST_SEEK},        {1017, 1, SLIDER_REQUEST_SEEK},
        {1017, 0, SLIDER_REQUEST_NONE},           {1017, 0x80000000u, SLIDER_REQUEST_NONE},
        {1017, 0xFFFFFFFFu, SLIDER_REQUEST_NONE}, {1018, 0, SLIDER_REQUEST_VOLUME},
        {1018, 10, SLIDER_REQUEST_VOLUME},        {1019, 5, SLIDER_REQUEST_NONE},
    };
    // The two slider ids are passed in. The position slider asks to seek for 1 and 4096 but not
    // for 0, 0x80000000 or 0xFFFFFFFF. The volume slider answers to any value, and any other id
    // asks for nothing.
    for (const CASE& c : cases)
        EXPECT_EQ(c.request, SliderRequest(c.nId, 1017, 1018, c.nLow)) << c.nId << " " << c.nLow;
}

TEST(HdPanelRules, PanelGeometry)
{
    // Channel buttons are 35 x 35, in rows of four on a 40-pixel pitch from 23, 130. Button 3 is
    // at 23 + 3 * 40 = 143, button 4 starts the second row at 170, and button 15 ends the fourth
    // row at 250. The layout buttons share the columns in one row at 460.
    EXPECT_EQ((PANEL_RECT {23, 130, 35, 35}), ChannelButtonRect(0));
    EXPECT_EQ((PANEL_RECT {143, 130, 35, 35}), ChannelButtonRect(3));
    EXPECT_EQ((PANEL_RECT {23, 170, 35, 35}), ChannelButtonRect(4));
    EXPECT_EQ((PANEL_RECT {143, 250, 35, 35}), ChannelButtonRect(15));
    EXPECT_EQ((PANEL_RECT {23, 460, 35, 35}), LayoutButtonRect(0));
    EXPECT_EQ((PANEL_RECT {143, 460, 35, 35}), LayoutButtonRect(3));

    // A 1080-pixel play bar with a 34 x 34 sound button.
    const PLAY_BAR_LAYOUT wide = LayOutPlayBar(0, 1080, 34, 34);
    // The volume slider is 130 wide and ends 20 short of 1080. The sound button sits 5 left of it
    // at 930 - 5 - 34 = 891, 12 down. The position slider runs from 320 to 10 short of the sound
    // button, 891 - 10 - 320 = 561 wide.
    EXPECT_EQ((PANEL_RECT {930, 15, 130, 13}), wide.volume);
    EXPECT_EQ((PANEL_RECT {891, 12, 34, 34}), wide.sound);
    EXPECT_EQ((PANEL_RECT {320, 15, 561, 13}), wide.position);
    // Too narrow for the position slider: it is left empty, not negative.
    const PLAY_BAR_LAYOUT narrow = LayOutPlayBar(0, 400, 34, 34);
    EXPECT_EQ((PANEL_RECT {250, 15, 130, 13}), narrow.volume);
    // At 400 the volume slider starts at 400 - 20 - 130 = 250 and the sound button at 211, which
    // leaves 211 - 10 - 320 below zero for the position slider.
    EXPECT_EQ(0, narrow.position.cx);
}

} // namespace
