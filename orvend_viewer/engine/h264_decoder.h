// One channel's H.264 decoder: payload in, 32-bit BGRA picture out, rows top
// to bottom, at the size the stream carries.
#pragma once

#include "media/decode_support.h"

#include <cstddef>
#include <cstdint>

// A caller's buffer that a decode converts its picture into, in place of the
// decoder's own: it saves copying every picture once more. A picture larger
// than nCapacity bytes, or of exactly nOwnWidth x nOwnHeight (a size the caller
// copies only part of), still goes to the decoder's own buffer.
struct BGRA_TARGET
{
    uint8_t* pPixels = nullptr;
    size_t nCapacity = 0;
    int nOwnWidth = 0;
    int nOwnHeight = 0;
    // In pictures at least this tall (0: in none) the caller replaces every
    // odd row but the last by the average of the rows around it: those rows
    // need not be converted.
    int nAveragedFromHeight = 0;
    // The size the caller shows the picture at (0: its own). A picture that
    // this shrinks (and enlarges neither way) is converted straight to it,
    // into pPixels where it fits and into the decoder's own buffer otherwise:
    // a whole-size picture made only to be shrunk costs several times the
    // conversion. In pictures that nAveragedFromHeight covers, the even rows
    // alone are scaled, which is what averaging the odd ones leaves to be
    // seen, and only where they are shrunk too.
    int nShownWidth = 0;
    int nShownHeight = 0;
};

class CH264Decoder
{
public:
    CH264Decoder() = default;
    virtual ~CH264Decoder() { Release(); }
    CH264Decoder(const CH264Decoder&) = delete;
    CH264Decoder& operator=(const CH264Decoder&) = delete;

    // Opens the decoder for an expected picture size; closes what was open first.
    bool Init(int nWidth, int nHeight);
    // The nLength payload bytes behind a 32-byte frame header at pBuffer.
    // With a target, the picture goes there when it fits (see BGRA_TARGET).
    bool Decode(const uint8_t* pBuffer, int nLength, const BGRA_TARGET* pTarget = nullptr);
    // H.264 data without a frame header in front.
    bool DecodeRaw(const uint8_t* pData, int nLength, const BGRA_TARGET* pTarget = nullptr);
    // As Decode; after a failure the decoder is closed and opened again.
    bool DecodeReopen(const uint8_t* pBuffer, int nLength, const BGRA_TARGET* pTarget = nullptr);
    void Release();

    // Valid after a successful decode until the next decode or Release.
    int m_nWidth = 0;
    int m_nHeight = 0;
    uint8_t* m_pOutput = nullptr; // m_nWidth x m_nHeight x 4 bytes of BGRA
    // Where the last successful decode put its picture: the target's pixels
    // or m_pOutput; and that picture's size, which is the target's shown
    // size (m_bShownSize set) or the picture's own.
    uint8_t* m_pPicture = nullptr;
    int m_nPictureWidth = 0;
    int m_nPictureHeight = 0;
    bool m_bShownSize = false;

private:
    // Opens a context for the given size.
    bool OpenContext(int nWidth, int nHeight);
    bool DecodeData(const uint8_t* pData, int nLength, bool bReopenOnFailure, const BGRA_TARGET* pTarget);
    void Reopen();
    bool ConvertPicture(const BGRA_TARGET* pTarget);
    // Converts the even rows and the last row only; false when the picture
    // is not of a kind this can be done for exactly (see the source).
    bool ConvertEvenRows(uint8_t* pDestination);
    // Whether the target's shown size shrinks the picture (and, for an
    // averaged picture, its even rows).
    bool IsShrunkForShow(const BGRA_TARGET& target) const;
    // Converts the picture straight to the target's shown size; false when
    // it cannot, and the whole picture is converted instead.
    bool ConvertShown(const BGRA_TARGET& target);

    AVFrame* m_pFrame = nullptr;
    AVCodecContext* m_pContext = nullptr;
    CDecoderInput m_input;
    CPackedScaler m_scaler {PACKED_BGRA};
    CPackedScaler m_evenRowScaler {PACKED_BGRA};             // the even rows, seen as a picture of their own
    CPackedScaler m_lastRowsScaler {PACKED_BGRA};            // the last two rows
    CPackedScaler m_shownScaler {PACKED_BGRA, SCALE_SMOOTH}; // straight to the shown size
    int m_nFrameCount = 0;
};
