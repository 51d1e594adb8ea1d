#include "orvend_viewer/core/g723_decoder.h"

#include <cstdlib>

namespace
{

constexpr int CODE_BITS = 3;
constexpr int CODE_MASK = (1 << CODE_BITS) - 1;

// The 24 kbit/s tables, indexed by the code: log reconstruction levels (DQLN),
// scale-factor multipliers (W) and speed-control values (F).
constexpr int kDqlnTable[8] = {-2048, 135, 273, 373, 373, 273, 135, -2048};
constexpr int kWTable[8] = {-128, 960, 4384, 18624, 18624, 4384, 960, -128};
constexpr int kFTable[8] = {0, 0x200, 0x400, 0xE00, 0xE00, 0x400, 0x200, 0};

// The limits of the fast scale factor YU; the slow YL carries six more
// fraction bits and starts at the lower limit.
constexpr int YU_MIN = 544;
constexpr int YU_MAX = 5120;

constexpr int kPower2[15] = {1, 2, 4, 8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000};

// The floating form of DQ and SR: a 4-bit exponent and a 6-bit mantissa,
// less 0x400 when negative. A zero keeps mantissa 32 (one half), so that a
// product with it is small but not exactly zero, as the standard has it.
constexpr int FLOAT_ZERO = 0x20;
constexpr int FLOAT_SIGN_OFFSET = 0x400;

// The state words are 16-bit in the standard; the arithmetic that feeds them
// is wider, and truncation to 16 bits is part of the algorithm.
int16_t To16(int nValue)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(nValue) & 0xFFFF));
}

// The number of powers of two not above nValue: the exponent of a magnitude.
int Exponent(int nValue)
{
    int i = 0;
    while (i < 15 && nValue >= kPower2[i])
        ++i;
    return i;
}

// FMULT: a predictor coefficient times a value in the floating form.
int FloatMultiply(int an, int srn)
{
    const int anmag = an > 0 ? an : ((-an) & 0x1FFF);
    const int anexp = Exponent(anmag) - 6;
    const int anmant = anmag == 0 ? 32 : (anexp >= 0 ? anmag >> anexp : anmag << -anexp);
    const int wanexp = anexp + ((srn >> 6) & 0xF) - 13;
    const int wanmant = (anmant * (srn & 0x3F) + 0x30) >> 4;
    const int retval = wanexp >= 0 ? ((wanmant << wanexp) & 0x7FFF) : (wanmant >> -wanexp);
    return (an ^ srn) < 0 ? -retval : retval;
}

// FLOAT A / FLOAT B: a signed magnitude into the floating form.
int16_t ToFloat(int nMagnitude, bool bNegative)
{
    const int nExp = Exponent(nMagnitude);
    const int nFloat = nMagnitude == 0 ? FLOAT_ZERO : (nExp << 6) + ((nMagnitude << 6) >> nExp);
    return To16(bNegative ? nFloat - FLOAT_SIGN_OFFSET : nFloat);
}

// The quantised difference from its log level and the step size, in the
// sign-and-magnitude form of the standard (bit 15 the sign).
int Reconstruct(bool bNegative, int dqln, int y)
{
    const int dql = dqln + (y >> 2);
    if (dql < 0)
        return bNegative ? -0x8000 : 0;
    const int dex = (dql >> 7) & 15;
    const int dqt = 128 + (dql & 127);
    const int dq = (dqt << 7) >> (14 - dex);
    return bNegative ? dq - 0x8000 : dq;
}

} // namespace

Cls_R2G723d24::Cls_R2G723d24()
{
    m_nCodecId = G723_CODEC_ID;
    Reset();
}

void Cls_R2G723d24::Reset()
{
    m_yl = YU_MIN << 6; // 34816
    m_yu = YU_MIN;
    m_dms = 0;
    m_dml = 0;
    m_ap = 0;
    for (int16_t& a : m_a)
        a = 0;
    for (int16_t& b : m_b)
        b = 0;
    for (int16_t& pk : m_pk)
        pk = 0;
    for (int16_t& dq : m_dq)
        dq = FLOAT_ZERO;
    for (int16_t& sr : m_sr)
        sr = FLOAT_ZERO;
    m_td = 0;
}

void Cls_R2G723d24::SetInput(const uint8_t* pInput, int nBytes)
{
    m_pInput = pInput;
    m_nInputLeft = nBytes > 0 ? nBytes : 0;
    m_nBitCount = 0;
    m_nBits = 0;
    m_bInputEmpty = 0;
}

void Cls_R2G723d24::SetOutput(int16_t* pOutput, int nBytes)
{
    m_pOutput = pOutput;
    m_nOutputLeft = nBytes > 0 ? nBytes : 0;
    m_bOutputFull = 0;
}

bool Cls_R2G723d24::ReadCode(int& nCode)
{
    if (m_nBitCount < CODE_BITS)
    {
        if (m_nInputLeft > 0)
        {
            m_nBits |= static_cast<uint32_t>(*m_pInput++) << m_nBitCount;
            m_nBitCount += 8;
            --m_nInputLeft;
        }
        else
        {
            m_bInputEmpty = 1;
            return false;
        }
    }
    nCode = static_cast<int>(m_nBits & CODE_MASK);
    m_nBits >>= CODE_BITS;
    m_nBitCount -= CODE_BITS;
    return true;
}

int Cls_R2G723d24::Decode()
{
    int nWritten = 0;
    int nCode = 0;
    // A sample needs two bytes: an odd room leaves its last byte unwritten.
    while (m_nOutputLeft >= 2 && ReadCode(nCode))
    {
        *m_pOutput++ = DecodeCode(nCode);
        m_nOutputLeft -= 2;
        nWritten += 2;
    }
    if (m_nOutputLeft < 2)
        m_bOutputFull = 1;
    return nWritten;
}

