// Worker threads their owner waits for. Auto-deletion must be off before such
// a thread can end, or the object and its handle could go while the owner
// still waits on them.
//
// One policy for a thread that will not stop, for every thread of both
// programs: its owner waits a bounded time, handling meanwhile the messages
// other threads send to its own windows (a worker may be inside SendMessage
// to them), and a thread still running after the bound is left running: it
// is never terminated, for that would leave its locks held and its files half
// written. It is named in the debug output and counted for the process; its
// owner keeps whatever it still uses, and the process ends with
// AFX_THREADS_LEFT_EXIT_CODE instead of tearing down under it. Work run by
// AfxRunBounded owns all it uses: left running, it is named and counted the
// same, but nothing can be torn down under it, so the process ends as usual.
#pragma once

#include "afx/cwinthread.h"

#include <atomic>
#include <cstdint>
#include <functional>

// The exit code of a process that ended with a thread left running.
constexpr UINT AFX_THREADS_LEFT_EXIT_CODE = 3;

// Starts pfnThreadProc(pParam) suspended, turns auto-deletion off, then lets
// it run. Null when no thread could be made. The caller deletes the object
// after the join (AfxEndJoinableThread).
CWinThread* AfxBeginJoinableThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);

// Waits up to dwBound (INFINITE allowed) for the thread, handling the
// messages other threads send to this one meanwhile; posted messages stay
// queued. True when it has ended; a null handle counts as ended.
bool AfxWaitForThreadEnd(HANDLE hThread, DWORD dwBound);

// AfxWaitForThreadEnd, then the policy above for a thread still running: a
// debug line naming it, the thread remembered by the process and *pnLeft
// (when given) raised.
// True when the thread ended.
bool AfxJoinThread(HANDLE hThread, DWORD dwBound, LPCWSTR pszName, std::atomic<uint32_t>* pnLeft = nullptr);

// AfxJoinThread on a thread from AfxBeginJoinableThread. An ended thread's
// object is deleted and pThread is null afterwards; a left one stays as it
// is, for its owner to join again later. A null pThread counts as ended.
bool AfxEndJoinableThread(CWinThread*& pThread, DWORD dwBound, LPCWSTR pszName,
                          std::atomic<uint32_t>* pnLeft = nullptr);

// Runs fnWork on a thread of its own and joins it as AfxJoinThread does, but
// without marking the process: true when it ended within dwBound. fnWork must
// hold (by value) everything it uses, for a left thread goes on with it.
bool AfxRunBounded(std::function<void()> fnWork, DWORD dwBound, LPCWSTR pszName,
                   std::atomic<uint32_t>* pnLeft = nullptr);

// Threads this process left running that have not ended yet.
uint32_t AfxGetLeftThreadCount();

// Ends the process at once with AFX_THREADS_LEFT_EXIT_CODE when a thread
// left running has not ended yet, after a debug line naming the caller: what such a thread uses
// must not be torn down under it, and waiting for it could last for ever.
void AfxEndProcessIfThreadsLeft(LPCWSTR pszWho);
