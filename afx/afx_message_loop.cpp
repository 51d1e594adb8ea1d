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

BOOL AfxPumpMessage(MSG* pMsg)
{
    AfxThreadState& state = AfxGetThreadState();
    if (state.nLoopDepth <= 1 && !::PeekMessageW(pMsg, nullptr, 0, 0, PM_NOREMOVE))
        AfxDeleteTempObjects();

    const BOOL bResult = ::GetMessageW(pMsg, nullptr, 0, 0);
    if (bResult == 0)
        return FALSE;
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
