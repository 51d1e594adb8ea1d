// The Make AVI dialog from the program's template under Wine, exporting the
// fixture backups: the files and their names, what the host's ffprobe and
// ffmpeg read in them (frame count, rate, the red caption, the pictures
// against a straight decode), the ways a run stops, and the faults a run
// must survive without spinning, writing stale records or leaking GDI objects.
#include "orvend_viewer/avi_export/incoding.h"

#include "orvend_viewer/engine/frame_ctrl.h"
#include "orvend_viewer/engine/frame_decode.h"
#include "orvend_viewer/res/resource.h"
#include "tests/orvend_viewer/avi_export/test_compressor.h"
#include "tests/orvend_viewer/ui/dialog_test_support.h"
#include "tests/support/fixture_path.h"
#include "tests/support/host_tools.h"
#include "tests/support/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

constexpr int kCanvasWidth = 720;
constexpr int kCanvasHeight = 480;

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

using host_tools::WORK_FOLDER;

// A folder of its own for one test's files, seen from both sides: Wine's
// drive Z: is the host's root, so the host's ffprobe reads what the export
// wrote. Emptied first: files of an earlier run would be taken for this one's.
WORK_FOLDER MakeOutputFolder(const char* pszName)
{
    host_tools::MakeWorkFolder("incoding");
    const WORK_FOLDER folder = host_tools::MakeWorkFolder(std::string("incoding/") + pszName);
    WIN32_FIND_DATAW found {};
    const HANDLE hFind = ::FindFirstFileW((folder.windowsPath + L"\\*").c_str(), &found);
    if (hFind != INVALID_HANDLE_VALUE)
    {
        do
        {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                ::DeleteFileW((folder.windowsPath + L"\\" + found.cFileName).c_str());
        } while (::FindNextFileW(hFind, &found));
        ::FindClose(hFind);
    }
    return folder;
}

std::vector<std::wstring> FilesIn(const WORK_FOLDER& folder)
{
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW found {};
    const HANDLE hFind = ::FindFirstFileW((folder.windowsPath + L"\\*.avi").c_str(), &found);
    if (hFind != INVALID_HANDLE_VALUE)
    {
        do
            files.push_back(found.cFileName);
        while (::FindNextFileW(hFind, &found));
        ::FindClose(hFind);
    }
    return files;
}

struct PROBE
{
    std::string codec;
    int nWidth = 0;
    int nHeight = 0;
    std::string rate;
    int nFrames = -1;
};

PROBE Probe(const WORK_FOLDER& folder, const std::wstring& file)
{
    const std::string text = host_tools::RunOnHost(folder, "ffprobe -v error -count_frames -select_streams v:0 "
                                                           "-show_entries stream=codec_name,width,height,r_frame_rate,"
                                                           "nb_read_frames -of default=nw=1 '" +
                                                               folder.hostPath + "/" + Narrow(file) + "'");
    PROBE probe;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        const size_t nEq = line.find('=');
        if (nEq == std::string::npos)
            continue;
        const std::string key = line.substr(0, nEq);
        const std::string value = line.substr(nEq + 1);
        if (key == "codec_name")
            probe.codec = value;
        else if (key == "width")
            probe.nWidth = std::atoi(value.c_str());
        else if (key == "height")
            probe.nHeight = std::atoi(value.c_str());
        else if (key == "r_frame_rate")
            probe.rate = value;
        else if (key == "nb_read_frames")
            probe.nFrames = std::atoi(value.c_str());
    }
    return probe;
}

// Every frame of the file decoded by the host's ffmpeg as top-down BGRA,
// each once (no copies for the gaps the writer leaves);
// errors holds whatever ffmpeg complained about.
struct DECODED
{
    std::vector<uint8_t> bgra;
    std::string errors;
    size_t Frames() const { return bgra.size() / (size_t(kCanvasWidth) * kCanvasHeight * 4); }
    const uint8_t* Pixel(size_t nFrame, int x, int y) const
    {
        return &bgra[((nFrame * kCanvasHeight + size_t(y)) * kCanvasWidth + size_t(x)) * 4];
    }
};

DECODED DecodeOnHost(const WORK_FOLDER& folder, const std::wstring& file)
{
    const std::string raw = folder.hostPath + "/decoded.bgra";
    DECODED decoded;
    const host_tools::COMMAND_RESULT result =
        host_tools::RunOnHostLines(folder, "ffmpeg -nostdin -v error -y -i '" + folder.hostPath + "/" + Narrow(file) +
                                               "' -fps_mode passthrough -f rawvideo -pix_fmt bgra '" + raw + "'");
    for (const std::string& line : result.lines)
        decoded.errors += line + "\n";
    if (!result.bSucceeded)
        decoded.errors += "ffmpeg failed\n";
    decoded.bgra = ReadWholeFile("Z:" + raw);
    return decoded;
}

bool IsCaptionRed(const uint8_t* p)
{
    return p[2] > 160 && p[1] < 90 && p[0] < 90;
}

// Red caption pixels in the band the caption is drawn in, from (5,5).
int CaptionRedPixels(const DECODED& decoded, size_t nFrame)
{
    int n = 0;
    for (int y = 4; y < 20; ++y)
        for (int x = 4; x < 200; ++x)
            n += IsCaptionRed(decoded.Pixel(nFrame, x, y)) ? 1 : 0;
    return n;
}

