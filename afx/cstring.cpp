/*
 * Implements the substring, search, formatting and resource-loading members of CString on top of
 * its std::wstring. Positions and counts are clamped into the string rather than rejected,
 * formatting measures the text before writing it, and string resources are read through
 * AfxGetResourceHandle.
 */
#include "afx/cstring.h"

#include "afx/cwinapp.h"

#include <algorithm>
#include <cwchar>
#include <vector>

CString CString::Left(int nCount) const
{
    // A negative count gives an empty string and one past the end gives the whole string:
    // "abc".Left(5) is "abc".
    nCount = std::clamp(nCount, 0, GetLength());
    return CString(m_str.substr(0, nCount));
}

CString CString::Mid(int nFirst) const
{
    return Mid(nFirst, GetLength());
}

CString CString::Mid(int nFirst, int nCount) const
{
    nFirst = std::clamp(nFirst, 0, GetLength());
    // The count is clamped after the start, so it never runs past the end: "abcdef".Mid(4, 10) is
    // "ef".
    nCount = std::clamp(nCount, 0, GetLength() - nFirst);
    return CString(m_str.substr(nFirst, nCount));
}

int CString::Find(WCHAR ch, int nStart) const
{
    // A start outside the string returns -1 at once, so an empty string never finds anything.
    if (nStart < 0 || nStart >= GetLength())
        return -1;
    const size_t nPos = m_str.find(ch, nStart);
    return nPos == std::wstring::npos ? -1 : static_cast<int>(nPos);
}

int CString::ReverseFind(WCHAR ch) const
{
    const size_t nPos = m_str.rfind(ch);
    return nPos == std::wstring::npos ? -1 : static_cast<int>(nPos);
}

void CString::Format(LPCWSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::FormatV(LPCWSTR pszFormat, va_list args)
{
    // _vscwprintf measures first, so no text is ever cut short.
    va_list measure;
    va_copy(measure, args);
    const int nLength = _vscwprintf(pszFormat, measure);
    va_end(measure);
    if (nLength < 0)
    {
        m_str.clear();
        return;
    }
    // One extra element for the terminator that _vsnwprintf writes.
    std::vector<wchar_t> buffer(static_cast<size_t>(nLength) + 1);
    _vsnwprintf(buffer.data(), buffer.size(), pszFormat, args);
    m_str.assign(buffer.data(), nLength);
}

BOOL CString::LoadString(UINT nID)
{
    // With a zero buffer size the call hands back a pointer into the
    // resource itself and the length, so no string is ever cut short.
    LPCWSTR pszResource = nullptr;
    const int nLength = ::LoadStringW(AfxGetResourceHandle(), nID, reinterpret_cast<LPWSTR>(&pszResource), 0);
    if (nLength <= 0 || !pszResource)
    {
        m_str.clear();
        return FALSE;
    }
    m_str.assign(pszResource, static_cast<size_t>(nLength));
    return TRUE;
}
