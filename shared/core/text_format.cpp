/*
 * Writes decimal numbers into wide strings by hand. AppendDecimal emits one signed integer,
 * zero-padded to a minimum width. FormatCalendar calls it six times, with widths 4, 2, 2, 2, 2, 2,
 * and puts the chosen separators between the fields.
 */
#include "shared/core/text_format.h"

void AppendDecimal(std::wstring& text, int64_t nValue, int nWidth)
{
    // Built from the magnitude as unsigned, so that the most negative value
    // has a magnitude too.
    const bool bNegative = nValue < 0;
    uint64_t nMagnitude = bNegative ? uint64_t(0) - uint64_t(nValue) : uint64_t(nValue);
    // 20 digits hold the largest 64-bit magnitude, so 24 is enough.
    wchar_t digits[24];
    int nDigits = 0;
    do
    {
        // Digits come out least significant first and are written back in reverse below; the
        // do-loop still emits one 0 for a value of 0.
        digits[nDigits++] = wchar_t(L'0' + nMagnitude % 10);
        nMagnitude /= 10;
    } while (nMagnitude != 0);
    if (bNegative)
        text += L'-';
    // The sign counts towards nWidth: -5 with width 3 gives "-05". A number already as wide as
    // nWidth, or wider, is never cut, and a width of 0 or less adds no zeros.
    for (int nPad = nWidth - nDigits - (bNegative ? 1 : 0); nPad > 0; --nPad)
        text += L'0';
    while (nDigits > 0)
        text += digits[--nDigits];
}

std::wstring FormatCalendar(int32_t nYear, int32_t nMonth, int32_t nDay, int32_t nHour, int32_t nMinute,
                            int32_t nSecond, wchar_t cDateSep, wchar_t cMiddle, wchar_t cTimeSep)
{
    std::wstring text;
    // Lets a caller drop a separator by passing L'\0'.
    const auto separate = [&text](wchar_t c)
    {
        if (c != L'\0')
            text += c;
    };
    // A year of more than 4 digits prints in full; a negative field prints its sign before the
    // zeros.
    AppendDecimal(text, nYear, 4);
    separate(cDateSep);
    AppendDecimal(text, nMonth, 2);
    separate(cDateSep);
    AppendDecimal(text, nDay, 2);
    separate(cMiddle);
    AppendDecimal(text, nHour, 2);
    separate(cTimeSep);
    AppendDecimal(text, nMinute, 2);
    separate(cTimeSep);
    AppendDecimal(text, nSecond, 2);
    return text;
}