// The channel's picture after its first key frame at or after nStart,
// decoded straight from the backup: the first frame an export writes.
struct PICTURE
{
    std::vector<uint8_t> pixels; // top-down BGRA
    int nWidth = 0;
    int nHeight = 0;
};

PICTURE StraightDecode(const CString& path, uint64_t nStart, int nChannel)
{
    PICTURE result;
    CFrameCtrl reader(path);
    if (!reader.Open())
        return result;
    CFrameDecode bank(reader.m_nDeviceType);
    bank.Init(720, 576, 1920 * 1100 * 4);
    reader.Seek(static_cast<LONGLONG>(nStart), CFile::begin);
    std::vector<uint8_t> buffer(FRAME_BUFFER_SIZE);
    std::vector<uint8_t> pixels(1920 * 1100 * 4);
    FRAME_INFO frame {};
    frame.pBuffer = buffer.data();
    PICTURE_INFO picture {};
    InitPictureInfo(picture);
    picture.pPixels = pixels.data();
    for (int nRead = 0; nRead < 2; ++nRead)
    {
        const int nResult =
            nRead == 0 ? reader.ReadNextChannelKeyFrame(frame, nChannel) : reader.ReadNextChannelFrame(frame, nChannel);
        if (nResult != FRAME_READ_OK)
            return result;
        picture.nFrameType = frame.nFrameType;
        bank.Decode(frame.pBuffer, frame.nPayloadLength, frame.nChannel, picture);
    }
    result.nWidth = picture.nWidth;
    result.nHeight = picture.nHeight;
    result.pixels.assign(pixels.begin(), pixels.begin() + size_t(picture.nWidth) * picture.nHeight * 4);
    return result;
}

// The mean absolute difference per colour component between the exported
// frame and the straight decode, over a grid of cell averages (the canvas is
// a stretched, 16-bit coded copy): small for the same picture the right way
// up, large for another frame, a black frame or one upside down. The
// caption's band is left out.
double CellDifference(const DECODED& decoded, size_t nFrame, const PICTURE& reference)
{
    constexpr int kCells = 12;
    double fSum = 0;
    int nCount = 0;
    for (int cy = 1; cy < kCells; ++cy)
    {
        for (int cx = 0; cx < kCells; ++cx)
        {
            double exported[3] = {};
            double straight[3] = {};
            int n = 0;
            for (int dy = 0; dy < 8; ++dy)
            {
                for (int dx = 0; dx < 8; ++dx)
                {
                    const double fx = (cx + (dx + 0.5) / 8.0) / kCells;
                    const double fy = (cy + (dy + 0.5) / 8.0) / kCells;
                    const uint8_t* e = decoded.Pixel(nFrame, int(fx * kCanvasWidth), int(fy * kCanvasHeight));
                    const uint8_t* s = &reference.pixels[(size_t(fy * reference.nHeight) * reference.nWidth +
                                                          size_t(fx * reference.nWidth)) *
                                                         4];
                    for (int c = 0; c < 3; ++c)
                    {
                        exported[c] += e[c];
                        straight[c] += s[c];
                    }
                    ++n;
                }
            }
            for (int c = 0; c < 3; ++c)
            {
                fSum += std::abs(exported[c] - straight[c]) / n;
                ++nCount;
            }
        }
    }
    return fSum / nCount;
}

