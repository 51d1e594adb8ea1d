#include "orvend_viewer/engine/frame_decode.h"

#include "afx/afx_output.h"
#include "orvend_viewer/core/device_types.h"
#include "orvend_viewer/engine/h264_decoder.h"
#include "orvend_viewer/engine/xvid_decoder.h"

#include <cstring>
#include <new>

#include <emmintrin.h>

namespace
{

// The canned H.264 parameter sets of each video standard: start code, SPS
// (Baseline, level 3.0), start code, PPS. Some recorders send key frames
// without them.
struct CANNED_PARAMETER_SETS
{
    int nStandard;
    uint8_t bytes[22];
    int nLength;
    LPCWSTR pszLog;
};

const CANNED_PARAMETER_SETS kParameterSets[] = {
    {NTSC_L,
     {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1e, 0x9a, 0x74, 0x0b, 0x0f, 0xc8, 0, 0, 0, 1, 0x68, 0xce, 0x32, 0x28},
     21,
     L"NAL NTSC_L\n"},
    {NTSC_M,
     {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1e, 0x9a, 0x74, 0x05, 0x83, 0xf2, 0, 0, 0, 1, 0x68, 0xce, 0x32, 0x28},
     21,
     L"NAL NTSC_M\n"},
    {NTSC_H,
     {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1e, 0x9a, 0x74, 0x05, 0x81, 0xec, 0x80, 0, 0, 0, 1, 0x68, 0xce, 0x32, 0x28},
     22,
     L"NAL NTSC_H\n"},
    {PAL_L,
     {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1e, 0x9a, 0x74, 0x0b, 0x04, 0xb2, 0, 0, 0, 1, 0x68, 0xce, 0x32, 0x28},
     21,
     L"NAL PAL_L\n"},
    {PAL_M,
     {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1e, 0x9a, 0x74, 0x05, 0x81, 0x2c, 0x80, 0, 0, 0, 1, 0x68, 0xce, 0x32, 0x28},
     22,
     L"NAL PAL_M\n"},
    {PAL_H,
     {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1e, 0x9a, 0x74, 0x05, 0x80, 0x93, 0x20, 0, 0, 0, 1, 0x68, 0xce, 0x32, 0x28},
     22,
     L"NAL PAL_H\n"},
};

constexpr int MAX_PARAMETER_SETS = 22;
constexpr uint32_t SCRATCH_SIZE = FRAME_BUFFER_SIZE + MAX_PARAMETER_SETS;
constexpr int VIDEO_STANDARD_BYTE = 20; // of the frame header

// Device types that crop hand a picture of this size on without its last rows.
constexpr int CROP_WIDTH = 480;
constexpr int CROP_HEIGHT = 272;
constexpr int CROPPED_HEIGHT = 264;

// The byte of a camera payload that tells a P slice (high nibble 9) in the
// camera-resync state: the sixth byte of the H.264 data.
constexpr int CAMERA_SLICE_BYTE = CAMERA_HEADER_SIZE + 5;

const CANNED_PARAMETER_SETS* FindParameterSets(int nStandard)
{
    for (const CANNED_PARAMETER_SETS& sets : kParameterSets)
        if (sets.nStandard == nStandard)
            return &sets;
    return nullptr;
}

bool IsValidDeviceType(int nDeviceType)
{
    return nDeviceType >= DEVTYPE_MPEG4_PCM && nDeviceType <= DEVTYPE_NETCAM_2200;
}

} // namespace

CFrameDecode::CFrameDecode(int nDeviceType, int nOnlyChannel) : m_nDeviceType(nDeviceType)
{
    const VIDEO_CODEC nCodec =
        IsValidDeviceType(nDeviceType) ? GetDeviceTraits(nDeviceType).video.nCodec : VIDEO_CODEC_NONE;
    for (int nChannel = 0; nChannel < MAX_CHANNELS; ++nChannel)
    {
        // Each decoder takes a picture's worth of memory as it opens.
        const bool bWanted = nOnlyChannel < 0 || nChannel == nOnlyChannel;
        if (bWanted && nCodec == VIDEO_CODEC_MPEG4)
            m_pXvid[nChannel].reset(new (std::nothrow) CXvidDecoder);
        else if (bWanted && nCodec == VIDEO_CODEC_H264)
            m_pH264[nChannel].reset(new (std::nothrow) CH264Decoder);
        m_bWaitKeyFrame[nChannel] = 1;
        m_nVideoStandard[nChannel] = -1;
    }
    m_pScratch.reset(new (std::nothrow) uint8_t[SCRATCH_SIZE]);
}

