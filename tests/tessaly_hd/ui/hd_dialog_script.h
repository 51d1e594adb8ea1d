// Answers the high-definition viewer's password dialog from a script: each
// time the dialog's window is made (WM_INITDIALOG seen coming back), the next
// entry is typed and its button pressed. The test's thread runs the dialog's
// modal loop, which also runs the script's timer.
#pragma once

#include "afx/afx_windows.h"
#include "tessaly_hd/res/resource.h"

#include <functional>
#include <string>
#include <vector>

namespace hd_dialog_test
{

struct Entry
{
    std::wstring typed;
    int nButton;
    // Looked at on the shown dialog before the button is pressed.
    std::function<void(HWND)> look;
};

class CDialogScript
{
public:
    explicit CDialogScript(std::vector<Entry> entries) : m_entries(std::move(entries))
    {
        s_pThis = this;
        m_hHook = ::SetWindowsHookExW(WH_CALLWNDPROCRET, &CDialogScript::Hook, nullptr, ::GetCurrentThreadId());
        m_nSafetyTimer = ::SetTimer(nullptr, 0, kSafetyTimeoutMs, &CDialogScript::OnSafety);
    }
    ~CDialogScript()
    {
        ::KillTimer(nullptr, m_nSafetyTimer);
        ::UnhookWindowsHookEx(m_hHook);
        s_pThis = nullptr;
    }
    CDialogScript(const CDialogScript&) = delete;
    CDialogScript& operator=(const CDialogScript&) = delete;

    int m_nShown = 0;
    bool m_bTimedOut = false;

private:
    // A dialog still up by then has failed; the script cancels it so that
    // the failure is reported rather than hanging the run.
    static constexpr UINT kSafetyTimeoutMs = 20000;

    static LRESULT CALLBACK Hook(int nCode, WPARAM wParam, LPARAM lParam)
    {
        const CWPRETSTRUCT* pMsg = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (nCode == HC_ACTION && s_pThis && pMsg->message == WM_INITDIALOG &&
            ::GetDlgItem(pMsg->hwnd, IDC_EDIT_PASSWORD) != nullptr)
            s_pThis->OnShown(pMsg->hwnd);
        return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
    }

    void OnShown(HWND hDlg)
    {
        m_hDlg = hDlg;
        const size_t nIndex = static_cast<size_t>(m_nShown++);
        if (nIndex >= m_entries.size())
        {
            Press(hDlg, IDCANCEL);
            return;
        }
        const Entry& entry = m_entries[nIndex];
        ::SetDlgItemTextW(hDlg, IDC_EDIT_PASSWORD, entry.typed.c_str());
        if (entry.look)
            entry.look(hDlg);
        Press(hDlg, entry.nButton);
    }

    static void Press(HWND hDlg, int nButton) { ::PostMessageW(::GetDlgItem(hDlg, nButton), BM_CLICK, 0, 0); }

    static void CALLBACK OnSafety(HWND, UINT, UINT_PTR, DWORD)
    {
        if (!s_pThis)
            return;
        s_pThis->m_bTimedOut = true;
        s_pThis->m_entries.clear();
        if (::IsWindow(s_pThis->m_hDlg))
            ::PostMessageW(s_pThis->m_hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }

    static inline CDialogScript* s_pThis = nullptr;
    std::vector<Entry> m_entries;
    HHOOK m_hHook = nullptr;
    UINT_PTR m_nSafetyTimer = 0;
    HWND m_hDlg = nullptr;
};

} // namespace hd_dialog_test