// The first nFrames pictures of a file, decoded by the host's ffmpeg as
// top-down BGRA of nWidth x nHeight (scaled to it when that is not their own
// size): a recorder's source stream (the straight decode of what the fixture
// holds) or an exported file.
std::vector<PICTURE> HostPictures(const WORK_FOLDER& folder, const std::string& hostFile, int nWidth, int nHeight,
                                  int nFrames)
{
    const std::string raw = folder.hostPath + "/pictures.bgra";
    host_tools::RunOnHost(folder, "ffmpeg -nostdin -v error -y -i '" + hostFile + "' -frames:v " +
                                      std::to_string(nFrames) + " -fps_mode passthrough -s " + std::to_string(nWidth) +
                                      "x" + std::to_string(nHeight) + " -f rawvideo -pix_fmt bgra '" + raw + "'");
    const std::vector<uint8_t> data = ReadWholeFile("Z:" + raw);
    const size_t nSize = size_t(nWidth) * nHeight * 4;
    std::vector<PICTURE> pictures;
    for (size_t nOffset = 0; nSize > 0 && nOffset + nSize <= data.size(); nOffset += nSize)
    {
        PICTURE picture;
        picture.nWidth = nWidth;
        picture.nHeight = nHeight;
        picture.pixels.assign(data.begin() + nOffset, data.begin() + nOffset + nSize);
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

// A source stream the fixture writer cut a backup's channel from.
std::string StreamFile(const char* pszName)
{
    const char* pszData = std::getenv("VIEWER_TEST_DATA");
    return std::string(pszData ? pszData : "") + "/streams/" + pszName;
}

// The mean absolute difference per colour component between two pictures
// of any sizes, over a grid of cell averages (one is a stretched, 16-bit
// coded copy of the other): small for the same picture the right way up,
// large for another frame, a black frame or one upside down. The top row of
// cells, where the caption goes, is left out.
double PictureDifference(const PICTURE& a, const PICTURE& b)
{
    constexpr int kCells = 12;
    double fSum = 0;
    int nCount = 0;
    for (int cy = 1; cy < kCells; ++cy)
    {
        for (int cx = 0; cx < kCells; ++cx)
        {
            double fa[3] = {};
            double fb[3] = {};
            for (int dy = 0; dy < 8; ++dy)
            {
                for (int dx = 0; dx < 8; ++dx)
                {
                    const double fx = (cx + (dx + 0.5) / 8.0) / kCells;
                    const double fy = (cy + (dy + 0.5) / 8.0) / kCells;
                    const uint8_t* pa = &a.pixels[(size_t(fy * a.nHeight) * a.nWidth + size_t(fx * a.nWidth)) * 4];
                    const uint8_t* pb = &b.pixels[(size_t(fy * b.nHeight) * b.nWidth + size_t(fx * b.nWidth)) * 4];
                    for (int c = 0; c < 3; ++c)
                    {
                        fa[c] += pa[c];
                        fb[c] += pb[c];
                    }
                }
            }
            for (int c = 0; c < 3; ++c)
            {
                fSum += std::abs(fa[c] - fb[c]) / 64;
                ++nCount;
            }
        }
    }
    return fSum / nCount;
}

bool IsStrongRed(const uint8_t* p)
{
    return p[2] > 200 && p[1] < 60 && p[0] < 60;
}

bool IsDark(const uint8_t* p)
{
    return p[0] < 60 && p[1] < 60 && p[2] < 60;
}

// The caption's pixels in rows [nTop, nBottom), columns 4 to 400, of an
// exported picture against the straight decode at the same size: its red
// where the picture is not red, and the black of its outline where the
// picture is red (on a red ground only the outline shows). The test
// pictures' own dark box and orange clock at the top left are neither.
int CaptionPixels(const PICTURE& exported, const PICTURE& straight, int nTop, int nBottom)
{
    int n = 0;
    for (int y = nTop; y < nBottom && y < exported.nHeight; ++y)
    {
        for (int x = 4; x < 400 && x < exported.nWidth; ++x)
        {
            const size_t nAt = (size_t(y) * exported.nWidth + x) * 4;
            const uint8_t* e = &exported.pixels[nAt];
            const uint8_t* s = &straight.pixels[nAt];
            const bool bRedGround = s[2] > 150 && s[1] < 100 && s[0] < 100;
            n += (IsStrongRed(e) && !bRedGround) || (IsDark(e) && IsStrongRed(s)) ? 1 : 0;
        }
    }
    return n;
}

std::vector<int64_t> Places(int64_t nFirst, int64_t nEnd)
{
    std::vector<int64_t> places;
    for (int64_t n = nFirst; n < nEnd; ++n)
        places.push_back(n);
    return places;
}

// Live GDI objects of this process. Wine's GetGuiResources counts nothing;
// its handle table takes a handle's low word alone, so every occupied slot
// answers GetObjectType.
int LiveGdiObjects()
{
    int n = 0;
    for (unsigned i = 1; i < 0x10000; ++i)
        n += ::GetObjectType(reinterpret_cast<HGDIOBJ>(static_cast<ULONG_PTR>(i))) != 0 ? 1 : 0;
    return n;
}

struct SOURCE_RANGE
{
    uint64_t nStart;
    uint64_t nEnd;
};

SOURCE_RANGE WholeData(const CString& path)
{
    CFrameCtrl reader(path);
    if (!reader.Open())
        return {0, 0};
    return {reader.m_nDataStart, reader.GetLength()};
}

// The real MS Video 1 compressor when the test prefix has one that takes the
// canvas's 32-bit pictures; Wine's own decodes only.
bool MsVideo1Compresses()
{
    const HIC hCompressor = ::ICOpen(ICTYPE_VIDEO, MAKEFOURCC('M', 'S', 'V', 'C'), ICMODE_COMPRESS);
    if (!hCompressor)
        return false;
    BITMAPINFOHEADER input {};
    input.biSize = sizeof(input);
    input.biWidth = kCanvasWidth;
    input.biHeight = kCanvasHeight;
    input.biPlanes = 1;
    input.biBitCount = 32;
    input.biCompression = BI_RGB;
    input.biSizeImage = kCanvasWidth * kCanvasHeight * 4;
    const bool bTakes = ICCompressQuery(hCompressor, &input, nullptr) == ICERR_OK;
    ::ICClose(hCompressor);
    return bTakes;
}

class IncodingTest : public ::testing::Test
{
protected:
    // Without the real compressor the files go through the test compressor,
    // which copies the pictures: what the export draws, names and stops is
    // the same, and ffprobe reads the frames as raw video.
    void SetUp() override
    {
        if (MsVideo1Compresses())
            return;
        m_pCompressor.reset(new test_compressor::CInstalled(test_compressor::MODE::COPY_INPUT));
        ASSERT_TRUE(m_pCompressor->IsInstalled());
        m_nCodec = test_compressor::kFourcc;
        m_strCodecName = "rawvideo";
    }

    // A dialog for the backup, modeless as the main window makes it.
    void Open(const CString& path, uint64_t nStart, uint64_t nEnd, const WORK_FOLDER& folder)
    {
        m_pDialog.reset(new CIncoding(path, nStart, nEnd));
        m_pDialog->SetOutputFolder(CString(folder.windowsPath.c_str()));
        m_pDialog->SetCodec(m_nCodec);
        ASSERT_TRUE(m_pDialog->Create(IDD_MAKE_AVI, nullptr));
        m_pDialog->ShowWindow(SW_SHOW);
        dialog_test::PumpMessages();
    }

    void Tick(int nChannel, bool bChecked = true)
    {
        ::SendDlgItemMessageW(Hwnd(), IDC_CHK_CHANNEL_FIRST + nChannel - 1, BM_SETCHECK,
                              bChecked ? BST_CHECKED : BST_UNCHECKED, 0);
    }

    // Start pressed; returns when the run is over.
    void Start()
    {
        ::SendMessageW(Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_BTN_START, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(Hwnd(), IDC_BTN_START)));
    }

    std::vector<std::wstring> Lines() const
    {
        std::vector<std::wstring> lines;
        const HWND hList = ::GetDlgItem(Hwnd(), IDC_LIST_PROGRESS);
        const int nCount = static_cast<int>(::SendMessageW(hList, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < nCount; ++i)
        {
            std::wstring line(static_cast<size_t>(::SendMessageW(hList, LB_GETTEXTLEN, i, 0)), L'\0');
            ::SendMessageW(hList, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&line[0]));
            lines.push_back(line);
        }
        return lines;
    }

    bool ChoicesEnabled() const
    {
        for (int i = 0; i < 16; ++i)
            if (!::IsWindowEnabled(::GetDlgItem(Hwnd(), IDC_CHK_CHANNEL_FIRST + i)))
                return false;
        return ::IsWindowEnabled(::GetDlgItem(Hwnd(), IDC_BTN_SELECT_ALL)) &&
               ::IsWindowEnabled(::GetDlgItem(Hwnd(), IDC_BTN_SELECT_NO));
    }

    HWND Hwnd() const { return m_pDialog->GetSafeHwnd(); }

    std::unique_ptr<test_compressor::CInstalled> m_pCompressor;
    DWORD m_nCodec = MAKEFOURCC('M', 'S', 'V', 'C');
    std::string m_strCodecName = "msvideo1";
    std::unique_ptr<CIncoding> m_pDialog;
};

const wchar_t kStart[] = L"--------- START PROGRESS --------";
const wchar_t kEnd[] = L"----------- END PROGRESS ----------";

// "<base>_CH<nn>_<14 digits>_(<ppp>).avi"
bool IsExportName(const std::wstring& name, const std::wstring& base, int nChannel, int nPart)
{
    wchar_t szHead[64];
    std::swprintf(szHead, 64, L"_CH%02d_", nChannel);
    wchar_t szTail[32];
    std::swprintf(szTail, 32, L"_(%03d).avi", nPart);
    const std::wstring head = base + szHead;
    const std::wstring tail = szTail;
    if (name.size() != head.size() + 14 + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    for (size_t i = head.size(); i < head.size() + 14; ++i)
        if (name[i] < L'0' || name[i] > L'9')
            return false;
    return true;
}

TEST_F(IncodingTest, ExportsAChannelThatPlaysToTheEnd)
{
    // A self-playing backup: its ".exe" is not part of the files' names.
    const CString path = FixturePath(L"end_nda_odd.exe");
    const SOURCE_RANGE range = WholeData(path);
    ASSERT_GT(range.nEnd, range.nStart);
    const WORK_FOLDER folder = MakeOutputFolder("one_channel");
    Open(path, range.nStart, range.nEnd, folder);
    Tick(2);
    Start();
    EXPECT_FALSE(m_pDialog->IsRunning());
    EXPECT_TRUE(ChoicesEnabled());

    // The channel's last frame comes before the end of the file: its read
    // meets the end of the data, which ends the channel.
    const std::vector<std::wstring> expected = {kStart, L"", L"CH02: end of data", kEnd};
    EXPECT_EQ(expected, Lines());

    const std::vector<std::wstring> files = FilesIn(folder);
    ASSERT_EQ(1u, files.size());
    EXPECT_TRUE(IsExportName(files[0], L"end_nda_odd", 2, 0)) << Narrow(files[0]);

    const PROBE probe = Probe(folder, files[0]);
    EXPECT_EQ(m_strCodecName, probe.codec);
    EXPECT_EQ(kCanvasWidth, probe.nWidth);
    EXPECT_EQ(kCanvasHeight, probe.nHeight);
    EXPECT_EQ("25/1", probe.rate);
    // Two seconds at 25 frames per second, less the key frame that starts
    // the decoder; a second that began short leaves its gap in the stream.
    EXPECT_GE(probe.nFrames, 49);
    EXPECT_LE(probe.nFrames, 51);

    const DECODED decoded = DecodeOnHost(folder, files[0]);
    EXPECT_EQ("", decoded.errors);
    ASSERT_EQ(static_cast<size_t>(probe.nFrames), decoded.Frames());
    EXPECT_GT(CaptionRedPixels(decoded, 0), 20);

    const PICTURE straight = StraightDecode(path, range.nStart, 1);
    ASSERT_GT(straight.nWidth, 0);
    const double fSame = CellDifference(decoded, 0, straight);
    EXPECT_LT(fSame, 12.0);
    // The measure tells pictures apart: the last frame of the file differs more.
    EXPECT_GT(CellDifference(decoded, decoded.Frames() - 1, straight), fSame);
}

// Whatever ffmpeg says while it decodes every frame of an exported file.
std::vector<std::string> DecodeComplaints(const WORK_FOLDER& folder, const std::wstring& file)
{
    const host_tools::COMMAND_RESULT result = host_tools::RunOnHostLines(
        folder, "ffmpeg -nostdin -v error -i '" + folder.hostPath + "/" + Narrow(file) + "' -f null -");
    std::vector<std::string> complaints = result.lines;
    if (!result.bSucceeded)
        complaints.push_back("ffmpeg failed");
    return complaints;
}

PICTURE UpsideDown(const PICTURE& picture)
{
    PICTURE flipped = picture;
    const size_t nRow = size_t(picture.nWidth) * 4;
    for (int y = 0; y < picture.nHeight; ++y)
        std::copy(picture.pixels.begin() + y * nRow, picture.pixels.begin() + (y + 1) * nRow,
                  flipped.pixels.begin() + (picture.nHeight - 1 - y) * nRow);
    return flipped;
}

// The backup's file name as the export names its files: without ".exe".
std::wstring BaseName(const char* pszFixture)
{
    std::wstring name = host_tools::Widen(pszFixture);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, L".exe") == 0)
        name.resize(name.size() - 4);
    return name;
}

