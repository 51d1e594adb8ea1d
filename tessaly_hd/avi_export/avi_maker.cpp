#include "tessaly_hd/avi_export/avi_maker.h"

#include "media/avi_file.h"
#include "shared/core/recorder_time.h"
#include "shared/core/text_format.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

CCriticalSection g_AviLock;

namespace
{

std::atomic<long> g_nAviInits {0};

// Video for Windows 1.10: the version the AVIFile calls below need.
constexpr DWORD kLeastVfwVersion = 0x010A;

// What the codec is asked for; the rest (bit rate, key frames beyond these)
// is the codec's own choice.
constexpr DWORD kCompressQuality = 7500;
constexpr DWORD kCompressFlags = 0x18;

// A picture above this many bytes is refused rather than allocated: 8192 x
// 8192 of 32 bits, four times a 4K picture.
constexpr uint64_t kLargestFrameBytes = UINT64_C(8192) * 8192 * 4;

constexpr uint32_t kOverlayTextColour = RGB(255, 255, 255);
constexpr const wchar_t* kDefaultFontFace = L"Arial";
constexpr const wchar_t* kXvidStatusTitle = L"Xvid Status";

// Overlay text height: 6 % of the picture's height, between 21 and 38 pixels.
int OverlayTextHeight(int nHeight)
{
    float fHeight = 0.06f * static_cast<float>(nHeight);
    fHeight = std::min(38.0f, std::max(21.0f, fHeight));
    return static_cast<int>(fHeight);
}

// The audio formats the stream is made for: 8- or 16-bit PCM whose block
// and rate fields agree, so the silence arithmetic below has no zero to
// divide by.
bool IsUsablePcm(const WAVEFORMATEX& format)
{
    if (format.wFormatTag != WAVE_FORMAT_PCM || format.nChannels == 0 || format.nSamplesPerSec == 0)
        return false;
    if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16)
        return false;
    return format.nBlockAlign == format.nChannels * format.wBitsPerSample / 8 &&
           format.nAvgBytesPerSec == format.nSamplesPerSec * format.nBlockAlign;
}

HRESULT SaveOptionsStream(PAVISTREAM pSource, PAVISTREAM* ppCompressed)
{
    AVICOMPRESSOPTIONS options;
    std::memset(&options, 0, sizeof(options));
    LPAVICOMPRESSOPTIONS pOptions = &options;
    *ppCompressed = nullptr;
    if (!::AVISaveOptions(nullptr, 0, 1, &pSource, &pOptions))
        return AVIERR_USERABORT;
    const HRESULT hr = ::AVIMakeCompressedStream(ppCompressed, pSource, &options, nullptr);
    ::AVISaveOptionsFree(1, &pOptions);
    return hr;
}

} // namespace

void AviMakerDefaults(AVI_MAKER_SETTINGS& settings)
{
    std::memset(&settings, 0, sizeof(settings));
    settings.Fps = AVI_DEFAULT_FPS;
    settings.Flags = AVI_FLAG_VIDEO;
    settings.Codec = mmioFOURCC('M', 'S', 'V', 'C');
    settings.AudioFormat.wFormatTag = WAVE_FORMAT_PCM;
    settings.AudioFormat.nChannels = 1;
    settings.AudioFormat.nSamplesPerSec = 8000;
    settings.AudioFormat.nAvgBytesPerSec = 16000;
    settings.AudioFormat.nBlockAlign = 2;
    settings.AudioFormat.wBitsPerSample = 16;
    settings.AudioFormat.cbSize = 0;
}

void AviSettingsDefaults(AVI_SETTINGS& settings)
{
    std::memset(static_cast<void*>(&settings), 0, sizeof(settings));
    AviMakerDefaults(settings);
}

int AviInit()
{
    if (HIWORD(::VideoForWindowsVersion()) < kLeastVfwVersion)
        return AVI_ERR_VFW_VERSION;
    ::AVIFileInit();
    ++g_nAviInits;
    return 0;
}

void AviExit()
{
    ::AVIFileExit();
    --g_nAviInits;
}

