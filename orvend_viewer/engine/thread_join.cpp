#include "orvend_viewer/engine/thread_join.h"

#include "afx/afx_output.h"

bool JoinPlaybackThread(HANDLE hThread, DWORD dwBound, LPCWSTR pszName)
{
    if (!hThread || ::WaitForSingleObject(hThread, dwBound) == WAIT_OBJECT_0)
        return true;
    DWORD dwExitCode = 0;
    if (::GetExitCodeThread(hThread, &dwExitCode) && dwExitCode != STILL_ACTIVE)
        return true;
    // Whatever the thread held stays held: this is only for a thread that
    // would otherwise keep the close waiting for ever.
    AfxTrace(L"%s did not end within %lu ms: terminated\n", pszName, dwBound);
    ::TerminateThread(hThread, 0);
    ::WaitForSingleObject(hThread, dwBound);
    return false;
}
