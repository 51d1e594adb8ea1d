// Where the playback threads send sound: the backup's CAudio in the program,
// a recorder in the tests.
#pragma once

#include <cstdint>

class IAudioOutput
{
public:
    virtual ~IAudioOutput() = default;

    // pRecord: in the ring model the frame's 32-byte header and its payload,
    // in the per-channel model the payload alone; nLength is the payload's.
    // 1 when samples went out.
    virtual int Write(const uint8_t* pRecord, int nChannel, int nLength) = 0;
    // Fills the whole output ring with silence.
    virtual void SilenceRing() = 0;
    // Microseconds the ring model's display thread takes off its delay per
    // picture, so the pictures keep pace with the sound.
    virtual int GetDriftCorrection() const = 0;
};
