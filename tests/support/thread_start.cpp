#include "tests/support/thread_start.h"

#include <tlhelp32.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace
{

constexpr DWORD POLL_MS = 1;
// Far more threads than a test program runs at once.
constexpr size_t MAX_STARTED_THREADS = 4096;

// The ids of the threads that have come through their start and not yet
// ended; 0 is a free slot (no thread has id 0). Plain data under a slim lock:
// the loader calls the callback below with its own lock held, and possibly
// before the C++ runtime has set anything up.
SRWLOCK g_startedLock = SRWLOCK_INIT;
DWORD g_startedThreads[MAX_STARTED_THREADS];

void SetStarted(DWORD dwOld, DWORD dwNew)
{
    ::AcquireSRWLockExclusive(&g_startedLock);
    DWORD* pSlot = std::find(std::begin(g_startedThreads), std::end(g_startedThreads), dwOld);
    if (pSlot != std::end(g_startedThreads))
        *pSlot = dwNew;
    ::ReleaseSRWLockExclusive(&g_startedLock);
}

// Called by the loader on each new thread before its start routine, and as
// it ends.
void NTAPI OnThreadStartOrEnd(PVOID /*hModule*/, DWORD dwReason, PVOID /*pReserved*/)
{
    if (dwReason == DLL_THREAD_ATTACH)
        SetStarted(0, ::GetCurrentThreadId());
    else if (dwReason == DLL_THREAD_DETACH)
        SetStarted(::GetCurrentThreadId(), 0);
}

// Threads of this process other than the caller, as the system lists them
// (a thread is listed from its creation, before it has started).
std::vector<DWORD> OtherThreads()
{
    std::vector<DWORD> threads;
    const HANDLE hSnapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (hSnapshot == INVALID_HANDLE_VALUE)
        return threads;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL bMore = ::Thread32First(hSnapshot, &entry); bMore; bMore = ::Thread32Next(hSnapshot, &entry))
    {
        if (entry.th32OwnerProcessID == ::GetCurrentProcessId() && entry.th32ThreadID != ::GetCurrentThreadId())
            threads.push_back(entry.th32ThreadID);
    }
    ::CloseHandle(hSnapshot);
    return threads;
}

// A thread that is ending is no longer in the table but still listed for a
// moment: it counts as not started until it is gone.
bool AllStarted(const std::vector<DWORD>& threads)
{
    ::AcquireSRWLockShared(&g_startedLock);
    const bool bAll = std::all_of(threads.begin(), threads.end(),
                                  [](DWORD dwThreadId)
                                  {
                                      return std::find(std::begin(g_startedThreads), std::end(g_startedThreads),
                                                       dwThreadId) != std::end(g_startedThreads);
                                  });
    ::ReleaseSRWLockShared(&g_startedLock);
    return bAll;
}

} // namespace

// The program's own thread callback, beside the runtime's: the linker
// gathers the .CRT$XL* entries into the image's list of thread callbacks.
extern "C" __attribute__((section(".CRT$XLV"), used)) const PIMAGE_TLS_CALLBACK g_pfnViewerThreadStart =
    OnThreadStartOrEnd;

bool WaitForThreadsToStart(DWORD dwLimitMs)
{
    const ULONGLONG nDeadline = ::GetTickCount64() + dwLimitMs;
    while (!AllStarted(OtherThreads()))
    {
        if (::GetTickCount64() >= nDeadline)
            return false;
        ::Sleep(POLL_MS);
    }
    return true;
}
