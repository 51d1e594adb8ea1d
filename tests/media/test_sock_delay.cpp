#include "media/sock_delay.h"

#include <gtest/gtest.h>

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

} // namespace
