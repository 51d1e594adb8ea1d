// One channel's H.264 decoder: payload in, 32-bit BGRA picture out, rows top
// to bottom, at the size the stream carries.
#pragma once

#include "orvend_viewer/engine/decode_support.h"

#include <cstdint>

struct AVCodec;

class CH264Decoder
{
public:
    CH264Decoder() = default;
    virtual ~CH264Decoder() { Release(); }
    CH264Decoder(const CH264Decoder&) = delete;
    CH264Decoder& operator=(const CH264Decoder&) = delete;

    // Opens the decoder for an expected picture size; closes what was open first.
    bool Init(int nWidth, int nHeight);
    // The nLength payload bytes behind a 32-byte frame header at pBuffer.
    bool Decode(const uint8_t* pBuffer, int nLength);
    // H.264 data without a frame header in front.
    bool DecodeRaw(const uint8_t* pData, int nLength);
    // As Decode; after a failure the decoder is closed and opened again.
    bool DecodeReopen(const uint8_t* pBuffer, int nLength);
    void Release();

    // Valid after a successful decode until the next decode or Release.
    int m_nWidth = 0;
    int m_nHeight = 0;
    uint8_t* m_pOutput = nullptr;  // m_nWidth x m_nHeight x 4 bytes of BGRA

private:
    // Opens a context for the given size; the caller holds g_CodecLock.
    bool OpenContext(int nWidth, int nHeight);
    bool DecodeData(const uint8_t* pData, int nLength, bool bReopenOnFailure);
    void Reopen();
    bool ConvertPicture();

    AVFrame* m_pFrame = nullptr;
    AVCodecContext* m_pContext = nullptr;
    const AVCodec* m_pCodec = nullptr;
    CDecoderInput m_input;
    CBgraScaler m_scaler;
    int m_nFrameCount = 0;
};
