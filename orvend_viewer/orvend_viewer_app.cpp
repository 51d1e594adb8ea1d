#include "orvend_viewer/orvend_viewer_app.h"

#include "orvend_viewer/ui/main_window_logic.h"
#include "orvend_viewer/ui/orvend_viewer_dlg.h"

#include <memory>

COrvendViewerApp theApp;

COrvendViewerApp::COrvendViewerApp() : CWinApp(nullptr) {}

BOOL COrvendViewerApp::InitInstance()
{
    // The whole command-line tail is one path, without the quotes Windows
    // puts around a path that holds a space. Anything that does not name an
    // existing file or folder starts the program on its own executable.
    const CString strCommandLine(StartPathFromCommandLine(m_lpCmdLine ? m_lpCmdLine : L""));
    std::unique_ptr<COrvendViewerDlg> pDlg;
    if (::GetFileAttributesW(strCommandLine) == INVALID_FILE_ATTRIBUTES)
        pDlg.reset(new COrvendViewerDlg());
    else
        pDlg.reset(new COrvendViewerDlg(strCommandLine));
    m_pMainWnd = pDlg.get();
    pDlg->DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
