// The transport buttons of both playback models: the values they leave, the
// side actions they ask for, the export hold, and what they do with nothing
// open or under a running export.
#include "orvend_viewer/ui/status_text.h"
#include "orvend_viewer/ui/transport_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The context has a file and a reader open, and every other flag is zero, so there is no export
// hold, no running export and no reader at its end.
TRANSPORT_CONTEXT Open(bool bChannelModel)
{
    TRANSPORT_CONTEXT context {};
    context.bChannelModel = bChannelModel;
    context.bFileOpen = true;
    context.bReaderOpen = true;
    return context;
}

// Applies a result the way the window does: only what is written changes.
TRANSPORT_STATE Apply(const TRANSPORT_STATE& current, const TRANSPORT_RESULT& result)
{
    // Speed and state are written under separate flags, and the last command travels with the play
    // state under bWriteState.
    TRANSPORT_STATE next = current;
    if (result.bWriteSpeed)
        next.nSpeed = result.state.nSpeed;
    if (result.bWriteState)
    {
        next.nPlayState = result.state.nPlayState;
        next.nLastCommand = result.state.nLastCommand;
    }
    return next;
}

// Runs one button press through DecideTransport and Apply, updates state in place, and returns the
// status text of the new state.
std::wstring Press(TRANSPORT_STATE& state, TransportButton nButton, const TRANSPORT_CONTEXT& context)
{
    state = Apply(state, DecideTransport(nButton, state, context));
    const wchar_t* pText = GetStatusText(context.bChannelModel, state.nPlayState, state.nSpeed);
    return pText ? pText : L"(unchanged)";
}

// Folds the three fields into one string, so a mismatch prints all of them.
std::string Describe(const TRANSPORT_STATE& s)
{
    return "state " + std::to_string(s.nPlayState) + " speed " + std::to_string(s.nSpeed) + " last " +
           std::to_string(s.nLastCommand);
}

TEST(Transport, RingFastForwardCyclesThroughTheSpeedsThenFastForward)
{
    const TRANSPORT_CONTEXT ring = Open(false);
    // The initializers give play state, speed and last command. From pause, each press raises the
    // ring speed by one from 1 to 4, the fifth goes to FF at speed 0, and the next returns to play
    // at 1.
    TRANSPORT_STATE state {PLAYSTATE_PAUSE, 0, PLAYSTATE_PAUSE};
    const wchar_t* expected[] = {L"PLAY >>", L"PLAY >>>", L"PLAY >>>>", L"PLAY >>>>>",
                                 L"FF >>",   L"PLAY >>",  L"PLAY >>>"};
    for (const wchar_t* pText : expected)
        EXPECT_EQ(pText, Press(state, TRANSPORT_FASTFORWARD, ring)) << Describe(state);

    // From plain play, five presses reach FF and the sixth plays at speed 1.
    state = TRANSPORT_STATE {PLAYSTATE_PLAY, 0, PLAYSTATE_PLAY};
    for (int n = 0; n < 5; ++n)
        Press(state, TRANSPORT_FASTFORWARD, ring);
    EXPECT_EQ(PLAYSTATE_FF, state.nPlayState);
    EXPECT_EQ(0, state.nSpeed);
    EXPECT_EQ(L"PLAY >>", Press(state, TRANSPORT_FASTFORWARD, ring));
    EXPECT_EQ(1, state.nSpeed);
}

