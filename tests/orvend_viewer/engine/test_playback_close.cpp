// Closing from every state a playback thread can wait in: each stop ends all
// threads on their own, within the join bound, and none is terminated.
#include "afx/cwinthread.h"
#include "media/timer_resolution.h"
#include "tests/support/playback_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{

// The ring model and the per-channel model each close sessions opened on their own backup fixture.
const wchar_t kRingFixture[] = L"magic_nda32_v1.rmv";
const wchar_t kChannelFixture[] = L"magic_ndap_alaw.rmv";

// One state to close from: reach drives a started session into it and returns false if it never
// gets there, which fails that case before any stop is tried.
struct RingCloseCase
{
    const char* pszName;
    std::function<bool(CRingSession&)> reach; // brings the threads into the state
};

TEST(playback_close, RingModelFromEveryState)
{
    const RingCloseCase cases[] = {
        {"playing", [](CRingSession& s) { return s.m_target.WaitForCount(5); }},
        {"paused", [](CRingSession& s) { return s.Settle(); }},
        {"ended", [](CRingSession& s) { return s.m_window.WaitForCount(1) && s.LetDisplayRun(2); }},
        {"at the start backward",
         [](CRingSession& s)
         {
             // Backward play from the opening position runs out at once, and the play state
             // falling back to pause shows the threads have reached the start.
             s.Command(PLAYSTATE_BACKPLAY, 0);
             return WaitUntil([] { return g_PlayState == PLAYSTATE_PAUSE; });
         }},
        {"stepped",
         [](CRingSession& s)
         {
             // Counting draws before the step lets the wait see exactly one new picture, and the
             // pause that follows shows the step has finished.
             const size_t nDrawn = s.m_target.Count();
             s.PressStep(PLAYSTATE_STEP);
             return s.m_target.WaitForCount(nDrawn + 1) && WaitUntil([] { return g_PlayState == PLAYSTATE_PAUSE; });
         }},
    };
    // Each case builds a fresh session, so a stop in one case leaves nothing behind for the next.
    for (const RingCloseCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CRingSession session(kRingFixture);
        ASSERT_TRUE(session.Open());
        ASSERT_TRUE(session.Start());
        ASSERT_TRUE(c.reach(session));
        // StopPlayThreads returns how many threads it had to terminate, so zero means each ended
        // on its own; nLeft must also be zero and both handles cleared.
        EXPECT_EQ(0, session.m_ring.StopPlayThreads());
        EXPECT_EQ(0u, session.m_ring.m_Stats.nLeft.load());
        EXPECT_EQ(nullptr, session.m_ring.GetReadThreadHandle());
        EXPECT_EQ(nullptr, session.m_ring.GetDisplayThreadHandle());
    }
}

// Copies a thread handle with only SYNCHRONIZE access, so the test can still wait on the thread
// after the model closes its own handle during the stop; hCopy stays null if the copy fails.
HANDLE Duplicate(HANDLE hThread)
{
    HANDLE hCopy = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), hThread, ::GetCurrentProcess(), &hCopy, SYNCHRONIZE, FALSE, 0);
    return hCopy;
}

TEST(playback_close, RingReaderWaitingForRoomInABackwardGroup)
{
    CRingSession session(kRingFixture);
    ASSERT_TRUE(session.Open());
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.Settle());
    // A display stuck in a draw: the picture ring fills, the decoder stops,
    // the frame ring fills and the reader waits in the middle of a group.
    session.m_target.SetGate(false);
    // Starting backward play from the file's length gives the reader a whole file to go back over,
    // so the rings fill long before the start.
    session.Rewind(session.m_reader.GetLength());
    session.Command(PLAYSTATE_BACKPLAY, 0);
    // More than ten group-full waits, with both rings full, shows the reader is held waiting for
    // room rather than just passing through.
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            return session.m_ring.m_Stats.nGroupFullWaits > 10 && session.m_ring.GetFrameRingIndices().IsFull() &&
                   session.m_ring.GetPictureRingIndices().IsFull();
        }));

    const HANDLE hReader = Duplicate(session.m_ring.GetReadThreadHandle());
    const HANDLE hDecoder = Duplicate(session.m_ring.GetDecodeThreadHandle());
    int nTerminated = -1;
    // The stop runs on its own thread because it cannot return while the display is held in its
    // draw; meanwhile this thread watches the reader and decoder end first.
    std::thread closer([&] { nTerminated = session.m_ring.StopPlayThreads(); });
    // The reader and the decoder end on the stop while the display still draws.
    EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(hReader, 30000));
    EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(hDecoder, 30000));
    // Opening the gate lets the display finish its draw and end, so the closer's join can return.
    session.m_target.SetGate(true);
    closer.join();
    ::CloseHandle(hReader);
    ::CloseHandle(hDecoder);
    EXPECT_EQ(0, nTerminated);
}

