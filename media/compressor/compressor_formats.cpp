/*
 * Decides which device-independent bitmaps each compressor kind accepts and what header it writes.
 * DescribeInput checks an input header and reduces it to an INPUT_LAYOUT, and MakeOutputFormat,
 * OutputMatches and MaxFrameBytes all work from that layout. KindFromHandler and OutputFourcc map
 * between handler codes and the two kinds.
 */
#include "media/compressor/compressor_formats.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <cstdlib>

// Upper- and lower-case codes name the same kind; any other code leaves *pKind untouched and
// returns false.
bool KindFromHandler(DWORD fccHandler, COMPRESSOR_KIND* pKind)
{
    switch (fccHandler) {
    case MAKEFOURCC('M', 'S', 'V', 'C'):
    case MAKEFOURCC('m', 's', 'v', 'c'):
    case MAKEFOURCC('C', 'R', 'A', 'M'):
    case MAKEFOURCC('c', 'r', 'a', 'm'):
        *pKind = COMPRESSOR_VIDEO1;
        return true;
    case MAKEFOURCC('X', 'V', 'I', 'D'):
    case MAKEFOURCC('x', 'v', 'i', 'd'):
        *pKind = COMPRESSOR_MPEG4;
        return true;
    default:
        return false;
    }
}

DWORD OutputFourcc(COMPRESSOR_KIND nKind)
{
    return nKind == COMPRESSOR_VIDEO1 ? MAKEFOURCC('M', 'S', 'V', 'C') : MAKEFOURCC('X', 'V', 'I', 'D');
}

namespace {

// The colour masks that follow a BI_BITFIELDS header.
bool MasksAre(const BITMAPINFOHEADER* pHeader, DWORD nRed, DWORD nGreen, DWORD nBlue)
{
    // Only a header of exactly BITMAPINFOHEADER size has its masks right after it, so a larger
    // header is turned down for BI_BITFIELDS.
    if (pHeader->biSize != sizeof(BITMAPINFOHEADER))
        return false;
    const DWORD* pMasks = reinterpret_cast<const DWORD*>(pHeader + 1);
    return pMasks[0] == nRed && pMasks[1] == nGreen && pMasks[2] == nBlue;
}

int InputPixelFormat(const BITMAPINFOHEADER* pHeader)
{
    // 16-bit BI_RGB is 5:5:5 by the DIB rules, so it maps to the same format as the 5:5:5 masks;
    // every other bit count, palettised ones included, is refused.
    if (pHeader->biCompression == BI_RGB) {
        switch (pHeader->biBitCount) {
        case 32:
            return AV_PIX_FMT_BGR0;
        case 24:
            return AV_PIX_FMT_BGR24;
        case 16:
            return AV_PIX_FMT_RGB555LE;
        default:
            return AV_PIX_FMT_NONE;
        }
    }
    // Only these three mask sets are taken; any other masks fall through to AV_PIX_FMT_NONE.
    if (pHeader->biCompression == BI_BITFIELDS) {
        if (pHeader->biBitCount == 16 && MasksAre(pHeader, 0xF800, 0x07E0, 0x001F))
            return AV_PIX_FMT_RGB565LE;
        if (pHeader->biBitCount == 16 && MasksAre(pHeader, 0x7C00, 0x03E0, 0x001F))
            return AV_PIX_FMT_RGB555LE;
        if (pHeader->biBitCount == 32 && MasksAre(pHeader, 0xFF0000, 0xFF00, 0xFF))
            return AV_PIX_FMT_BGR0;
    }
    return AV_PIX_FMT_NONE;
}

// MS Video 1 codes whole 4x4 blocks; MPEG-4's 4:2:0 colour needs even sizes.
bool SizeCodable(COMPRESSOR_KIND nKind, int nWidth, int nHeight)
{
    // For example a picture 322 pixels wide is refused for MS Video 1 (322 % 4 = 2) and accepted
    // for MPEG-4.
    const int nUnit = nKind == COMPRESSOR_VIDEO1 ? 4 : 2;
    return nWidth % nUnit == 0 && nHeight % nUnit == 0;
}

} // namespace

