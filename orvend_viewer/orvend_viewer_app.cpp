#include "orvend_viewer/orvend_viewer_app.h"

#include "orvend_viewer/ui/orvend_viewer_dlg.h"

#include <memory>

COrvendViewerApp theApp;

COrvendViewerApp::COrvendViewerApp() : CWinApp(nullptr) {}

BOOL COrvendViewerApp::InitInstance()
{
    // The whole command-line tail is one path, quotes and all: the recorder's
    // management software passes a folder unquoted. Anything that does not
    // name an existing file or folder starts the program on its own executable.
    const CString strCommandLine(m_lpCmdLine ? m_lpCmdLine : L"");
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
