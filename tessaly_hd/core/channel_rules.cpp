#include "tessaly_hd/core/channel_rules.h"

#include "shared/core/backup_format.h"
#include "tessaly_hd/core/play_mode.h"

const uint8_t g_FillSlice[FILL_SLICE_LENGTH] = {0x00, 0x00, 0x00, 0x01, 0x41, 0x9A, 0x00, 0x60,
                                                0x04, 0x0D, 0x00, 0x1F, 0xE3, 0x00, 0x00, 0x00};

namespace
{

// Below this many frames per second nothing is shed and nothing refilled:
// such streams decode in time even at speed.
constexpr float SHED_MIN_FRAME_RATE = 16.0f;
constexpr int SHED_MIN_SPEED = 2;

} // namespace

bool IsHdDeviceCode(uint32_t nDeviceCode)
{
    return nDeviceCode == 122 || nDeviceCode == 125 || nDeviceCode == 128;
}

int CheckSkip(uint32_t nDeviceCode, int bLowSpec, int bVisible, int nFrameType, float fFrameRate, int nSpeed,
              int& nFill)
{
    if (!IsHdDeviceCode(nDeviceCode))
        return 0;
    if (bLowSpec && !bVisible)
    {
        nFill = 1;
        return nFrameType == FRAME_TYPE_I ? 0 : 1;
    }
    if (nFrameType == FRAME_TYPE_I)
        return 0;
    return fFrameRate >= SHED_MIN_FRAME_RATE && nSpeed >= SHED_MIN_SPEED ? 1 : 0;
}

int CheckRefill(uint32_t nDeviceCode, int nFrameType, int nMode, int nSpeed, int nWidth, int nHeight,
                int nFramesPerSecond)
{
    const bool bBackwardOrFast = nMode == PLAYMODE_RR || nMode == PLAYMODE_STEPR || nMode == PLAYMODE_PLAYR ||
                                 (nMode == PLAYMODE_FF && nSpeed >= SHED_MIN_SPEED);
    return IsHdDeviceCode(nDeviceCode) && nFrameType == FRAME_TYPE_I &&
                   nFramesPerSecond >= static_cast<int>(SHED_MIN_FRAME_RATE) && bBackwardOrFast &&
                   (nWidth == CHANNEL_FULL_MAX_WIDTH || nHeight == CHANNEL_FULL_MAX_HEIGHT)
               ? 1
               : 0;
}

void FullSizeOf(int nWidth, int nHeight, int& nOutWidth, int& nOutHeight)
{
    if (nWidth > CHANNEL_FULL_MAX_WIDTH || nHeight > CHANNEL_FULL_MAX_HEIGHT)
    {
        nOutWidth = CHANNEL_FULL_MAX_WIDTH;
        nOutHeight = CHANNEL_FULL_MAX_HEIGHT;
        return;
    }
    nOutWidth = nWidth;
    nOutHeight = nHeight;
}

uint64_t CFramePacer::Next(uint64_t nTimeMs, uint64_t nNowMs, int nSpeed)
{
    const uint64_t nDivisor = nSpeed > 0 ? static_cast<uint64_t>(nSpeed) : 1;
    const uint64_t nDifference = nTimeMs >= m_nLastFrameTime ? nTimeMs - m_nLastFrameTime : m_nLastFrameTime - nTimeMs;
    int64_t nLag = static_cast<int64_t>(nNowMs - m_nLastTick - m_nLastSleep);
    if (nLag < 0)
        nLag = 0;
    m_nLastTick = nNowMs;
    m_nLastFrameTime = nTimeMs;
    m_nLastDifference = nDifference;
    // A jump in the time stamps or a long stall: keep the rhythm of the last
    // pictures rather than sleep the gap or race to catch up.
    if (nDifference > PACE_MAX_GAP_MS || nLag > PACE_MAX_LAG_MS)
        return m_nLastSleep;
    const int64_t nSleep = static_cast<int64_t>(nDifference) - nLag;
    if (nSleep < 0)
    {
        m_nLastSleep = 0;
        return 0;
    }
    m_nLastSleep = static_cast<uint64_t>(nSleep) / nDivisor;
    return m_nLastSleep;
}
