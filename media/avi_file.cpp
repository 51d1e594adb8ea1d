#include "media/avi_file.h"

#include "afx/afx_output.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Tries for a stand-in name that no file has yet.
constexpr int kStandInAttempts = 100;

// True when the text comes back unchanged from the ANSI code page, so that a
// layer that takes it through that code page still names the same file.
bool SurvivesAnsiCodePage(const std::wstring& text)
{
    const int nBytes = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (nBytes <= 0)
        return false;
    std::vector<char> ansi(static_cast<size_t>(nBytes));
    ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, ansi.data(), nBytes, nullptr, nullptr);
    const int nChars = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), -1, nullptr, 0);
    if (nChars <= 0)
        return false;
    std::vector<wchar_t> back(static_cast<size_t>(nChars));
    ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), -1, back.data(), nChars);
    return text == back.data();
}

// The folder part of a path as the ANSI code page can carry it: the folder
// itself, or else its short form (plain letters where the file system keeps
// short names). Empty when neither comes through.
std::wstring AnsiSafeFolder(const std::wstring& folder)
{
    if (SurvivesAnsiCodePage(folder))
        return folder;
    const DWORD nChars = ::GetShortPathNameW(folder.c_str(), nullptr, 0);
    if (nChars == 0)
        return std::wstring();
    std::vector<wchar_t> shortFolder(nChars);
    if (::GetShortPathNameW(folder.c_str(), shortFolder.data(), nChars) == 0 ||
        !SurvivesAnsiCodePage(shortFolder.data()))
        return std::wstring();
    return shortFolder.data();
}

// A name of plain letters, in the path's folder, that no file has
// yet; empty when there is none (the folder itself cannot be carried).
std::wstring StandInPath(const std::wstring& path)
{
    const size_t nSlash = path.find_last_of(L"\\/");
    const std::wstring folder = AnsiSafeFolder(nSlash == std::wstring::npos ? L"." : path.substr(0, nSlash));
    if (folder.empty())
        return std::wstring();
    static volatile LONG s_nSerial = 0;
    for (int nTry = 0; nTry < kStandInAttempts; ++nTry)
    {
        wchar_t szName[48];
        std::swprintf(szName, sizeof(szName) / sizeof(szName[0]), L"\\~avi%lx_%lx.avi", ::GetCurrentProcessId(),
                      static_cast<unsigned long>(::InterlockedIncrement(&s_nSerial)));
        const std::wstring standIn = folder + szName;
        if (::GetFileAttributesW(standIn.c_str()) == INVALID_FILE_ATTRIBUTES)
            return standIn;
    }
    return std::wstring();
}

// The files being written under a stand-in name: the stand-in and the
// file's own path, by the file's handle. Exports of several channels write
// on several threads.
std::mutex g_standInLock;
std::map<PAVIFILE, std::pair<std::wstring, std::wstring>> g_standIns;

} // namespace

HRESULT AviOpenFile(PAVIFILE* ppFile, const wchar_t* pszPath)
{
    *ppFile = nullptr;
    const std::wstring path = pszPath;
    const std::wstring standIn = SurvivesAnsiCodePage(path) ? std::wstring() : StandInPath(path);
    const HRESULT hr =
        ::AVIFileOpenW(ppFile, standIn.empty() ? pszPath : standIn.c_str(), OF_CREATE | OF_WRITE, nullptr);
    if (SUCCEEDED(hr) && *ppFile && !standIn.empty())
    {
        std::lock_guard<std::mutex> lock(g_standInLock);
        g_standIns[*ppFile] = std::make_pair(standIn, path);
    }
    return hr;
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
    if (*ppStream)
    {
        ::AVIStreamRelease(*ppStream);
        *ppStream = nullptr;
    }
}

