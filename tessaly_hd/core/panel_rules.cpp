/*
 * Turns channel counts, play modes, slider ids and panel sizes into plain values that the left
 * panel and the play bar apply. These values cover which channel and layout buttons show, the
 * buttons' marks, the play-state box, how the transport buttons look and where the controls sit.
 * Every channel count passes through ClampCount, so each index the mark functions touch stays
 * inside the sixteen-entry CHANNEL_MARKS array. PlayButtons returns the one transport table:
 * PlayModeOfButton scans it by control id, and its rows follow PLAY_BUTTON order, so the looks
 * arrays index the same buttons. No function keeps state between calls.
 */
#include "tessaly_hd/core/panel_rules.h"

#include <algorithm>

namespace
{

// The left panel's grid of channel buttons and its row of layout buttons.
constexpr int GRID_COLUMNS = 4;
constexpr int GRID_LEFT = 23;
constexpr int GRID_TOP = 130;
// Buttons sit 40 pixels apart and are 35 wide, which leaves a 5-pixel gap between neighbours.
constexpr int GRID_PITCH = 40;
constexpr int GRID_BUTTON = 35;
constexpr int LAYOUT_ROW_TOP = 460;

// The play bar's right-hand controls.
constexpr int VOLUME_FROM_RIGHT = 150;
// The volume slider starts VOLUME_FROM_RIGHT pixels back from the bar's right edge, and its fixed
// width stops 20 pixels short of that edge.
constexpr int VOLUME_WIDTH = 130;
constexpr int SLIDER_TOP = 15;
constexpr int SLIDER_HEIGHT = 13;
constexpr int SOUND_GAP = 5;
constexpr int SOUND_TOP = 12;
constexpr int POSITION_LEFT = 320;
constexpr int POSITION_GAP = 10;

// Keeps a count within 1..PANEL_CHANNEL_BUTTONS so that no loop over CHANNEL_MARKS indexes past
// the array; 0 or a negative count becomes 1, and 32 becomes 16.
int ClampCount(int nCount)
{
    return std::clamp(nCount, 1, PANEL_CHANNEL_BUTTONS);
}

// The control ids of the play bar's transport buttons.
constexpr int ID_STEPBACK = 3001;
constexpr int ID_REW = 3002;
constexpr int ID_BACKPLAY = 3003;
constexpr int ID_PAUSE = 3004;
constexpr int ID_PLAY = 3005;
constexpr int ID_FF = 3006;
constexpr int ID_STEP = 3007;
constexpr int ID_START_POS = 3008;
constexpr int ID_END_POS = 3009;

// Image-button styles: 0x01 shows the active state; without a toggle bit a
// click sets it; any non-zero style draws a disabled button with the active
// image.
constexpr unsigned STYLE_ACTIVE = 0x11;
constexpr unsigned STYLE_PLAIN = 0x10;

} // namespace

// The thresholds are checked from the top, so each count falls into the first band it reaches. For
// example, 9 is below 10 but at least 5, so it gives PANEL_LAYOUT_9; any count below 2, negative
// ones included, gives PANEL_LAYOUT_1.
int LayoutForChannels(int nChannels)
{
    if (nChannels > 16)
        return PANEL_LAYOUT_OVER_16;
    if (nChannels >= 10)
        return PANEL_LAYOUT_16;
    if (nChannels >= 5)
        return PANEL_LAYOUT_9;
    if (nChannels >= 2)
        return PANEL_LAYOUT_4;
    return PANEL_LAYOUT_1;
}

int ChannelButtonsShown(int nChannels)
{
    // The layout value doubles as the number of tiles; PANEL_LAYOUT_OVER_16 (32) is cut down to
    // the 16 buttons that exist.
    return ClampCount(LayoutForChannels(nChannels));
}

int LayoutButtonsShown(int nLayout)
{
    // Any layout at or above 16, PANEL_LAYOUT_OVER_16 included, shows all four layout buttons.
    // Values between the named layouts round down, so 6 shows two.
    if (nLayout >= PANEL_LAYOUT_16)
        return 4;
    if (nLayout >= PANEL_LAYOUT_9)
        return 3;
    if (nLayout >= PANEL_LAYOUT_4)
        return 2;
    return 1;
}

int LayoutButtonIndex(int nLayout)
{
    switch (nLayout)
    {
    case PANEL_LAYOUT_1:
        return 0;
    case PANEL_LAYOUT_4:
        return 1;
    case PANEL_LAYOUT_9:
        return 2;
    case PANEL_LAYOUT_16:
        return 3;
    default:
        return -1;
    }
}

int LayoutOfButton(int nIndex)
{
    // The table is indexed in the order LayoutButtonIndex returns, so the two functions undo each
    // other for the four named layouts.
    static const int kLayouts[PANEL_LAYOUT_BUTTONS] = {PANEL_LAYOUT_1, PANEL_LAYOUT_4, PANEL_LAYOUT_9, PANEL_LAYOUT_16};
    return nIndex >= 0 && nIndex < PANEL_LAYOUT_BUTTONS ? kLayouts[nIndex] : 0;
}

