// The ring model on a fixture backup with the real reader and decoder bank:
// which pictures are drawn, in which order and with which content, for each
// way of playing; the sound of the channel shown alone; the end of the data;
// and ring resets against the running threads.
#include "tests/support/playback_pace.h"
#include "tests/support/playback_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace
{

// Type 5, two channels of 352x288 H.264 with IMA sound, 2 s, key frames at 0 and 1 s.
const wchar_t kFixture[] = L"magic_nda32_v1.rmv";
// The same for 6 s: key frames at the start of every recorder second.
const wchar_t kSixSeconds[] = L"playback_nda_6s.rmv";

std::vector<DRAWN_PICTURE> From(const std::vector<DRAWN_PICTURE>& drawn, size_t nFirst)
{
    return std::vector<DRAWN_PICTURE>(drawn.begin() + static_cast<std::ptrdiff_t>(std::min(nFirst, drawn.size())),
                                      drawn.end());
}

// The video record nSteps after the one at nPosition, in file order.
int64_t VideoAfter(const BACKUP_REFERENCE& ref, int64_t nPosition, size_t nSteps)
{
    const std::vector<BACKUP_RECORD> video = ref.Video();
    for (size_t i = 0; i + nSteps < video.size(); ++i)
        if (video[i].nPosition == nPosition)
            return video[i + nSteps].nPosition;
    return -1;
}

// The first video record of the recorder second nTime.
int64_t FirstOfSecond(const BACKUP_REFERENCE& ref, int nTime)
{
    for (const BACKUP_RECORD& r : ref.Video())
        if (r.nTime == nTime)
            return r.nPosition;
    return -1;
}

// Holds the display inside its next draw: the last picture it finished stays
// the last one drawn until the gate opens again.
bool HoldDisplay(CRingSession& session)
{
    session.m_target.SetGate(false);
    return session.m_target.WaitForCount(session.m_target.Count() + 1);
}

std::vector<BACKUP_RECORD> KeyFrames(const BACKUP_REFERENCE& ref)
{
    std::vector<BACKUP_RECORD> keys;
    for (const BACKUP_RECORD& r : ref.Video())
        if (r.nFrameType == 1)
            keys.push_back(r);
    return keys;
}

// Back play from behind the record at nEnd: every video frame before it, last
// first, until a channel's first frame, where no key frame lies before.
std::vector<BACKUP_RECORD> BackPlayFrom(const BACKUP_REFERENCE& ref, size_t nEnd, size_t nLimit = SIZE_MAX)
{
    std::vector<BACKUP_RECORD> shown;
    for (size_t i = nEnd; i-- > 0 && shown.size() < nLimit;)
    {
        const BACKUP_RECORD& r = ref.records[i];
        if (r.nFrameType >= 3)
            continue;
        bool bEarlier = false;
        for (size_t j = 0; j < i && !bEarlier; ++j)
            bEarlier = ref.records[j].nChannel == r.nChannel && ref.records[j].nFrameType < 3;
        if (!bEarlier)
            break;
        shown.push_back(r);
    }
    return shown;
}

// A ring session on a fixture backup, restarted between plays. The derived
// fixture loads m_ref and starts the session.
class RingSessionTest : public ::testing::Test
{
protected:
    explicit RingSessionTest(const wchar_t* pszFixture) : m_session {pszFixture} {}

    void TearDown() override { EXPECT_EQ(0, m_session.m_ring.StopPlayThreads()); }

    // Paused with everything drawn so far forgotten, the reader at nPosition.
    void RestartAt(uint64_t nPosition)
    {
        ASSERT_TRUE(m_session.Settle()) << m_session.m_ring.DescribeState();
        m_session.Rewind(nPosition);
        m_session.m_target.Reset();
        m_nEnds = m_session.m_window.Count();
    }

    // From the data start, nSteps presses of Step, then nBack of Step back:
    // each press shows one picture, the next in file order forward, backward
    // the one before decoded from its key frame, and nothing more until the
    // next press. The first press back goes back to the last picture drawn.
    void ExpectStepsForwardThenBack(size_t nSteps, size_t nBack)
    {
        const std::vector<BACKUP_RECORD> video = m_ref.Video();
        ASSERT_LE(nSteps, video.size());
        RestartAt(m_ref.nDataStart);
        // Already at the data start: the first press is taken as a repeat.
        m_session.m_state.m_nLastCommand = PLAYSTATE_STEP;
        for (size_t i = 1; i <= nSteps; ++i)
        {
            m_session.PressStep(PLAYSTATE_STEP);
            ASSERT_TRUE(m_session.m_target.WaitForCount(i))
                << "step " << i << " | " << m_session.m_ring.DescribeState();
            ASSERT_TRUE(WaitUntil([] { return g_PlayState == PLAYSTATE_PAUSE; }))
                << "step " << i << " | " << m_session.m_ring.DescribeState();
            ASSERT_TRUE(m_session.LetDisplayRun(2)) << m_session.m_ring.DescribeState();
            ASSERT_EQ(i, m_session.m_target.Count()) << "step " << i;
        }
        std::vector<DRAWN_PICTURE> drawn = m_session.m_target.Drawn();
        EXPECT_EQ(Positions(std::vector<BACKUP_RECORD>(video.begin(), video.begin() + nSteps)), Positions(drawn));
        ExpectReferenceContent(m_ref, drawn, true);

        size_t nLast = 0;
        while (m_ref.records[nLast].nPosition != video[nSteps - 1].nPosition)
            ++nLast;
        const std::vector<BACKUP_RECORD> back = BackPlayFrom(m_ref, nLast, nBack);
        ASSERT_EQ(nBack, back.size());
        for (size_t i = 1; i <= back.size(); ++i)
        {
            m_session.PressStep(PLAYSTATE_STEPBACK);
            ASSERT_TRUE(m_session.m_target.WaitForCount(nSteps + i))
                << "step back " << i << " | " << m_session.m_ring.DescribeState();
            ASSERT_TRUE(WaitUntil([] { return g_PlayState == PLAYSTATE_PAUSE; }))
                << "step back " << i << " | " << m_session.m_ring.DescribeState();
            ASSERT_TRUE(m_session.LetDisplayRun(2)) << m_session.m_ring.DescribeState();
            ASSERT_EQ(nSteps + i, m_session.m_target.Count()) << "step back " << i;
        }
        drawn = From(m_session.m_target.Drawn(), nSteps);
        EXPECT_EQ(Positions(back), Positions(drawn));
        ExpectReferenceContent(m_ref, drawn, true);
    }

    BACKUP_REFERENCE m_ref;
    int m_nEnds = 0; // WM_PLAY_END taken before the restart
    CRingSession m_session;
};

class playback_ring : public RingSessionTest
{
protected:
    playback_ring() : RingSessionTest(kFixture) {}

    void SetUp() override
    {
        m_ref = LoadBackupReference(kFixture);
        ASSERT_EQ(DEVTYPE_H264_ADPCM, m_ref.nDeviceType);
        ASSERT_EQ(100u, m_ref.Video().size());
        ASSERT_TRUE(m_session.Open());
        ASSERT_TRUE(m_session.Start());
    }
};

TEST_F(playback_ring, PlayDrawsEveryPictureThenEndsOnceAndPlaysAgainFromTheStart)
{
    const std::vector<BACKUP_RECORD> video = m_ref.Video();
    ASSERT_TRUE(m_session.m_window.WaitForCount(1)) << m_session.m_ring.DescribeState();
    const std::vector<DRAWN_PICTURE> first = m_session.m_target.Drawn();
    EXPECT_EQ(Positions(video), Positions(first));
    ExpectReferenceContent(m_ref, first, true);
    EXPECT_EQ(PLAYSTATE_PAUSE, g_PlayState.load());
    EXPECT_EQ(video.back().nPosition, m_session.m_state.m_nLastVideoPos.load());
    EXPECT_TRUE(m_session.m_audio.Writes().empty()); // no channel shown alone

    // The display goes on passing, and no second message comes for this end.
    ASSERT_TRUE(m_session.LetDisplayRun(3)) << m_session.m_ring.DescribeState();
    EXPECT_EQ(1, m_session.m_window.Count());
    EXPECT_EQ(first.size(), m_session.m_target.Count());

    // Play: from the data start, to one more end.
    m_session.m_state.m_bEndOfData = 0;
    m_session.Command(PLAYSTATE_PLAY, 0);
    ASSERT_TRUE(m_session.m_window.WaitForCount(2)) << m_session.m_ring.DescribeState();
    const std::vector<DRAWN_PICTURE> second = From(m_session.m_target.Drawn(), first.size());
    EXPECT_EQ(Positions(video), Positions(second));
    ExpectReferenceContent(m_ref, second, true);
    ASSERT_TRUE(m_session.LetDisplayRun(3)) << m_session.m_ring.DescribeState();
    EXPECT_EQ(2, m_session.m_window.Count());
}

TEST_F(playback_ring, FastForwardShowsTheKeyFrames)
{
    RestartAt(m_ref.nDataStart);
    m_session.Command(PLAYSTATE_FF, 0);
    ASSERT_TRUE(m_session.m_window.WaitForCount(m_nEnds + 1)) << m_session.m_ring.DescribeState();
    const std::vector<DRAWN_PICTURE> drawn = m_session.m_target.Drawn();
    EXPECT_EQ(Positions(KeyFrames(m_ref)), Positions(drawn));
    ExpectReferenceContent(m_ref, drawn, true);
}

TEST_F(playback_ring, RewindShowsTheKeyFramesBackToTheStartThenPauses)
{
    RestartAt(m_ref.nFileSize);
    m_session.Command(PLAYSTATE_REW, 0);
    ASSERT_TRUE(WaitUntil([] { return g_PlayState == PLAYSTATE_PAUSE; })) << m_session.m_ring.DescribeState();
    std::vector<BACKUP_RECORD> keys = KeyFrames(m_ref);
    std::reverse(keys.begin(), keys.end());
    const std::vector<DRAWN_PICTURE> drawn = m_session.m_target.Drawn();
    // Everything read is shown before the pause.
    EXPECT_EQ(Positions(keys), Positions(drawn));
    ExpectReferenceContent(m_ref, drawn, true);
    EXPECT_EQ(m_nEnds, m_session.m_window.Count()); // the start of the data is no end
}

TEST_F(playback_ring, BackPlayShowsEachPictureBackwardDecodedFromItsKeyFrame)
{
    RestartAt(m_ref.nFileSize);
    m_session.Command(PLAYSTATE_BACKPLAY, 0);
    ASSERT_TRUE(WaitUntil([] { return g_PlayState == PLAYSTATE_PAUSE; })) << m_session.m_ring.DescribeState();
    const std::vector<BACKUP_RECORD> expected = BackPlayFrom(m_ref, m_ref.records.size());
    ASSERT_GT(expected.size(), 90u);
    const std::vector<DRAWN_PICTURE> drawn = m_session.m_target.Drawn();
    EXPECT_EQ(Positions(expected), Positions(drawn));
    ExpectReferenceContent(m_ref, drawn, true);
    EXPECT_EQ(m_nEnds, m_session.m_window.Count());
}

TEST_F(playback_ring, EachStepShowsOnePictureForwardThenBackward)
{
    ExpectStepsForwardThenBack(8, 3);
}

struct StepAfterPlayCase
{
    const char* pszName;
    bool bPausedFirst; // Pause pressed before Step, or Step pressed during play
};

TEST_F(playback_ring, StepAfterPlayShowsTheFrameAfterTheLastOneDrawn)
{
    const StepAfterPlayCase cases[] = {{"during play", false}, {"after a pause", true}};
    for (const StepAfterPlayCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        RestartAt(m_ref.nDataStart);
        m_session.Command(PLAYSTATE_PLAY, 0);
        ASSERT_TRUE(m_session.m_target.WaitForCount(20)) << m_session.m_ring.DescribeState();
        // The rings and the decoders are ahead of the screen, as in any play.
        ASSERT_TRUE(HoldDisplay(m_session));
        if (c.bPausedFirst)
        {
            m_session.Command(PLAYSTATE_PAUSE, 0);
            m_session.m_target.SetGate(true);
            ASSERT_TRUE(m_session.Settle()) << m_session.m_ring.DescribeState();
        }
        // While the display is held in a draw, the picture before it stays the last one drawn.
        const int64_t nShown = m_session.m_state.m_nLastVideoPos;
        m_session.PressStep(PLAYSTATE_STEP);
        m_session.m_target.SetGate(true);

        for (size_t nStep = 1; nStep <= 4; ++nStep)
        {
            SCOPED_TRACE(testing::Message() << "step " << nStep);
            if (nStep > 1)
                m_session.PressStep(PLAYSTATE_STEP);
            const int64_t nExpected = VideoAfter(m_ref, nShown, nStep);
            ASSERT_NE(-1, nExpected);
            ASSERT_TRUE(WaitUntil(
                [&]
                {
                    const std::vector<DRAWN_PICTURE> drawn = m_session.m_target.Drawn();
                    return g_PlayState == PLAYSTATE_PAUSE && drawn.back().nPosition == nExpected;
                }))
                << "last drawn " << m_session.m_target.Drawn().back().nPosition << ", expected " << nExpected << " | "
                << m_session.m_ring.DescribeState();
            ExpectReferenceContent(m_ref, {m_session.m_target.Drawn().back()}, true);
            // Nothing more is read, decoded or drawn until the next press.
            const size_t nDrawn = m_session.m_target.Count();
            ASSERT_TRUE(m_session.Settle()) << m_session.m_ring.DescribeState();
            EXPECT_TRUE(m_session.m_ring.GetFrameRingIndices().IsEmpty());
            EXPECT_TRUE(m_session.m_ring.GetPictureRingIndices().IsEmpty());
            EXPECT_EQ(nDrawn, m_session.m_target.Count());
            // The wait pressed no button: the next press repeats the step.
            m_session.m_state.m_nLastCommand = PLAYSTATE_STEP;
        }
    }
}

// Reads backward; the display is held or paused after it.
using GO_BACK = std::function<bool(CRingSession&)>;

bool BackPlayHeld(CRingSession& s)
{
    s.Command(PLAYSTATE_BACKPLAY, 0);
    // Held until both rings are full, so that Play comes while they hold
    // backward work and the reader stands in the middle of a group.
    return s.m_target.WaitForCount(12) && HoldDisplay(s) &&
           WaitUntil([&]
                     { return s.m_ring.GetFrameRingIndices().IsFull() && s.m_ring.GetPictureRingIndices().IsFull(); });
}

bool ThreeStepsBack(CRingSession& s)
{
    for (size_t i = 1; i <= 3; ++i)
    {
        s.PressStep(PLAYSTATE_STEPBACK);
        if (!s.m_target.WaitForCount(i) || !WaitUntil([] { return g_PlayState == PLAYSTATE_PAUSE; }))
            return false;
    }
    return true;
}

struct TurnForwardCase
{
    const char* pszName;
    const wchar_t* pszFixture;
    bool bFromEnd; // or from the middle of the second before the last
    GO_BACK goBack;
};

TEST(playback_ring_turns, PlayAfterReadingBackwardShowsWholePictures)
{
    // Type 2: two channels of MPEG-4, 2 s, key frames at 0 and 1 s.
    const wchar_t kMpeg4[] = L"magic_bq_ncc.rmv";
    const TurnForwardCase cases[] = {
        // With both rings full, back play from the end has read past the
        // last key frame, which forward play then finds again.
        {"H.264, back play", kSixSeconds, true, BackPlayHeld},
        {"MPEG-4, back play", kMpeg4, true, BackPlayHeld},
        {"H.264, step back", kSixSeconds, false, ThreeStepsBack},
    };
    for (const TurnForwardCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const BACKUP_REFERENCE ref = LoadBackupReference(c.pszFixture);
        // In the middle of the second before the last, a key frame lies
        // before it and one after it.
        const int64_t nStart = c.bFromEnd ? static_cast<int64_t>(ref.nFileSize)
                                          : VideoAfter(ref, FirstOfSecond(ref, ref.records.back().nTime - 1), 25);
        CRingSession session(c.pszFixture);
        ASSERT_TRUE(session.Open());
        ASSERT_TRUE(session.Start());
        ASSERT_TRUE(session.Settle()) << session.m_ring.DescribeState();
        // As a seek with the position slider leaves it.
        session.Rewind(static_cast<uint64_t>(nStart));
        session.m_state.m_nLastVideoPos = nStart;
        session.m_target.Reset();
        ASSERT_TRUE(c.goBack(session));

        session.m_state.m_bEndOfData = 0;
        session.Command(PLAYSTATE_PLAY, 3);
        session.m_target.SetGate(true);
        ASSERT_TRUE(session.m_window.WaitForCount(1)) << session.m_ring.DescribeState();
        const std::vector<DRAWN_PICTURE> drawn = session.m_target.Drawn();
        ExpectReferenceContent(ref, drawn, true);
        // Forward play went on to the end.
        EXPECT_EQ(ref.Video().back().nPosition, drawn.back().nPosition);
        EXPECT_EQ(0, session.m_ring.StopPlayThreads());
    }
}

struct PaceCase
{
    const char* pszName;
    bool bSeek; // after a seek to the start of the second recorder second, or from the open
};

TEST(playback_ring_pacing, RecorderTimeKeepsToWallTimeAfterEachRestart)
{
    const PaceCase cases[] = {{"after the open", false}, {"after a seek", true}};
    const BACKUP_REFERENCE ref = LoadBackupReference(kSixSeconds);
    const int nStart = ref.records.front().nTime;
    for (const PaceCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CRingSession session(kSixSeconds);
        ASSERT_TRUE(session.Open());
        CReferencePlayer reference;
        int nFirst = nStart;
        if (c.bSeek)
        {
            ASSERT_TRUE(session.Start());
            ASSERT_TRUE(session.m_target.WaitForCount(5)) << session.m_ring.DescribeState();
            ASSERT_TRUE(session.Settle()) << session.m_ring.DescribeState();
            // As the position slider does.
            nFirst = nStart + 1;
            session.Rewind(static_cast<uint64_t>(FirstOfSecond(ref, nFirst)));
            session.m_state.m_bEndOfData = 0;
            session.m_state.m_bRestartTiming = 1;
            session.m_target.Reset();
            session.Command(PLAYSTATE_PLAY, 0);
        }
        else
        {
            ASSERT_TRUE(session.Start());
        }
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                const std::vector<DRAWN_PICTURE> drawn = session.m_target.Drawn();
                return !drawn.empty() && drawn.back().nTime >= nFirst + 4;
            }))
            << session.m_ring.DescribeState();
        const std::vector<DRAWN_PICTURE> drawn = session.m_target.Drawn();
        ASSERT_EQ(nFirst, drawn.front().nTime);
        const double fPace = RecorderPace(drawn);
        double fAverage = 0.0;
        const double fDelivered = reference.Stop(&fAverage);
        std::printf("%s: recorder pace %.3f; the machine delivered %.3f of what a player's thread asked in its best "
                    "second, %.3f on average\n",
                    c.pszName, fPace, fDelivered, fAverage);
        PrintLoad();
        EXPECT_GE(fPace, kMinPaceShare * std::min(1.0, fDelivered)) << "the machine delivered " << fDelivered;
        EXPECT_LE(fPace, kMaxPace);
        EXPECT_EQ(0, session.m_ring.StopPlayThreads());
    }
}