bool AviReleaseFile(PAVIFILE* ppFile)
{
    if (!*ppFile)
        return true;
    std::pair<std::wstring, std::wstring> names;
    {
        std::lock_guard<std::mutex> lock(g_standInLock);
        const auto it = g_standIns.find(*ppFile);
        if (it != g_standIns.end())
        {
            names = it->second;
            g_standIns.erase(it);
        }
    }
    ::AVIFileRelease(*ppFile);
    *ppFile = nullptr;
    if (names.first.empty() || ::MoveFileExW(names.first.c_str(), names.second.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    // A player may hold a file of that name open: the finished file stays
    // whole under its stand-in name, and the log says where.
    const std::wstring line = L"AVI file left as " + names.first + L": it could not take the name " + names.second +
                              L" (error " + std::to_wstring(::GetLastError()) + L")\n";
    AfxOutputDebugString(line.c_str());
    return false;
}

namespace
{

// The headers lead the file: the main header list and every stream's list
// come before the first picture. Wine's lists, padding included, fit well
// within this.
constexpr DWORD kHeaderReadBytes = 64 * 1024;
constexpr size_t kChunkHeaderBytes = 8;
// Offsets within the stream header (AVIStreamHeader).
constexpr size_t kStreamTypeOffset = 0;
constexpr size_t kStreamScaleOffset = 20;
constexpr size_t kStreamRateOffset = 24;
constexpr size_t kStreamHeaderLeastBytes = 28;
constexpr size_t kMainHeaderLeastBytes = 4; // dwMicroSecPerFrame leads it
constexpr size_t kMainHeaderStreamsOffset = 24;
constexpr size_t kStreamLengthOffset = 32;

uint32_t ReadLittle32(const uint8_t* p)
{
    return uint32_t {p[0]} | uint32_t {p[1]} << 8 | uint32_t {p[2]} << 16 | uint32_t {p[3]} << 24;
}

bool IsFourcc(const uint8_t* p, const char* pszCode)
{
    return std::memcmp(p, pszCode, 4) == 0;
}

struct AVI_HEADERS
{
    size_t nMainHeaderAt = 0; // file offset of dwMicroSecPerFrame; 0: not found
    uint32_t nScale = 0;      // of the first video stream; rate 0: not found
    uint32_t nRate = 0;
};

// The chunk at nAt of a buffer that holds nEnd bytes: where its body starts
// and its size; false when its header or its body runs past nEnd.
bool ChunkAt(const uint8_t* pData, size_t nAt, size_t nEnd, size_t& nBody, size_t& nSize)
{
    if (nAt + kChunkHeaderBytes > nEnd)
        return false;
    nBody = nAt + kChunkHeaderBytes;
    nSize = ReadLittle32(pData + nAt + 4);
    return nSize <= nEnd - nBody;
}

// Chunks are padded to an even size.
size_t NextChunk(size_t nBody, size_t nSize)
{
    return nBody + nSize + (nSize & 1);
}

// Walks the chunks of [nBegin, nEnd) of the buffer, descending into the
// header list and the stream lists; every size is checked against the buffer.
void FindHeaders(const uint8_t* pData, size_t nBegin, size_t nEnd, AVI_HEADERS& headers)
{
    size_t nBody = 0;
    size_t nSize = 0;
    for (size_t nAt = nBegin; ChunkAt(pData, nAt, nEnd, nBody, nSize); nAt = NextChunk(nBody, nSize))
    {
        const uint8_t* pChunk = pData + nAt;
        if (IsFourcc(pChunk, "LIST") && nSize >= 4 &&
            (IsFourcc(pData + nBody, "hdrl") || IsFourcc(pData + nBody, "strl")))
            FindHeaders(pData, nBody + 4, nBody + nSize, headers);
        else if (IsFourcc(pChunk, "avih") && nSize >= kMainHeaderLeastBytes && headers.nMainHeaderAt == 0)
            headers.nMainHeaderAt = nBody;
        else if (IsFourcc(pChunk, "strh") && nSize >= kStreamHeaderLeastBytes && headers.nRate == 0 &&
                 IsFourcc(pData + nBody + kStreamTypeOffset, "vids"))
        {
            headers.nScale = ReadLittle32(pData + nBody + kStreamScaleOffset);
            headers.nRate = ReadLittle32(pData + nBody + kStreamRateOffset);
        }
    }
}

// The stream lists of the header list, in file order: where each list's
// chunk starts and where its stream header's body is (0: none).
struct AVI_STREAM_LISTS
{
    size_t nMainHeaderAt = 0;
    size_t nMainHeaderSize = 0;
    std::vector<std::pair<size_t, size_t>> lists; // (chunk offset, strh body offset)
};

void FindStreamLists(const uint8_t* pData, size_t nBegin, size_t nEnd, AVI_STREAM_LISTS& found, bool bInHeaders)
{
    size_t nBody = 0;
    size_t nSize = 0;
    for (size_t nAt = nBegin; ChunkAt(pData, nAt, nEnd, nBody, nSize); nAt = NextChunk(nBody, nSize))
    {
        const uint8_t* pChunk = pData + nAt;
        if (!bInHeaders && IsFourcc(pChunk, "LIST") && nSize >= 4 && IsFourcc(pData + nBody, "hdrl"))
        {
            FindStreamLists(pData, nBody + 4, nBody + nSize, found, true);
            return;
        }
        if (bInHeaders && IsFourcc(pChunk, "avih"))
        {
            found.nMainHeaderAt = nBody;
            found.nMainHeaderSize = nSize;
        }
        else if (bInHeaders && IsFourcc(pChunk, "LIST") && nSize >= 4 && IsFourcc(pData + nBody, "strl"))
        {
            size_t nStreamHeader = 0;
            size_t nInBody = 0;
            size_t nInSize = 0;
            for (size_t nIn = nBody + 4; ChunkAt(pData, nIn, nBody + nSize, nInBody, nInSize);
                 nIn = NextChunk(nInBody, nInSize))
                if (IsFourcc(pData + nIn, "strh") && nInSize >= kStreamLengthOffset + 4)
                    nStreamHeader = nInBody;
            found.lists.emplace_back(nAt, nStreamHeader);
        }
    }
}

bool WriteAt(HANDLE hFile, size_t nAt, const void* pBytes, DWORD nCount)
{
    DWORD nWritten = 0;
    return ::SetFilePointer(hFile, static_cast<LONG>(nAt), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
           ::WriteFile(hFile, pBytes, nCount, &nWritten, nullptr) && nWritten == nCount;
}

bool WriteLittle32At(HANDLE hFile, size_t nAt, uint32_t nValue)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(nValue), static_cast<uint8_t>(nValue >> 8),
                              static_cast<uint8_t>(nValue >> 16), static_cast<uint8_t>(nValue >> 24)};
    return WriteAt(hFile, nAt, bytes, sizeof(bytes));
}

// Opens the AVI file at pszPath for writing in place and hands its first
// nRead bytes (its headers) to mend(hFile, pData, nRead); false when the
// file does not open, is no RIFF AVI, or mend says so.
template <typename Mend> bool MendAviHeaders(const wchar_t* pszPath, Mend mend)
{
    const HANDLE hFile =
        ::CreateFileW(pszPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    std::vector<uint8_t> data(kHeaderReadBytes);
    DWORD nRead = 0;
    const bool bMended = ::ReadFile(hFile, data.data(), kHeaderReadBytes, &nRead, nullptr) && nRead >= 12 &&
                         IsFourcc(data.data(), "RIFF") && IsFourcc(data.data() + 8, "AVI ") &&
                         mend(hFile, data.data(), nRead);
    ::CloseHandle(hFile);
    return bMended;
}

} // namespace

bool AviDropEmptyAudioStream(const wchar_t* pszPath)
{
    return MendAviHeaders(pszPath,
                          [](HANDLE hFile, const uint8_t* pData, DWORD nRead)
                          {
                              AVI_STREAM_LISTS found;
                              FindStreamLists(pData, 12, nRead, found, false);
                              const size_t nStreams = found.lists.size();
                              // Only the last stream can go: the chunks of the others are named by
                              // their place among the streams.
                              if (found.nMainHeaderSize < kMainHeaderStreamsOffset + 4 || nStreams < 2)
                                  return false;
                              const size_t nList = found.lists.back().first;
                              const size_t nHeader = found.lists.back().second;
                              const size_t nCountAt = found.nMainHeaderAt + kMainHeaderStreamsOffset;
                              return nHeader != 0 && IsFourcc(pData + nHeader, "auds") &&
                                     ReadLittle32(pData + nHeader + kStreamLengthOffset) == 0 &&
                                     ReadLittle32(pData + nCountAt) == nStreams && WriteAt(hFile, nList, "JUNK", 4) &&
                                     WriteLittle32At(hFile, nCountAt, static_cast<uint32_t>(nStreams - 1));
                          });
}

bool AviFixMainHeaderFrameTime(const wchar_t* pszPath)
{
    return MendAviHeaders(pszPath,
                          [](HANDLE hFile, const uint8_t* pData, DWORD nRead)
                          {
                              AVI_HEADERS headers;
                              FindHeaders(pData, 12, nRead, headers);
                              if (headers.nMainHeaderAt == 0 || headers.nRate == 0 || headers.nScale == 0)
                                  return false;
                              const uint64_t nWanted =
                                  (UINT64_C(1000000) * headers.nScale + headers.nRate / 2) / headers.nRate;
                              const uint32_t nFrameTime =
                                  nWanted > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(nWanted);
                              return ReadLittle32(pData + headers.nMainHeaderAt) == nFrameTime ||
                                     WriteLittle32At(hFile, headers.nMainHeaderAt, nFrameTime);
                          });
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
