/*
 * Decodes one IMA ADPCM block into 16-bit samples. Decode takes the starting predictor and step
 * index from the block's own header, in one of two layouts, so it never reads the members. It then
 * turns each data byte into two samples, high nibble first, and adds a step-table difference to
 * the predictor for each. The last predictor and index go back into the members, which Reset sets
 * to zero.
 */
#include "shared/core/adpcm_decoder.h"

namespace
{

constexpr int IMA_MAX_INDEX = 88;
// The recorders clamp at -32767, not -32768: a stream is symmetric around zero.
constexpr int IMA_MIN_SAMPLE = -32767;
constexpr int IMA_MAX_SAMPLE = 32767;

constexpr int16_t kStepTable[IMA_MAX_INDEX + 1] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767,
};

constexpr int kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

int ClampInt(int nValue, int nLow, int nHigh)
{
    return nValue < nLow ? nLow : (nValue > nHigh ? nHigh : nValue);
}

} // namespace

void CADPCM_Decoder::Reset()
{
    m_nPredictor = 0;
    m_nStepIndex = 0;
}

int CADPCM_Decoder::Decode(const uint8_t* pBlock, int nDataBytes, int16_t* pOutput, int nRoomBytes, int nVariant)
{
    // Counts come from frame lengths; a negative one would turn into a huge loop.
    if (nDataBytes < 0 || nRoomBytes < 0)
        return 0;

    int nPredictor;
    int nIndex;
    const uint8_t* pData;
    if (nVariant == ADPCM_HEADER_VARIANT0)
    {
        // The top bit is masked off here, and the clamp below keeps the index within 0..88.
        nIndex = pBlock[2] & 0x7F;
        nPredictor = static_cast<int16_t>(static_cast<uint16_t>(pBlock[4] << 8 | pBlock[5]));
        pData = pBlock + 8;
    }
    else if (nVariant == ADPCM_HEADER_VARIANT1)
    {
        nPredictor = static_cast<int16_t>(static_cast<uint16_t>(pBlock[0] | pBlock[1] << 8));
        nIndex = pBlock[2];
        pData = pBlock + 4;
    }
    else
    {
        return 0;
    }
    nIndex = ClampInt(nIndex, 0, IMA_MAX_INDEX);

    // Each data byte becomes two 2-byte samples, so only nRoomBytes / 4 bytes fit. For example,
    // 100 data bytes with 200 bytes of room decode 50 bytes into 100 samples and return 200.
    const int nBytes = nDataBytes < nRoomBytes / 4 ? nDataBytes : nRoomBytes / 4;
    int16_t* pOut = pOutput;
    for (int i = 0; i < nBytes; ++i)
    {
        const int codes[2] = {pData[i] >> 4, pData[i] & 0x0F};
        for (int nCode : codes)
        {
            const int nStep = kStepTable[nIndex];
            // With a step of 16, code 5 gives 2 + 16 + 4 = 22. Bit 8 only chooses the sign.
            int nDiff = nStep >> 3;
            if (nCode & 4)
                nDiff += nStep;
            if (nCode & 2)
                nDiff += nStep >> 1;
            if (nCode & 1)
                nDiff += nStep >> 2;
            nPredictor += (nCode & 8) ? -nDiff : nDiff;
            nPredictor = ClampInt(nPredictor, IMA_MIN_SAMPLE, IMA_MAX_SAMPLE);
            // The sign bit does not affect the index move: codes 0-3 lower the index by 1, and
            // codes 4-7 raise it by 2, 4, 6 or 8.
            nIndex = ClampInt(nIndex + kIndexTable[nCode], 0, IMA_MAX_INDEX);
            *pOut++ = static_cast<int16_t>(nPredictor);
        }
    }
    m_nPredictor = static_cast<int16_t>(nPredictor);
    m_nStepIndex = nIndex;
    return nBytes * 4;
}
