// The per-channel model on fixture backups with the real reader and
// decoders: each channel's pictures in order with the right content, the
// sound of the channel shown alone, changes of direction, single steps and
// the reader's flow control, and the restart after a single view.
#include "tests/support/output_capture.h"
#include "tests/support/playback_pace.h"
#include "tests/support/playback_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{

// Type 20, two channels of 352x288, 2 s; the same for 6 s (six key frames a
// channel); type 21, paced by the frames' microsecond stamps.
const wchar_t kTwoSeconds[] = L"magic_ndap_alaw.rmv";
const wchar_t kSixSeconds[] = L"playback_ndap_6s.rmv";
const wchar_t kStamped[] = L"playback_ndap_7600.rmv";

std::vector<DRAWN_PICTURE> OfChannel(const std::vector<DRAWN_PICTURE>& drawn, int nChannel, size_t nFirst = 0,
                                     bool bPixelsOnly = true)
{
    std::vector<DRAWN_PICTURE> kept;
    for (size_t i = nFirst; i < drawn.size(); ++i)
        if (drawn[i].nChannel == nChannel && (drawn[i].bPixels || !bPixelsOnly))
            kept.push_back(drawn[i]);
    return kept;
}

bool IsKeyFrame(const BACKUP_REFERENCE& ref, int64_t nPosition)
{
    for (const BACKUP_RECORD& r : ref.records)
        if (r.nPosition == nPosition)
            return r.nFrameType == 1;
    return false;
}

// Whether a channel has drawn its last video frame.
bool ReachedEnd(const CRecordingTarget& target, const BACKUP_REFERENCE& ref, int nChannel)
{
    const std::vector<DRAWN_PICTURE> drawn = OfChannel(target.Drawn(), nChannel);
    return !drawn.empty() && drawn.back().nPosition == ref.Video(nChannel).back().nPosition;
}

TEST(playback_channel, EachChannelShowsItsFramesInOrder)
{
    for (const wchar_t* pszFixture : {kTwoSeconds, kStamped})
    {
        SCOPED_TRACE(testing::Message() << (pszFixture == kStamped ? "time stamps" : "frame rate"));
        const BACKUP_REFERENCE ref = LoadBackupReference(pszFixture);
        CChannelSession session(pszFixture);
        ASSERT_TRUE(session.Open());
        ASSERT_TRUE(session.Start());
        session.Command(PLAYSTATE_PLAY, 2);
        for (int nChannel = 0; nChannel < 2; ++nChannel)
            ASSERT_TRUE(WaitUntil([&] { return ReachedEnd(session.m_target, ref, nChannel); }));
        const std::vector<DRAWN_PICTURE> drawn = session.m_target.Drawn();
        for (int nChannel = 0; nChannel < 2; ++nChannel)
            EXPECT_EQ(Positions(ref.Video(nChannel)), Positions(OfChannel(drawn, nChannel))) << "channel " << nChannel;
        ExpectReferenceContent(ref, drawn);
        EXPECT_TRUE(session.m_audio.Writes().empty()); // no channel shown alone
        EXPECT_EQ(0, session.m_model.StopPlayThreads());
    }
}

TEST(playback_channel, SoundOfTheChannelShownAloneWhateverSpeedAndSoundBox)
{
    const BACKUP_REFERENCE ref = LoadBackupReference(kTwoSeconds);
    const std::vector<BACKUP_RECORD> sound = ref.Audio(1);
    ASSERT_EQ(50u, sound.size());
    for (bool bAlone : {true, false})
    {
        SCOPED_TRACE(bAlone ? "shown alone" : "grid");
        CChannelSession session(kTwoSeconds);
        ASSERT_TRUE(session.Open());
        session.ShowAlone(bAlone, 1);
        session.m_state.m_bSound = 0; // the box pauses the device, not the writes
        ASSERT_TRUE(session.Start());
        session.Command(PLAYSTATE_PLAY, 2);
        ASSERT_TRUE(WaitUntil([&] { return ReachedEnd(session.m_target, ref, 1); }));
        if (bAlone)
        {
            ASSERT_TRUE(WaitUntil([&] { return session.m_audio.Writes().size() >= sound.size(); }));
            const std::vector<WRITTEN_SOUND> writes = session.m_audio.Writes();
            ASSERT_EQ(sound.size(), writes.size());
            for (size_t i = 0; i < sound.size(); ++i)
            {
                EXPECT_EQ(1, writes[i].nChannel);
                EXPECT_EQ(sound[i].nPayloadHash, writes[i].nHash) << "sound frame " << i;
            }
            // The hidden channel is not decoded; its thread only keeps the books.
            const std::vector<DRAWN_PICTURE> hidden = OfChannel(session.m_target.Drawn(), 0, 0, false);
            ASSERT_FALSE(hidden.empty());
            for (const DRAWN_PICTURE& d : hidden)
                EXPECT_FALSE(d.bPixels);
        }
        else
        {
            ASSERT_TRUE(WaitUntil([&] { return ReachedEnd(session.m_target, ref, 0); }));
            EXPECT_TRUE(session.m_audio.Writes().empty());
        }
        ExpectReferenceContent(ref, session.m_target.Drawn());
        EXPECT_EQ(0, session.m_model.StopPlayThreads());
    }
}