// One channel of each kind of recorder: the ring and the per-channel models,
// H.264 and MPEG-4 (stored byte-swapped for type 1), the three canvases with
// a caption and an IP camera's, which takes the picture's size and no
// caption. Every fixture channel holds 2 s at 25 frames per second with a
// key frame at the start of each second (frames 0 and 25). The key frame at
// the start only starts the decoder, so frames 1..24 fill the first second
// at places 0..23; that second came one frame short, so the next second's
// first frame is placed a whole second after the first one's start, and
// frames 25..49 take places 25..49: 49 pictures at 25 frames per second.
TEST_F(IncodingTest, EachDeviceKindExportsItsCanvas)
{
    struct Case
    {
        const char* pszFixture;
        int nChannel;          // ticked, 1..16
        const char* pszStream; // the channel's source stream
        int nCanvasWidth;
        int nCanvasHeight;
        int nCaptionFont; // 0: no caption
    };
    const Case cases[] = {
        {"magic_vtrl.rmv", 1, "mpeg4_ch0_352x288_2s.m4v", 720, 480, 12},        // type 1, rows as delivered
        {"magic_bq_ncc.rmv", 2, "mpeg4_ch1_352x288_2s.m4v", 720, 480, 12},      // type 2
        {"magic_anbs.rmv", 1, "h264_ch0_352x288_2s.264", 720, 480, 12},         // type 3
        {"magic_bq_nds.exe", 1, "h264_ch0_352x288_2s.264", 720, 480, 12},       // type 17, self-playing
        {"end_ndap_odd.exe", 2, "h264_ch1_352x288_2s.264", 1920, 1080, 12},     // type 20, per-channel model
        {"main_ndap.rmv", 1, "h264_ch0_1920x1080_2s.264", 1920, 1080, 40},      // type 20, a full-HD picture
        {"playback_ndap_7600.rmv", 2, "h264_ch1_352x288_2s.264", 960, 576, 12}, // type 21
        {"export_netcam.rmv", 1, "h264_ch0_704x576_2s.264", 704, 576, 0},       // type 7, an IP camera
        {"export_netcam.rmv", 2, "h264_ch1_352x288_2s.264", 352, 288, 0},
    };
    std::vector<int64_t> places = Places(0, 24);
    const std::vector<int64_t> second = Places(25, 50);
    places.insert(places.end(), second.begin(), second.end());

    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pszFixture) + " channel " + std::to_string(c.nChannel));
        const CString path = FixturePath(host_tools::Widen(c.pszFixture).c_str());
        const SOURCE_RANGE range = WholeData(path);
        ASSERT_GT(range.nEnd, range.nStart);
        const WORK_FOLDER folder = MakeOutputFolder("kinds");
        Open(path, range.nStart, range.nEnd, folder);
        Tick(c.nChannel);
        Start();
        const std::vector<std::wstring> lines = Lines();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(kStart, lines.front());
        EXPECT_EQ(L"", lines[1]);
        EXPECT_EQ(kEnd, lines.back());

        const std::vector<std::wstring> files = FilesIn(folder);
        ASSERT_EQ(1u, files.size()) << ::testing::PrintToString(lines);
        EXPECT_TRUE(IsExportName(files[0], BaseName(c.pszFixture), c.nChannel, 0)) << Narrow(files[0]);
        const PROBE probe = Probe(folder, files[0]);
        EXPECT_EQ(m_strCodecName, probe.codec);
        EXPECT_EQ(c.nCanvasWidth, probe.nWidth);
        EXPECT_EQ(c.nCanvasHeight, probe.nHeight);
        EXPECT_EQ("25/1", probe.rate);
        const host_tools::COMMAND_RESULT probed = host_tools::ProbePacketPlaces(folder, Narrow(files[0]));
        ASSERT_TRUE(probed.bSucceeded);
        EXPECT_EQ(places, host_tools::ToNumbers(probed.lines));
        EXPECT_EQ(std::vector<std::string> {}, DecodeComplaints(folder, files[0]));

        // The first picture is the frame after the key frame, the right way up.
        const std::vector<PICTURE> exported =
            HostPictures(folder, folder.hostPath + "/" + Narrow(files[0]), c.nCanvasWidth, c.nCanvasHeight, 1);
        const std::vector<PICTURE> straight =
            HostPictures(folder, StreamFile(c.pszStream), c.nCanvasWidth, c.nCanvasHeight, 2);
        ASSERT_EQ(1u, exported.size());
        ASSERT_EQ(2u, straight.size());
        const double fSame = PictureDifference(exported[0], straight[1]);
        EXPECT_LT(fSame, 12.0);
        EXPECT_GT(PictureDifference(exported[0], UpsideDown(straight[1])), 2 * fSame);

        // The caption beyond what the picture has there: the 12-pixel font
        // stays above row 20, the 40-pixel one reaches well below it. The
        // measure sees some 500 pixels of a 12-pixel caption and none where
        // there is none.
        const int nHigh = CaptionPixels(exported[0], straight[1], 4, 18);
        const int nLow = CaptionPixels(exported[0], straight[1], 22, 46);
        constexpr int kNoise = 60;
        constexpr int kCaption = 150;
        if (c.nCaptionFont == 0)
        {
            EXPECT_LE(nHigh, kNoise);
            EXPECT_LE(nLow, kNoise);
        }
        else
        {
            EXPECT_GE(nHigh, kCaption);
            if (c.nCaptionFont == 40)
                EXPECT_GE(nLow, kCaption);
            else
                EXPECT_LE(nLow, kNoise);
        }
        m_pDialog.reset();
    }
}

