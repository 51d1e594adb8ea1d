#include "orvend_viewer/avi_export/avi_writer.h"

#include "media/avi_file.h"
#include "orvend_viewer/avi_export/export_logic.h"

#include <cstring>

namespace
{

// A jump of the recorder clock further forward than this is cut: the next
// picture follows the last one written. Shorter pauses stay as empty places,
// which carry the timing. Each empty place costs the platform's AVIFile an
// index entry and a chunk header in the file (24 bytes) and time in the write
// that makes them, growing with their number (bench_avi_gap at 25 frames per
// second: 10 minutes 29 ms, an hour 185 ms, 6 hours 1.6 s; a day was seen to
// take 19 s with the window frozen). Ten minutes keep that write short and
// its index near a third of a megabyte.
constexpr int64_t kLongestKeptGapSeconds = 600;
// What one empty place adds to the file (its chunk header and index entry),
// counted toward the part's size limit.
constexpr uint64_t kEmptyPlaceBytes = 24;

// The Make AVI dialog's data-rate presets, by index: no limit, then 2048K
// down to 128K bytes per second.
struct BIT_RATE_PRESET
{
    DWORD nBytesPerSecond;
    DWORD nFlags;
};
constexpr BIT_RATE_PRESET kBitRatePresets[] = {
    {0, 0},
    {0x200000, AVICOMPRESSF_DATARATE},
    {0x100000, AVICOMPRESSF_DATARATE},
    {0x80000, AVICOMPRESSF_DATARATE},
    {0x40000, AVICOMPRESSF_DATARATE},
    {0x20000, AVICOMPRESSF_DATARATE},
};

// Every picture is a key frame, at the codec's best quality (0..10000).
constexpr DWORD kKeyFrameEvery = 1;
constexpr DWORD kCompressQuality = 10000;
constexpr DWORD kDefaultStreamQuality = 0xFFFFFFFFu;

// The stream holds no palette, so pictures of fewer bits are read as 24-bit.
constexpr int kLeastFrameBitsPerPixel = 16;
constexpr int kPalettedFrameBitsPerPixel = 24;

} // namespace

const CAviWriter::FrameOperation CAviWriter::s_aStateTable[3] = {
    &CAviWriter::RejectFrame,
    &CAviWriter::FirstBitmapFrame,
    &CAviWriter::WriteBitmapFrame,
};

CAviWriter::CAviWriter(const wchar_t* pszPath, DWORD nCodec, int nFramesPerSecond, int nBitRateIndex)
    : m_nFramesPerSecond(nFramesPerSecond >= 1 ? nFramesPerSecond : EXPORT_FALLBACK_FRAMES_PER_SECOND),
      m_nCodec(nCodec), m_nBitRateIndex(nBitRateIndex)
{
    ::AVIFileInit();
    ::lstrcpynW(m_szPath, pszPath ? pszPath : L"", MAX_PATH);
    SetErrorText(L"Method Succeeded");
}

CAviWriter::~CAviWriter()
{
    Release();
    ::AVIFileExit();
}

HRESULT CAviWriter::AddFrame(HBITMAP hBitmap, int64_t nRecorderTime)
{
    return (this->*s_aStateTable[m_nState])(hBitmap, nRecorderTime);
}

void CAviWriter::Release()
{
    // Only a file whose streams were made is a file to finish.
    const bool bFileWritten = m_nState == STATE_NEXT_FRAMES && m_pFile != nullptr;
    m_nState = STATE_REJECTING;
    if (m_hMemoryDC)
    {
        ::DeleteDC(m_hMemoryDC);
        m_hMemoryDC = nullptr;
    }
    // The file is finished when its last handle goes: the codec's stream
    // first, then the file's stream, then the file.
    AviReleaseStream(&m_pCompressedStream);
    AviReleaseStream(&m_pVideoStream);
    AviReleaseFile(&m_pFile);
    if (bFileWritten)
        AviFixMainHeaderFrameTime(m_szPath);
    if (m_hHeap)
    {
        ::HeapFree(m_hHeap, 0, m_pFrameBuffer);
        ::HeapDestroy(m_hHeap);
        m_hHeap = nullptr;
    }
    m_pFrameBuffer = nullptr;
}

