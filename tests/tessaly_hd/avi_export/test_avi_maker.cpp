// The AVI maker through Wine's AVIFile and the project's compressor (handler
// MSVC, installed in the test prefix by the test command); the host's
// ffprobe and ffmpeg read the files back.
#include "tessaly_hd/avi_export/avi_maker.h"

#include "tests/support/avi_header.h"
#include "tests/support/window_wait.h"
#include "tests/tessaly_hd/avi_export/avi_test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using namespace avi_test_files;

constexpr uint32_t kBase = 1700000000; // a recorder second of an ordinary recording
constexpr uint32_t kMsvc = mmioFOURCC('M', 'S', 'V', 'C');
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kSecondOfPcm = 16000; // 8 kHz 16-bit mono

AVI_MAKER_SETTINGS Settings(int nFps, uint32_t nFlags = AVI_FLAG_VIDEO, int nWidth = kWidth, int nHeight = kHeight)
{
    AVI_MAKER_SETTINGS settings;
    AviMakerDefaults(settings);
    settings.Fps = nFps;
    settings.Flags = nFlags;
    settings.Codec = kMsvc;
    settings.Width = nWidth;
    settings.Height = nHeight;
    return settings;
}

class AviMakerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(Folder().hostPath.empty()) << "VIEWER_TEST_DATA is not set"; }

    std::vector<uint8_t> m_picture = Picture(kWidth, kHeight, 0x00204060, 0x00204060);
    std::vector<uint8_t> m_sound = std::vector<uint8_t>(kSecondOfPcm, 0x11);
};

// ---------------------------------------------------------------------------
// Placement: a picture's stream place comes from its recorder second.

struct PLACEMENT_CASE
{
    const char* pszName;
    int nFps;
    std::vector<int> seconds; // of each picture, after the base second
    std::vector<int64_t> places;
    const char* pszRate;
};

const PLACEMENT_CASE kPlacementCases[] = {
    // A pause of 5 s at 30 fps: gap 149, kept as empty places.
    {"five_second_pause_is_kept", 30, {0, 5}, {0, 150}, "30/1"},
    // 6 s: gap 179, cut by whole seconds (5); the next picture follows at
    // once, and the rest of the second (29 places) stays for the next one.
    {"six_second_pause_is_cut", 30, {0, 6, 6}, {0, 1, 30}, "30/1"},
    // After a cut the base moved by 5 s: the second after goes 1 s on.
    {"after_a_cut_places_follow_the_new_base", 30, {0, 6, 7}, {0, 1, 60}, "30/1"},
    // Pictures of one second take consecutive places, more than fps of them
    // spill into the next second's places.
    {"one_second_consecutive", 2, {0, 0, 0, 1}, {0, 1, 2, 3}, "2/1"},
    // A picture before the first one's second is not written.
    {"before_the_base_is_dropped", 30, {0, -1, 1}, {0, 30}, "30/1"},
    // No frame rate in the recording: 30 frames per second, not the system's
    // compression dialog.
    {"rate_zero_is_thirty", 0, {0, 1}, {0, 30}, "30/1"},
};

// Names the case in the test's output instead of its bytes.
void PrintTo(const PLACEMENT_CASE& placement, std::ostream* pStream)
{
    *pStream << placement.pszName;
}

class AviMakerPlacementTest : public AviMakerTest, public ::testing::WithParamInterface<PLACEMENT_CASE>
{
};

TEST_P(AviMakerPlacementTest, PicturesTakeTheirSecondsPlaces)
{
    const PLACEMENT_CASE& placement = GetParam();
    const std::string name = std::string("place_") + placement.pszName + ".avi";
    {
        CAVIMaker maker;
        ASSERT_EQ(0, maker.Create(FreshPath(name).c_str(), Settings(placement.nFps)));
        for (int nSecond : placement.seconds)
            maker.WriteFrame(1, kBase + nSecond, static_cast<int>(m_picture.size()), m_picture.data());
        maker.Close();
    }
    bool bOk = false;
    EXPECT_EQ(placement.places, VideoPlaces(name, &bOk));
    EXPECT_TRUE(bOk);
    EXPECT_EQ(placement.pszRate, VideoRate(name));
    // Wine writes the main header's frame time a thousand times too large.
    const int nFps = placement.nFps > 0 ? placement.nFps : 30;
    EXPECT_EQ(static_cast<uint32_t>((1000000 + nFps / 2) / nFps), AviMainHeaderFrameTime(WindowsPath(name)));
}

