// The multi-device viewer's private window messages. The numbers are fixed
// (the end-to-end driver posts WM_PLAY_END by value); none is registered.
#pragma once

#include "orvend_viewer/engine/play_end_message.h"

#include <windows.h>

// WM_PLAY_END (0x7E9) is the engine's: the ring model posts it.
// wParam: pointer to a CString path, valid during the call.
constexpr UINT WM_OPEN_BACKUP = 0x7E8;
// Posted by the display control at every layout: wParam the channel shown
// alone 0..19, or -1 for a grid.
constexpr UINT WM_SINGLE_VIEW = 0x7EA;
// Posted by the Make AVI dialog to the main window each time its Start
// handler returns: commands held back during the run can go ahead.
constexpr UINT WM_EXPORT_ENDED = 0x7EB;
// Posted to the main window by its whole-picture worker: pictures of the
// paused display made again whole are ready (CWholePictureMaker::TakeMade).
constexpr UINT WM_WHOLE_PICTURE = 0x7EC;
// Sent by a channel window to the display control: lParam the channel.
constexpr UINT WM_CHANNEL_REPAINT = 0xBD0;
// Posted by the display control to itself: pictures handed over by the
// playback threads are waiting to be shown.
constexpr UINT WM_SHOW_HANDED_OVER = 0xBD1;
