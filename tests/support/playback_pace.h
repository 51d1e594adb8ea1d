// How a playback's pace is judged: the recorder seconds it shows per second
// of wall time, against what the machine delivered to a thread beside it.
#pragma once

#include "media/sock_delay.h"
#include "tests/support/playback_harness.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

// Recorder seconds shown per second of wall time, from the first picture
// drawn to the first one four recorder seconds later; 0 when none came.
inline double RecorderPace(const std::vector<DRAWN_PICTURE>& drawn)
{
    constexpr int kSeconds = 4;
    if (drawn.empty())
        return 0.0;
    for (const DRAWN_PICTURE& d : drawn)
    {
        if (d.nTime >= drawn.front().nTime + kSeconds)
        {
            const std::chrono::duration<double> wall = d.tDrawn - drawn.front().tDrawn;
            return wall.count() > 0.0 ? (d.nTime - drawn.front().nTime) / wall.count() : 0.0;
        }
    }
    return 0.0;
}

// What the machine delivers to a player's thread while the playback runs
// beside it: a thread that does a fixed piece of work, rests a little, and
// does it again, as the display thread draws and waits. Its fastest piece is
// what the work costs on an idle core; the pieces of a second, what this
// machine gave in that second. The display thread's pace follows the same
// share: it sets its delay from the time its passes took, so every pass that
// takes longer on a busy machine slows the pictures through no fault of the
// playback's.
class CReferencePlayer
{
public:
    CReferencePlayer()
    {
        m_thread = std::thread(
            [this]
            {
                CSockDelay rest;
                const auto begin = std::chrono::steady_clock::now();
                while (!m_bStop)
                {
                    const auto start = std::chrono::steady_clock::now();
                    Work();
                    const auto end = std::chrono::steady_clock::now();
                    const size_t nSecond =
                        static_cast<size_t>(std::chrono::duration_cast<std::chrono::seconds>(start - begin).count());
                    if (m_seconds.size() <= nSecond)
                        m_seconds.resize(nSecond + 1);
                    const std::chrono::duration<double> took = end - start;
                    m_fFastest = std::min(m_fFastest, took.count());
                    m_seconds[nSecond].fTotal += took.count();
                    ++m_seconds[nSecond].nPieces;
                    rest.Delay(kRestUs);
                }
            });
    }
    ~CReferencePlayer() { Stop(); }

    // The share of a core the machine gave in its best whole second: about 1
    // on a quiet machine, less on a busy one. The best, not the average: one
    // second of a burst of other work beside the test must not excuse a
    // display that crawls through all of them. The run's average share is
    // left in *pAverage.
    double Stop(double* pAverage = nullptr)
    {
        if (m_thread.joinable())
        {
            m_bStop = true;
            m_thread.join();
        }
        double fBest = 0.0;
        double fTotal = 0.0;
        long nPieces = 0;
        // The last second is cut short by the stop: whole seconds only, when there are any.
        const size_t nWhole = m_seconds.size() > 1 ? m_seconds.size() - 1 : m_seconds.size();
        for (size_t i = 0; i < nWhole; ++i)
        {
            const SECOND& second = m_seconds[i];
            if (second.fTotal > 0.0)
                fBest = std::max(fBest, m_fFastest * static_cast<double>(second.nPieces) / second.fTotal);
            fTotal += second.fTotal;
            nPieces += second.nPieces;
        }
        if (pAverage)
            *pAverage = fTotal > 0.0 ? m_fFastest * static_cast<double>(nPieces) / fTotal : 0.0;
        return fBest;
    }

private:
    // About a millisecond of arithmetic on this machine, like a picture's drawing.
    static constexpr int kWorkSteps = 300000;
    static constexpr uint32_t kRestUs = 1000;

    struct SECOND
    {
        double fTotal = 0.0;
        long nPieces = 0;
    };

    static void Work()
    {
        volatile double fValue = 1.0;
        for (int i = 0; i < kWorkSteps; ++i)
            fValue = fValue * 1.0000001 + 1e-9;
    }

    std::atomic<bool> m_bStop {false};
    // Written by the thread, read after the join.
    double m_fFastest = 1e9;
    std::vector<SECOND> m_seconds;
    std::thread m_thread;
};

inline void PrintLoad()
{
    if (FILE* pFile = std::fopen("Z:\\proc\\loadavg", "r"))
    {
        char szLine[128] = {};
        if (std::fgets(szLine, sizeof(szLine), pFile))
            std::printf("load %s", szLine);
        std::fclose(pFile);
    }
}

// The pace a playback must at least keep: four fifths of real time, or of
// what the machine delivered to a player's thread in the same run when that
// was less. Too fast is never the machine's doing.
constexpr double kMinPaceShare = 0.8;
constexpr double kMaxPace = 1.2;