// Two channels as kSixSeconds, every record 0.88 s into its recorder second:
// play from a key frame shows three pictures a channel before the next second.
const wchar_t kLateKeys[] = L"playback_nda_late_keys.rmv";

// Recorder seconds per second of wall time from the first picture of recorder
// second nFrom drawn after picture nAfter to the first of second nFrom + 4.
double PaceFrom(const std::vector<DRAWN_PICTURE>& drawn, size_t nAfter, int nFrom)
{
    const auto first = std::find_if(drawn.begin() + static_cast<std::ptrdiff_t>(std::min(nAfter, drawn.size())),
                                    drawn.end(), [&](const DRAWN_PICTURE& d) { return d.nTime == nFrom; });
    if (first == drawn.end())
        return 0.0;
    return RecorderPace(std::vector<DRAWN_PICTURE>(first, drawn.end()));
}

// Rewind, a seek with the position slider at once, then Play, pressed in a
// burst as a user does: the rewind goes on from the slider's place until Play,
// its key frames are still in the picture ring when Play comes, and play
// reads on from where the rewind stood, late in a recorder second. Every
// picture is whole, and from its first whole second play keeps to the
// recorder's time: the pictures left from rewinding must not make the display
// take a few pictures for a second's worth and crawl.
TEST(playback_ring_pacing, PlayRightAfterRewindAndASeekKeepsToTheRecorderTime)
{
    const BACKUP_REFERENCE ref = LoadBackupReference(kLateKeys);
    const int nStart = ref.records.front().nTime;
    CRingSession session(kLateKeys);
    ASSERT_TRUE(session.Open());
    ASSERT_TRUE(session.Start()) << session.m_ring.DescribeState();
    CReferencePlayer reference;
    std::vector<double> paces;
    for (int nCycle = 0; nCycle < 2; ++nCycle)
    {
        SCOPED_TRACE(testing::Message() << "cycle " << nCycle);
        ASSERT_TRUE(session.Settle()) << session.m_ring.DescribeState();
        session.Rewind(ref.nDataStart);
        session.m_target.Reset();
        session.m_state.m_bEndOfData = 0;
        session.Command(PLAYSTATE_PLAY, 0);
        ASSERT_TRUE(session.m_target.WaitForCount(1)) << session.m_ring.DescribeState();
        ASSERT_TRUE(WaitUntil([&] { return session.m_target.Drawn().back().nTime >= nStart + 3; }))
            << session.m_ring.DescribeState();

        // Rewind; the display is held in a draw, so what the rewind reads
        // after the slider's release waits in the rings, as it does when the
        // display has fallen behind.
        session.Command(PLAYSTATE_REW, 0);
        ASSERT_TRUE(HoldDisplay(session)) << session.m_ring.DescribeState();
        session.m_ring.SlideTo(static_cast<uint64_t>(FirstOfSecond(ref, nStart + 4)));
        session.m_ring.ResumeAfterSeek(nullptr);
        ASSERT_TRUE(WaitUntil([&] { return session.m_ring.GetPictureRingIndices().GetCount() >= 4; }))
            << session.m_ring.DescribeState();
        session.Command(PLAYSTATE_PLAY, 0);
        const size_t nPlayFrom = session.m_target.Count();
        session.m_target.SetGate(true);

        ASSERT_TRUE(WaitUntil(
            [&]
            {
                const std::vector<DRAWN_PICTURE> drawn = session.m_target.Drawn();
                return PaceFrom(drawn, nPlayFrom, nStart + 1) > 0.0;
            }))
            << session.m_ring.DescribeState();
        const std::vector<DRAWN_PICTURE> drawn = session.m_target.Drawn();
        ExpectReferenceContent(ref, drawn, true);
        paces.push_back(PaceFrom(drawn, nPlayFrom, nStart + 1));
    }
    double fAverage = 0.0;
    const double fDelivered = reference.Stop(&fAverage);
    PrintLoad();
    for (const double fPace : paces)
    {
        std::printf("recorder pace after rewind, seek and play %.3f; the machine delivered %.3f in its best second, "
                    "%.3f on average\n",
                    fPace, fDelivered, fAverage);
        EXPECT_GE(fPace, kMinPaceShare * std::min(1.0, fDelivered)) << session.m_ring.DescribeState();
        EXPECT_LE(fPace, kMaxPace);
    }
}

