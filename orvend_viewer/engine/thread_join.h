// Ending a playback thread at close: the thread was told to stop (run flag
// cleared, every event set), so it ends within one pass; the bound only
// catches a thread stuck where no stop reaches it.
#pragma once

#include "afx/afx_windows.h"

// Far more than any pass takes: one read, one decode, one draw or a 20 ms
// slice of a wait.
constexpr DWORD PLAYBACK_JOIN_BOUND_MS = 10000;

// Waits up to dwBound for the thread. A thread still running then is
// terminated as a last resort, with a debug line naming it. True when the
// thread ended on its own; a null handle counts as ended.
bool JoinPlaybackThread(HANDLE hThread, DWORD dwBound, LPCWSTR pszName);
