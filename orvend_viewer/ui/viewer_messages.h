// The multi-device viewer's private window messages. The numbers are fixed
// (the end-to-end driver posts WM_PLAY_END by value); none is registered.
#pragma once

#include <windows.h>

// wParam: pointer to a CString path, valid during the call.
constexpr UINT WM_OPEN_BACKUP = 0x7E8;
// Posted by the ring model at the end of the data.
constexpr UINT WM_PLAY_END = 0x7E9;
// Posted by the display control at every layout: wParam the channel shown
// alone 0..19, or -1 for a grid.
constexpr UINT WM_SINGLE_VIEW = 0x7EA;
// Sent by a channel window to the display control: lParam the channel.
constexpr UINT WM_CHANNEL_REPAINT = 0xBD0;