TEST(Transport, ChannelFastForwardAndRewindRestartFromAnotherState)
{
    const TRANSPORT_CONTEXT channel = Open(true);
    struct Case
    {
        TRANSPORT_STATE from;
        TransportButton nButton;
        TRANSPORT_STATE to;
    };
    // The per-channel speed doubles to 2 and then 4, and the press after 4 goes to FF at 8. Rewind
    // doubles through 2, 4 and 8 and stays at 8. A paused reader whose last command was rewind
    // turns a rewind press into backward play at 1.
    const Case cases[] = {
        // A first press from anything but play (or rewind) starts from 1.
        {{PLAYSTATE_PAUSE, 1, PLAYSTATE_PAUSE}, TRANSPORT_FASTFORWARD, {PLAYSTATE_PLAY, 2, PLAYSTATE_PLAY}},
        {{PLAYSTATE_REW, 8, PLAYSTATE_REW}, TRANSPORT_FASTFORWARD, {PLAYSTATE_PLAY, 2, PLAYSTATE_PLAY}},
        {{PLAYSTATE_PLAY, 2, PLAYSTATE_PLAY}, TRANSPORT_FASTFORWARD, {PLAYSTATE_PLAY, 4, PLAYSTATE_PLAY}},
        {{PLAYSTATE_PLAY, 4, PLAYSTATE_PLAY}, TRANSPORT_FASTFORWARD, {PLAYSTATE_FF, 8, PLAYSTATE_FF}},
        // During FF neither state nor last command is play: back to play at 2.
        {{PLAYSTATE_FF, 8, PLAYSTATE_FF}, TRANSPORT_FASTFORWARD, {PLAYSTATE_PLAY, 2, PLAYSTATE_PLAY}},
        // The reader paused at the data start but the last command was play:
        // the speed carries on.
        {{PLAYSTATE_PAUSE, 2, PLAYSTATE_PLAY}, TRANSPORT_FASTFORWARD, {PLAYSTATE_PLAY, 4, PLAYSTATE_PLAY}},
        {{PLAYSTATE_PLAY, 4, PLAYSTATE_PLAY}, TRANSPORT_REWIND, {PLAYSTATE_REW, 2, PLAYSTATE_REW}},
        {{PLAYSTATE_REW, 2, PLAYSTATE_REW}, TRANSPORT_REWIND, {PLAYSTATE_REW, 4, PLAYSTATE_REW}},
        {{PLAYSTATE_REW, 4, PLAYSTATE_REW}, TRANSPORT_REWIND, {PLAYSTATE_REW, 8, PLAYSTATE_REW}},
        {{PLAYSTATE_REW, 8, PLAYSTATE_REW}, TRANSPORT_REWIND, {PLAYSTATE_REW, 8, PLAYSTATE_REW}},
        {{PLAYSTATE_PAUSE, 0, PLAYSTATE_REW}, TRANSPORT_REWIND, {PLAYSTATE_BACKPLAY, 1, PLAYSTATE_BACKPLAY}},
    };
    for (const Case& c : cases)
    {
        const TRANSPORT_RESULT result = DecideTransport(c.nButton, c.from, channel);
        const TRANSPORT_STATE to = Apply(c.from, result);
        EXPECT_EQ(Describe(c.to), Describe(to)) << "from " << Describe(c.from) << " button " << c.nButton;
        // Every per-channel fast forward or rewind press here also sets the step event.
        EXPECT_TRUE(result.bSetStepEvent);
    }

    // From pause the presses reach speeds 2, 4 and 8. GetStatusText gives null for rewind at 8, so
    // the third press shows (unchanged) while the speed is 8.
    TRANSPORT_STATE state {PLAYSTATE_PAUSE, 1, PLAYSTATE_PAUSE};
    EXPECT_EQ(L"<< REW", Press(state, TRANSPORT_REWIND, channel));
    EXPECT_EQ(L"<<< REW", Press(state, TRANSPORT_REWIND, channel));
    EXPECT_EQ(L"(unchanged)", Press(state, TRANSPORT_REWIND, channel));
    EXPECT_EQ(8, state.nSpeed);
}

TEST(Transport, RingStepRepositionsOnlyOnTheFirstPress)
{
    const TRANSPORT_CONTEXT ring = Open(false);
    TRANSPORT_STATE state {PLAYSTATE_PLAY, 2, PLAYSTATE_PLAY};

    // The first step from play repositions, sets the step event, and writes STEP with speed 0 as
    // both state and last command.
    TRANSPORT_RESULT first = DecideTransport(TRANSPORT_STEP, state, ring);
    EXPECT_TRUE(first.bStepReposition);
    EXPECT_TRUE(first.bSetStepEvent);
    state = Apply(state, first);
    EXPECT_EQ(Describe({PLAYSTATE_STEP, 0, PLAYSTATE_STEP}), Describe(state));

    // The display thread pauses after the step; a second press only re-arms.
    state.nPlayState = PLAYSTATE_PAUSE;
    // With the last command still STEP, this press keeps the position and writes STEP again.
    const TRANSPORT_RESULT second = DecideTransport(TRANSPORT_STEP, state, ring);
    EXPECT_FALSE(second.bStepReposition);
    EXPECT_TRUE(second.bSetStepEvent);
    EXPECT_EQ(PLAYSTATE_STEP, second.state.nPlayState);

    // Changing direction is a first press again.
    const TRANSPORT_RESULT back = DecideTransport(TRANSPORT_STEPBACK, state, ring);
    EXPECT_TRUE(back.bStepReposition);
    EXPECT_EQ(PLAYSTATE_STEPBACK, back.state.nPlayState);
    EXPECT_EQ(PLAYSTATE_STEPBACK, back.state.nLastCommand);

    // The per-channel model never repositions: its threads step on the event.
    const TRANSPORT_RESULT channel = DecideTransport(TRANSPORT_STEP, {PLAYSTATE_PLAY, 2, PLAYSTATE_PLAY}, Open(true));
    // The per-channel step keeps speed 1, where the ring model writes 0.
    EXPECT_FALSE(channel.bStepReposition);
    EXPECT_EQ(Describe({PLAYSTATE_STEP, 1, PLAYSTATE_STEP}), Describe(channel.state));
}

