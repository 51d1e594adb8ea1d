// The host's ffprobe and ffmpeg run on the files a test wrote, from inside
// the Wine test program. Wine starts a Unix program from CreateProcess but
// hands back no process to wait on and no pipe to read, so the command's
// output goes into a file that is renamed into place when the command ends:
// its appearance is the condition waited for.
#pragma once

#include "afx/afx_windows.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace host_tools
{

// The generous safety net for one host command; they take well under a second.
constexpr ULONGLONG kCommandLimitMs = 60000;

// A folder of the test data folder, as the host names it and as Wine does.
struct WORK_FOLDER
{
    std::string hostPath;
    std::wstring windowsPath;
};

inline std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// VIEWER_TEST_DATA/<name>, created; empty paths when the variable is missing.
inline WORK_FOLDER MakeWorkFolder(const std::string& name)
{
    WORK_FOLDER folder;
    const char* pszData = std::getenv("VIEWER_TEST_DATA");
    if (!pszData || !*pszData)
        return folder;
    folder.hostPath = std::string(pszData) + "/" + name;
    std::string windows = "Z:" + folder.hostPath;
    for (char& c : windows)
        if (c == '/')
            c = '\\';
    folder.windowsPath = Widen(windows);
    ::CreateDirectoryW(folder.windowsPath.c_str(), nullptr);
    return folder;
}

// Runs a shell command line on the host; its standard output and error, the
// last line "exit=<status>". Empty when it could not be started or did not
// end within the limit. The command line must not hold double quotes.
inline std::string RunOnHost(const WORK_FOLDER& folder, const std::string& command)
{
    static int s_nRun = 0;
    const std::string name = "host_" + std::to_string(::GetCurrentProcessId()) + "_" + std::to_string(++s_nRun);
    const std::string part = folder.hostPath + "/" + name + ".part";
    const std::string done = folder.hostPath + "/" + name + ".txt";
    const std::wstring doneWindows = folder.windowsPath + L"\\" + Widen(name) + L".txt";

    std::wstring commandLine = Widen("/bin/sh -c \"(" + command + ") >'" + part + "' 2>&1; echo exit=$? >>'" + part +
                                     "'; mv '" + part + "' '" + done + "'\"");
    STARTUPINFOW startup {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process {};
    if (!::CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return std::string();
    if (process.hProcess)
        ::CloseHandle(process.hProcess);
    if (process.hThread)
        ::CloseHandle(process.hThread);

    const ULONGLONG nDeadline = ::GetTickCount64() + kCommandLimitMs;
    while (::GetFileAttributesW(doneWindows.c_str()) == INVALID_FILE_ATTRIBUTES)
    {
        if (::GetTickCount64() >= nDeadline)
            return std::string();
        ::Sleep(20);
    }
    std::string output;
    if (FILE* pFile = ::_wfopen(doneWindows.c_str(), L"rb"))
    {
        char chunk[4096];
        size_t nRead;
        while ((nRead = std::fread(chunk, 1, sizeof(chunk), pFile)) > 0)
            output.append(chunk, nRead);
        std::fclose(pFile);
    }
    ::DeleteFileW(doneWindows.c_str());
    return output;
}

// The lines of a command's output before its "exit=" line, and whether it
// ended with status 0.
struct COMMAND_RESULT
{
    bool bSucceeded = false;
    std::vector<std::string> lines;
};

inline COMMAND_RESULT RunOnHostLines(const WORK_FOLDER& folder, const std::string& command)
{
    COMMAND_RESULT result;
    std::istringstream output(RunOnHost(folder, command));
    std::string line;
    while (std::getline(output, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("exit=", 0) == 0)
            result.bSucceeded = line == "exit=0";
        else if (!line.empty())
            result.lines.push_back(line);
    }
    return result;
}

// The stream places (pts) of the video packets of an AVI file of the folder,
// as ffprobe reads them; bSucceeded is false when ffprobe failed.
inline COMMAND_RESULT ProbePacketPlaces(const WORK_FOLDER& folder, const std::string& fileName)
{
    return RunOnHostLines(folder, "ffprobe -v error -select_streams v:0 -show_entries packet=pts -of csv=p=0 '" +
                                      folder.hostPath + "/" + fileName + "'");
}

inline std::vector<int64_t> ToNumbers(const std::vector<std::string>& lines)
{
    std::vector<int64_t> numbers;
    for (const std::string& line : lines)
        numbers.push_back(std::strtoll(line.c_str(), nullptr, 10));
    return numbers;
}

} // namespace host_tools
