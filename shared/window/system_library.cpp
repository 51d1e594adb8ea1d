#include "shared/window/system_library.h"

#include <string>

HMODULE LoadSystemLibrary(LPCWSTR pszFileName)
{
    const HMODULE hModule = ::LoadLibraryExW(pszFileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // A Windows 7 without its loader update does not know the flag and
    // refuses the call; a full path still keeps the search away from other
    // folders there.
    if (hModule || ::GetLastError() != ERROR_INVALID_PARAMETER)
        return hModule;
    wchar_t szSystem[MAX_PATH] {};
    const UINT nLength = ::GetSystemDirectoryW(szSystem, MAX_PATH);
    if (nLength == 0 || nLength >= MAX_PATH)
        return nullptr;
    const std::wstring path = std::wstring(szSystem) + L"\\" + pszFileName;
    return ::LoadLibraryW(path.c_str());
}
