// The G.711 A-law decoder of the recorders whose sound is A-law (device codes
// 2000 to 2002): one 8-bit code per sample, 16-bit linear PCM out.
#pragma once

#include <cstdint>

// Results of ALAW::Decode besides the byte count.
constexpr int ALAW_NO_INPUT = -1;         // no input, or a length of 0 or less
constexpr int ALAW_NO_OUTPUT = -2;        // no output, or a capacity of 0 or less
constexpr int ALAW_OUTPUT_TOO_SMALL = -3; // the capacity is below two bytes per input byte

class ALAW
{
public:
    ALAW() = default;
    virtual ~ALAW() = default;

    // The linear sample of one A-law code, as G.711's table gives it.
    static int16_t ALawToLinear(uint8_t nCode);
    // Decodes nLength codes into pOutput (nCapacity bytes): 2 x nLength bytes
    // written, or one of the negative results above with nothing written.
    static int Decode(const uint8_t* pInput, int nLength, int16_t* pOutput, int nCapacity);
};
