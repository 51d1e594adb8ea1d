// The export workers on the reference H.264 stream (20 pictures of 352x288,
// key frames 0 and 10) and the thread base under them, writing through the
// project's compressor; the host's ffprobe and ffmpeg read the files back.
#include "tessaly_hd/avi_export/avi_channel.h"
#include "tessaly_hd/avi_export/avi_channel_poster.h"

#include "tests/support/video_refs.h"
#include "tests/support/window_wait.h"
#include "tests/tessaly_hd/avi_export/avi_test_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace
{

using namespace avi_test_files;

constexpr uint32_t kBase = 1700000000;
constexpr int kChannel = 5;

struct EVENT
{
    int nEvent;
    int nParam;
    INT_PTR nValue;
    std::wstring path;
    bool operator==(const EVENT& other) const
    {
        return nEvent == other.nEvent && nParam == other.nParam && nValue == other.nValue && path == other.path;
    }
};

void PrintTo(const EVENT& event, std::ostream* pStream)
{
    *pStream << "{" << event.nEvent << ", " << event.nParam << ", " << event.nValue << ", "
             << std::string(event.path.begin(), event.path.end()) << "}";
}

// Keeps the events of a worker; called on the worker's thread.
class CEventLog : public AVIChannel_CallBack
{
public:
    int OnChannelEvent(int nEvent, int nParam, INT_PTR nValue) override
    {
        EVENT event {nEvent, nParam, nValue, L""};
        if (nEvent == AVICH_EVENT_FILE_CREATED)
        {
            event.path = reinterpret_cast<const wchar_t*>(nValue);
            event.nValue = 0;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(event);
        return 0;
    }
    std::vector<EVENT> Events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    bool IsDone()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_events.empty() && m_events.back().nEvent == AVICH_EVENT_CHANNEL_DONE;
    }

private:
    std::mutex m_mutex;
    std::vector<EVENT> m_events;
};

AVI_SETTINGS ChannelSettings(const std::string& pattern)
{
    AVI_SETTINGS settings;
    AviSettingsDefaults(settings);
    settings.Codec = mmioFOURCC('M', 'S', 'V', 'C');
    ::lstrcpynW(settings.OutputPath, WindowsPath(pattern).c_str(), AVI_PATH_SIZE);
    settings.ChannelIndex = kChannel;
    settings.StartTime = kBase;
    settings.EndTime = kBase + 100;
    return settings;
}

void NoPump() {}

class AviChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(Folder().hostPath.empty()) << "VIEWER_TEST_DATA is not set";
        m_ref = LoadVideoRef("h264_352x288");
        ASSERT_EQ(20u, m_ref.frames.size());
    }

    // Hands one slot to the worker, waiting while its ring is full.
    static bool Put(CAVIChannel& channel, int32_t nType, uint32_t nTime, int32_t nFps, const uint8_t* pData,
                    int32_t nSize)
    {
        const AVI_SLOT_HEADER header {nType, nTime, nSize, nFps};
        return window_wait::WaitFor(
            [&] { return channel.PutFrame(header, pData, static_cast<uint32_t>(nSize)) == AVI_PUT_OK; },
            [] { ::Sleep(2); });
    }

    bool PutPicture(CAVIChannel& channel, size_t nFrame, uint32_t nTime, int32_t nFps = 10)
    {
        const VIDEO_REF_FRAME& frame = m_ref.frames[nFrame];
        return Put(channel, frame.nType == 1 ? AVI_SLOT_I_FRAME : AVI_SLOT_P_FRAME, nTime, nFps,
                   m_ref.payloads.data() + frame.nOffset, frame.nLength);
    }

    // Sends a frame past the end time and waits for the worker to report
    // its end.
    bool FinishRun(CAVIChannel& channel, CEventLog& log, uint32_t nEndTime)
    {
        return PutPicture(channel, 11, nEndTime + 1) && window_wait::WaitFor([&] { return log.IsDone(); }, NoPump);
    }

    VIDEO_REF m_ref;
};

// ---------------------------------------------------------------------------
// One run: from the first key frame at or after the start, to the first frame
// after the end.