struct ChannelCloseCase
{
    const char* pszName;
    std::function<bool(CChannelSession&)> reach;
};

TEST(playback_close, ChannelModelFromEveryState)
{
    const ChannelCloseCase cases[] = {
        {"playing", [](CChannelSession& s) { return s.m_target.WaitForCount(5); }},
        {"paused", [](CChannelSession& s) { return s.m_target.WaitForCount(2) && s.Settle(); }},
        {"waiting for a step, the reader holding back",
         [](CChannelSession& s)
         {
             // After a one-picture step, step waits reaching two and flow waits rising by more
             // than three show the step waiter idle and the reader repeatedly holding back.
             s.Command(PLAYSTATE_STEP, 1);
             const uint32_t nHolds = s.m_model.m_Stats.nFlowWaits;
             return WaitUntil(
                 [&] { return s.m_model.m_Stats.nStepWaits >= 2 && s.m_model.m_Stats.nFlowWaits > nHolds + 3; });
         }},
        {"queues empty at the end",
         [](CChannelSession& s)
         {
             // Play runs on until the end of data, with nothing queued and no frame held by any
             // channel thread.
             s.Command(PLAYSTATE_PLAY, 8);
             return WaitUntil(
                 [&] {
                     return s.m_state.m_bEndOfData && s.m_model.GetQueuedCount() == 0 &&
                            s.m_model.m_Stats.nFramesInHand == 0;
                 });
         }},
        {"paused at the start backward",
         [](CChannelSession& s)
         {
             s.m_target.WaitForCount(4);
             s.Command(PLAYSTATE_REW, 8);
             // Both the global play state and the session's last command must read pause, showing
             // rewinding stopped at the start on its own.
             return WaitUntil(
                 [&] { return g_PlayState == PLAYSTATE_PAUSE && s.m_state.m_nLastCommand == PLAYSTATE_PAUSE; });
         }},
    };
    for (const ChannelCloseCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CChannelSession session(kChannelFixture);
        ASSERT_TRUE(session.Open());
        ASSERT_TRUE(session.Start());
        ASSERT_TRUE(c.reach(session));
        EXPECT_EQ(0, session.m_model.StopPlayThreads());
        EXPECT_EQ(0u, session.m_model.m_Stats.nLeft.load());
        EXPECT_EQ(nullptr, session.m_model.GetQueueReadThreadHandle());
        // Every channel slot up to MAX_CHANNELS must have its thread handle cleared, whether or
        // not the fixture uses it.
        for (int nChannel = 0; nChannel < MAX_CHANNELS; ++nChannel)
            EXPECT_EQ(nullptr, session.m_model.GetChannelThreadHandle(nChannel)) << nChannel;
        EXPECT_EQ(0, session.m_model.GetQueuedCount());
    }
}

struct TimerCase
{
    const char* pszName;
    std::function<bool()> start; // opens a backup and starts its threads
    std::function<void()> stop;
};

// Starting a model's threads must raise the timer resolution exactly once, and stopping them must
// lower it again, so the count reads 0, 1, 0 for each model in turn.
TEST(playback_close, TimerIsFineOnlyWhileThreadsRun)
{
    CRingSession ring(kRingFixture);
    CChannelSession channel(kChannelFixture);
    // Both sessions are built before the cases, so the lambdas capture them by reference and stop
    // the same session that start opened.
    const TimerCase cases[] = {
        {"ring model", [&] { return ring.Open() && ring.Start(); }, [&] { ring.m_ring.StopPlayThreads(); }},
        {"per-channel model", [&] { return channel.Open() && channel.Start(); },
         [&] { channel.m_model.StopPlayThreads(); }},
    };
    for (const TimerCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(0, CTimerResolution::GetRaisedCount());
        ASSERT_TRUE(c.start());
        EXPECT_EQ(1, CTimerResolution::GetRaisedCount());
        c.stop();
        EXPECT_EQ(0, CTimerResolution::GetRaisedCount());
    }
}

} // namespace
