// Worker threads their owner waits for. Auto-deletion must be off before such
// a thread can end, or the object and its handle could go while the owner
// still waits on them.
#pragma once

#include "afx/cwinthread.h"

#include <atomic>
#include <cstdint>

// Starts pfnThreadProc(pParam) suspended, turns auto-deletion off, then lets
// it run. Null when no thread could be made. The caller deletes the object
// after the join (AfxEndJoinableThread).
CWinThread* AfxBeginJoinableThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);

// Waits up to dwBound for the thread. A thread still running then is
// terminated as a last resort, with a debug line naming it, and counted in
// *pnForced when that is given. True when the thread ended on its own; a null
// handle counts as ended.
bool AfxJoinThread(HANDLE hThread, DWORD dwBound, LPCWSTR pszName, std::atomic<uint32_t>* pnForced = nullptr);

// AfxJoinThread on a thread from AfxBeginJoinableThread, then deletes it;
// pThread is null afterwards. A null pThread counts as ended.
bool AfxEndJoinableThread(CWinThread*& pThread, DWORD dwBound, LPCWSTR pszName,
                          std::atomic<uint32_t>* pnForced = nullptr);
