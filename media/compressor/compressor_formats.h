// The picture formats the compressor takes and gives: which device-independent
// bitmaps it accepts as input, and the header of what it writes.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>

enum COMPRESSOR_KIND
{
    COMPRESSOR_VIDEO1,  // MS Video 1: 16-bit colours in 4x4 blocks
    COMPRESSOR_MPEG4,   // MPEG-4 Part 2, written under the XVID code
};

// The compressor a handler code names; false for a code it does not serve.
bool KindFromHandler(DWORD fccHandler, COMPRESSOR_KIND* pKind);
// The handler and compression code the compressor writes into its output.
DWORD OutputFourcc(COMPRESSOR_KIND nKind);

// An accepted input bitmap, as FFmpeg's scaler reads it.
struct INPUT_LAYOUT
{
    int nWidth = 0;
    int nHeight = 0;           // always positive
    bool bBottomUp = true;     // a positive biHeight: the last row comes first
    int nStride = 0;           // bytes a row, rounded up to 4 as every DIB row
    int nPixelFormat = -1;     // AVPixelFormat
};

// Reads an input header: 32 or 24 bits BI_RGB, 16 bits BI_RGB (5:5:5) or
// BI_BITFIELDS with 5:6:5 or 5:5:5 masks, either row order, and a size the
// compressor can code. False for anything else.
bool DescribeInput(COMPRESSOR_KIND nKind, const BITMAPINFOHEADER* pHeader, INPUT_LAYOUT* pLayout);
// The output header for an accepted input.
void MakeOutputFormat(COMPRESSOR_KIND nKind, const INPUT_LAYOUT& layout, BITMAPINFOHEADER* pOutput);
// Whether pOutput is the header the compressor would make for this input.
bool OutputMatches(COMPRESSOR_KIND nKind, const INPUT_LAYOUT& layout, const BITMAPINFOHEADER* pOutput);
// The most bytes one coded picture of this size can take.
DWORD MaxFrameBytes(COMPRESSOR_KIND nKind, int nWidth, int nHeight);

// The largest picture accepted: beyond the programs' pictures, and the
// 16 bytes a pixel the worst case allows stay far inside 32 bits.
constexpr int MAX_COMPRESS_WIDTH = 4096;
constexpr int MAX_COMPRESS_HEIGHT = 4096;
