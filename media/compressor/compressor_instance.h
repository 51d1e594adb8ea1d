// One open of the compressor (ICOpen): the handler it was opened for, what
// the caller set (quality, frames information) and the encoder of the run of
// pictures between compress begin and compress end. Each ICM message the
// driver receives for this open is one member.
#pragma once

#include "media/compressor/compressor_encoder.h"
#include "media/compressor/compressor_formats.h"

#include <windows.h>
#include <vfw.h>

class CCompressorInstance
{
public:
    explicit CCompressorInstance(COMPRESSOR_KIND nKind) : m_nKind(nKind) {}
    CCompressorInstance(const CCompressorInstance&) = delete;
    CCompressorInstance& operator=(const CCompressorInstance&) = delete;

    LRESULT GetInfo(ICINFO* pInfo, DWORD nSize) const;
    LRESULT Query(const BITMAPINFOHEADER* pInput, const BITMAPINFOHEADER* pOutput) const;
    LRESULT GetFormat(const BITMAPINFOHEADER* pInput, BITMAPINFOHEADER* pOutput) const;
    LRESULT GetSize(const BITMAPINFOHEADER* pInput) const;
    LRESULT FramesInfo(const ICCOMPRESSFRAMES* pFrames, DWORD nSize);
    LRESULT Begin(const BITMAPINFOHEADER* pInput, const BITMAPINFOHEADER* pOutput);
    LRESULT Compress(ICCOMPRESS* pCompress, DWORD nSize);
    LRESULT End();
    LRESULT GetQuality(DWORD* pQuality) const;
    LRESULT SetQuality(DWORD nQuality);

    // The quality a caller gets when it asks for the default.
    static constexpr DWORD kDefaultQuality = 7500;

private:
    COMPRESSOR_KIND m_nKind;
    COMPRESS_SETTINGS m_settings;
    INPUT_LAYOUT m_layout;
    CCompressorEncoder m_encoder;
};
