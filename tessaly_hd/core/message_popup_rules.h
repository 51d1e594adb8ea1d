// The high-definition viewer's message popup: how it sizes and places itself
// around its text, its countdown, and the command line that opens a folder
// in the file explorer. Pure decisions with no windows.h; the popup window
// applies them.
#pragma once

#include <string>

// Messages longer than this are word-wrapped into a wider box; shorter ones
// stay on one centred line.
constexpr size_t POPUP_ONE_LINE_CHARS = 50;

// The paths the explorer is started with are whole Windows paths: a longer
// one could not name a folder, and the shell would cut it somewhere.
constexpr size_t POPUP_MAX_FOLDER_CHARS = 260;

struct POPUP_BOX
{
    int left;
    int top;
    int right;
    int bottom;
};

struct POPUP_LAYOUT
{
    POPUP_BOX popup; // screen coordinates
    POPUP_BOX ok;    // client coordinates
    POPUP_BOX open;  // client coordinates; meaningful with bOpen only
};

// The popup's place from its text's measured size (nTextWidth x nTextHeight,
// word-wrapped in its current client width), the text's length, the owner's
// window rectangle and whether OPEN is offered.
POPUP_LAYOUT FitPopupToText(int nTextWidth, int nTextHeight, size_t nTextChars, const POPUP_BOX& owner, bool bOpen);

// The box the text is drawn in, from the client rectangle and the text's
// length: long texts start at (10, 10) and have 50 more pixels below.
POPUP_BOX PopupTextBox(const POPUP_BOX& client, size_t nTextChars);

// One tick of the one-second countdown: the seconds left after it, and
// whether the popup closes now.
struct COUNTDOWN_STEP
{
    int nLeft;
    bool bClose;
};
COUNTDOWN_STEP StepCountdown(int nLeft);

// The explorer's parameters that open folder: the folder in quotes, so that
// one with spaces stays one argument. False, with nothing to run, for an
// empty folder, one longer than POPUP_MAX_FOLDER_CHARS, or one holding a
// quote (no Windows path does).
bool ExplorerFolderParameters(const std::wstring& folder, std::wstring& parameters);
