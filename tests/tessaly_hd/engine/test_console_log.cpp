// The engine's console print. Under the test command standard output is a
// pipe, never a console: the print must still reach it, as UTF-8.
#include "tessaly_hd/engine/console_log.h"

#include "afx/afx_windows.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Points standard output at a new temporary file for the life of the object.
class CRedirectedOutput
{
public:
    // GetTempFileNameW with 0 as its number creates an empty file under a unique name, and
    // CREATE_ALWAYS then reopens it empty.
    CRedirectedOutput()
    {
        wchar_t szFolder[MAX_PATH];
        ::GetTempPathW(MAX_PATH, szFolder);
        ::GetTempFileNameW(szFolder, L"log", 0, m_szPath);
        m_hFile = ::CreateFileW(m_szPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_TEMPORARY, nullptr);
        m_hPrevious = ::GetStdHandle(STD_OUTPUT_HANDLE);
        ::SetStdHandle(STD_OUTPUT_HANDLE, m_hFile);
    }
    ~CRedirectedOutput()
    {
        ::SetStdHandle(STD_OUTPUT_HANDLE, m_hPrevious);
        ::CloseHandle(m_hFile);
        ::DeleteFileW(m_szPath);
    }

    std::string Contents() const
    {
        std::string text;
        // A second handle reads from the start of the file, independent of the write position.
        // FILE_SHARE_WRITE is needed because m_hFile is still open for writing.
        HANDLE hRead = ::CreateFileW(m_szPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     0, nullptr);
        char buffer[8192];
        DWORD dwRead = 0;
        // The loop stops when ReadFile fails or hands back 0 bytes, which is the end of the file.
        while (::ReadFile(hRead, buffer, sizeof(buffer), &dwRead, nullptr) && dwRead > 0)
            text.append(buffer, dwRead);
        ::CloseHandle(hRead);
        return text;
    }

private:
    wchar_t m_szPath[MAX_PATH] = {};
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    HANDLE m_hPrevious = nullptr;
};

TEST(ConsoleLog, WithoutAConsoleThePrintGoesToStandardOutputAsUtf8)
{
    CRedirectedOutput output;
    // The 20 counts wide characters: 16 for "CChannelCtrl 7: ", 3 for "été" and 1 for the newline.
    // The file gets 22 bytes, since each é takes two bytes in UTF-8.
    EXPECT_EQ(ConsoleLog(L"CChannelCtrl %d: %ls\n", 7, L"\u00e9t\u00e9"), 20);
    EXPECT_EQ(ConsoleLog(L"%ls", L""), 0) << "nothing formatted, nothing written";
    EXPECT_EQ(output.Contents(), "CChannelCtrl 7: \xc3\xa9t\xc3\xa9\n");
}

TEST(ConsoleLog, ALongTextIsCutAndNoStandardOutputIsHarmless)
{
    const std::wstring longText(CONSOLE_LOG_CAPACITY + 100, L'x');
    {
        CRedirectedOutput output;
        // The text is 100 characters longer than the capacity, so only the first
        // CONSOLE_LOG_CAPACITY - 1 characters are counted and written.
        const int nWritten = ConsoleLog(L"%ls", longText.c_str());
        EXPECT_EQ(nWritten, CONSOLE_LOG_CAPACITY - 1);
        EXPECT_EQ(output.Contents(), std::string(static_cast<size_t>(CONSOLE_LOG_CAPACITY - 1), 'x'));
    }
    // With a null standard output the call still reports 3 characters for "12\n". The saved handle
    // is put back afterwards so later prints reach the test output.
    const HANDLE hPrevious = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
    EXPECT_EQ(ConsoleLog(L"%d\n", 12), 3);
    ::SetStdHandle(STD_OUTPUT_HANDLE, hPrevious);
}

} // namespace