// A part size of a few frames: every file of the channel passes it soon
// after its key frame. The frame that passes it is the file's last; the next
// file begins after the channel's next key frame, one a second in this 6 s
// backup (frames 0, 25, ..., 125), and the frames in between are in no file.
// After the sixth file no key frame is left.
TEST_F(IncodingTest, SplitGoesOnAfterTheNextKeyFrame)
{
    const char kFixture[] = "playback_nda_6s.rmv";
    constexpr uint64_t kPartLimit = 400 * 1024;
    constexpr int kParts = 6;
    const CString path = FixturePath(L"playback_nda_6s.rmv");
    const SOURCE_RANGE range = WholeData(path);
    const WORK_FOLDER folder = MakeOutputFolder("split");
    Open(path, range.nStart, range.nEnd, folder);
    m_pDialog->SetPartSizeLimit(kPartLimit);
    Tick(1);
    Start();

    const std::vector<std::wstring> lines = Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(L"CH01: no key frame after the split", lines[lines.size() - 2]);
    std::vector<std::wstring> files = FilesIn(folder);
    std::sort(files.begin(), files.end());
    ASSERT_EQ(size_t(kParts), files.size());

    const std::vector<PICTURE> straight = HostPictures(folder, StreamFile("h264_ch0_352x288_6s.264"), 352, 288, 150);
    ASSERT_EQ(150u, straight.size());
    int nPreviousEnd = 0; // the source frame after the last one of the previous file
    for (int nPart = 0; nPart < kParts; ++nPart)
    {
        SCOPED_TRACE("part " + std::to_string(nPart));
        const std::wstring& file = files[size_t(nPart)];
        EXPECT_TRUE(IsExportName(file, BaseName(kFixture), 1, nPart)) << Narrow(file);
        const host_tools::COMMAND_RESULT sizes = host_tools::RunOnHostLines(
            folder, "ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 '" + folder.hostPath +
                        "/" + Narrow(file) + "'");
        ASSERT_TRUE(sizes.bSucceeded);
        const std::vector<int64_t> packetSizes = host_tools::ToNumbers(sizes.lines);
        ASSERT_FALSE(packetSizes.empty());
        int64_t nBefore = 0;
        for (size_t i = 0; i + 1 < packetSizes.size(); ++i)
            nBefore += packetSizes[i];
        // Only the last frame took the file past the limit.
        EXPECT_LE(uint64_t(nBefore), kPartLimit);
        EXPECT_GT(uint64_t(nBefore + packetSizes.back()), kPartLimit);
        const host_tools::COMMAND_RESULT probed = host_tools::ProbePacketPlaces(folder, Narrow(file));
        EXPECT_EQ(Places(0, int64_t(packetSizes.size())), host_tools::ToNumbers(probed.lines));
        EXPECT_EQ(std::vector<std::string> {}, DecodeComplaints(folder, file));

        const std::vector<PICTURE> first = HostPictures(folder, folder.hostPath + "/" + Narrow(file), 352, 288, 1);
        ASSERT_EQ(1u, first.size());
        const int nFirstFrame = 25 * nPart + 1;
        const double fSame = PictureDifference(first[0], straight[size_t(nFirstFrame)]);
        EXPECT_LT(fSame, 12.0);
        if (nPart > 0)
        {
            EXPECT_GT(PictureDifference(first[0], straight[size_t(nPreviousEnd)]), fSame)
                << "the file goes on where the previous one stopped";
        }
        nPreviousEnd = nFirstFrame + int(packetSizes.size());
    }

    // Run after run of many files, the canvases and their DCs all go back.
    const int nBefore = LiveGdiObjects();
    for (int i = 0; i < 2; ++i)
        Start();
    EXPECT_EQ(nBefore, LiveGdiObjects());
}

