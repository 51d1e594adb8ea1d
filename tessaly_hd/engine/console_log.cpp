#include "tessaly_hd/engine/console_log.h"

#include "afx/afx_windows.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <string>

namespace
{

// The console's default text colour: grey on black.
constexpr WORD PLAIN_TEXT_ATTRIBUTE = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;

void WriteToConsole(HANDLE hConsole, const wchar_t* pszText, int nLength)
{
    ::SetConsoleTextAttribute(hConsole, PLAIN_TEXT_ATTRIBUTE);
    DWORD dwWritten = 0;
    ::WriteConsoleW(hConsole, pszText, static_cast<DWORD>(nLength), &dwWritten, nullptr);
    ::SetConsoleTextAttribute(hConsole, PLAIN_TEXT_ATTRIBUTE);
}

// A file or a pipe takes bytes: the text as UTF-8.
void WriteToFile(HANDLE hFile, const wchar_t* pszText, int nLength)
{
    const int nBytes = ::WideCharToMultiByte(CP_UTF8, 0, pszText, nLength, nullptr, 0, nullptr, nullptr);
    if (nBytes <= 0)
        return;
    std::string utf8(static_cast<size_t>(nBytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, pszText, nLength, &utf8[0], nBytes, nullptr, nullptr);
    DWORD dwWritten = 0;
    ::WriteFile(hFile, utf8.data(), static_cast<DWORD>(utf8.size()), &dwWritten, nullptr);
}

} // namespace

int ConsoleLog(const wchar_t* pszFormat, ...)
{
    if (!pszFormat)
        return 0;
    wchar_t szText[CONSOLE_LOG_CAPACITY];
    va_list args;
    va_start(args, pszFormat);
    // The C runtime's form gives -1 for a text it had to cut, and leaves the
    // end unterminated then.
    int nLength = _vsnwprintf(szText, CONSOLE_LOG_CAPACITY - 1, pszFormat, args);
    va_end(args);
    szText[CONSOLE_LOG_CAPACITY - 1] = L'\0';
    if (nLength < 0)
        nLength = static_cast<int>(std::wcslen(szText));
    if (nLength <= 0)
        return 0;

    const HANDLE hOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (hOutput == nullptr || hOutput == INVALID_HANDLE_VALUE)
        return nLength;
    DWORD dwMode = 0;
    if (::GetConsoleMode(hOutput, &dwMode))
        WriteToConsole(hOutput, szText, nLength);
    else
        WriteToFile(hOutput, szText, nLength);
    return nLength;
}