long AviInitCount()
{
    return g_nAviInits.load();
}

CAVIMaker::CAVIMaker()
{
    AviMakerDefaults(m_settings);
}

CAVIMaker::~CAVIMaker()
{
    Destroy();
}

int CAVIMaker::Create(CString fileName, AVI_MAKER_SETTINGS settings)
{
    Close();
    if (settings.Width <= 0 || settings.Height <= 0)
        return AVI_ERR_PICTURE_SIZE;
    const uint64_t nFrameBytes = static_cast<uint64_t>(settings.Width) * 4 * static_cast<uint64_t>(settings.Height);
    if (nFrameBytes > kLargestFrameBytes)
        return AVI_ERR_PICTURE_SIZE;
    // A recording that names no frame rate gets the default one, not the
    // system's compression dialog, which would block the worker's thread.
    if (settings.Fps <= 0)
        settings.Fps = AVI_DEFAULT_FPS;

    {
        CSingleLock lock(g_AviLock);
        int nError = AviInit();
        if (nError)
            return nError;
        // Counted at once: a create that fails further on still has this
        // AVIFileInit to balance, which Release does.
        m_bInitialised = TRUE;

        if (FAILED(AviOpenFile(&m_pFile, fileName)))
            return AVI_ERR_FILE_OPEN;
        m_strFileName = fileName;
        AVI_VIDEO_STREAM_HEADER header;
        std::memset(&header, 0, sizeof(header));
        header.nFramesPerSecond = static_cast<DWORD>(settings.Fps);
        header.nWidth = settings.Width;
        header.nHeight = settings.Height;
        if (FAILED(AviCreateVideoStream(m_pFile, &m_pVideoStream, header)))
            return AVI_ERR_VIDEO_STREAM;

        HRESULT hr;
        if (settings.Codec == 0)
        {
            hr = SaveOptionsStream(m_pVideoStream, &m_pCompressedStream);
        }
        else
        {
            AVI_COMPRESSION compression;
            compression.nHandler = settings.Codec;
            compression.nKeyFrameEvery = static_cast<DWORD>(settings.Fps);
            compression.nQuality = kCompressQuality;
            compression.nBytesPerSecond = 0;
            compression.nFlags = kCompressFlags;
            hr = AviMakeCompressedStream(m_pVideoStream, &m_pCompressedStream, compression);
        }
        if (FAILED(hr) || !m_pCompressedStream)
            return AVI_ERR_CODEC;
        if (FAILED(AviSetVideoFormat(m_pCompressedStream, AviFrameFormat(settings.Width, settings.Height, 32))))
            return AVI_ERR_VIDEO_FORMAT;

        // Wine's AVIFile takes no new stream once a frame is in the file, so
        // the audio stream is made now, before the first picture, and taken
        // out again at the close if no audio frame came (m_bAudioTaken). A
        // format that cannot be made leaves the file without sound: its
        // audio frames are dropped.
        if ((settings.Flags & AVI_FLAG_AUDIO) && IsUsablePcm(settings.AudioFormat) &&
            FAILED(AviCreateAudioStream(m_pFile, &m_pAudioStream, settings.AudioFormat)))
            m_pAudioStream = nullptr;

        m_settings = settings;
        if ((m_settings.Flags & (AVI_FLAG_DATETIME | AVI_FLAG_CAPTION)) && m_settings.FontFace[0] == L'\0')
            ::lstrcpynW(m_settings.FontFace, kDefaultFontFace, AVI_PATH_SIZE);
        m_nRowBytes = m_settings.Width * 4;
        m_nFrameBytes = static_cast<int>(nFrameBytes);

        // The buffer holds the picture, however large the decoded size is.
        if (m_nFrameBufferSize < nFrameBytes)
        {
            FreeFrameBuffer();
            const uint32_t nSize = std::max<uint32_t>(AVI_FRAME_BUFFER_SIZE, static_cast<uint32_t>(nFrameBytes));
            m_pFrameBuffer = static_cast<uint8_t*>(std::malloc(nSize));
            if (!m_pFrameBuffer)
                return AVI_ERR_PICTURE_SIZE;
            m_nFrameBufferSize = nSize;
        }
        std::memset(m_pFrameBuffer, 0, m_nFrameBufferSize);
        ResetCounters();
        m_bClosed = FALSE;
    }

    // The xvid codec may open a status window of its own. Its thread is not
    // ours: it is told to hide and close by posted messages, after the lock
    // is released, so no worker waits on another thread's window.
    if (settings.Codec == mmioFOURCC('x', 'v', 'i', 'd'))
    {
        if (HWND hStatus = ::FindWindowW(nullptr, kXvidStatusTitle))
        {
            ::ShowWindowAsync(hStatus, SW_HIDE);
            ::PostMessageW(hStatus, WM_CLOSE, 0, 0);
        }
    }
    return 0;
}

