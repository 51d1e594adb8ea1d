// The folders under the operator's Documents folder where still images and
// AVI files go: "<Documents>\CMS\Capture" and "<Documents>\CMS\Mpg".
#pragma once

#include "afx/afx_windows.h"

#include <string>

// False when the Documents folder cannot be found. With bCreate a missing
// Documents folder is made; without it, it is never created.
bool GetDocumentsFolder(HWND hOwner, std::wstring& strFolder, bool bCreate = false);

// Creates "<strDocuments>\CMS" and "<strDocuments>\CMS\<pszSub>" where they do
// not exist yet, and gives the latter. A folder that cannot be made shows
// later, when its file cannot be written.
std::wstring CreateCmsFolder(const std::wstring& strDocuments, const wchar_t* pszSub);
