// What the benchmarks that play a backup through the high-definition engine
// share: callbacks that accept the file and note the end of its data.
#pragma once

#include "tessaly_hd/engine/frame_ctrl.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

namespace hd_engine_run
{

// Set on the engine's thread when playing pauses at the end of the data.
inline std::atomic<bool> g_bEnded {false};

inline int OnInfo(void*, BK_FILE_INFO* pInfo)
{
    return pInfo ? 1 : 0;
}

inline int OnState(void*, PlayMode nMode, int)
{
    if (nMode == PLAYMODE_PAUSE)
        g_bEnded = true;
    return 1;
}

inline void WatchForTheEnd(CFrameCtrl& engine)
{
    engine.Set_InfoCallback(nullptr, OnInfo);
    engine.Set_StateCallback(nullptr, OnState);
}

} // namespace hd_engine_run