// The position slider's release keeps what was read since its last move: the
// first record from the slider's place is a channel's key frame, and every
// picture from there is shown whole, in file order, however far the rings
// had read ahead when the slider was let go.
TEST(playback_ring_pacing, SliderReleaseShowsEveryPictureFromTheSlidersPlace)
{
    const BACKUP_REFERENCE ref = LoadBackupReference(kSixSeconds);
    const int nStart = ref.records.front().nTime;
    const std::vector<BACKUP_RECORD> video = ref.Video();
    CRingSession session(kSixSeconds);
    ASSERT_TRUE(session.Open());
    ASSERT_TRUE(session.Start()) << session.m_ring.DescribeState();
    session.m_state.m_nSpeed = 0;
    ASSERT_TRUE(session.m_target.WaitForCount(5)) << session.m_ring.DescribeState();
    for (const int nReadAhead : {1, 4, 12})
    {
        SCOPED_TRACE(testing::Message() << nReadAhead << " pictures read ahead");
        const int64_t nPlace = FirstOfSecond(ref, nStart + 2);
        ASSERT_TRUE(HoldDisplay(session)) << session.m_ring.DescribeState();
        session.m_ring.SlideTo(static_cast<uint64_t>(nPlace));
        ASSERT_TRUE(WaitUntil([&] { return session.m_ring.GetPictureRingIndices().GetCount() >= nReadAhead; }))
            << session.m_ring.DescribeState();
        session.m_ring.ResumeAfterSeek(nullptr);
        session.m_target.Reset();
        session.m_target.SetGate(true);
        ASSERT_TRUE(session.m_target.WaitForCount(20)) << session.m_ring.DescribeState();
        std::vector<DRAWN_PICTURE> drawn = session.m_target.Drawn();
        drawn.resize(16);
        const auto from =
            std::find_if(video.begin(), video.end(), [&](const BACKUP_RECORD& r) { return r.nPosition == nPlace; });
        ASSERT_NE(video.end(), from);
        EXPECT_EQ(Positions(std::vector<BACKUP_RECORD>(from, from + 16)), Positions(drawn));
        ExpectReferenceContent(ref, drawn, true);
    }
}