void MarkVisibleChannels(CHANNEL_MARKS& marks, int nFirst, int nCount, int nLayout, int nCurrentLayout)
{
    const int nChannels = ClampCount(nCount);
    // Example: a count of 4 with nLayout 9 highlights only 4 buttons; a negative layout clamps to
    // 0 and highlights none.
    const int nShown = std::clamp(nLayout == 0 ? nCurrentLayout : nLayout, 0, nChannels);
    // The double modulo keeps a negative first channel in range: nFirst -1 with 4 channels gives
    // ((-1 % 4) + 4) % 4 = 3.
    const int nStart = ((nFirst % nChannels) + nChannels) % nChannels;
    for (int i = 0; i < nChannels; ++i)
    {
        // Walking i from the start and wrapping the index means nFirst 14, count 16 and layout 4
        // highlight buttons 14, 15, 0 and 1, and clear the other twelve.
        CHANNEL_MARK& mark = marks[static_cast<size_t>((nStart + i) % nChannels)];
        // Every button below the count loses its state here, so any selection is cleared;
        // CheckChannelButton sets one again.
        mark.nState = 0;
        mark.nHighlight = i < nShown ? 1 : 0;
    }
}

void CheckChannelButton(CHANNEL_MARKS& marks, int nChannel, int nCount)
{
    const int nChannels = ClampCount(nCount);
    for (int i = 0; i < nChannels; ++i)
    {
        CHANNEL_MARK& mark = marks[static_cast<size_t>(i)];
        // An nChannel outside 0..count-1 never matches, so in that case the loop only clears the
        // old selection.
        if (i == nChannel)
        {
            // The newly selected button keeps its highlight as it was; only its state changes.
            if (mark.nState == 0)
                mark.nState = 1;
        }
        else if (mark.nState == 1)
        {
            // A previously selected button gets highlight 1 whatever MarkVisibleChannels last set
            // for it.
            mark.nHighlight = 1;
            mark.nState = 0;
        }
    }
}

PLAY_STATE_VIEW PlayStateView(int nMode)
{
    // START_POS, END_POS and unknown values fall to the default: a null text and two SPEED_NONE
    // actions.
    switch (nMode)
    {
    case PLAYMODE_RR:
        return {L"Backward Play", {SPEED_BACKWARD, SPEED_BLINK}};
    case PLAYMODE_STEPR:
        return {L"Backward Step", {SPEED_BACKWARD, SPEED_STEP}};
    case PLAYMODE_PLAYR:
        return {L"Backward Play", {SPEED_BLINK, SPEED_BACKWARD}};
    case PLAYMODE_PAUSE:
        return {L"Pause", {SPEED_STOP, SPEED_NONE}};
    case PLAYMODE_PLAY:
        return {L"Forward Play", {SPEED_BLINK, SPEED_FORWARD}};
    case PLAYMODE_STEPF:
        return {L"Forward Step", {SPEED_STEP, SPEED_FORWARD}};
    case PLAYMODE_FF:
        return {L"Forward Play", {SPEED_BLINK, SPEED_FORWARD}};
    default:
        return {};
    }
}

std::wstring SpeedText(int nSpeed)
{
    // Example: 4 gives L"X 4". There is no range check, so 0 or a negative speed prints as it is.
    return L"X " + std::to_wstring(nSpeed);
}

const std::array<PLAY_BUTTON_INFO, PLAY_BUTTON_COUNT>& PlayButtons()
{
    // The table is built once, on the first call. Its rows follow the PLAY_BUTTON enum and each
    // row's mode equals its index, but the control ids are not in that order, so PlayModeOfButton
    // searches by id.
    static const std::array<PLAY_BUTTON_INFO, PLAY_BUTTON_COUNT> kButtons = {{
        {ID_REW, 165, L"RR", STYLE_ACTIVE, PLAYMODE_RR},
        {ID_STEPBACK, 167, L"STEPR", STYLE_PLAIN, PLAYMODE_STEPR},
        {ID_BACKPLAY, 168, L"PLAYR", STYLE_ACTIVE, PLAYMODE_PLAYR},
        {ID_PAUSE, 163, L"PAUSE", STYLE_ACTIVE, PLAYMODE_PAUSE},
        {ID_PLAY, 164, L"PLAY", STYLE_ACTIVE, PLAYMODE_PLAY},
        {ID_STEP, 166, L"STEPF", STYLE_PLAIN, PLAYMODE_STEPF},
        {ID_FF, 162, L"FF", STYLE_ACTIVE, PLAYMODE_FF},
        {ID_START_POS, 184, L"Start Pos", STYLE_PLAIN, PLAYMODE_START_POS},
        {ID_END_POS, 183, L"End Pos", STYLE_PLAIN, PLAYMODE_END_POS},
    }};
    return kButtons;
}

