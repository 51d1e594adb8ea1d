#include "afx/afx_joinable_thread.h"

#include "afx/afx_output.h"

CWinThread* AfxBeginJoinableThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
{
    CWinThread* pThread = AfxBeginThread(pfnThreadProc, pParam, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!pThread)
        return nullptr;
    pThread->m_bAutoDelete = FALSE;
    pThread->ResumeThread();
    return pThread;
}

bool AfxJoinThread(HANDLE hThread, DWORD dwBound, LPCWSTR pszName, std::atomic<uint32_t>* pnForced)
{
    if (!hThread || ::WaitForSingleObject(hThread, dwBound) == WAIT_OBJECT_0)
        return true;
    DWORD dwExitCode = 0;
    if (::GetExitCodeThread(hThread, &dwExitCode) && dwExitCode != STILL_ACTIVE)
        return true;
    // Whatever the thread held stays held: this is only for a thread that
    // would otherwise keep its owner waiting for ever.
    AfxTrace(L"%s did not end within %lu ms: terminated\n", pszName, dwBound);
    ::TerminateThread(hThread, 0);
    ::WaitForSingleObject(hThread, dwBound);
    if (pnForced)
        ++*pnForced;
    return false;
}

bool AfxEndJoinableThread(CWinThread*& pThread, DWORD dwBound, LPCWSTR pszName, std::atomic<uint32_t>* pnForced)
{
    if (!pThread)
        return true;
    const bool bEnded = AfxJoinThread(pThread->m_hThread, dwBound, pszName, pnForced);
    delete pThread;
    pThread = nullptr;
    return bEnded;
}
