// The thread base of the AVI export's threads (the conversion dialog's reader
// and every channel worker): a stop event, a data event and one thread whose
// body is the derived class's Run.
//
// A thread is never terminated: stopping sets the stop event, waits the
// bounded time, and when the thread is still running (a worker closing a
// large file under the AVI lock) logs it and waits on until it has ended.
// Only then are its handles closed, so nothing a running thread uses is
// closed under it. While it waits, the stopping thread serves the messages
// other threads send to its windows, so a thread that is being stopped can
// never be kept waiting on its stopper's window.
#pragma once

#include "afx/afx_windows.h"

namespace MOD
{
namespace NS_THREAD
{

class CThreadEx
{
public:
    CThreadEx();
    // Stops the thread. A derived class stops it in its own destructor
    // first: by the time this one runs, Run's object is gone.
    ~CThreadEx();
    CThreadEx(const CThreadEx&) = delete;
    CThreadEx& operator=(const CThreadEx&) = delete;

    // Fresh events and a new thread running Run; 0, or -1 when the thread
    // cannot be created (the events are closed again).
    int Start();
    // Sets the stop event and waits 500 ms (then on, logged) for the thread;
    // closes every handle. 0.
    int Stop();
    // As Stop with 20 waits of 100 ms before the unbounded one; -1 (the
    // events left open) when there is no thread.
    int StopWait();
    // Sets / resets the data event: the Win32 result, -1 without an event.
    int Signal();
    int ResetSignal();

    // The thread's body; its result is the thread's exit code.
    virtual int Run() = 0;

    static unsigned __stdcall ThreadProc(void* pParam);

    // Whether a started thread has not ended yet.
    bool IsRunning() const;

protected:
    HANDLE m_hStopEvent = nullptr; // manual reset
    HANDLE m_hDataEvent = nullptr; // manual reset
    HANDLE m_hThread = nullptr;
    unsigned m_nThreadId = 0;

private:
    // Waits for the thread in nRounds waits of nRoundMs, then without limit
    // (logged); serves sent messages meanwhile.
    void WaitForEnd(int nRounds, DWORD nRoundMs);
    void CloseHandles();
};

} // namespace NS_THREAD
} // namespace MOD