TEST_F(IncodingTest, EscAndEndStopAfterTheFrameInHand)
{
    const CString path = FixturePath(L"end_nda_odd.exe");
    const SOURCE_RANGE range = WholeData(path);
    struct Case
    {
        const char* pszName;
        UINT message;
        WPARAM wParam;
        bool bHidden;
    };
    const Case cases[] = {
        {"esc", WM_KEYDOWN, VK_ESCAPE, false},
        {"close", WM_SYSCOMMAND, SC_CLOSE, false},
        // Alt+F4: the dialog's default handling turns it into the close command.
        {"alt_f4", WM_SYSKEYDOWN, VK_F4, false},
        {"end", WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const WORK_FOLDER folder = MakeOutputFolder(c.pszName);
        Open(path, range.nStart, range.nEnd, folder);
        Tick(1);
        Tick(2);
        // Waiting in the queue, it is met after the first frame.
        const LPARAM lParam = c.message == WM_SYSKEYDOWN ? LPARAM {1} << 29 : 0; // Alt held
        ::PostMessageW(Hwnd(), c.message, c.wParam, lParam);
        Start();
        EXPECT_FALSE(m_pDialog->IsRunning());
        EXPECT_EQ(c.bHidden, !::IsWindowVisible(Hwnd()));
        // The close command comes back as the dialog's cancel command, whose
        // id is Select All's: the boxes stay as they were.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(i < 2 ? BST_CHECKED : BST_UNCHECKED,
                      ::SendDlgItemMessageW(Hwnd(), IDC_CHK_CHANNEL_FIRST + i, BM_GETCHECK, 0, 0))
                << "box " << i + 1;
        const std::vector<std::wstring> expected = {kStart, L"", kEnd};
        EXPECT_EQ(expected, Lines());
        // The second channel is never begun, and the first file is whole.
        const std::vector<std::wstring> files = FilesIn(folder);
        ASSERT_EQ(1u, files.size());
        EXPECT_TRUE(IsExportName(files[0], L"end_nda_odd", 1, 0)) << Narrow(files[0]);
        EXPECT_EQ(1, Probe(folder, files[0]).nFrames);
        EXPECT_EQ("", DecodeOnHost(folder, files[0]).errors);
        m_pDialog.reset();
    }
}

