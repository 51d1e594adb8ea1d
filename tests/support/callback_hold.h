// How long a test's callback may hold the thread that called it (a decode
// thread held in a draw, a display held at a gate) before it lets go by
// itself. Far above what any test holds for on purpose (its own bounded
// waits, a minute at the longest, plus the programs' stop bounds of a few
// seconds), so that it never cuts a hold short; but finite, so that a test
// that returns early on a failed assertion, without releasing, fails instead
// of leaving the thread waiting for ever and the run hanging on its join.
#pragma once

#include <windows.h>

#include <chrono>

constexpr DWORD kCallbackHoldLimitMs = 120000;
constexpr std::chrono::milliseconds kCallbackHoldLimit {kCallbackHoldLimitMs};