CFrameDecode::~CFrameDecode()
{
    Close();
}

int CFrameDecode::Init(int nWidth, int nHeight, uint32_t nPictureCapacity)
{
    m_nPictureCapacity = nPictureCapacity ? nPictureCapacity : static_cast<uint32_t>(nWidth) * nHeight * 4;
    if (!IsValidDeviceType(m_nDeviceType))
        return 0;
    for (int nChannel = 0; nChannel < MAX_CHANNELS; ++nChannel)
    {
        if (m_pXvid[nChannel])
            m_pXvid[nChannel]->Init(0, nWidth, nHeight, 4, XVID_CSP_BGRA_FLIPPED, 0);
        if (m_pH264[nChannel])
            m_pH264[nChannel]->Init(nWidth, nHeight);
    }
    return 1;
}

int CFrameDecode::Close()
{
    // The per-channel model's types release their bank's decoders only when
    // the bank is deleted.
    if (m_nDeviceType == DEVTYPE_CHANNEL_ADPCM || m_nDeviceType == DEVTYPE_CHANNEL_ADPCM_7600)
        return 0;
    for (int nChannel = 0; nChannel < MAX_CHANNELS; ++nChannel)
    {
        if (m_pXvid[nChannel])
            m_pXvid[nChannel]->Destroy();
        if (m_pH264[nChannel])
            m_pH264[nChannel]->Release();
    }
    return 1;
}

const uint8_t* CFrameDecode::Decode(const uint8_t* pBuffer, int nPayloadLength, int nChannel, PICTURE_INFO& picture,
                                    int nShownWidth, int nShownHeight)
{
    if (!pBuffer || nChannel < 0 || nChannel >= MAX_CHANNELS)
        return nullptr;
    if (m_bWaitKeyFrame[nChannel])
    {
        if (picture.nFrameType != FRAME_TYPE_I)
            return nullptr;
        m_bWaitKeyFrame[nChannel] = 0;
        // The MPEG-4 decoder reports its first picture as not decoded.
        if (m_pXvid[nChannel])
            DecodeXvid(pBuffer, nPayloadLength, nChannel, picture);
    }

    const uint8_t* pResult = nullptr;
    const VIDEO_TRAITS& video = GetDeviceTraits(m_nDeviceType).video;
    if (video.nCodec == VIDEO_CODEC_MPEG4)
        pResult = DecodeXvid(pBuffer, nPayloadLength, nChannel, picture);
    else if (video.nCodec == VIDEO_CODEC_H264 && video.nCameraHeader != 0)
        pResult = DecodeCameraPath(pBuffer, nPayloadLength, nChannel, picture);
    else if (video.nCodec == VIDEO_CODEC_H264)
        pResult = DecodeH264(pBuffer, nPayloadLength, nChannel, picture, nShownWidth, nShownHeight);

    // The result of this call, not the member: another channel's thread may
    // have set the member since.
    pResult = picture.bFilled ? pResult : nullptr;
    m_pLastResult = pResult;
    return pResult;
}

bool CFrameDecode::DecodesChannelsApart(int nDeviceType)
{
    if (!IsValidDeviceType(nDeviceType))
        return false;
    const VIDEO_TRAITS& video = GetDeviceTraits(nDeviceType).video;
    if (video.nCodec == VIDEO_CODEC_MPEG4)
        return true;
    return video.nCodec == VIDEO_CODEC_H264 && video.nCameraHeader == 0 && !video.bCannedParameterSets;
}

const uint8_t* CFrameDecode::DecodeCameraPath(const uint8_t* pBuffer, int nPayloadLength, int nChannel,
                                              PICTURE_INFO& picture)
{
    // A payload no longer than the camera header holds no picture.
    if (nPayloadLength <= static_cast<int>(CAMERA_HEADER_SIZE))
    {
        m_bCameraResync = 1;
        return nullptr;
    }
    // After a failure, frames that predict from what was lost are skipped
    // until a frame of another kind comes.
    const uint8_t* pPayload = pBuffer + FILE_HEADER_SIZE;
    if (m_bCameraResync && nPayloadLength > CAMERA_SLICE_BYTE && (pPayload[CAMERA_SLICE_BYTE] & 0xF0) == 0x90)
        return nullptr;
    const uint8_t* pResult = DecodeNetCamera(pBuffer + CAMERA_HEADER_SIZE,
                                             nPayloadLength - static_cast<int>(CAMERA_HEADER_SIZE), nChannel, picture);
    m_bCameraResync = pResult == nullptr;
    return pResult;
}

