#include "tessaly_hd/avi_export/thread_ex.h"

#include "afx/afx_output.h"

#include <process.h>

namespace MOD
{
namespace NS_THREAD
{

namespace
{

// The bounded waits before the unbounded one: Stop's single 500 ms, and
// StopWait's 20 rounds of 100 ms.
constexpr DWORD kStopWaitMs = 500;
constexpr int kStopWaitRounds = 20;
constexpr DWORD kStopWaitRoundMs = 100;

void CloseHandleOnce(HANDLE& hHandle)
{
    if (hHandle && hHandle != INVALID_HANDLE_VALUE)
        ::CloseHandle(hHandle);
    hHandle = nullptr;
}

// Waits for hThread up to nMs, serving the messages other threads send to
// this thread's windows meanwhile (posted ones stay queued). True when the
// thread has ended.
bool WaitServingSentMessages(HANDLE hThread, DWORD nMs)
{
    const ULONGLONG nDeadline = ::GetTickCount64() + nMs;
    for (;;)
    {
        const ULONGLONG nNow = ::GetTickCount64();
        const DWORD nLeft = nMs == INFINITE ? INFINITE : (nNow >= nDeadline ? 0 : static_cast<DWORD>(nDeadline - nNow));
        const DWORD nResult = ::MsgWaitForMultipleObjects(1, &hThread, FALSE, nLeft, QS_SENDMESSAGE);
        if (nResult == WAIT_OBJECT_0)
            return true;
        if (nResult != WAIT_OBJECT_0 + 1)
            return ::WaitForSingleObject(hThread, 0) == WAIT_OBJECT_0;
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

} // namespace

CThreadEx::CThreadEx() = default;

CThreadEx::~CThreadEx()
{
    Stop();
}

int CThreadEx::Start()
{
    // The thread of an earlier run is ended and its handles closed first:
    // every run has events of its own.
    if (m_hThread || m_hStopEvent || m_hDataEvent)
        Stop();
    m_hStopEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_hDataEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_hStopEvent || !m_hDataEvent)
    {
        Stop();
        return -1;
    }
    const uintptr_t nThread =
        ::_beginthreadex(nullptr, 0, &CThreadEx::ThreadProc, this, CREATE_SUSPENDED, &m_nThreadId);
    m_hThread = reinterpret_cast<HANDLE>(nThread);
    if (!m_hThread)
    {
        Stop();
        return -1;
    }
    ::ResumeThread(m_hThread);
    return 0;
}

unsigned __stdcall CThreadEx::ThreadProc(void* pParam)
{
    if (!pParam)
        return 1;
    return static_cast<unsigned>(static_cast<CThreadEx*>(pParam)->Run());
}

void CThreadEx::WaitForEnd(int nRounds, DWORD nRoundMs)
{
    for (int i = 0; i < nRounds; ++i)
        if (WaitServingSentMessages(m_hThread, nRoundMs))
            return;
    // Still running: most likely a worker finishing a large file. Ending it
    // by force would leave its file unfinished and might leave the AVI lock
    // held, so the wait goes on until the thread has ended by itself.
    AfxOutputDebugString(L"CThreadEx::Stop: the thread is still running, waiting for it to end\n");
    WaitServingSentMessages(m_hThread, INFINITE);
}

int CThreadEx::Stop()
{
    if (m_hStopEvent)
        ::SetEvent(m_hStopEvent);
    // Run asking for its own end: its handles stay until its owner stops it.
    if (m_hThread && ::GetCurrentThreadId() == m_nThreadId)
        return 0;
    if (m_hThread && m_hThread != INVALID_HANDLE_VALUE)
        WaitForEnd(1, kStopWaitMs);
    CloseHandles();
    return 0;
}

int CThreadEx::StopWait()
{
    if (m_hStopEvent)
        ::SetEvent(m_hStopEvent);
    if (!m_hThread || m_hThread == INVALID_HANDLE_VALUE)
        return -1;
    if (::GetCurrentThreadId() == m_nThreadId)
        return 0;
    WaitForEnd(kStopWaitRounds, kStopWaitRoundMs);
    CloseHandles();
    return 0;
}

void CThreadEx::CloseHandles()
{
    CloseHandleOnce(m_hThread);
    m_nThreadId = 0;
    CloseHandleOnce(m_hStopEvent);
    CloseHandleOnce(m_hDataEvent);
}

int CThreadEx::Signal()
{
    return m_hDataEvent ? ::SetEvent(m_hDataEvent) : -1;
}

int CThreadEx::ResetSignal()
{
    return m_hDataEvent ? ::ResetEvent(m_hDataEvent) : -1;
}

bool CThreadEx::IsRunning() const
{
    return m_hThread && ::WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT;
}

} // namespace NS_THREAD
} // namespace MOD