void CAVIMaker::CutPause(uint32_t nTime)
{
    const uint64_t nFps = static_cast<uint64_t>(m_settings.Fps);
    const uint64_t nTarget = (nTime - m_nBaseTime) * nFps;
    if (nTarget <= m_nFrameCounter || nTarget - m_nFrameCounter < AVI_GAP_LIMIT)
        return;
    const uint64_t nGap = nTarget - m_nFrameCounter;
    // The sound is padded up to the picture's present second; the pause
    // itself is left out of both streams. A file without sound so far gets
    // none for the time before the pause.
    if (m_pAudioStream && m_bAudioTaken)
        FillSilence(m_nFrameCounter / nFps + m_nBaseTime);
    m_nBaseTime += nGap / nFps;
}

int CAVIMaker::WriteFrame(int nKind, uint32_t nTime, int nBytes, const void* pData)
{
    if (m_bClosed)
        return nKind == 1 || nKind == 2 ? 1 : -1;
    if (m_nBaseTime == 0)
        m_nBaseTime = nTime;
    if (nTime < m_nBaseTime)
        return 0;

    if (nKind == 1)
    {
        // Only a whole picture of the file's size is taken.
        if (!pData || nBytes < m_nFrameBytes)
            return 1;
        const uint8_t* pSource = static_cast<const uint8_t*>(pData);
        const int nHeight = m_settings.Height;
        for (int i = 0; i < nHeight; ++i)
            std::memcpy(m_pFrameBuffer + static_cast<size_t>(i) * m_nRowBytes,
                        pSource + static_cast<size_t>(nHeight - 1 - i) * m_nRowBytes, m_nRowBytes);

        const uint64_t nPlaceBefore = m_nFrameCounter;
        const uint64_t nBaseBefore = m_nBaseTime;
        CutPause(nTime);
        if (m_nBaseTime == nBaseBefore)
        {
            const uint64_t nTarget = (nTime - m_nBaseTime) * static_cast<uint64_t>(m_settings.Fps);
            if (nPlaceBefore < nTarget)
                m_nFrameCounter = nTarget;
        }
        if (!DrawOverlays(m_pFrameBuffer, m_nFrameBytes, nTime))
            AviWriteVideo(m_pCompressedStream, m_pVideoStream, static_cast<int64_t>(m_nFrameCounter), m_pFrameBuffer,
                          m_nFrameBytes, AVIIF_KEYFRAME, &m_nBytesWritten);
        ++m_nFrameCounter;
        return 1;
    }
    if (nKind == 2)
    {
        if (!m_pAudioStream || !pData || nBytes <= 0)
            return 1;
        const int nBlockAlign = m_settings.AudioFormat.nBlockAlign;
        nBytes -= nBytes % nBlockAlign;
        if (nBytes == 0)
            return 1;
        CutPause(nTime);
        m_bAudioTaken = true;
        if (!m_bNoSilence)
            FillSilence(nTime);
        WriteAudio(pData, nBytes);
        return 1;
    }
    return -1;
}

bool CAVIMaker::WriteAudio(const void* pData, int nBytes)
{
    // Appended at the stream's own length: Wine counts an audio stream's
    // length in chunks and refuses a write at a sample position past the
    // first chunk, so the position is the stream's, not ours.
    const bool bWritten = AviAppendAudio(m_pAudioStream, pData, nBytes, &m_nBytesWritten);
    m_nAudioPosition += static_cast<uint64_t>(nBytes) / m_settings.AudioFormat.nBlockAlign;
    return bWritten;
}