const uint8_t* CFrameDecode::DecodeXvid(const uint8_t* pBuffer, int nPayloadLength, int nChannel, PICTURE_INFO& picture)
{
    CXvidDecoder* pDecoder = m_pXvid[nChannel].get();
    if (!pDecoder || !pDecoder->Decode(pBuffer + FILE_HEADER_SIZE, nPayloadLength))
        return nullptr;
    if (pDecoder->m_nHeight >= INTERLACED_MIN_HEIGHT)
        Deinterlace(pDecoder->m_pOutput, pDecoder->m_nWidth, pDecoder->m_nHeight);
    return Deliver(pDecoder->m_pOutput, pDecoder->m_nWidth, pDecoder->m_nHeight, nChannel, picture);
}

const uint8_t* CFrameDecode::DecodeH264(const uint8_t* pBuffer, int nPayloadLength, int nChannel, PICTURE_INFO& picture,
                                        int nShownWidth, int nShownHeight)
{
    CH264Decoder* pDecoder = m_pH264[nChannel].get();
    if (!pDecoder)
        return nullptr;

    bool bDecoded = false;
    bool bTried = false;
    const DEVICE_TRAITS& traits = GetDeviceTraits(m_nDeviceType);
    BGRA_TARGET target = TargetFor(picture);
    if (traits.video.bDeinterlace)
        target.nAveragedFromHeight = INTERLACED_MIN_HEIGHT;
    target.nShownWidth = nShownWidth;
    target.nShownHeight = nShownHeight;
    if (traits.video.bCannedParameterSets && picture.nFrameType == FRAME_TYPE_I &&
        pBuffer[VIDEO_STANDARD_BYTE] != m_nVideoStandard[nChannel])
    {
        m_nVideoStandard[nChannel] = pBuffer[VIDEO_STANDARD_BYTE];
        const CANNED_PARAMETER_SETS* pSets = FindParameterSets(m_nVideoStandard[nChannel]);
        // Put together in the bank's own scratch: the caller's buffer has no
        // room in front of its payload.
        if (pSets && m_pScratch && nPayloadLength > 0 && nPayloadLength <= static_cast<int>(FRAME_BUFFER_SIZE))
        {
            std::memcpy(m_pScratch.get(), pSets->bytes, pSets->nLength);
            std::memcpy(m_pScratch.get() + pSets->nLength, pBuffer + FILE_HEADER_SIZE, nPayloadLength);
            AfxOutputDebugString(pSets->pszLog);
            bDecoded = pDecoder->DecodeRaw(m_pScratch.get(), nPayloadLength + pSets->nLength, &target);
            bTried = true;
        }
    }
    if (!bTried)
        bDecoded = pDecoder->Decode(pBuffer, nPayloadLength, &target);
    if (!bDecoded)
        return nullptr;
    // Made at the shown size from what the averaging leaves to be seen, and
    // never from a picture that is cropped.
    if (pDecoder->m_bShownSize)
        return Deliver(pDecoder->m_pPicture, pDecoder->m_nPictureWidth, pDecoder->m_nPictureHeight, nChannel, picture,
                       true);

    int nHeight = pDecoder->m_nHeight;
    if (traits.video.bDeinterlace && nHeight >= INTERLACED_MIN_HEIGHT)
        Deinterlace(pDecoder->m_pPicture, pDecoder->m_nWidth, nHeight);
    if (traits.video.bCrop480x272 && pDecoder->m_nWidth == CROP_WIDTH && nHeight == CROP_HEIGHT)
        nHeight = CROPPED_HEIGHT;
    return Deliver(pDecoder->m_pPicture, pDecoder->m_nWidth, nHeight, nChannel, picture);
}

const uint8_t* CFrameDecode::DecodeNetCamera(const uint8_t* pBuffer, int nPayloadLength, int nChannel,
                                             PICTURE_INFO& picture)
{
    CH264Decoder* pDecoder = m_pH264[nChannel].get();
    const BGRA_TARGET target = TargetFor(picture);
    if (!pDecoder || !pDecoder->DecodeReopen(pBuffer, nPayloadLength, &target))
        return nullptr;
    return Deliver(pDecoder->m_pPicture, pDecoder->m_nWidth, pDecoder->m_nHeight, nChannel, picture);
}