TEST(playback_channel, DirectionChangesShowKeyFramesBackToTheStartThenForwardAgain)
{
    const BACKUP_REFERENCE ref = LoadBackupReference(kSixSeconds);
    CChannelSession session(kSixSeconds);
    ASSERT_TRUE(session.Open());
    ASSERT_TRUE(session.Start());
    session.Command(PLAYSTATE_PLAY, 2);
    ASSERT_TRUE(WaitUntil([&] { return OfChannel(session.m_target.Drawn(), 0).size() >= 60; }));

    // Rewind at the top speed: key frames only, back to each channel's first,
    // after which the reader pauses playback itself.
    const size_t nSwitch = session.m_target.Count();
    session.Command(PLAYSTATE_REW, 8);
    for (int nChannel = 0; nChannel < 2; ++nChannel)
    {
        const int64_t nFirstKey = ref.Video(nChannel).front().nPosition;
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                const std::vector<DRAWN_PICTURE> back = OfChannel(session.m_target.Drawn(), nChannel, nSwitch);
                return !back.empty() && back.back().nPosition == nFirstKey;
            }))
            << "channel " << nChannel;
    }
    ASSERT_TRUE(
        WaitUntil([&] { return g_PlayState == PLAYSTATE_PAUSE && session.m_state.m_nLastCommand == PLAYSTATE_PAUSE; }));
    const std::vector<DRAWN_PICTURE> drawn = session.m_target.Drawn();
    for (int nChannel = 0; nChannel < 2; ++nChannel)
    {
        // At most the one frame a thread held when the command came is not a key frame.
        const std::vector<DRAWN_PICTURE> back = OfChannel(drawn, nChannel, nSwitch);
        size_t nOther = 0;
        for (const DRAWN_PICTURE& d : back)
            nOther += IsKeyFrame(ref, d.nPosition) ? 0 : 1;
        EXPECT_LE(nOther, 1u) << "channel " << nChannel;
        ASSERT_GE(back.size(), 3u) << "channel " << nChannel;
        for (size_t i = back.size() - 3; i + 1 < back.size(); ++i)
            EXPECT_GT(back[i].nPosition, back[i + 1].nPosition) << "channel " << nChannel;
    }

    // Forward again: each channel restarts at a key frame and plays to its end.
    const size_t nResume = session.m_target.Count();
    session.Command(PLAYSTATE_PLAY, 2);
    for (int nChannel = 0; nChannel < 2; ++nChannel)
        ASSERT_TRUE(WaitUntil([&] { return ReachedEnd(session.m_target, ref, nChannel); }));
    const std::vector<DRAWN_PICTURE> all = session.m_target.Drawn();
    for (int nChannel = 0; nChannel < 2; ++nChannel)
    {
        const std::vector<DRAWN_PICTURE> forward = OfChannel(all, nChannel, nResume);
        ASSERT_FALSE(forward.empty());
        EXPECT_TRUE(IsKeyFrame(ref, forward.front().nPosition)) << "channel " << nChannel;
        for (size_t i = 0; i + 1 < forward.size(); ++i)
            EXPECT_LT(forward[i].nPosition, forward[i + 1].nPosition) << "channel " << nChannel;
    }
    ExpectReferenceContent(ref, all);
    EXPECT_EQ(0, session.m_model.StopPlayThreads());
}

// The next video frame of the channel after nPosition.
int64_t NextVideo(const BACKUP_REFERENCE& ref, int nChannel, int64_t nPosition)
{
    for (const BACKUP_RECORD& r : ref.Video(nChannel))
        if (r.nPosition > nPosition)
            return r.nPosition;
    return -1;
}

