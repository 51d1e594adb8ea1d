// The MS Video 1 coding of rows of an RGB 5:5:5 picture. Each 4x4 block is
// coded as one colour (2 bytes), two colours (6 bytes), two colours in each
// quarter (18 bytes) or, in a picture that is not a key picture, skipped
// (kept from the last picture), whichever costs least in error and bytes
// together, weighed as FFmpeg's encoder weighs them (see kErrorPerByte).
//
// The colours are found directly rather than by FFmpeg's general codebook
// search, which took four fifths of that encoder's time and often settled
// for colours near the best: one colour is the block's rounded mean; a
// quarter's two colours are the best of every split of its four pixels, the
// exact optimum; a block's two colours start from the best cut along the
// block's main colour axis and are refined while that lowers the error.
//
// Plain C++ without a platform dependency, so a native build can time it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CVideo1Coder
{
public:
    // nWidth and nRows are multiples of 4.
    bool Open(int nWidth, int nRows);
    // The largest code a picture of the opened size can take.
    size_t MaxCodeBytes() const;
    // Codes the rows (top row first, nStride pixels apart) from the bottom
    // block row up, as the format orders blocks, and ends them with the end
    // code. Returns the bytes written, 0 when nCapacity is too small. *pbKey:
    // no block was skipped.
    size_t Encode(const uint16_t* pTopRow, ptrdiff_t nStride, bool bKey, uint8_t* pOutput, size_t nCapacity,
                  bool* pbKey);

    // What a byte of code is worth in error: a mode that costs n more bytes
    // is taken when it lowers the sum of squared channel errors (in 5-bit
    // steps) by more than about n x kErrorPerByte. FFmpeg's encoder trades at
    // 24; with colours that fit better, 24 would spend the gain on fewer
    // bytes and leave grainy pictures slightly less exact than FFmpeg's. At
    // 16 the pictures come out nearer their source than FFmpeg's at no more
    // bytes (grainy camera-like pictures: 0.2-0.3 dB more, 1-7 % fewer bytes).
    static constexpr int kErrorPerByte = 16;

private:
    int m_nWidth = 0;
    int m_nRows = 0;
    // What the decoder shows after the last picture, top row first: a skipped
    // block is measured against it.
    std::vector<uint16_t> m_vShown;
};
