/*
 * Answers the ICM messages of one open compressor. GetInfo, Query, GetFormat and GetSize read only
 * the kind and the input header. FramesInfo and SetQuality change the settings, and Begin,
 * Compress and End drive the encoder through one run of pictures. Every format check goes through
 * DescribeInput, so all messages agree on what is accepted. Begin keeps the accepted layout, and
 * Compress refuses any picture whose size or pixel format differs from it.
 */
#include "media/compressor/compressor_instance.h"

#include <algorithm>
#include <cwchar>

namespace
{

HMODULE OwnModule()
{
    HMODULE hModule = nullptr;
    // Passing the address of this very function finds the module that holds the compressor's code;
    // with the unchanged-refcount flag the handle needs no FreeLibrary.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&OwnModule), &hModule);
    return hModule;
}

// ICQUALITY_DEFAULT (-1) or anything out of range leaves the quality as it was.
bool QualityGiven(LONG nQuality)
{
    return nQuality >= ICQUALITY_LOW && nQuality <= ICQUALITY_HIGH;
}

} // namespace

LRESULT CCompressorInstance::GetInfo(ICINFO* pInfo, DWORD nSize) const
{
    // The reply is a byte count, so 0 here reports failure and sizeof(ICINFO) below reports
    // success.
    if (!pInfo || nSize < sizeof(ICINFO))
        return 0;
    *pInfo = ICINFO {};
    pInfo->dwSize = sizeof(ICINFO);
    pInfo->fccType = ICTYPE_VIDEO;
    pInfo->fccHandler = OutputFourcc(m_nKind);
    // The encoder keeps its own last picture for the pictures between key
    // pictures (fast temporal compression), so AVIFile never has to decode
    // them back; it takes the data rate and the key rate up front (compress
    // frames information) and holds both by itself (crunch).
    pInfo->dwFlags = VIDCF_QUALITY | VIDCF_CRUNCH | VIDCF_TEMPORAL | VIDCF_FASTTEMPORALC | VIDCF_COMPRESSFRAMES;
    pInfo->dwVersion = 0x00010000;
    pInfo->dwVersionICM = ICVERSION;
    if (m_nKind == COMPRESSOR_VIDEO1)
    {
        wcscpy(pInfo->szName, L"Video1");
        wcscpy(pInfo->szDescription, L"Video 1 (16-bit colours in 4x4 blocks)");
    }
    else
    {
        wcscpy(pInfo->szName, L"MPEG-4");
        wcscpy(pInfo->szDescription, L"MPEG-4 Part 2 video");
    }
    // From a deep folder the name is cut to the array, and the system may
    // leave a cut name unterminated.
    const DWORD nName = GetModuleFileNameW(OwnModule(), pInfo->szDriver, ARRAYSIZE(pInfo->szDriver));
    pInfo->szDriver[std::min<DWORD>(nName, ARRAYSIZE(pInfo->szDriver) - 1)] = L'\0';
    return sizeof(ICINFO);
}

LRESULT CCompressorInstance::Query(const BITMAPINFOHEADER* pInput, const BITMAPINFOHEADER* pOutput) const
{
    INPUT_LAYOUT layout;
    if (!DescribeInput(m_nKind, pInput, &layout))
        return ICERR_BADFORMAT;
    // A null output header asks only whether the input can be compressed at all.
    if (pOutput && !OutputMatches(m_nKind, layout, pOutput))
        return ICERR_BADFORMAT;
    return ICERR_OK;
}

LRESULT CCompressorInstance::GetFormat(const BITMAPINFOHEADER* pInput, BITMAPINFOHEADER* pOutput) const
{
    INPUT_LAYOUT layout;
    if (!DescribeInput(m_nKind, pInput, &layout))
        return ICERR_BADFORMAT;
    // Without a header to fill the caller asks how large the header is.
    if (!pOutput)
        return sizeof(BITMAPINFOHEADER);
    MakeOutputFormat(m_nKind, layout, pOutput);
    return ICERR_OK;
}

LRESULT CCompressorInstance::GetSize(const BITMAPINFOHEADER* pInput) const
{
    INPUT_LAYOUT layout;
    if (!DescribeInput(m_nKind, pInput, &layout))
        return ICERR_BADFORMAT;
    // The worst case for this input, for sizing the output buffer.
    return MaxFrameBytes(m_nKind, layout.nWidth, layout.nHeight);
}

