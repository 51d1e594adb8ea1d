// The project's Video for Windows compressor through the public calls of the
// installable compressor manager, as AVIFile and the programs reach it: it is
// installed in the test prefix from its .inf (scripts/install_compressor.sh).
// Every picture it writes is decoded again here and compared with its source.
#include "media/decode_support.h"
#include "tests/media/compressor_pictures.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <windows.h>

#include <vfw.h>

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace compressor_pictures;

namespace
{

constexpr DWORD kMsvc = MAKEFOURCC('M', 'S', 'V', 'C');
constexpr DWORD kXvid = MAKEFOURCC('X', 'V', 'I', 'D');
// The quality the programs ask for, and the lowest PSNR its pictures may
// decode to. MS Video 1 keeps at most two colours (of 15 bits) per 2x2 or
// 4x4 block, and the test picture's grain and one-pixel stripes are what it
// renders worst. MPEG-4's 4:2:0 colour halves the colour resolution, which
// the small picture's coloured disc and gradients feel most. A picture
// written upside down, mirrored or in swapped colours stays below 16 dB.
constexpr DWORD kFullQuality = 10000;
constexpr double kVideo1PsnrFloor = 24.0;
constexpr double kMpeg4PsnrFloor = 24.0;
constexpr int kWidth = 64;
constexpr int kHeight = 48;
// The size of an export's pictures.
constexpr int kExportWidth = 704;
constexpr int kExportHeight = 576;

struct HicCloser
{
    void operator()(HIC__* hic) const { ICClose(hic); }
};
using UniqueHic = std::unique_ptr<HIC__, HicCloser>;

UniqueHic OpenCompressor(DWORD fccHandler)
{
    return UniqueHic(ICOpen(ICTYPE_VIDEO, fccHandler, ICMODE_COMPRESS));
}

// Opens the installed DLL's driver directly for a handler name that has no
// Drivers32 entry of its own: the other names MS Video 1 goes by.
UniqueHic OpenCompressorFunction(DWORD fccHandler)
{
    HMODULE hModule = LoadLibraryW(L"vfwenc.dll");
    if (!hModule)
        return nullptr;
    FARPROC pDriverProc = GetProcAddress(hModule, "DriverProc");
    if (!pDriverProc)
        return nullptr;
    return UniqueHic(ICOpenFunction(ICTYPE_VIDEO, fccHandler, ICMODE_COMPRESS, pDriverProc));
}

std::string FourccText(DWORD fcc)
{
    return std::string {static_cast<char>(fcc), static_cast<char>(fcc >> 8), static_cast<char>(fcc >> 16),
                        static_cast<char>(fcc >> 24)};
}

// A compressor begun on bottom-up 32-bit pictures of one size, with room for
// the largest picture it may write: where every coding test starts.
struct BegunCompressor
{
    UniqueHic hic;
    DibHeader input;
    BITMAPINFOHEADER output {};
    std::vector<uint8_t> vCoded;

    testing::AssertionResult Begin(DWORD fccHandler, int nWidth, int nHeight)
    {
        hic = OpenCompressor(fccHandler);
        if (!hic)
            return testing::AssertionFailure() << "no compressor opens for " << FourccText(fccHandler);
        input = MakeHeader(kBgrx32, nWidth, nHeight, false);
        BITMAPINFO* pInput = reinterpret_cast<BITMAPINFO*>(&input);
        BITMAPINFO* pOutput = reinterpret_cast<BITMAPINFO*>(&output);
        const LRESULT nFormat = ICCompressGetFormat(hic.get(), pInput, pOutput);
        if (nFormat != ICERR_OK)
            return testing::AssertionFailure() << "ICCompressGetFormat answered " << nFormat;
        const LRESULT nBegin = ICCompressBegin(hic.get(), pInput, pOutput);
        if (nBegin != ICERR_OK)
            return testing::AssertionFailure() << "ICCompressBegin answered " << nBegin;
        vCoded.assign(ICCompressGetSize(hic.get(), pInput, pOutput), 0);
        return testing::AssertionSuccess();
    }

    // Codes one picture into vCoded; output.biSizeImage says how much of it.
    LRESULT Compress(const std::vector<uint8_t>& vBits, DWORD dwFlags, LONG nFrame, DWORD dwFrameSize, DWORD dwQuality,
                     DWORD* pdwFlagsOut)
    {
        DWORD ckid = 0;
        return ICCompress(hic.get(), dwFlags, &output, vCoded.data(), &input.header, const_cast<uint8_t*>(vBits.data()),
                          &ckid, pdwFlagsOut, nFrame, dwFrameSize, dwQuality, nullptr, nullptr);
    }
};

// Decodes what the compressor wrote, picture by picture, as a player would.
class CDecodedSequence
{
public:
    explicit CDecodedSequence(DWORD fccOutput) : m_fcc(fccOutput) {}
    ~CDecodedSequence()
    {
        av_frame_free(&m_pFrame);
        avcodec_free_context(&m_pContext);
    }

