// One H.264 stream of the high-definition viewer: decoded by FFmpeg, then
// converted on request into a packed picture (YUYV 4:2:2 for a channel's
// video processor, BGRA for an export) at a chosen size. Decoding and
// converting are two calls, so a caller can skip the conversion of a picture
// it will not show.
//
// Used by one thread at a time (its channel's decode thread or its export
// worker). Init and Release open and close the FFmpeg context under
// g_CodecLock; Decode and Scale run without it.
#pragma once

#include "media/decode_support.h"

#include <cstdint>
#include <memory>

struct AVFrame;

class CH264Decoder
{
public:
    CH264Decoder() = default;
    virtual ~CH264Decoder() { Release(); }
    CH264Decoder(const CH264Decoder&) = delete;
    CH264Decoder& operator=(const CH264Decoder&) = delete;

    // Opens the decoder (closing what was open) for pictures converted to
    // nFormat at nWidth x nHeight (0 x 0: each picture's own size). bFast
    // skips the loop filter, the inverse transform and non-reference
    // pictures: fast, but the pictures are rough. False when FFmpeg cannot
    // open the decoder or memory runs out; the decoder is then closed.
    bool Init(int nWidth, int nHeight, PACKED_FORMAT nFormat, bool bFast);
    // Release, then Init with this size and the same format and fast mode.
    bool ReInit(int nWidth, int nHeight);
    // Decodes one payload. True when it finished a picture, which Scale then
    // converts; an interlaced picture is deinterlaced first. A payload that
    // gives no picture still takes the stream's size into m_nSourceWidth x
    // m_nSourceHeight.
    bool Decode(const uint8_t* pData, int nSize);
    // Converts the last decoded picture into m_pOutput at nWidth x nHeight
    // (0 x 0: the picture's own size). The converter and the buffer are made
    // again only when the picture's size or pixel format, or the output
    // size, changes. False without a picture, or when the converter or the
    // buffer cannot be made.
    bool Scale(int nWidth, int nHeight);
    void Release();

    bool IsOpen() const { return m_pContext != nullptr; }
    PACKED_FORMAT GetFormat() const { return m_nFormat; }
    bool IsFast() const { return m_bFast; }
    // How many times a converter was made since Init: one per change of the
    // picture's size or format or of the output size.
    int GetConverterBuilds() const { return m_nConverterBuilds; }

    // The size of the last decoded picture, before any conversion; 0 x 0
    // without one. m_nSourceWidth x m_nSourceHeight catch up with it only at
    // the next Scale.
    int GetPictureWidth() const;
    int GetPictureHeight() const;

    // The stream's picture size as last seen.
    int m_nSourceWidth = 0;
    int m_nSourceHeight = 0;
    // After a successful Scale: rows of m_nOutputWidth pixels (2 bytes each
    // in YUYV, 4 in BGRA) one after the other. m_nOutputSize counts the
    // buffer, whose rows are reserved at the width rounded up to 32 pixels,
    // so that the converter's block-wise writes stay inside it.
    uint8_t* m_pOutput = nullptr;
    int m_nOutputSize = 0;
    int m_nOutputWidth = 0;
    int m_nOutputHeight = 0;
    // Whether the last decoded picture was interlaced (and deinterlaced).
    bool m_bInterlaced = false;

private:
    // The picture Scale converts: the decoded frame, or its deinterlaced copy.
    const AVFrame* Picture() const;
    // Deinterlaces the decoded frame into m_pDeinterlaced. The decoded frame's
    // buffers may still be the decoder's reference pictures, so they are only
    // read.
    bool Deinterlace();
    bool AllocateOutput(int nWidth, int nHeight);
    void FreeOutput();

    AVCodecContext* m_pContext = nullptr;
    AVFrame* m_pFrame = nullptr;        // what the decoder wrote
    AVFrame* m_pDeinterlaced = nullptr; // our own frame, written by Deinterlace
    bool m_bHavePicture = false;
    CDecoderInput m_input;
    std::unique_ptr<CPackedScaler> m_pScaler; // made by Init for its format
    PACKED_FORMAT m_nFormat = PACKED_YUYV422;
    bool m_bFast = false;
    int m_nConverterBuilds = 0;
};
