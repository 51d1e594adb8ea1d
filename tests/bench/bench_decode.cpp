// Measures how fast one H.264 stream decodes into 32-bit BGRA pictures:
//   bare          FFmpeg alone, send and receive then sws_scale at the same size:
//                 the limit for the decoder classes
//   h264_decoder  CH264Decoder::Decode on payloads behind a zeroed frame header
//   frame_decode  the decoder bank CFrameDecode of the given device type, into
//                 a picture record as the ring model's decode thread does
//   channels20    twenty threads, each with its own CH264Decoder, all at once
// The single-thread three are opened and decode the whole stream once before
// any clock runs; then they take turns, one pass over the stream each per
// round, REPEAT rounds, and each keeps its fastest pass: a turn that a busy
// machine slowed down hurts every one alike, and the best pass shows what
// the code itself costs. channels20 decodes REPEAT passes on one clock.
// One line per measurement:
//   name fps ms_per_frame speed_vs_bare realtime_factor
// speed_vs_bare is fps over the bare loop's (0.950: 5 % slower);
// realtime_factor is fps over 25 fps for every channel decoded at once.
// Any payload that gives no picture ends the run with an error: a figure
// measured over dropped frames would flatter the decoder.
//
// Usage: bench_decode.exe PAYLOADS INDEX REPEAT [--device 20|5] [--no-channels]
// --no-channels leaves channels20 out, for a run that is one round of a series.
// PAYLOADS holds the payloads back to back; INDEX one line per frame:
// "offset length type width height", type 1 key or 2 other.
#include "orvend_viewer/core/device_types.h"
#include "orvend_viewer/engine/frame_decode.h"
#include "orvend_viewer/engine/frame_records.h"
#include "orvend_viewer/engine/h264_decoder.h"
#include "shared/core/backup_format.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace
{

// As many channels as a recorder plays at once.
constexpr int CHANNEL_COUNT = MAX_CHANNELS;
// The recorders' frame rate: a channel at this rate plays in real time.
constexpr double REAL_TIME_FPS = 25.0;

struct FRAME
{
    size_t nHeaderOffset; // into STREAM::data: the zeroed header, then the payload
    int nLength;
    int nType;
    int nWidth;
    int nHeight;
};

// Every payload sits behind a zeroed 32-byte header and ahead of the zeroed
// padding FFmpeg may read past a packet's end, so the bare loop and the
// classes read the very same bytes.
struct STREAM
{
    std::vector<uint8_t> data;
    std::vector<FRAME> frames;

    const uint8_t* Header(const FRAME& frame) const { return data.data() + frame.nHeaderOffset; }
    const uint8_t* Payload(const FRAME& frame) const { return Header(frame) + FILE_HEADER_SIZE; }
};

struct RESULT
{
    uint64_t nWarmUpPictures = 0; // of the untimed first pass
    uint64_t nPictures = 0;
    double fSeconds = 0.0;

    double FramesPerSecond() const { return fSeconds > 0.0 ? static_cast<double>(nPictures) / fSeconds : 0.0; }
    double MillisecondsPerFrame() const { return nPictures ? fSeconds * 1000.0 / static_cast<double>(nPictures) : 0.0; }
};

class CStopwatch
{
public:
    CStopwatch()
    {
        QueryPerformanceFrequency(&m_frequency);
        QueryPerformanceCounter(&m_start);
    }
    double Seconds() const
    {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart - m_start.QuadPart) / static_cast<double>(m_frequency.QuadPart);
    }

private:
    LARGE_INTEGER m_frequency;
    LARGE_INTEGER m_start;
};

bool ReadWholeFile(const wchar_t* pszPath, std::vector<uint8_t>& contents)
{
    FILE* pFile = _wfopen(pszPath, L"rb");
    if (!pFile)
        return false;
    bool bOk = std::fseek(pFile, 0, SEEK_END) == 0;
    const long nSize = bOk ? std::ftell(pFile) : -1;
    bOk = nSize >= 0 && std::fseek(pFile, 0, SEEK_SET) == 0;
    if (bOk)
    {
        contents.resize(static_cast<size_t>(nSize));
        bOk = nSize == 0 || std::fread(contents.data(), 1, contents.size(), pFile) == contents.size();
    }
    std::fclose(pFile);
    return bOk;
}

