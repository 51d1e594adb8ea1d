// G.723 at 24 kbit/s (the 3-bit codes of G.726), as the recorders write it:
// codes packed least significant bit first, eight codes in three bytes.
#pragma once

#include "shared/core/audio_decoder.h"

// "723A" read as a little-endian 32-bit value.
constexpr int G723_CODEC_ID = 0x41333237;

class Cls_R2G723d24 : public Cls_R2AdoDec
{
public:
    Cls_R2G723d24();

    void Reset() override;
    // Also drops the bits left over from the previous input.
    void SetInput(const uint8_t* pInput, int nBytes) override;
    void SetOutput(int16_t* pOutput, int nBytes) override;
    int Decode() override;

private:
    // Takes the next 3-bit code from the reservoir; false when no whole code is left.
    bool ReadCode(int& nCode);
    int16_t DecodeCode(int nCode);
    // The quantiser step size Y from YU, YL and AP.
    int StepSize() const;
    void Update(int y, int wi, int fi, int dq, int sr, int dqsez);

    const uint8_t* m_pInput = nullptr;
    int m_nInputLeft = 0;
    int m_nBitCount = 0;
    uint32_t m_nBits = 0;
    int16_t* m_pOutput = nullptr;
    int m_nOutputLeft = 0;
    // The G.726 decoder state, in the standard's terms.
    int32_t m_yl = 0;
    int16_t m_yu = 0;
    int16_t m_dms = 0;
    int16_t m_dml = 0;
    int16_t m_ap = 0;
    int16_t m_a[2] = {};
    int16_t m_b[6] = {};
    int16_t m_pk[2] = {};
    int16_t m_dq[6] = {};
    int16_t m_sr[2] = {};
    uint8_t m_td = 0;
};
