/*
 * Converts a stored count of seconds into local calendar fields and formatted text through the C
 * runtime's 64-bit time functions.
 */
#include "afx/ctime.h"

CTime CTime::GetCurrentTime()
{
    return CTime(static_cast<int64_t>(_time64(nullptr)));
}

struct tm* CTime::GetLocalTm(struct tm* ptm) const
{
    __time64_t value = m_nTime;
    if (ptm == nullptr || _localtime64_s(ptm, &value) != 0)
        return nullptr;
    return ptm;
}

CString CTime::Format(LPCWSTR pszFormat) const
{
    struct tm fields;
    if (GetLocalTm(&fields) == nullptr)
        return CString();
    WCHAR szText[256];
    // Text longer than the 256-character buffer makes wcsftime return 0, which gives an empty
    // string.
    size_t nLength = wcsftime(szText, sizeof(szText) / sizeof(szText[0]), pszFormat, &fields);
    return CString(szText, static_cast<int>(nLength));
}
