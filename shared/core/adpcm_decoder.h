// The IMA ADPCM block decoder, with the two block headers the recorders use.
#pragma once

#include <cstdint>

// Block header variants.
constexpr int ADPCM_HEADER_VARIANT0 = 0; // index in byte 2, big-endian predictor in bytes 4-5, data from byte 8
constexpr int ADPCM_HEADER_VARIANT1 = 1; // little-endian predictor in bytes 0-1, index in byte 2, data from byte 4

class CADPCM_Decoder
{
public:
    CADPCM_Decoder() = default;
    virtual ~CADPCM_Decoder() = default;

    void Reset();
    // Decodes min(nDataBytes, nRoomBytes / 4) data bytes of the block at
    // pBlock into 16-bit samples at pOutput; returns the bytes written.
    int Decode(const uint8_t* pBlock, int nDataBytes, int16_t* pOutput, int nRoomBytes, int nVariant);

    int16_t m_nPredictor = 0;
    int m_nStepIndex = 0;
};
