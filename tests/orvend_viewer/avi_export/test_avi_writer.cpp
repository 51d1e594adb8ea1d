// The Make AVI export's writer through Wine's AVIFile, with a compressor
// installed into the test process; the files it writes are read back by the
// host's ffprobe and ffmpeg.
#include "orvend_viewer/avi_export/avi_writer.h"

#include "tests/orvend_viewer/avi_export/test_compressor.h"
#include "tests/support/avi_header.h"
#include "tests/support/host_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using host_tools::WORK_FOLDER;

// A recorder second of an ordinary recording.
constexpr int64_t kBaseTime = 1700000000;

class AviWriterTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_folder = host_tools::MakeWorkFolder("avi_writer"); }

    void SetUp() override { ASSERT_FALSE(s_folder.hostPath.empty()) << "VIEWER_TEST_DATA is not set"; }

    // A file of the work folder, removed first so that a test sees only what
    // it wrote itself.
    static std::wstring FreshPath(const std::string& fileName)
    {
        const std::wstring path = s_folder.windowsPath + L"\\" + host_tools::Widen(fileName);
        ::DeleteFileW(path.c_str());
        return path;
    }

    static bool FileExists(const std::wstring& path)
    {
        return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    static WORK_FOLDER s_folder;
};

WORK_FOLDER AviWriterTest::s_folder;

// A 32-bit picture of the given size, its four quarters in the given colours
// (top left, top right, bottom left, bottom right), made as the export makes
// its pictures: compatible with the screen, or a DIB section of the depth.
struct QUARTERS
{
    COLORREF colours[4];
};