const wchar_t* CAviWriter::GetLastErrorText() const
{
    return m_szLastError;
}

void CAviWriter::SetPartSizeLimit(uint64_t nBytes)
{
    m_nSizeLimit = nBytes;
}

void CAviWriter::SetErrorText(const wchar_t* pszText)
{
    ::lstrcpynW(m_szLastError, pszText, MAX_PATH);
}

HRESULT CAviWriter::RejectFrame(HBITMAP, int64_t)
{
    return E_FAIL;
}

HRESULT CAviWriter::FirstBitmapFrame(HBITMAP hBitmap, int64_t nRecorderTime)
{
    BITMAP bitmap;
    if (!::GetObjectW(hBitmap, sizeof(bitmap), &bitmap) || bitmap.bmWidth <= 0 || bitmap.bmHeight <= 0)
    {
        SetErrorText(L"Unable to Read the Bitmap");
        return E_FAIL;
    }
    m_nFramesThisSecond = 0;
    m_nLastTime = nRecorderTime;

    const int nBitsPerPixel =
        bitmap.bmBitsPixel >= kLeastFrameBitsPerPixel ? bitmap.bmBitsPixel : kPalettedFrameBitsPerPixel;
    if (FAILED(CreateStreams(bitmap.bmWidth, bitmap.bmHeight, nBitsPerPixel)))
    {
        // A creation that fails after the file was made leaves only its
        // header behind: a file nobody can play, so it goes.
        const bool bFileMade = m_pFile != nullptr;
        Release();
        if (bFileMade)
            ::DeleteFileW(m_szPath);
        return E_FAIL;
    }
    m_nState = STATE_NEXT_FRAMES;
    return WriteBitmapFrame(hBitmap, nRecorderTime);
}

HRESULT CAviWriter::CreateStreams(int nWidth, int nHeight, int nBitsPerPixel)
{
    // Every picture is read in the first one's format, so one buffer of its
    // image size (rows padded to 32 bits) holds any of them.
    m_frameFormat = AviFrameFormat(nWidth, nHeight, nBitsPerPixel);
    const SIZE_T nBufferSize = m_frameFormat.biSizeImage;

    if (!(m_hMemoryDC = ::CreateCompatibleDC(nullptr)))
    {
        SetErrorText(L"Unable to Create Compatible DC");
        return E_FAIL;
    }
    // Only the writer's own thread touches the buffer.
    if (!(m_hHeap = ::HeapCreate(HEAP_NO_SERIALIZE, nBufferSize, 0)))
    {
        SetErrorText(L"Unable to Create Heap");
        return E_FAIL;
    }
    if (!(m_pFrameBuffer = ::HeapAlloc(m_hHeap, HEAP_ZERO_MEMORY, nBufferSize)))
    {
        SetErrorText(L"Unable to Allocate Memory on Heap");
        return E_FAIL;
    }
    if (FAILED(AviOpenFile(&m_pFile, m_szPath)))
    {
        SetErrorText(L"Unable to Create the Movie File");
        return E_FAIL;
    }

    AVI_VIDEO_STREAM_HEADER header;
    header.nHandler = m_nCodec;
    header.nFramesPerSecond = static_cast<DWORD>(m_nFramesPerSecond);
    header.nWidth = nWidth;
    header.nHeight = nHeight;
    header.nSuggestedBufferSize = static_cast<DWORD>(nBufferSize);
    header.nQuality = kDefaultStreamQuality;
    header.pszName = L"Video Stream";
    if (FAILED(AviCreateVideoStream(m_pFile, &m_pVideoStream, header)))
    {
        SetErrorText(L"Unable to Create Video Stream in the Movie File");
        return E_FAIL;
    }

    const bool bKnownPreset = m_nBitRateIndex >= 0 &&
                              m_nBitRateIndex < static_cast<int>(sizeof(kBitRatePresets) / sizeof(kBitRatePresets[0]));
    const BIT_RATE_PRESET preset = bKnownPreset ? kBitRatePresets[m_nBitRateIndex] : BIT_RATE_PRESET {0, 0};
    AVI_COMPRESSION compression;
    compression.nHandler = m_nCodec;
    compression.nKeyFrameEvery = kKeyFrameEvery;
    compression.nQuality = kCompressQuality;
    compression.nBytesPerSecond = preset.nBytesPerSecond;
    compression.nFlags = preset.nFlags;
    if (FAILED(AviMakeCompressedStream(m_pVideoStream, &m_pCompressedStream, compression)))
    {
        SetErrorText(L"Unable to Create Compressed Stream: Check your CODEC options");
        return E_FAIL;
    }
    if (FAILED(AviSetVideoFormat(m_pCompressedStream, m_frameFormat)))
    {
        SetErrorText(L"Unable to Set Video Stream Format");
        return E_FAIL;
    }
    return S_OK;
}

