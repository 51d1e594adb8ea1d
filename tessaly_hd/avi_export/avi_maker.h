// One AVI file at a time through Video for Windows: a video stream compressed
// by an installed codec from 32-bit pictures, with an optional date-and-time
// and caption drawn in, and an optional 16-bit PCM audio stream padded with
// silence so that the sound stays on the recorder's seconds. Pictures take
// stream places by their recorder second: a short pause becomes empty places,
// a long one is cut out, of the video and of the audio alike.
//
// A maker is used by one thread at a time (its export worker). File creation
// and closing of all makers are serialised by g_AviLock.
#pragma once

#include "afx/afx_windows.h"
#include "afx/ccritical_section.h"
#include "afx/cstring.h"

#include <mmsystem.h>
#include <vfw.h>

#include <cstdint>

// Flags of AVI_MAKER_SETTINGS::Flags.
constexpr uint32_t AVI_FLAG_VIDEO = 1;    // the file has a video stream (always set)
constexpr uint32_t AVI_FLAG_AUDIO = 2;    // the file has an audio stream
constexpr uint32_t AVI_FLAG_DATETIME = 4; // the recorder date and time drawn into every picture
constexpr uint32_t AVI_FLAG_CAPTION = 8;  // the caption drawn into every picture

// CAVIMaker::Create's results (0 is success).
constexpr int AVI_ERR_VFW_VERSION = 1;  // Video for Windows older than 1.10
constexpr int AVI_ERR_FILE_OPEN = 2;    // the file could not be created
constexpr int AVI_ERR_CODEC = 3;        // no compressed stream: codec missing, refusing or cancelled
constexpr int AVI_ERR_VIDEO_STREAM = 4; // the video stream could not be created
constexpr int AVI_ERR_VIDEO_FORMAT = 5; // the codec refused the picture format
constexpr int AVI_ERR_AUDIO_STREAM = 6; // the audio stream could not be created
constexpr int AVI_ERR_AUDIO_FORMAT = 7; // the audio stream refused the audio format
constexpr int AVI_ERR_PICTURE_SIZE = 8; // a width or height of 0 or less, or a picture too large to hold

// One 1920x1080 picture of 32 bits: what the frame buffer holds at least.
// Larger decoded pictures get a buffer of their own size.
constexpr uint32_t AVI_FRAME_BUFFER_SIZE = 1920 * 1080 * 4;
// A jump of this many frame places or more is a pause cut out of the file.
constexpr uint64_t AVI_GAP_LIMIT = 151;
// Past this many bytes written a worker goes on in the next part file.
constexpr uint64_t AVI_SPLIT_SIZE = 0x3FFFFFFF;
// The frame rate taken when a recording names none (0 or less): the
// settings' own default.
constexpr int AVI_DEFAULT_FPS = 30;

constexpr int AVI_PATH_SIZE = 260;

// The part of the export settings a maker keeps for its open file.
struct AVI_MAKER_SETTINGS
{
    int32_t Fps;    // frames per second, and the codec's key-frame interval
    uint32_t Flags; // AVI_FLAG_*
    uint32_t Codec; // compressor FourCC; 0 lets the operator choose
    int32_t Width;  // picture size; 0 = the decoded size
    int32_t Height;
    WAVEFORMATEX AudioFormat; // of the audio stream
    wchar_t Caption[AVI_PATH_SIZE];
    wchar_t FontFace[AVI_PATH_SIZE]; // "Arial" when empty
};

static_assert(sizeof(WAVEFORMATEX) == 18, "the audio format is the 18-byte WAVEFORMATEX");

// The whole export's settings: the maker's part first.
struct AVI_SETTINGS : AVI_MAKER_SETTINGS
{
    wchar_t SourcePath[AVI_PATH_SIZE]; // the backup
    wchar_t OutputPath[AVI_PATH_SIZE]; // the folder, then a part-name pattern, then the part file's name
    uint32_t ChannelMask;              // bit i: channel index i is exported
    uint32_t StartTime;                // recorder seconds; 0 = no start limit
    uint32_t EndTime;                  // recorder seconds; 0 = no end limit
    int32_t ChannelIndex;              // 0..15
    int32_t AudioCodec;                // AVI_AUDIO_ADPCM or AVI_AUDIO_ALAW
};

constexpr int32_t AVI_AUDIO_ADPCM = 0;
constexpr int32_t AVI_AUDIO_ALAW = 1;

