#include "orvend_viewer/ui/transport_logic.h"

namespace
{

// Frame records start on 32-byte boundaries; a seek anywhere else lands
// inside a frame header.
constexpr uint64_t kRecordAlignment = 32;

TRANSPORT_RESULT Unchanged(const TRANSPORT_STATE& current)
{
    TRANSPORT_RESULT result {};
    result.state = current;
    result.nResyncBefore = TRANSPORT_RESYNC_NONE;
    return result;
}

void Write(TRANSPORT_RESULT& result, int32_t nSpeed, int32_t nState)
{
    result.state.nSpeed = nSpeed;
    result.state.nPlayState = nState;
    result.state.nLastCommand = nState;
    result.bWriteSpeed = true;
    result.bWriteState = true;
}

// While an export holds the per-channel model, every button but Play and
// Pause ends paused: the export's reader must be the only one that reads.
void ApplyExportHold(TRANSPORT_RESULT& result, const TRANSPORT_CONTEXT& context)
{
    if (context.bExportHold)
        Write(result, 1, PLAYSTATE_PAUSE);
}

// Ring model: 0 -> 1 -> 2 -> 3 -> 4 (each PLAY), then FF at 0; the next press
// plays at 1 again.
void RingFastForward(TRANSPORT_RESULT& result, const TRANSPORT_STATE& current)
{
    if (current.nSpeed >= 0 && current.nSpeed < 4)
        Write(result, current.nSpeed + 1, PLAYSTATE_PLAY);
    else if (current.nSpeed == 4)
        Write(result, 0, PLAYSTATE_FF);
}

// Per-channel model: a first press (from anything but play) restarts at 1,
// so it plays at 2; then 4; then FF at 8.
void ChannelFastForward(TRANSPORT_RESULT& result, const TRANSPORT_STATE& current)
{
    int32_t nSpeed = current.nSpeed;
    if (current.nPlayState != PLAYSTATE_PLAY && current.nLastCommand != PLAYSTATE_PLAY)
        nSpeed = 1;
    switch (nSpeed)
    {
    case 0:
        Write(result, 1, PLAYSTATE_PLAY);
        break;
    case 1:
        Write(result, 2, PLAYSTATE_PLAY);
        break;
    case 2:
        Write(result, 4, PLAYSTATE_PLAY);
        break;
    default:
        Write(result, 8, PLAYSTATE_FF);
        break;
    }
}

// Per-channel model: REW at 2, 4, then 8, where it stays.
void ChannelRewind(TRANSPORT_RESULT& result, const TRANSPORT_STATE& current)
{
    int32_t nSpeed = current.nSpeed;
    if (current.nPlayState != PLAYSTATE_REW && current.nLastCommand != PLAYSTATE_REW)
        nSpeed = 1;
    switch (nSpeed)
    {
    case 0:
        Write(result, 1, PLAYSTATE_BACKPLAY);
        break;
    case 1:
        Write(result, 2, PLAYSTATE_REW);
        break;
    case 2:
        Write(result, 4, PLAYSTATE_REW);
        break;
    default:
        Write(result, 8, PLAYSTATE_REW);
        break;
    }
}

void RingStep(TRANSPORT_RESULT& result, const TRANSPORT_STATE& current, int32_t nStep)
{
    // A repeated press only re-arms the step; the first one throws away what
    // the rings read ahead and goes back to the picture on screen.
    result.bStepReposition = current.nLastCommand != nStep;
    Write(result, 0, nStep);
}

TRANSPORT_RESULT RingPlay(const TRANSPORT_STATE& current, const TRANSPORT_CONTEXT& context)
{
    TRANSPORT_RESULT result = Unchanged(current);
    if (!context.bReaderOpen)
    {
        // Re-opening deletes the Make AVI dialog, whose conversion loop is on
        // the stack below this handler while it runs.
        if (context.bExportRunning)
        {
            result.bRefusedForExport = true;
            return result;
        }
        result.bReopen = true;
    }
    result.bClearEndOfData = true;
    Write(result, 0, PLAYSTATE_PLAY);
    result.bSetStepEvent = true;
    return result;
}

TRANSPORT_RESULT ChannelPlay(const TRANSPORT_STATE& current, const TRANSPORT_CONTEXT& context)
{
    TRANSPORT_RESULT result = Unchanged(current);
    if (context.bExportHold)
    {
        // Leaving the hold always starts over from the data start. The hold
        // leaves the last command at pause, so the resume-where-drawn case
        // below cannot apply at the same time.
        result.bClearExportHold = true;
        result.nResyncBefore = TRANSPORT_RESYNC_DATA_START;
    }
    else if (current.nLastCommand != PLAYSTATE_PLAY && current.nLastCommand != PLAYSTATE_PAUSE)
    {
        result.nResyncBefore = TRANSPORT_RESYNC_LAST_DRAWN;
    }
    result.bClearEndOfData = true;
    Write(result, 1, PLAYSTATE_PLAY);
    result.bResyncAfter = context.bReaderAtEnd;
    result.bSetStepEvent = true;
    return result;
}

TRANSPORT_RESULT RingButton(TransportButton nButton, const TRANSPORT_STATE& current, const TRANSPORT_CONTEXT& context)
{
    TRANSPORT_RESULT result = Unchanged(current);
    switch (nButton)
    {
    case TRANSPORT_PAUSE:
        Write(result, 0, PLAYSTATE_PAUSE);
        result.bSilenceAudio = true;
        result.bSetStepEvent = true;
        return result;
    case TRANSPORT_STEP:
        RingStep(result, current, PLAYSTATE_STEP);
        break;
    case TRANSPORT_STEPBACK:
        RingStep(result, current, PLAYSTATE_STEPBACK);
        break;
    case TRANSPORT_BACKPLAY:
        result.state.nSpeed = 0;
        result.bWriteSpeed = true;
        if (current.nPlayState == PLAYSTATE_BACKPLAY)
            return result;
        Write(result, 0, PLAYSTATE_BACKPLAY);
        break;
    case TRANSPORT_REWIND:
        result.state.nSpeed = 0;
        result.bWriteSpeed = true;
        if (current.nPlayState == PLAYSTATE_REW)
            return result;
        Write(result, 0, PLAYSTATE_REW);
        result.bSetStepEvent = true;
        return result;
    case TRANSPORT_FASTFORWARD:
        RingFastForward(result, current);
        break;
    case TRANSPORT_PLAY:
        return RingPlay(current, context);
    }
    ApplyExportHold(result, context);
    result.bSetStepEvent = true;
    return result;
}

TRANSPORT_RESULT ChannelButton(TransportButton nButton, const TRANSPORT_STATE& current,
                               const TRANSPORT_CONTEXT& context)
{
    TRANSPORT_RESULT result = Unchanged(current);
    switch (nButton)
    {
    case TRANSPORT_PAUSE:
        Write(result, 1, PLAYSTATE_PAUSE);
        result.bSetStepEvent = true;
        return result;
    case TRANSPORT_STEP:
        Write(result, 1, PLAYSTATE_STEP);
        break;
    case TRANSPORT_STEPBACK:
        Write(result, 1, PLAYSTATE_STEPBACK);
        break;
    case TRANSPORT_BACKPLAY:
        result.state.nSpeed = 1;
        result.bWriteSpeed = true;
        if (current.nPlayState == PLAYSTATE_BACKPLAY)
            return result;
        Write(result, 1, PLAYSTATE_BACKPLAY);
        break;
    case TRANSPORT_REWIND:
        ChannelRewind(result, current);
        break;
    case TRANSPORT_FASTFORWARD:
        ChannelFastForward(result, current);
        break;
    case TRANSPORT_PLAY:
        return ChannelPlay(current, context);
    }
    ApplyExportHold(result, context);
    result.bSetStepEvent = true;
    return result;
}

} // namespace

TRANSPORT_RESULT DecideTransport(TransportButton nButton, const TRANSPORT_STATE& current,
                                 const TRANSPORT_CONTEXT& context)
{
    // Without an open backup there are no threads to command, and a ring
    // step would clear rings and seek a reader that do not exist. Only the
    // ring model's Play has work then: it re-opens the last backup.
    const bool bNothingOpen = !context.bFileOpen || !context.bReaderOpen;
    if (context.bChannelModel)
    {
        if (bNothingOpen)
            return Unchanged(current);
        return ChannelButton(nButton, current, context);
    }
    if (bNothingOpen && nButton != TRANSPORT_PLAY)
        return Unchanged(current);
    return RingButton(nButton, current, context);
}

uint64_t StepSeekOffset(uint64_t nLastVideoPos)
{
    return nLastVideoPos & ~(kRecordAlignment - 1);
}