struct PausedSeekCase
{
    size_t nBackPictures; // pictures back play shows before Pause
    double fPlace;        // where the slider goes, as a share of the data
};

// Play, Back play, Pause and the position slider, in a burst: the paused
// slider shows the key frame after its place at once, whatever back play was
// in the middle of when Pause came.
TEST(playback_ring_pacing, PausedSeekRightAfterBackPlayShowsTheKeyFrameAfterThePlace)
{
    const PausedSeekCase cases[] = {{2, 0.3}, {8, 0.55}, {20, 0.8}, {5, 0.45}, {12, 0.7}, {30, 0.35}};
    const BACKUP_REFERENCE ref = LoadBackupReference(kSixSeconds);
    const int nStart = ref.records.front().nTime;
    const std::vector<BACKUP_RECORD> keys = KeyFrames(ref);
    CRingSession session(kSixSeconds);
    ASSERT_TRUE(session.Open());
    ASSERT_TRUE(session.Start()) << session.m_ring.DescribeState();
    for (const PausedSeekCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nBackPictures << " back, slider at " << c.fPlace);
        ASSERT_TRUE(session.Settle()) << session.m_ring.DescribeState();
        session.Rewind(ref.nDataStart);
        session.m_state.m_bEndOfData = 0;
        session.m_target.Reset();
        session.Command(PLAYSTATE_PLAY, 0);
        ASSERT_TRUE(session.m_target.WaitForCount(1)) << session.m_ring.DescribeState();
        ASSERT_TRUE(WaitUntil([&] { return session.m_target.Drawn().back().nTime >= nStart + 3; }))
            << session.m_ring.DescribeState();
        const size_t nBefore = session.m_target.Count();
        session.Command(PLAYSTATE_BACKPLAY, 0);
        ASSERT_TRUE(session.m_target.WaitForCount(nBefore + c.nBackPictures)) << session.m_ring.DescribeState();
        session.Command(PLAYSTATE_PAUSE, 0);

        // On a record boundary, as the slider's target is.
        const uint64_t nPlace =
            (ref.nDataStart + static_cast<uint64_t>(c.fPlace * static_cast<double>(ref.nFileSize - ref.nDataStart))) &
            ~UINT64_C(31);
        const PICTURE_INFO* pPicture = session.m_ring.SlideTo(nPlace);
        ASSERT_NE(nullptr, pPicture) << session.m_ring.DescribeState();
        const auto key =
            std::find_if(keys.begin(), keys.end(),
                         [&](const BACKUP_RECORD& r) { return r.nPosition >= static_cast<int64_t>(nPlace); });
        ASSERT_NE(keys.end(), key);
        EXPECT_EQ(key->nPosition, pPicture->nPosition);
        ASSERT_NE(nullptr, pPicture->pPixels);
        EXPECT_EQ(ref.pictureAt.at(key->nPosition),
                  HashBytes(pPicture->pPixels, static_cast<size_t>(pPicture->nWidth) * pPicture->nHeight * 4));
        session.m_ring.ResumeAfterSeek(nullptr);
    }
}

