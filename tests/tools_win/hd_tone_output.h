// The high-definition viewer's sound output as a device code 204 backup's
// channel opens it, for the tone tools.
#pragma once

#include "tessaly_hd/engine/audio.h"

#include <cstdio>

constexpr int HD_TONE_DEVICE_TYPE = 20;
constexpr int HD_TONE_DEVICE_CODE = 204;

// False, said on stderr, when the looping output does not open.
inline bool OpenHdToneOutput(CAudio& audio)
{
    audio.Init(HD_TONE_DEVICE_TYPE, HD_TONE_DEVICE_CODE);
    if (audio.Open() != 1)
    {
        std::fprintf(stderr, "the looping output did not open\n");
        return false;
    }
    audio.SetDevice(HD_TONE_DEVICE_CODE);
    return true;
}
