// The high-definition viewer's one-copy check: a named mutex that exactly one
// copy of the program holds while it runs. A copy that does not get it waits
// for the running copy's main window, so that two copies started together
// still end as one viewer. The main window is told by its title and a window
// property it carries: the program's message boxes bear the same title, and a
// hand-over sent to one of them would be lost.
#pragma once

#include <windows.h>

// Held by the copy that runs the viewer, for as long as it runs.
constexpr const wchar_t* HD_INSTANCE_MUTEX_NAME = L"TessalyHD.Viewer.Instance";
// A later copy waits this long for the running copy's window (a copy in its
// start-up under a loaded machine takes seconds), looking again this often.
constexpr DWORD HD_INSTANCE_WAIT_MS = 60000;
constexpr DWORD HD_INSTANCE_POLL_MS = 50;

class CSingleInstance
{
public:
    // The running copy's main window has the title pszWindowTitle and the
    // property pszWindowMark (both kept, not copied).
    CSingleInstance(LPCWSTR pszWindowTitle, LPCWSTR pszWindowMark);
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    bool IsFirst() const;
    // The running copy's main window once it shows; NULL when the wait
    // ends without one (the mutex taken over, or the bound passed).
    HWND WaitForRunningWindow();

private:
    bool TakeMutex(DWORD dwWaitMs);
    // The running copy's main window, or NULL while there is none.
    HWND FindRunningWindow() const;

    LPCWSTR m_pszWindowTitle;
    LPCWSTR m_pszWindowMark;
    HANDLE m_hMutex;
    bool m_bOwned = false;
};
