// The shared AVIFile steps on an uncompressed stream, in a file of the test
// data folder.
#include "media/avi_file.h"

#include "tests/support/avi_header.h"
#include "tests/support/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace
{

// Rows of an uncompressed DIB are padded to 32 bits; the image size counts them so.
TEST(AviFrameFormat, ImageSizeCountsPaddedRows)
{
    struct FORMAT_CASE
    {
        int nWidth;
        int nHeight;
        int nBitsPerPixel;
        DWORD nRowBytes;
    };
    const FORMAT_CASE cases[] = {
        {48, 30, 32, 192}, {37, 23, 24, 112}, {1, 5, 24, 4}, {3, 2, 16, 8}, {704, 576, 24, 2112},
    };
    for (const FORMAT_CASE& format : cases)
    {
        SCOPED_TRACE(std::to_string(format.nWidth) + "x" + std::to_string(format.nHeight) + "x" +
                     std::to_string(format.nBitsPerPixel));
        EXPECT_EQ(format.nRowBytes, AviDibRowBytes(format.nWidth, format.nBitsPerPixel));
        const BITMAPINFOHEADER header = AviFrameFormat(format.nWidth, format.nHeight, format.nBitsPerPixel);
        EXPECT_EQ(static_cast<DWORD>(BI_RGB), header.biCompression);
        EXPECT_EQ(format.nRowBytes * format.nHeight, header.biSizeImage);
        EXPECT_EQ(format.nHeight, header.biHeight); // bottom-up
    }
}

// Pictures written straight to the file's stream count the bytes the stream
// holds; a place beyond the stream's 32-bit places is refused, not wrapped.
TEST(AviWriteVideo, CountsStoredBytesAndRefusesPlacesBeyondTheStream)
{
    ::AVIFileInit();
    const std::string path = TestDataFile(".", "avi_file_uncompressed.avi");
    const std::wstring widePath(path.begin(), path.end());
    PAVIFILE pFile = nullptr;
    ASSERT_EQ(S_OK, AviOpenFile(&pFile, widePath.c_str()));
    const BITMAPINFOHEADER format = AviFrameFormat(10, 4, 24);
    const AVI_VIDEO_STREAM_HEADER header = {0, 25, 10, 4, format.biSizeImage, 0xFFFFFFFFu, L"Video Stream"};
    PAVISTREAM pStream = nullptr;
    ASSERT_EQ(S_OK, AviCreateVideoStream(pFile, &pStream, header));
    ASSERT_EQ(S_OK, AviSetVideoFormat(pStream, format));

    const std::vector<uint8_t> picture(format.biSizeImage, 0x5A);
    const LONG nBytes = static_cast<LONG>(picture.size());
    uint64_t nWritten = 0;
    EXPECT_TRUE(AviWriteVideo(pStream, pStream, 0, picture.data(), nBytes, AVIIF_KEYFRAME, &nWritten));
    EXPECT_TRUE(AviWriteVideo(pStream, pStream, 3, picture.data(), nBytes, AVIIF_KEYFRAME, &nWritten));
    EXPECT_EQ(2u * format.biSizeImage, nWritten);

    EXPECT_FALSE(AviWriteVideo(pStream, pStream, int64_t(LONG_MAX) + 1, picture.data(), nBytes, 0, &nWritten));
    EXPECT_FALSE(AviWriteVideo(pStream, pStream, -1, picture.data(), nBytes, 0, &nWritten));
    EXPECT_EQ(2u * format.biSizeImage, nWritten);
    EXPECT_EQ(4, ::AVIStreamLength(pStream));

    AviReleaseStream(&pStream);
    AviReleaseFile(&pFile);
    EXPECT_EQ(nullptr, pStream);
    EXPECT_EQ(nullptr, pFile);
    ::AVIFileExit();
    ::DeleteFileW(widePath.c_str());
}

// A file of one uncompressed picture at the rate, finished.
void WriteOnePicture(const std::wstring& path, DWORD nFramesPerSecond)
{
    PAVIFILE pFile = nullptr;
    ASSERT_EQ(S_OK, AviOpenFile(&pFile, path.c_str()));
    const BITMAPINFOHEADER format = AviFrameFormat(8, 4, 24);
    const AVI_VIDEO_STREAM_HEADER header = {0, nFramesPerSecond, 8, 4, format.biSizeImage, 0xFFFFFFFFu, nullptr};
    PAVISTREAM pStream = nullptr;
    ASSERT_EQ(S_OK, AviCreateVideoStream(pFile, &pStream, header));
    ASSERT_EQ(S_OK, AviSetVideoFormat(pStream, format));
    const std::vector<uint8_t> picture(format.biSizeImage, 0x33);
    EXPECT_TRUE(
        AviWriteVideo(pStream, pStream, 0, picture.data(), static_cast<LONG>(picture.size()), AVIIF_KEYFRAME, nullptr));
    AviReleaseStream(&pStream);
    AviReleaseFile(&pFile);
}

// The platform's AVIFile may leave a wrong frame time in the main header; the
// fix-up sets it from the video stream's rate, and leaves a right one and
// anything that is no AVI file alone.
TEST(AviFixMainHeaderFrameTime, SetsTheFrameTimeOfTheStreamsRate)
{
    ::AVIFileInit();
    const std::string path = TestDataFile(".", "avi_file_frame_time.avi");
    const std::wstring widePath(path.begin(), path.end());
    const struct
    {
        DWORD nFramesPerSecond;
        uint32_t nMicroseconds;
    } cases[] = {{25, 40000}, {30, 33333}, {12, 83333}, {2, 500000}, {1, 1000000}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nFramesPerSecond);
        WriteOnePicture(widePath, c.nFramesPerSecond);
        EXPECT_TRUE(AviFixMainHeaderFrameTime(widePath.c_str()));
        EXPECT_EQ(c.nMicroseconds, AviMainHeaderFrameTime(widePath));
        // Right already: answered so again, and nothing changes.
        EXPECT_TRUE(AviFixMainHeaderFrameTime(widePath.c_str()));
        EXPECT_EQ(c.nMicroseconds, AviMainHeaderFrameTime(widePath));
    }
    ::AVIFileExit();

    // Not an AVI file, and no file at all.
    const HANDLE hFile = ::CreateFileW(widePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
    const char kText[] = "RIFF\x10\0\0\0WAVEfmt  not a movie";
    DWORD nWritten = 0;
    ::WriteFile(hFile, kText, sizeof(kText), &nWritten, nullptr);
    ::CloseHandle(hFile);
    EXPECT_FALSE(AviFixMainHeaderFrameTime(widePath.c_str()));
    ::DeleteFileW(widePath.c_str());
    EXPECT_FALSE(AviFixMainHeaderFrameTime(widePath.c_str()));
}

} // namespace