void CAVIMaker::FillSilence(uint64_t nUpTo)
{
    const WAVEFORMATEX& format = m_settings.AudioFormat;
    const uint64_t nWritten = m_nAudioPosition / format.nSamplesPerSec;
    if (nUpTo <= m_nBaseTime + nWritten)
        return;
    const uint64_t nMissing = nUpTo - m_nBaseTime - nWritten;
    const uint64_t nSilenceBytes = nMissing * format.nSamplesPerSec * format.nBlockAlign;
    const uint64_t nWhole = nSilenceBytes / format.nAvgBytesPerSec;
    const uint64_t nRest = nSilenceBytes % format.nAvgBytesPerSec;
    static const std::vector<uint8_t> s_vZeros(192000, 0);
    std::vector<uint8_t> vOwnZeros;
    const uint8_t* pZeros = s_vZeros.data();
    if (format.nAvgBytesPerSec > s_vZeros.size())
    {
        vOwnZeros.assign(format.nAvgBytesPerSec, 0);
        pZeros = vOwnZeros.data();
    }
    for (uint64_t i = 0; i < nWhole; ++i)
        WriteAudio(pZeros, static_cast<int>(format.nAvgBytesPerSec));
    if (nRest)
        WriteAudio(pZeros, static_cast<int>(nRest));
}

bool CAVIMaker::PrepareOverlay()
{
    if (m_hOverlayDC)
        return true;
    m_hOverlayDC = ::CreateCompatibleDC(nullptr);
    if (!m_hOverlayDC)
        return false;
    BITMAPINFO info;
    std::memset(&info, 0, sizeof(info));
    info.bmiHeader = AviFrameFormat(m_settings.Width, m_settings.Height, 32);
    m_hOverlayBitmap = ::CreateDIBSection(m_hOverlayDC, &info, DIB_RGB_COLORS, &m_pOverlayBits, nullptr, 0);
    if (!m_hOverlayBitmap || !m_pOverlayBits)
    {
        FreeOverlay();
        return false;
    }
    m_hOldBitmap = ::SelectObject(m_hOverlayDC, m_hOverlayBitmap);
    ::SetBkMode(m_hOverlayDC, TRANSPARENT);
    ::SetTextColor(m_hOverlayDC, kOverlayTextColour);
    m_nTextHeight = OverlayTextHeight(m_settings.Height);
    if (m_nTextHeight - 2 >= 5)
    {
        m_hFont = ::CreateFontW(m_nTextHeight - 2, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                m_settings.FontFace);
        if (m_hFont)
            m_hOldFont = ::SelectObject(m_hOverlayDC, m_hFont);
    }
    return true;
}

void CAVIMaker::FreeOverlay()
{
    if (m_hOverlayDC)
    {
        if (m_hOldFont)
            ::SelectObject(m_hOverlayDC, m_hOldFont);
        if (m_hOldBitmap)
            ::SelectObject(m_hOverlayDC, m_hOldBitmap);
        ::DeleteDC(m_hOverlayDC);
    }
    if (m_hOverlayBitmap)
        ::DeleteObject(m_hOverlayBitmap);
    if (m_hFont)
        ::DeleteObject(m_hFont);
    m_hOverlayDC = nullptr;
    m_hOverlayBitmap = nullptr;
    m_hOldBitmap = nullptr;
    m_pOverlayBits = nullptr;
    m_hFont = nullptr;
    m_hOldFont = nullptr;
}