int Cls_R2G723d24::StepSize() const
{
    if (m_ap >= 256)
        return m_yu;
    int y = m_yl >> 6;
    const int dif = m_yu - y;
    const int al = m_ap >> 2;
    if (dif > 0)
        y += (dif * al) >> 6;
    else if (dif < 0)
        y += (dif * al + 0x3F) >> 6;
    return y;
}

int16_t Cls_R2G723d24::DecodeCode(int nCode)
{
    int sezi = 0;
    for (int i = 0; i < 6; ++i)
        sezi += FloatMultiply(m_b[i] >> 2, m_dq[i]);
    const int sez = sezi >> 1;
    const int sei = sezi + FloatMultiply(m_a[1] >> 2, m_sr[1]) + FloatMultiply(m_a[0] >> 2, m_sr[0]);
    const int se = sei >> 1;

    const int y = StepSize();
    const int dq = Reconstruct((nCode & 4) != 0, kDqlnTable[nCode], y);
    const int sr = dq < 0 ? se - (dq & 0x3FFF) : se + dq;
    const int dqsez = sr - se + sez;
    Update(y, kWTable[nCode], kFTable[nCode], dq, sr, dqsez);

    // The 14-bit reconstruction scaled to 16 bits; a predictor overshoot near
    // full scale saturates instead of wrapping into a full-scale click.
    const int nSample = sr * 4;
    return static_cast<int16_t>(nSample > 32767 ? 32767 : (nSample < -32768 ? -32768 : nSample));
}

void Cls_R2G723d24::Update(int y, int wi, int fi, int dq, int sr, int dqsez)
{
    const int pk0 = dqsez < 0 ? 1 : 0;
    const int mag = dq & 0x7FFF;

    // TRANS: a transition from a tone (a partial-band signal) to another signal.
    const int ylint = m_yl >> 15;
    const int ylfrac = (m_yl >> 10) & 0x1F;
    const int thr1 = (32 + ylfrac) << ylint;
    const int thr2 = ylint > 9 ? 31 << 10 : thr1;
    const int dqthr = (thr2 + (thr2 >> 1)) >> 1;
    const bool bTransition = m_td != 0 && mag > dqthr;

    // Quantiser scale factor adaptation: the fast YU and the slow YL.
    int yu = y + ((wi - y) >> 5);
    yu = yu < YU_MIN ? YU_MIN : (yu > YU_MAX ? YU_MAX : yu);
    m_yu = To16(yu);
    m_yl += yu + ((-m_yl) >> 6);

    // Adaptive predictor coefficients; a transition resets them.
    int a2p = 0;
    if (bTransition)
    {
        m_a[0] = m_a[1] = 0;
        for (int16_t& b : m_b)
            b = 0;
    }
    else
    {
        const int pks1 = pk0 ^ m_pk[0];
        // UPA2 with its limit.
        a2p = m_a[1] - (m_a[1] >> 7);
        if (dqsez != 0)
        {
            const int fa1 = pks1 ? m_a[0] : -m_a[0];
            if (fa1 < -8191)
                a2p -= 0x100;
            else if (fa1 > 8191)
                a2p += 0xFF;
            else
                a2p += fa1 >> 5;
            if (pk0 ^ m_pk[1])
            {
                if (a2p <= -12160)
                    a2p = -12288;
                else if (a2p >= 12416)
                    a2p = 12288;
                else
                    a2p -= 0x80;
            }
            else if (a2p <= -12416)
            {
                a2p = -12288;
            }
            else if (a2p >= 12160)
            {
                a2p = 12288;
            }
            else
            {
                a2p += 0x80;
            }
        }
        m_a[1] = To16(a2p);

        // UPA1 and its limit, which depends on the new A2.
        int a1 = m_a[0] - (m_a[0] >> 8);
        if (dqsez != 0)
            a1 += pks1 == 0 ? 192 : -192;
        const int a1ul = 15360 - a2p;
        a1 = a1 < -a1ul ? -a1ul : (a1 > a1ul ? a1ul : a1);
        m_a[0] = To16(a1);

        // UPB: the zero coefficients move towards agreement of the signs.
        for (int i = 0; i < 6; ++i)
        {
            int b = m_b[i] - (m_b[i] >> 8);
            if (mag != 0)
                b += (dq ^ m_dq[i]) >= 0 ? 128 : -128;
            m_b[i] = To16(b);
        }
    }

    for (int i = 5; i > 0; --i)
        m_dq[i] = m_dq[i - 1];
    m_dq[0] = ToFloat(mag, dq < 0);

    m_sr[1] = m_sr[0];
    // The most negative reconstruction has no magnitude in 15 bits: it is kept as a negative zero.
    m_sr[0] = sr <= -32768 ? ToFloat(0, true) : ToFloat(sr < 0 ? -sr : sr, sr < 0);

    m_pk[1] = m_pk[0];
    m_pk[0] = To16(pk0);

    // TONE: a strongly negative A2 marks a partial-band signal.
    m_td = !bTransition && a2p < -11776 ? 1 : 0;

    // Adaptation speed control: short- and long-term averages of F.
    m_dms = To16(m_dms + ((fi - m_dms) >> 5));
    m_dml = To16(m_dml + (((fi << 2) - m_dml) >> 7));
    int ap = m_ap;
    if (bTransition)
        ap = 256;
    else if (y < 1536 || m_td == 1)
        ap += (0x200 - ap) >> 4;
    else if (std::abs((m_dms << 2) - m_dml) >= (m_dml >> 3))
        ap += (0x200 - ap) >> 4;
    else
        ap += (-ap) >> 4;
    m_ap = To16(ap);
}