// The leading fields' defaults (30 fps, video only, MS Video 1, the decoded
// size, 8 kHz 16-bit mono PCM, no caption or font).
void AviMakerDefaults(AVI_MAKER_SETTINGS& settings);
// The same, and every other field cleared.
void AviSettingsDefaults(AVI_SETTINGS& settings);

// Held while any maker creates or closes a file.
extern CCriticalSection g_AviLock;

// AVIFileInit once Video for Windows is found to be 1.10 or newer: 0, or
// AVI_ERR_VFW_VERSION (nothing to balance then).
int AviInit();
// Balances one successful AviInit.
void AviExit();
// AviInit's calls not yet balanced by AviExit, over the whole process.
long AviInitCount();

class CAVIMaker
{
public:
    CAVIMaker();
    ~CAVIMaker();
    CAVIMaker(const CAVIMaker&) = delete;
    CAVIMaker& operator=(const CAVIMaker&) = delete;

    // Closes what is open and creates fileName; 0 or an AVI_ERR_* code. A
    // failed create leaves the maker closed with the handles it made, for
    // Release (the file on disk is its caller's to remove).
    int Create(CString fileName, AVI_MAKER_SETTINGS settings);
    // nKind 1: a top-down 32-bit picture of the settings' size (nBytes at
    // least width x 4 x height); nKind 2: PCM of the settings' audio format.
    // 1 when taken (written, or dropped for want of an audio stream or of a
    // whole picture), 0 when nTime lies before the base time, -1 for another
    // kind.
    int WriteFrame(int nKind, uint32_t nTime, int nBytes, const void* pData);
    void Close();
    // Closes whatever exists (also a failed create's handles) and frees the
    // frame buffer; 1.
    int Release();
    void Destroy();
    // TRUE while a file is open; copies its settings when pOut is given.
    BOOL GetSettings(AVI_MAKER_SETTINGS* pOut) const;
    // One empty frame place.
    void NextFrame();

    // Video and audio bytes that reached the current file, as the file's own
    // streams count them.
    uint64_t GetBytesWritten() const { return m_nBytesWritten; }
    uint64_t GetAudioSamples() const { return m_nAudioPosition; }
    uint64_t GetFramePlace() const { return m_nFrameCounter; }
    void SetNoSilence(BOOL bNoSilence) { m_bNoSilence = bNoSilence; }

private:
    // Pads the audio with silence up to the start of recorder second nUpTo.
    void FillSilence(uint64_t nUpTo);
    // Cuts a pause of the recording out of the file when recorder second
    // nTime lies AVI_GAP_LIMIT places or more past the next picture's place.
    void CutPause(uint32_t nTime);
    BOOL DrawOverlays(void* pBuffer, int nFrameBytes, uint32_t nTime);
    void DrawCaption(HDC hDC);
    void DrawTimestamp(HDC hDC, uint32_t nTime);
    bool PrepareOverlay();
    void FreeOverlay();
    bool WriteAudio(const void* pData, int nBytes);
    void ReleaseHandles();
    void ResetCounters();
    void FreeFrameBuffer();

    BOOL m_bInitialised = FALSE; // an AviInit to balance
    BOOL m_bClosed = TRUE;
    AVI_MAKER_SETTINGS m_settings;
    uint64_t m_nBaseTime = 0;
    uint64_t m_nFrameCounter = 0;
    uint64_t m_nAudioPosition = 0; // samples
    uint64_t m_nBytesWritten = 0;
    PAVIFILE m_pFile = nullptr;
    // The open file's name: its main header is put right once it is closed.
    CString m_strFileName;
    PAVISTREAM m_pVideoStream = nullptr;
    PAVISTREAM m_pCompressedStream = nullptr;
    PAVISTREAM m_pAudioStream = nullptr;
    // The first audio frame has been taken: only then does the file have
    // sound. Until then m_pAudioStream is an empty stream that Wine made us
    // make before the first picture, and it leaves the file at its close.
    bool m_bAudioTaken = false;
    int m_nRowBytes = 0;
    int m_nFrameBytes = 0;
    uint8_t* m_pFrameBuffer = nullptr; // one bottom-up picture
    uint32_t m_nFrameBufferSize = 0;
    BOOL m_bNoSilence = FALSE;

    // The overlay's GDI objects, made for the open file's picture size.
    HDC m_hOverlayDC = nullptr;
    HBITMAP m_hOverlayBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    void* m_pOverlayBits = nullptr;
    HFONT m_hFont = nullptr;
    HGDIOBJ m_hOldFont = nullptr;
    int m_nTextHeight = 0;
};