bool DescribeInput(COMPRESSOR_KIND nKind, const BITMAPINFOHEADER* pHeader, INPUT_LAYOUT* pLayout)
{
    if (!pHeader || pHeader->biSize < sizeof(BITMAPINFOHEADER) || pHeader->biPlanes != 1)
        return false;
    const LONG nWidth = pHeader->biWidth;
    // A negative height marks a top-down bitmap, so its magnitude is the row count; LONG_MIN has
    // no positive counterpart for labs and becomes 0, which the next check rejects.
    const LONG nHeight = pHeader->biHeight == LONG_MIN ? 0 : std::labs(pHeader->biHeight);
    if (nWidth <= 0 || nHeight <= 0 || nWidth > MAX_COMPRESS_WIDTH || nHeight > MAX_COMPRESS_HEIGHT)
        return false;
    if (!SizeCodable(nKind, nWidth, nHeight))
        return false;
    const int nFormat = InputPixelFormat(pHeader);
    if (nFormat == AV_PIX_FMT_NONE)
        return false;
    pLayout->nWidth = nWidth;
    pLayout->nHeight = nHeight;
    pLayout->bBottomUp = pHeader->biHeight > 0;
    // Rows are padded to whole 32-bit words: 6 pixels at 24 bits are 144 bits, (144 + 31) / 32 = 5
    // words, so the stride is 20 bytes for 18 bytes of pixels.
    pLayout->nStride = (nWidth * pHeader->biBitCount + 31) / 32 * 4;
    pLayout->nPixelFormat = nFormat;
    return true;
}

void MakeOutputFormat(COMPRESSOR_KIND nKind, const INPUT_LAYOUT& layout, BITMAPINFOHEADER* pOutput)
{
    *pOutput = BITMAPINFOHEADER {};
    pOutput->biSize = sizeof(BITMAPINFOHEADER);
    pOutput->biWidth = layout.nWidth;
    pOutput->biHeight = layout.nHeight;
    pOutput->biPlanes = 1;
    pOutput->biBitCount = nKind == COMPRESSOR_VIDEO1 ? 16 : 12;
    pOutput->biCompression = OutputFourcc(nKind);
    pOutput->biSizeImage = MaxFrameBytes(nKind, layout.nWidth, layout.nHeight);
}

bool OutputMatches(COMPRESSOR_KIND nKind, const INPUT_LAYOUT& layout, const BITMAPINFOHEADER* pOutput)
{
    COMPRESSOR_KIND nOutputKind;
    // Only kind, width and row count are compared, so lower-case handler codes and either sign of
    // biHeight pass, and biBitCount and biSizeImage are not looked at.
    return pOutput->biSize >= sizeof(BITMAPINFOHEADER) && KindFromHandler(pOutput->biCompression, &nOutputKind) &&
           nOutputKind == nKind && pOutput->biWidth == layout.nWidth &&
           std::labs(pOutput->biHeight) == layout.nHeight;
}

DWORD MaxFrameBytes(COMPRESSOR_KIND nKind, int nWidth, int nHeight)
{
    if (nKind == COMPRESSOR_VIDEO1) {
        // At worst every block has eight colours (20 bytes) and a skip count
        // (2 bytes) before it; then a last skip count and the end code.
        const DWORD nBlocks = static_cast<DWORD>(nWidth / 4) * static_cast<DWORD>(nHeight / 4);
        // For 320 x 240 that is 80 x 60 = 4800 blocks, and 4800 x 22 + 4 = 105604 bytes.
        return nBlocks * 22 + 4;
    }
    // MPEG-4 at its finest quantiser on noise stays far below 4 bytes a pixel;
    // the headers at the start of a key picture are a few dozen bytes.
    return static_cast<DWORD>(nWidth) * static_cast<DWORD>(nHeight) * 4 + 4096;
}
