// The application object, in the manner of the framework's CWinApp: the
// program defines one global object derived from it, and the entry point
// (AfxWinMain, called by wWinMain) runs InitInstance, then Run unless
// InitInstance returned FALSE, and returns the exit code.
#pragma once

#include "afx/cwinthread.h"

class CWinApp : public CWinThread
{
public:
    explicit CWinApp(LPCWSTR pszAppName = nullptr);
    ~CWinApp() override;

    LPCWSTR m_pszAppName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    // The command line after the program's name, as the system gives it:
    // quotes are kept.
    LPWSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    // The registry key under HKEY_CURRENT_USER\Software that the program's
    // profile settings would go under; nothing is written to it here.
    LPCWSTR m_pszRegistryKey = nullptr;

protected:
    void SetRegistryKey(LPCWSTR pszRegistryKey) { m_pszRegistryKey = pszRegistryKey; }
};

CWinApp* AfxGetApp();
// The application's main window, or null.
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
// Where dialog templates, bitmaps and strings are loaded from: the program itself.
HINSTANCE AfxGetResourceHandle();

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);