bool IsValidFrame(long long nOffset, int nLength, int nType, int nWidth, int nHeight, size_t nPayloadBytes)
{
    return nOffset >= 0 && nLength > 0 && static_cast<unsigned long long>(nOffset) <= nPayloadBytes &&
           static_cast<unsigned long long>(nLength) <= nPayloadBytes - static_cast<size_t>(nOffset) &&
           (nType == FRAME_TYPE_I || nType == FRAME_TYPE_P) && nWidth > 0 && nHeight > 0 &&
           nWidth <= MAX_PICTURE_WIDTH && nHeight <= MAX_PICTURE_HEIGHT;
}

bool LoadStream(const wchar_t* pszPayloads, const wchar_t* pszIndex, STREAM& stream)
{
    std::vector<uint8_t> payloads;
    if (!ReadWholeFile(pszPayloads, payloads))
    {
        std::fwprintf(stderr, L"cannot read %ls\n", pszPayloads);
        return false;
    }
    FILE* pIndex = _wfopen(pszIndex, L"r");
    if (!pIndex)
    {
        std::fwprintf(stderr, L"cannot read %ls\n", pszIndex);
        return false;
    }
    long long nOffset = 0;
    int nLength = 0;
    int nType = 0;
    int nWidth = 0;
    int nHeight = 0;
    int nFields = 0;
    bool bOk = true;
    while ((nFields = std::fscanf(pIndex, "%lld %d %d %d %d", &nOffset, &nLength, &nType, &nWidth, &nHeight)) == 5)
    {
        if (!IsValidFrame(nOffset, nLength, nType, nWidth, nHeight, payloads.size()))
        {
            std::fprintf(stderr, "index line %u is out of range: %lld %d %d %d %d\n",
                         static_cast<unsigned>(stream.frames.size() + 1), nOffset, nLength, nType, nWidth, nHeight);
            bOk = false;
            break;
        }
        const FRAME frame = {stream.data.size(), nLength, nType, nWidth, nHeight};
        stream.data.insert(stream.data.end(), FILE_HEADER_SIZE, 0);
        stream.data.insert(stream.data.end(), payloads.begin() + nOffset, payloads.begin() + nOffset + nLength);
        stream.data.insert(stream.data.end(), AV_INPUT_BUFFER_PADDING_SIZE, 0);
        stream.frames.push_back(frame);
    }
    if (bOk && nFields != EOF)
    {
        std::fprintf(stderr, "index line %u is not \"offset length type width height\"\n",
                     static_cast<unsigned>(stream.frames.size() + 1));
        bOk = false;
    }
    std::fclose(pIndex);
    if (bOk && stream.frames.empty())
    {
        std::fprintf(stderr, "the index names no frame\n");
        bOk = false;
    }
    if (bOk && stream.frames.front().nType != FRAME_TYPE_I)
    {
        std::fprintf(stderr, "the stream does not start with a key frame\n");
        bOk = false;
    }
    return bOk;
}

