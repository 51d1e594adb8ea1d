// Seconds since 1970 UTC as calendar fields of the computer's time zone: how
// both programs show a camera's UTC stamps, the range marks and a capture's
// file name.
#pragma once

#include "shared/core/recorder_time.h"

#include <cstdint>

// False when the C runtime cannot convert nSeconds (fields then untouched):
// each caller shows such a time its own way.
bool LocalTimeFields(int64_t nSeconds, RECORDER_TIME& fields);
