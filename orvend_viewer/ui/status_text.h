// The status line under the video: what the 300 ms status timer shows for
// the play state and speed.
#pragma once

#include <cstdint>

// The text for IDC_STATIC_STATUS, or null where the line keeps what it shows
// (a speed outside the table, and the ring model's step states, which last
// too short for a text of their own). Unknown states give the empty text.
const wchar_t* GetStatusText(bool bChannelModel, int32_t nPlayState, int32_t nSpeed);
