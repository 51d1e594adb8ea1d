#include "tessaly_hd/core/alaw.h"

namespace
{

// G.711 transmits A-law with every even bit inverted.
constexpr uint8_t EVEN_BIT_INVERSION = 0x55;
constexpr uint8_t SIGN_BIT = 0x80;
constexpr int SEGMENT_SHIFT = 4;
constexpr uint8_t SEGMENT_MASK = 0x70;
constexpr uint8_t MANTISSA_MASK = 0x0F;
// Half a quantisation step, so each code decodes to the middle of its interval.
constexpr int HALF_STEP_SEGMENT0 = 0x08;
// The same plus the segment's implied leading one.
constexpr int HALF_STEP_WITH_LEADING_ONE = 0x108;

} // namespace

int16_t ALAW::ALawToLinear(uint8_t nCode)
{
    const uint8_t nBits = nCode ^ EVEN_BIT_INVERSION;
    const int nSegment = (nBits & SEGMENT_MASK) >> SEGMENT_SHIFT;
    int nMagnitude = (nBits & MANTISSA_MASK) << 4;
    if (nSegment == 0)
        nMagnitude += HALF_STEP_SEGMENT0;
    else
        nMagnitude = (nMagnitude + HALF_STEP_WITH_LEADING_ONE) << (nSegment - 1);
    return static_cast<int16_t>((nBits & SIGN_BIT) ? nMagnitude : -nMagnitude);
}

int ALAW::Decode(const uint8_t* pInput, int nLength, int16_t* pOutput, int nCapacity)
{
    if (!pInput || nLength <= 0)
        return ALAW_NO_INPUT;
    if (!pOutput || nCapacity <= 0)
        return ALAW_NO_OUTPUT;
    // Compared by halving the capacity: twice a large length would overflow.
    if (nLength > nCapacity / 2)
        return ALAW_OUTPUT_TOO_SMALL;
    for (int i = 0; i < nLength; ++i)
        pOutput[i] = ALawToLinear(pInput[i]);
    return 2 * nLength;
}
