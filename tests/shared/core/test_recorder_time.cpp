#include "shared/core/recorder_time.h"

#include <gtest/gtest.h>

namespace
{

TEST(SecondsToDateTime, CalendarFields)
{
    struct Case
    {
        int32_t nSeconds;
        RECORDER_TIME expected;
    };
    const Case cases[] = {
        {0, {1970, 1, 1, 0, 0, 0, 4}},
        {951782400, {2000, 2, 29, 0, 0, 0, 2}},  // 2000 is a leap year (divisible by 400)
        {951868800, {2000, 3, 1, 0, 0, 0, 3}},
        {68169600, {1972, 2, 29, 0, 0, 0, 2}},
        {31535999, {1970, 12, 31, 23, 59, 59, 4}},
        {31536000, {1971, 1, 1, 0, 0, 0, 5}},
        {1234567890, {2009, 2, 13, 23, 31, 30, 5}},
        {2147483647, {2038, 1, 19, 3, 14, 7, 2}},
        // Negative inputs clamp to the epoch; the weekday keeps the
        // truncated day count and may be negative.
        {-1, {1970, 1, 1, 0, 0, 0, 4}},
        {-432000, {1970, 1, 1, 0, 0, 0, -1}},
        {-2147483647 - 1, {1970, 1, 1, 0, 0, 0, -1}},
    };
    for (const Case& c : cases)
    {
        RECORDER_TIME t;
        SecondsToDateTime(c.nSeconds, t);
        EXPECT_EQ(t.nYear, c.expected.nYear) << c.nSeconds;
        EXPECT_EQ(t.nMonth, c.expected.nMonth) << c.nSeconds;
        EXPECT_EQ(t.nDay, c.expected.nDay) << c.nSeconds;
        EXPECT_EQ(t.nHour, c.expected.nHour) << c.nSeconds;
        EXPECT_EQ(t.nMinute, c.expected.nMinute) << c.nSeconds;
        EXPECT_EQ(t.nSecond, c.expected.nSecond) << c.nSeconds;
        EXPECT_EQ(t.nWeekday, c.expected.nWeekday) << c.nSeconds;
    }
}

} // namespace