INSTANTIATE_TEST_SUITE_P(Cases, AviMakerPlacementTest, ::testing::ValuesIn(kPlacementCases),
                         [](const ::testing::TestParamInfo<PLACEMENT_CASE>& caseInfo)
                         { return std::string(caseInfo.param.pszName); });

// ---------------------------------------------------------------------------
// Audio: appended chunk after chunk, padded with silence to its second, and
// a pause cut out of the sound as it is of the pictures.

struct AUDIO_FRAME
{
    int nKind;   // 1 picture, 2 sound
    int nSecond; // after the base second
    int nBytes;  // of sound
};

struct AUDIO_CASE
{
    const char* pszName;
    BOOL bNoSilence;
    std::vector<AUDIO_FRAME> frames;
    int64_t nAudioBytes; // what the file's audio stream decodes to
    std::vector<int64_t> places;
};

const AUDIO_CASE kAudioCases[] = {
    // Many small chunks of one second, appended one after the other (Wine
    // refuses a write at a sample position past the first chunk).
    {"chunks_are_appended",
     FALSE,
     {{1, 0, 0}, {2, 0, 640}, {2, 0, 640}, {2, 0, 640}, {2, 0, 640}, {2, 0, 640}},
     3200,
     {0}},
    // Sound that starts after several pictures still has its stream (made
    // before the first picture) and is padded from the base second.
    {"sound_after_pictures", FALSE, {{1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 640}}, kSecondOfPcm + 640, {0, 1, 30}},
    // A second without sound is silence.
    {"missing_second_is_silence",
     FALSE,
     {{1, 0, 0}, {2, 0, kSecondOfPcm}, {2, 2, kSecondOfPcm}},
     3 * kSecondOfPcm,
     {0}},
    // Sound of a second after a long pause comes before its picture: the
    // pause is cut, so no silence stands for it.
    {"pause_cut_before_the_picture",
     FALSE,
     {{1, 0, 0}, {2, 0, kSecondOfPcm}, {2, 10, kSecondOfPcm}, {1, 10, 0}},
     2 * kSecondOfPcm,
     {0, 30}},
    {"pause_cut_after_the_picture",
     FALSE,
     {{1, 0, 0}, {2, 0, kSecondOfPcm}, {1, 10, 0}, {2, 10, kSecondOfPcm}},
     2 * kSecondOfPcm,
     {0, 1}},
    // Without silence the chunks follow one another whatever their seconds.
    {"no_silence", TRUE, {{1, 0, 0}, {2, 0, 640}, {2, 3, 640}}, 1280, {0}},
    // Odd bytes of a sample are left out.
    {"half_sample_left_out", FALSE, {{1, 0, 0}, {2, 0, 641}}, 640, {0}},
};

void PrintTo(const AUDIO_CASE& audio, std::ostream* pStream)
{
    *pStream << audio.pszName;
}

class AviMakerAudioTest : public AviMakerTest, public ::testing::WithParamInterface<AUDIO_CASE>
{
};

TEST_P(AviMakerAudioTest, SoundStaysOnTheRecorderSeconds)
{
    const AUDIO_CASE& audio = GetParam();
    const std::string name = std::string("audio_") + audio.pszName + ".avi";
    std::vector<uint8_t> sound(2 * kSecondOfPcm, 0x22);
    {
        CAVIMaker maker;
        maker.SetNoSilence(audio.bNoSilence);
        ASSERT_EQ(0, maker.Create(FreshPath(name).c_str(), Settings(30, AVI_FLAG_VIDEO | AVI_FLAG_AUDIO)));
        for (const AUDIO_FRAME& frame : audio.frames)
        {
            if (frame.nKind == 1)
                EXPECT_EQ(1, maker.WriteFrame(1, kBase + frame.nSecond, static_cast<int>(m_picture.size()),
                                              m_picture.data()));
            else
                EXPECT_EQ(1, maker.WriteFrame(2, kBase + frame.nSecond, frame.nBytes, sound.data()));
        }
        EXPECT_EQ(static_cast<uint64_t>(audio.nAudioBytes / 2), maker.GetAudioSamples());
        maker.Close();
    }
    EXPECT_EQ(audio.nAudioBytes, AudioBytes(name));
    EXPECT_EQ(audio.places, VideoPlaces(name));
}

