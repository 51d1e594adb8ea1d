// The fixed file version of a program file, as the version resource gives it.
#pragma once

#include "afx/afx_windows.h"

#include <cstdint>

// The version's two 32-bit halves; false when the file has no readable
// version resource (the halves are then untouched).
bool GetFixedFileVersion(LPCWSTR pszPath, uint32_t& nVersionMS, uint32_t& nVersionLS);
