// The shared AVIFile steps on an uncompressed stream, in a file of the test
// data folder.
#include "media/avi_file.h"

#include "tests/support/avi_header.h"
#include "tests/support/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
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

// The names in a folder, "." and ".." left out.
std::set<std::wstring> FolderNames(const std::wstring& folder)
{
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE hFind = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (hFind == INVALID_HANDLE_VALUE)
        return names;
    do
        if (std::wstring(found.cFileName) != L"." && std::wstring(found.cFileName) != L"..")
            names.insert(found.cFileName);
    while (::FindNextFileW(hFind, &found));
    ::FindClose(hFind);
    return names;
}

// A file is made under its own name, whatever letters the name and its
// folder hold, and nothing else is left in the folder: the platform's AVIFile
// layer takes the name through the ANSI code page, where Cyrillic and CJK
// letters have no place.
TEST(AviOpenFile, FileGetsItsOwnNameInAnyLanguage)
{
    ::AVIFileInit();
    const std::string base = TestDataFile(".", "");
    const std::wstring dataFolder = std::wstring(base.begin(), base.end()) + L"avi_file_names";
    const std::wstring folders[] = {dataFolder,
                                    dataFolder + L"\\\u0412\u0438\u0434\u0435\u043e \u76d1\u63a7 \u00c9t\u00e9"};
    const wchar_t* const names[] = {
        L"\u0417\u0430\u043f\u0438\u0441\u044c \u76d1\u63a7 \u00e9_CH01_20240506070809_(000).avi",
        L"\u0412\u0438\u0434\u0435\u043e_ch01_20240506_070809_1.avi",
        L"\u76d1\u63a7.avi",
        L"\u00c9t\u00e9 caf\u00e9.avi",
        L"plain.avi",
    };
    for (const std::wstring& folder : folders)
    {
        ::CreateDirectoryW(dataFolder.c_str(), nullptr);
        ::CreateDirectoryW(folder.c_str(), nullptr);
        for (const wchar_t* pszName : names)
        {
            const std::wstring path = folder + L"\\" + pszName;
            SCOPED_TRACE(std::string(path.begin(), path.end()));
            ::DeleteFileW(path.c_str());
            const std::set<std::wstring> before = FolderNames(folder);
            WriteOnePicture(path, 25);
            // The movie is there under its name, whole: its headers read back.
            EXPECT_TRUE(AviFixMainHeaderFrameTime(path.c_str()));
            EXPECT_EQ(40000u, AviMainHeaderFrameTime(path));
            std::set<std::wstring> expected = before;
            expected.insert(pszName);
            EXPECT_TRUE(FolderNames(folder) == expected) << "other files were left in the folder";
            // Written again over the finished one.
            WriteOnePicture(path, 30);
            EXPECT_TRUE(AviFixMainHeaderFrameTime(path.c_str()));
            EXPECT_EQ(33333u, AviMainHeaderFrameTime(path));
            EXPECT_TRUE(FolderNames(folder) == expected) << "other files were left in the folder";
            ::DeleteFileW(path.c_str());
        }
    }
    ::AVIFileExit();
}

} // namespace
