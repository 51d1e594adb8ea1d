// The main window's frame: where every control goes for a client size, the
// smallest window allowed, the top strip that stands in for a caption, and
// the maximise toggle. Sizes are in client pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "orvend_viewer/ui/ui_rect.h"

// Smaller than this the bottom row and the right-hand cluster overlap.
constexpr int32_t MAIN_MIN_WIDTH = 890;
constexpr int32_t MAIN_MIN_HEIGHT = 780;
// The first move at start-up; the minimum size raises its height.
constexpr int32_t MAIN_START_WIDTH = 890;
constexpr int32_t MAIN_START_HEIGHT = 755;
// The strip at the top that drags the window and toggles maximised; the
// title text and the three small buttons sit in it.
constexpr int32_t MAIN_TOP_STRIP_HEIGHT = 22;
// The play list opens beside the main window at this size.
constexpr int32_t PLAY_LIST_WIDTH = 300;
constexpr int32_t PLAY_LIST_HEIGHT = 780;

struct CONTROL_PLACE
{
    int nId; // control id of the main window's template
    int32_t x;
    int32_t y;
    int32_t nWidth; // never negative: a minimised window reports a zero client size
    int32_t nHeight;
    bool bKeepSize;        // only moved: the control keeps its template size
    bool bHideWhileMoving; // hidden before the moves and shown again after them, so no half-moved frame shows
};

struct MAIN_LAYOUT
{
    std::vector<CONTROL_PLACE> controls; // in the order they are moved
    UI_RECT rcVideo;                     // the display control, when it exists
    CONTROL_PLACE status;                // moved and shown after everything else
};

// The whole layout for a client area cx x cy. nButtonWidth and nButtonHeight
// are one frame of the Open button's strip: its size sets the bottom row,
// whose buttons all share it. The "Sound" label has no place: it stays hidden.
MAIN_LAYOUT LayoutMainWindow(int32_t cx, int32_t cy, int32_t nButtonWidth, int32_t nButtonHeight);

// x of bottom-row button k (0 = Open .. 14 = Make AVI) for the pitch
// P = button width + 5: every button after the second sits 0.9 P right of
// the one before, truncated after the multiplication in double precision.
int32_t BottomRowX(int k, int32_t nPitch);

// The control id of channel indicator 0..19; 0 for any other channel.
int ChannelIndicatorId(int nChannel);

// The display control while a backup plays: 10 pixels in from the sides,
// under the top strip, above the transport area.
UI_RECT VideoRect(int32_t cx, int32_t cy);
// Where the open sequence creates the control: two pixels higher, until the
// next resize moves it to VideoRect. (The idle display goes to VideoRect at
// once: nothing moves it out of the top strip later.)
UI_RECT CreationVideoRect(int32_t cx, int32_t cy);

// A text label's place made wide enough for its text (nTextWidth pixels, as
// its font draws it): it grows to the right as far as nRightLimit (where the
// next control begins) and, when that is not enough, moves left. A label
// that has room keeps its place.
CONTROL_PLACE FitLabel(const CONTROL_PLACE& place, int32_t nTextWidth, int32_t nRightLimit);
// The controls the start and end labels must not run into: the time texts.
int32_t MarkLabelRightLimit(int32_t nButtonWidth);

// Raises a proposed window size to the minimum. A side of the work area
// (nWorkWidth x nWorkHeight; 0 when unknown) shorter than the minimum
// takes its place and is the window's size that way: on a screen of
// 1366x768 or 1024x768 the whole window, its bottom row included, stays on
// the screen. The layout is anchored to the bottom and the sides, so only
// the video area grows smaller.
void ApplyMinimumSize(int32_t& nWidth, int32_t& nHeight, int32_t nWorkWidth = 0, int32_t nWorkHeight = 0);

// A button press at client y drags the window unless it is maximised.
bool StartsWindowDrag(bool bMaximized, int32_t y);

struct MAXIMIZE_TOGGLE
{
    bool bToggle;    // false: the double click was below the top strip
    bool bMaximized; // the new m_bMaximized
    int nBitmap;     // the maximise button's new bitmap
};

// A double click at client y; the maximise button posts one at (0, 0).
MAXIMIZE_TOGGLE ToggleMaximized(bool bMaximized, int32_t y);

// The play list at the main window's right edge and top, in screen pixels.
UI_RECT PlayListRect(const UI_RECT& rcMainWindow);

// Where the icon of the minimised window is drawn: centred in the client
// area, an odd spare pixel going to the left and top margin.
void MinimizedIconOrigin(int32_t nClientWidth, int32_t nClientHeight, int32_t nIconWidth, int32_t nIconHeight,
                         int32_t& x, int32_t& y);
