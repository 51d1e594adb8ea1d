// What the files of the ring playback model share among themselves, and
// nothing outside them includes: the rhythm of the threads' waits and the
// clock that times their stages.
#pragma once

#include "afx/afx_windows.h"
#include "orvend_viewer/engine/pace_clock.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace ring_engine
{

// A paused reader and display look at the state this often.
constexpr DWORD READER_PAUSE_MS = 100;
constexpr DWORD DISPLAY_PAUSE_MS = 200;
// A full or empty ring is polled this often.
constexpr DWORD RING_POLL_MS = 1;
// The decoder starts after the reader has had a moment to fill the ring.
constexpr DWORD DECODE_START_MS = 10;
constexpr DWORD DISPLAY_START_MS = 15;
// A delay per picture is waited in slices of this many microseconds, so a
// stop, a ring reset or a new command ends it early.
constexpr uint32_t PACE_SLICE_US = 20000;

// Adds the time from its making to its end to a stage's total, in microseconds.
class CStageClock
{
public:
    explicit CStageClock(std::atomic<uint64_t>& nTotalUs) : m_nTotalUs(nTotalUs), m_nStartUs(PaceNowUs()) {}
    ~CStageClock() { m_nTotalUs += static_cast<uint64_t>(std::max<int64_t>(0, PaceNowUs() - m_nStartUs)); }
    CStageClock(const CStageClock&) = delete;
    CStageClock& operator=(const CStageClock&) = delete;

private:
    std::atomic<uint64_t>& m_nTotalUs;
    const int64_t m_nStartUs;
};

} // namespace ring_engine
