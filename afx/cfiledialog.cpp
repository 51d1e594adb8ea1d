#include "afx/cfiledialog.h"

#include <dlgs.h>

#include <cwchar>
#include <string>
#include <vector>

namespace
{
// Long enough for the paths a user can pick on any Windows version.
constexpr size_t FILE_BUFFER_CHARS = 32768;

CFileDialog::AnswerHook& Hook()
{
    static CFileDialog::AnswerHook hook;
    return hook;
}

// The dialog's own window procedure, kept on the dialog while the guard
// stands in front of it.
const WCHAR kGuardedProcProperty[] = L"CFileDialog.GuardedProc";

const WCHAR kPathTooLong[] = L"The path is too long: a path may hold at most 259 characters.";

// Stands in front of the dialog's own window procedure and refuses an OK
// whose path the dialog cannot take.
LRESULT CALLBACK PathLengthGuard(HWND hDialog, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    const WNDPROC pDialogProc = reinterpret_cast<WNDPROC>(::GetPropW(hDialog, kGuardedProcProperty));
    if (nMessage == WM_COMMAND && LOWORD(wParam) == IDOK)
    {
        std::vector<WCHAR> folder(FILE_BUFFER_CHARS, L'\0');
        std::vector<WCHAR> typed(FILE_BUFFER_CHARS, L'\0');
        ::SendMessageW(hDialog, CDM_GETFOLDERPATH, folder.size(), reinterpret_cast<LPARAM>(folder.data()));
        ::SendDlgItemMessageW(hDialog, cmb13, WM_GETTEXT, typed.size(), reinterpret_cast<LPARAM>(typed.data()));
        if (!CFileDialog::IsPathWithinLimit(folder.data(), typed.data()))
        {
            WCHAR szTitle[256] = L"";
            ::GetWindowTextW(hDialog, szTitle, 256);
            ::MessageBoxW(hDialog, kPathTooLong, szTitle, MB_OK | MB_ICONWARNING);
            return 0;
        }
    }
    if (nMessage == WM_NCDESTROY)
    {
        ::SetWindowLongPtrW(hDialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pDialogProc));
        ::RemovePropW(hDialog, kGuardedProcProperty);
    }
    return ::CallWindowProcW(pDialogProc, hDialog, nMessage, wParam, lParam);
}

// The explorer-style hook is an empty child of the dialog; it only puts the
// guard in front of its parent, the dialog itself.
UINT_PTR CALLBACK GuardHook(HWND hHook, UINT nMessage, WPARAM, LPARAM)
{
    if (nMessage == WM_INITDIALOG)
    {
        const HWND hDialog = ::GetParent(hHook);
        const LONG_PTR pDialogProc = ::GetWindowLongPtrW(hDialog, GWLP_WNDPROC);
        if (::SetPropW(hDialog, kGuardedProcProperty, reinterpret_cast<HANDLE>(pDialogProc)))
            ::SetWindowLongPtrW(hDialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PathLengthGuard));
    }
    return 0;
}

// A path the dialog takes as it is: "\\..." or "X:...".
bool IsAbsolute(const std::wstring& name)
{
    return (!name.empty() && name[0] == L'\\') || (name.size() >= 2 && name[1] == L':');
}
} // namespace

bool CFileDialog::IsPathWithinLimit(const WCHAR* pszFolder, const WCHAR* pszTyped)
{
    // The names of the box: one, or several each in quotes.
    std::vector<std::wstring> names;
    const std::wstring typed = pszTyped;
    size_t nOpen = typed.find(L'"');
    if (nOpen == std::wstring::npos)
        names.push_back(typed);
    while (nOpen != std::wstring::npos)
    {
        const size_t nClose = typed.find(L'"', nOpen + 1);
        names.push_back(typed.substr(nOpen + 1, nClose == std::wstring::npos ? nClose : nClose - nOpen - 1));
        nOpen = nClose == std::wstring::npos ? nClose : typed.find(L'"', nClose + 1);
    }
    const size_t nFolder = wcslen(pszFolder);
    for (const std::wstring& name : names)
    {
        // A name beginning with a backslash goes behind the folder's drive,
        // a relative one behind the folder and a backslash.
        const size_t nPath = IsAbsolute(name) ? name.size() + (name[0] == L'\\' ? 2 : 0) : nFolder + 1 + name.size();
        if (nPath >= MAX_PATH)
            return false;
    }
    return true;
}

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
    m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLEHOOK;
    m_ofn.lpfnHook = GuardHook;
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
