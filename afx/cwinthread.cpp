/*
 * Starts worker threads and runs the message loop for a CWinThread. AfxBeginThread allocates the
 * object and starts ThreadEntry on it through _beginthreadex; ThreadEntry calls the stored
 * procedure, turns an exception into a trace and an exit code of -1, frees the thread's temporary
 * objects and, while m_bAutoDelete is still set, deletes the object. Run pumps messages until
 * AfxPumpMessage reports the end and then returns ExitInstance.
 */
#include "afx/cwinthread.h"

#include "afx/afx_message_loop.h"
#include "afx/afx_output.h"
#include "afx/afx_thread_state.h"

#include <exception>
#include <process.h>

namespace
{

unsigned __stdcall ThreadEntry(void* pParam)
{
    CWinThread* pThread = static_cast<CWinThread*>(pParam);
    UINT nResult = 0;
    try
    {
        nResult = pThread->m_pfnThreadProc(pThread->m_pThreadParams);
    }
    catch (const std::exception& e)
    {
        AfxTrace(L"thread %lu: exception: %hs\n", ::GetCurrentThreadId(), e.what());
        nResult = static_cast<UINT>(-1);
    }
    catch (...)
    {
        AfxTrace(L"thread %lu: exception\n", ::GetCurrentThreadId());
        nResult = static_cast<UINT>(-1);
    }
    // Reached on every path, including after an exception, and before the object may be deleted.
    AfxDeleteTempObjects();
    if (pThread->m_bAutoDelete)
        delete pThread;
    return nResult;
}

} // namespace

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam)
{
}

CWinThread::~CWinThread()
{
    if (m_hThread)
        ::CloseHandle(m_hThread);
}

int CWinThread::Run()
{
    CAfxLoopScope loop;
    MSG msg {};
    while (AfxPumpMessage(&msg))
    {
    }
    return ExitInstance();
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    return AfxPreTranslateMessage(pMsg);
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES pSecurityAttrs)
{
    CWinThread* pThread = new CWinThread(pfnThreadProc, pParam);
    // Always made suspended, so the handle and id are stored before the
    // thread can run (and, with auto-delete, end and free the object).
    unsigned nThreadID = 0;
    pThread->m_hThread = reinterpret_cast<HANDLE>(
        _beginthreadex(pSecurityAttrs, nStackSize, ThreadEntry, pThread, CREATE_SUSPENDED, &nThreadID));
    if (!pThread->m_hThread)
    {
        // No thread was made, so nothing else will ever free the object.
        delete pThread;
        return nullptr;
    }
    pThread->m_nThreadID = nThreadID;
    // Set while the thread is still suspended, so it never runs at the default priority first.
    pThread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        pThread->ResumeThread();
    return pThread;
}
