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

// Waits up to dwMs for hObject (for nothing but the time when it is null),
// handling meanwhile what other threads and processes send to this thread's
// windows; posted messages stay queued. Every wait of a user-interface thread
// goes through here, so that its windows keep answering and a thread inside
// SendMessage to them does not wait for its waiter. True when hObject is set.
bool AfxWaitServingSentMessages(HANDLE hObject, DWORD dwMs);

// Counts a running loop, for the rule above.
class CAfxLoopScope
{
public:
    CAfxLoopScope();
    ~CAfxLoopScope();
    CAfxLoopScope(const CAfxLoopScope&) = delete;
    CAfxLoopScope& operator=(const CAfxLoopScope&) = delete;
};
