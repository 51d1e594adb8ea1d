// The drawing benchmarks' clock: milliseconds on the performance counter.
#pragma once

#include <windows.h>

inline double NowMs()
{
    static const double fPerMs = []
    {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return double(f.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER t;
    ::QueryPerformanceCounter(&t);
    return double(t.QuadPart) / fPerMs;
}
