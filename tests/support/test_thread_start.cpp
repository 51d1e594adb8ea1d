// The wait the test programs' main makes before the process ends.
#include "tests/support/thread_start.h"

#include <gtest/gtest.h>

namespace
{

// Long enough for a running thread to be seen as started.
constexpr DWORD SETTLE_LIMIT_MS = 10000;
// A thread held suspended never starts: the wait gives up after this.
constexpr DWORD SHORT_LIMIT_MS = 100;

DWORD WINAPI WaitForStop(LPVOID pStop)
{
    ::WaitForSingleObject(static_cast<HANDLE>(pStop), INFINITE);
    return 0;
}

TEST(ThreadStart, WaitHoldsForAThreadUntilItHasStarted)
{
    const HANDLE hStop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(hStop, nullptr);
    ASSERT_TRUE(WaitForThreadsToStart(SETTLE_LIMIT_MS));

    // Created suspended, the thread exists but has not started.
    const HANDLE hThread = ::CreateThread(nullptr, 0, WaitForStop, hStop, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(hThread, nullptr);
    EXPECT_FALSE(WaitForThreadsToStart(SHORT_LIMIT_MS));

    // Running (and waiting on its own), it holds nothing up.
    ::ResumeThread(hThread);
    EXPECT_TRUE(WaitForThreadsToStart(SETTLE_LIMIT_MS));

    ::SetEvent(hStop);
    EXPECT_EQ(::WaitForSingleObject(hThread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(WaitForThreadsToStart(SETTLE_LIMIT_MS));
    ::CloseHandle(hThread);
    ::CloseHandle(hStop);
}

} // namespace
