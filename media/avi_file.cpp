#include "media/avi_file.h"

#include <climits>
#include <cstring>

HRESULT AviOpenFile(PAVIFILE* ppFile, const wchar_t* pszPath)
{
    *ppFile = nullptr;
    return ::AVIFileOpenW(ppFile, pszPath, OF_CREATE | OF_WRITE, nullptr);
}

HRESULT AviCreateVideoStream(PAVIFILE pFile, PAVISTREAM* ppStream, const AVI_VIDEO_STREAM_HEADER& header)
{
    *ppStream = nullptr;
    AVISTREAMINFOW info;
    std::memset(&info, 0, sizeof(info));
    info.fccType = streamtypeVIDEO;
    info.fccHandler = header.nHandler;
    info.dwScale = 1;
    info.dwRate = header.nFramesPerSecond;
    info.dwSuggestedBufferSize = header.nSuggestedBufferSize;
    info.dwQuality = header.nQuality;
    ::SetRect(&info.rcFrame, 0, 0, header.nWidth, header.nHeight);
    if (header.pszName)
        ::lstrcpynW(info.szName, header.pszName, static_cast<int>(sizeof(info.szName) / sizeof(info.szName[0])));
    return ::AVIFileCreateStreamW(pFile, ppStream, &info);
}

HRESULT AviMakeCompressedStream(PAVISTREAM pFileStream, PAVISTREAM* ppCompressed, const AVI_COMPRESSION& options)
{
    *ppCompressed = nullptr;
    AVICOMPRESSOPTIONS compression;
    std::memset(&compression, 0, sizeof(compression));
    compression.fccType = streamtypeVIDEO;
    compression.fccHandler = options.nHandler;
    compression.dwKeyFrameEvery = options.nKeyFrameEvery;
    compression.dwQuality = options.nQuality;
    compression.dwBytesPerSecond = options.nBytesPerSecond;
    compression.dwFlags = options.nFlags;
    return ::AVIMakeCompressedStream(ppCompressed, pFileStream, &compression, nullptr);
}

HRESULT AviSetVideoFormat(PAVISTREAM pStream, const BITMAPINFOHEADER& format)
{
    BITMAPINFOHEADER copy = format;
    return ::AVIStreamSetFormat(pStream, 0, &copy, sizeof(copy));
}

uint32_t AviDibRowBytes(int nWidth, int nBitsPerPixel)
{
    return (static_cast<uint32_t>(nWidth) * static_cast<uint32_t>(nBitsPerPixel) + 31) / 32 * 4;
}

BITMAPINFOHEADER AviFrameFormat(int nWidth, int nHeight, int nBitsPerPixel)
{
    BITMAPINFOHEADER format;
    std::memset(&format, 0, sizeof(format));
    format.biSize = sizeof(format);
    format.biWidth = nWidth;
    format.biHeight = nHeight;
    format.biPlanes = 1;
    format.biBitCount = static_cast<WORD>(nBitsPerPixel);
    format.biCompression = BI_RGB;
    format.biSizeImage = AviDibRowBytes(nWidth, nBitsPerPixel) * static_cast<uint32_t>(nHeight);
    return format;
}

bool AviWriteVideo(PAVISTREAM pWriteTo, PAVISTREAM pFileStream, int64_t nPlace, const void* pData, LONG nBytes,
                   DWORD nFlags, uint64_t* pBytesWritten)
{
    if (nPlace < 0 || nPlace > LONG_MAX)
        return false;
    const LONG nAt = static_cast<LONG>(nPlace);
    if (FAILED(::AVIStreamWrite(pWriteTo, nAt, 1, const_cast<void*>(pData), nBytes, nFlags, nullptr, nullptr)))
        return false;
    // Wine's compressed stream reports the samples written as the bytes (1
    // for every picture), so the size comes from the sample the file's own
    // stream now holds at that place.
    LONG nStored = 0;
    if (pBytesWritten && SUCCEEDED(::AVIStreamSampleSize(pFileStream, nAt, &nStored)) && nStored > 0)
        *pBytesWritten += static_cast<uint64_t>(nStored);
    return true;
}

HRESULT AviCreateAudioStream(PAVIFILE pFile, PAVISTREAM* ppStream, const WAVEFORMATEX& format)
{
    *ppStream = nullptr;
    AVISTREAMINFOW info;
    std::memset(&info, 0, sizeof(info));
    info.fccType = streamtypeAUDIO;
    info.dwScale = format.nBlockAlign;
    info.dwRate = format.nBlockAlign * format.nSamplesPerSec;
    info.dwQuality = 0xFFFFFFFFu;
    info.dwSampleSize = format.nBlockAlign;
    HRESULT hr = ::AVIFileCreateStreamW(pFile, ppStream, &info);
    if (FAILED(hr))
        return hr;
    WAVEFORMATEX copy = format;
    hr = ::AVIStreamSetFormat(*ppStream, 0, &copy, sizeof(copy));
    if (FAILED(hr))
        AviReleaseStream(ppStream);
    return hr;
}

bool AviAppendAudio(PAVISTREAM pStream, const void* pData, LONG nBytes, uint64_t* pBytesWritten)
{
    AVISTREAMINFOW info;
    if (!pStream || nBytes <= 0 || FAILED(::AVIStreamInfoW(pStream, &info, sizeof(info))) || info.dwSampleSize == 0)
        return false;
    const LONG nSamples = nBytes / static_cast<LONG>(info.dwSampleSize);
    const LONG nEnd = ::AVIStreamLength(pStream);
    if (FAILED(::AVIStreamWrite(pStream, nEnd, nSamples, const_cast<void*>(pData), nBytes, 0, nullptr, nullptr)))
        return false;
    // A plain PCM stream stores what it is given.
    if (pBytesWritten)
        *pBytesWritten += static_cast<uint64_t>(nBytes);
    return true;
}

void AviReleaseStream(PAVISTREAM* ppStream)
{
    if (*ppStream) {
        ::AVIStreamRelease(*ppStream);
        *ppStream = nullptr;
    }
}

void AviReleaseFile(PAVIFILE* ppFile)
{
    if (*ppFile) {
        ::AVIFileRelease(*ppFile);
        *ppFile = nullptr;
    }
}

bool AviReadBitmapPixels(HDC hDC, HBITMAP hBitmap, const BITMAPINFOHEADER& format, void* pPixels)
{
    // The header query of a 16- or 32-bit bitmap answers BI_BITFIELDS with
    // three masks after the header, and a paletted one its colour table: the
    // buffer has room for the largest of them.
    struct
    {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info;
    std::memset(&info, 0, sizeof(info));
    info.header.biSize = sizeof(info.header);
    if (!::GetDIBits(hDC, hBitmap, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS))
        return false;

    // The pixels themselves in the stream's format: plain BI_RGB rows padded
    // to 32 bits, exactly the image size the caller's buffer was made for.
    info.header = format;
    const int nRows = ::GetDIBits(hDC, hBitmap, 0, static_cast<UINT>(format.biHeight), pPixels,
                                  reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    return nRows == format.biHeight;
}
