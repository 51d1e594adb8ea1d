// The few printf conversions the programs' texts use (captions, marks,
// still and export file names), done by hand so that the texts come out the
// same in the host build and on Windows (the two C libraries disagree on wide
// printf), and so that no name ever passes through a format string.
#pragma once

#include <cstdint>
#include <string>

// As "%0*d" / "%d" with nWidth: the sign first, then zeros up to nWidth
// characters in all.
void AppendDecimal(std::wstring& text, int64_t nValue, int nWidth = 0);

// "%04d/%02d/%02d %02d:%02d:%02d" and the like: year, month, day, then hour,
// minute, second, with cDateSep between the date fields, cMiddle between date
// and time and cTimeSep between the time fields. A separator of L'\0' puts
// nothing there ("%04d%02d%02d%02d%02d%02d").
std::wstring FormatCalendar(int32_t nYear, int32_t nMonth, int32_t nDay, int32_t nHour, int32_t nMinute,
                            int32_t nSecond, wchar_t cDateSep, wchar_t cMiddle, wchar_t cTimeSep);
