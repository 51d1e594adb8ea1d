#include "shared/window/output_folders.h"

#include <shlobj.h>

bool GetDocumentsFolder(HWND hOwner, std::wstring& strFolder, bool bCreate)
{
    WCHAR szFolder[MAX_PATH] = {};
    // The shell is asked to create only when the folder is missing: under
    // Wine, asking it to create an existing Documents folder takes seconds.
    if (!::SHGetSpecialFolderPathW(hOwner, szFolder, CSIDL_PERSONAL, FALSE) &&
        !(bCreate && ::SHGetSpecialFolderPathW(hOwner, szFolder, CSIDL_PERSONAL, TRUE)))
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
