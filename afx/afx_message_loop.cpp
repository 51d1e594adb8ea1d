/*
 * Runs the thread's messages. AfxPumpMessage takes one message, offers it up the window chain and
 * otherwise translates and dispatches it. CAfxLoopScope keeps the per-thread nLoopDepth that the
 * pump reads. AfxWaitServingSentMessages delivers only sent messages and leaves posted ones
 * queued.
 */
#include "afx/afx_message_loop.h"

#include "afx/afx_output.h"
#include "afx/afx_thread_state.h"
#include "afx/cwnd.h"

#include <exception>

BOOL AfxPreTranslateMessage(MSG* pMsg)
{
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd))
    {
        CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
        if (pWnd && pWnd->PreTranslateMessage(pMsg))
            return TRUE;
    }
    return FALSE;
}

bool AfxWaitServingSentMessages(HANDLE hObject, DWORD dwMs)
{
    const DWORD nObjects = hObject ? 1 : 0;
    const DWORD dwResult =
        ::MsgWaitForMultipleObjects(nObjects, hObject ? &hObject : nullptr, FALSE, dwMs, QS_SENDMESSAGE);
    // With one object, WAIT_OBJECT_0 means it was signalled; any other result falls through to
    // deliver what was sent and look once more.
    if (hObject && dwResult == WAIT_OBJECT_0)
        return true;
    // Peeking is what delivers the sent messages; nothing is taken off the
    // posted queue.
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    return hObject && ::WaitForSingleObject(hObject, 0) == WAIT_OBJECT_0;
}

BOOL AfxPumpMessage(MSG* pMsg)
{
    AfxThreadState& state = AfxGetThreadState();
    // A depth above one means a nested loop runs inside some handler that may still use its
    // wrappers; a queued message means no wait is coming.
    if (state.nLoopDepth <= 1 && !::PeekMessageW(pMsg, nullptr, 0, 0, PM_NOREMOVE))
        AfxDeleteTempObjects();

    const BOOL bResult = ::GetMessageW(pMsg, nullptr, 0, 0);
    if (bResult == 0)
        return FALSE;
    // -1 is a GetMessageW failure rather than WM_QUIT, so the loop goes on.
    if (bResult == -1)
        return TRUE;
    BOOL bTaken = FALSE;
    try
    {
        bTaken = AfxPreTranslateMessage(pMsg);
    }
    catch (const std::exception& e)
    {
        AfxTrace(L"message loop: exception in PreTranslateMessage: %hs\n", e.what());
    }
    catch (...)
    {
        AfxTrace(L"message loop: exception in PreTranslateMessage\n");
    }
    if (!bTaken)
    {
        ::TranslateMessage(pMsg);
        ::DispatchMessageW(pMsg);
    }
    return TRUE;
}

CAfxLoopScope::CAfxLoopScope()
{
    ++AfxGetThreadState().nLoopDepth;
}

CAfxLoopScope::~CAfxLoopScope()
{
    --AfxGetThreadState().nLoopDepth;
}
