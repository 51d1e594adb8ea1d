// The high-definition viewer's private window messages. All of them go to
// the main window; the numbers are fixed because the panels, the tiles and
// the conversion dialog send them by number.
#pragma once

#include "afx/afx_windows.h"
#include "tessaly_hd/core/play_mode.h"

// wParam: layout (1, 4, 9 or 16). Sent by the left panel's layout buttons.
constexpr UINT WM_SET_LAYOUT = 2024;
// wParam: PlayMode. Sent by the play bar's buttons and the conversion
// dialog's START; answers 1 when no backup is open.
constexpr UINT WM_PLAY_MODE = 2025;
// wParam: window mode (normal 0, maximised 1, full screen 2).
constexpr UINT WM_WINDOW_MODE = 2026;
// wParam: channel index. Sent by the left panel's channel buttons.
constexpr UINT WM_SINGLE_CHANNEL = 2027;
// Posted by the left panel's CAPTURE button; answers 1 on failure.
constexpr UINT WM_CAPTURE_SCREEN = 2028;
// wParam: channel index. Double click on a tile of the layout.
constexpr UINT WM_TOGGLE_SINGLE = 2029;
// wParam: channel index, lParam 1 to draw the selection frame. Left button
// pressed on a tile of the layout, and the layout handlers.
constexpr UINT WM_SELECT_CHANNEL = 2030;
// wParam: file position (low 32 bits), lParam: play-state kind. Sent by the
// position slider.
constexpr UINT WM_SEEK_POSITION = 2031;
// wParam: PlayMode, lParam: speed or -1. Sent by the play bar.
constexpr UINT WM_PLAY_STATE = 2032;
// Posted by the left panel's AVI BACKUP button; answers 1 on failure.
constexpr UINT WM_AVI_BACKUP = 2033;
// wParam: one of the MSG_ codes below.
constexpr UINT WM_SHOW_MESSAGE = 2034;
// wParam: AUDIO_CMD_VOLUME with lParam 0..10, or AUDIO_CMD_PAUSE with
// lParam 1 to pause the sound and anything else to play it.
constexpr UINT WM_AUDIO_CONTROL = 2035;
// lParam: zero-terminated wide path. Sent by the left panel's FILE OPEN.
constexpr UINT WM_OPEN_FILE = 2038;
// wParam: 1 low spec on, 0 off. Posted by the left panel.
constexpr UINT WM_LOW_SPEC = 2039;
// wParam: PlayMode, lParam: speed or -1. Sent by the play bar after a step
// shown at the start or end mark, and after one shown at a slider position.
constexpr UINT WM_STEP_AT_MARK = 2040;
constexpr UINT WM_STEP_AT_POS = 2041;
// Posted by the main window to itself at start-up when the engine could not
// open the sound device: the box is shown once the window is up.
constexpr UINT WM_SOUND_DEVICE_ERROR = 2042;

// WM_COPYDATA dwData of the path a second instance hands to the first.
constexpr ULONG_PTR COPYDATA_OPEN_PATH = 1;

// WM_SHOW_MESSAGE codes.
constexpr WPARAM MSG_NOT_FILE_OPEN = 11;
constexpr WPARAM MSG_UNDEFINED_FILE_TYPE = 12;
constexpr WPARAM MSG_CAPTURE_PATH_ERROR = 20;
constexpr WPARAM MSG_AVI_PATH_ERROR = 21;
