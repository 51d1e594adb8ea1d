/*
 * Turns the play state and speed into the status line's text, with a separate forward-play table
 * for each model and one rewind table for both. Each text is a static literal, so the caller may
 * keep the pointer; a null return leaves the line unchanged.
 */
#include "orvend_viewer/ui/status_text.h"

#include "orvend_viewer/ui/transport_logic.h"

namespace
{

// The per-channel model's speeds are delay divisors (1, 2, 4, 8), the ring
// model's are levels (0..4), so the same speed reads differently.
const wchar_t* PlayText(bool bChannelModel, int32_t nSpeed)
{
    // Speed 2 reads "PLAY >>" on the per-channel model and "PLAY >>>" on the ring model; speeds 0
    // and 3 read the same on both.
    switch (nSpeed)
    {
    case 0:
        return L"PLAY >";
    case 1:
        return bChannelModel ? L"PLAY >" : L"PLAY >>";
    case 2:
        return bChannelModel ? L"PLAY >>" : L"PLAY >>>";
    case 3:
        return L"PLAY >>>>";
    case 4:
        return bChannelModel ? L"PLAY >>>" : L"PLAY >>>>>";
    default:
        return nullptr;
    }
}

const wchar_t* RewindText(int32_t nSpeed)
{
    // Speeds 0 to 2 share one arrow and 3 to 4 share two, whichever model plays.
    if (nSpeed >= 0 && nSpeed <= 2)
        return L"<< REW";
    if (nSpeed == 3 || nSpeed == 4)
        return L"<<< REW";
    return nullptr;
}

} // namespace

const wchar_t* GetStatusText(bool bChannelModel, int32_t nPlayState, int32_t nSpeed)
{
    switch (nPlayState)
    {
    case PLAYSTATE_READY:
        return L"READY";
    case PLAYSTATE_PLAY:
        return PlayText(bChannelModel, nSpeed);
    case PLAYSTATE_FF:
        return L"FF >>";
    case PLAYSTATE_BACKPLAY:
        return L"< PLAY";
    case PLAYSTATE_REW:
        return RewindText(nSpeed);
    case PLAYSTATE_STEP:
    case PLAYSTATE_STEPBACK:
        return bChannelModel ? L"PAUSE" : nullptr;
    case PLAYSTATE_PAUSE:
        return L"PAUSE";
    default:
        return L"";
    }
}
