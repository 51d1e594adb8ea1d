/*
 * Converts between recorder seconds since 1970 and calendar fields by counting whole years, then
 * months, from the epoch. SecondsToDateTime never fails and clamps any field out of range to its
 * default. DateTimeToSeconds checks every field first and returns false rather than produce a
 * value that does not fit.
 */
#include "shared/core/recorder_time.h"

namespace
{

constexpr int32_t SECONDS_PER_DAY = 86400;
constexpr int32_t EPOCH_YEAR = 1970;
// Recorder times are signed 32-bit, so nothing valid lies beyond 2038.
constexpr int32_t LAST_YEAR = 2038;
// 1970-01-01 was a Thursday.
constexpr int32_t EPOCH_WEEKDAY = 4;

const int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsLeapYear(int32_t nYear)
{
    return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
}

int32_t Clamp(int32_t nValue, int32_t nLow, int32_t nHigh, int32_t nDefault)
{
    return (nValue < nLow || nValue > nHigh) ? nDefault : nValue;
}

} // namespace

void SecondsToDateTime(int32_t nSeconds, RECORDER_TIME& out)
{
    // Division truncates toward zero: a negative input leaves negative
    // fields, which the clamps below turn into the epoch.
    int32_t nDays = nSeconds / SECONDS_PER_DAY;
    // Example: 90061 seconds gives 1 day and a rest of 3661, which is 1 hour, 1 minute and 1
    // second. The loops then yield 2 January 1970, 01:01:01.
    const int32_t nRest = nSeconds - nDays * SECONDS_PER_DAY;
    const int32_t nHour = nRest / 3600;
    const int32_t nMinute = (nRest - nHour * 3600) / 60;
    const int32_t nSecond = nRest - nHour * 3600 - nMinute * 60;

    int32_t nYear = EPOCH_YEAR;
    for (;;)
    {
        const int32_t nYearDays = IsLeapYear(nYear) ? 366 : 365;
        if (nDays < nYearDays)
            break;
        nDays -= nYearDays;
        ++nYear;
    }

    int32_t nMonth = 1;
    for (;;)
    {
        const int32_t nMonthDays = (nMonth == 2 && IsLeapYear(nYear)) ? 29 : kMonthDays[nMonth - 1];
        // December takes whatever days remain, so the month can never pass 12.
        if (nDays < nMonthDays || nMonth == 12)
            break;
        nDays -= nMonthDays;
        ++nMonth;
    }

    out.nYear = Clamp(nYear, EPOCH_YEAR, LAST_YEAR, EPOCH_YEAR);
    out.nMonth = Clamp(nMonth, 1, 12, 1);
    out.nDay = Clamp(nDays + 1, 1, 31, 1);
    out.nHour = Clamp(nHour, 0, 23, 0);
    out.nMinute = Clamp(nMinute, 0, 59, 0);
    out.nSecond = Clamp(nSecond, 0, 59, 0);
    // Counts from the Thursday index 4. For 90061 seconds, (1 + 4) % 7 = 5, one day after
    // Thursday.
    out.nWeekday = (nSeconds / SECONDS_PER_DAY + EPOCH_WEEKDAY) % 7;
}

bool DateTimeToSeconds(const RECORDER_TIME& fields, int32_t& nSeconds)
{
    // Checking the year first bounds the year loop below and keeps the kMonthDays index within
    // 0..11.
    if (fields.nYear < EPOCH_YEAR || fields.nYear > LAST_YEAR || fields.nMonth < 1 || fields.nMonth > 12)
        return false;
    const int32_t nMonthDays = (fields.nMonth == 2 && IsLeapYear(fields.nYear)) ? 29 : kMonthDays[fields.nMonth - 1];
    if (fields.nDay < 1 || fields.nDay > nMonthDays || fields.nHour < 0 || fields.nHour > 23 || fields.nMinute < 0 ||
        fields.nMinute > 59 || fields.nSecond < 0 || fields.nSecond > 59)
        return false;

    int64_t nDays = 0;
    for (int32_t nYear = EPOCH_YEAR; nYear < fields.nYear; ++nYear)
        nDays += IsLeapYear(nYear) ? 366 : 365;
    for (int32_t nMonth = 1; nMonth < fields.nMonth; ++nMonth)
        nDays += (nMonth == 2 && IsLeapYear(fields.nYear)) ? 29 : kMonthDays[nMonth - 1];
    nDays += fields.nDay - 1;

    // Summed in 64 bits so that the total cannot overflow. Dates late in 2038 still pass the field
    // checks, and only this limit refuses them.
    const int64_t nTotal =
        nDays * SECONDS_PER_DAY + int64_t(fields.nHour) * 3600 + int64_t(fields.nMinute) * 60 + fields.nSecond;
    if (nTotal > INT32_MAX)
        return false;
    nSeconds = static_cast<int32_t>(nTotal);
    return true;
}