int PlayModeOfButton(int nId)
{
    // A linear search over the nine rows; an id that matches none falls through to -1.
    for (const PLAY_BUTTON_INFO& button : PlayButtons())
    {
        if (button.nId == nId)
            return button.nMode;
    }
    return -1;
}

PLAY_BUTTON_LOOKS PlayButtonLooks(int nMode)
{
    // Value-initialised, so every button starts enabled with state 0, and each case changes one
    // button at most.
    PLAY_BUTTON_LOOKS looks {};
    switch (nMode)
    {
    case PLAYMODE_RR:
        looks[PLAY_BTN_RR].nState = 1;
        break;
    case PLAYMODE_PLAYR:
        looks[PLAY_BTN_PLAYR].bEnabled = false;
        break;
    case PLAYMODE_PLAY:
        looks[PLAY_BTN_PLAY].bEnabled = false;
        break;
    case PLAYMODE_FF:
        looks[PLAY_BTN_FF].nState = 1;
        break;
    case PLAYMODE_STEPR:
    case PLAYMODE_PAUSE:
    case PLAYMODE_STEPF:
    case PLAYMODE_START_POS:
    case PLAYMODE_END_POS:
        // Step, pause and the two go-to modes all mark PAUSE alone, so the STEPR, STEPF, START_POS
        // and END_POS buttons stay plain.
        looks[PLAY_BTN_PAUSE].bEnabled = false;
        break;
    default:
        break;
    }
    return looks;
}

PLAY_BUTTON_LOOKS StepDoneLooks(int nMode)
{
    PLAY_BUTTON_LOOKS looks {};
    // Uses the same test as the report decision, so PAUSE is disabled exactly when a step report
    // is passed on.
    if (StepDoneIsReported(nMode))
        looks[PLAY_BTN_PAUSE].bEnabled = false;
    return looks;
}

PLAY_REPORT PlayReportOfKind(int nKind)
{
    switch (nKind)
    {
    // Kinds 0, 1 and 2 are the values of PLAY_STATE_CHANGE, PLAY_STATE_STEP_AT_MARK and
    // PLAY_STATE_STEP_AT_POS.
    case 0:
        return PLAY_REPORT_BUTTONS;
    case 1:
        return PLAY_REPORT_STEP_AT_MARK;
    case 2:
        return PLAY_REPORT_STEP_AT_POS;
    default:
        return PLAY_REPORT_NONE;
    }
}

bool StepDoneIsReported(int nMode)
{
    return nMode == PLAYMODE_STEPF;
}

SLIDER_REQUEST SliderRequest(int nControlId, int nPositionControlId, int nVolumeControlId, uint32_t nLow)
{
    if (nControlId == nPositionControlId)
        return static_cast<int32_t>(nLow) > 0 ? SLIDER_REQUEST_SEEK : SLIDER_REQUEST_NONE;
    if (nControlId == nVolumeControlId)
        return SLIDER_REQUEST_VOLUME;
    return SLIDER_REQUEST_NONE;
}

PANEL_RECT ChannelButtonRect(int nIndex)
{
    // Example: index 5 is column 1, row 1, which gives x 63 and y 170 with a size of 35 by 35.
    const int nColumn = nIndex % GRID_COLUMNS;
    const int nRow = nIndex / GRID_COLUMNS;
    return {GRID_LEFT + GRID_PITCH * nColumn, GRID_TOP + GRID_PITCH * nRow, GRID_BUTTON, GRID_BUTTON};
}

PANEL_RECT LayoutButtonRect(int nIndex)
{
    // All four buttons sit on one row at y 460, sharing the grid's left edge and pitch; index 3
    // starts at x 143.
    return {GRID_LEFT + GRID_PITCH * nIndex, LAYOUT_ROW_TOP, GRID_BUTTON, GRID_BUTTON};
}

PLAY_BAR_LAYOUT LayOutPlayBar(int nLeft, int nRight, int cxSound, int cySound)
{
    PLAY_BAR_LAYOUT layout;
    // The controls are laid out right to left: each one's x is derived from the control to its
    // right.
    int x = nRight - VOLUME_FROM_RIGHT;
    layout.volume = {x, SLIDER_TOP, VOLUME_WIDTH, SLIDER_HEIGHT};
    // Example: nLeft 0, nRight 1000 and a 20-pixel sound button put the volume slider at 850 and
    // the sound button at 825. The position slider then starts at 320 with width 495, ending 10
    // pixels before the sound button.
    x = x - cxSound - SOUND_GAP;
    layout.sound = {x, SOUND_TOP, cxSound, cySound};
    // A bar too narrow for the position slider gets it empty rather than of a
    // negative width.
    layout.position = {nLeft + POSITION_LEFT, SLIDER_TOP, std::max(0, x - nLeft - (POSITION_LEFT + POSITION_GAP)),
                       SLIDER_HEIGHT};
    return layout;
}
