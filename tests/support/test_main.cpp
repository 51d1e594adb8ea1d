// The Windows test programs' main, in place of GoogleTest's own: the same,
// but it lets every thread finish starting before the process ends (see
// thread_start.h).
#include "tests/support/thread_start.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{

// Far beyond a thread's start on a loaded machine; a thread that takes longer
// is not waited for.
constexpr DWORD THREAD_START_LIMIT_MS = 10000;

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const int nResult = RUN_ALL_TESTS();
    if (!WaitForThreadsToStart(THREAD_START_LIMIT_MS))
        std::fprintf(stderr, "test main: a thread of this program had not started after %lu ms; ending anyway\n",
                     static_cast<unsigned long>(THREAD_START_LIMIT_MS));
    return nResult;
}
