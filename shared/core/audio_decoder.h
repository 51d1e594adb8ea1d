// The audio-decoder interface: input and output are handed over, then Decode
// runs until the output is full or the input has no further code.
#pragma once

#include <cstdint>

class Cls_R2AdoDec
{
public:
    virtual ~Cls_R2AdoDec() = default;
    virtual int GetCodecId() { return m_nCodecId; }
    virtual int IsInputEmpty() { return m_bInputEmpty; }
    virtual int IsOutputFull() { return m_bOutputFull; }
    virtual void Reset() {}
    virtual void SetInput(const uint8_t* /*pInput*/, int /*nBytes*/) { m_bInputEmpty = 0; }
    virtual void SetOutput(int16_t* /*pOutput*/, int /*nBytes*/) { m_bOutputFull = 0; }
    // Returns the bytes written.
    virtual int Decode() { return 0; }

protected:
    int m_nCodecId = 0;
    int m_bInputEmpty = 0;
    int m_bOutputFull = 0;
};
