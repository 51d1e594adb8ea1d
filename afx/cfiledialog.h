// The platform's open and save file dialogs in the manner of the framework's
// CFileDialog. The filter is written with '|' between its parts, as in
// "All Files (*.*)|*.*|".
//
// A path of MAX_PATH characters or more, typed or made from the folder shown
// and the name typed, is refused with a message and the dialog stays open:
// on such a path Wine 8's dialog overruns a buffer on its stack (the typed
// letters end up as the return address) and the program ends, whatever
// buffer, flags or validation it is given.
//
// Tests answer the dialog instead of a person: an answer hook installed with
// SetAnswerHook sees the prepared m_ofn (filter, flags, title), may write the
// chosen path with SetPathName, and returns IDOK or IDCANCEL.
#pragma once

#include "afx/cstring.h"
#include "afx/cwnd.h"

#include <commdlg.h>

#include <functional>
#include <vector>

class CFileDialog
{
public:
    typedef std::function<INT_PTR(CFileDialog&)> AnswerHook;

    CFileDialog(BOOL bOpenFileDialog, LPCWSTR pszDefExt = nullptr, LPCWSTR pszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR pszFilter = nullptr,
                CWnd* pParentWnd = nullptr);
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // IDOK with a chosen path, IDCANCEL when cancelled or the dialog failed.
    INT_PTR DoModal();

    CString GetPathName() const { return CString(m_szFile.data()); }
    // The chosen path, as the dialog (or a test's answer) gives it; a path
    // longer than the dialog's buffer is refused.
    BOOL SetPathName(LPCWSTR pszPath);

    BOOL IsOpenDialog() const { return m_bOpenFileDialog; }

    // Installs (or, with an empty hook, removes) the answer for every dialog
    // of the process.
    static void SetAnswerHook(AnswerHook hook);

    // Whether the dialog can take the path it would make of the folder it
    // shows and the text in its file name box (several quoted names are
    // taken one by one).
    static bool IsPathWithinLimit(const WCHAR* pszFolder, const WCHAR* pszTyped);

    OPENFILENAMEW m_ofn;

private:
    BOOL m_bOpenFileDialog;
    std::vector<WCHAR> m_filter; // '|' turned into the platform's NUL separators
    std::vector<WCHAR> m_szFile;
};
