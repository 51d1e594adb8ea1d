#include "orvend_viewer/ui/range_marks.h"

#include "orvend_viewer/core/device_types.h"
#include "shared/core/text_format.h"

namespace
{

// Recorders stamp their own wall-clock time, shown as it is; cameras stamp
// UTC seconds since 1970, shown in the computer's time zone.
MARK_CLOCK RingModelClock(int nDeviceType)
{
    if (nDeviceType <= DEVTYPE_NONE || nDeviceType >= DEVTYPE_COUNT)
        return MARK_CLOCK_NONE;
    return GetDeviceTraits(nDeviceType).display.bStampsUtc ? MARK_CLOCK_LOCAL : MARK_CLOCK_RECORDER;
}

// Only the per-channel recorders' marks read a clock.
MARK_CLOCK ChannelModelClock(int nDeviceType)
{
    if (nDeviceType <= DEVTYPE_NONE || nDeviceType >= DEVTYPE_COUNT)
        return MARK_CLOCK_NONE;
    return GetDeviceTraits(nDeviceType).display.nPlayModel == PLAY_MODEL_PER_CHANNEL ? MARK_CLOCK_RECORDER
                                                                                     : MARK_CLOCK_NONE;
}

} // namespace

MARK_DECISION DecideMark(const MARK_SOURCE& source)
{
    MARK_DECISION decision {};
    decision.nClock = MARK_CLOCK_NONE;
    if (!source.bReaderOpen || !source.bRun)
        return decision;
    if (source.bChannelModel)
    {
        // A picture without a time (as after rewinding to the start) gives
        // no mark: its text would be the zero time, not a time of the backup.
        if (source.nShownPos == 0 || source.nShownTime == 0)
            return decision;
        decision.nClock = ChannelModelClock(source.nDeviceType);
        decision.nTime = source.nShownTime;
        decision.nMark = source.nShownPos;
    }
    else
    {
        if (source.nCurrentTime == 0)
            return decision;
        decision.nClock = RingModelClock(source.nDeviceType);
        decision.nTime = source.nCurrentTime;
        decision.nMark = source.nCurrentPos;
    }
    decision.bSet = true;
    return decision;
}

std::wstring MarkText(MARK_CLOCK nClock, int32_t nTime, const RECORDER_TIME& localFields)
{
    RECORDER_TIME fields {};
    switch (nClock)
    {
    case MARK_CLOCK_RECORDER:
        SecondsToDateTime(nTime, fields);
        break;
    case MARK_CLOCK_LOCAL:
        fields = localFields;
        break;
    case MARK_CLOCK_NONE:
        return std::wstring();
    }
    return FormatCalendar(fields.nYear, fields.nMonth, fields.nDay, fields.nHour, fields.nMinute, fields.nSecond, L'/',
                          L' ', L':');
}

EXPORT_RANGE DecideExportRange(bool bFromDataStart, bool bToDataEnd, uint64_t nStartMark, uint64_t nEndMark,
                               uint64_t nRangeStart, uint64_t nRangeEnd)
{
    EXPORT_RANGE range {};
    if ((!bFromDataStart && nStartMark == 0) || (!bToDataEnd && nEndMark == 0))
        return range;
    range.nStart = bFromDataStart ? nRangeStart : nStartMark;
    range.nEnd = bToDataEnd ? nRangeEnd : nEndMark;
    range.bValid = range.nStart < range.nEnd;
    return range;
}
