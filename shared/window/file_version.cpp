/*
 * Reads the file's version resource into a buffer of the size Windows reports, then copies the two
 * halves of the fixed version out of its root block.
 */
#include "shared/window/file_version.h"

#include <vector>

bool GetFixedFileVersion(LPCWSTR pszPath, uint32_t& nVersionMS, uint32_t& nVersionLS)
{
    DWORD dwHandle = 0;
    const DWORD nSize = ::GetFileVersionInfoSizeW(pszPath, &dwHandle);
    if (nSize == 0)
        return false;
    std::vector<BYTE> data(nSize);
    VS_FIXEDFILEINFO* pInfo = nullptr;
    UINT nInfoSize = 0;
    // The root path "\\" names the fixed info; a block shorter than VS_FIXEDFILEINFO is refused.
    if (!::GetFileVersionInfoW(pszPath, 0, nSize, data.data()) ||
        !::VerQueryValueW(data.data(), L"\\", reinterpret_cast<LPVOID*>(&pInfo), &nInfoSize) || pInfo == nullptr ||
        nInfoSize < sizeof(VS_FIXEDFILEINFO))
        return false;
    nVersionMS = pInfo->dwFileVersionMS;
    nVersionLS = pInfo->dwFileVersionLS;
    return true;
}