TEST(playback_channel, EachStepShowsOnePicturePerChannelAndTheReaderHoldsBack)
{
    const BACKUP_REFERENCE ref = LoadBackupReference(kTwoSeconds);
    CChannelSession session(kTwoSeconds);
    ASSERT_TRUE(session.Open());
    ASSERT_TRUE(session.Start());
    session.Command(PLAYSTATE_PLAY, 1);
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            const std::vector<DRAWN_PICTURE> drawn = session.m_target.Drawn();
            return OfChannel(drawn, 0).size() >= 2 && OfChannel(drawn, 1).size() >= 2;
        }));
    ASSERT_TRUE(session.Settle());
    // The threshold is the backup's channel count (4) times 30 frames.
    EXPECT_EQ(120, session.m_model.GetQueueThreshold());

    for (int nStep = 1; nStep <= 3; ++nStep)
    {
        SCOPED_TRACE(testing::Message() << "step " << nStep);
        const std::vector<DRAWN_PICTURE> before = session.m_target.Drawn();
        session.Command(PLAYSTATE_STEP, 1);
        ASSERT_TRUE(session.m_target.WaitForCount(before.size() + 2));
        // The reader fills the queues up to the threshold and holds back;
        // the channel threads wait for the next step meanwhile.
        const uint32_t nHolds = session.m_model.m_Stats.nFlowWaits;
        ASSERT_TRUE(WaitUntil([&] { return session.m_model.m_Stats.nFlowWaits >= nHolds + 5; }));
        const int nQueued = session.m_model.GetQueuedCount();
        EXPECT_GE(nQueued, 120);
        EXPECT_LE(nQueued, 121);
        const std::vector<DRAWN_PICTURE> after = session.m_target.Drawn();
        ASSERT_EQ(before.size() + 2, after.size());
        for (int nChannel = 0; nChannel < 2; ++nChannel)
        {
            const std::vector<DRAWN_PICTURE> shown = OfChannel(after, nChannel, before.size());
            ASSERT_EQ(1u, shown.size()) << "channel " << nChannel;
            EXPECT_EQ(NextVideo(ref, nChannel, OfChannel(before, nChannel).back().nPosition), shown[0].nPosition)
                << "channel " << nChannel;
        }
        ExpectReferenceContent(ref, after);
    }
    EXPECT_EQ(0, session.m_model.StopPlayThreads());
}

TEST(playback_channel, LeavingTheSingleViewRestartsEveryChannelAtAKeyFrame)
{
    const BACKUP_REFERENCE ref = LoadBackupReference(kSixSeconds);
    CChannelSession session(kSixSeconds);
    ASSERT_TRUE(session.Open());
    ASSERT_TRUE(session.Start());
    session.Command(PLAYSTATE_PLAY, 1);
    ASSERT_TRUE(WaitUntil([&] { return OfChannel(session.m_target.Drawn(), 1).size() >= 3; }));

    session.ShowAlone(true, 0);
    const size_t nAlone = session.m_target.Count();
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            const std::vector<DRAWN_PICTURE> hidden = OfChannel(session.m_target.Drawn(), 1, nAlone, false);
            return hidden.size() >= 3 && !hidden.back().bPixels;
        }));

    session.ShowAlone(false, 0);
    const size_t nGrid = session.m_target.Count();
    ASSERT_TRUE(WaitUntil([&] { return !OfChannel(session.m_target.Drawn(), 1, nGrid).empty(); }));
    const std::vector<DRAWN_PICTURE> drawn = session.m_target.Drawn();
    const DRAWN_PICTURE first = OfChannel(drawn, 1, nGrid).front();
    EXPECT_TRUE(IsKeyFrame(ref, first.nPosition)) << "at " << first.nPosition;
    ExpectReferenceContent(ref, drawn);
    EXPECT_EQ(0, session.m_model.StopPlayThreads());
}

// Takes playback somewhere the channels' decoders could be left on references
// that do not lead to the frames read next; playback goes on at speed 1.
using LEAVE_GROUP = std::function<bool(CChannelSession&)>;

bool HiddenThenShownAlone(CChannelSession& s)
{
    s.ShowAlone(true, 0);
    const size_t nAlone = s.m_target.Count();
    if (!WaitUntil([&] { return OfChannel(s.m_target.Drawn(), 1, nAlone, false).size() >= 5; }))
        return false;
    // Through the grid to channel 1 alone before the reader restarts the
    // channels: it is held at its reading meanwhile.
    CSingleLock reader(s.m_state.m_ReaderLock);
    s.ShowAlone(false, 0);
    s.ShowAlone(true, 1);
    return true;
}