    bool Decode(const uint8_t* pData, size_t nSize, int nWidth, int nHeight, Picture* pPicture)
    {
        if (m_fcc == kMsvc)
        {
            if (!DecodeVideo1(pData, nSize, nWidth, nHeight, m_vVideo1))
                return false;
            *pPicture = FromRgb555(m_vVideo1, nWidth, nHeight);
            return true;
        }
        if (!m_pContext)
        {
            const AVCodec* pCodec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
            m_pContext = avcodec_alloc_context3(pCodec);
            m_pFrame = av_frame_alloc();
            if (!m_pContext || !m_pFrame || avcodec_open2(m_pContext, pCodec, nullptr) < 0)
                return false;
        }
        if (m_input.Decode(m_pContext, m_pFrame, pData, static_cast<int>(nSize)) != DECODE_PICTURE)
            return false;
        if (m_pFrame->width != nWidth || m_pFrame->height != nHeight)
            return false;
        if (m_scaler.NeedsRebuild(m_pFrame) && !m_scaler.Rebuild(m_pFrame))
            return false;
        pPicture->nWidth = nWidth;
        pPicture->nHeight = nHeight;
        // The scaler's vector code writes past a row as short as these.
        pPicture->vBgrx.assign(static_cast<size_t>(nWidth) * nHeight * 4 + 64, 0);
        const bool bConverted = m_scaler.Convert(m_pFrame, pPicture->vBgrx.data(), nWidth * 4);
        pPicture->vBgrx.resize(static_cast<size_t>(nWidth) * nHeight * 4);
        return bConverted;
    }

private:
    DWORD m_fcc;
    std::vector<uint16_t> m_vVideo1;
    AVCodecContext* m_pContext = nullptr;
    AVFrame* m_pFrame = nullptr;
    CDecoderInput m_input;
    CPackedScaler m_scaler {PACKED_BGRA};
};

struct InputCase
{
    const char* name;
    DWORD fccOpen;   // the handler ICOpen is asked for
    DWORD fccOutput; // the code the compressor writes
    InputKind nInput;
    bool bTopDown;
    bool bByFunction = false; // opened through the driver's entry, not Drivers32
};

// The case's name in the test names, in place of its bytes.
void PrintTo(const InputCase& c, std::ostream* pStream)
{
    *pStream << c.name;
}

class CompressorMessages : public testing::TestWithParam<InputCase>
{
};

// Every input layout through every message, for both compressors and the
// handler names they answer to. Five pictures with a key rate of 3: the
// first and the third after it are key pictures by the rate, the fifth
// because the caller asks; the others refer to the pictures before them.
TEST_P(CompressorMessages, CompressesEveryInputLayoutIntoPicturesThatDecodeToTheSource)
{
    const InputCase& c = GetParam();
    UniqueHic hic = c.bByFunction ? OpenCompressorFunction(c.fccOpen) : OpenCompressor(c.fccOpen);
    ASSERT_TRUE(hic) << "ICOpen " << FourccText(c.fccOpen) << ": is vfwenc.dll installed in the prefix?";

    ICINFO info {};
    ASSERT_EQ(sizeof(info), ICGetInfo(hic.get(), &info, sizeof(info)));
    EXPECT_EQ(ICTYPE_VIDEO, info.fccType);
    EXPECT_EQ(c.fccOutput, info.fccHandler);
    const DWORD kFlags = VIDCF_QUALITY | VIDCF_CRUNCH | VIDCF_TEMPORAL | VIDCF_FASTTEMPORALC | VIDCF_COMPRESSFRAMES;
    EXPECT_EQ(kFlags, info.dwFlags & kFlags);
    EXPECT_NE(std::wstring::npos, std::wstring(info.szDriver).find(L"vfwenc.dll")) << "driver " << info.szDriver;

    DibHeader input = MakeHeader(c.nInput, kWidth, kHeight, c.bTopDown);
    BITMAPINFO* pInput = reinterpret_cast<BITMAPINFO*>(&input);
    EXPECT_EQ(ICERR_OK, ICCompressQuery(hic.get(), pInput, nullptr));
    ASSERT_EQ(static_cast<LRESULT>(sizeof(BITMAPINFOHEADER)), ICCompressGetFormatSize(hic.get(), pInput));
    BITMAPINFOHEADER output {};
    ASSERT_EQ(ICERR_OK, ICCompressGetFormat(hic.get(), pInput, reinterpret_cast<BITMAPINFO*>(&output)));
    EXPECT_EQ(c.fccOutput, output.biCompression);
    EXPECT_EQ(c.fccOutput == kMsvc ? 16 : 12, output.biBitCount);
    EXPECT_EQ(kWidth, output.biWidth);
    EXPECT_EQ(kHeight, output.biHeight);
    EXPECT_EQ(ICERR_OK, ICCompressQuery(hic.get(), pInput, reinterpret_cast<BITMAPINFO*>(&output)));
    const LRESULT nMaxBytes = ICCompressGetSize(hic.get(), pInput, reinterpret_cast<BITMAPINFO*>(&output));
    ASSERT_GT(nMaxBytes, 0);

    ICCOMPRESSFRAMES frames {};
    frames.lQuality = kFullQuality;
    frames.lKeyRate = 3;
    frames.dwRate = 25;
    frames.dwScale = 1;
    ASSERT_EQ(ICERR_OK,
              ICSendMessage(hic.get(), ICM_COMPRESS_FRAMES_INFO, reinterpret_cast<DWORD_PTR>(&frames), sizeof(frames)));
    ASSERT_EQ(ICERR_OK, ICCompressBegin(hic.get(), pInput, reinterpret_cast<BITMAPINFO*>(&output)));

    CDecodedSequence decoded(c.fccOutput);
    std::vector<uint8_t> vCoded(static_cast<size_t>(nMaxBytes));
    const bool kWantKey[] = {true, false, false, true, true};
    for (int n = 0; n < 5; ++n)
    {
        SCOPED_TRACE("picture " + std::to_string(n));
        // Pictures 0 and 1 are alike, so the second is almost all references.
        const Picture source = MakePicture(kWidth, kHeight, n == 1 ? 0 : n * 10);
        std::vector<uint8_t> vBits = PackBits(source, c.nInput, c.bTopDown);
        DWORD ckid = 0;
        DWORD dwFlags = 0xFFFFFFFF;
        const DWORD dwAsk = n == 4 ? ICCOMPRESS_KEYFRAME : 0;
        output.biSizeImage = 0;
        ASSERT_EQ(ICERR_OK, ICCompress(hic.get(), dwAsk, &output, vCoded.data(), &input.header, vBits.data(), &ckid,
                                       &dwFlags, n, 0, kFullQuality, nullptr, nullptr));
        ASSERT_GT(output.biSizeImage, 0u);
        ASSERT_LE(output.biSizeImage, static_cast<DWORD>(nMaxBytes));
        EXPECT_EQ(kWantKey[n] ? static_cast<DWORD>(AVIIF_KEYFRAME) : 0u, dwFlags);
        EXPECT_EQ(aviTWOCC('d', 'c'), ckid);
        Picture back;
        ASSERT_TRUE(decoded.Decode(vCoded.data(), output.biSizeImage, kWidth, kHeight, &back));
        EXPECT_GE(Psnr(source, back), c.fccOutput == kMsvc ? kVideo1PsnrFloor : kMpeg4PsnrFloor);
    }
    EXPECT_EQ(ICERR_OK, ICCompressEnd(hic.get()));
}

const InputCase kInputCases[] = {
    {"msvc_bgrx32_bottom_up", kMsvc, kMsvc, kBgrx32, false},
    {"msvc_bgrx32_top_down", kMsvc, kMsvc, kBgrx32, true},
    {"msvc_bgr24_bottom_up", kMsvc, kMsvc, kBgr24, false},
    {"msvc_bgr24_top_down", kMsvc, kMsvc, kBgr24, true},
    {"msvc_rgb555_bottom_up", kMsvc, kMsvc, kRgb555, false},
    {"msvc_rgb565_top_down", kMsvc, kMsvc, kRgb565, true},
    {"cram_bgrx32", MAKEFOURCC('C', 'R', 'A', 'M'), kMsvc, kBgrx32, false, true},
    {"cram_lower_case_bgrx32", MAKEFOURCC('c', 'r', 'a', 'm'), kMsvc, kBgrx32, false, true},
    {"msvc_lower_case_rgb565", MAKEFOURCC('m', 's', 'v', 'c'), kMsvc, kRgb565, false},
    {"xvid_bgrx32_bottom_up", MAKEFOURCC('x', 'v', 'i', 'd'), kXvid, kBgrx32, false},
    {"xvid_bgrx32_top_down", MAKEFOURCC('x', 'v', 'i', 'd'), kXvid, kBgrx32, true},
    {"xvid_bgr24_bottom_up", kXvid, kXvid, kBgr24, false},
    {"xvid_rgb555_top_down", kXvid, kXvid, kRgb555, true},
    {"xvid_rgb565_bottom_up", kXvid, kXvid, kRgb565, false},
};
INSTANTIATE_TEST_SUITE_P(Layouts, CompressorMessages, testing::ValuesIn(kInputCases),
                         [](const testing::TestParamInfo<InputCase>& param) { return std::string(param.param.name); });

// A picture large enough to be coded in strips on several threads comes out
// as one MS Video 1 picture: one end code, every block in its place, key
// pictures only when every strip is one, and pictures that refer to the last
// one where they are alike.
TEST(Compressor, Video1StripsJoinIntoOnePicture)
{
    constexpr int kLargeWidth = 352;
    constexpr int kLargeHeight = 288;
    BegunCompressor coder;
    ASSERT_TRUE(coder.Begin(kMsvc, kLargeWidth, kLargeHeight));
    CDecodedSequence decoded(kMsvc);
    // The same picture twice (the second all references), then another.
    const int kFrames[] = {0, 0, 30};
    const bool kWantKey[] = {true, false, false};
    std::vector<DWORD> vSizes;
    for (int n = 0; n < 3; ++n)
    {
        SCOPED_TRACE("picture " + std::to_string(n));
        const Picture source = MakePicture(kLargeWidth, kLargeHeight, kFrames[n], true);
        DWORD dwFlags = 0;
        ASSERT_EQ(ICERR_OK, coder.Compress(PackBits(source, kBgrx32, false), 0, n, 0, kFullQuality, &dwFlags));
        EXPECT_EQ(kWantKey[n] ? static_cast<DWORD>(AVIIF_KEYFRAME) : 0u, dwFlags);
        vSizes.push_back(coder.output.biSizeImage);
        Picture back;
        ASSERT_TRUE(decoded.Decode(coder.vCoded.data(), coder.output.biSizeImage, kLargeWidth, kLargeHeight, &back));
        EXPECT_GE(Psnr(source, back), kVideo1PsnrFloor);
    }
    // Only skip codes: a few bytes a strip.
    EXPECT_LT(vSizes[1], 64u);
    ICCompressEnd(coder.hic.get());
}

// A picture of 4x4 blocks that MS Video 1 can hold exactly: one colour, two
// colours anywhere in the block, or two colours in each quarter, in 15-bit
// colours far apart, the pattern of each block its own.
Picture MakeExactBlocks(int nWidth, int nHeight)
{
    // Channel levels of 5 bits, widened as a decoder widens them.
    static const int kPalette[8][3] = {{31, 0, 0},  {0, 31, 0},  {0, 0, 31},   {31, 31, 0},
                                       {0, 31, 31}, {31, 0, 31}, {31, 31, 31}, {0, 0, 0}};
    Picture picture;
    picture.nWidth = nWidth;
    picture.nHeight = nHeight;
    picture.vBgrx.assign(static_cast<size_t>(nWidth) * nHeight * 4, 0);
    for (int by = 0; by < nHeight / 4; ++by)
    {
        for (int bx = 0; bx < nWidth / 4; ++bx)
        {
            const int nBlock = by * (nWidth / 4) + bx;
            const int nKind = nBlock % 3; // one colour, two colours, two a quarter
            const uint32_t nPattern = Hash(static_cast<uint32_t>(nBlock)) & 0xFFFF;
            for (int y = 0; y < 4; ++y)
            {
                for (int x = 0; x < 4; ++x)
                {
                    const int nBit = (nPattern >> (y * 4 + x)) & 1;
                    const int nQuarter = (y / 2) * 2 + x / 2;
                    int nColour = (nBlock + 3) % 7; // red 1 would be no fill colour, and none has it
                    if (nKind == 1)
                        nColour = (nBlock + 5 * nBit) % 8;
                    else if (nKind == 2)
                        nColour = (2 * nQuarter + nBit + nBlock) % 8;
                    uint8_t* pPixel = &picture.vBgrx[(static_cast<size_t>(by * 4 + y) * nWidth + bx * 4 + x) * 4];
                    for (int c = 0; c < 3; ++c)
                    {
                        const int nLevel = kPalette[nColour][2 - c];
                        pPixel[c] = static_cast<uint8_t>(nLevel << 3 | nLevel >> 2);
                    }
                }
            }
        }
    }
    return picture;
}

// At full quality every block the format can hold exactly comes back exactly,
// and pictures of fine detail come back close: the colour search finds the
// best colours a block's pixels allow.
TEST(Compressor, Video1AtFullQualityFitsEachBlocksColours)
{
    // What the detailed picture codes to at the least (32.6 dB when this was
    // written): a search that settles for near colours, as a general
    // codebook search per block does, reached 29.2 dB.
    constexpr double kDetailedPsnrFloor = 31.5;
    BegunCompressor coder;
    ASSERT_TRUE(coder.Begin(kMsvc, kExportWidth, kExportHeight));
    CDecodedSequence decoded(kMsvc);
    const Picture pictures[] = {MakeExactBlocks(kExportWidth, kExportHeight),
                                MakePicture(kExportWidth, kExportHeight, 40, true)};
    for (int n = 0; n < 2; ++n)
    {
        DWORD dwFlags = 0;
        ASSERT_EQ(ICERR_OK, coder.Compress(PackBits(pictures[n], kBgrx32, false), ICCOMPRESS_KEYFRAME, n, 0,
                                           kFullQuality, &dwFlags));
        Picture back;
        ASSERT_TRUE(decoded.Decode(coder.vCoded.data(), coder.output.biSizeImage, kExportWidth, kExportHeight, &back));
        if (n == 0)
        {
            size_t nWrong = 0;
            for (size_t i = 0; i < back.vBgrx.size(); i += 4)
                nWrong += std::memcmp(&back.vBgrx[i], &pictures[n].vBgrx[i], 3) != 0 ? 1 : 0;
            EXPECT_EQ(0u, nWrong) << "pixels of exactly codable blocks that came back otherwise";
        }
        else
        {
            EXPECT_GE(Psnr(pictures[n], back), kDetailedPsnrFloor);
        }
    }
    ICCompressEnd(coder.hic.get());
}

// The PSNR of rows [nFirst, nEnd) of a against the same rows of b.
double BandPsnr(const Picture& a, const Picture& b, int nFirst, int nEnd)
{
    Picture bandA;
    Picture bandB;
    bandA.nWidth = bandB.nWidth = a.nWidth;
    bandA.nHeight = bandB.nHeight = nEnd - nFirst;
    const size_t nRowBytes = static_cast<size_t>(a.nWidth) * 4;
    bandA.vBgrx.assign(a.Pixel(0, nFirst), a.Pixel(0, nFirst) + nRowBytes * bandA.nHeight);
    bandB.vBgrx.assign(b.Pixel(0, nFirst), b.Pixel(0, nFirst) + nRowBytes * bandB.nHeight);
    return Psnr(bandA, bandB);
}

// A run of key pictures of an export's size, each unlike the one before,
// coded by the strip threads that wait between pictures: every band of every
// picture comes from that picture, none from the one before it or left
// uncoded, and the threads take up every picture of the run.
TEST(Compressor, Video1CodesEveryPictureOfARunOnItsThreads)
{
    constexpr int kPictures = 8;
    // Bands of a few block rows, finer than any strip the threads take.
    constexpr int kBandRows = 16;
    // A band all grain codes worse than the picture as a whole; a band left
    // uncoded or taken from another picture is far below this.
    constexpr double kBandPsnrFloor = 18.0;
    BegunCompressor coder;
    ASSERT_TRUE(coder.Begin(kMsvc, kExportWidth, kExportHeight));
    CDecodedSequence decoded(kMsvc);
    Picture previous;
    for (int n = 0; n < kPictures; ++n)
    {
        SCOPED_TRACE("picture " + std::to_string(n));
        // 40 pictures apart: a new grain, the disc and the gradients moved on.
        const Picture source = MakePicture(kExportWidth, kExportHeight, n * 40, true);
        DWORD dwFlags = 0;
        ASSERT_EQ(ICERR_OK,
                  coder.Compress(PackBits(source, kBgrx32, false), ICCOMPRESS_KEYFRAME, n, 0, kFullQuality, &dwFlags));
        EXPECT_EQ(static_cast<DWORD>(AVIIF_KEYFRAME), dwFlags);
        Picture back;
        ASSERT_TRUE(decoded.Decode(coder.vCoded.data(), coder.output.biSizeImage, kExportWidth, kExportHeight, &back));
        EXPECT_GE(Psnr(source, back), kVideo1PsnrFloor);
        for (int y = 0; y < kExportHeight; y += kBandRows)
        {
            const double dOwn = BandPsnr(source, back, y, y + kBandRows);
            EXPECT_GE(dOwn, kBandPsnrFloor) << "rows " << y << " on";
            // Where the two sources differ plainly (the stripes stay put),
            // the band is nearer its own source than the one before.
            if (n > 0 && BandPsnr(source, previous, y, y + kBandRows) < kVideo1PsnrFloor)
            {
                EXPECT_GT(dOwn, BandPsnr(previous, back, y, y + kBandRows)) << "rows " << y << " on";
            }
        }
        previous = source;
    }
    ICCompressEnd(coder.hic.get());
}

// An export closes the compressor after each file and opens it again for the
// next: the driver manager may unload the DLL in between, after its strip
// threads have come and gone, and the next file's threads must still run.
TEST(Compressor, OpensAgainAfterClosingWhenThreadsHaveRun)
{
    const Picture source = MakePicture(352, 288, 5, true);
    std::vector<uint8_t> vBits = PackBits(source, kBgrx32, false);
    for (int nFile = 0; nFile < 3; ++nFile)
    {
        SCOPED_TRACE("file " + std::to_string(nFile));
        BegunCompressor coder;
        ASSERT_TRUE(coder.Begin(kMsvc, source.nWidth, source.nHeight));
        DWORD dwFlags = 0;
        EXPECT_EQ(ICERR_OK, coder.Compress(vBits, ICCOMPRESS_KEYFRAME, 0, 0, kFullQuality, &dwFlags));
        EXPECT_EQ(ICERR_OK, ICCompressEnd(coder.hic.get()));
    }
}

// Without a data rate a caller may give each picture a budget of its own
// (ICCOMPRESS dwFrameSize): MS Video 1 holds it over a run of pictures, and
// a budget as large as 16 MiB (what AVIFile passes when it has none) leaves
// the pictures as the quality makes them.
TEST(Compressor, Video1HoldsTheCallersBudgetForEachPicture)
{
    constexpr int kPictures = 10;
    constexpr DWORD kBudget = 15000;
    auto meanSize = [](DWORD dwFrameSize)
    {
        BegunCompressor coder;
        if (!coder.Begin(kMsvc, 352, 288))
            return 0.0;
        double dTotal = 0;
        for (int n = 0; n < kPictures; ++n)
        {
            DWORD dwFlags = 0;
            if (coder.Compress(PackBits(MakePicture(352, 288, n * 5, true), kBgrx32, false), ICCOMPRESS_KEYFRAME, n,
                               dwFrameSize, kFullQuality, &dwFlags) != ICERR_OK)
                return 0.0;
            dTotal += coder.output.biSizeImage;
        }
        ICCompressEnd(coder.hic.get());
        return dTotal / kPictures;
    };
    const double dHeld = meanSize(kBudget);
    EXPECT_NEAR(kBudget, dHeld, kBudget * 0.25);
    EXPECT_GT(meanSize(16 * 1024 * 1024), kBudget * 1.25);
    EXPECT_GT(meanSize(0), kBudget * 1.25);
}

struct RefusedCase
{
    const char* name;
    DWORD fccHandler;
    DibHeader header;
};

DibHeader Changed(DibHeader dib, void (*change)(DibHeader&))
{
    change(dib);
    return dib;
}

// Formats the compressors cannot code are refused at every step, so AVIFile's
// set-format fails instead of a picture being coded wrong.
TEST(Compressor, RefusesInputItCannotCode)
{
    const DibHeader k32 = MakeHeader(kBgrx32, kWidth, kHeight, false);
    const RefusedCase cases[] = {
        {"8 bits with a palette", kMsvc, Changed(k32, [](DibHeader& d) { d.header.biBitCount = 8; })},
        {"run-length coded", kMsvc,
         Changed(k32, [](DibHeader& d) { d.header.biBitCount = 8, d.header.biCompression = BI_RLE8; })},
        {"16 bits with other masks", kXvid,
         Changed(MakeHeader(kRgb565, kWidth, kHeight, false), [](DibHeader& d) { d.masks[1] = 0x0FE0; })},
        {"already compressed", kXvid, Changed(k32, [](DibHeader& d) { d.header.biCompression = kMsvc; })},
        {"two planes", kMsvc, Changed(k32, [](DibHeader& d) { d.header.biPlanes = 2; })},
        {"no width", kXvid, Changed(k32, [](DibHeader& d) { d.header.biWidth = 0; })},
        {"no height", kMsvc, Changed(k32, [](DibHeader& d) { d.header.biHeight = 0; })},
        {"beyond the largest picture", kXvid, Changed(k32, [](DibHeader& d) { d.header.biWidth = 8192; })},
        // MS Video 1 codes whole 4x4 blocks, MPEG-4's colour needs even sizes.
        {"width not in blocks of 4", kMsvc, Changed(k32, [](DibHeader& d) { d.header.biWidth = 66; })},
        {"height not in blocks of 4", kMsvc, Changed(k32, [](DibHeader& d) { d.header.biHeight = -50; })},
        {"odd width", kXvid, Changed(k32, [](DibHeader& d) { d.header.biWidth = 65; })},
        {"odd height", kXvid, Changed(k32, [](DibHeader& d) { d.header.biHeight = 47; })},
    };
    for (const RefusedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        UniqueHic hic = OpenCompressor(c.fccHandler);
        ASSERT_TRUE(hic);
        BITMAPINFO* pInput = reinterpret_cast<BITMAPINFO*>(const_cast<DibHeader*>(&c.header));
        BITMAPINFOHEADER output {};
        EXPECT_EQ(ICERR_BADFORMAT, ICCompressQuery(hic.get(), pInput, nullptr));
        EXPECT_EQ(ICERR_BADFORMAT, ICCompressGetFormat(hic.get(), pInput, reinterpret_cast<BITMAPINFO*>(&output)));
        EXPECT_EQ(ICERR_BADFORMAT, ICCompressGetSize(hic.get(), pInput, nullptr));
        EXPECT_EQ(ICERR_BADFORMAT, ICCompressBegin(hic.get(), pInput, nullptr));
    }
    // Nor does a valid input pass with an output of the other compressor.
    UniqueHic hic = OpenCompressor(kMsvc);
    ASSERT_TRUE(hic);
    DibHeader input = k32;
    BITMAPINFOHEADER output {};
    ASSERT_EQ(ICERR_OK, ICCompressGetFormat(hic.get(), reinterpret_cast<BITMAPINFO*>(&input),
                                            reinterpret_cast<BITMAPINFO*>(&output)));
    output.biCompression = kXvid;
    EXPECT_EQ(ICERR_BADFORMAT, ICCompressQuery(hic.get(), reinterpret_cast<BITMAPINFO*>(&input),
                                               reinterpret_cast<BITMAPINFO*>(&output)));
}

// What the compressor answers besides compressing: it only compresses, has
// no dialogs and no state, and tells its default quality.
TEST(Compressor, AnswersTheQuestionsAroundCompressing)
{
    for (DWORD fcc : {kMsvc, kXvid})
    {
        SCOPED_TRACE(FourccText(fcc));
        UniqueHic hic = OpenCompressor(fcc);
        ASSERT_TRUE(hic);
        DWORD dwQuality = 0;
        EXPECT_EQ(ICERR_OK,
                  ICSendMessage(hic.get(), ICM_GETDEFAULTQUALITY, reinterpret_cast<DWORD_PTR>(&dwQuality), 0));
        EXPECT_EQ(7500u, dwQuality);
        EXPECT_EQ(ICERR_OK, ICSendMessage(hic.get(), ICM_SETQUALITY, 2500, 0));
        EXPECT_EQ(ICERR_OK, ICSendMessage(hic.get(), ICM_GETQUALITY, reinterpret_cast<DWORD_PTR>(&dwQuality), 0));
        EXPECT_EQ(2500u, dwQuality);
        EXPECT_EQ(ICERR_BADPARAM, ICSendMessage(hic.get(), ICM_SETQUALITY, 10001, 0));
        EXPECT_FALSE(ICQueryConfigure(hic.get()));
        EXPECT_FALSE(ICQueryAbout(hic.get()));
        EXPECT_EQ(0, ICGetStateSize(hic.get()));
        DibHeader input = MakeHeader(kBgrx32, kWidth, kHeight, false);
        EXPECT_EQ(ICERR_UNSUPPORTED, ICDecompressQuery(hic.get(), reinterpret_cast<BITMAPINFO*>(&input), nullptr));
    }
    // Opens for decoding are refused: no MPEG-4 decoder is left behind it.
    EXPECT_EQ(nullptr, ICOpen(ICTYPE_VIDEO, kXvid, ICMODE_DECOMPRESS));
}

// MS Video 1 has two drivers in the prefix: compressing picks the project's,
// and a decoder is still found for MS Video 1 pictures (Wine's own, listed
// under another name when the compressor is installed).
TEST(Compressor, CompressingPicksItAndDecodingStillFindsADecoder)
{
    UniqueHic compressor = OpenCompressor(kMsvc);
    ASSERT_TRUE(compressor);
    ICINFO info {};
    ASSERT_EQ(sizeof(info), ICGetInfo(compressor.get(), &info, sizeof(info)));
    EXPECT_NE(std::wstring::npos, std::wstring(info.szDriver).find(L"vfwenc.dll")) << "driver " << info.szDriver;

    BITMAPINFOHEADER coded {};
    coded.biSize = sizeof(coded);
    coded.biWidth = kWidth;
    coded.biHeight = kHeight;
    coded.biPlanes = 1;
    coded.biBitCount = 16;
    coded.biCompression = kMsvc;
    coded.biSizeImage = kWidth * kHeight * 2;
    UniqueHic decoder(ICLocate(ICTYPE_VIDEO, 0, &coded, nullptr, ICMODE_DECOMPRESS));
    ASSERT_TRUE(decoder) << "no decoder of MS Video 1 pictures is found";
    ICINFO decoderInfo {};
    ICGetInfo(decoder.get(), &decoderInfo, sizeof(decoderInfo));
    EXPECT_EQ(std::wstring::npos, std::wstring(decoderInfo.szDriver).find(L"vfwenc.dll"));
}

// The driver names its own file in ICINFO's 128 characters. Loaded from a
// folder deeper than that, the name is cut, and still ends inside the array:
// a caller reading it stops there.
TEST(Compressor, InfoFromADeepFolderEndsTheDriversNameInsideItsArray)
{
    HMODULE hInstalled = LoadLibraryW(L"vfwenc.dll");
    ASSERT_TRUE(hInstalled) << "is vfwenc.dll installed in the prefix?";
    wchar_t szInstalled[MAX_PATH] = {};
    const DWORD nInstalled = GetModuleFileNameW(hInstalled, szInstalled, MAX_PATH);
    FreeLibrary(hInstalled);
    ASSERT_TRUE(nInstalled > 0 && nInstalled < MAX_PATH);
    wchar_t szTemp[MAX_PATH] = {};
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, szTemp));
    const std::wstring folder = std::wstring(szTemp) + L"compressor_" + std::wstring(150, L'd');
    const std::wstring copy = folder + L"\\vfwenc.dll";
    ASSERT_GT(copy.size(), std::size(ICINFO {}.szDriver));
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(szInstalled, copy.c_str(), FALSE));
    HMODULE hCopy = LoadLibraryW(copy.c_str());
    ASSERT_TRUE(hCopy);
    FARPROC pDriverProc = GetProcAddress(hCopy, "DriverProc");
    ASSERT_TRUE(pDriverProc);
    {
        UniqueHic hic(ICOpenFunction(ICTYPE_VIDEO, kMsvc, ICMODE_COMPRESS, pDriverProc));
        ASSERT_TRUE(hic);
        ICINFO info;
        std::memset(&info, 0x41, sizeof(info));
        ASSERT_EQ(sizeof(info), ICGetInfo(hic.get(), &info, sizeof(info)));
        const size_t nLength = wcsnlen(info.szDriver, std::size(info.szDriver));
        EXPECT_LT(nLength, std::size(info.szDriver)) << "the driver's name runs past its array";
        EXPECT_EQ(0, std::wstring(info.szDriver, nLength).compare(copy.substr(0, nLength)));
    }
    FreeLibrary(hCopy);
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
}

// Lower qualities give smaller pictures when no data rate is set: MS Video 1
// flattens more of its blocks to one colour, MPEG-4 quantises more coarsely.
TEST(Compressor, LowerQualityGivesSmallerPictures)
{
    const Picture source = MakePicture(176, 144, 40);
    for (DWORD fcc : {kMsvc, kXvid})
    {
        SCOPED_TRACE(FourccText(fcc));
        std::vector<DWORD> vSizes;
        for (DWORD dwQuality : {10000u, 5000u, 0u})
        {
            BegunCompressor coder;
            ASSERT_TRUE(coder.Begin(fcc, source.nWidth, source.nHeight));
            DWORD dwFlags = 0;
            ASSERT_EQ(ICERR_OK,
                      coder.Compress(PackBits(source, kBgrx32, false), ICCOMPRESS_KEYFRAME, 0, 0, dwQuality, &dwFlags));
            vSizes.push_back(coder.output.biSizeImage);
            ICCompressEnd(coder.hic.get());
        }
        EXPECT_GT(vSizes[0], vSizes[1]);
        EXPECT_GT(vSizes[1], vSizes[2]);
    }
}

} // namespace