// FFmpeg's own objects for the bare loop, freed in one place on every path.
struct BARE_DECODER
{
    AVCodecContext* pContext = nullptr;
    AVPacket* pPacket = nullptr;
    AVFrame* pFrame = nullptr;
    SwsContext* pScaler = nullptr;
    uint8_t* pOutput = nullptr;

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
        const AVCodec* pCodec = avcodec_find_decoder(AV_CODEC_ID_H264);
        if (!pCodec || !(pContext = avcodec_alloc_context3(pCodec)))
            return false;
        pContext->thread_count = 1;
        pContext->flags |= AV_CODEC_FLAG_LOW_DELAY;
        pPacket = av_packet_alloc();
        pFrame = av_frame_alloc();
        pOutput = static_cast<uint8_t*>(av_malloc(static_cast<size_t>(nWidth) * nHeight * 4));
        return pPacket && pFrame && pOutput && avcodec_open2(pContext, pCodec, nullptr) >= 0;
    }

    // True when the payload gave a picture of the expected size, converted.
    bool Decode(const uint8_t* pPayload, const FRAME& frame)
    {
        pPacket->data = const_cast<uint8_t*>(pPayload);
        pPacket->size = frame.nLength;
        if (avcodec_send_packet(pContext, pPacket) < 0 || avcodec_receive_frame(pContext, pFrame) < 0)
            return false;
        bool bOk = pFrame->width == frame.nWidth && pFrame->height == frame.nHeight;
        if (bOk)
        {
            pScaler = sws_getCachedContext(pScaler, pFrame->width, pFrame->height,
                                           static_cast<AVPixelFormat>(pFrame->format), pFrame->width, pFrame->height,
                                           AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
            uint8_t* const dst[4] = {pOutput, nullptr, nullptr, nullptr};
            const int dstStride[4] = {pFrame->width * 4, 0, 0, 0};
            bOk = pScaler && sws_scale(pScaler, pFrame->data, pFrame->linesize, 0, pFrame->height, dst, dstStride) > 0;
        }
        av_frame_unref(pFrame);
        return bOk;
    }
};

// One pass over the stream of one measurement: the pictures it gave.
using DECODE_PASS = std::function<uint64_t()>;

struct TURN
{
    const char* pszName;
    DECODE_PASS decodePass;
    RESULT result; // the fastest pass
};

// Every measurement decodes the stream once untimed first, so that none pays
// for what another left cold (the scaler, the decoder's picture pool, the
// caches); then they take turns, nRepeat rounds of one pass each. False, with
// a message, when a pass gave fewer pictures than payloads.
bool TakeTurns(std::vector<TURN>& turns, int nRepeat, uint64_t nPerPass)
{
    for (TURN& turn : turns)
    {
        turn.result.nWarmUpPictures = turn.decodePass();
        if (turn.result.nWarmUpPictures != nPerPass)
        {
            std::fprintf(stderr, "%s: %llu pictures from %llu payloads in the warm-up\n", turn.pszName,
                         static_cast<unsigned long long>(turn.result.nWarmUpPictures),
                         static_cast<unsigned long long>(nPerPass));
            return false;
        }
    }
    for (int nRound = 0; nRound < nRepeat; ++nRound)
    {
        for (TURN& turn : turns)
        {
            const CStopwatch clock;
            const uint64_t nPictures = turn.decodePass();
            const double fSeconds = clock.Seconds();
            if (nPictures != nPerPass)
            {
                std::fprintf(stderr, "%s: %llu pictures from %llu payloads in round %d\n", turn.pszName,
                             static_cast<unsigned long long>(nPictures), static_cast<unsigned long long>(nPerPass),
                             nRound + 1);
                return false;
            }
            if (turn.result.nPictures == 0 || fSeconds < turn.result.fSeconds)
            {
                turn.result.nPictures = nPictures;
                turn.result.fSeconds = fSeconds;
            }
        }
    }
    return true;
}

uint64_t DecodePass(CH264Decoder& decoder, const STREAM& stream)
{
    uint64_t nPictures = 0;
    for (const FRAME& frame : stream.frames)
        nPictures += decoder.Decode(stream.Header(frame), frame.nLength) ? 1 : 0;
    return nPictures;
}

// The bank decodes into one record, as the ring model's decode thread decodes
// into a display-ring slot.
class CBankRun
{
public:
    CBankRun(const STREAM& stream, int nDeviceType)
        : m_stream(stream), m_bank(nDeviceType),
          m_pixels(new uint8_t[static_cast<size_t>(stream.frames.front().nWidth) * stream.frames.front().nHeight * 4])
    {
    }
    bool Init() { return m_bank.Init(m_stream.frames.front().nWidth, m_stream.frames.front().nHeight) != 0; }
    uint64_t Pass()
    {
        uint64_t nPictures = 0;
        for (const FRAME& frame : m_stream.frames)
        {
            InitPictureInfo(m_picture);
            m_picture.pPixels = m_pixels.get();
            m_picture.nFrameType = frame.nType;
            m_picture.bFilled = 1;
            nPictures += m_bank.Decode(m_stream.Header(frame), frame.nLength, 0, m_picture) ? 1 : 0;
        }
        return nPictures;
    }

private:
    const STREAM& m_stream;
    CFrameDecode m_bank;
    std::unique_ptr<uint8_t[]> m_pixels;
    PICTURE_INFO m_picture;
};

