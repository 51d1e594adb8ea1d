// The message popup's decisions: its size and place around the measured
// text, the buttons in its corner, the text box, the countdown, and the
// explorer's parameters for OPEN.
#include "tessaly_hd/core/message_popup_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Compares the four edges one by one, each failure naming the box and the edge, so a wrong width
// shows which side moved.
void ExpectBox(const POPUP_BOX& expected, const POPUP_BOX& actual, const char* pszWhat)
{
    EXPECT_EQ(expected.left, actual.left) << pszWhat;
    EXPECT_EQ(expected.top, actual.top) << pszWhat;
    EXPECT_EQ(expected.right, actual.right) << pszWhat;
    EXPECT_EQ(expected.bottom, actual.bottom) << pszWhat;
}

TEST(MessagePopupRules, FitsAroundTheTextCentredOnTheOwner)
{
    struct CASE
    {
        const char* pszWhat;
        int nWidth;
        int nHeight;
        size_t nChars;
        POPUP_BOX owner;
        bool bOpen;
        POPUP_BOX popup;
        POPUP_BOX ok;
        POPUP_BOX open;
    };
    // The popup is the measured text plus 150 across and 60 down, centred on the owner. For
    // example, 200 x 16 becomes 350 x 76, and on a 1000 x 800 owner its left is 500 - 175 = 325
    // and its top 400 - 38 = 362. OK is 75 x 20, placed 85 from the right and 30 from the bottom
    // in popup coordinates; OPEN ends one pixel left of OK.
    const CASE cases[] = {
        {"short, no OPEN",
         200,
         16,
         20,
         {0, 0, 1000, 800},
         false,
         {325, 362, 675, 438},
         {265, 46, 340, 66},
         {0, 0, 0, 0}},
        {"short with OPEN",
         200,
         16,
         20,
         {100, 50, 1100, 850},
         true,
         {425, 412, 775, 488},
         {265, 46, 340, 66},
         {189, 46, 264, 66}},
        // Odd sizes: each half is truncated on its own.
        {"odd owner and popup",
         201,
         17,
         10,
         {0, 0, 999, 799},
         false,
         {499 - 175, 399 - 38, 499 - 175 + 351, 399 - 38 + 77},
         {266, 67 - 20, 341, 67},
         {0, 0, 0, 0}},
        {"60 characters: at least 400 wide, two lines at most",
         300,
         48,
         60,
         {0, 0, 1000, 800},
         false,
         {225, 355, 775, 445},
         {465, 60, 540, 80},
         {0, 0, 0, 0}},
        {"60 characters, already wide and low",
         500,
         16,
         60,
         {0, 0, 1000, 800},
         false,
         {175, 362, 825, 438},
         {565, 46, 640, 66},
         {0, 0, 0, 0}},
        {"50 characters stay as measured",
         300,
         48,
         50,
         {0, 0, 1000, 800},
         false,
         {275, 346, 725, 454},
         {365, 78, 440, 98},
         {0, 0, 0, 0}},
        {"owner left of the screen",
         100,
         10,
         5,
         {-500, -100, -100, 100},
         false,
         {-425, -35, -175, 35},
         {165, 40, 240, 60},
         {0, 0, 0, 0}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        const POPUP_LAYOUT layout = FitPopupToText(c.nWidth, c.nHeight, c.nChars, c.owner, c.bOpen);
        ExpectBox(c.popup, layout.popup, "popup");
        ExpectBox(c.ok, layout.ok, "OK");
        // Without OPEN the expected box is all zeros, so it is compared only when OPEN was asked
        // for.
        if (c.bOpen)
            ExpectBox(c.open, layout.open, "OPEN");
    }
}

TEST(MessagePopupRules, LongTextsWrapFromTheCorner)
{
    const POPUP_BOX client {0, 0, 550, 90};
    // Up to 50 characters the text box is the client less 10 on the right and 20 at the bottom. At
    // 60 characters it moves in by 10 and grows to 120 down, past the 90-high client.
    ExpectBox({0, 0, 540, 70}, PopupTextBox(client, 50), "one line");
    ExpectBox({10, 10, 540, 120}, PopupTextBox(client, 60), "wrapped");
}

TEST(MessagePopupRules, CountdownClosesWhenItRunsOut)
{
    struct CASE
    {
        int nLeft;
        int nNext;
        bool bClose;
    };
    // Each step takes one off, and the popup closes once the new count is 0 or below; a count
    // already at or under 0 still counts down and closes.
    const CASE cases[] = {{3, 2, false}, {2, 1, false}, {1, 0, true}, {0, -1, true}, {-5, -6, true}};
    for (const CASE& c : cases)
    {
        const COUNTDOWN_STEP step = StepCountdown(c.nLeft);
        EXPECT_EQ(c.nNext, step.nLeft) << c.nLeft;
        EXPECT_EQ(c.bClose, step.bClose) << c.nLeft;
    }
}

TEST(MessagePopupRules, ExplorerGetsTheFolderQuoted)
{
    struct CASE
    {
        const char* pszWhat;
        std::wstring folder;
        bool bOk;
        std::wstring parameters;
    };
    // A folder of exactly POPUP_MAX_FOLDER_CHARS characters is accepted, and one more is refused.
    const std::wstring longest(POPUP_MAX_FOLDER_CHARS, L'd');
    const CASE cases[] = {
        {"plain", L"C:\\Capture", true, L"\"C:\\Capture\""},
        {"spaces stay one argument", L"C:\\My Documents\\Still Images", true, L"\"C:\\My Documents\\Still Images\""},
        {"a comma is no separator either", L"C:\\a,b", true, L"\"C:\\a,b\""},
        {"longest path", longest, true, L"\"" + longest + L"\""},
        {"longer than a path", longest + L"d", false, L""},
        {"empty", L"", false, L""},
        {"a quote would end the argument", L"C:\\a\" /select,C:\\b", false, L""},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        // Pre-filled so each refusal is seen to clear the parameters to an empty string rather
        // than leave them as they were.
        std::wstring parameters = L"left over";
        EXPECT_EQ(c.bOk, ExplorerFolderParameters(c.folder, parameters));
        EXPECT_EQ(c.parameters, parameters);
    }
}

} // namespace