TEST(playback_ring_channels, FramesOfChannelsBeyondTheTwentiethNeverReachTheRings)
{
    // Channel 0, with records of channels 200 and 25 in between.
    const wchar_t kOutOfRange[] = L"fault_channel_200.rmv";
    const BACKUP_REFERENCE ref = LoadBackupReference(kOutOfRange);
    CRingSession session(kOutOfRange);
    ASSERT_TRUE(session.Open());
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.m_window.WaitForCount(1)) << session.m_ring.DescribeState();
    const std::vector<DRAWN_PICTURE> drawn = session.m_target.Drawn();
    EXPECT_EQ(Positions(ref.Video(0)), Positions(drawn));
    ExpectReferenceContent(ref, drawn, true);
    EXPECT_EQ(0, session.m_ring.StopPlayThreads());
}

struct SoundCase
{
    const char* pszName;
    bool bSingle;
    int32_t nSpeed;
    int bSound;
    bool bHeard;
};

TEST_F(playback_ring, SoundOfTheChannelShownAloneAtNormalSpeedOnly)
{
    const SoundCase cases[] = {
        {"shown alone", true, 0, 1, true},
        {"grid", false, 0, 1, false},
        {"sound off", true, 0, 0, false},
        {"half delay", true, 1, 1, false},
    };
    const std::vector<BACKUP_RECORD> sound = m_ref.Audio(1);
    ASSERT_EQ(50u, sound.size());
    for (const SoundCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        ASSERT_TRUE(m_session.Settle()) << m_session.m_ring.DescribeState();
        m_session.m_target.SetSingle(c.bSingle, 1);
        m_session.m_state.m_bSingleView = c.bSingle ? 1 : 0;
        m_session.m_state.m_nSingleChannel = 1;
        m_session.m_state.m_bSound = c.bSound;
        const size_t nWritesBefore = m_session.m_audio.Writes().size();
        RestartAt(m_ref.nDataStart);
        m_session.Command(PLAYSTATE_PLAY, c.nSpeed);
        ASSERT_TRUE(m_session.m_window.WaitForCount(m_nEnds + 1)) << m_session.m_ring.DescribeState();

        const std::vector<WRITTEN_SOUND> all = m_session.m_audio.Writes();
        const std::vector<WRITTEN_SOUND> writes(all.begin() + static_cast<std::ptrdiff_t>(nWritesBefore), all.end());
        if (c.bHeard)
        {
            ASSERT_EQ(sound.size(), writes.size());
            for (size_t i = 0; i < sound.size(); ++i)
            {
                EXPECT_EQ(1, writes[i].nChannel);
                EXPECT_EQ(sound[i].nPayloadHash, writes[i].nHash) << "sound frame " << i;
            }
        }
        else
        {
            EXPECT_TRUE(writes.empty());
        }
        // Shown alone, only that channel is decoded and drawn.
        const std::vector<DRAWN_PICTURE> drawn = m_session.m_target.Drawn();
        EXPECT_EQ(Positions(c.bSingle ? m_ref.Video(1) : m_ref.Video()), Positions(drawn));
        ExpectReferenceContent(m_ref, drawn, true);
    }
}

