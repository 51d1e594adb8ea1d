/*
 * Computes the message popup's geometry from its text. The measured text size, widened and capped
 * for long messages, plus a fixed margin gives the popup's size; the popup is centred on the
 * owner, and the buttons sit in the margin's bottom-right corner. The same length threshold picks
 * the text's drawing box. The countdown and the explorer's quoted folder argument are separate
 * one-step rules.
 */
#include "tessaly_hd/core/message_popup_rules.h"

namespace
{

// A long message gets at least this width, and no more than two lines'
// height: the popup stays a banner, not a page.
constexpr int LONG_TEXT_MIN_WIDTH = 400;
constexpr int LONG_TEXT_TALL_HEIGHT = 40;
constexpr int LONG_TEXT_HEIGHT = 30;

// The margin around the text, which holds the buttons.
constexpr int POPUP_EXTRA_WIDTH = 150;
constexpr int POPUP_EXTRA_HEIGHT = 60;

constexpr int BUTTON_WIDTH = 75;
constexpr int BUTTON_HEIGHT = 20;
constexpr int BUTTON_INSET = 10;
constexpr int BUTTON_GAP = 1;

} // namespace

POPUP_LAYOUT FitPopupToText(int nTextWidth, int nTextHeight, size_t nTextChars, const POPUP_BOX& owner, bool bOpen)
{
    // Only messages over 50 characters are widened to at least 400 pixels; for them, a measured
    // height of 40 or more is cut to 30.
    if (nTextChars > POPUP_ONE_LINE_CHARS)
    {
        if (nTextWidth < LONG_TEXT_MIN_WIDTH)
            nTextWidth = LONG_TEXT_MIN_WIDTH;
        if (nTextHeight >= LONG_TEXT_TALL_HEIGHT)
            nTextHeight = LONG_TEXT_HEIGHT;
    }
    const int nWidth = nTextWidth + POPUP_EXTRA_WIDTH;
    const int nHeight = nTextHeight + POPUP_EXTRA_HEIGHT;
    POPUP_LAYOUT layout {};
    // Owner 0 to 1000 wide and text 400 wide give a width of 550, so left is 500 - 275 = 225 and
    // right is 775.
    layout.popup.left = owner.left + (owner.right - owner.left) / 2 - nWidth / 2;
    layout.popup.top = owner.top + (owner.bottom - owner.top) / 2 - nHeight / 2;
    layout.popup.right = layout.popup.left + nWidth;
    layout.popup.bottom = layout.popup.top + nHeight;

    // OK sits 10 pixels in from the client's right and bottom; for 550 x 90 it spans x 465 to 540
    // and y 60 to 80.
    layout.ok.right = nWidth - BUTTON_INSET;
    layout.ok.bottom = nHeight - BUTTON_INSET;
    layout.ok.left = layout.ok.right - BUTTON_WIDTH;
    layout.ok.top = layout.ok.bottom - BUTTON_HEIGHT;
    if (bOpen)
    {
        // OPEN sits one pixel left of OK on the same row; in the same example it spans x 389 to
        // 464.
        layout.open.right = layout.ok.left - BUTTON_GAP;
        layout.open.left = layout.open.right - BUTTON_WIDTH;
        layout.open.top = layout.ok.top;
        layout.open.bottom = layout.ok.bottom;
    }
    return layout;
}

POPUP_BOX PopupTextBox(const POPUP_BOX& client, size_t nTextChars)
{
    POPUP_BOX box = client;
    box.right -= 10;
    box.bottom -= 20;
    if (nTextChars > POPUP_ONE_LINE_CHARS)
    {
        // Long texts start at a fixed (10, 10) whatever the client's left and top; their bottom
        // ends 30 pixels below the client's bottom, since 20 was taken off first.
        box.left = 10;
        box.top = 10;
        box.bottom += 50;
    }
    return box;
}

COUNTDOWN_STEP StepCountdown(int nLeft)
{
    const int nNext = nLeft - 1;
    // One second left gives 0 and closes; a count already at 0 or below also closes.
    return COUNTDOWN_STEP {nNext, nNext <= 0};
}

bool ExplorerFolderParameters(const std::wstring& folder, std::wstring& parameters)
{
    // Cleared first so that a false result leaves nothing to run.
    parameters.clear();
    if (folder.empty() || folder.size() > POPUP_MAX_FOLDER_CHARS || folder.find(L'"') != std::wstring::npos)
        return false;
    parameters = L"\"" + folder + L"\"";
    return true;
}
