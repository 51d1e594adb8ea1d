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
    out.nWeekday = (nSeconds / SECONDS_PER_DAY + EPOCH_WEEKDAY) % 7;
}
