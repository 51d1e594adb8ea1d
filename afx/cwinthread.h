// A thread in the manner of the framework's CWinThread, and AfxBeginThread.
//
// The thread object deletes itself when its procedure returns unless
// m_bAutoDelete is cleared; a caller that wants to wait on m_hThread must
// clear it before the thread can end: start it with CREATE_SUSPENDED, clear
// m_bAutoDelete, then ResumeThread. It then deletes the object itself after
// the wait (the destructor closes the handle).
#pragma once

#include "afx/afx_windows.h"

class CWnd;

typedef UINT(__cdecl* AFX_THREADPROC)(LPVOID);

class CWinThread
{
public:
    CWinThread() = default;
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    virtual ~CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
    DWORD SuspendThread() { return ::SuspendThread(m_hThread); }
    BOOL SetThreadPriority(int nPriority) { return ::SetThreadPriority(m_hThread, nPriority); }
    int GetThreadPriority() const { return ::GetThreadPriority(m_hThread); }
    operator HANDLE() const { return m_hThread; }

    virtual BOOL InitInstance() { return FALSE; }
    virtual int ExitInstance() { return 0; }
    // The message loop until WM_QUIT; returns ExitInstance's result.
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    // Written by the creator before the thread runs, read by the thread as it ends.
    BOOL m_bAutoDelete = TRUE;
    CWnd* m_pMainWnd = nullptr;
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;
};

// Starts pfnThreadProc(pParam) on a new thread; null when no thread could be
// made. dwCreateFlags may hold CREATE_SUSPENDED.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES pSecurityAttrs = nullptr);