void CAviWriter::PlaceFrame(int64_t nRecorderTime)
{
    if (nRecorderTime <= m_nLastTime)
        return; // the same second, or the clock went back: it counts toward the present second
    const int64_t nGap = nRecorderTime - m_nLastTime;
    // A second that ended with exactly the frame rate's pictures is followed
    // at once. Otherwise the new second starts nGap seconds after the place
    // where the ended one began, never before the place after the last
    // picture; a cut also follows at once.
    if (m_nFramesThisSecond != m_nFramesPerSecond && m_nNextPosition > 0 && nGap <= kLongestKeptGapSeconds)
    {
        const int64_t nBefore = m_nNextPosition;
        m_nNextPosition += nGap * m_nFramesPerSecond - m_nFramesThisSecond;
        if (m_nLastPosition > m_nNextPosition)
            m_nNextPosition = m_nLastPosition;
        if (m_nNextPosition > nBefore)
            m_nTotalBytes += static_cast<uint64_t>(m_nNextPosition - nBefore) * kEmptyPlaceBytes;
    }
    m_nFramesThisSecond = 0;
}

HRESULT CAviWriter::WriteBitmapFrame(HBITMAP hBitmap, int64_t nRecorderTime)
{
    if (!AviReadBitmapPixels(m_hMemoryDC, hBitmap, m_frameFormat, m_pFrameBuffer))
    {
        // Writing the buffer anyway would put the previous picture (or
        // nothing) in this one's place: the part ends with what it holds.
        SetErrorText(L"Unable to Read the Bitmap");
        Release();
        return E_FAIL;
    }
    PlaceFrame(nRecorderTime);

    HRESULT hr = S_OK;
    if (m_nFramesThisSecond < m_nFramesPerSecond)
    {
        if (!AviWriteVideo(m_pCompressedStream, m_pVideoStream, m_nNextPosition, m_pFrameBuffer,
                           static_cast<LONG>(m_frameFormat.biSizeImage), 0, &m_nTotalBytes))
        {
            SetErrorText(L"Unable to Write Video Stream to the output Movie File");
            Release();
            return E_FAIL;
        }
        ++m_nNextPosition;
        if (m_nTotalBytes > m_nSizeLimit)
            hr = AVI_SIZE_LIMIT_REACHED;
    }
    else
    {
        // The second already has its pictures: this one is dropped.
        m_nFramesThisSecond = m_nFramesPerSecond;
    }
    ++m_nFramesThisSecond;
    m_nLastTime = nRecorderTime;
    m_nLastPosition = m_nNextPosition;
    return hr;
}