HBITMAP MakePicture(int nWidth, int nHeight, int nBitsPerPixel, const QUARTERS& quarters, bool bScreenCompatible)
{
    HDC hScreen = ::GetDC(nullptr);
    HBITMAP hBitmap = nullptr;
    if (bScreenCompatible)
    {
        hBitmap = ::CreateCompatibleBitmap(hScreen, nWidth, nHeight);
    }
    else
    {
        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = nWidth;
        info.bmiHeader.biHeight = nHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = static_cast<WORD>(nBitsPerPixel);
        info.bmiHeader.biCompression = BI_RGB;
        void* pBits = nullptr;
        hBitmap = ::CreateDIBSection(hScreen, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
    }
    HDC hMemory = ::CreateCompatibleDC(hScreen);
    HGDIOBJ hOld = ::SelectObject(hMemory, hBitmap);
    const RECT rects[4] = {
        {0, 0, nWidth / 2, nHeight / 2},
        {nWidth / 2, 0, nWidth, nHeight / 2},
        {0, nHeight / 2, nWidth / 2, nHeight},
        {nWidth / 2, nHeight / 2, nWidth, nHeight},
    };
    for (int i = 0; i < 4; ++i)
    {
        HBRUSH hBrush = ::CreateSolidBrush(quarters.colours[i]);
        ::FillRect(hMemory, &rects[i], hBrush);
        ::DeleteObject(hBrush);
    }
    // The writer reads the pixels of a bitmap no DC holds.
    ::SelectObject(hMemory, hOld);
    ::DeleteDC(hMemory);
    ::ReleaseDC(nullptr, hScreen);
    return hBitmap;
}

// A small picture for the tests that look at places and sizes only.
class CSmallPicture
{
public:
    CSmallPicture() : m_hBitmap(MakePicture(16, 16, 32, {{0x000000FF, 0x0000FF00, 0x00FF0000, 0x00FFFFFF}}, false)) {}
    ~CSmallPicture() { ::DeleteObject(m_hBitmap); }
    operator HBITMAP() const { return m_hBitmap; }

private:
    HBITMAP m_hBitmap;
};

std::vector<uint8_t> ReadFileBytes(const std::wstring& path)
{
    std::vector<uint8_t> data;
    if (FILE* pFile = ::_wfopen(path.c_str(), L"rb"))
    {
        uint8_t chunk[4096];
        size_t nRead;
        while ((nRead = std::fread(chunk, 1, sizeof(chunk), pFile)) > 0)
            data.insert(data.end(), chunk, chunk + nRead);
        std::fclose(pFile);
    }
    return data;
}

std::vector<int64_t> Places(int64_t nFrom, int64_t nTo)
{
    std::vector<int64_t> places;
    for (int64_t n = nFrom; n < nTo; ++n)
        places.push_back(n);
    return places;
}

std::vector<int64_t> Join(std::vector<int64_t> first, const std::vector<int64_t>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// ---------------------------------------------------------------------------
// Pacing: which stream places the pictures of a run of recorder seconds take.

struct FRAME_RUN
{
    int64_t nSecondsAfterBase;
    int nCount;
};

struct PACING_CASE
{
    const char* pszName;
    int nFramesPerSecond;
    std::vector<FRAME_RUN> runs;
    std::vector<int64_t> expectedPlaces;
    const char* pszExpectedRate;
};

const PACING_CASE kPacingCases[] = {
    // A second holds at most the frame rate's pictures; the next second's
    // picture follows right after the last one written.
    {"thirty_in_one_second", 25, {{0, 30}, {1, 1}}, Places(0, 26), "25/1"},
    // A second that ended short keeps its length: the next second starts a
    // whole second after the place where it began.
    {"twenty_then_next_second", 25, {{0, 20}, {1, 1}}, Join(Places(0, 20), {25}), "25/1"},
    {"twenty_then_four_seconds_later", 25, {{0, 20}, {4, 1}}, Join(Places(0, 20), {100}), "25/1"},
    // After a full second the next picture follows at once, whatever the gap.
    {"full_second_then_four_seconds_later", 25, {{0, 25}, {4, 1}}, Places(0, 26), "25/1"},
    // A picture stamped earlier counts toward the present second: written
    // while the second has room, dropped after.
    {"earlier_second_counts_toward_present", 25, {{0, 20}, {-1, 10}, {0, 1}}, Places(0, 26), "25/1"},
    {"earlier_second_with_room_is_written", 25, {{0, 10}, {-3, 2}}, Places(0, 12), "25/1"},
    // A pause of up to ten minutes stays in the stream; a longer jump is a cut.
    {"ten_minute_gap_is_kept", 2, {{0, 1}, {600, 1}}, {0, 1200}, "2/1"},
    {"ten_minutes_after_a_short_second", 25, {{0, 20}, {600, 2}}, Join(Places(0, 20), {15000, 15001}), "25/1"},
    {"longer_than_ten_minutes_is_a_cut", 2, {{0, 1}, {601, 1}}, {0, 1}, "2/1"},
    {"longer_than_ten_minutes_after_a_short_second_is_a_cut", 25, {{0, 20}, {601, 2}}, Places(0, 22), "25/1"},
    {"a_day_is_a_cut", 25, {{0, 20}, {86400, 2}}, Places(0, 22), "25/1"},
    // No usable frame rate: 25 frames per second.
    {"frame_rate_zero_is_twenty_five", 0, {{0, 30}, {1, 1}}, Places(0, 26), "25/1"},
    {"frame_rate_negative_is_twenty_five", -3, {{0, 20}, {1, 1}}, Join(Places(0, 20), {25}), "25/1"},
};

// Names the case in the test's output instead of its bytes.
void PrintTo(const PACING_CASE& pacing, std::ostream* pStream)
{
    *pStream << pacing.pszName;
}

class AviWriterPacingTest : public AviWriterTest, public ::testing::WithParamInterface<PACING_CASE>
{
};

TEST_P(AviWriterPacingTest, PicturesTakeTheirRecorderTimesPlaces)
{
    const PACING_CASE& pacing = GetParam();
    test_compressor::CInstalled compressor(test_compressor::MODE::SMALL_FRAMES, 16);
    ASSERT_TRUE(compressor.IsInstalled());
    const std::string fileName = std::string("pacing_") + pacing.pszName + ".avi";
    CSmallPicture picture;
    const std::wstring path = FreshPath(fileName);
    {
        CAviWriter writer(path.c_str(), test_compressor::kFourcc, pacing.nFramesPerSecond, 0);
        for (const FRAME_RUN& run : pacing.runs)
            for (int i = 0; i < run.nCount; ++i)
                ASSERT_EQ(S_OK, writer.AddFrame(picture, kBaseTime + run.nSecondsAfterBase))
                    << "second +" << run.nSecondsAfterBase << ", picture " << i << ": " << writer.GetLastErrorText();
    }
    const host_tools::COMMAND_RESULT probe = host_tools::ProbePacketPlaces(s_folder, fileName);
    ASSERT_TRUE(probe.bSucceeded);
    EXPECT_EQ(pacing.expectedPlaces, host_tools::ToNumbers(probe.lines));

    const host_tools::COMMAND_RESULT rate = host_tools::RunOnHostLines(
        s_folder, "ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 '" +
                      s_folder.hostPath + "/" + fileName + "'");
    ASSERT_TRUE(rate.bSucceeded);
    EXPECT_EQ(std::vector<std::string> {pacing.pszExpectedRate}, rate.lines);
    // The main header says the same rate: players that read it there would
    // otherwise play at another speed.
    const uint32_t nFramesPerSecond = static_cast<uint32_t>(std::atoi(pacing.pszExpectedRate));
    ASSERT_GT(nFramesPerSecond, 0u);
    EXPECT_EQ(1000000u / nFramesPerSecond, AviMainHeaderFrameTime(path));
}

INSTANTIATE_TEST_SUITE_P(Cases, AviWriterPacingTest, ::testing::ValuesIn(kPacingCases),
                         [](const ::testing::TestParamInfo<PACING_CASE>& caseInfo)
                         { return std::string(caseInfo.param.pszName); });

// ---------------------------------------------------------------------------
// The data-rate presets and the key frames, as the codec is asked for them.

TEST_F(AviWriterTest, BitRatePresetsReachTheCodecAsFrameSizes)
{
    struct PRESET_CASE
    {
        int nIndex;
        DWORD nBytesPerSecond; // 0: no data rate asked
    };
    const PRESET_CASE cases[] = {
        {0, 0}, {1, 0x200000}, {2, 0x100000}, {3, 0x80000}, {4, 0x40000}, {5, 0x20000}, {6, 0}, {-1, 0},
    };
    constexpr int kFramesPerSecond = 25;
    CSmallPicture picture;
    for (const PRESET_CASE& preset : cases)
    {
        SCOPED_TRACE("bit-rate index " + std::to_string(preset.nIndex));
        test_compressor::CInstalled compressor(test_compressor::MODE::SMALL_FRAMES, 16);
        ASSERT_TRUE(compressor.IsInstalled());
        {
            CAviWriter writer(FreshPath("preset.avi").c_str(), test_compressor::kFourcc, kFramesPerSecond,
                              preset.nIndex);
            for (int i = 0; i < 3; ++i)
                ASSERT_EQ(S_OK, writer.AddFrame(picture, kBaseTime)) << writer.GetLastErrorText();
        }
        const test_compressor::CALL_LOG& log = compressor.Log();
        ASSERT_EQ(3u, log.compressCalls.size());
        // The stream spreads the data rate over the frames of a second; the
        // first frame's share shows it (later ones are adjusted by what the
        // earlier ones took).
        const double fExpected = static_cast<double>(preset.nBytesPerSecond) / kFramesPerSecond;
        EXPECT_NEAR(fExpected, static_cast<double>(log.compressCalls[0].nFrameSize), 1.0);
        if (log.bFramesInfo)
        {
            EXPECT_EQ(static_cast<LONG>(preset.nBytesPerSecond), log.framesInfo.lDataRate);
            EXPECT_EQ(1, log.framesInfo.lKeyRate);
            EXPECT_EQ(10000, log.framesInfo.lQuality);
        }
        // Every picture is a key frame, at the best quality.
        for (const test_compressor::COMPRESS_CALL& call : log.compressCalls)
        {
            EXPECT_EQ(10000u, call.nQuality);
            EXPECT_NE(0u, call.nFlags & ICCOMPRESS_KEYFRAME);
        }
    }
}

// ---------------------------------------------------------------------------
// A codec that is missing or refuses the pictures: the error text, E_FAIL,
// no file, and no file system work for later pictures.

TEST_F(AviWriterTest, CodecFailureLeavesNoFileAndRejectsLaterPictures)
{
    struct FAILURE_CASE
    {
        const char* pszName;
        DWORD nCodec;
        bool bInstallRefusingCodec;
        const wchar_t* pszExpectedError;
    };
    const FAILURE_CASE cases[] = {
        {"missing_codec", MAKEFOURCC('n', 'o', 'n', 'e'), false,
         L"Unable to Create Compressed Stream: Check your CODEC options"},
        {"refusing_codec", test_compressor::kFourcc, true, L"Unable to Set Video Stream Format"},
    };
    CSmallPicture picture;
    for (const FAILURE_CASE& failure : cases)
    {
        SCOPED_TRACE(failure.pszName);
        std::unique_ptr<test_compressor::CInstalled> pCompressor;
        if (failure.bInstallRefusingCodec)
        {
            pCompressor.reset(new test_compressor::CInstalled(test_compressor::MODE::REFUSE_FORMAT));
            ASSERT_TRUE(pCompressor->IsInstalled());
        }
        const std::wstring path = FreshPath(std::string("failure_") + failure.pszName + ".avi");
        CAviWriter writer(path.c_str(), failure.nCodec, 25, 0);
        EXPECT_EQ(E_FAIL, writer.AddFrame(picture, kBaseTime));
        EXPECT_STREQ(failure.pszExpectedError, writer.GetLastErrorText());
        EXPECT_FALSE(FileExists(path)) << "a header-only file was left behind";

        // A file that appears at the path later is not the writer's: a
        // refused picture neither creates, empties nor removes it.
        const std::string marker = "not the writer's";
        {
            FILE* pFile = ::_wfopen(path.c_str(), L"wb");
            ASSERT_NE(nullptr, pFile);
            std::fwrite(marker.data(), 1, marker.size(), pFile);
            std::fclose(pFile);
        }
        EXPECT_EQ(E_FAIL, writer.AddFrame(picture, kBaseTime + 1));
        EXPECT_EQ(std::vector<uint8_t>(marker.begin(), marker.end()), ReadFileBytes(path));
        ::DeleteFileW(path.c_str());
    }
}

// ---------------------------------------------------------------------------
// The split: the write after which the file holds more than its limit says
// so, and that picture is in the file.

TEST_F(AviWriterTest, WritePastTheSizeLimitAsksForTheNextFile)
{
    constexpr DWORD kFrameBytes = 1000;
    // Four frames stay within the limit, the fifth passes it.
    constexpr uint64_t kLimit = 4 * kFrameBytes + kFrameBytes / 2;
    test_compressor::CInstalled compressor(test_compressor::MODE::SMALL_FRAMES, kFrameBytes);
    ASSERT_TRUE(compressor.IsInstalled());
    CSmallPicture picture;
    const std::string fileName = "split.avi";
    {
        CAviWriter writer(FreshPath(fileName).c_str(), test_compressor::kFourcc, 25, 0);
        writer.SetPartSizeLimit(kLimit);
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(S_OK, writer.AddFrame(picture, kBaseTime)) << "picture " << i;
        EXPECT_EQ(AVI_SIZE_LIMIT_REACHED, writer.AddFrame(picture, kBaseTime));
    }
    const host_tools::COMMAND_RESULT probe = host_tools::ProbePacketPlaces(s_folder, fileName);
    ASSERT_TRUE(probe.bSucceeded);
    EXPECT_EQ(Places(0, 5), host_tools::ToNumbers(probe.lines));
}

// The empty places of a kept gap grow the file too (an index entry each):
// they count toward the limit, so a part of a sparse recording cannot grow
// far past it in empty places alone.
TEST_F(AviWriterTest, EmptyPlacesCountTowardTheSizeLimit)
{
    constexpr DWORD kFrameBytes = 1000;
    constexpr uint64_t kLimit = 20 * kFrameBytes;
    test_compressor::CInstalled compressor(test_compressor::MODE::SMALL_FRAMES, kFrameBytes);
    ASSERT_TRUE(compressor.IsInstalled());
    CSmallPicture picture;
    struct Case
    {
        const char* pszName;
        int64_t nGapSeconds;
        HRESULT expected; // of the picture after the gap
    };
    const Case cases[] = {
        // 14,999 empty places: far more than the limit in index alone.
        {"kept_gap", 600, AVI_SIZE_LIMIT_REACHED},
        {"short_gap", 2, S_OK},
        // Cut: no empty places, two pictures.
        {"cut_gap", 601, S_OK},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const std::wstring path = FreshPath(std::string("empty_places_") + c.pszName + ".avi");
        {
            CAviWriter writer(path.c_str(), test_compressor::kFourcc, 25, 0);
            writer.SetPartSizeLimit(kLimit);
            ASSERT_EQ(S_OK, writer.AddFrame(picture, kBaseTime));
            EXPECT_EQ(c.expected, writer.AddFrame(picture, kBaseTime + c.nGapSeconds));
        }
        // The count stands for real bytes: the file did pass the limit.
        const uint64_t nFileBytes = ReadFileBytes(path).size();
        if (c.expected == AVI_SIZE_LIMIT_REACHED)
            EXPECT_GT(nFileBytes, kLimit);
        else
            EXPECT_LT(nFileBytes, kLimit);
    }
}

// A picture whose pixels cannot be read is not written as whatever the
// buffer held: the writer says so, ends the part with the pictures before it
// and refuses later ones.
TEST_F(AviWriterTest, UnreadablePictureEndsThePartWithWhatItHolds)
{
    test_compressor::CInstalled compressor(test_compressor::MODE::SMALL_FRAMES, 1000);
    ASSERT_TRUE(compressor.IsInstalled());
    CSmallPicture picture;
    const std::string fileName = "unreadable.avi";
    {
        CAviWriter writer(FreshPath(fileName).c_str(), test_compressor::kFourcc, 25, 0);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(S_OK, writer.AddFrame(picture, kBaseTime)) << "picture " << i;
        HBITMAP hGone = MakePicture(16, 16, 24, QUARTERS {}, false);
        ASSERT_NE(nullptr, hGone);
        ::DeleteObject(hGone);
        EXPECT_EQ(E_FAIL, writer.AddFrame(hGone, kBaseTime));
        EXPECT_STREQ(L"Unable to Read the Bitmap", writer.GetLastErrorText());
        EXPECT_EQ(E_FAIL, writer.AddFrame(picture, kBaseTime));
    }
    const host_tools::COMMAND_RESULT probe = host_tools::ProbePacketPlaces(s_folder, fileName);
    ASSERT_TRUE(probe.bSucceeded);
    EXPECT_EQ(Places(0, 3), host_tools::ToNumbers(probe.lines));
}

// ---------------------------------------------------------------------------
// The pixels: what reaches the file is the picture, row for row.

TEST_F(AviWriterTest, PicturePixelsReachTheFile)
{
    struct PICTURE_CASE
    {
        const char* pszName;
        int nWidth;
        int nHeight;
        int nBitsPerPixel;
        bool bScreenCompatible;
    };
    const PICTURE_CASE cases[] = {
        // What the export hands in: a bitmap compatible with the 32-bit screen.
        {"screen_compatible", 48, 30, 32, true},
        // Rows of 24-bit pictures are padded to 32 bits: 37 pixels take 112 bytes.
        {"padded_rows", 37, 23, 24, false},
    };
    const QUARTERS quarters = {{RGB(200, 10, 20), RGB(30, 180, 40), RGB(50, 60, 220), RGB(250, 240, 5)}};
    for (const PICTURE_CASE& picture : cases)
    {
        SCOPED_TRACE(picture.pszName);
        test_compressor::CInstalled compressor(test_compressor::MODE::COPY_INPUT);
        ASSERT_TRUE(compressor.IsInstalled());
        HBITMAP hBitmap =
            MakePicture(picture.nWidth, picture.nHeight, picture.nBitsPerPixel, quarters, picture.bScreenCompatible);
        ASSERT_NE(nullptr, hBitmap);
        BITMAP bitmap {};
        ::GetObjectW(hBitmap, sizeof(bitmap), &bitmap);
        ASSERT_EQ(picture.nBitsPerPixel, bitmap.bmBitsPixel);

        const std::string fileName = std::string("pixels_") + picture.pszName + ".avi";
        {
            CAviWriter writer(FreshPath(fileName).c_str(), test_compressor::kFourcc, 25, 0);
            EXPECT_EQ(S_OK, writer.AddFrame(hBitmap, kBaseTime)) << writer.GetLastErrorText();
        }
        ::DeleteObject(hBitmap);

        // The first picture as top-down BGRA, through the host's decoder.
        const std::string rawName = std::string("pixels_") + picture.pszName + ".bgra";
        const std::wstring rawPath = FreshPath(rawName);
        const host_tools::COMMAND_RESULT decode = host_tools::RunOnHostLines(
            s_folder, "ffmpeg -v error -y -i '" + s_folder.hostPath + "/" + fileName +
                          "' -frames:v 1 -f rawvideo -pix_fmt bgra '" + s_folder.hostPath + "/" + rawName + "'");
        ASSERT_TRUE(decode.bSucceeded) << (decode.lines.empty() ? "" : decode.lines[0]);
        const std::vector<uint8_t> pixels = ReadFileBytes(rawPath);
        ASSERT_EQ(static_cast<size_t>(picture.nWidth) * picture.nHeight * 4, pixels.size());

        const POINT samples[4] = {
            {picture.nWidth / 4, picture.nHeight / 4},
            {picture.nWidth * 3 / 4, picture.nHeight / 4},
            {picture.nWidth / 4, picture.nHeight * 3 / 4},
            {picture.nWidth * 3 / 4, picture.nHeight * 3 / 4},
        };
        for (int i = 0; i < 4; ++i)
        {
            const uint8_t* pPixel = &pixels[(static_cast<size_t>(samples[i].y) * picture.nWidth + samples[i].x) * 4];
            const COLORREF colour = quarters.colours[i];
            EXPECT_EQ(GetBValue(colour), pPixel[0]) << "quarter " << i;
            EXPECT_EQ(GetGValue(colour), pPixel[1]) << "quarter " << i;
            EXPECT_EQ(GetRValue(colour), pPixel[2]) << "quarter " << i;
        }
        // The last row's last pixel: a row size taken short shifts or cuts it.
        const uint8_t* pLast = &pixels[pixels.size() - 4];
        EXPECT_EQ(GetBValue(quarters.colours[3]), pLast[0]);
        EXPECT_EQ(GetRValue(quarters.colours[3]), pLast[2]);
    }
}

// ---------------------------------------------------------------------------
// The project's own MS Video 1 compressor, installed in the test prefix as the
// export finds it.

constexpr DWORD kMsVideo1 = MAKEFOURCC('M', 'S', 'V', 'C');

// A screen-compatible picture whose colours change with its number, so that
// the codec's frames differ in size.
HBITMAP MakeNumberedPicture(int nNumber)
{
    const BYTE n = static_cast<BYTE>(nNumber * 37);
    return MakePicture(64, 48, 32,
                       {{RGB(n, 255 - n, 40), RGB(10, n, 200), RGB(255 - n, 90, n), RGB(n / 2, n, 255 - n / 2)}}, true);
}

TEST_F(AviWriterTest, MsVideo1FileDecodesToTheEnd)
{
    const std::string fileName = "msvideo1.avi";
    {
        CAviWriter writer(FreshPath(fileName).c_str(), kMsVideo1, 25, 3);
        for (int i = 0; i < 30; ++i)
        {
            HBITMAP hBitmap = MakeNumberedPicture(i);
            // 20 pictures in the first second, 10 in the third.
            ASSERT_EQ(S_OK, writer.AddFrame(hBitmap, kBaseTime + (i < 20 ? 0 : 2))) << writer.GetLastErrorText();
            ::DeleteObject(hBitmap);
        }
    }
    const std::string hostFile = "'" + s_folder.hostPath + "/" + fileName + "'";
    const host_tools::COMMAND_RESULT codec = host_tools::RunOnHostLines(
        s_folder,
        "ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 " + hostFile);
    ASSERT_TRUE(codec.bSucceeded);
    EXPECT_EQ(std::vector<std::string> {"msvideo1,64,48"}, codec.lines);

    const host_tools::COMMAND_RESULT probe = host_tools::ProbePacketPlaces(s_folder, fileName);
    ASSERT_TRUE(probe.bSucceeded);
    EXPECT_EQ(Join(Places(0, 20), Places(50, 60)), host_tools::ToNumbers(probe.lines));

    const host_tools::COMMAND_RESULT decode =
        host_tools::RunOnHostLines(s_folder, "ffmpeg -v error -i " + hostFile + " -f null -");
    EXPECT_TRUE(decode.bSucceeded);
    EXPECT_EQ(std::vector<std::string> {}, decode.lines) << "the decoder complained";
}

// The split follows the codec's real frame sizes as the file holds them.
TEST_F(AviWriterTest, MsVideo1SplitFollowsTheBytesInTheFile)
{
    constexpr uint64_t kLimit = 20000;
    const std::string fileName = "msvideo1_split.avi";
    int nWritten = 0;
    {
        CAviWriter writer(FreshPath(fileName).c_str(), kMsVideo1, 25, 0);
        writer.SetPartSizeLimit(kLimit);
        HRESULT hr = S_OK;
        // Far more pictures than the limit holds: the loop ends at the split.
        while (hr == S_OK && nWritten < 1000)
        {
            HBITMAP hBitmap = MakeNumberedPicture(nWritten);
            hr = writer.AddFrame(hBitmap, kBaseTime + nWritten / 25);
            ::DeleteObject(hBitmap);
            ++nWritten;
        }
        ASSERT_EQ(AVI_SIZE_LIMIT_REACHED, hr) << writer.GetLastErrorText();
    }
    const host_tools::COMMAND_RESULT sizes = host_tools::RunOnHostLines(
        s_folder, "ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 '" + s_folder.hostPath +
                      "/" + fileName + "'");
    ASSERT_TRUE(sizes.bSucceeded);
    const std::vector<int64_t> packetSizes = host_tools::ToNumbers(sizes.lines);
    ASSERT_EQ(static_cast<size_t>(nWritten), packetSizes.size()) << "the last picture is in the file";
    uint64_t nBeforeLast = 0;
    for (size_t i = 0; i + 1 < packetSizes.size(); ++i)
        nBeforeLast += static_cast<uint64_t>(packetSizes[i]);
    EXPECT_LE(nBeforeLast, kLimit);
    EXPECT_GT(nBeforeLast + static_cast<uint64_t>(packetSizes.back()), kLimit);
}

} // namespace
