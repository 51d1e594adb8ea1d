// What the reader benchmarks share: one pass's tally, the performance
// counter's seconds since a start, and the line each pass prints (bytes of the
// records read, records, seconds and MB/s of 10^6 bytes).
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>

struct PASS_RESULT
{
    uint64_t nBytes = 0;
    uint64_t nRecords = 0;
    double fSeconds = 0.0;
};

inline double SecondsSince(const LARGE_INTEGER& start, const LARGE_INTEGER& frequency)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

inline void PrintPass(const char* pszDirection, const PASS_RESULT& pass)
{
    const double fMegabytesPerSecond =
        pass.fSeconds > 0.0 ? static_cast<double>(pass.nBytes) / pass.fSeconds / 1e6 : 0.0;
    std::printf("%-9s %14llu %10llu %10.3f %10.1f\n", pszDirection, static_cast<unsigned long long>(pass.nBytes),
                static_cast<unsigned long long>(pass.nRecords), pass.fSeconds, fMegabytesPerSecond);
}
