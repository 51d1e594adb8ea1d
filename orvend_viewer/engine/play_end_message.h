// The message the ring model posts to its notify window at the end of the
// data; wParam is the tag the window attached the model with.
#pragma once

#include <windows.h>

constexpr UINT WM_PLAY_END = 0x7E9;
