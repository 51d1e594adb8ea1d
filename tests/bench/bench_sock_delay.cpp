// Measures how closely CSockDelay::Delay keeps the requested time.
// Prints one line per request: requested and measured microseconds and their ratio.
#include "media/sock_delay.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace
{

constexpr int REPEATS = 5;

double MeasureMicroseconds(CSockDelay& delay, uint32_t nMicroseconds, LARGE_INTEGER frequency)
{
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceCounter(&start);
    delay.Delay(nMicroseconds);
    QueryPerformanceCounter(&end);
    // Counter ticks become microseconds as ticks * 1e6 / frequency: 15000 ticks at a 10000000 Hz
    // counter give 1500 us.
    return static_cast<double>(end.QuadPart - start.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

} // namespace

int main()
{
    LARGE_INTEGER frequency;
    // A zero frequency is refused because MeasureMicroseconds divides by it.
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0)
    {
        std::printf("no performance counter\n");
        return 1;
    }

    CSockDelay delay;
    const uint32_t requests[] = {0, 1000, 5000, 20000, 1500000};
    std::printf("%12s %12s %8s\n", "requested_us", "measured_us", "ratio");
    for (uint32_t nRequested : requests)
    {
        // Requests of one second or more run once, so 1500000 us costs 1.5 s rather than 7.5 s for
        // five repeats.
        const int nRepeats = nRequested >= 1000000 ? 1 : REPEATS;
        double fTotal = 0.0;
        for (int i = 0; i < nRepeats; ++i)
            fTotal += MeasureMicroseconds(delay, nRequested, frequency);
        const double fMeasured = fTotal / nRepeats;
        // A zero request prints "-" instead of a ratio, which would divide by zero.
        if (nRequested == 0)
            std::printf("%12u %12.1f %8s\n", nRequested, fMeasured, "-");
        else
            std::printf("%12u %12.1f %8.3f\n", nRequested, fMeasured, fMeasured / nRequested);
    }
    return 0;
}
