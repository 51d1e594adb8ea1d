#include "afx/afx_joinable_thread.h"

#include "afx/afx_message_loop.h"
#include "afx/afx_output.h"

#include <memory>
#include <mutex>
#include <vector>

namespace
{

// Handles of their own to the threads left running, so that the owners may
// close theirs: the process asks at its end which of them still run.
std::mutex g_leftLock;
std::vector<HANDLE> g_leftThreads;

void RememberLeft(HANDLE hThread)
{
    HANDLE hOwn = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), hThread, ::GetCurrentProcess(), &hOwn, SYNCHRONIZE, FALSE, 0))
        hOwn = nullptr;
    std::lock_guard<std::mutex> lock(g_leftLock);
    g_leftThreads.push_back(hOwn);
}

// The policy's bounded wait, with the debug line and the count of a thread
// still running after it.
bool WaitOrLeave(HANDLE hThread, DWORD dwBound, LPCWSTR pszName, std::atomic<uint32_t>* pnLeft)
{
    if (AfxWaitForThreadEnd(hThread, dwBound))
        return true;
    AfxTrace(L"%s did not end within %lu ms: left running\n", pszName, dwBound);
    if (pnLeft)
        ++*pnLeft;
    return false;
}

UINT __cdecl BoundedWorkProc(LPVOID pParam)
{
    std::unique_ptr<std::function<void()>> pWork(static_cast<std::function<void()>*>(pParam));
    // No exception leaves a thread's entry.
    try
    {
        (*pWork)();
    }
    catch (...)
    {
        AfxOutputDebugString(L"[ERROR] AfxRunBounded: the work ended by an exception\n");
    }
    return 0;
}

} // namespace

CWinThread* AfxBeginJoinableThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
{
    CWinThread* pThread = AfxBeginThread(pfnThreadProc, pParam, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!pThread)
        return nullptr;
    pThread->m_bAutoDelete = FALSE;
    pThread->ResumeThread();
    return pThread;
}

bool AfxWaitForThreadEnd(HANDLE hThread, DWORD dwBound)
{
    if (!hThread)
        return true;
    const ULONGLONG nDeadline = ::GetTickCount64() + dwBound;
    for (;;)
    {
        DWORD dwWait = INFINITE;
        if (dwBound != INFINITE)
        {
            const ULONGLONG nNow = ::GetTickCount64();
            dwWait = nNow >= nDeadline ? 0 : static_cast<DWORD>(nDeadline - nNow);
        }
        // Handling the sent messages is what keeps a thread that is inside
        // SendMessage to this thread's windows from waiting for its stopper.
        if (AfxWaitServingSentMessages(hThread, dwWait))
            return true;
        // A handle that cannot be waited on tells nothing more on a later look.
        if (dwWait == 0 || ::WaitForSingleObject(hThread, 0) == WAIT_FAILED)
            return false;
    }
}

bool AfxJoinThread(HANDLE hThread, DWORD dwBound, LPCWSTR pszName, std::atomic<uint32_t>* pnLeft)
{
    if (WaitOrLeave(hThread, dwBound, pszName, pnLeft))
        return true;
    RememberLeft(hThread);
    return false;
}

bool AfxEndJoinableThread(CWinThread*& pThread, DWORD dwBound, LPCWSTR pszName, std::atomic<uint32_t>* pnLeft)
{
    if (!pThread)
        return true;
    // The wait handles sent messages, and one of them may reach this same
    // join and end the thread there, deleting the object and closing its
    // handle under this wait: the wait holds a handle of its own, and the
    // object goes with the join that still finds it.
    CWinThread* const pWaited = pThread;
    HANDLE hOwn = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), pThread->m_hThread, ::GetCurrentProcess(), &hOwn, SYNCHRONIZE, FALSE,
                           0))
        hOwn = nullptr;
    const bool bEnded = AfxJoinThread(hOwn ? hOwn : pThread->m_hThread, dwBound, pszName, pnLeft);
    if (hOwn)
        ::CloseHandle(hOwn);
    if (!bEnded)
        return false;
    if (pThread == pWaited)
    {
        delete pThread;
        pThread = nullptr;
    }
    return true;
}

bool AfxRunBounded(std::function<void()> fnWork, DWORD dwBound, LPCWSTR pszName, std::atomic<uint32_t>* pnLeft)
{
    auto pWork = std::make_unique<std::function<void()>>(std::move(fnWork));
    CWinThread* pThread = AfxBeginJoinableThread(BoundedWorkProc, pWork.get());
    if (!pThread)
    {
        // No thread to be had: the work runs here, unbounded, rather than not at all.
        (*pWork)();
        return true;
    }
    static_cast<void>(pWork.release());
    if (!WaitOrLeave(pThread->m_hThread, dwBound, pszName, pnLeft))
    {
        // The thread object stays with the left thread, which reads it as it ends.
        return false;
    }
    delete pThread;
    return true;
}

uint32_t AfxGetLeftThreadCount()
{
    std::lock_guard<std::mutex> lock(g_leftLock);
    uint32_t nRunning = 0;
    for (HANDLE hThread : g_leftThreads)
        // A handle that could not be had counts as running: nothing is known.
        if (!hThread || ::WaitForSingleObject(hThread, 0) != WAIT_OBJECT_0)
            ++nRunning;
    return nRunning;
}

void AfxEndProcessIfThreadsLeft(LPCWSTR pszWho)
{
    if (AfxGetLeftThreadCount() == 0)
        return;
    AfxTrace(L"[ERROR] %s  threads left running: the program ends now\n", pszWho);
    ::TerminateProcess(::GetCurrentProcess(), AFX_THREADS_LEFT_EXIT_CODE);
}
