#include "afx/cfolderdialog.h"

#include <objbase.h>

#include <vector>

namespace
{
// Long enough for any path the file system takes, so no choice is cut short.
constexpr DWORD FOLDER_BUFFER_CHARS = 32768;

CFolderDialog::AnswerHook& Hook()
{
    static CFolderDialog::AnswerHook hook;
    return hook;
}

// The browser needs COM on the calling thread; a thread that already has it
// (in any model) keeps it as it is.
class CComScope
{
public:
    CComScope() : m_bInitialised(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~CComScope()
    {
        if (m_bInitialised)
            ::CoUninitialize();
    }
    CComScope(const CComScope&) = delete;
    CComScope& operator=(const CComScope&) = delete;

private:
    bool m_bInitialised;
};
} // namespace

CFolderDialog::CFolderDialog(UINT nFlags, CWnd* pParentWnd, LPCWSTR pszTitle)
{
    ZeroMemory(&m_bi, sizeof(m_bi));
    m_bi.hwndOwner = pParentWnd != nullptr ? pParentWnd->GetSafeHwnd() : nullptr;
    m_bi.lpszTitle = pszTitle;
    m_bi.ulFlags = nFlags;
}

INT_PTR CFolderDialog::DoModal()
{
    m_strPath.Empty();
    if (Hook())
        return Hook()(*this) == IDOK ? IDOK : IDCANCEL;

    CComScope com;
    PIDLIST_ABSOLUTE pidl = ::SHBrowseForFolderW(&m_bi);
    if (pidl == nullptr)
        return IDCANCEL;
    std::vector<WCHAR> path(FOLDER_BUFFER_CHARS, L'\0');
    const BOOL bPath = ::SHGetPathFromIDListEx(pidl, path.data(), FOLDER_BUFFER_CHARS, GPFIDL_DEFAULT);
    // The shell allocated the item list; it is ours to free, chosen or not.
    ::CoTaskMemFree(pidl);
    if (!bPath || path[0] == L'\0')
        return IDCANCEL;
    m_strPath = path.data();
    return IDOK;
}

void CFolderDialog::SetAnswerHook(AnswerHook hook)
{
    Hook() = std::move(hook);
}