// Holds every channel thread back until all have opened and warmed up their
// decoders, so the clock measures decoding only.
class CStartGate
{
public:
    explicit CStartGate(int nThreads) : m_nWaiting(nThreads) {}

    // Called by each channel thread once, when its decoder is ready.
    void ArriveAndWait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (--m_nWaiting == 0)
            m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_bOpen; });
    }
    // Called by the main thread: returns once every channel thread arrived.
    void WaitForAll()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_nWaiting == 0; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bOpen = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_nWaiting;
    bool m_bOpen = false;
};

// Owned by its channel thread until the join.
struct CHANNEL_RUN
{
    bool bOpened = false;
    uint64_t nWarmUpPictures = 0;
    uint64_t nPictures = 0;
};

// Opens and warms up its decoder as the single-channel measurements do, then
// decodes on the clock once every channel is ready.
void DecodeChannel(const STREAM& stream, int nRepeat, CStartGate& gate, CHANNEL_RUN& run) noexcept
{
    CH264Decoder decoder;
    run.bOpened = decoder.Init(stream.frames.front().nWidth, stream.frames.front().nHeight);
    if (run.bOpened)
        run.nWarmUpPictures = DecodePass(decoder, stream);
    gate.ArriveAndWait();
    if (!run.bOpened)
        return;
    for (int nPass = 0; nPass < nRepeat; ++nPass)
        run.nPictures += DecodePass(decoder, stream);
}

bool RunChannels(const STREAM& stream, int nRepeat, RESULT& result)
{
    CStartGate gate(CHANNEL_COUNT);
    std::vector<CHANNEL_RUN> runs(CHANNEL_COUNT);
    std::vector<std::thread> threads;
    try
    {
        for (CHANNEL_RUN& run : runs)
            threads.emplace_back(DecodeChannel, std::cref(stream), nRepeat, std::ref(gate), std::ref(run));
    }
    catch (const std::system_error& error)
    {
        // The threads already started would wait at the gate for ever.
        std::fprintf(stderr, "channels20: cannot start thread %u: %s\n", static_cast<unsigned>(threads.size() + 1),
                     error.what());
        gate.Open();
        for (std::thread& thread : threads)
            thread.join();
        return false;
    }
    gate.WaitForAll();
    const CStopwatch clock;
    gate.Open();
    for (std::thread& thread : threads)
        thread.join();
    result.fSeconds = clock.Seconds();

    bool bAllOpened = true;
    for (const CHANNEL_RUN& run : runs)
    {
        bAllOpened = bAllOpened && run.bOpened;
        result.nWarmUpPictures += run.nWarmUpPictures;
        result.nPictures += run.nPictures;
    }
    if (!bAllOpened)
        std::fprintf(stderr, "channels20: a channel's Init failed\n");
    return bAllOpened;
}

// False, with a message, when a payload gave no picture, warm-up included.
bool CheckComplete(const char* pszName, const RESULT& result, uint64_t nPerPass, int nRepeat)
{
    const uint64_t nExpected = nPerPass * static_cast<uint64_t>(nRepeat);
    if (result.nWarmUpPictures == nPerPass && result.nPictures == nExpected)
        return true;
    std::fprintf(stderr, "%s: %llu + %llu pictures from %llu + %llu payloads\n", pszName,
                 static_cast<unsigned long long>(result.nWarmUpPictures),
                 static_cast<unsigned long long>(result.nPictures), static_cast<unsigned long long>(nPerPass),
                 static_cast<unsigned long long>(nExpected));
    return false;
}

void PrintResult(const char* pszName, const RESULT& result, const RESULT& bare, int nChannels)
{
    const double fBareFps = bare.FramesPerSecond();
    const double fSpeed = fBareFps > 0.0 ? result.FramesPerSecond() / fBareFps : 0.0;
    std::printf("%s %.1f %.3f %.3f %.3f\n", pszName, result.FramesPerSecond(), result.MillisecondsPerFrame(), fSpeed,
                result.FramesPerSecond() / (nChannels * REAL_TIME_FPS));
}