TEST_F(AviChannelTest, RunWritesFromTheFirstKeyFrameInTheWindow)
{
    CEventLog log;
    CAVIChannel channel;
    AVI_SETTINGS settings = ChannelSettings("window_%d.avi");
    settings.StartTime = kBase + 1;
    settings.EndTime = kBase + 3;
    FreshPath("window_1.avi");
    ASSERT_EQ(0, channel.Start(&settings, &log, 0));
    // Before the start: the first key frame and its pictures are skipped,
    // and so is sound before the first picture.
    for (size_t i = 0; i < 10; ++i)
        ASSERT_TRUE(PutPicture(channel, i, kBase));
    const uint8_t sound[164] = {};
    ASSERT_TRUE(Put(channel, AVI_SLOT_AUDIO, kBase + 1, 0, sound, sizeof(sound)));
    // In the window: P frames before the key frame are skipped too. The
    // recording names no frame rate: 30 frames per second.
    ASSERT_TRUE(PutPicture(channel, 5, kBase + 1, 0));
    for (size_t i = 10; i < 20; ++i)
        ASSERT_TRUE(PutPicture(channel, i, kBase + 1, 0));
    ASSERT_TRUE(FinishRun(channel, log, settings.EndTime));
    channel.Stop();

    const std::vector<EVENT> expected = {
        {AVICH_EVENT_FILE_CREATED, 0, 0, WindowsPath("window_1.avi")},
        {AVICH_EVENT_CHANNEL_DONE, kChannel, 0, L""},
    };
    EXPECT_EQ(expected, log.Events());
    std::vector<int64_t> places;
    for (int64_t i = 0; i < 10; ++i)
        places.push_back(i);
    EXPECT_EQ(places, VideoPlaces("window_1.avi"));
    EXPECT_EQ("30/1", VideoRate("window_1.avi"));
    // "DEFAULT" size: the decoded picture's.
    EXPECT_EQ(352u * 288u * 4u, FirstPicture("window_1.avi").size());
    EXPECT_EQ(std::vector<std::string> {"video"}, StreamKinds("window_1.avi"));
}

TEST_F(AviChannelTest, WorkerWithoutAKeyFrameInTheWindowMakesNoFile)
{
    CEventLog log;
    CAVIChannel channel;
    AVI_SETTINGS settings = ChannelSettings("no_key_%d.avi");
    FreshPath("no_key_1.avi");
    ASSERT_EQ(0, channel.Start(&settings, &log, 0));
    for (size_t i = 1; i < 10; ++i)
        ASSERT_TRUE(PutPicture(channel, i, kBase));
    ASSERT_TRUE(FinishRun(channel, log, settings.EndTime));
    channel.Stop();
    EXPECT_EQ((std::vector<EVENT> {{AVICH_EVENT_CHANNEL_DONE, kChannel, 0, L""}}), log.Events());
    EXPECT_FALSE(Exists("no_key_1.avi"));
}

// ---------------------------------------------------------------------------
// Stopping: waits for the thread, which closes its file as a valid AVI.

TEST_F(AviChannelTest, StopMidRunEndsTheThreadsAndLeavesValidFiles)
{
    // Four workers at once, as many as one export runs: their files are made
    // and closed one at a time under the AVI lock.
    constexpr int kWorkers = 4;
    CEventLog logs[kWorkers];
    CAVIChannel channels[kWorkers];
    for (int w = 0; w < kWorkers; ++w)
    {
        AVI_SETTINGS settings = ChannelSettings("stop" + std::to_string(w) + "_%d.avi");
        settings.ChannelIndex = w;
        FreshPath("stop" + std::to_string(w) + "_1.avi");
        ASSERT_EQ(0, channels[w].Start(&settings, &logs[w], 0));
    }
    for (size_t i = 0; i < 20; ++i)
        for (int w = 0; w < kWorkers; ++w)
            ASSERT_TRUE(PutPicture(channels[w], i, kBase + static_cast<uint32_t>(i / 10)));
    for (int w = 0; w < kWorkers; ++w)
    {
        SCOPED_TRACE("worker " + std::to_string(w));
        channels[w].Stop();
        // The worker reported its end before Stop came back.
        EXPECT_TRUE(logs[w].IsDone());
        EXPECT_FALSE(channels[w].IsRunning());
    }
    for (int w = 0; w < kWorkers; ++w)
    {
        SCOPED_TRACE("worker " + std::to_string(w));
        bool bOk = false;
        const std::vector<int64_t> places = VideoPlaces("stop" + std::to_string(w) + "_1.avi", &bOk);
        EXPECT_TRUE(bOk) << "the file is not a valid AVI file";
        EXPECT_FALSE(places.empty());
        EXPECT_LE(places.size(), 20u);
    }
}

