// Measures how fast the high-definition viewer's decoder turns one H.264
// stream into YUYV 4:2:2 pictures:
//   bare              FFmpeg alone with the decoder's own settings (two
//                     threads, low delay, fast), send and receive, then
//                     sws_scale to YUYV at the same size: the limit
//   hd_decoder        CH264Decoder::Decode then Scale(0, 0)
//   hd_decoder_scaled the same with Scale(640, 360), as a channel tile does
//                     (its bare loop scales to 640 x 360 as well)
// Each is opened and decodes the stream once before any clock runs; then they
// take turns, one pass each per round, REPEAT rounds, and each keeps its
// fastest pass. One line per measurement:
//   name fps ms_per_frame speed_vs_its_bare
// Any payload that gives no picture ends the run with an error.
//
// Usage: bench_hd_decode.exe PAYLOADS INDEX REPEAT
// PAYLOADS holds the payloads back to back; INDEX one line per frame:
// "offset length type width height".
#include "tessaly_hd/engine/h264_decoder.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{

constexpr int SCALED_WIDTH = 640;
constexpr int SCALED_HEIGHT = 360;

struct FRAME
{
    size_t nOffset; // into STREAM::data, followed by FFmpeg's zeroed padding
    int nLength;
};

struct STREAM
{
    std::vector<uint8_t> data;
    std::vector<FRAME> frames;
    int nWidth = 0;
    int nHeight = 0;
};

