/*
 * Decodes H.264 payloads one at a time into an FFmpeg frame, deinterlaces interlaced pictures
 * plane by plane into a second frame, and converts the result into a packed BGRA or YUYV buffer of
 * the requested size. Init opens the decoder context under the shared codec lock, with options
 * chosen by the fast flag. Decode must succeed before Scale and the size getters will use a
 * picture, because they check the picture flag Decode sets. The converter and its output buffer
 * are rebuilt only when the picture's geometry or the requested size changes. Release frees
 * everything and returns the object to its empty state; Init calls it first, so Init may be
 * repeated.
 */
#include "tessaly_hd/engine/h264_decoder.h"

#include "afx/afx_output.h"
#include "media/codec_lock.h"
#include "media/decoder_context.h"
#include "tessaly_hd/core/vertical_deinterlace.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

#include <cstdio>
#include <new>
#include <vector>

namespace
{

// The converter writes whole blocks of pixels: each output row is reserved at
// the width rounded up to this many pixels.
constexpr int OUTPUT_ROW_ALIGN = 32;
// Two decoding threads per channel keep sixteen channels going; with the
// low-delay flag FFmpeg makes them slice threads, so no picture is held back.
constexpr const char* DECODER_THREADS = "2";

// The fast set skips the loop filter, the IDCT and every non-reference picture, so in fast mode
// Decode returns no picture for those payloads.
std::vector<CODEC_OPTION> CodecOptions(bool bFast)
{
    std::vector<CODEC_OPTION> options = {
        {"threads", DECODER_THREADS},
        {"idct", "auto"},
        {"bug", "autodetect"},
        {"ec", "deblock"},
        // Exactly the low-delay flag: one payload in, its picture out.
        {"flags", "low_delay"},
        {"flags2", "+fast"},
    };
    if (bFast)
    {
        options.push_back({"skip_loop_filter", "all"});
        options.push_back({"skip_frame", "noref"});
        options.push_back({"skip_idct", "all"});
        options.push_back({"refs", "1"});
    }
    return options;
}

// The planar 8-bit formats the deinterlacer takes, and how far their chroma
// planes are subsampled (shifts of width and height).
bool ChromaShifts(int nFormat, int& nWidthShift, int& nHeightShift)
{
    // Each shift halves a chroma plane in that direction: 4:2:0 at 1920 x 1080 gives chroma planes
    // of 960 x 540. Any other format is refused, and an interlaced picture in it is then dropped
    // by Decode.
    switch (nFormat)
    {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
        nWidthShift = 1;
        nHeightShift = 1;
        return true;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
        nWidthShift = 1;
        nHeightShift = 0;
        return true;
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P:
        nWidthShift = 0;
        nHeightShift = 0;
        return true;
    default:
        return false;
    }
}

} // namespace

bool CH264Decoder::Init(int nWidth, int nHeight, PACKED_FORMAT nFormat, bool bFast)
{
    CSingleLock lock(g_CodecLock);
    // Release runs first, so a repeated Init leaves nothing of the earlier context, frames or
    // converter behind.
    Release();
    m_nFormat = nFormat;
    m_bFast = bFast;
    m_nOutputWidth = nWidth;
    m_nOutputHeight = nHeight;

    m_pScaler.reset(new (std::nothrow) CPackedScaler(nFormat));
    m_pFrame = av_frame_alloc();
    m_pDeinterlaced = av_frame_alloc();
    // Any failed allocation unwinds through Release, so a false return leaves the object empty.
    if (!m_pScaler || !m_pFrame || !m_pDeinterlaced)
    {
        Release();
        return false;
    }

    DECODER_OPTIONS options;
    options.nCodecId = AV_CODEC_ID_H264;
    options.nPixelFormat = AV_PIX_FMT_YUV420P;
    options.namedOptions = CodecOptions(bFast);
    m_pContext = OpenDecoderContext(options);
    if (!m_pContext)
    {
        Release();
        return false;
    }
    m_input.Restart();
    return true;
}

bool CH264Decoder::ReInit(int nWidth, int nHeight)
{
    // Format and fast flag are kept; only the sizes change.
    const PACKED_FORMAT nFormat = m_nFormat;
    const bool bFast = m_bFast;
    Release();
    return Init(nWidth, nHeight, nFormat, bFast);
}

bool CH264Decoder::Decode(const uint8_t* pData, int nSize)
{
    // Cleared first: after any failing return, Scale and the size getters refuse the previous
    // picture.
    m_bHavePicture = false;
    if (!m_pContext || !m_pFrame)
        return false;
    av_frame_unref(m_pFrame);
    const DECODE_STEP nStep = m_input.Decode(m_pContext, m_pFrame, pData, nSize);
    if (nStep != DECODE_PICTURE)
    {
        // Before the first picture comes out, the context may already know the stream's size,
        // which is recorded as the source size.
        if (nStep == DECODE_NO_PICTURE)
        {
            m_nSourceWidth = m_pContext->width;
            m_nSourceHeight = m_pContext->height;
        }
        return false;
    }
    m_bInterlaced = m_pFrame->interlaced_frame != 0;
    // An interlaced picture the filter cannot take is dropped rather than shown with its fields
    // woven.
    if (m_bInterlaced && !Deinterlace())
    {
        av_frame_unref(m_pFrame);
        return false;
    }
    m_bHavePicture = true;
    return true;
}