TEST_F(playback_ring, RingResetsAgainstRunningThreadsLeaveConsistentRings)
{
    const std::vector<BACKUP_RECORD> video = m_ref.Video();
    const std::vector<BACKUP_RECORD> keys = KeyFrames(m_ref);
    m_session.m_state.m_nSpeed = 3; // unpaced: as much traffic as the threads make
    std::mt19937 random(12345);
    // At least 400 resets, and on until 100 pictures have come through them.
    constexpr size_t kPictures = 100;
    for (int i = 0; i < 400 || (m_session.m_target.Count() < kPictures && i < 20000); ++i)
    {
        // As the position slider does: the rings emptied, every channel to
        // its next key frame, the reader moved; mostly onto a key frame, so
        // that pictures flow between the resets.
        const std::vector<BACKUP_RECORD>& targets = random() % 4 ? keys : m_ref.records;
        m_session.Rewind(static_cast<uint64_t>(targets[random() % targets.size()].nPosition));
        g_PlayState = PLAYSTATE_PLAY;
        const int nFrames = m_session.m_ring.GetFrameRingIndices().GetCount();
        const int nPictures = m_session.m_ring.GetPictureRingIndices().GetCount();
        ASSERT_LT(nFrames, FRAME_RING_SIZE);
        ASSERT_LT(nPictures, m_session.m_ring.GetPictureRingSize());
        // Past the first 400 resets the gaps widen: on a loaded machine the
        // path from reader through the decode workers to the display can take
        // longer than a short gap, and the pictures must still come through.
        const unsigned nGapUs = i < 400 ? 3000 : 20000;
        std::this_thread::sleep_for(std::chrono::microseconds(random() % nGapUs));
    }
    // Whatever was drawn meanwhile came whole from its own position.
    const std::vector<DRAWN_PICTURE> during = m_session.m_target.Drawn();
    EXPECT_GE(during.size(), kPictures);
    ExpectReferenceContent(m_ref, during, true);

    // Afterwards the rings work as new: empty once cleared, then a whole play.
    RestartAt(m_ref.nDataStart);
    ASSERT_TRUE(m_session.LetDisplayRun(2)) << m_session.m_ring.DescribeState();
    EXPECT_TRUE(m_session.m_ring.GetFrameRingIndices().IsEmpty());
    EXPECT_TRUE(m_session.m_ring.GetPictureRingIndices().IsEmpty());
    m_session.Command(PLAYSTATE_PLAY, 3);
    ASSERT_TRUE(m_session.m_window.WaitForCount(m_nEnds + 1)) << m_session.m_ring.DescribeState();
    const std::vector<DRAWN_PICTURE> after = m_session.m_target.Drawn();
    EXPECT_EQ(Positions(video), Positions(after));
    ExpectReferenceContent(m_ref, after, true);
}

