// A point in time in the manner of the framework's CTime: seconds since 1970
// (UTC), shown and split in the computer's local time zone.
#pragma once

#include "afx/cstring.h"

#include <cstdint>
#include <ctime>

class CTime
{
public:
    CTime() = default;
    explicit CTime(int64_t nTime) : m_nTime(nTime) {}

    static CTime GetCurrentTime();

    int64_t GetTime() const { return m_nTime; }

    // The local calendar fields, or null when the time cannot be converted
    // (before 1970 or past the runtime's range); ptm is filled on success.
    struct tm* GetLocalTm(struct tm* ptm) const;

    // strftime-style in local time; empty when the time cannot be converted.
    CString Format(LPCWSTR pszFormat) const;

private:
    int64_t m_nTime = 0;
};
