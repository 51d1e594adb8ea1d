/*
 * Reads the executable's path into a buffer doubled from MAX_PATH until the name fits, and keeps
 * that path for opening only when it is under MAX_PATH.
 */
#include "afx/afx_module.h"

#include <vector>

CString AfxGetModuleFileName()
{
    // Paths may be longer than MAX_PATH: grow until the name fits.
    std::vector<WCHAR> buffer(MAX_PATH);
    for (;;)
    {
        const DWORD nLength = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (nLength == 0)
            return CString();
        // A length equal to the buffer size means the name was cut.
        if (nLength < buffer.size())
            return CString(buffer.data(), static_cast<int>(nLength));
        if (buffer.size() >= 32768)
            return CString();
        buffer.resize(buffer.size() * 2);
    }
}

CString AfxOwnFilePath(const CString& strModulePath)
{
    return strModulePath.GetLength() < MAX_PATH ? strModulePath : CString();
}
