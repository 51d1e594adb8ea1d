#include "afx/afx_output.h"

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

} // namespace

CAfxOutputSink* AfxSetOutputSink(CAfxOutputSink* pSink)
{
    return g_pOutputSink.exchange(pSink);
}

int AfxMessageBox(LPCWSTR pszText, UINT nType, UINT /*nIDHelp*/)
{
    if (CAfxOutputSink* pSink = g_pOutputSink.load())
        return pSink->OnMessageBox(pszText, nType);

    WCHAR szTitle[MAX_PATH] = L"";
    WCHAR szModule[MAX_PATH];
    if (::GetModuleFileNameW(nullptr, szModule, MAX_PATH))
    {
        // The framework titles its boxes with the program's name.
        CString strModule(szModule);
        CString strName = strModule.Mid(strModule.ReverseFind(L'\\') + 1);
        const int nDot = strName.ReverseFind(L'.');
        if (nDot > 0)
            strName = strName.Left(nDot);
        lstrcpynW(szTitle, strName, MAX_PATH);
    }
    return ::MessageBoxW(ActiveOwner(), pszText, szTitle, nType);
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
    return ::MessageBoxW(hOwner ? hOwner : ActiveOwner(), pszText, pszCaption, nType);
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