bool CH264Decoder::Deinterlace()
{
    const int nWidth = m_pFrame->width;
    const int nHeight = m_pFrame->height;
    int nWidthShift = 0;
    int nHeightShift = 0;
    // The filter works on whole 2 x 2 chroma samples of 4:2:0: both sizes
    // a multiple of 4.
    if (!ChromaShifts(m_pFrame->format, nWidthShift, nHeightShift) || nWidth % 4 != 0 || nHeight % 4 != 0)
        return false;
    // The target frame is reallocated only when size or format changes; a stream of same-sized
    // pictures reuses one buffer.
    if (m_pDeinterlaced->width != nWidth || m_pDeinterlaced->height != nHeight ||
        m_pDeinterlaced->format != m_pFrame->format)
    {
        av_frame_unref(m_pDeinterlaced);
        m_pDeinterlaced->width = nWidth;
        m_pDeinterlaced->height = nHeight;
        m_pDeinterlaced->format = m_pFrame->format;
        if (av_frame_get_buffer(m_pDeinterlaced, 0) < 0)
        {
            av_frame_unref(m_pDeinterlaced);
            return false;
        }
    }
    for (int nPlane = 0; nPlane < 3; ++nPlane)
    {
        // For 4:2:2 at 1920 x 1080 the chroma planes are 960 x 1080.
        const int nPlaneWidth = nPlane == 0 ? nWidth : nWidth >> nWidthShift;
        const int nPlaneHeight = nPlane == 0 ? nHeight : nHeight >> nHeightShift;
        if (!DeinterlacePlane(m_pFrame->data[nPlane], m_pFrame->linesize[nPlane], m_pDeinterlaced->data[nPlane],
                              m_pDeinterlaced->linesize[nPlane], nPlaneWidth, nPlaneHeight))
            return false;
    }
    return true;
}

const AVFrame* CH264Decoder::Picture() const
{
    return m_bInterlaced ? m_pDeinterlaced : m_pFrame;
}

bool CH264Decoder::Scale(int nWidth, int nHeight)
{
    if (!m_bHavePicture || !m_pScaler)
        return false;
    const AVFrame* pPicture = Picture();
    m_nSourceWidth = pPicture->width;
    m_nSourceHeight = pPicture->height;
    // A size of zero or beyond the limits falls back to the picture's own size.
    if (nWidth <= 0 || nHeight <= 0 || nWidth > MAX_PICTURE_WIDTH || nHeight > MAX_PICTURE_HEIGHT)
    {
        nWidth = pPicture->width;
        nHeight = pPicture->height;
    }
    // A converter made for another size or pixel format would read the new
    // picture's planes by the old geometry.
    if (m_pScaler->NeedsRebuild(pPicture, nWidth, nHeight))
    {
        FreeOutput();
        if (!m_pScaler->Rebuild(pPicture, nWidth, nHeight))
        {
            std::fputs("Cannot initialize the conversion context!\n", stderr);
            AfxOutputDebugString(L"Cannot initialize the conversion context!\n");
            return false;
        }
        ++m_nConverterBuilds;
    }
    // The output buffer is made once per size; a converter rebuild frees it first, so it is
    // allocated again here at the new size.
    if (!m_pOutput && !AllocateOutput(nWidth, nHeight))
    {
        // Without its buffer the converter is of no use: the next call starts over.
        m_pScaler->Free();
        return false;
    }
    // The stride uses the requested width: 4 bytes a pixel for BGRA, 2 for YUYV, where two pixels
    // share four bytes.
    const int nBytesPerPixel = m_nFormat == PACKED_BGRA ? 4 : 2;
    return m_pScaler->Convert(pPicture, m_pOutput, m_nOutputWidth * nBytesPerPixel);
}

bool CH264Decoder::AllocateOutput(int nWidth, int nHeight)
{
    const AVPixelFormat nPixelFormat = m_nFormat == PACKED_BGRA ? AV_PIX_FMT_BGRA : AV_PIX_FMT_YUYV422;
    // A width of 1000 is reserved as 1024, leaving the converter room past the last pixel of the
    // final row.
    const int nRoundedWidth = (nWidth + OUTPUT_ROW_ALIGN - 1) / OUTPUT_ROW_ALIGN * OUTPUT_ROW_ALIGN;
    const int nSize = av_image_get_buffer_size(nPixelFormat, nRoundedWidth, nHeight, 1);
    if (nSize <= 0)
        return false;
    m_pOutput = static_cast<uint8_t*>(av_mallocz(static_cast<size_t>(nSize)));
    if (!m_pOutput)
        return false;
    m_nOutputSize = nSize;
    m_nOutputWidth = nWidth;
    m_nOutputHeight = nHeight;
    return true;
}

void CH264Decoder::FreeOutput()
{
    av_freep(&m_pOutput);
    m_nOutputSize = 0;
}

// The format and fast flag survive, so ReInit can read them back; the count of converter builds
// starts over.
void CH264Decoder::Release()
{
    CSingleLock lock(g_CodecLock);
    FreeOutput();
    av_frame_free(&m_pFrame);
    av_frame_free(&m_pDeinterlaced);
    m_pScaler.reset();
    m_input.Free();
    CloseDecoderContext(m_pContext);
    m_bHavePicture = false;
    m_bInterlaced = false;
    m_nSourceWidth = m_nSourceHeight = 0;
    m_nConverterBuilds = 0;
}

// Zero whenever the last Decode produced no picture.
int CH264Decoder::GetPictureWidth() const
{
    return m_bHavePicture ? Picture()->width : 0;
}

int CH264Decoder::GetPictureHeight() const
{
    return m_bHavePicture ? Picture()->height : 0;
}