LRESULT CCompressorInstance::FramesInfo(const ICCOMPRESSFRAMES* pFrames, DWORD nSize)
{
    if (!pFrames || nSize < sizeof(ICCOMPRESSFRAMES))
        return ICERR_BADPARAM;
    if (QualityGiven(pFrames->lQuality))
        m_settings.nQuality = pFrames->lQuality;
    // A zero or negative data rate or key rate turns that limit off; a rate or scale of 0 keeps
    // the rate and scale set before, 25/1 at first.
    m_settings.nBytesPerSecond = pFrames->lDataRate > 0 ? static_cast<uint32_t>(pFrames->lDataRate) : 0;
    m_settings.nKeyRate = pFrames->lKeyRate > 0 ? pFrames->lKeyRate : 0;
    if (pFrames->dwRate != 0 && pFrames->dwScale != 0)
    {
        m_settings.nRate = pFrames->dwRate;
        m_settings.nScale = pFrames->dwScale;
    }
    return ICERR_OK;
}

LRESULT CCompressorInstance::Begin(const BITMAPINFOHEADER* pInput, const BITMAPINFOHEADER* pOutput)
{
    const LRESULT nQuery = Query(pInput, pOutput);
    if (nQuery != ICERR_OK)
        return nQuery;
    // Query has already accepted this input, so this call succeeds; it records the layout that
    // Compress checks each later picture against.
    DescribeInput(m_nKind, pInput, &m_layout);
    // Any failure to open the encoder is reported as ICERR_MEMORY.
    return m_encoder.Begin(m_nKind, m_layout, m_settings) ? ICERR_OK : ICERR_MEMORY;
}

LRESULT CCompressorInstance::Compress(ICCOMPRESS* pCompress, DWORD nSize)
{
    if (!pCompress || nSize < sizeof(ICCOMPRESS) || !pCompress->lpbiOutput || !pCompress->lpOutput ||
        !pCompress->lpInput)
        return ICERR_BADPARAM;
    // A Compress before Begin or after End ends here.
    if (!m_encoder.Started())
        return ICERR_ERROR;
    INPUT_LAYOUT layout;
    // A null lpbiInput is caught inside DescribeInput; row order and stride may differ between
    // pictures, but width, height and pixel format must stay those Begin saw.
    if (!DescribeInput(m_nKind, pCompress->lpbiInput, &layout) || layout.nWidth != m_layout.nWidth ||
        layout.nHeight != m_layout.nHeight || layout.nPixelFormat != m_layout.nPixelFormat)
        return ICERR_BADFORMAT;

    // ICQUALITY_DEFAULT arrives as 0xFFFFFFFF, becomes -1 as a LONG, fails QualityGiven, and -1 is
    // passed on, which means the run's own quality.
    const LONG nQuality = static_cast<LONG>(pCompress->dwQuality);
    const bool bAskedKey = (pCompress->dwFlags & ICCOMPRESS_KEYFRAME) != 0;
    const size_t nCapacity = MaxFrameBytes(m_nKind, m_layout.nWidth, m_layout.nHeight);
    bool bKey = false;
    const int nBytes =
        m_encoder.Encode(pCompress->lpInput, bAskedKey, QualityGiven(nQuality) ? nQuality : -1, pCompress->dwFrameSize,
                         static_cast<uint8_t*>(pCompress->lpOutput), nCapacity, &bKey);
    if (nBytes < 0)
        return ICERR_INTERNAL;
    // AVIFile takes the size of the coded picture from the output header.
    pCompress->lpbiOutput->biSizeImage = static_cast<DWORD>(nBytes);
    if (pCompress->lpdwFlags)
        *pCompress->lpdwFlags = bKey ? AVIIF_KEYFRAME : 0;
    if (pCompress->lpckid)
        *pCompress->lpckid = aviTWOCC('d', 'c');
    return ICERR_OK;
}

LRESULT CCompressorInstance::End()
{
    m_encoder.End();
    return ICERR_OK;
}

// Reports 7500 from COMPRESS_SETTINGS until FramesInfo or SetQuality sets another value.
LRESULT CCompressorInstance::GetQuality(DWORD* pQuality) const
{
    if (!pQuality)
        return ICERR_BADPARAM;
    *pQuality = static_cast<DWORD>(m_settings.nQuality);
    return ICERR_OK;
}

LRESULT CCompressorInstance::SetQuality(DWORD nQuality)
{
    // Unlike FramesInfo, which ignores an out-of-range quality, this refuses it with
    // ICERR_BADPARAM.
    if (!QualityGiven(static_cast<LONG>(nQuality)))
        return ICERR_BADPARAM;
    m_settings.nQuality = static_cast<int>(nQuality);
    return ICERR_OK;
}