INSTANTIATE_TEST_SUITE_P(Cases, AviMakerAudioTest, ::testing::ValuesIn(kAudioCases),
                         [](const ::testing::TestParamInfo<AUDIO_CASE>& caseInfo)
                         { return std::string(caseInfo.param.pszName); });

// With "In Audio" ticked a file gets its audio stream with its first audio
// frame: a channel without sound has no track, neither an empty one nor one
// of the silence that stood for a cut pause.
struct SOUNDLESS_CASE
{
    const char* pszName;
    std::vector<AUDIO_FRAME> frames;
    std::vector<std::string> kinds;
    int64_t nAudioBytes; // -1: no audio stream
};

const SOUNDLESS_CASE kSoundlessCases[] = {
    {"pictures_only", {{1, 0, 0}, {1, 1, 0}, {1, 2, 0}}, {"video"}, -1},
    // Two seconds of pictures, a pause of ten cut out, two more seconds.
    {"pictures_with_a_cut_pause", {{1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {1, 12, 0}, {1, 13, 0}}, {"video"}, -1},
    // Sound that comes only after a cut pause has its stream, padded from
    // the start: the picture of second 12 stands at 3 s (the cut took 9 whole
    // seconds out), its sound of second 13 at 4 s.
    {"sound_only_after_a_cut_pause",
     {{1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {1, 12, 0}, {2, 13, kSecondOfPcm}},
     {"video", "audio"},
     5 * kSecondOfPcm},
};

void PrintTo(const SOUNDLESS_CASE& soundless, std::ostream* pStream)
{
    *pStream << soundless.pszName;
}

class AviMakerSoundlessTest : public AviMakerTest, public ::testing::WithParamInterface<SOUNDLESS_CASE>
{
};

TEST_P(AviMakerSoundlessTest, TheAudioStreamComesWithTheFirstAudioFrame)
{
    const SOUNDLESS_CASE& soundless = GetParam();
    const std::string name = std::string("soundless_") + soundless.pszName + ".avi";
    std::vector<uint8_t> sound(kSecondOfPcm, 0x22);
    {
        CAVIMaker maker;
        ASSERT_EQ(0, maker.Create(FreshPath(name).c_str(), Settings(30, AVI_FLAG_VIDEO | AVI_FLAG_AUDIO)));
        for (const AUDIO_FRAME& frame : soundless.frames)
        {
            if (frame.nKind == 1)
                maker.WriteFrame(1, kBase + frame.nSecond, static_cast<int>(m_picture.size()), m_picture.data());
            else
                maker.WriteFrame(2, kBase + frame.nSecond, frame.nBytes, sound.data());
        }
        maker.Close();
    }
    EXPECT_EQ(soundless.kinds, StreamKinds(name));
    EXPECT_EQ(soundless.nAudioBytes, AudioBytes(name));
    // The pictures are all there, whatever became of the audio stream.
    EXPECT_EQ(static_cast<int64_t>(std::count_if(soundless.frames.begin(), soundless.frames.end(),
                                                 [](const AUDIO_FRAME& f) { return f.nKind == 1; })),
              static_cast<int64_t>(VideoPlaces(name).size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, AviMakerSoundlessTest, ::testing::ValuesIn(kSoundlessCases),
                         [](const ::testing::TestParamInfo<SOUNDLESS_CASE>& caseInfo)
                         { return std::string(caseInfo.param.pszName); });

TEST_F(AviMakerTest, WithoutTheAudioFlagSoundIsDroppedAndNoStreamMade)
{
    const std::string name = "audio_off.avi";
    {
        CAVIMaker maker;
        ASSERT_EQ(0, maker.Create(FreshPath(name).c_str(), Settings(30)));
        maker.WriteFrame(1, kBase, static_cast<int>(m_picture.size()), m_picture.data());
        EXPECT_EQ(1, maker.WriteFrame(2, kBase, 640, m_sound.data()));
        EXPECT_EQ(0u, maker.GetAudioSamples());
    }
    EXPECT_EQ(std::vector<std::string> {"video"}, StreamKinds(name));
}

// ---------------------------------------------------------------------------
// The byte count is what reached the file, video and audio together.

TEST_F(AviMakerTest, BytesWrittenCountWhatReachedTheFile)
{
    const std::string name = "bytes.avi";
    CAVIMaker maker;
    ASSERT_EQ(0, maker.Create(FreshPath(name).c_str(), Settings(30, AVI_FLAG_VIDEO | AVI_FLAG_AUDIO)));
    maker.WriteFrame(1, kBase, static_cast<int>(m_picture.size()), m_picture.data());
    const uint64_t nAfterPicture = maker.GetBytesWritten();
    // Wine's compressed stream reports 1 byte a picture: a real picture of
    // the codec is more than that.
    EXPECT_GT(nAfterPicture, 16u);
    maker.WriteFrame(2, kBase, 640, m_sound.data());
    EXPECT_EQ(nAfterPicture + 640, maker.GetBytesWritten());
    maker.Close();
    EXPECT_EQ(0u, maker.GetBytesWritten());
}

// ---------------------------------------------------------------------------
// Pictures larger than 1920x1080 fit their buffer: the last row arrives.

TEST_F(AviMakerTest, PictureLargerThanFullHdIsWrittenWhole)
{
    constexpr int kBigWidth = 2560;
    constexpr int kBigHeight = 1440;
    const std::vector<uint8_t> picture = Picture(kBigWidth, kBigHeight, 0x00000000, 0x00FFFFFF);
    const std::string name = "big_picture.avi";
    {
        CAVIMaker maker;
        ASSERT_EQ(0, maker.Create(FreshPath(name).c_str(), Settings(30, AVI_FLAG_VIDEO, kBigWidth, kBigHeight)));
        EXPECT_EQ(1, maker.WriteFrame(1, kBase, static_cast<int>(picture.size()), picture.data()));
        // A picture shorter than the file's size is not read past its end.
        EXPECT_EQ(1, maker.WriteFrame(1, kBase, static_cast<int>(picture.size()) - 4, picture.data()));
    }
    EXPECT_EQ(std::vector<int64_t> {0}, VideoPlaces(name));
    const std::vector<uint8_t> decoded = FirstPicture(name);
    ASSERT_EQ(picture.size(), decoded.size());
    // The last row is white, the row above it black.
    const size_t nLastRow = static_cast<size_t>(kBigHeight - 1) * kBigWidth * 4;
    EXPECT_GT(decoded[nLastRow + 4 * 100 + 1], 200);
    EXPECT_LT(decoded[nLastRow - 4 * kBigWidth + 4 * 100 + 1], 50);
}

// ---------------------------------------------------------------------------
// Creation failures: the code, and AVIFileInit balanced once released.

TEST_F(AviMakerTest, FailedCreateReturnsItsCodeAndReleaseBalancesTheInit)
{
    struct FAILURE_CASE
    {
        const char* pszName;
        AVI_MAKER_SETTINGS settings;
        const char* pszPath; // null: a folder that does not exist
        int nError;
    };
    AVI_MAKER_SETTINGS missingCodec = Settings(30);
    missingCodec.Codec = mmioFOURCC('n', 'o', 'n', 'e');
    const FAILURE_CASE cases[] = {
        {"missing_codec", missingCodec, "fail_codec.avi", AVI_ERR_CODEC},
        {"no_such_folder", Settings(30), nullptr, AVI_ERR_FILE_OPEN},
        {"no_size", Settings(30, AVI_FLAG_VIDEO, 0, 0), "fail_size.avi", AVI_ERR_PICTURE_SIZE},
    };
    const long nInitsBefore = AviInitCount();
    for (const FAILURE_CASE& failure : cases)
    {
        SCOPED_TRACE(failure.pszName);
        const std::wstring path =
            failure.pszPath ? FreshPath(failure.pszPath) : WindowsPath("no_such_folder\\file.avi");
        CAVIMaker maker;
        EXPECT_EQ(failure.nError, maker.Create(path.c_str(), failure.settings));
        EXPECT_FALSE(maker.GetSettings(nullptr));
        EXPECT_EQ(1, maker.Release());
        EXPECT_EQ(nInitsBefore, AviInitCount());
        ::DeleteFileW(path.c_str());
    }
    // A file made and closed balances its init as well.
    CAVIMaker maker;
    ASSERT_EQ(0, maker.Create(FreshPath("balanced.avi").c_str(), Settings(30)));
    EXPECT_EQ(nInitsBefore + 1, AviInitCount());
    maker.Close();
    EXPECT_EQ(nInitsBefore, AviInitCount());
}

// ---------------------------------------------------------------------------
// Overlays: the date and time at the top right, the caption at the bottom.

TEST_F(AviMakerTest, DateTimeAndCaptionAreDrawnIntoThePicture)
{
    constexpr int kW = 320;
    constexpr int kH = 240; // text height 21
    const std::vector<uint8_t> black = Picture(kW, kH, 0, 0);
    struct OVERLAY_CASE
    {
        const char* pszName;
        uint32_t nFlags;
        const wchar_t* pszCaption;
        bool bTop;
        bool bBottom;
    };
    const OVERLAY_CASE cases[] = {
        {"both", AVI_FLAG_VIDEO | AVI_FLAG_DATETIME | AVI_FLAG_CAPTION, L"Front Door", true, true},
        {"empty_caption", AVI_FLAG_VIDEO | AVI_FLAG_DATETIME | AVI_FLAG_CAPTION, L"", true, false},
        {"caption_only", AVI_FLAG_VIDEO | AVI_FLAG_CAPTION, L"Front Door", false, true},
        {"none", AVI_FLAG_VIDEO, L"Front Door", false, false},
    };
    // The brightest green value in a band of rows and columns.
    auto brightest = [&](const std::vector<uint8_t>& pixels, int nTop, int nBottom, int nLeft, int nRight)
    {
        int nMax = 0;
        for (int y = nTop; y < nBottom; ++y)
            for (int x = nLeft; x < nRight; ++x)
                nMax = std::max<int>(nMax, pixels[(static_cast<size_t>(y) * kW + x) * 4 + 1]);
        return nMax;
    };
    for (const OVERLAY_CASE& overlay : cases)
    {
        SCOPED_TRACE(overlay.pszName);
        const std::string name = std::string("overlay_") + overlay.pszName + ".avi";
        {
            CAVIMaker maker;
            AVI_MAKER_SETTINGS settings = Settings(30, overlay.nFlags, kW, kH);
            ::lstrcpynW(settings.Caption, overlay.pszCaption, AVI_PATH_SIZE);
            ASSERT_EQ(0, maker.Create(FreshPath(name).c_str(), settings));
            maker.WriteFrame(1, kBase, static_cast<int>(black.size()), black.data());
        }
        const std::vector<uint8_t> pixels = FirstPicture(name);
        ASSERT_EQ(black.size(), pixels.size());
        // The time is right-aligned in the top band; the caption centred in
        // the bottom one; the middle stays black.
        EXPECT_EQ(overlay.bTop, brightest(pixels, 0, 21, kW / 2, kW) > 150);
        EXPECT_LT(brightest(pixels, 0, 21, 0, kW / 8), 60);
        EXPECT_EQ(overlay.bBottom, brightest(pixels, kH - 21, kH, kW / 4, kW * 3 / 4) > 150);
        EXPECT_LT(brightest(pixels, 60, 180, 0, kW), 60);
    }
}

// ---------------------------------------------------------------------------
// The xvid codec's status window is hidden and closed by posted messages:
// the creating thread never waits on the window's own thread.

LRESULT CALLBACK StatusWindowProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcW(hWnd, nMessage, wParam, lParam);
}

TEST_F(AviMakerTest, XvidStatusWindowIsClosedWithoutWaitingOnItsThread)
{
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = StatusWindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"HdAviTestStatus";
    ::RegisterClassW(&windowClass);
    HWND hStatus = ::CreateWindowExW(0, windowClass.lpszClassName, L"Xvid Status", WS_OVERLAPPED | WS_VISIBLE, 0, 0,
                                     200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(nullptr, hStatus);

    // This thread owns the window and pumps no message while the maker works
    // on another thread.
    const std::wstring path = FreshPath("xvid_status.avi");
    std::future<int> created = std::async(std::launch::async,
                                          [&]
                                          {
                                              CAVIMaker maker;
                                              AVI_MAKER_SETTINGS settings = Settings(30);
                                              settings.Codec = mmioFOURCC('x', 'v', 'i', 'd');
                                              const int nResult = maker.Create(path.c_str(), settings);
                                              maker.Close();
                                              return nResult;
                                          });
    const bool bDone = created.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    while (!bDone && created.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        window_wait::PumpMessages();
    EXPECT_TRUE(bDone) << "the maker waited on the status window's thread";
    EXPECT_EQ(0, created.get());

    EXPECT_TRUE(window_wait::WaitFor([&] { return !::IsWindow(hStatus); }));
    if (::IsWindow(hStatus))
        ::DestroyWindow(hStatus);
    ::UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
}

} // namespace
