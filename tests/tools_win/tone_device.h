// What the tone tools ask of the machine's waveform output: whether there is
// one, and how far it has played.
#pragma once

#include "media/wave_device.h"

#include <windows.h>

#include <cstdio>

// False, said on stderr, when the machine has no waveform output to play on.
inline bool HasWaveOutput()
{
    if (::waveOutGetNumDevs() != 0)
        return true;
    std::fprintf(stderr, "no waveform output device\n");
    return false;
}

// The bytes the device has played; 0 when it cannot say.
inline DWORD PlayedBytes(IWaveDevice& device)
{
    DWORD dwBytes = 0;
    device.GetPosition(dwBytes);
    return dwBytes;
}