bool ParseRepeat(const wchar_t* pszText, int& nRepeat)
{
    wchar_t* pEnd = nullptr;
    const long nValue = std::wcstol(pszText, &pEnd, 10);
    if (pEnd == pszText || *pEnd != L'\0' || nValue < 1 || nValue > 1000)
        return false;
    nRepeat = static_cast<int>(nValue);
    return true;
}

// Only the plain H.264 device types: the others would put canned parameter
// sets or a camera header in front of the benchmark's own stream.
bool ParseDeviceType(const wchar_t* pszText, int& nDeviceType)
{
    if (std::wcscmp(pszText, L"20") == 0)
        nDeviceType = DEVTYPE_CHANNEL_ADPCM;
    else if (std::wcscmp(pszText, L"5") == 0)
        nDeviceType = DEVTYPE_H264_ADPCM;
    else
        return false;
    return true;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    int nRepeat = 0;
    int nDeviceType = DEVTYPE_CHANNEL_ADPCM;
    bool bChannels = true;
    bool bUsage = argc < 4 || !ParseRepeat(argv[3], nRepeat);
    for (int i = 4; i < argc && !bUsage; ++i)
    {
        if (std::wcscmp(argv[i], L"--device") == 0 && i + 1 < argc)
            bUsage = !ParseDeviceType(argv[++i], nDeviceType);
        else if (std::wcscmp(argv[i], L"--no-channels") == 0)
            bChannels = false;
        else
            bUsage = true;
    }
    if (bUsage)
    {
        std::fprintf(stderr, "usage: bench_decode PAYLOADS INDEX REPEAT [--device 20|5] [--no-channels]\n");
        return 2;
    }

    STREAM stream;
    if (!LoadStream(argv[1], argv[2], stream))
        return 1;
    const FRAME& first = stream.frames.front();
    const uint64_t nPerPass = stream.frames.size();
    std::printf("# %dx%d, %u frames x %d, device type %d\n", first.nWidth, first.nHeight,
                static_cast<unsigned>(stream.frames.size()), nRepeat, nDeviceType);
    std::printf("# name fps ms_per_frame speed_vs_bare realtime_factor\n");
    std::fflush(stdout);

    BARE_DECODER bare;
    if (!bare.Open(first.nWidth, first.nHeight))
    {
        std::fprintf(stderr, "bare: cannot open the H.264 decoder\n");
        return 1;
    }
    CH264Decoder decoder;
    if (!decoder.Init(first.nWidth, first.nHeight))
    {
        std::fprintf(stderr, "h264_decoder: Init failed\n");
        return 1;
    }
    CBankRun bank(stream, nDeviceType);
    if (!bank.Init())
    {
        std::fprintf(stderr, "frame_decode: Init failed for device type %d\n", nDeviceType);
        return 1;
    }
    std::vector<TURN> turns;
    turns.push_back({"bare",
                     [&]()
                     {
                         uint64_t nPictures = 0;
                         for (const FRAME& frame : stream.frames)
                             nPictures += bare.Decode(stream.Payload(frame), frame) ? 1 : 0;
                         return nPictures;
                     },
                     {}});
    turns.push_back({"h264_decoder", [&]() { return DecodePass(decoder, stream); }, {}});
    turns.push_back({"frame_decode", [&]() { return bank.Pass(); }, {}});
    if (!TakeTurns(turns, nRepeat, nPerPass))
        return 1;
    for (const TURN& turn : turns)
        PrintResult(turn.pszName, turn.result, turns.front().result, 1);
    std::fflush(stdout);
    if (!bChannels)
        return 0;

    RESULT channels;
    if (!RunChannels(stream, nRepeat, channels) ||
        !CheckComplete("channels20", channels, nPerPass * CHANNEL_COUNT, nRepeat))
        return 1;
    PrintResult("channels20", channels, turns.front().result, CHANNEL_COUNT);
    return 0;
}
