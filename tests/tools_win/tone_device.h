// What the tone tools ask of the machine's waveform output: whether there is
// one, and how far it has played.
#pragma once

#include "media/wave_device.h"

#include <windows.h>

#include <algorithm>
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

// What a tone tool fed its output, and how often it ran dry: the device's
// position passed the end of what had been written while the tone was not
// all written yet. A dry run is the tool's (the program's) hole, not the
// sound server's, and the recording's judge fails on it.
struct TONE_FEED
{
    long nWritten = 0;
    int nBlocks = 0;
    int nUnderruns = 0;
    long nUnderrunBytes = 0;
    ULONGLONG nFirstAdvance = 0; // tick of the position's first move
};

// Writes nBlocks blocks of nBlockBytes played bytes each through write(block),
// keeping about 0.3 s ahead of the device's play position, until the
// position has passed nLead (where the device puts the first written byte),
// the tone and a fifth of a second more. Counts the dry runs on the way.
// False, said on stderr, when write() refuses or the tone is not played out.
template <typename WriteBlock>
bool FeedTone(IWaveDevice& device, int nBlocks, long nBlockBytes, long nLead, WriteBlock write, TONE_FEED& feed)
{
    constexpr long BYTES_PER_SECOND = 16000;
    constexpr long AHEAD_BYTES = BYTES_PER_SECOND * 3 / 10;
    constexpr long TAIL_BYTES = BYTES_PER_SECOND / 5;
    constexpr ULONGLONG DEADLINE_MS = 15000;
    constexpr DWORD POLL_MS = 10;
    const DWORD dwStart = PlayedBytes(device);
    const ULONGLONG nDeadline = ::GetTickCount64() + DEADLINE_MS;
    long nDryUntil = 0;
    for (;;)
    {
        const long nPlayed = static_cast<long>(PlayedBytes(device) - dwStart);
        if (nPlayed > 0 && feed.nFirstAdvance == 0)
            feed.nFirstAdvance = ::GetTickCount64();
        const long nEnd = nLead + feed.nWritten;
        if (feed.nBlocks < nBlocks && nPlayed > nEnd)
        {
            // One dry run from the end of what was written, or more of the last one.
            if (nDryUntil <= nEnd)
                ++feed.nUnderruns;
            feed.nUnderrunBytes += nPlayed - std::max(nEnd, nDryUntil);
            nDryUntil = nPlayed;
        }
        while (feed.nBlocks < nBlocks && feed.nWritten < nPlayed + AHEAD_BYTES)
        {
            if (!write())
            {
                std::fprintf(stderr, "the output refused block %d\n", feed.nBlocks);
                return false;
            }
            feed.nWritten += nBlockBytes;
            ++feed.nBlocks;
        }
        if (feed.nBlocks == nBlocks && nPlayed >= nLead + feed.nWritten + TAIL_BYTES)
            return true;
        if (::GetTickCount64() >= nDeadline)
        {
            std::fprintf(stderr, "the tone was not played out: position %ld of %ld bytes\n", nPlayed,
                         nLead + feed.nWritten + TAIL_BYTES);
            return false;
        }
        ::Sleep(POLL_MS);
    }
}

// The line the recording's judge reads the dry runs from.
inline void PrintUnderruns(const TONE_FEED& feed)
{
    std::printf("underruns: %d (%ld bytes)\n", feed.nUnderruns, feed.nUnderrunBytes);
}