// ---------------------------------------------------------------------------
// Parts: the frame that finds more than the limit written opens the next
// part if it is a picture (with its own frame rate) and is dropped if it is
// sound. Sound and its silence count toward the limit.

TEST_F(AviChannelTest, PartsSplitAtTheSizeLimit)
{
    CEventLog log;
    CAVIChannel channel;
    AVI_SETTINGS settings = ChannelSettings("part_%d.avi");
    settings.Flags |= AVI_FLAG_AUDIO;
    // Pictures of 8x8 take well under 100 bytes; a second of sound 16000.
    settings.Width = 8;
    settings.Height = 8;
    for (int i = 1; i <= 4; ++i)
        FreshPath("part_" + std::to_string(i) + ".avi");
    channel.SetSplitSize(2000);
    ASSERT_EQ(0, channel.Start(&settings, &log, 0));
    const uint8_t sound[164] = {};
    auto putSound = [&](uint32_t nTime) { return Put(channel, AVI_SLOT_AUDIO, nTime, 0, sound, sizeof(sound)); };
    // Part 1: a picture, 640 bytes of sound, then a second of silence and
    // 640 more: past the limit.
    ASSERT_TRUE(PutPicture(channel, 0, kBase, 10));
    ASSERT_TRUE(putSound(kBase));
    ASSERT_TRUE(putSound(kBase + 1));
    // Part 2: opened by the next picture; five seconds of silence pass the
    // limit again, so the sound after them is dropped.
    ASSERT_TRUE(PutPicture(channel, 1, kBase, 12));
    ASSERT_TRUE(putSound(kBase));
    ASSERT_TRUE(putSound(kBase + 5));
    ASSERT_TRUE(putSound(kBase + 5));
    // Part 3: two pictures and sound, within the limit.
    ASSERT_TRUE(PutPicture(channel, 2, kBase, 15));
    ASSERT_TRUE(putSound(kBase));
    ASSERT_TRUE(PutPicture(channel, 3, kBase, 25));
    ASSERT_TRUE(FinishRun(channel, log, settings.EndTime));
    channel.Stop();

    std::vector<EVENT> expected;
    for (int i = 1; i <= 3; ++i)
        expected.push_back({AVICH_EVENT_FILE_CREATED, 0, 0, WindowsPath("part_" + std::to_string(i) + ".avi")});
    expected.push_back({AVICH_EVENT_CHANNEL_DONE, kChannel, 0, L""});
    EXPECT_EQ(expected, log.Events());
    struct PART
    {
        std::vector<int64_t> places;
        const char* pszRate;
        int64_t nAudioBytes;
    };
    const PART parts[] = {
        {{0}, "10/1", 640 + 16000 + 640},
        {{0}, "12/1", 640 + 5 * 16000 + 640},
        {{0, 1}, "15/1", 640},
    };
    for (int i = 1; i <= 3; ++i)
    {
        SCOPED_TRACE("part " + std::to_string(i));
        const std::string name = "part_" + std::to_string(i) + ".avi";
        EXPECT_EQ(parts[i - 1].places, VideoPlaces(name));
        EXPECT_EQ(parts[i - 1].pszRate, VideoRate(name));
        EXPECT_EQ(parts[i - 1].nAudioBytes, AudioBytes(name));
    }
    EXPECT_FALSE(Exists("part_4.avi"));
}

// ---------------------------------------------------------------------------
// Sound: A-law of any length, ADPCM blocks whole, and nothing of a frame the
// decoder refuses.

TEST_F(AviChannelTest, SoundFramesDecodeWholeAndBadOnesAreDropped)
{
    struct SOUND_CASE
    {
        const char* pszName;
        int32_t nCodec;
        std::vector<int> sizes;
        int64_t nAudioBytes;
    };
    const SOUND_CASE cases[] = {
        // 600 codes are more than 512: still all of them.
        {"alaw", AVI_AUDIO_ALAW, {160, 600, 0}, 2 * (160 + 600)},
        // A slot shorter than a 164-byte block is not decoded.
        {"adpcm", AVI_AUDIO_ADPCM, {164, 100, 0}, 640},
    };
    std::vector<uint8_t> sound(1000, 0x55);
    for (const SOUND_CASE& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CEventLog log;
        CAVIChannel channel;
        AVI_SETTINGS settings = ChannelSettings(std::string("sound_") + c.pszName + "_%d.avi");
        settings.Flags |= AVI_FLAG_AUDIO;
        settings.AudioCodec = c.nCodec;
        const std::string name = std::string("sound_") + c.pszName + "_1.avi";
        FreshPath(name);
        ASSERT_EQ(0, channel.Start(&settings, &log, 1));
        ASSERT_TRUE(PutPicture(channel, 0, kBase));
        for (int nSize : c.sizes)
            ASSERT_TRUE(Put(channel, AVI_SLOT_AUDIO, kBase, 10, sound.data(), nSize));
        ASSERT_TRUE(FinishRun(channel, log, settings.EndTime));
        channel.Stop();
        EXPECT_EQ(c.nAudioBytes, AudioBytes(name));
    }
}

