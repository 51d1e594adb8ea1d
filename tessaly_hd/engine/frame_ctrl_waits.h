// What the files of the high-definition engine share among themselves, and
// nothing outside the engine includes: the limits of its waits, how the
// user-interface thread waits while its window keeps answering
// (AfxWaitServingSentMessages), and the two
// scopes of that thread (an operation, the turn lock taken).
#pragma once

#include "afx/afx_message_loop.h"
#include "tessaly_hd/engine/frame_ctrl.h"

namespace hd_engine
{

// At shutdown the ReadFile thread is waited for this long: the program must end.
constexpr DWORD READFILE_SHUTDOWN_BOUND_MS = 3000;
// A user-interface thread waiting for the turn lock, or for the decode
// threads to settle, looks at its sent messages this often.
constexpr DWORD UI_WAIT_SLICE_MS = 5;

inline DWORD RemainingUntil(ULONGLONG nDeadline)
{
    const ULONGLONG nNow = ::GetTickCount64();
    return nNow >= nDeadline ? 0 : static_cast<DWORD>(nDeadline - nNow);
}

} // namespace hd_engine

// The turn lock taken by the user-interface thread (a seek, a turn): the
// ReadFile thread is asked to leave it at its next window of a scan, and the
// messages sent meanwhile are handled, so that the window answers while the
// thread finishes what it reads.
class CFrameCtrl::CTurnPark
{
public:
    explicit CTurnPark(CFrameCtrl& engine) : m_engine(engine)
    {
        ++m_engine.m_nParkRequests;
        while (!m_engine.m_turnLock.TryLock())
            AfxWaitServingSentMessages(nullptr, hd_engine::UI_WAIT_SLICE_MS);
        --m_engine.m_nParkRequests;
    }
    ~CTurnPark() { m_engine.m_turnLock.Unlock(); }
    CTurnPark(const CTurnPark&) = delete;
    CTurnPark& operator=(const CTurnPark&) = delete;

private:
    CFrameCtrl& m_engine;
};

class CFrameCtrl::COperation
{
public:
    explicit COperation(CFrameCtrl& engine) : m_engine(engine) { ++m_engine.m_nOperations; }
    ~COperation() { m_engine.End_Operation(); }
    COperation(const COperation&) = delete;
    COperation& operator=(const COperation&) = delete;

private:
    CFrameCtrl& m_engine;
};
