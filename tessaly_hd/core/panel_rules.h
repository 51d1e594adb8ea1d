// The decisions of the high-definition viewer's two panels that need no
// window: which channel and layout buttons the left panel shows for a channel
// count, how it marks the page on screen and the selected channel, what its
// play-state box says for a play mode, which transport buttons of the play bar
// are enabled or active in a mode, what the play bar tells the main window for
// a play-state report or a slider move, and where both panels put their
// controls.
//
// Channel numbers, counts and layouts reach these functions from the engine
// and from window messages; every function clamps them to the sixteen buttons
// the panel has, so no loop over the buttons can pass the last one.
#pragma once

#include "tessaly_hd/core/play_mode.h"

#include <array>
#include <cstdint>
#include <string>

// The left panel has one channel button per channel the viewer can show.
constexpr int PANEL_CHANNEL_BUTTONS = 16;
constexpr int PANEL_LAYOUT_BUTTONS = 4;

// The layouts (tiles shown) and the one LayoutForChannels gives above 16.
constexpr int PANEL_LAYOUT_1 = 1;
constexpr int PANEL_LAYOUT_4 = 4;
constexpr int PANEL_LAYOUT_9 = 9;
constexpr int PANEL_LAYOUT_16 = 16;
constexpr int PANEL_LAYOUT_OVER_16 = 32;

// The layout for a channel count: 0 or 1 -> 1, 2..4 -> 4, 5..9 -> 9,
// 10..16 -> 16, above 16 -> 32. A negative count counts as 0.
int LayoutForChannels(int nChannels);

// The channel buttons shown for a channel count: those of its layout, never
// more than the panel has and at least one.
int ChannelButtonsShown(int nChannels);

// The layout buttons shown for a layout: Layout 1 always, Layout 4 from 4,
// Layout 9 from 9, Layout 16 from 16.
int LayoutButtonsShown(int nLayout);

// The index (0..3) of the layout button of a layout, -1 for any other value.
int LayoutButtonIndex(int nLayout);
// The layout of a layout button index (0..3), 0 for any other index.
int LayoutOfButton(int nIndex);

// A channel button's marks: state 1 is the selected channel (drawn active),
// highlight 1 a channel on the page on screen.
struct CHANNEL_MARK
{
    int nState = 0;
    int nHighlight = 0;

    bool operator==(const CHANNEL_MARK& other) const
    {
        return nState == other.nState && nHighlight == other.nHighlight;
    }
};
using CHANNEL_MARKS = std::array<CHANNEL_MARK, PANEL_CHANNEL_BUTTONS>;

// The page on screen: the nLayout channels from nFirst on (wrapping from
// nCount - 1 to 0) highlighted, the rest of the nCount channels plain, all
// with state 0. nLayout 0 means nCurrentLayout. The count is clamped to
// 1..16, the first channel taken modulo the count and the layout to the
// count; buttons at or above the count keep their marks.
void MarkVisibleChannels(CHANNEL_MARKS& marks, int nFirst, int nCount, int nLayout, int nCurrentLayout);

// The selection: among the first nCount buttons, the one of nChannel becomes
// active; another that was active loses its state and stays highlighted. A
// channel outside the count selects nothing.
void CheckChannelButton(CHANNEL_MARKS& marks, int nChannel, int nCount);

// What the speed indicator does for a play state, in order.
enum SPEED_ACTION
{
    SPEED_NONE = 0,
    SPEED_BLINK,    // blink at the speed
    SPEED_STEP,     // one more triangle lit
    SPEED_STOP,     // blinking stopped
    SPEED_BACKWARD, // direction backward
    SPEED_FORWARD,  // direction forward
};

struct PLAY_STATE_VIEW
{
    // Empty: the state text stays as it was.
    const wchar_t* pszState = nullptr;
    std::array<SPEED_ACTION, 2> actions {SPEED_NONE, SPEED_NONE};
};

// The left panel's play-state box for a mode: its text and what the speed
// indicator does. Modes it does not know change nothing.
PLAY_STATE_VIEW PlayStateView(int nMode);

// The speed line of the play-state box: "X %d".
std::wstring SpeedText(int nSpeed);

