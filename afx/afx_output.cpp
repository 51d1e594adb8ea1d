#include "afx/afx_output.h"

#include "afx/afx_module.h"
#include "afx/cstring.h"

#include <atomic>

namespace
{

std::atomic<CAfxOutputSink*> g_pOutputSink {nullptr};

HWND ActiveOwner()
{
    HWND hWnd = ::GetActiveWindow();
    return hWnd ? hWnd : nullptr;
}

// Wine's message box leaves MB_TOPMOST out of its window (its extended style
// lacks WS_EX_TOPMOST), so a box asked for top-most is made so as it comes up:
// the first top-level window the box call creates on this thread is the box.
struct TOPMOST_BOX
{
    HHOOK hHook = nullptr;
    HWND hBox = nullptr;
};
thread_local TOPMOST_BOX t_topmostBox;

LRESULT CALLBACK MakeBoxTopmost(int nCode, WPARAM wParam, LPARAM lParam)
{
    TOPMOST_BOX& box = t_topmostBox;
    const HWND hWnd = reinterpret_cast<HWND>(wParam);
    if (nCode == HCBT_CREATEWND && !box.hBox && !(reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs->style & WS_CHILD))
        box.hBox = hWnd;
    else if (nCode == HCBT_ACTIVATE && hWnd == box.hBox)
        ::SetWindowPos(hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return ::CallNextHookEx(box.hHook, nCode, wParam, lParam);
}

int PlatformMessageBox(HWND hOwner, LPCWSTR pszText, LPCWSTR pszCaption, UINT nType)
{
    TOPMOST_BOX& box = t_topmostBox;
    // A box inside a box (from a message its loop handled) is left to the
    // outer one's hook.
    const bool bHook = (nType & MB_TOPMOST) && !box.hHook;
    if (bHook)
    {
        box.hBox = nullptr;
        box.hHook = ::SetWindowsHookExW(WH_CBT, MakeBoxTopmost, nullptr, ::GetCurrentThreadId());
    }
    const int nResult = ::MessageBoxW(hOwner, pszText, pszCaption, nType);
    if (bHook && box.hHook)
    {
        ::UnhookWindowsHookEx(box.hHook);
        box = TOPMOST_BOX {};
    }
    return nResult;
}

} // namespace

CAfxOutputSink* AfxSetOutputSink(CAfxOutputSink* pSink)
{
    return g_pOutputSink.exchange(pSink);
}

int AfxMessageBox(LPCWSTR pszText, UINT nType, UINT /*nIDHelp*/)
{
    if (CAfxOutputSink* pSink = g_pOutputSink.load())
        return pSink->OnMessageBox(pszText, nType);

    // The framework titles its boxes with the program's name, taken from
    // the whole of its path however deep the folder it runs from.
    const CString strModule = AfxGetModuleFileName();
    CString strName = strModule.Mid(strModule.ReverseFind(L'\\') + 1);
    const int nDot = strName.ReverseFind(L'.');
    if (nDot > 0)
        strName = strName.Left(nDot);
    return PlatformMessageBox(ActiveOwner(), pszText, strName, nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString strPrompt;
    strPrompt.LoadString(nIDPrompt);
    return AfxMessageBox(strPrompt, nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}

int AfxMessageBox(HWND hOwner, LPCWSTR pszText, LPCWSTR pszCaption, UINT nType)
{
    if (CAfxOutputSink* pSink = g_pOutputSink.load())
        return pSink->OnMessageBox(pszText, nType);
    return PlatformMessageBox(hOwner ? hOwner : ActiveOwner(), pszText, pszCaption, nType);
}

void AfxOutputDebugString(LPCWSTR pszText)
{
    if (CAfxOutputSink* pSink = g_pOutputSink.load())
    {
        pSink->OnDebugString(pszText);
        return;
    }
    ::OutputDebugStringW(pszText);
}

void AfxTrace(LPCWSTR pszFormat, ...)
{
    CString strLine;
    va_list args;
    va_start(args, pszFormat);
    strLine.FormatV(pszFormat, args);
    va_end(args);
    AfxOutputDebugString(strLine);
}
