// Where the fixture writer put the test backups, as a Windows path.
#pragma once

#include "afx/cstring.h"

#include <cstdlib>
#include <string>

// The build exports VIEWER_TEST_DATA, its own folder, as a host path; Wine
// shows the host's root as drive Z:.
inline std::wstring TestDataPath(const char* pszSubfolder)
{
    const char* pszDir = std::getenv("VIEWER_TEST_DATA");
    std::wstring path = L"Z:";
    for (const char* p = pszDir ? pszDir : ""; *p; ++p)
        path += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
    path += L'\\';
    for (const char* p = pszSubfolder; *p; ++p)
        path += static_cast<wchar_t>(*p);
    return path + L'\\';
}

inline CString FixturePath(const wchar_t* pszName)
{
    return CString(TestDataPath("fixtures") + pszName);
}