// Four channels whose pictures take very different times to decode (704x576,
// 176x144, 352x288, 704x576), decoded by four workers at once: a picture that
// is ready early still waits for the ones read before it.
class playback_ring_parallel : public RingSessionTest
{
protected:
    static constexpr int kWorkers = 4;
    static constexpr const wchar_t* kMixed = L"playback_nda_mixed.rmv";

    playback_ring_parallel() : RingSessionTest(kMixed) {}

    void SetUp() override
    {
        m_ref = LoadBackupReference(kMixed);
        ASSERT_EQ(DEVTYPE_H264_ADPCM, m_ref.nDeviceType);
        ASSERT_EQ(200u, m_ref.Video().size());
        m_session.m_ring.SetDecodeWorkers(kWorkers);
        ASSERT_TRUE(m_session.Open());
        ASSERT_TRUE(m_session.Start());
        ASSERT_EQ(kWorkers, m_session.m_ring.GetDecodeWorkerCount());
    }

    // Unpaced and at full delay (none measured yet): the workers run ahead of
    // the display as far as the rings let them, or keep pace with it. Either
    // way every picture is shown whole, in file order, and the end comes once.
    void ExpectWholePlays()
    {
        for (const int nSpeed : {3, 0})
        {
            SCOPED_TRACE(testing::Message() << "speed " << nSpeed);
            RestartAt(m_ref.nDataStart);
            m_session.m_state.m_bEndOfData = 0;
            m_session.Command(PLAYSTATE_PLAY, nSpeed);
            ASSERT_TRUE(m_session.m_window.WaitForCount(m_nEnds + 1)) << m_session.m_ring.DescribeState();
            const std::vector<DRAWN_PICTURE> drawn = m_session.m_target.Drawn();
            EXPECT_EQ(Positions(m_ref.Video()), Positions(drawn));
            ExpectReferenceContent(m_ref, drawn, true);
        }
    }
};

