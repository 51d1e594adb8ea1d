// A high-definition channel decoder driven as the engine drives it, with a
// draw callback of the test's own: its pictures against the reference decode,
// the frames its rules shed, steps, sound, full size, restarts, and what it
// does with frames it cannot take.
#include "afx/afx_joinable_thread.h"
#include "tests/tessaly_hd/engine/channel_test_rig.h"

#include <set>

namespace
{

using namespace channel_test;

// ---------------------------------------------------------------------------
// Pictures

TEST(ChannelPictures, MatchTheReferenceDecode)
{
    struct CASE
    {
        const char* pszName;
        bool bFullSize;
    };
    // h264_size_change grows and then keeps the picture buffer; the 704x576
    // stream at normal size is scaled to 640 x 360.
    const CASE cases[] = {
        {"h264_352x288", true}, {"h264_1920x1080", true}, {"h264_size_change", true}, {"h264_704x576", false}};
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const VIDEO_REF ref = LoadVideoRef(c.pszName);
        ASSERT_FALSE(ref.frames.empty()) << "no reference at " << TestDataFile("video_refs", c.pszName);
        const std::vector<uint8_t> scaled =
            c.bFullSize ? std::vector<uint8_t>() : LoadScaledYuyvRef(c.pszName, 640, 360);
        Rig rig(!c.bFullSize);
        rig.channel.Set_FullSize(c.bFullSize ? 1 : 0);
        for (size_t i = 0; i < ref.frames.size(); ++i)
            Put(rig.channel, RefRecord(ref, i, 3, BASE_TIME + static_cast<uint32_t>(i)));
        ASSERT_TRUE(WaitFor([&] { return rig.recorder.PictureCount() >= ref.frames.size(); }));
        const std::vector<DRAWN> pictures = rig.recorder.Pictures();
        ASSERT_EQ(pictures.size(), ref.frames.size());
        for (size_t i = 0; i < pictures.size(); ++i)
        {
            const PICTURE_DESC& p = pictures[i].desc;
            const VIDEO_REF_FRAME& f = ref.frames[i];
            const int nWidth = c.bFullSize ? f.nWidth : 640;
            const int nHeight = c.bFullSize ? f.nHeight : 360;
            ASSERT_EQ(p.Width, nWidth) << "picture " << i;
            ASSERT_EQ(p.Height, nHeight) << "picture " << i;
            EXPECT_EQ(p.DataLength, RowBytes(nWidth) * nHeight) << "picture " << i;
            EXPECT_EQ(p.BytesPerPixel, 2);
            EXPECT_EQ(p.Channel, 3u);
            EXPECT_EQ(p.Time, BASE_TIME + i);
            EXPECT_EQ(p.HeaderOffset, static_cast<int32_t>((BASE_TIME + i) * 32));
            EXPECT_EQ(p.FrameType, f.nType);
            const size_t nBytes = static_cast<size_t>(nWidth) * 2 * nHeight;
            if (c.bFullSize)
            {
                ASSERT_LE(ref.YuyvOffset(i) + nBytes, ref.yuyv.size());
                EXPECT_EQ(pictures[i].nHash, Fnv1a(ref.yuyv.data() + ref.YuyvOffset(i), nBytes)) << "picture " << i;
            }
            else
            {
                ASSERT_LE((i + 1) * nBytes, scaled.size());
                EXPECT_GE(Psnr(pictures[i].pixels.data(), scaled.data() + i * nBytes, nBytes), SCALED_MIN_PSNR)
                    << "picture " << i;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// What reaches the decoder

// Puts the frames, then a key frame stamped nSentinel, and returns the stamps
// of the pictures drawn before the sentinel's.
std::vector<uint32_t> DrawnBefore(Rig& rig, const std::vector<FRAME_DESC>& frames, const FRAME_DESC& sentinel)
{
    for (const FRAME_DESC& f : frames)
        Put(rig.channel, f);
    Put(rig.channel, sentinel);
    EXPECT_TRUE(WaitFor([&] { return rig.recorder.HasPictureAt(sentinel.Time); }));
    std::vector<uint32_t> times;
    for (const DRAWN& d : rig.recorder.Pictures())
        if (d.desc.Time != sentinel.Time)
            times.push_back(d.desc.Time);
    return times;
}

TEST(ChannelDecoding, RulesShedFramesOfHighDefinitionRecorders)
{
    const VIDEO_REF ref = LoadVideoRef("h264_352x288"); // key frames 0 and 10 of 20
    ASSERT_EQ(ref.frames.size(), 20u);
    struct CASE
    {
        const char* pszWhat;
        uint32_t nCode;
        int nMode;
        int nSpeed;
        int nLowSpec;
        int bVisible;
        bool bKeysOnly;
    };
    const CASE cases[] = {
        {"device 125 at FF x2 decodes key frames only", 125, PLAYMODE_FF, 2, 0, 1, true},
        {"device 125 at PLAY x1 decodes everything", 125, PLAYMODE_PLAY, 1, 0, 1, false},
        {"device 122, low spec, hidden: key frames only", 122, PLAYMODE_PLAY, 1, 1, 0, true},
        {"device 122, low spec, shown: everything", 122, PLAYMODE_PLAY, 1, 1, 1, false},
        {"another recorder at FF x8: everything", 3016, PLAYMODE_FF, 8, 1, 0, false},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        Rig rig(false, c.nCode);
        rig.owner.nLowSpec = c.nLowSpec;
        rig.channel.m_bVisible = c.bVisible;
        rig.channel.m_nMode = c.nMode;
        rig.channel.m_nSpeed = c.nSpeed;
        std::vector<FRAME_DESC> frames;
        std::vector<uint32_t> expected;
        for (size_t i = 0; i < ref.frames.size(); ++i)
        {
            frames.push_back(RefRecord(ref, i, 0, static_cast<uint32_t>(i), 25.0f));
            if (!c.bKeysOnly || ref.frames[i].nType == FRAME_TYPE_I)
                expected.push_back(static_cast<uint32_t>(i));
        }
        EXPECT_EQ(DrawnBefore(rig, frames, RefRecord(ref, 10, 0, 999, 25.0f)), expected);
    }
}

TEST(ChannelDecoding, OnlyVideoFrameTypesReachTheDecoder)
{
    // A key frame's payload under types 0, 4 and 7 must not be decoded: only
    // types 1 and 2 are video.
    const VIDEO_REF ref = LoadVideoRef("h264_352x288");
    ASSERT_FALSE(ref.frames.empty());
    Rig rig;
    Put(rig.channel, RefRecord(ref, 0, 0, 1));
    ASSERT_TRUE(WaitFor([&] { return rig.recorder.HasPictureAt(1); }));
    std::vector<FRAME_DESC> frames;
    for (int nType : {0, 4, 7})
    {
        FRAME_DESC f = RefRecord(ref, 0, 0, 10 + static_cast<uint32_t>(nType));
        f.FrameType = nType;
        frames.push_back(f);
    }
    EXPECT_EQ(DrawnBefore(rig, frames, RefRecord(ref, 10, 0, 99)), std::vector<uint32_t>({1}));
}

TEST(ChannelDecoding, AfterARestartFramesWaitForAKeyFrame)
{
    const VIDEO_REF ref = LoadVideoRef("h264_352x288");
    ASSERT_EQ(ref.frames.size(), 20u);
    Rig rig;
    // Frames 5 to 9 lead up to key frame 10: none of them may be shown.
    std::vector<FRAME_DESC> frames;
    for (size_t i = 5; i < 15; ++i)
        frames.push_back(RefRecord(ref, i, 0, static_cast<uint32_t>(i)));
    EXPECT_EQ(DrawnBefore(rig, frames, RefRecord(ref, 0, 0, 999)), std::vector<uint32_t>({10, 11, 12, 13, 14}));
    rig.channel.Restart_Thread(1);
    EXPECT_EQ(rig.recorder.IdleCount(), 1u);
    const size_t nBefore = rig.recorder.PictureCount();
    frames.clear();
    for (size_t i = 15; i < 20; ++i)
        frames.push_back(RefRecord(ref, i, 0, static_cast<uint32_t>(100 + i)));
    Put(rig.channel, frames[0]);
    Put(rig.channel, RefRecord(ref, 10, 0, 500));
    ASSERT_TRUE(WaitFor([&] { return rig.recorder.HasPictureAt(500); }));
    EXPECT_EQ(rig.recorder.PictureCount(), nBefore + 1) << "the frame before the key frame is dropped";
}

// ---------------------------------------------------------------------------
// Steps, pauses and sound

TEST(ChannelSteps, OneStepShowsOnePictureWhateverLiesBetween)
{
    const VIDEO_REF ref = LoadVideoRef("h264_352x288");
    ASSERT_EQ(ref.frames.size(), 20u);
    Rig rig;
    rig.channel.m_nMode = PLAYMODE_STEPF;
    const std::vector<uint8_t> sound(320, ALAW_264);
    // Key frame 0, then other frames, each behind an audio record; the ring
    // holds two pairs, so each step makes room for the next.
    const auto PutPair = [&](uint32_t i)
    {
        Put(rig.channel, Record(sound.data(), 320, FRAME_TYPE_AUDIO, 0, 100 + i));
        Put(rig.channel, RefRecord(ref, i, 0, i));
    };
    PutPair(0);
    PutPair(1);
    for (uint32_t nStep = 1; nStep <= 3; ++nStep)
    {
        rig.channel.Set_StepEvent();
        ASSERT_TRUE(WaitFor([&] { return rig.recorder.PictureCount() >= nStep; })) << "step " << nStep;
        // Parked again with a frame still in the ring: nothing more is shown.
        // The thread wakes once more for the step it has just shown before it
        // parks; a step asked before then would be taken as that one.
        ASSERT_TRUE(WaitFor([&] { return rig.channel.Is_Waiting() && !rig.channel.Is_StepPending(); }));
        const std::vector<DRAWN> pictures = rig.recorder.Pictures();
        ASSERT_EQ(pictures.size(), nStep);
        EXPECT_EQ(pictures.back().desc.Time, nStep - 1);
        PutPair(nStep + 1);
    }
}

TEST(ChannelSteps, APausedChannelWithNothingToShowSleeps)
{
    // A step event left set (a step that found no frame) must not wake the
    // thread again and again while the ring is empty; a frame still wakes it.
    const VIDEO_REF ref = LoadVideoRef("h264_352x288");
    ASSERT_FALSE(ref.frames.empty());
    Rig rig;
    rig.channel.m_nMode = PLAYMODE_PAUSE;
    rig.channel.Set_StepEvent();
    ASSERT_TRUE(WaitFor([&] { return rig.channel.Is_Idle() && rig.channel.Is_Waiting(); }));
    const uint32_t nTurns = rig.channel.Get_Turns();
    // A thread that turns every 15 ms would pass this many turns at once.
    EXPECT_FALSE(WaitFor([&] { return rig.channel.Get_Turns() > nTurns + 5; }, 500))
        << "the parked thread keeps turning";
    Put(rig.channel, RefRecord(ref, 0, 0, 7));
    EXPECT_TRUE(WaitFor([&] { return rig.recorder.HasPictureAt(7); }));
}

TEST(ChannelSound, OnlyTheFullSizeChannelIsHeard)
{
    const VIDEO_REF ref = LoadVideoRef("h264_352x288");
    ASSERT_FALSE(ref.frames.empty());
    const std::vector<uint8_t> sound(320, ALAW_264);
    for (int bFullSize : {0, 1})
    {
        SCOPED_TRACE(bFullSize ? "full size" : "normal size");
        CScriptedWaveDevice device;
        CAudio audio(&device);
        audio.Init(20, ALAW_DEVICE_CODE);
        ASSERT_EQ(audio.Open(), 1);
        audio.SetDevice(ALAW_DEVICE_CODE);
        Rig rig;
        rig.owner.pAudio = &audio;
        rig.channel.Set_FullSize(bFullSize);
        // A key frame first: before it the channel drops everything.
        Put(rig.channel, RefRecord(ref, 0, 0, 1));
        ASSERT_TRUE(WaitFor([&] { return rig.recorder.HasPictureAt(1); }));
        DrawnBefore(rig, {Record(sound.data(), 320, FRAME_TYPE_AUDIO, 0, 2)}, RefRecord(ref, 10, 0, 3));
        const uint8_t* pRing = audio.GetRing();
        const bool bSound = std::any_of(pRing, pRing + HD_AUDIO_RING_SIZE, [](uint8_t b) { return b != 0; });
        EXPECT_EQ(bSound, bFullSize == 1);
        audio.Close();
    }
}

// ---------------------------------------------------------------------------
// Full size

TEST(ChannelFullSize, APausedChannelRedrawsItsPictureAtOnce)
{
    const VIDEO_REF ref = LoadVideoRef("h264_1920x1080");
    ASSERT_FALSE(ref.frames.empty());
    Rig rig;
    rig.channel.m_nMode = PLAYMODE_PAUSE;
    Put(rig.channel, RefRecord(ref, 0, 2, 5));
    ASSERT_TRUE(WaitFor([&] { return rig.recorder.PictureCount() == 1; }));
    EXPECT_EQ(rig.recorder.Pictures()[0].desc.Width, 640);

    rig.channel.Set_FullSize(1);
    std::vector<DRAWN> pictures = rig.recorder.Pictures();
    ASSERT_EQ(pictures.size(), 2u) << "drawn again by the call itself";
    EXPECT_EQ(pictures[1].dwThread, ::GetCurrentThreadId());
    EXPECT_EQ(pictures[1].desc.Width, 1920);
    EXPECT_EQ(pictures[1].desc.Height, 1080);
    EXPECT_EQ(pictures[1].desc.DataLength, RowBytes(1920) * 1080);
    EXPECT_EQ(pictures[1].desc.Time, 5u);
    EXPECT_EQ(pictures[1].nHash, Fnv1a(ref.yuyv.data(), 1920 * 2 * 1080));

    rig.channel.Set_FullSize(1);
    rig.channel.Set_FullSize(0);
    EXPECT_EQ(rig.recorder.PictureCount(), 2u) << "no change, or back to normal size: nothing drawn";

    // Playing, going full size waits for the next picture.
    rig.channel.m_nMode = PLAYMODE_PLAY;
    rig.channel.Set_FullSize(1);
    EXPECT_EQ(rig.recorder.PictureCount(), 2u);
    Put(rig.channel, RefRecord(ref, 1, 2, 6));
    ASSERT_TRUE(WaitFor([&] { return rig.recorder.HasPictureAt(6); }));
    EXPECT_EQ(rig.recorder.Pictures().back().desc.Width, 1920);
}

TEST(ChannelFullSize, SwitchingWhileTheThreadDecodesNeverTearsAPicture)
{
    // The engine's thread keeps the ring full while this thread switches the
    // paused channel between the sizes. Every picture drawn, by either
    // thread, must be a whole reference picture or a whole 640 x 360 one.
    const VIDEO_REF ref = LoadVideoRef("h264_352x288");
    ASSERT_EQ(ref.frames.size(), 20u);
    std::set<uint64_t> references;
    for (size_t i = 0; i < ref.frames.size(); ++i)
        references.insert(Fnv1a(ref.yuyv.data() + ref.YuyvOffset(i), 352 * 2 * 288));
    Rig rig;
    rig.channel.m_nMode = PLAYMODE_PAUSE;
    std::atomic<bool> bStop {false};
    std::thread feeder(
        [&]
        {
            for (uint32_t n = 0; !bStop; ++n)
            {
                const FRAME_DESC f = RefRecord(ref, n % 20, 0, n);
                while (!bStop && rig.channel.Put_Frame(f) == CHANNEL_PUT_FULL)
                    ::Sleep(1);
            }
        });
    for (int i = 0; i < 200; ++i)
    {
        rig.channel.Set_FullSize(i % 2 == 0);
        if (i % 20 == 0)
        {
            const size_t nCount = rig.recorder.PictureCount();
            ASSERT_TRUE(WaitFor([&] { return rig.recorder.PictureCount() > nCount; }));
        }
    }
    bStop = true;
    feeder.join();
    for (const DRAWN& d : rig.recorder.Pictures())
    {
        if (d.desc.Width == 640)
            EXPECT_EQ(d.desc.Height, 360);
        else
            EXPECT_EQ(references.count(d.nHash), 1u) << "picture of " << d.desc.Time << " is no reference picture";
    }
}

TEST(ChannelFullSize, ThePictureIsNotRefilledWhileTheTileHoldsItsLock)
{
    const VIDEO_REF ref = LoadVideoRef("h264_352x288");
    ASSERT_FALSE(ref.frames.empty());
    Rig rig;
    Put(rig.channel, RefRecord(ref, 0, 0, 1));
    ASSERT_TRUE(WaitFor([&] { return rig.recorder.HasPictureAt(1); }));
    const PICTURE_DESC* pPicture = rig.recorder.LastPicture();
    ASSERT_NE(pPicture, nullptr);
    {
        // As the tile's paint handler does while it draws the last picture.
        CSingleLock lock(rig.channel.Get_PictureLock());
        Put(rig.channel, RefRecord(ref, 10, 0, 2));
        EXPECT_FALSE(WaitFor([&] { return pPicture->Time != 1; }, 300)) << "refilled under the tile";
    }
    EXPECT_TRUE(WaitFor([&] { return rig.recorder.HasPictureAt(2); }));
}

// ---------------------------------------------------------------------------
// Restarts and channels that cannot work

// A decode thread held in a draw (a tile waiting on the window system): the
// restart gives up on it after its bound and says so, starts no second
// thread and resets nothing under it; the channel takes no frames until a
// later restart finds the thread ended.
TEST(ChannelRestart, ALateThreadIsLeftToEndAndNoSecondStarts)
{
    const VIDEO_REF ref = LoadVideoRef("h264_352x288");
    ASSERT_FALSE(ref.frames.empty());
    COutputCapture output;
    Rig rig;
    rig.recorder.Hold();
    Put(rig.channel, RefRecord(ref, 0, 0, 1));
    ASSERT_TRUE(WaitFor([&] { return rig.recorder.Inside() == 1; }));
    std::atomic<bool> bRestarted {false};
    std::thread restarter(
        [&]
        {
            rig.channel.Restart_Thread(0);
            bRestarted = true;
        });
    const bool bReturned = WaitFor([&] { return bRestarted.load(); });
    if (!bReturned)
        rig.recorder.Release();
    restarter.join();
    ASSERT_TRUE(bReturned) << "the restart waited for the held draw";
    EXPECT_TRUE(output.HasDebugLine(LATE_STOP_LINE));
    EXPECT_TRUE(rig.channel.Is_ThreadLate());
    EXPECT_EQ(rig.channel.Get_ThreadStarts(), 1u);
    // A full ring would hold the engine's reader, and every other channel, on it.
    EXPECT_EQ(rig.channel.Put_Frame(RefRecord(ref, 1, 0, 2)), CHANNEL_PUT_DROPPED);

    rig.recorder.Release();
    ASSERT_TRUE(WaitFor([&] { return rig.channel.Get_ThreadsRunning() == 0; }));
    rig.channel.Restart_Thread(0);
    EXPECT_FALSE(rig.channel.Is_ThreadLate());
    EXPECT_EQ(rig.channel.Get_ThreadStarts(), 2u);
    EXPECT_EQ(rig.channel.Get_MostThreadsRunning(), 1);
    Put(rig.channel, RefRecord(ref, 10, 0, 3));
    EXPECT_TRUE(WaitFor([&] { return rig.recorder.HasPictureAt(3); }));
}

// A channel destroyed while its decode thread is held in a draw cannot free
// what the thread uses, and waiting for it could last for ever: after its
// bound the process ends with the code of a thread left running. The channel
// goes on a thread of its own, so that a destruction that waits on ends the
// test's child with another code.
UINT __cdecl DestroyRig(LPVOID pParam)
{
    delete static_cast<Rig*>(pParam);
    return 0;
}

TEST(ChannelTeardownDeathTest, AChannelWhoseThreadIsHeldEndsTheProcessInsteadOfWaiting)
{
    EXPECT_EXIT(
        {
            const VIDEO_REF ref = LoadVideoRef("h264_352x288");
            auto pRig = std::make_unique<Rig>();
            pRig->recorder.Hold();
            Put(pRig->channel, RefRecord(ref, 0, 0, 1));
            if (!WaitFor([&] { return pRig->recorder.Inside() == 1; }))
                ::_exit(5);
            CWinThread* pDestroyer = AfxBeginJoinableThread(DestroyRig, pRig.release());
            ::_exit(AfxWaitForThreadEnd(pDestroyer->m_hThread, 60000) ? 0 : 4);
        },
        ::testing::ExitedWithCode(AFX_THREADS_LEFT_EXIT_CODE), "");
}

TEST(ChannelRestart, RestartsWhileDecodingLeaveOneThread)
{
    const VIDEO_REF ref = LoadVideoRef("h264_352x288");
    ASSERT_EQ(ref.frames.size(), 20u);
    Rig rig;
    constexpr int RESTARTS = 60;
    uint32_t nTime = 0;
    for (int i = 0; i < RESTARTS; ++i)
    {
        rig.channel.Set_FullSize(i % 3 == 0);
        rig.channel.m_pfnDrawFrame = i % 7 == 3 ? nullptr : rig.channel.m_pfnDrawFrame.load();
        for (size_t n = static_cast<size_t>(i % 4); n < 10; n += 2)
        {
            const FRAME_DESC f = RefRecord(ref, n, 0, ++nTime);
            if (rig.channel.Put_Frame(f) == CHANNEL_PUT_FULL)
                break;
        }
        if (!rig.channel.m_pfnDrawFrame.load())
            rig.recorder.Attach(rig.channel);
        rig.channel.Restart_Thread(i % 2);
        ASSERT_LE(rig.channel.Get_ThreadsRunning(), 1);
    }
    EXPECT_EQ(rig.channel.Get_ThreadStarts(), static_cast<uint32_t>(RESTARTS + 1));
    EXPECT_EQ(rig.channel.Get_MostThreadsRunning(), 1);
    EXPECT_EQ(rig.recorder.IdleCount(), static_cast<size_t>(RESTARTS / 2));
    Put(rig.channel, RefRecord(ref, 0, 0, 100000));
    EXPECT_TRUE(WaitFor([&] { return rig.recorder.HasPictureAt(100000); }));
}

int g_nAllocationsLeft = 0;
void* FailingAlloc(size_t nSize)
{
    if (g_nAllocationsLeft <= 0)
        return nullptr;
    --g_nAllocationsLeft;
    return std::calloc(1, nSize);
}

TEST(ChannelUnusable, FramesAreDroppedWhenMemoryFailed)
{
    // Allocations in order: the slot array, five records, five payload blocks.
    const VIDEO_REF ref = LoadVideoRef("h264_352x288");
    ASSERT_FALSE(ref.frames.empty());
    for (int nGiven : {0, 1, 3, 6, 10})
    {
        SCOPED_TRACE(nGiven);
        g_nAllocationsLeft = nGiven;
        FakeOwner owner;
        DrawRecorder recorder;
        CChannelCtrl channel(&owner, FailingAlloc);
        recorder.Attach(channel);
        EXPECT_FALSE(channel.Is_Usable());
        EXPECT_EQ(channel.Get_ThreadStarts(), 0u);
        EXPECT_EQ(channel.Put_Frame(RefRecord(ref, 0, 0, 1)), CHANNEL_PUT_DROPPED);
        EXPECT_EQ(channel.Restart_Thread(1), 1);
        channel.Set_FullSize(1);
        channel.Set_StepEvent();
        EXPECT_EQ(channel.Get_ThreadStarts(), 0u);
    }
    g_nAllocationsLeft = 11;
    CChannelCtrl channel(nullptr, FailingAlloc);
    EXPECT_TRUE(channel.Is_Usable()) << "eleven blocks are all a channel needs";
    FRAME_DESC f = RefRecord(ref, 0, HD_MAX_CHANNELS, 1);
    EXPECT_EQ(channel.Put_Frame(f), CHANNEL_PUT_DROPPED) << "channel number out of range";
    f.Channel = 0;
    f.pData = nullptr;
    EXPECT_EQ(channel.Put_Frame(f), CHANNEL_PUT_DROPPED) << "no payload";
}

} // namespace
