/*
 * Maps play modes and speeds to the engine's reading rules, rebuilds full file offsets from their
 * low 32 bits, and converts between file positions and the scaled positions shown for a large
 * file. The mode tests rely on the PlayMode order: backward modes 0..2, pause 3, forward modes
 * 4..6. ModeSpeed hands RR and FF to NextFastSpeed, which reads and rewrites the caller's fast
 * direction. ScalePositionDown and ScalePositionUp both take the POSITION_SCALE that
 * GetPositionScale returns, so one scale serves both ways.
 */
#include "tessaly_hd/core/play_rules.h"

#include "shared/core/backup_format.h"

#include <algorithm>

bool IsEngineMode(int nMode)
{
    return nMode >= PLAYMODE_RR && nMode <= PLAYMODE_FF;
}

bool IsBackwardMode(int nMode)
{
    return nMode >= PLAYMODE_RR && nMode <= PLAYMODE_PLAYR;
}

bool IsForwardMode(int nMode)
{
    return nMode >= PLAYMODE_PLAY && nMode <= PLAYMODE_FF;
}

int NextFastSpeed(int nMode, int nSpeed, int& nFastDirection)
{
    // The direction change is tested before the speed cycle. Pressing FF at speed 8 while going
    // backward therefore gives 2 rather than the cycle's next value, and it flips the direction.
    if (nMode == PLAYMODE_RR && nFastDirection == FAST_FORWARD)
    {
        nFastDirection = FAST_BACKWARD;
        return FAST_SPEED_FIRST;
    }
    if (nMode == PLAYMODE_FF && nFastDirection == FAST_BACKWARD)
    {
        nFastDirection = FAST_FORWARD;
        return FAST_SPEED_FIRST;
    }
    // In the same direction, 2 goes to 4, 4 to 8 and 8 back to 2; 0 and 1 start at 2; any other
    // speed, such as 3, comes back unchanged.
    switch (nSpeed)
    {
    case 0:
    case 1:
    case FAST_SPEED_LAST:
        return FAST_SPEED_FIRST;
    case 2:
        return 4;
    case 4:
        return FAST_SPEED_LAST;
    default:
        return nSpeed;
    }
}

int ModeSpeed(int nMode, int nSpeed, int& nFastDirection)
{
    switch (nMode)
    {
    case PLAYMODE_RR:
    case PLAYMODE_FF:
        return NextFastSpeed(nMode, nSpeed, nFastDirection);
    case PLAYMODE_STEPR:
    case PLAYMODE_STEPF:
    case PLAYMODE_PLAYR:
    case PLAYMODE_PLAY:
        return 1;
    default:
        // PAUSE, the go-to modes and unknown values play at speed 0.
        return 0;
    }
}

bool IsFrameHandedOn(int nMode, int nSpeed, int32_t nFrameType)
{
    const bool bVideoKey = nFrameType == FRAME_TYPE_I;
    const bool bFiltered = nFrameType == FRAME_TYPE_P || nFrameType == FRAME_TYPE_AUDIO;
    // For backward modes, and for FF at 4 or more below, the test passes every frame type except P
    // frames and sound.
    if (IsBackwardMode(nMode))
        return bVideoKey || !bFiltered;
    switch (nMode)
    {
    case PLAYMODE_PLAY:
    case PLAYMODE_STEPF:
        return true;
    case PLAYMODE_FF:
        if (nSpeed >= 4)
            return bVideoKey || !bFiltered;
        return nFrameType != FRAME_TYPE_AUDIO;
    default:
        return false;
    }
}

bool TurnsDirection(int nLastReadMode, int nNewMode)
{
    const bool bLastReads = IsBackwardMode(nLastReadMode) || IsForwardMode(nLastReadMode);
    const bool bNewReads = IsBackwardMode(nNewMode) || IsForwardMode(nNewMode);
    return bLastReads && bNewReads && IsBackwardMode(nLastReadMode) != IsBackwardMode(nNewMode);
}

uint64_t FullOffsetNear(uint32_t nLow, uint64_t nNear)
{
    constexpr uint64_t SPAN = UINT64_C(1) << 32;
    constexpr uint64_t HALF = SPAN / 2;
    // Takes nNear's high bits with nLow, then moves one 4 GiB span down or up when that candidate
    // is nearer. Example: nNear 0x100000010 and nLow 0xFFFFFFF0 first give 0x1FFFFFFF0, which is
    // more than half a span above, so the result is 0xFFFFFFF0.
    uint64_t nOffset = (nNear & ~(SPAN - 1)) | nLow;
    // The nOffset >= SPAN test keeps the result from wrapping below zero when nNear lies in the
    // first span.
    if (nOffset > nNear && nOffset - nNear > HALF && nOffset >= SPAN)
        nOffset -= SPAN;
    else if (nOffset < nNear && nNear - nOffset > HALF)
        nOffset += SPAN;
    return nOffset;
}

bool KeepsSound(int nMode, int nSpeed, int nFullChannel)
{
    return nMode == PLAYMODE_PLAY && nSpeed == 1 && nFullChannel >= 0;
}

POSITION_SCALE GetPositionScale(uint64_t nFileSize)
{
    POSITION_SCALE scale;
    const float fSize = static_cast<float>(nFileSize);
    if (fSize > static_cast<float>(LARGE_FILE_RANGE))
    {
        scale.bLarge = true;
        // Example: a 2 GiB file gives fScale 2.0. Files at or under the range keep bLarge false
        // and fScale 0, and both scaling functions then leave positions unscaled.
        scale.fScale = fSize * (1.0f / static_cast<float>(LARGE_FILE_RANGE));
        if (scale.fScale <= 0.0f)
            scale.fScale = 1.0f;
    }
    return scale;
}

uint64_t ScalePositionDown(uint64_t nPosition, const POSITION_SCALE& scale)
{
    if (!scale.bLarge)
        return nPosition;
    const double fShown = static_cast<double>(nPosition) / static_cast<double>(scale.fScale);
    // The size was rounded to a float: the last bytes of the file may come out
    // a little past the range.
    return std::min(static_cast<uint64_t>(fShown), LARGE_FILE_RANGE);
}

uint64_t ScalePositionUp(uint64_t nShown, const POSITION_SCALE& scale, uint64_t nDataStart, uint64_t nFileSize)
{
    uint64_t nPosition = nShown;
    // The data start comes back as it is. A product at or past the file size gives the size itself
    // before the cast.
    if (scale.bLarge && nShown != nDataStart)
    {
        const double fPosition = static_cast<double>(nShown) * static_cast<double>(scale.fScale);
        nPosition = fPosition >= static_cast<double>(nFileSize) ? nFileSize : static_cast<uint64_t>(fPosition);
    }
    // This also bounds small files, where nShown is used without scaling.
    return std::min(nPosition, nFileSize);
}

bool IsSeekAccepted(int64_t nShown, uint64_t nDataStart, uint64_t nFileSize)
{
    // The sign is checked before the cast, so a negative shown value is refused instead of turning
    // into a huge offset.
    return nShown >= 0 && static_cast<uint64_t>(nShown) >= nDataStart && static_cast<uint64_t>(nShown) <= nFileSize;
}