TEST_F(AviChannelTest, PutFrameRefusesSizesBeyondWhatWasRead)
{
    CEventLog log;
    CAVIChannel channel;
    AVI_SETTINGS settings = ChannelSettings("refuse_%d.avi");
    const std::vector<uint8_t> payload(16, 0);
    // No ring before Start.
    EXPECT_EQ(AVI_PUT_REFUSED, channel.PutFrame({AVI_SLOT_P_FRAME, kBase, 16, 10}, payload.data(), 16));
    ASSERT_EQ(0, channel.Start(&settings, &log, 0));
    struct REFUSAL
    {
        int32_t nSize;
        uint32_t nRead;
    };
    const REFUSAL refusals[] = {{17, 16}, {-1, 16}, {static_cast<int32_t>(AVI_SLOT_PAYLOAD_SIZE) + 1, 0xFFFFFFFFu}};
    for (const REFUSAL& refusal : refusals)
        EXPECT_EQ(AVI_PUT_REFUSED,
                  channel.PutFrame({AVI_SLOT_P_FRAME, kBase, refusal.nSize, 10}, payload.data(), refusal.nRead))
            << refusal.nSize;
    EXPECT_TRUE(channel.HasWrittenAll());
    channel.Stop();
}

// ---------------------------------------------------------------------------
// A file that cannot be made: the error, then the end; nothing left behind.

TEST_F(AviChannelTest, FailedCreateReportsTheErrorThenTheEndAndRemovesTheFile)
{
    CEventLog log;
    CAVIChannel channel;
    AVI_SETTINGS settings = ChannelSettings("no_codec_%d.avi");
    settings.Codec = mmioFOURCC('n', 'o', 'n', 'e');
    FreshPath("no_codec_1.avi");
    const long nInits = AviInitCount();
    ASSERT_EQ(0, channel.Start(&settings, &log, 0));
    ASSERT_TRUE(PutPicture(channel, 0, kBase));
    ASSERT_TRUE(window_wait::WaitFor([&] { return log.IsDone(); }, NoPump));
    channel.Stop();
    const std::vector<EVENT> expected = {
        {AVICH_EVENT_ERROR, 0, AVI_ERR_CODEC, L""},
        {AVICH_EVENT_CHANNEL_DONE, kChannel, 0, L""},
    };
    EXPECT_EQ(expected, log.Events());
    EXPECT_FALSE(Exists("no_codec_1.avi"));
    EXPECT_EQ(nInits, AviInitCount());
}

// ---------------------------------------------------------------------------
// A pattern is text: '%' in folder or backup names comes out as it is.

TEST_F(AviChannelTest, PatternTakesThePartNumberOnlyInItsLastPlaceholder)
{
    CEventLog log;
    CAVIChannel channel;
    AVI_SETTINGS settings = ChannelSettings("100%s_%n_%d.avi");
    ASSERT_EQ(0, channel.Start(&settings, &log, 0));
    EXPECT_EQ(WindowsPath("100%s_%n_1.avi"), std::wstring(channel.GetOutputPath()));
    channel.Stop();

    // No placeholder, or a name too long for the path field: nothing runs.
    const std::string tooLong = std::string(AVI_PATH_SIZE, 'a') + "_%d.avi";
    for (const std::string& pattern : {std::string("no_placeholder.avi"), tooLong})
    {
        AVI_SETTINGS bad = ChannelSettings("x");
        ::lstrcpynW(bad.OutputPath, (std::wstring(pattern.begin(), pattern.end())).c_str(), AVI_PATH_SIZE);
        EXPECT_EQ(-1, channel.Start(&bad, &log, 0));
        EXPECT_FALSE(channel.IsRunning());
    }
}

// ---------------------------------------------------------------------------
// The posting callback: the worker never waits on the owner window.

std::vector<EVENT>* s_pReceived = nullptr;

