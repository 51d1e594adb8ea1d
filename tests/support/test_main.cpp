// The Windows test programs' main, in place of GoogleTest's own: the same,
// but it lets every thread finish starting before the process ends (see
// thread_start.h), and bounds the end itself.
#include "tests/support/thread_start.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{

// Far beyond a thread's start on a loaded machine; a thread that takes longer
// is not waited for.
constexpr DWORD THREAD_START_LIMIT_MS = 10000;
// Far beyond what a test program's static clean-up and exit take.
constexpr DWORD EXIT_LIMIT_MS = 60000;

int g_nResult = 0;

// Ends the process with the tests' result when it is still there long after
// its last test: its clean-up hung after every test had given its result.
// Said on stderr, so that a run's log tells such an end from a normal one.
DWORD WINAPI BoundExit(void*)
{
    ::Sleep(EXIT_LIMIT_MS);
    std::fprintf(stderr,
                 "test main: the process had not ended %lu ms after its last test; ending it with the tests' "
                 "result\n",
                 static_cast<unsigned long>(EXIT_LIMIT_MS));
    std::fflush(stderr);
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(g_nResult));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    g_nResult = RUN_ALL_TESTS();
    std::fflush(stdout);
    // Made before the wait below, which then waits for its start too.
    if (HANDLE hBound = ::CreateThread(nullptr, 0, BoundExit, nullptr, 0, nullptr))
        ::CloseHandle(hBound);
    if (!WaitForThreadsToStart(THREAD_START_LIMIT_MS))
        std::fprintf(stderr, "test main: a thread of this program had not started after %lu ms; ending anyway\n",
                     static_cast<unsigned long>(THREAD_START_LIMIT_MS));
    return g_nResult;
}
