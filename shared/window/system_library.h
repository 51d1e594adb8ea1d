// Libraries the programs load while they run come from the system folder
// only. A self-playing backup runs from removable media, and a d3d9.dll or
// ddraw.dll placed beside it (or in the folder it was started from) would be
// found first by the ordinary search and run inside the program.
#pragma once

#include "afx/afx_windows.h"

// The library of that file name in the system folder (the 32-bit one, for a
// 32-bit program on 64-bit Windows), with its own dependencies looked up
// there too where Windows can; nullptr when it is not there.
HMODULE LoadSystemLibrary(LPCWSTR pszFileName);

// An entry point of such a library, as the function type PFN; nullptr when
// the library or the entry point is missing. The library stays loaded.
template <typename PFN> PFN SystemEntryPoint(LPCWSTR pszFileName, const char* pszName)
{
    const HMODULE hModule = LoadSystemLibrary(pszFileName);
    const FARPROC pfn = hModule ? ::GetProcAddress(hModule, pszName) : nullptr;
    // Through the generic function type, which the compiler accepts as a
    // stand-in for any other.
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(pfn));
}
