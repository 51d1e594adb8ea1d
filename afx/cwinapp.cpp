/*
 * Keeps the single application object in a file-level pointer and runs it from the program's entry
 * point. The CWinApp constructor records itself there, and the Afx accessor functions read it,
 * falling back to the module handle when no instance is set. AfxWinMain stores the start-up
 * arguments, initializes the common controls, then runs InitInstance and Run, turning an escaping
 * exception into a trace and an exit code of -1.
 */
#include "afx/cwinapp.h"

#include "afx/afx_output.h"
#include "afx/cwnd.h"

#include <commctrl.h>

#include <exception>

namespace
{

CWinApp* g_pApp = nullptr;

} // namespace

CWinApp::CWinApp(LPCWSTR pszAppName) : m_pszAppName(pszAppName)
{
    g_pApp = this;
}

CWinApp::~CWinApp()
{
    // Clears the pointer only while it still names this object, so a later application object
    // stays recorded.
    if (g_pApp == this)
        g_pApp = nullptr;
}

CWinApp* AfxGetApp()
{
    return g_pApp;
}

CWnd* AfxGetMainWnd()
{
    return g_pApp ? g_pApp->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    if (g_pApp && g_pApp->m_hInstance)
        return g_pApp->m_hInstance;
    return ::GetModuleHandleW(nullptr);
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR lpCmdLine, int nCmdShow)
{
    CWinApp* pApp = AfxGetApp();
    // With no application object constructed there is nothing to run, and the program exits with
    // -1.
    if (!pApp)
        return -1;
    pApp->m_hInstance = hInstance;
    pApp->m_lpCmdLine = lpCmdLine;
    pApp->m_nCmdShow = nCmdShow;

    // The dialogs hold common controls (progress bars, tool tips).
    INITCOMMONCONTROLSEX controls {sizeof(controls), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);

    try
    {
        if (pApp->InitInstance())
            return pApp->Run();
        // The main window normally is gone by now, and the pointer was
        // cleared with it.
        if (pApp->m_pMainWnd)
            pApp->m_pMainWnd->DestroyWindow();
        return pApp->ExitInstance();
    }
    catch (const std::exception& e)
    {
        AfxTrace(L"application: exception: %hs\n", e.what());
    }
    catch (...)
    {
        AfxTrace(L"application: exception\n");
    }
    return -1;
}
