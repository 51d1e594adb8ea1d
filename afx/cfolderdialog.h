// The shell's folder browser in the manner of the file dialog: DoModal shows
// it, GetPathName gives the chosen file-system folder.
//
// Tests answer the browser instead of a person: an answer hook installed with
// SetAnswerHook sees the prepared m_bi (flags, owner, title), may write the
// chosen folder with SetPathName, and returns IDOK or IDCANCEL.
#pragma once

#include "afx/cstring.h"
#include "afx/cwnd.h"

#include <shlobj.h>

#include <functional>

class CFolderDialog
{
public:
    typedef std::function<INT_PTR(CFolderDialog&)> AnswerHook;

    explicit CFolderDialog(UINT nFlags = BIF_RETURNONLYFSDIRS, CWnd* pParentWnd = nullptr, LPCWSTR pszTitle = nullptr);
    CFolderDialog(const CFolderDialog&) = delete;
    CFolderDialog& operator=(const CFolderDialog&) = delete;

    // IDOK with a chosen folder; IDCANCEL when cancelled, or when the choice
    // is no file-system folder (a virtual one such as the printers).
    INT_PTR DoModal();

    CString GetPathName() const { return m_strPath; }
    void SetPathName(LPCWSTR pszPath) { m_strPath = pszPath; }

    // Installs (or, with an empty hook, removes) the answer for every browser
    // of the process.
    static void SetAnswerHook(AnswerHook hook);

    BROWSEINFOW m_bi;

private:
    CString m_strPath;
};
