// What the playback benchmarks of both programs share: the CPU time the
// process has used, and the processors it may run on, which a run pinned to
// some cores (taskset) limits.
#pragma once

#include <windows.h>

#include <bitset>
#include <cstdint>
#include <cstdio>

namespace bench_cpu
{

inline double FileTimeSeconds(const FILETIME& ft)
{
    return static_cast<double>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) / 1e7;
}

inline double CpuSeconds()
{
    FILETIME created, exited, kernel, user;
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    return FileTimeSeconds(kernel) + FileTimeSeconds(user);
}

// On standard error, as a "#" line: the processors the system reports, which
// size the programs' thread pools, and those the process may run on.
inline void PrintProcessors()
{
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    DWORD_PTR nProcess = 0;
    DWORD_PTR nSystem = 0;
    ::GetProcessAffinityMask(::GetCurrentProcess(), &nProcess, &nSystem);
    std::fprintf(stderr, "# processors: %lu reported, %zu in the process's affinity mask\n",
                 static_cast<unsigned long>(info.dwNumberOfProcessors),
                 std::bitset<sizeof(DWORD_PTR) * 8>(nProcess).count());
}

} // namespace bench_cpu
