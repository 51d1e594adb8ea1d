// One channel's MPEG-4 Part 2 decoder: payload in, a 32-bit BGRA picture out,
// rows bottom-up (the display flips these pictures when it draws them).
//
// The first picture after construction, and the first after the stream
// changes its size, is reported as not decoded; the decoder bank decodes a
// channel's first key frame twice for that reason.
#pragma once

#include "media/decode_support.h"

#include <cstdint>

// Output colour spaces the decoder knows.
constexpr int XVID_CSP_BGRA_FLIPPED = 1;

class CXvidDecoder
{
public:
    CXvidDecoder() = default;
    virtual ~CXvidDecoder();
    CXvidDecoder(const CXvidDecoder&) = delete;
    CXvidDecoder& operator=(const CXvidDecoder&) = delete;

    // Allocates the output and creates the decoder; true when it was created.
    bool Init(int nReserved, int nWidth, int nHeight, int nBytesPerPixel, int nColourSpace, int bUseSimd);
    // Frees the old output and allocates nWidth x nHeight x nBytesPerPixel bytes.
    bool AllocOutput(int nWidth, int nHeight, int nBytesPerPixel);
    // True when a picture of unchanged size is in the output.
    bool Decode(const uint8_t* pData, int nLength);
    void Destroy();

    uint8_t* m_pOutput = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    uint8_t m_bSizeChanged = 1;
    int m_nBytesPerPixel = 4;

private:
    int m_nReserved = 0;
    int m_nColourSpace = XVID_CSP_BGRA_FLIPPED;
    AVCodecContext* m_pContext = nullptr;
    AVFrame* m_pFrame = nullptr;
    CDecoderInput m_input;
    CPackedScaler m_scaler {PACKED_BGRA};
};
