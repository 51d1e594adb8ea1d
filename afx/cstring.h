// A wide-character string in the manner of the framework's CString: a value
// type that converts to LPCWSTR wherever a Win32 call wants one.
#pragma once

#include "afx/afx_windows.h"

#include <cstdarg>
#include <string>

class CString
{
public:
    CString() = default;
    CString(LPCWSTR psz) : m_str(psz ? psz : L"") {}
    CString(LPCWSTR pch, int nLength) : m_str(pch, nLength > 0 ? nLength : 0) {}
    CString(const std::wstring& str) : m_str(str) {}

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    LPCWSTR GetString() const { return m_str.c_str(); }
    operator LPCWSTR() const { return m_str.c_str(); }
    WCHAR GetAt(int nIndex) const { return m_str[nIndex]; }

    CString& operator=(LPCWSTR psz)
    {
        m_str = psz ? psz : L"";
        return *this;
    }
    CString& operator+=(const CString& str)
    {
        m_str += str.m_str;
        return *this;
    }
    CString& operator+=(WCHAR ch)
    {
        m_str += ch;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
    bool operator==(const CString& other) const { return m_str == other.m_str; }
    bool operator!=(const CString& other) const { return m_str != other.m_str; }

    CString Left(int nCount) const;
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    int Find(WCHAR ch, int nStart = 0) const;
    int ReverseFind(WCHAR ch) const;

    // The string resource nID of the program; FALSE (and empty) when there is none.
    BOOL LoadString(UINT nID);

    // printf-style, with the C runtime's wide rules: %s takes a wide string.
    void Format(LPCWSTR pszFormat, ...);
    void FormatV(LPCWSTR pszFormat, va_list args);

    const std::wstring& Str() const { return m_str; }

private:
    std::wstring m_str;
};
