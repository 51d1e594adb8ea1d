// The multi-device viewer's application object: it picks the start mode from
// the command line and runs the main window as a modal dialog.
#pragma once

#include "afx/cwinapp.h"

class COrvendViewerApp : public CWinApp
{
public:
    COrvendViewerApp();

    // Always FALSE: the program ends when the main window does.
    BOOL InitInstance() override;
};

extern COrvendViewerApp theApp;
