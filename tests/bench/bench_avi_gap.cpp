// Measures what a gap of empty places costs the AVI layer: one picture at
// place 0, then one picture GAP seconds later at 25 frames per second, through
// the installed MS Video 1 compressor, as the export writes a short second
// followed by a pause in the recording. For each gap it prints the time of
// the write after the gap, its ratio to the write of the next place (the
// reference, no gap), and the bytes the empty places add to the finished
// file, per empty place; /proc/loadavg at the start and the end.
//
// Usage: bench_avi_gap.exe FOLDER   (the files are written there and removed)
#include "media/avi_file.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

constexpr int kFramesPerSecond = 25;
constexpr int kWidth = 16;
constexpr int kHeight = 16;

void PrintLoad(const char* pszWhen)
{
    char szLoad[128] = "?";
    if (FILE* pFile = std::fopen("Z:\\proc\\loadavg", "r"))
    {
        if (!std::fgets(szLoad, sizeof(szLoad), pFile))
            szLoad[0] = 0;
        std::fclose(pFile);
    }
    std::printf("load at %s: %s", pszWhen, szLoad);
}

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct GAP_RESULT
{
    double fMilliseconds = -1;
    int64_t nFileBytes = -1;
};

// Writes place 0 and place nPlace; the time of the second write and the file's size.
GAP_RESULT WriteAcross(const std::wstring& path, int64_t nPlace)
{
    GAP_RESULT result;
    PAVIFILE pFile = nullptr;
    PAVISTREAM pStream = nullptr;
    PAVISTREAM pCompressed = nullptr;
    const BITMAPINFOHEADER format = AviFrameFormat(kWidth, kHeight, 32);
    const DWORD nCodec = MAKEFOURCC('M', 'S', 'V', 'C');
    const AVI_VIDEO_STREAM_HEADER header = {nCodec,      kFramesPerSecond, kWidth, kHeight, format.biSizeImage,
                                            0xFFFFFFFFu, nullptr};
    const AVI_COMPRESSION compression = {nCodec, 1, 10000, 0, 0};
    std::vector<uint8_t> picture(format.biSizeImage, 0x40);
    if (SUCCEEDED(AviOpenFile(&pFile, path.c_str())) && SUCCEEDED(AviCreateVideoStream(pFile, &pStream, header)) &&
        SUCCEEDED(AviMakeCompressedStream(pStream, &pCompressed, compression)) &&
        SUCCEEDED(AviSetVideoFormat(pCompressed, format)) &&
        AviWriteVideo(pCompressed, pStream, 0, picture.data(), static_cast<LONG>(picture.size()), 0, nullptr))
    {
        LARGE_INTEGER from;
        LARGE_INTEGER to;
        ::QueryPerformanceCounter(&from);
        const bool bWritten =
            AviWriteVideo(pCompressed, pStream, nPlace, picture.data(), static_cast<LONG>(picture.size()), 0, nullptr);
        ::QueryPerformanceCounter(&to);
        if (bWritten)
            result.fMilliseconds = Milliseconds(from, to);
    }
    AviReleaseStream(&pCompressed);
    AviReleaseStream(&pStream);
    AviReleaseFile(&pFile);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        result.nFileBytes = static_cast<int64_t>(data.nFileSizeLow) | static_cast<int64_t>(data.nFileSizeHigh) << 32;
    ::DeleteFileW(path.c_str());
    return result;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: bench_avi_gap FOLDER\n");
        return 2;
    }
    PrintLoad("start");
    ::AVIFileInit();
    const std::wstring path = std::wstring(argv[1]) + L"\\bench_avi_gap.avi";
    const GAP_RESULT reference = WriteAcross(path, 1);
    if (reference.fMilliseconds < 0)
    {
        std::fprintf(stderr, "the reference file could not be written\n");
        return 1;
    }
    std::printf("reference (next place): %.3f ms, file %lld bytes\n", reference.fMilliseconds,
                static_cast<long long>(reference.nFileBytes));
    for (int nSeconds : {60, 600, 3600, 21600})
    {
        const int64_t nPlace = static_cast<int64_t>(nSeconds) * kFramesPerSecond;
        const GAP_RESULT gap = WriteAcross(path, nPlace);
        std::printf("gap %5d s (%7lld empty places): %9.1f ms = %8.0fx the reference, %.1f bytes per empty place\n",
                    nSeconds, static_cast<long long>(nPlace - 1), gap.fMilliseconds,
                    gap.fMilliseconds / reference.fMilliseconds,
                    static_cast<double>(gap.nFileBytes - reference.nFileBytes) / static_cast<double>(nPlace - 1));
    }
    ::AVIFileExit();
    PrintLoad("end");
    return 0;
}
