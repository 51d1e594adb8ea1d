/*
 * Converts through the C runtime's 64-bit local-time call and copies the fields into the
 * recorder's layout.
 */
#include "shared/window/local_time.h"

#include <ctime>

bool LocalTimeFields(int64_t nSeconds, RECORDER_TIME& fields)
{
    const __time64_t value = nSeconds;
    struct tm local
    {
    };
    if (_localtime64_s(&local, &value) != 0)
        return false;
    // tm counts years from 1900 and months from 0: tm_year 124, tm_mon 2 become 2024, 3.
    fields = RECORDER_TIME {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                            local.tm_min,         local.tm_sec,     local.tm_wday};
    return true;
}
