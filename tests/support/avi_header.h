// The AVI main header's microseconds per frame as a player that trusts it
// reads it: the first field of the "avih" chunk, read back from a file.
#pragma once

#include "afx/afx_windows.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// 0 when the file cannot be read or has no main header in its first bytes.
inline uint32_t AviMainHeaderFrameTime(const std::wstring& path)
{
    std::vector<uint8_t> data(4096);
    const HANDLE hFile = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return 0;
    DWORD nRead = 0;
    ::ReadFile(hFile, data.data(), static_cast<DWORD>(data.size()), &nRead, nullptr);
    ::CloseHandle(hFile);
    data.resize(nRead);
    const char kChunk[] = "avih";
    const auto it = std::search(data.begin(), data.end(), kChunk, kChunk + 4);
    if (data.end() - it < 12)
        return 0;
    const uint8_t* p = &*it + 8;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
