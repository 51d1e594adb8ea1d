#include "tessaly_hd/avi_export/thread_ex.h"

#include "afx/afx_joinable_thread.h"

#include <process.h>

namespace MOD
{
namespace NS_THREAD
{

namespace
{

// A worker finishing a large file (its index written under the AVI lock) may
// take seconds to see its stop; one that takes longer than this will not end.
constexpr DWORD kStopBoundMs = 30000;

void CloseHandleOnce(HANDLE& hHandle)
{
    if (hHandle && hHandle != INVALID_HANDLE_VALUE)
        ::CloseHandle(hHandle);
    hHandle = nullptr;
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

void CThreadEx::WaitForEnd()
{
    if (AfxJoinThread(m_hThread, kStopBoundMs, L"CThreadEx thread"))
        return;
    // Its object, its events and its file go with the owner right after this:
    // ending it by force would leave the file unfinished and the AVI lock
    // held, so the program ends instead.
    AfxEndProcessIfThreadsLeft(L"CThreadEx::Stop()");
}

void CThreadEx::AskStop()
{
    if (m_hStopEvent)
        ::SetEvent(m_hStopEvent);
}

int CThreadEx::Stop()
{
    AskStop();
    // Run asking for its own end: its handles stay until its owner stops it.
    if (m_hThread && ::GetCurrentThreadId() == m_nThreadId)
        return 0;
    if (m_hThread && m_hThread != INVALID_HANDLE_VALUE)
        WaitForEnd();
    CloseHandles();
    return 0;
}

int CThreadEx::StopWait()
{
    AskStop();
    if (!m_hThread || m_hThread == INVALID_HANDLE_VALUE)
        return -1;
    if (::GetCurrentThreadId() == m_nThreadId)
        return 0;
    WaitForEnd();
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
