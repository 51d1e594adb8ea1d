// The system timer at 1 ms for as long as an object of this class lives.
// Windows lets Sleep(1), and any 1 ms wait, last a whole timer tick (about
// 15.6 ms) unless a program asks for a finer timer, and the playback threads
// poll their rings and queues with 1 ms waits: each playback model holds one
// while its threads run.
#pragma once

#include <atomic>

class CTimerResolution
{
public:
    CTimerResolution();
    ~CTimerResolution();
    CTimerResolution(const CTimerResolution&) = delete;
    CTimerResolution& operator=(const CTimerResolution&) = delete;

    // How many objects hold a raised timer now, in this process.
    static int GetRaisedCount();

private:
    bool m_bRaised; // the system granted the period, so it is given back
    static std::atomic<int> s_nRaised;
};
