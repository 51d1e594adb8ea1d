// The decisions a channel decoder of the high-definition viewer makes about
// each frame and each picture, without windows or threads: which frames are
// shed under load, when the decoder is helped over a frame it cannot use,
// how long to wait until a picture is due, and what size a full-size
// picture is converted to.
#pragma once

#include <cstdint>

// The high-definition recorders, whose streams get the skip and refill rules.
bool IsHdDeviceCode(uint32_t nDeviceCode);

// A non-IDR slice of a reference picture, behind its start code: decoded
// after a key frame that gave no picture, it makes the decoder put out the
// picture it holds.
constexpr int FILL_SLICE_LENGTH = 16;
extern const uint8_t g_FillSlice[FILL_SLICE_LENGTH];

// The picture size every channel converts to unless it is shown full size.
constexpr int CHANNEL_DEFAULT_WIDTH = 640;
constexpr int CHANNEL_DEFAULT_HEIGHT = 360;
// The largest picture a full-size channel converts to; larger ones are scaled
// down to it.
constexpr int CHANNEL_FULL_MAX_WIDTH = 1920;
constexpr int CHANNEL_FULL_MAX_HEIGHT = 1080;

// Whether a record is shed before it is decoded (1) or not (0). nFill
// becomes 1 when the decoder should be helped over the next key frame
// (a hidden channel in low-spec mode); it is left alone otherwise.
int CheckSkip(uint32_t nDeviceCode, int bLowSpec, int bVisible, int nFrameType, float fFrameRate, int nSpeed,
              int& nFill);

// Whether g_FillSlice is decoded after a frame that gave no picture: key
// frames of high-definition streams played backward or fast forward, at 16
// frames per second or more, of 1920 wide or 1080 high pictures.
int CheckRefill(uint32_t nDeviceCode, int nFrameType, int nMode, int nSpeed, int nWidth, int nHeight,
                int nFramesPerSecond);

// The size a full-size channel converts a nWidth x nHeight picture to.
void FullSizeOf(int nWidth, int nHeight, int& nOutWidth, int& nOutHeight);

// A gap in the time stamps beyond this is a jump, not a wait.
constexpr uint64_t PACE_MAX_GAP_MS = 10000;
// Behind by more than this, the thread has stalled: it does not try to
// catch up by skipping its sleeps.
constexpr int64_t PACE_MAX_LAG_MS = 1000;

// How long a channel waits before each picture: the gap between its time
// stamp and the previous one, less the time spent since the previous sleep
// ended, divided by the speed. All four values are 0 after Reset, so the
// first picture after it is not delayed.
class CFramePacer
{
public:
    // The sleep in ms for a picture stamped nTimeMs, seen at tick nNowMs.
    uint64_t Next(uint64_t nTimeMs, uint64_t nNowMs, int nSpeed);
    void Reset() { *this = CFramePacer(); }

    uint64_t m_nLastFrameTime = 0;
    uint64_t m_nLastDifference = 0;
    uint64_t m_nLastTick = 0;
    uint64_t m_nLastSleep = 0;
};