TEST_F(IncodingTest, NothingTickedExportsNothing)
{
    const CString path = FixturePath(L"end_nda_odd.exe");
    const SOURCE_RANGE range = WholeData(path);
    const WORK_FOLDER folder = MakeOutputFolder("nothing_ticked");
    Open(path, range.nStart, range.nEnd, folder);
    m_pDialog->AddMessage(L"kept");
    Start();
    EXPECT_EQ(std::vector<std::wstring> {L"kept"}, Lines());
    EXPECT_TRUE(ChoicesEnabled());
    EXPECT_TRUE(FilesIn(folder).empty());
}

// What a run meets that it cannot export: each gives its line in the list,
// the run goes on with the next channel and ends by itself, and no channel
// is written from a stale record.
TEST_F(IncodingTest, FaultsEndTheChannelWithALine)
{
    const CString odd = FixturePath(L"end_nda_odd.exe");
    const CString cut = FixturePath(L"end_nda_cut.rmv");
    const SOURCE_RANGE oddRange = WholeData(odd);
    const SOURCE_RANGE cutRange = WholeData(cut);
    constexpr uint64_t k4GiB = UINT64_C(0x100000000);
    struct Case
    {
        const char* pszName;
        CString path;
        uint64_t nStart;
        uint64_t nEnd;
        std::vector<int> channels;
        std::wstring strSubFolder;       // of the output folder, not made; empty: the folder itself
        std::vector<std::wstring> lines; // between the start and the end lines; a trailing '*' matches any rest
        std::vector<int> exported;       // channels with a file
    };
    const Case cases[] = {
        // The backup cannot be opened again: one line, nothing else.
        {"open_fail", FixturePath(L"no_such_backup.exe"), 0, 1000, {1}, L"", {}, {}},
        // Channel 4 of a two-channel backup has no key frame; channel 1 is
        // still exported, before it.
        {"no_key_frame",
         odd,
         oddRange.nStart,
         oddRange.nEnd,
         {1, 4},
         L"",
         {L"", L"CH01: end of data", L"", L"CH04: no key frame in the range"},
         {1}},
        // The last record is cut short: the read fails below the end offset.
        {"cut_record",
         cut,
         cutRange.nStart,
         cutRange.nEnd + 64,
         {1, 2},
         L"",
         {L"", L"CH01: *", L"", L"CH02: *"},
         {1, 2}},
        // A range beyond 4 GiB stays there, not at its low 32 bits inside the file.
        {"beyond_4gib",
         odd,
         k4GiB + oddRange.nStart,
         k4GiB + oddRange.nEnd,
         {1},
         L"",
         {L"", L"CH01: no key frame in the range"},
         {}},
        // The writer cannot make the file: its own words, once, and the run goes on.
        {"writer_fail",
         odd,
         oddRange.nStart,
         oddRange.nEnd,
         {1, 2},
         L"\\missing\\folder",
         {L"", L"CH01: Unable to Create the Movie File", L"", L"CH02: Unable to Create the Movie File"},
         {}},
        // A folder so deep that no file name fits in a path: refused, not cut
        // into one name that every channel would write over.
        {"path_too_long",
         odd,
         oddRange.nStart,
         oddRange.nEnd,
         {1, 2},
         L"\\" + std::wstring(240, L'f'),
         {L"", L"CH01: output folder path too long", L"", L"CH02: output folder path too long"},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        WORK_FOLDER folder = MakeOutputFolder(c.pszName);
        Open(c.path, c.nStart, c.nEnd, folder);
        if (!c.strSubFolder.empty())
            m_pDialog->SetOutputFolder(CString((folder.windowsPath + c.strSubFolder).c_str()));
        for (int nChannel : c.channels)
            Tick(nChannel);
        Start();
        EXPECT_FALSE(m_pDialog->IsRunning());
        EXPECT_TRUE(ChoicesEnabled());
        std::vector<std::wstring> lines = Lines();
        if (std::string(c.pszName) == "open_fail")
        {
            ASSERT_EQ(1u, lines.size());
            EXPECT_EQ(0u, lines[0].find(L"open fail"));
        }
        else
        {
            ASSERT_EQ(c.lines.size() + 2, lines.size()) << ::testing::PrintToString(lines);
            EXPECT_EQ(kStart, lines.front());
            EXPECT_EQ(kEnd, lines.back());
            for (size_t i = 0; i < c.lines.size(); ++i)
            {
                const std::wstring& want = c.lines[i];
                const std::wstring& got = lines[i + 1];
                if (!want.empty() && want.back() == L'*')
                    EXPECT_EQ(0u, got.find(want.substr(0, want.size() - 1))) << Narrow(got);
                else
                    EXPECT_EQ(want, got);
            }
        }
        const std::vector<std::wstring> files = FilesIn(folder);
        ASSERT_EQ(c.exported.size(), files.size());
        for (size_t i = 0; i < files.size(); ++i)
        {
            EXPECT_NE(std::wstring::npos, files[i].find(c.exported[i] < 10 ? L"_CH0" + std::to_wstring(c.exported[i])
                                                                           : L"_CH" + std::to_wstring(c.exported[i])));
            const PROBE probe = Probe(folder, files[i]);
            EXPECT_GT(probe.nFrames, 0);
            EXPECT_EQ("", DecodeOnHost(folder, files[i]).errors);
        }
        m_pDialog.reset();
    }
}

TEST_F(IncodingTest, RunsLeaveNoGdiObjectsBehind)
{
    const CString path = FixturePath(L"end_nda_odd.exe");
    const SOURCE_RANGE range = WholeData(path);
    const WORK_FOLDER folder = MakeOutputFolder("gdi");
    Open(path, range.nStart, range.nEnd, folder);
    Tick(1);
    Tick(2);
    // The first run makes what the system keeps for later (fonts, cached DCs).
    Start();
    const int nBefore = LiveGdiObjects();
    ASSERT_GT(nBefore, 0);
    for (int i = 0; i < 3; ++i)
        Start();
    EXPECT_EQ(nBefore, LiveGdiObjects());
    // The runs did write their files.
    EXPECT_FALSE(FilesIn(folder).empty());
}

TEST_F(IncodingTest, StartDuringARunIsIgnoredAndSelectionIsLocked)
{
    const CString path = FixturePath(L"end_nda_odd.exe");
    const SOURCE_RANGE range = WholeData(path);
    const WORK_FOLDER folder = MakeOutputFolder("second_start");
    Open(path, range.nStart, range.nEnd, folder);
    Tick(1);
    // Met by the loop after the first frame: a second Start, Select No, then Esc.
    ::PostMessageW(Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_BTN_START, BN_CLICKED), 0);
    ::PostMessageW(Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_BTN_SELECT_NO, BN_CLICKED), 0);
    ::PostMessageW(Hwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
    Start();
    const std::vector<std::wstring> lines = Lines();
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(kStart, lines[0]);
    EXPECT_EQ(BST_CHECKED, ::SendDlgItemMessageW(Hwnd(), IDC_CHK_CHANNEL_FIRST, BM_GETCHECK, 0, 0));
    // Idle, Esc reaches the dialog as its cancel command, Select All.
    Tick(1, false);
    ::SendMessageW(Hwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(BST_CHECKED, ::SendDlgItemMessageW(Hwnd(), IDC_CHK_CHANNEL_FIRST + i, BM_GETCHECK, 0, 0)) << i;
}

} // namespace
