#include "shared/window/output_folders.h"

#include <shlobj.h>

bool GetDocumentsFolder(HWND hOwner, std::wstring& strFolder, bool bCreate)
{
    WCHAR szFolder[MAX_PATH] = {};
    if (!::SHGetSpecialFolderPathW(hOwner, szFolder, CSIDL_PERSONAL, bCreate ? TRUE : FALSE))
        return false;
    strFolder = szFolder;
    return true;
}

std::wstring CreateCmsFolder(const std::wstring& strDocuments, const wchar_t* pszSub)
{
    const std::wstring strCms = strDocuments + L"\\CMS";
    const std::wstring strSub = strCms + L"\\" + pszSub;
    ::CreateDirectoryW(strCms.c_str(), nullptr);
    ::CreateDirectoryW(strSub.c_str(), nullptr);
    return strSub;
}