BGRA_TARGET CFrameDecode::TargetFor(const PICTURE_INFO& picture) const
{
    BGRA_TARGET target;
    target.pPixels = picture.pPixels;
    target.nCapacity = m_nPictureCapacity;
    // The rows a cropped picture leaves out stay as they were in the record.
    if (GetDeviceTraits(m_nDeviceType).video.bCrop480x272)
    {
        target.nOwnWidth = CROP_WIDTH;
        target.nOwnHeight = CROP_HEIGHT;
    }
    return target;
}

const uint8_t* CFrameDecode::Deliver(uint8_t* pPixels, int nWidth, int nHeight, int nChannel, PICTURE_INFO& picture,
                                     bool bShownSize)
{
    const uint64_t nBytes = static_cast<uint64_t>(nWidth) * nHeight * 4;
    if (!pPixels || !picture.pPixels || nBytes > m_nPictureCapacity)
    {
        AfxTrace(L"CFrameDecode : picture %dx%d of channel %d does not fit, dropped\n", nWidth, nHeight, nChannel + 1);
        return nullptr;
    }
    picture.nChannel = nChannel;
    picture.nWidth = nWidth;
    picture.nHeight = nHeight;
    if (pPixels != picture.pPixels)
        std::memcpy(picture.pPixels, pPixels, static_cast<size_t>(nBytes));
    picture.pDecoderPicture = pPixels;
    picture.nConstant = PICTURE_INFO_CONSTANT;
    picture.bShownSize = bShownSize ? 1 : 0;
    return pPixels;
}

namespace
{

// Rounded-down byte averages of two rows of nBytes bytes into a third.
// Four bytes at a time: (a >> 1) + (b >> 1) + (a & b & 1) is the average of
// a and b per byte, without carries between them.
void AverageRows(const uint8_t* pAbove, const uint8_t* pBelow, uint8_t* pMiddle, size_t nBytes)
{
    for (size_t i = 0; i + 4 <= nBytes; i += 4)
    {
        uint32_t a;
        uint32_t b;
        std::memcpy(&a, pAbove + i, 4);
        std::memcpy(&b, pBelow + i, 4);
        const uint32_t nAverage = ((a >> 1) & 0x7F7F7F7Fu) + ((b >> 1) & 0x7F7F7F7Fu) + (a & b & 0x01010101u);
        std::memcpy(pMiddle + i, &nAverage, 4);
    }
}

// The same sixteen bytes at a time. The processor's average rounds up:
// (a + b + 1) >> 1 less the lowest bit of a ^ b is the rounded-down one.
// The program targets processors without SSE2, so this function alone is
// built for it and used only where the processor has it.
__attribute__((target("sse2"))) void AverageRowsSse2(const uint8_t* pAbove, const uint8_t* pBelow, uint8_t* pMiddle,
                                                     size_t nBytes)
{
    const __m128i nLowBits = _mm_set1_epi8(1);
    size_t i = 0;
    for (; i + 16 <= nBytes; i += 16)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pAbove + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pBelow + i));
        const __m128i nRoundedUp = _mm_avg_epu8(a, b);
        const __m128i nAverage = _mm_sub_epi8(nRoundedUp, _mm_and_si128(_mm_xor_si128(a, b), nLowBits));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pMiddle + i), nAverage);
    }
    AverageRows(pAbove + i, pBelow + i, pMiddle + i, nBytes - i);
}

bool HasSse2()
{
    static const bool bSse2 = __builtin_cpu_supports("sse2");
    return bSse2;
}

} // namespace

void CFrameDecode::Deinterlace(uint8_t* pPixels, int nWidth, int nHeight)
{
    const size_t nRow = static_cast<size_t>(nWidth) * 4;
    const bool bSse2 = HasSse2();
    for (int nLine = 0; nLine < nHeight - 2; nLine += 2)
    {
        const uint8_t* pAbove = pPixels + nRow * nLine;
        uint8_t* pMiddle = pPixels + nRow * (nLine + 1);
        const uint8_t* pBelow = pPixels + nRow * (nLine + 2);
        if (bSse2)
            AverageRowsSse2(pAbove, pBelow, pMiddle, nRow);
        else
            AverageRows(pAbove, pBelow, pMiddle, nRow);
    }
}
