/*
 * Maps each play state to what the playback threads do: direction and step tests, the ring
 * reader's and ring display's action per pass, the queue reader's action, whether a read turns
 * direction, and when the ring display may write sound. Every function here is pure and reads no
 * shared state.
 */
#include "orvend_viewer/engine/play_transitions.h"

bool IsForwardState(int32_t nState)
{
    return nState == PLAYSTATE_PLAY || nState == PLAYSTATE_FF || nState == PLAYSTATE_STEP;
}

bool IsBackwardState(int32_t nState)
{
    return nState == PLAYSTATE_BACKPLAY || nState == PLAYSTATE_REW || nState == PLAYSTATE_STEPBACK;
}

bool IsStepState(int32_t nState)
{
    return nState == PLAYSTATE_STEP || nState == PLAYSTATE_STEPBACK;
}

RING_READ_ACTION RingReadAction(int32_t nState)
{
    switch (nState)
    {
    case PLAYSTATE_FF:
        return RING_READ_NEXT_KEY;
    case PLAYSTATE_REW:
        return RING_READ_PREV_KEY;
    case PLAYSTATE_STEP:
        return RING_READ_STEP;
    case PLAYSTATE_BACKPLAY:
    case PLAYSTATE_STEPBACK:
        return RING_READ_BACK_GROUP;
    case PLAYSTATE_PAUSE:
        return RING_READ_IDLE;
    // Play itself takes this default branch, as do ready, 7 and values above 8.
    default:
        return RING_READ_NEXT;
    }
}

RING_DISPLAY_ACTION RingDisplayAction(int32_t nState)
{
    switch (nState)
    {
    case PLAYSTATE_PLAY:
        return RING_DISPLAY_PACE;
    case PLAYSTATE_FF:
    case PLAYSTATE_REW:
        return RING_DISPLAY_UNPACED;
    case PLAYSTATE_STEP:
    case PLAYSTATE_STEPBACK:
        return RING_DISPLAY_STEP;
    case PLAYSTATE_PAUSE:
        return RING_DISPLAY_IDLE;
    default:
        return RING_DISPLAY_PLAIN;
    }
}

QUEUE_READ_ACTION QueueReadAction(int32_t nState)
{
    if (IsForwardState(nState))
        return QUEUE_READ_FORWARD;
    if (IsBackwardState(nState))
        return QUEUE_READ_BACKWARD;
    return nState == PLAYSTATE_PAUSE ? QUEUE_READ_PAUSE : QUEUE_READ_IDLE;
}

bool ChangesDirection(int32_t nReaderState, bool bForward)
{
    // A reader that last acted on pause, ready or an unknown value counts as changing direction
    // either way, since that state is neither forward nor backward.
    return bForward ? !IsForwardState(nReaderState) : !IsBackwardState(nReaderState);
}

bool RingAudioAllowed(bool bSingle, int nSingleChannel, int nChannel, bool bSound, bool bAudioAllowed, int32_t nState,
                      int32_t nSpeed)
{
    // Any speed other than 0 keeps the sound off, even in play.
    return bSingle && nSingleChannel == nChannel && bSound && bAudioAllowed && nState == PLAYSTATE_PLAY && nSpeed == 0;
}
