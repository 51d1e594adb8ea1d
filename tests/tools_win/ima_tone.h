// A sine tone as the recorders' IMA ADPCM blocks with the little-endian
// block header (predictor in bytes 0-1, step index in byte 2, then 160 data
// bytes, high nibble first): what device types 5, 20 and 21 carry. The
// encoder mirrors the decoder step for step, so its state is the decoder's.
#pragma once

#include <cmath>
#include <cstdint>

constexpr int IMA_TONE_BLOCK_DATA = 160;
constexpr int IMA_TONE_BLOCK_SIZE = 4 + IMA_TONE_BLOCK_DATA;
constexpr int IMA_TONE_BLOCK_SAMPLES = 2 * IMA_TONE_BLOCK_DATA;

class CImaToneEncoder
{
public:
    CImaToneEncoder(double fFrequency, double fAmplitude, int nSampleRate)
        : m_fPhaseStep(2.0 * 3.14159265358979323846 * fFrequency / nSampleRate), m_fAmplitude(fAmplitude)
    {
    }

    // The next IMA_TONE_BLOCK_SAMPLES samples of the tone, as one block.
    void NextBlock(uint8_t* pBlock)
    {
        pBlock[0] = static_cast<uint8_t>(m_nPredictor & 0xFF);
        pBlock[1] = static_cast<uint8_t>((m_nPredictor >> 8) & 0xFF);
        pBlock[2] = static_cast<uint8_t>(m_nIndex);
        pBlock[3] = 0;
        for (int i = 0; i < IMA_TONE_BLOCK_DATA; ++i)
        {
            const int nHigh = EncodeSample(NextSample());
            const int nLow = EncodeSample(NextSample());
            pBlock[4 + i] = static_cast<uint8_t>((nHigh << 4) | nLow);
        }
    }

private:
    int NextSample()
    {
        const double fValue = m_fAmplitude * std::sin(m_fPhaseStep * static_cast<double>(m_nSample++));
        return static_cast<int>(std::lround(fValue));
    }

    int EncodeSample(int nSample)
    {
        static const int kSteps[89] = {
            7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
            31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
            130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
            544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
            2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
            9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
        static const int kIndexChange[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

        const int nStep = kSteps[m_nIndex];
        int nDiff = nSample - m_nPredictor;
        int nCode = 0;
        if (nDiff < 0)
        {
            nCode = 8;
            nDiff = -nDiff;
        }
        // The same rounding as the decoder's sum of step fractions.
        int nDelta = nStep >> 3;
        if (nDiff >= nStep)
        {
            nCode |= 4;
            nDiff -= nStep;
            nDelta += nStep;
        }
        if (nDiff >= nStep >> 1)
        {
            nCode |= 2;
            nDiff -= nStep >> 1;
            nDelta += nStep >> 1;
        }
        if (nDiff >= nStep >> 2)
        {
            nCode |= 1;
            nDelta += nStep >> 2;
        }
        m_nPredictor += (nCode & 8) ? -nDelta : nDelta;
        if (m_nPredictor > 32767)
            m_nPredictor = 32767;
        if (m_nPredictor < -32767)
            m_nPredictor = -32767;
        m_nIndex += kIndexChange[nCode & 7];
        if (m_nIndex < 0)
            m_nIndex = 0;
        if (m_nIndex > 88)
            m_nIndex = 88;
        return nCode;
    }

    double m_fPhaseStep;
    double m_fAmplitude;
    long m_nSample = 0;
    int m_nPredictor = 0;
    int m_nIndex = 0;
};