// The play bar's transport buttons, in the order it keeps them.
enum PLAY_BUTTON
{
    PLAY_BTN_RR = 0,
    PLAY_BTN_STEPR,
    PLAY_BTN_PLAYR,
    PLAY_BTN_PAUSE,
    PLAY_BTN_PLAY,
    PLAY_BTN_STEPF,
    PLAY_BTN_FF,
    PLAY_BTN_START_POS,
    PLAY_BTN_END_POS,
    PLAY_BUTTON_COUNT
};

// One transport button: its control id, bitmap, tool tip, image-button style
// and the play mode it asks for.
struct PLAY_BUTTON_INFO
{
    int nId;
    int nBitmap;
    const wchar_t* pszTip;
    unsigned nStyle;
    int nMode;
};
const std::array<PLAY_BUTTON_INFO, PLAY_BUTTON_COUNT>& PlayButtons();
// The mode a transport button's control id asks for; -1 for another id.
int PlayModeOfButton(int nId);

// How the transport buttons look in a mode: enabled or not, and their state
// (1 draws them active).
struct PLAY_BUTTON_LOOK
{
    bool bEnabled = true;
    int nState = 0;

    bool operator==(const PLAY_BUTTON_LOOK& other) const
    {
        return bEnabled == other.bEnabled && nState == other.nState;
    }
};
using PLAY_BUTTON_LOOKS = std::array<PLAY_BUTTON_LOOK, PLAY_BUTTON_COUNT>;

// After a play-state change: every button enabled with state 0, then the
// mode's own button made to look active (RR and FF by their state, PLAYR and
// PLAY disabled, the step, pause and go-to modes by PAUSE disabled). Modes
// above 8 (or negative) leave all of them plain.
PLAY_BUTTON_LOOKS PlayButtonLooks(int nMode);

// After a step shown at a position: all plain, and PAUSE disabled for STEPF.
PLAY_BUTTON_LOOKS StepDoneLooks(int nMode);

// What the play bar does with a play-state report of the engine.
enum PLAY_REPORT
{
    PLAY_REPORT_NONE = 0,     // an unknown kind: nothing
    PLAY_REPORT_BUTTONS,      // buttons for the mode, then WM_PLAY_STATE
    PLAY_REPORT_STEP_AT_MARK, // step buttons, then WM_STEP_AT_MARK for STEPF
    PLAY_REPORT_STEP_AT_POS,  // step buttons, then WM_STEP_AT_POS for STEPF
};
PLAY_REPORT PlayReportOfKind(int nKind);

// Whether a step report tells the main window (STEPF only).
bool StepDoneIsReported(int nMode);

// What a slider's end of move asks for.
enum SLIDER_REQUEST
{
    SLIDER_REQUEST_NONE = 0,
    SLIDER_REQUEST_SEEK,   // WM_SEEK_POSITION with the position
    SLIDER_REQUEST_VOLUME, // WM_AUDIO_CONTROL with the volume
};
// nLow is the low 32 bits of the position, as the slider posts it; a
// position slider at 0 or a value that reads negative asks for nothing.
SLIDER_REQUEST SliderRequest(int nControlId, int nPositionControlId, int nVolumeControlId, uint32_t nLow);

// Geometry, in client pixels of the panel.
struct PANEL_RECT
{
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;

    bool operator==(const PANEL_RECT& other) const
    {
        return x == other.x && y == other.y && cx == other.cx && cy == other.cy;
    }
};

// The left panel's channel button i (0..15): column i mod 4, row i div 4.
PANEL_RECT ChannelButtonRect(int nIndex);
// The left panel's layout button j (0..3).
PANEL_RECT LayoutButtonRect(int nIndex);

// The play bar's controls after a move: the volume slider 150 pixels from the
// right edge, the sound button 5 pixels left of it, the position slider from
// x 320 to 10 pixels before the sound button.
struct PLAY_BAR_LAYOUT
{
    PANEL_RECT volume;
    PANEL_RECT sound;
    PANEL_RECT position;
};
PLAY_BAR_LAYOUT LayOutPlayBar(int nLeft, int nRight, int cxSound, int cySound);
