// The thread base of the AVI export's threads (the conversion dialog's reader
// and every channel worker): a stop event, a data event and one thread whose
// body is the derived class's Run.
//
// A thread is never terminated: stopping sets the stop event and joins the
// thread as every thread of the programs is joined (AfxJoinThread), serving
// the messages other threads send to the stopper's windows meanwhile. Only
// then are its handles closed, so nothing a running thread uses is closed
// under it; a thread that does not end in the bound is left running and the
// program ends (AfxEndProcessIfThreadsLeft), for its owner goes next.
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
    // Sets the stop event without waiting: an owner stopping several threads
    // asks them all first, so that they end side by side.
    void AskStop();
    // Sets the stop event and joins the thread; closes every handle. 0.
    int Stop();
    // As Stop; -1 (the events left open) when there is no thread.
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
    // Joins the thread (see above).
    void WaitForEnd();
    void CloseHandles();
};

} // namespace NS_THREAD
} // namespace MOD