TEST(Transport, StepSeekKeepsTheWholePositionOnRecordAlignment)
{
    // The offset is rounded down to a multiple of 0x20, so 0x101F gives 0x1000 and 31 gives 0. The
    // bits above 32 are kept: 0x10000005F gives 0x100000040.
    EXPECT_EQ(0x1000u, StepSeekOffset(0x101F));
    EXPECT_EQ(0x1020u, StepSeekOffset(0x1020));
    EXPECT_EQ(0u, StepSeekOffset(31));
    // Beyond 4 GiB the step goes back to the picture, not into the first 4 GiB.
    EXPECT_EQ(UINT64_C(0x100000040), StepSeekOffset(UINT64_C(0x10000005F)));
}

TEST(Transport, RepeatedBackPlayOrRingRewindOnlyResetTheSpeed)
{
    struct Case
    {
        bool bChannelModel;
        TransportButton nButton;
        TRANSPORT_STATE from;
        int32_t nSpeed;
    };
    // Pressing backward play while it already runs, or ring rewind while it already runs, writes
    // only the speed: 0 in the ring model and 1 in the per-channel model. There is no state write
    // and no step event.
    const Case cases[] = {
        {false, TRANSPORT_BACKPLAY, {PLAYSTATE_BACKPLAY, 3, PLAYSTATE_PLAY}, 0},
        {true, TRANSPORT_BACKPLAY, {PLAYSTATE_BACKPLAY, 4, PLAYSTATE_PLAY}, 1},
        {false, TRANSPORT_REWIND, {PLAYSTATE_REW, 2, PLAYSTATE_REW}, 0},
    };
    for (const Case& c : cases)
    {
        const TRANSPORT_RESULT result = DecideTransport(c.nButton, c.from, Open(c.bChannelModel));
        EXPECT_FALSE(result.bWriteState) << c.bChannelModel << c.nButton;
        EXPECT_FALSE(result.bSetStepEvent) << c.bChannelModel << c.nButton;
        EXPECT_TRUE(result.bWriteSpeed) << c.bChannelModel << c.nButton;
        EXPECT_EQ(c.nSpeed, result.state.nSpeed) << c.bChannelModel << c.nButton;
    }
    // From another state they start, with the step event.
    const TRANSPORT_RESULT rew = DecideTransport(TRANSPORT_REWIND, {PLAYSTATE_PLAY, 3, PLAYSTATE_PLAY}, Open(false));
    // Rewind from play writes REW at speed 0 as both state and last command.
    EXPECT_EQ(Describe({PLAYSTATE_REW, 0, PLAYSTATE_REW}), Describe(rew.state));
    EXPECT_TRUE(rew.bSetStepEvent);
}

