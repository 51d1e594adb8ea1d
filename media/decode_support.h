// What both video decoders need around an FFmpeg decoder context: the payload
// copied into an input with the zeroed padding FFmpeg may read past its end
// (frame buffers and queued payloads have no such slack), one send-and-receive
// step, and the conversion of a decoded picture to one packed pixel format.
#pragma once

#include <cstdint>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// The outcome of one payload.
enum DECODE_STEP
{
    DECODE_PICTURE,    // a picture is in the frame
    DECODE_NO_PICTURE, // the payload gave no picture
    DECODE_ERROR,      // the decoder refused it, the picture is damaged, or it refers to pictures never decoded
};

class CDecoderInput
{
public:
    CDecoderInput() = default;
    ~CDecoderInput() { Free(); }
    CDecoderInput(const CDecoderInput&) = delete;
    CDecoderInput& operator=(const CDecoderInput&) = delete;

    // Sends the payload and receives the picture it finishes into pFrame.
    // Never sends an empty packet: that would start draining the decoder.
    DECODE_STEP Decode(AVCodecContext* pContext, AVFrame* pFrame, const uint8_t* pData, int nLength);
    // A new decoder context: no intra picture decoded on it yet.
    void Restart() { m_bIntraSeen = false; }
    void Free();

private:
    // An intra picture was decoded since the context was opened, so the
    // pictures that follow it have every picture they refer to.
    bool m_bIntraSeen = false;
    uint8_t* m_pInput = nullptr;
    int m_nCapacity = 0;
    AVPacket* m_pPacket = nullptr;
};

// The packed formats a picture is converted to: BGRA for GDI and DirectDraw
// surfaces, YUYV 4:2:2 for a video processor's input.
enum PACKED_FORMAT
{
    PACKED_BGRA,    // 4 bytes a pixel
    PACKED_YUYV422, // 2 bytes a pixel, Y0 U Y1 V for each pair
};

// How a picture is resized. FAST takes two samples per output pixel, which is
// enough for a picture enlarged or shrunk a little; SMOOTH weighs every
// input pixel under an output pixel and gives every output pixel a colour of
// its own (FAST gives a pair one), so that a picture shrunk to a small window
// keeps its colour edges and shows no stair-steps or flicker.
enum SCALE_FILTER
{
    SCALE_FAST,
    SCALE_SMOOTH,
};

class CPackedScaler
{
public:
    explicit CPackedScaler(PACKED_FORMAT nOutput, SCALE_FILTER nFilter = SCALE_FAST)
        : m_nOutput(nOutput), m_nFilter(nFilter)
    {
    }
    ~CPackedScaler() { Free(); }
    CPackedScaler(const CPackedScaler&) = delete;
    CPackedScaler& operator=(const CPackedScaler&) = delete;

    // Whether the scaler must be made again for this picture: its width,
    // height or pixel format changed, or none was made yet. The second form
    // also when the output size differs from nOutWidth x nOutHeight.
    bool NeedsRebuild(const AVFrame* pFrame) const;
    bool NeedsRebuild(const AVFrame* pFrame, int nOutWidth, int nOutHeight) const;
    // False when FFmpeg cannot convert this picture. The first form keeps the
    // picture's size; the second scales it to nOutWidth x nOutHeight.
    bool Rebuild(const AVFrame* pFrame);
    bool Rebuild(const AVFrame* pFrame, int nOutWidth, int nOutHeight);
    // Converts the whole picture into nStride-byte rows starting at pFirstRow
    // (a negative stride writes the rows bottom-up). False on failure.
    bool Convert(const AVFrame* pFrame, uint8_t* pFirstRow, int nStride);
    // The same for planes the caller lays out (a part of a picture): made
    // again first when the size or format differs. False on failure.
    bool ConvertPlanes(const uint8_t* const pPlanes[4], const int nPlaneStrides[4], int nWidth, int nHeight,
                       int nFormat, uint8_t* pFirstRow, int nStride);
    // As ConvertPlanes, scaled to nOutWidth x nOutHeight.
    bool ConvertPlanesScaled(const uint8_t* const pPlanes[4], const int nPlaneStrides[4], int nWidth, int nHeight,
                             int nFormat, uint8_t* pFirstRow, int nStride, int nOutWidth, int nOutHeight);
    void Free();

private:
    bool Rebuild(int nWidth, int nHeight, int nFormat, int nOutWidth, int nOutHeight);

    PACKED_FORMAT m_nOutput;
    SCALE_FILTER m_nFilter;
    SwsContext* m_pScaler = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nFormat = -1;
    int m_nOutWidth = 0;
    int m_nOutHeight = 0;
};

// The largest picture a decoder allocates for, whatever a stream announces.
constexpr int MAX_PICTURE_WIDTH = 4096;
constexpr int MAX_PICTURE_HEIGHT = 2304;
