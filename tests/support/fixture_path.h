// Where the fixture writer put the test backups, as a Windows path.
#pragma once

#include "afx/cstring.h"

#include <cstdlib>
#include <string>

// The build exports VIEWER_FIXTURE_DIR as a host path; Wine shows the host's
// root as drive Z:.
inline CString FixturePath(const wchar_t* pszName)
{
    const char* pszDir = std::getenv("VIEWER_FIXTURE_DIR");
    std::wstring path = L"Z:";
    for (const char* p = pszDir ? pszDir : ""; *p; ++p)
        path += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
    path += L'\\';
    path += pszName;
    return CString(path);
}