LRESULT CALLBACK OwnerWindowProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    if (nMessage == WM_AVI_CHANNEL_EVENT)
    {
        const std::unique_ptr<AVI_CHANNEL_EVENT> pEvent = CAVIChannelPoster::Take(lParam);
        s_pReceived->push_back({pEvent->nEvent, pEvent->nParam, pEvent->nValue, pEvent->szPath});
        return 0;
    }
    return ::DefWindowProcW(hWnd, nMessage, wParam, lParam);
}

TEST_F(AviChannelTest, PosterHandsEventsToTheOwnerWindowsThread)
{
    std::vector<EVENT> received;
    s_pReceived = &received;
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = OwnerWindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"HdAviTestOwner";
    ::RegisterClassW(&windowClass);
    HWND hOwner = ::CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    windowClass.hInstance, nullptr);
    ASSERT_NE(nullptr, hOwner);
    {
        CAVIChannelPoster poster(hOwner);
        CAVIChannel channel;
        AVI_SETTINGS settings = ChannelSettings("posted_%d.avi");
        FreshPath("posted_1.avi");
        ASSERT_EQ(0, channel.Start(&settings, &poster, 0));
        ASSERT_TRUE(PutPicture(channel, 0, kBase));
        ASSERT_TRUE(PutPicture(channel, 11, settings.EndTime + 1));
        // The owner's thread handles no message until the worker has ended.
        EXPECT_TRUE(window_wait::WaitFor([&] { return !channel.IsRunning(); }, NoPump));
        EXPECT_TRUE(received.empty());
        channel.Stop();
    }
    window_wait::WaitFor([&] { return received.size() >= 2; });
    const std::vector<EVENT> expected = {
        {AVICH_EVENT_FILE_CREATED, 0, 0, WindowsPath("posted_1.avi")},
        {AVICH_EVENT_CHANNEL_DONE, kChannel, 0, L""},
    };
    EXPECT_EQ(expected, received);
    // An owner that is gone takes nothing: the record is not lost in a queue.
    ::DestroyWindow(hOwner);
    CAVIChannelPoster orphan(hOwner);
    EXPECT_EQ(-1, orphan.OnChannelEvent(AVICH_EVENT_CHANNEL_DONE, 1, 0));
    ::UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
    s_pReceived = nullptr;
}

// ---------------------------------------------------------------------------
// The thread base: a thread is waited for, never ended by force.

class CSlowThread : public MOD::NS_THREAD::CThreadEx
{
public:
    explicit CSlowThread(HWND hNotify = nullptr) : m_hNotify(hNotify) {}
    ~CSlowThread() { Stop(); }
    int Run() override
    {
        ::WaitForSingleObject(m_hStopEvent, INFINITE);
        // Longer than Stop's bounded wait of 500 ms.
        ::Sleep(900);
        if (m_hNotify)
            ::SendMessageW(m_hNotify, WM_NULL, 0, 0);
        m_bFinished = true;
        return 7;
    }
    std::atomic<bool> m_bFinished {false};

private:
    HWND m_hNotify;
};

TEST(AviThreadEx, StopWaitsUntilTheThreadHasEnded)
{
    // The thread also sends a message to a window of the stopping thread:
    // the stop serves it instead of deadlocking.
    HWND hWindow = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, hWindow);
    for (int nStopWait = 0; nStopWait < 2; ++nStopWait)
    {
        SCOPED_TRACE(nStopWait ? "StopWait" : "Stop");
        CSlowThread thread(hWindow);
        ASSERT_EQ(0, thread.Start());
        EXPECT_TRUE(thread.IsRunning());
        EXPECT_EQ(0, nStopWait ? thread.StopWait() : thread.Stop());
        EXPECT_TRUE(thread.m_bFinished);
        EXPECT_FALSE(thread.IsRunning());
        // Started again with fresh events.
        ASSERT_EQ(0, thread.Start());
        EXPECT_NE(0, thread.Signal());
        EXPECT_NE(0, thread.ResetSignal());
    }
    ::DestroyWindow(hWindow);
}

TEST(AviThreadEx, CallsWithoutAThreadOrEvents)
{
    CSlowThread thread;
    EXPECT_EQ(-1, thread.StopWait());
    EXPECT_EQ(-1, thread.Signal());
    EXPECT_EQ(-1, thread.ResetSignal());
    EXPECT_EQ(0, thread.Stop());
    EXPECT_EQ(1u, MOD::NS_THREAD::CThreadEx::ThreadProc(nullptr));
}

} // namespace
