// Writes an AVI file through AVIFile and the installed compressor, the way the
// programs' AVI export does: a 'vids' stream, a compressed stream made with
// AVICOMPRESSOPTIONS, a 32-bit bottom-up BI_RGB format and one sample per
// picture. The pictures are the compressor tests' varied sequence. Used by
// tests/tools_win/check_compressor_avi.py and the compressor benchmark.
//
// compressor_avi_writer OUT.avi FOURCC WIDTH HEIGHT FPS PICTURES QUALITY KEY_EVERY
//                       OPTION_FLAGS BYTES_PER_SECOND plain|detailed [REFS.raw]
// REFS.raw receives every source picture, top row first, B G R X a pixel.
// Prints "written PICTURES pictures, SECONDS s" (the time spent in the stream
// writes alone) on success.
#include "tests/media/compressor_pictures.h"

#include <windows.h>

#include <vfw.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

using namespace compressor_pictures;

namespace
{

int Fail(const char* pWhat, HRESULT hr)
{
    std::fprintf(stderr, "compressor_avi_writer: %s failed (0x%08lx)\n", pWhat, static_cast<unsigned long>(hr));
    return 1;
}

struct Options
{
    std::wstring path;
    DWORD fcc = 0;
    int nWidth = 0;
    int nHeight = 0;
    int nFps = 0;
    int nPictures = 0;
    DWORD dwQuality = 0;
    DWORD dwKeyEvery = 0;
    DWORD dwFlags = 0;
    DWORD dwBytesPerSecond = 0;
    bool bDetailed = false;
    std::wstring refs;
};

bool Parse(int argc, wchar_t** argv, Options* pOptions)
{
    if (argc != 12 && argc != 13)
        return false;
    pOptions->path = argv[1];
    if (std::wcslen(argv[2]) != 4)
        return false;
    pOptions->fcc = mmioFOURCC(argv[2][0], argv[2][1], argv[2][2], argv[2][3]);
    pOptions->nWidth = _wtoi(argv[3]);
    pOptions->nHeight = _wtoi(argv[4]);
    pOptions->nFps = _wtoi(argv[5]);
    pOptions->nPictures = _wtoi(argv[6]);
    pOptions->dwQuality = static_cast<DWORD>(_wtoi(argv[7]));
    pOptions->dwKeyEvery = static_cast<DWORD>(_wtoi(argv[8]));
    pOptions->dwFlags = static_cast<DWORD>(wcstoul(argv[9], nullptr, 0));
    pOptions->dwBytesPerSecond = static_cast<DWORD>(wcstoul(argv[10], nullptr, 0));
    pOptions->bDetailed = std::wcscmp(argv[11], L"detailed") == 0;
    if (argc == 13)
        pOptions->refs = argv[12];
    return pOptions->nWidth > 0 && pOptions->nHeight > 0 && pOptions->nFps > 0 && pOptions->nPictures > 0;
}

int Write(const Options& o)
{
    DeleteFileW(o.path.c_str());
    PAVIFILE pFile = nullptr;
    HRESULT hr = AVIFileOpenW(&pFile, o.path.c_str(), OF_CREATE | OF_WRITE, nullptr);
    if (hr != AVIERR_OK)
        return Fail("AVIFileOpenW", hr);

    const DWORD dwImageSize = static_cast<DWORD>(o.nWidth * 4 * o.nHeight);
    AVISTREAMINFOW info {};
    info.fccType = streamtypeVIDEO;
    info.fccHandler = o.fcc;
    info.dwScale = 1;
    info.dwRate = static_cast<DWORD>(o.nFps);
    info.dwSuggestedBufferSize = dwImageSize;
    info.dwQuality = static_cast<DWORD>(-1);
    SetRect(&info.rcFrame, 0, 0, o.nWidth, o.nHeight);
    std::wcscpy(info.szName, L"Video Stream");
    PAVISTREAM pStream = nullptr;
    hr = AVIFileCreateStreamW(pFile, &pStream, &info);
    if (hr != AVIERR_OK)
        return Fail("AVIFileCreateStreamW", hr);

    AVICOMPRESSOPTIONS options {};
    options.fccType = streamtypeVIDEO;
    options.fccHandler = o.fcc;
    options.dwKeyFrameEvery = o.dwKeyEvery;
    options.dwQuality = o.dwQuality;
    options.dwBytesPerSecond = o.dwBytesPerSecond;
    options.dwFlags = o.dwFlags;
    PAVISTREAM pCompressed = nullptr;
    hr = AVIMakeCompressedStream(&pCompressed, pStream, &options, nullptr);
    if (hr != AVIERR_OK)
        return Fail("AVIMakeCompressedStream", hr);

    BITMAPINFOHEADER format {};
    format.biSize = sizeof(format);
    format.biWidth = o.nWidth;
    format.biHeight = o.nHeight;
    format.biPlanes = 1;
    format.biBitCount = 32;
    format.biCompression = BI_RGB;
    format.biSizeImage = dwImageSize;
    hr = AVIStreamSetFormat(pCompressed, 0, &format, sizeof(format));
    if (hr != AVIERR_OK)
        return Fail("AVIStreamSetFormat", hr);

    FILE* pRefs = o.refs.empty() ? nullptr : _wfopen(o.refs.c_str(), L"wb");
    // Keyed pictures are asked for the way the second program writes them.
    const DWORD dwSampleFlags = o.dwKeyEvery > 1 ? AVIIF_KEYFRAME : 0;
    LARGE_INTEGER frequency;
    LARGE_INTEGER spent {};
    QueryPerformanceFrequency(&frequency);
    for (int n = 0; n < o.nPictures; ++n)
    {
        const Picture picture = MakePicture(o.nWidth, o.nHeight, n, o.bDetailed);
        const std::vector<uint8_t> vBits = PackBits(picture, kBgrx32, false);
        if (pRefs)
            std::fwrite(picture.vBgrx.data(), 1, picture.vBgrx.size(), pRefs);
        LARGE_INTEGER before;
        LARGE_INTEGER after;
        QueryPerformanceCounter(&before);
        hr = AVIStreamWrite(pCompressed, n, 1, const_cast<uint8_t*>(vBits.data()), static_cast<LONG>(vBits.size()),
                            dwSampleFlags, nullptr, nullptr);
        QueryPerformanceCounter(&after);
        spent.QuadPart += after.QuadPart - before.QuadPart;
        if (hr != AVIERR_OK)
            return Fail("AVIStreamWrite", hr);
    }
    if (pRefs)
        std::fclose(pRefs);

    // On a compressed stream Wine reports the bytes written swapped with the
    // samples: the file's own stream knows the real length.
    const LONG nLength = AVIStreamLength(pStream);
    AVIStreamRelease(pCompressed);
    AVIStreamRelease(pStream);
    AVIFileRelease(pFile);
    std::printf("written %ld pictures, %.3f s\n", nLength, static_cast<double>(spent.QuadPart) / frequency.QuadPart);
    return nLength == o.nPictures ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    Options options;
    if (!Parse(argc, argv, &options))
    {
        std::fprintf(stderr, "usage: compressor_avi_writer OUT.avi FOURCC WIDTH HEIGHT FPS PICTURES QUALITY KEY_EVERY "
                             "OPTION_FLAGS BYTES_PER_SECOND plain|detailed [REFS.raw]\n");
        return 2;
    }
    AVIFileInit();
    const int nResult = Write(options);
    AVIFileExit();
    return nResult;
}
