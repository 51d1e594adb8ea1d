/*
 * Checks conversion both ways between signed 32-bit seconds since 1970 and calendar fields, and
 * checks that fields naming no representable moment are refused. Weekday counts from Sunday as 0,
 * so the epoch, a Thursday, gives 4.
 */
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
    // -432000 is five days before the epoch, so the expected -1 is Thursday's 4 stepped back five
    // days without wrapping to 6.
    const Case cases[] = {
        {0, {1970, 1, 1, 0, 0, 0, 4}},
        {951782400, {2000, 2, 29, 0, 0, 0, 2}}, // 2000 is a leap year (divisible by 400)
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

TEST(DateTimeToSeconds, InverseOfSecondsToDateTime)
{
    // Negative inputs are left out because they clamp to the epoch and would come back as 0.
    const int32_t seconds[] = {0, 951782400, 951868800, 68169600, 31535999, 1234567890, 2147483647};
    for (int32_t n : seconds)
    {
        RECORDER_TIME t;
        SecondsToDateTime(n, t);
        int32_t nBack = -1;
        ASSERT_TRUE(DateTimeToSeconds(t, nBack)) << n;
        EXPECT_EQ(n, nBack);
    }
}

TEST(DateTimeToSeconds, FieldsThatNameNoMomentAreRefused)
{
    // Each case breaks one rule: a second before the epoch, a second past 2147483647, month 0 or
    // 13, February 29 of 2023, April 31, day 0, hour 24, minute 60, negative second.
    const RECORDER_TIME cases[] = {
        {1969, 12, 31, 23, 59, 59, 0}, {2038, 1, 19, 3, 14, 8, 0}, {2024, 0, 1, 0, 0, 0, 0}, {2024, 13, 1, 0, 0, 0, 0},
        {2023, 2, 29, 0, 0, 0, 0},     {2024, 4, 31, 0, 0, 0, 0},  {2024, 1, 0, 0, 0, 0, 0}, {2024, 1, 1, 24, 0, 0, 0},
        {2024, 1, 1, 0, 60, 0, 0},     {2024, 1, 1, 0, 0, -1, 0},
    };
    for (const RECORDER_TIME& t : cases)
    {
        // The sentinel 5 shows that a refused conversion leaves its output untouched.
        int32_t n = 5;
        EXPECT_FALSE(DateTimeToSeconds(t, n)) << t.nYear << "/" << t.nMonth << "/" << t.nDay;
        EXPECT_EQ(5, n);
    }
}

} // namespace