TEST(Transport, ExportHoldKeepsEveryButtonButPlayAndPausePaused)
{
    // The hold is tested in the per-channel model, starting paused at speed 1.
    TRANSPORT_CONTEXT held = Open(true);
    held.bExportHold = true;
    const TRANSPORT_STATE paused {PLAYSTATE_PAUSE, 1, PLAYSTATE_PAUSE};
    const TransportButton buttons[] = {TRANSPORT_STEP, TRANSPORT_STEPBACK, TRANSPORT_BACKPLAY, TRANSPORT_REWIND,
                                       TRANSPORT_FASTFORWARD};
    for (TransportButton nButton : buttons)
    {
        // After Apply, each held button leaves state, speed and last command as they were, still
        // sets the step event, and does not clear the hold.
        const TRANSPORT_RESULT result = DecideTransport(nButton, paused, held);
        EXPECT_EQ(Describe(paused), Describe(Apply(paused, result))) << nButton;
        EXPECT_TRUE(result.bSetStepEvent) << nButton;
        EXPECT_FALSE(result.bClearExportHold) << nButton;
    }

    // Play leaves the hold and starts over from the data start.
    const TRANSPORT_RESULT play = DecideTransport(TRANSPORT_PLAY, paused, held);
    // Play resyncs to the data start before playing at 1, and clears both the hold and
    // end-of-data.
    EXPECT_TRUE(play.bClearExportHold);
    EXPECT_EQ(TRANSPORT_RESYNC_DATA_START, play.nResyncBefore);
    EXPECT_EQ(Describe({PLAYSTATE_PLAY, 1, PLAYSTATE_PLAY}), Describe(Apply(paused, play)));
    EXPECT_TRUE(play.bClearEndOfData);
}

TEST(Transport, ChannelPlayResumesWhereItDrewOrFromTheStart)
{
    struct Case
    {
        TRANSPORT_STATE from;
        bool bReaderAtEnd;
        TRANSPORT_RESYNC nBefore;
        bool bAfter;
    };
    // Play always ends at per-channel speed 1. The resync before it depends on the previous state
    // or last command: none after play or a plain pause, and the last drawn picture after rewind,
    // fast forward or a step. A reader at its end resyncs after instead, with nothing before.
    const Case cases[] = {
        {{PLAYSTATE_PLAY, 4, PLAYSTATE_PLAY}, false, TRANSPORT_RESYNC_NONE, false},
        {{PLAYSTATE_PAUSE, 1, PLAYSTATE_PAUSE}, false, TRANSPORT_RESYNC_NONE, false},
        // After fast or backward play the queues hold other pictures than
        // the one on screen: resume from the last one drawn.
        {{PLAYSTATE_REW, 8, PLAYSTATE_REW}, false, TRANSPORT_RESYNC_LAST_DRAWN, false},
        {{PLAYSTATE_PAUSE, 1, PLAYSTATE_STEP}, false, TRANSPORT_RESYNC_LAST_DRAWN, false},
        {{PLAYSTATE_FF, 8, PLAYSTATE_FF}, false, TRANSPORT_RESYNC_LAST_DRAWN, false},
        // A reader at the end of the file starts over.
        {{PLAYSTATE_PAUSE, 1, PLAYSTATE_PAUSE}, true, TRANSPORT_RESYNC_NONE, true},
    };
    for (const Case& c : cases)
    {
        TRANSPORT_CONTEXT context = Open(true);
        context.bReaderAtEnd = c.bReaderAtEnd;
        const TRANSPORT_RESULT result = DecideTransport(TRANSPORT_PLAY, c.from, context);
        EXPECT_EQ(c.nBefore, result.nResyncBefore) << Describe(c.from);
        EXPECT_EQ(c.bAfter, result.bResyncAfter) << Describe(c.from);
        EXPECT_EQ(Describe({PLAYSTATE_PLAY, 1, PLAYSTATE_PLAY}), Describe(Apply(c.from, result)));
        // Per-channel play never asks for a re-open in these cases.
        EXPECT_FALSE(result.bReopen);
    }
}

TEST(Transport, PauseSilencesOnlyTheRingModel)
{
    const TRANSPORT_STATE playing {PLAYSTATE_FF, 4, PLAYSTATE_FF};
    // Ring pause silences audio and writes speed 0, while per-channel pause leaves audio alone and
    // writes speed 1.
    const TRANSPORT_RESULT ring = DecideTransport(TRANSPORT_PAUSE, playing, Open(false));
    EXPECT_TRUE(ring.bSilenceAudio);
    EXPECT_EQ(Describe({PLAYSTATE_PAUSE, 0, PLAYSTATE_PAUSE}), Describe(Apply(playing, ring)));
    const TRANSPORT_RESULT channel = DecideTransport(TRANSPORT_PAUSE, playing, Open(true));
    EXPECT_FALSE(channel.bSilenceAudio);
    EXPECT_EQ(Describe({PLAYSTATE_PAUSE, 1, PLAYSTATE_PAUSE}), Describe(Apply(playing, channel)));
}