BOOL CAVIMaker::DrawOverlays(void* pBuffer, int nFrameBytes, uint32_t nTime)
{
    if (!(m_settings.Flags & (AVI_FLAG_DATETIME | AVI_FLAG_CAPTION)))
        return FALSE;
    // Without the GDI objects the picture goes out as it is.
    if (!PrepareOverlay())
        return FALSE;
    std::memcpy(m_pOverlayBits, pBuffer, static_cast<size_t>(nFrameBytes));
    if (m_hFont)
    {
        DrawCaption(m_hOverlayDC);
        DrawTimestamp(m_hOverlayDC, nTime);
        ::GdiFlush();
    }
    std::memcpy(pBuffer, m_pOverlayBits, static_cast<size_t>(nFrameBytes));
    AviWriteVideo(m_pCompressedStream, m_pVideoStream, static_cast<int64_t>(m_nFrameCounter), pBuffer, nFrameBytes,
                  AVIIF_KEYFRAME, &m_nBytesWritten);
    return TRUE;
}

void CAVIMaker::DrawCaption(HDC hDC)
{
    if (!(m_settings.Flags & AVI_FLAG_CAPTION) || m_settings.Caption[0] == L'\0')
        return;
    RECT rect = {2, m_settings.Height - m_nTextHeight + 1, m_settings.Width - 2, m_settings.Height - 1};
    ::DrawTextW(hDC, m_settings.Caption, -1, &rect, DT_CENTER | DT_WORDBREAK);
}

void CAVIMaker::DrawTimestamp(HDC hDC, uint32_t nTime)
{
    if (!(m_settings.Flags & AVI_FLAG_DATETIME))
        return;
    RECORDER_TIME fields;
    SecondsToDateTime(static_cast<int32_t>(nTime), fields);
    const std::wstring text = FormatCalendar(fields.nYear, fields.nMonth, fields.nDay, fields.nHour, fields.nMinute,
                                             fields.nSecond, L'-', L' ', L':');
    RECT rect = {2, 1, m_settings.Width - 2, m_nTextHeight - 1};
    ::DrawTextW(hDC, text.c_str(), static_cast<int>(text.size()), &rect, DT_RIGHT | DT_WORDBREAK);
}

void CAVIMaker::ReleaseHandles()
{
    // The file is finished when its last handle goes: the streams first.
    const bool bEmptyAudio = m_pAudioStream && !m_bAudioTaken;
    AviReleaseStream(&m_pAudioStream);
    AviReleaseStream(&m_pCompressedStream);
    AviReleaseStream(&m_pVideoStream);
    const bool bFileOpen = m_pFile != nullptr;
    AviReleaseFile(&m_pFile);
    // Wine's AVIFile writes the main header's microseconds per frame a
    // thousand times too large; players that trust it crawl.
    if (bFileOpen)
        AviFixMainHeaderFrameTime(m_strFileName);
    // A channel without sound has no audio track, not an empty one.
    if (bFileOpen && bEmptyAudio)
        AviDropEmptyAudioStream(m_strFileName);
    m_bAudioTaken = false;
    if (m_bInitialised)
    {
        AviExit();
        m_bInitialised = FALSE;
    }
}

void CAVIMaker::ResetCounters()
{
    m_nBaseTime = 0;
    m_nFrameCounter = 0;
    m_nAudioPosition = 0;
    m_nBytesWritten = 0;
}

void CAVIMaker::Close()
{
    CSingleLock lock(g_AviLock);
    if (m_bClosed)
        return;
    ReleaseHandles();
    FreeOverlay();
    m_bClosed = TRUE;
    ResetCounters();
}

int CAVIMaker::Release()
{
    CSingleLock lock(g_AviLock);
    FreeFrameBuffer();
    m_bClosed = TRUE;
    ResetCounters();
    ReleaseHandles();
    FreeOverlay();
    return 1;
}

void CAVIMaker::Destroy()
{
    Close();
    CSingleLock lock(g_AviLock);
    // A failed create that was never released still holds its handles.
    ReleaseHandles();
    FreeFrameBuffer();
}

void CAVIMaker::FreeFrameBuffer()
{
    std::free(m_pFrameBuffer);
    m_pFrameBuffer = nullptr;
    m_nFrameBufferSize = 0;
}

BOOL CAVIMaker::GetSettings(AVI_MAKER_SETTINGS* pOut) const
{
    if (pOut)
        *pOut = m_settings;
    return !m_bClosed;
}

void CAVIMaker::NextFrame()
{
    ++m_nFrameCounter;
}
