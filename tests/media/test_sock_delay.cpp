#include "media/sock_delay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace
{

// select() reports 0 when its time-out ran out with nothing on the socket;
// how long that took is the benchmark's business, not a test's.
TEST(CSockDelay, DelayEndsByTimeOut)
{
    CSockDelay delay;
    for (uint32_t nMicroseconds : {0u, 1u, 1000u, 5000u})
        EXPECT_EQ(delay.Delay(nMicroseconds), 0) << nMicroseconds;
}

TEST(CSockDelay, SeveralInstancesStartAndCleanUpIndependently)
{
    CSockDelay first;
    {
        CSockDelay second;
        EXPECT_EQ(second.Delay(10), 0);
    }
    // Windows Sockets stays started for the first one after the second's cleanup.
    EXPECT_EQ(first.Delay(10), 0);
}

TEST(CSockDelay, MillisecondDelaysEndByTimeOut)
{
    CSockDelay delay;
    for (uint32_t nMilliseconds : {0u, 1u, 5u, 1500u})
        EXPECT_EQ(delay.DelayMilliseconds(nMilliseconds), 0) << nMilliseconds;
}

// A wait cut short by Wake from another thread ends at once; the next wait
// opens a new socket and waits by select again (0: it timed out).
TEST(CSockDelay, WakeEndsAWaitAndTheNextWaitOpensANewSocket)
{
    CSockDelay delay;
    ASSERT_TRUE(delay.HasSocket());
    std::atomic<bool> bWaiting {false};
    std::future<int> waited = std::async(std::launch::async,
                                         [&]
                                         {
                                             bWaiting = true;
                                             return delay.DelayMilliseconds(600000);
                                         });
    while (!bWaiting)
        std::this_thread::yield();
    // A Wake that comes before the wait has its socket is the wait's to miss
    // (the wait opens a new one), so Wake is repeated until the wait ends: far
    // below the ten minutes asked for, or the test fails here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do
        delay.Wake();
    while (waited.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(waited.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(waited.get(), SOCKET_ERROR);
    EXPECT_FALSE(delay.HasSocket());

    EXPECT_EQ(delay.DelayMilliseconds(1), 0);
    EXPECT_TRUE(delay.HasSocket());
}

// Wakes racing with waits: every wait ends, by its time-out or at once.
TEST(CSockDelay, WakesRacingWithWaitsNeverLoseTheObject)
{
    CSockDelay delay;
    std::atomic<bool> bStop {false};
    std::thread waker(
        [&]
        {
            while (!bStop)
            {
                delay.Wake();
                std::this_thread::yield();
            }
        });
    for (int i = 0; i < 500; ++i)
    {
        const int nResult = delay.DelayMilliseconds(1);
        EXPECT_TRUE(nResult == 0 || nResult == SOCKET_ERROR) << nResult;
    }
    bStop = true;
    waker.join();
    EXPECT_EQ(delay.DelayMilliseconds(1), 0);
}

} // namespace