// The same with the fewest pixel buffers the workers get, one each and one
// more, so jobs outnumber buffers and frames wait in their ring for one.
class playback_ring_few_buffers : public playback_ring_parallel
{
protected:
    playback_ring_few_buffers() { m_session.m_ring.SetDecodeBufferBudget(0); }
};

TEST_F(playback_ring_parallel, PlayAndBackPlayShowEveryPictureInFileOrder)
{
    ExpectWholePlays();

    RestartAt(m_ref.nFileSize);
    m_session.Command(PLAYSTATE_BACKPLAY, 0);
    ASSERT_TRUE(WaitUntil([] { return g_PlayState == PLAYSTATE_PAUSE; })) << m_session.m_ring.DescribeState();
    const std::vector<BACKUP_RECORD> expected = BackPlayFrom(m_ref, m_ref.records.size());
    ASSERT_GT(expected.size(), 190u);
    const std::vector<DRAWN_PICTURE> drawn = m_session.m_target.Drawn();
    EXPECT_EQ(Positions(expected), Positions(drawn));
    ExpectReferenceContent(m_ref, drawn, true);
}

TEST_F(playback_ring_few_buffers, PlayShowsEveryPictureInFileOrderWhileFramesWaitForABuffer)
{
    ExpectWholePlays();
    EXPECT_GT(m_session.m_ring.m_Stats.nBufferWaits, 0u);
}

// A process kept to two of the machine's processors (as taskset or a busy
// machine's user keeps it) decodes on two workers, not on one for every
// processor of the machine, which would only take turns on the same cores.
class playback_ring_cores : public RingSessionTest
{
protected:
    playback_ring_cores() : RingSessionTest(L"playback_nda_mixed.rmv") {}

    void SetUp() override
    {
        DWORD_PTR nSystem = 0;
        ASSERT_TRUE(::GetProcessAffinityMask(::GetCurrentProcess(), &m_nMask, &nSystem));
        if (std::bitset<sizeof(DWORD_PTR) * 8>(m_nMask).count() < 3)
            GTEST_SKIP() << "the process may run on fewer than three processors";
    }
    void TearDown() override
    {
        RingSessionTest::TearDown();
        if (m_nMask)
            ::SetProcessAffinityMask(::GetCurrentProcess(), m_nMask);
    }

    DWORD_PTR m_nMask = 0;
};

TEST_F(playback_ring_cores, DecodeWorkersAreAsManyAsTheProcessorsTheProcessMayUse)
{
    // The lowest two processors of the mask.
    const DWORD_PTR nFirst = m_nMask & (~m_nMask + 1);
    const DWORD_PTR nRest = m_nMask & ~nFirst;
    ASSERT_TRUE(::SetProcessAffinityMask(::GetCurrentProcess(), nFirst | (nRest & (~nRest + 1))));
    ASSERT_TRUE(m_session.Open());
    ASSERT_TRUE(m_session.Start());
    EXPECT_EQ(2, m_session.m_ring.GetDecodeWorkerCount());
}

TEST_F(playback_ring_parallel, EachStepShowsOnePictureForwardThenBackward)
{
    // Past the first key frame of every channel, and into the pictures that
    // are decoded on references.
    ExpectStepsForwardThenBack(10, 5);
}

TEST_F(playback_ring_parallel, RingResetsWhileWorkersDecodeLeaveWholePictures)
{
    const std::vector<BACKUP_RECORD> keys = KeyFrames(m_ref);
    m_session.m_state.m_nSpeed = 3;
    std::mt19937 random(54321);
    constexpr size_t kPictures = 100;
    for (int i = 0; i < 200 || (m_session.m_target.Count() < kPictures && i < 20000); ++i)
    {
        const std::vector<BACKUP_RECORD>& targets = random() % 4 ? keys : m_ref.records;
        m_session.Rewind(static_cast<uint64_t>(targets[random() % targets.size()].nPosition));
        g_PlayState = PLAYSTATE_PLAY;
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    }
    // No picture decoded from before a reset was shown after it, and none
    // was decoded on another position's references.
    const std::vector<DRAWN_PICTURE> during = m_session.m_target.Drawn();
    EXPECT_GE(during.size(), kPictures);
    ExpectReferenceContent(m_ref, during, true);

    RestartAt(m_ref.nDataStart);
    m_session.m_state.m_bEndOfData = 0;
    m_session.Command(PLAYSTATE_PLAY, 3);
    ASSERT_TRUE(m_session.m_window.WaitForCount(m_nEnds + 1)) << m_session.m_ring.DescribeState();
    const std::vector<DRAWN_PICTURE> after = m_session.m_target.Drawn();
    EXPECT_EQ(Positions(m_ref.Video()), Positions(after));
    ExpectReferenceContent(m_ref, after, true);
}

} // namespace
