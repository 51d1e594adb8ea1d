// Recorder time: seconds since 1970-01-01 00:00:00 on the recorder's own
// clock, shown as calendar fields without any time-zone shift.
#pragma once

#include <cstdint>

struct RECORDER_TIME
{
    int32_t nYear;
    int32_t nMonth;   // 1..12
    int32_t nDay;     // 1..31
    int32_t nHour;    // 0..23
    int32_t nMinute;  // 0..59
    int32_t nSecond;  // 0..59
    int32_t nWeekday; // 0 = Sunday .. 6 = Saturday; negative for negative input
};

// Keeps no state: safe on the display, channel and user-interface threads at once.
void SecondsToDateTime(int32_t nSeconds, RECORDER_TIME& out);

// The inverse on the same scale: the recorder second of the calendar fields
// (nWeekday is not read). False, leaving nSeconds alone, for fields that name
// no day (month 13, 31 April, 29 February of a common year, hour 24, ...) or
// a moment outside 1970-01-01 00:00:00 .. 2038-01-19 03:14:07.
bool DateTimeToSeconds(const RECORDER_TIME& fields, int32_t& nSeconds);
