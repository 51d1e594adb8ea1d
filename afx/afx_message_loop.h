// The message loop shared by CWinApp::Run and the modal dialog loop.
#pragma once

#include "afx/afx_windows.h"

// Offers a message to PreTranslateMessage of the window it is for, then of
// each parent (or owner) up the chain, so a control, its dialog and a
// modeless dialog of the desktop each see their keys; TRUE when one took it.
BOOL AfxPreTranslateMessage(MSG* pMsg);

// Waits for one message and handles it: pre-translation, then translation
// and dispatch. Returns FALSE on WM_QUIT, which is left in *pMsg. When the
// outermost loop of the thread is about to wait, the temporary wrappers are
// freed: no handler of this thread is running then.
BOOL AfxPumpMessage(MSG* pMsg);

// Counts a running loop, for the rule above.
class CAfxLoopScope
{
public:
    CAfxLoopScope();
    ~CAfxLoopScope();
    CAfxLoopScope(const CAfxLoopScope&) = delete;
    CAfxLoopScope& operator=(const CAfxLoopScope&) = delete;
};