bool KeyFramesOnly(CChannelSession& s)
{
    s.Command(PLAYSTATE_PLAY, 4);
    const size_t nFast = s.m_target.Count();
    return WaitUntil([&] { return OfChannel(s.m_target.Drawn(), 1, nFast).size() >= 2; });
}

bool BackPlay(CChannelSession& s)
{
    s.Command(PLAYSTATE_BACKPLAY, 1);
    const size_t nBack = s.m_target.Count();
    return WaitUntil(
        [&]
        {
            const std::vector<DRAWN_PICTURE> drawn = s.m_target.Drawn();
            return OfChannel(drawn, 0, nBack).size() >= 2 && OfChannel(drawn, 1, nBack).size() >= 2;
        });
}

TEST(playback_channel, ChannelsResumeOnlyFromAKeyFrame)
{
    struct RESUME_CASE
    {
        const char* pszName;
        LEAVE_GROUP leave;
    };
    const RESUME_CASE cases[] = {
        {"single view 0, grid, single view 1", HiddenThenShownAlone},
        {"key frames only, then every frame", KeyFramesOnly},
        {"back play, then play", BackPlay},
    };
    const BACKUP_REFERENCE ref = LoadBackupReference(kSixSeconds);
    for (const RESUME_CASE& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        COutputCapture output;
        CChannelSession session(kSixSeconds);
        ASSERT_TRUE(session.Open());
        ASSERT_TRUE(session.Start());
        session.Command(PLAYSTATE_PLAY, 1);
        // Into the second second, so that the change comes inside a group.
        ASSERT_TRUE(WaitUntil([&] { return OfChannel(session.m_target.Drawn(), 1).size() >= 35; }));
        ASSERT_TRUE(c.leave(session));

        session.Command(PLAYSTATE_PLAY, 1);
        const size_t nResume = session.m_target.Count();
        ASSERT_TRUE(WaitUntil([&] { return OfChannel(session.m_target.Drawn(), 1, nResume).size() >= 30; }));
        const std::vector<DRAWN_PICTURE> drawn = session.m_target.Drawn();
        ExpectReferenceContent(ref, drawn);
        EXPECT_FALSE(output.HasDebugLine(L"Decoding Fail\n"));
        EXPECT_EQ(0, session.m_model.StopPlayThreads());
    }
}

// Each channel keeps to the recorder's time whatever its pictures cost: a
// picture that takes most of its 40 ms to decode and draw (a channel of
// 1080p on a busy machine) no longer adds that time to its wait, and one
// that costs nothing no longer plays fast.
TEST(playback_channel, EachChannelKeepsToTheRecorderTimeWhateverItsPicturesCost)
{
    const BACKUP_REFERENCE ref = LoadBackupReference(kSixSeconds);
    for (int nCostMs : {0, 30})
    {
        SCOPED_TRACE(testing::Message() << "drawing takes " << nCostMs << " ms");
        CChannelSession session(kSixSeconds);
        ASSERT_TRUE(session.Open());
        session.m_target.SetDrawCost(nCostMs);
        CReferencePlayer reference;
        ASSERT_TRUE(session.Start());
        session.Command(PLAYSTATE_PLAY, 1);
        for (int nChannel = 0; nChannel < 2; ++nChannel)
            ASSERT_TRUE(WaitUntil([&] { return ReachedEnd(session.m_target, ref, nChannel); }));
        double fAverage = 0.0;
        const double fDelivered = reference.Stop(&fAverage);
        PrintLoad();
        for (int nChannel = 0; nChannel < 2; ++nChannel)
        {
            const double fPace = RecorderPace(OfChannel(session.m_target.Drawn(), nChannel));
            std::printf("drawing %d ms, channel %d: recorder pace %.3f; the machine delivered %.3f in its best second, "
                        "%.3f on average\n",
                        nCostMs, nChannel, fPace, fDelivered, fAverage);
            EXPECT_GE(fPace, kMinPaceShare * std::min(1.0, fDelivered)) << "channel " << nChannel;
            EXPECT_LE(fPace, kMaxPace) << "channel " << nChannel;
        }
        EXPECT_EQ(0, session.m_model.StopPlayThreads());
    }
}

} // namespace
