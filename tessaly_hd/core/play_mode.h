// The play modes of the high-definition viewer's engine. The values travel in
// the window messages and the play-state callback, so they are fixed.
#pragma once

enum PlayMode
{
    PLAYMODE_RR = 0,    // fast backward, key frames only
    PLAYMODE_STEPR = 1, // one picture backward a step
    PLAYMODE_PLAYR = 2, // backward at normal speed, key frames only
    PLAYMODE_PAUSE = 3,
    PLAYMODE_PLAY = 4,
    PLAYMODE_STEPF = 5,     // one picture forward a step
    PLAYMODE_FF = 6,        // fast forward
    PLAYMODE_START_POS = 7, // the main window's go-to-start; never stored by the engine
    PLAYMODE_END_POS = 8,   // the main window's go-to-end; never stored by the engine
};

inline bool IsStepMode(int nMode)
{
    return nMode == PLAYMODE_STEPF || nMode == PLAYMODE_STEPR;
}

// The engine's sound commands, carried in the wParam of the main window's
// WM_AUDIO_CONTROL: the volume 0..10, or 1 to pause the sound and anything
// else to play it.
constexpr int AUDIO_CMD_VOLUME = 2036;
constexpr int AUDIO_CMD_PAUSE = 2037;
