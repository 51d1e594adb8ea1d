#include "afx/cfiledialog.h"

#include <cwchar>

namespace
{
// Long enough for the paths a user can pick on any Windows version.
constexpr size_t FILE_BUFFER_CHARS = 32768;

CFileDialog::AnswerHook& Hook()
{
    static CFileDialog::AnswerHook hook;
    return hook;
}
} // namespace

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCWSTR pszDefExt, LPCWSTR pszFileName, DWORD dwFlags, LPCWSTR pszFilter,
                         CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog), m_szFile(FILE_BUFFER_CHARS, L'\0')
{
    if (pszFilter != nullptr)
    {
        for (const WCHAR* p = pszFilter; *p != L'\0'; ++p)
            m_filter.push_back(*p == L'|' ? L'\0' : *p);
        // The list ends with two NULs whether or not the caller closed it with '|'.
        m_filter.push_back(L'\0');
        m_filter.push_back(L'\0');
    }
    if (pszFileName != nullptr)
        SetPathName(pszFileName);

    ZeroMemory(&m_ofn, sizeof(m_ofn));
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.hwndOwner = pParentWnd != nullptr ? pParentWnd->GetSafeHwnd() : nullptr;
    m_ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.data();
    m_ofn.nFilterIndex = 1;
    m_ofn.lpstrFile = m_szFile.data();
    m_ofn.nMaxFile = static_cast<DWORD>(m_szFile.size());
    m_ofn.lpstrDefExt = pszDefExt;
    m_ofn.Flags = dwFlags | OFN_EXPLORER;
}

BOOL CFileDialog::SetPathName(LPCWSTR pszPath)
{
    size_t nLength = wcslen(pszPath);
    if (nLength >= m_szFile.size())
        return FALSE;
    wmemcpy(m_szFile.data(), pszPath, nLength + 1);
    return TRUE;
}

INT_PTR CFileDialog::DoModal()
{
    if (Hook())
        return Hook()(*this) == IDOK ? IDOK : IDCANCEL;
    BOOL bChosen = m_bOpenFileDialog ? GetOpenFileNameW(&m_ofn) : GetSaveFileNameW(&m_ofn);
    return bChosen ? IDOK : IDCANCEL;
}

void CFileDialog::SetAnswerHook(AnswerHook hook)
{
    Hook() = std::move(hook);
}