double Now()
{
    LARGE_INTEGER frequency;
    LARGE_INTEGER now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

bool LoadStream(const wchar_t* pszPayloads, const wchar_t* pszIndex, STREAM& stream)
{
    std::vector<uint8_t> payloads;
    if (FILE* pFile = _wfopen(pszPayloads, L"rb"))
    {
        uint8_t chunk[65536];
        size_t nRead = 0;
        while ((nRead = std::fread(chunk, 1, sizeof(chunk), pFile)) > 0)
            payloads.insert(payloads.end(), chunk, chunk + nRead);
        std::fclose(pFile);
    }
    FILE* pIndex = _wfopen(pszIndex, L"r");
    if (payloads.empty() || !pIndex)
    {
        std::fprintf(stderr, "cannot read the payloads or the index\n");
        if (pIndex)
            std::fclose(pIndex);
        return false;
    }
    long long nOffset = 0;
    int nLength = 0;
    int nType = 0;
    int nWidth = 0;
    int nHeight = 0;
    bool bOk = true;
    while (std::fscanf(pIndex, "%lld %d %d %d %d", &nOffset, &nLength, &nType, &nWidth, &nHeight) == 5)
    {
        if (nOffset < 0 || nLength <= 0 || static_cast<unsigned long long>(nOffset) > payloads.size() ||
            static_cast<unsigned long long>(nLength) > payloads.size() - static_cast<size_t>(nOffset))
        {
            std::fprintf(stderr, "index line %u is out of range\n", static_cast<unsigned>(stream.frames.size() + 1));
            bOk = false;
            break;
        }
        stream.frames.push_back({stream.data.size(), nLength});
        stream.data.insert(stream.data.end(), payloads.begin() + nOffset, payloads.begin() + nOffset + nLength);
        stream.data.insert(stream.data.end(), AV_INPUT_BUFFER_PADDING_SIZE, 0);
        stream.nWidth = nWidth;
        stream.nHeight = nHeight;
    }
    std::fclose(pIndex);
    return bOk && !stream.frames.empty();
}

// FFmpeg alone, set up as CH264Decoder sets itself up.
struct BARE_DECODER
{
    AVCodecContext* pContext = nullptr;
    AVPacket* pPacket = nullptr;
    AVFrame* pFrame = nullptr;
    SwsContext* pScaler = nullptr;
    uint8_t* pOutput = nullptr;
    int nOutWidth = 0;
    int nOutHeight = 0;

    BARE_DECODER() = default;
    BARE_DECODER(const BARE_DECODER&) = delete;
    BARE_DECODER& operator=(const BARE_DECODER&) = delete;
    ~BARE_DECODER()
    {
        av_freep(&pOutput);
        sws_freeContext(pScaler);
        av_frame_free(&pFrame);
        av_packet_free(&pPacket);
        avcodec_free_context(&pContext);
    }

    bool Open(int nWidth, int nHeight)
    {
        nOutWidth = nWidth;
        nOutHeight = nHeight;
        const AVCodec* pCodec = avcodec_find_decoder(AV_CODEC_ID_H264);
        if (!pCodec || !(pContext = avcodec_alloc_context3(pCodec)))
            return false;
        AVDictionary* pOptions = nullptr;
        av_dict_set(&pOptions, "threads", "2", 0);
        av_dict_set(&pOptions, "flags", "low_delay", 0);
        av_dict_set(&pOptions, "flags2", "+fast", 0);
        av_dict_set(&pOptions, "ec", "deblock", 0);
        const bool bOpened = avcodec_open2(pContext, pCodec, &pOptions) >= 0;
        av_dict_free(&pOptions);
        pPacket = av_packet_alloc();
        pFrame = av_frame_alloc();
        pOutput = static_cast<uint8_t*>(av_malloc(static_cast<size_t>(nWidth + 32) * nHeight * 2));
        return bOpened && pPacket && pFrame && pOutput;
    }

    bool Decode(const uint8_t* pPayload, int nLength)
    {
        pPacket->data = const_cast<uint8_t*>(pPayload);
        pPacket->size = nLength;
        if (avcodec_send_packet(pContext, pPacket) < 0 || avcodec_receive_frame(pContext, pFrame) < 0)
            return false;
        pScaler = sws_getCachedContext(pScaler, pFrame->width, pFrame->height,
                                       static_cast<AVPixelFormat>(pFrame->format), nOutWidth, nOutHeight,
                                       AV_PIX_FMT_YUYV422, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        uint8_t* const dst[4] = {pOutput, nullptr, nullptr, nullptr};
        const int dstStride[4] = {nOutWidth * 2, 0, 0, 0};
        const bool bOk =
            pScaler && sws_scale(pScaler, pFrame->data, pFrame->linesize, 0, pFrame->height, dst, dstStride) > 0;
        av_frame_unref(pFrame);
        return bOk;
    }
};

struct TURN
{
    const char* pszName;
    std::function<size_t()> pass; // one pass over the stream: the pictures it gave
    const char* pszBare;          // the measurement it is compared with
    double fBest = 0.0;           // seconds of the fastest pass
};

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: bench_hd_decode.exe PAYLOADS INDEX REPEAT\n");
        return 2;
    }
    const int nRepeat = _wtoi(argv[3]);
    STREAM stream;
    if (nRepeat <= 0 || !LoadStream(argv[1], argv[2], stream))
        return 2;

    BARE_DECODER bare;
    BARE_DECODER bareScaled;
    CH264Decoder decoder;
    CH264Decoder decoderScaled;
    if (!bare.Open(stream.nWidth, stream.nHeight) || !bareScaled.Open(SCALED_WIDTH, SCALED_HEIGHT) ||
        !decoder.Init(SCALED_WIDTH, SCALED_HEIGHT, PACKED_YUYV422, false) ||
        !decoderScaled.Init(SCALED_WIDTH, SCALED_HEIGHT, PACKED_YUYV422, false))
    {
        std::fprintf(stderr, "a decoder did not open\n");
        return 1;
    }
    auto pass = [&stream](const std::function<bool(const uint8_t*, int)>& decode)
    {
        size_t nPictures = 0;
        for (const FRAME& frame : stream.frames)
            nPictures += decode(stream.data.data() + frame.nOffset, frame.nLength) ? 1 : 0;
        return nPictures;
    };
    std::vector<TURN> turns = {
        {"bare", [&] { return pass([&](const uint8_t* p, int n) { return bare.Decode(p, n); }); }, "bare"},
        {"hd_decoder",
         [&] { return pass([&](const uint8_t* p, int n) { return decoder.Decode(p, n) && decoder.Scale(0, 0); }); },
         "bare"},
        {"bare_scaled", [&] { return pass([&](const uint8_t* p, int n) { return bareScaled.Decode(p, n); }); },
         "bare_scaled"},
        {"hd_decoder_scaled",
         [&]
         {
             return pass([&](const uint8_t* p, int n)
                         { return decoderScaled.Decode(p, n) && decoderScaled.Scale(SCALED_WIDTH, SCALED_HEIGHT); });
         },
         "bare_scaled"},
    };
    // Warm-up: every one decodes the whole stream once, untimed.
    for (TURN& turn : turns)
    {
        if (turn.pass() != stream.frames.size())
        {
            std::fprintf(stderr, "%s: fewer pictures than payloads\n", turn.pszName);
            return 1;
        }
    }
    for (int nRound = 0; nRound < nRepeat; ++nRound)
    {
        for (TURN& turn : turns)
        {
            const double fStart = Now();
            const size_t nPictures = turn.pass();
            const double fSeconds = Now() - fStart;
            if (nPictures != stream.frames.size())
            {
                std::fprintf(stderr, "%s: fewer pictures than payloads\n", turn.pszName);
                return 1;
            }
            if (turn.fBest == 0.0 || fSeconds < turn.fBest)
                turn.fBest = fSeconds;
        }
    }
    for (const TURN& turn : turns)
    {
        double fBare = turn.fBest;
        for (const TURN& other : turns)
            if (std::string(other.pszName) == turn.pszBare)
                fBare = other.fBest;
        const double fFrames = static_cast<double>(stream.frames.size());
        std::printf("%s %.1f %.3f %.3f\n", turn.pszName, fFrames / turn.fBest, turn.fBest * 1000.0 / fFrames,
                    fBare / turn.fBest);
    }
    return 0;
}