TEST(Transport, NothingOpenLeavesEverythingAlone)
{
    // There are three closed contexts: all zero, which is the ring model with nothing open; the
    // ring model with its file open but the reader closed; and the per-channel model with both
    // closed.
    TRANSPORT_CONTEXT closed {};
    TRANSPORT_CONTEXT afterRingExport = Open(false);
    afterRingExport.bReaderOpen = false;
    TRANSPORT_CONTEXT channelClosed = Open(true);
    channelClosed.bFileOpen = false;
    channelClosed.bReaderOpen = false;
    const TRANSPORT_STATE state {PLAYSTATE_PAUSE, 0, PLAYSTATE_PLAY};
    const TransportButton buttons[] = {TRANSPORT_PAUSE,    TRANSPORT_STEP,   TRANSPORT_STEPBACK,
                                       TRANSPORT_BACKPLAY, TRANSPORT_REWIND, TRANSPORT_FASTFORWARD};
    for (const TRANSPORT_CONTEXT& context : {closed, afterRingExport, channelClosed})
    {
        for (TransportButton nButton : buttons)
        {
            const TRANSPORT_RESULT result = DecideTransport(nButton, state, context);
            // No button here writes anything or asks for any side action.
            EXPECT_FALSE(result.bWriteSpeed || result.bWriteState || result.bSetStepEvent || result.bStepReposition ||
                         result.bSilenceAudio || result.bReopen)
                << nButton << " model " << context.bChannelModel;
        }
    }
    // The per-channel Play has no reader to resume either.
    const TRANSPORT_RESULT play = DecideTransport(TRANSPORT_PLAY, state, channelClosed);
    EXPECT_FALSE(play.bWriteState || play.bReopen || play.bSetStepEvent || play.nResyncBefore != TRANSPORT_RESYNC_NONE);
}

TEST(Transport, RingPlayReopensUnlessAnExportRuns)
{
    TRANSPORT_CONTEXT afterExport = Open(false);
    afterExport.bReaderOpen = false;
    const TRANSPORT_STATE state {PLAYSTATE_PAUSE, 0, PLAYSTATE_PAUSE};

    // With the reader closed, ring play asks to re-open and plays at speed 0.
    const TRANSPORT_RESULT play = DecideTransport(TRANSPORT_PLAY, state, afterExport);
    EXPECT_TRUE(play.bReopen);
    EXPECT_FALSE(play.bRefusedForExport);
    EXPECT_EQ(Describe({PLAYSTATE_PLAY, 0, PLAYSTATE_PLAY}), Describe(Apply(state, play)));

    afterExport.bExportRunning = true;
    // While an export runs, the same press is refused and asks for nothing else.
    const TRANSPORT_RESULT refused = DecideTransport(TRANSPORT_PLAY, state, afterExport);
    EXPECT_TRUE(refused.bRefusedForExport);
    EXPECT_FALSE(refused.bReopen || refused.bWriteState || refused.bWriteSpeed || refused.bSetStepEvent ||
                 refused.bClearEndOfData);

    // With the reader in place the export does not matter: nothing is re-opened.
    TRANSPORT_CONTEXT open = Open(false);
    open.bExportRunning = true;
    const TRANSPORT_RESULT resumed = DecideTransport(TRANSPORT_PLAY, state, open);
    EXPECT_FALSE(resumed.bReopen || resumed.bRefusedForExport);
    EXPECT_TRUE(resumed.bWriteState);
}

TEST(Transport, StrayStatesPassThroughUnharmed)
{
    // Value 7 is never written, but a handler must still map it somewhere sane.
    const TRANSPORT_STATE stray {7, 0, 7};
    // Fast forward from state 7 gives ring play at speed 1, the same as a first press from pause.
    const TRANSPORT_RESULT ff = DecideTransport(TRANSPORT_FASTFORWARD, stray, Open(false));
    EXPECT_EQ(Describe({PLAYSTATE_PLAY, 1, PLAYSTATE_PLAY}), Describe(ff.state));
    // A ring speed outside 0..4 is left as it is by Fast Forward.
    const TRANSPORT_STATE odd {PLAYSTATE_PLAY, 8, PLAYSTATE_PLAY};
    EXPECT_EQ(Describe(odd), Describe(Apply(odd, DecideTransport(TRANSPORT_FASTFORWARD, odd, Open(false)))));
}

} // namespace
