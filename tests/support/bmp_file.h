// Still-image files in the window tests: a path in the temporary folder, a
// file's bytes, and the fields and pixels of a bottom-up 24-bit BMP.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test_bmp
{

inline std::wstring TempPath(const wchar_t* pszName)
{
    wchar_t szFolder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, szFolder);
    return std::wstring(szFolder) + pszName;
}

// Empty when the file cannot be read.
inline std::vector<uint8_t> ReadWholeFile(const std::wstring& path)
{
    std::vector<uint8_t> bytes;
    HANDLE hFile = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return bytes;
    bytes.resize(::GetFileSize(hFile, nullptr));
    DWORD dwRead = 0;
    if (!bytes.empty() && !::ReadFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &dwRead, nullptr))
        dwRead = 0;
    ::CloseHandle(hFile);
    bytes.resize(dwRead);
    return bytes;
}

inline uint32_t U32At(const std::vector<uint8_t>& bytes, size_t nOffset)
{
    return bytes[nOffset] | bytes[nOffset + 1] << 8 | bytes[nOffset + 2] << 16 | uint32_t(bytes[nOffset + 3]) << 24;
}

inline uint16_t U16At(const std::vector<uint8_t>& bytes, size_t nOffset)
{
    return static_cast<uint16_t>(bytes[nOffset] | bytes[nOffset + 1] << 8);
}

// The pixel at (x, y) counted from the picture's top, of a bottom-up 24-bit
// file whose pixels start at byte 54.
inline COLORREF BmpPixel(const std::vector<uint8_t>& bytes, int x, int yFromTop)
{
    const int32_t nWidth = static_cast<int32_t>(U32At(bytes, 18));
    const int32_t nHeight = static_cast<int32_t>(U32At(bytes, 22));
    const size_t nStride = (size_t(nWidth) * 3 + 3) & ~size_t(3);
    const size_t nOffset = 54 + size_t(nHeight - 1 - yFromTop) * nStride + size_t(x) * 3;
    return RGB(bytes[nOffset + 2], bytes[nOffset + 1], bytes[nOffset]);
}

} // namespace test_bmp
