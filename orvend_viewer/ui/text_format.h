// The few printf conversions the main window's texts use, done by hand so
// that the texts come out the same in the host build and on Windows (the two
// C libraries disagree on wide printf).
#pragma once

#include <cstdint>
#include <string>

// As "%0*d" / "%d" with nWidth: the sign first, then zeros up to nWidth
// characters in all.
void AppendDecimal(std::wstring& text, int64_t nValue, int nWidth = 0);

// "%04d/%02d/%02d %02d:%02d:%02d" and the like: year, month, day, then hour,
// minute, second, with cDateSep between the date fields, cMiddle between date
// and time and cTimeSep between the time fields.
std::wstring FormatCalendar(int32_t nYear, int32_t nMonth, int32_t nDay, int32_t nHour, int32_t nMinute,
                            int32_t nSecond, wchar_t cDateSep, wchar_t cMiddle, wchar_t cTimeSep);
