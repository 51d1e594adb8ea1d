// One AVI file of the Make AVI export: a video stream compressed by an
// installed Video for Windows codec, made from the first frame's size and
// depth, and closed when the writer is destroyed. A creation that fails
// leaves no file behind.
//
// Pictures are kept on recorder time: at most the frame rate's number of
// pictures per recorded second; a gap of up to ten minutes in the recording
// leaves the same gap of empty places in the stream, and a longer jump
// forward is a cut (the next picture follows the last one written). Empty
// places count toward the part's size limit with what they add to the file.
// A frame rate below 1 is taken as 25 frames per second.
#pragma once

#include "afx/afx_windows.h"

#include <vfw.h>

#include <cstdint>

// AddFrame's result when the file has passed its size limit: the frame is in
// the file, and the caller goes on in a new file.
constexpr HRESULT AVI_SIZE_LIMIT_REACHED = static_cast<HRESULT>(0x99999999u);

// 600 MiB: what one file may hold before the export goes on in the next one.
constexpr uint64_t AVI_PART_SIZE_LIMIT = 0x25800000u;

class CAviWriter
{
public:
    // nCodec is the compressor's four-character code, nBitRateIndex one of the
    // Make AVI dialog's presets (0 no data-rate limit, 1..5 2048K..128K).
    CAviWriter(const wchar_t* pszPath, DWORD nCodec, int nFramesPerSecond, int nBitRateIndex);
    ~CAviWriter();

    CAviWriter(const CAviWriter&) = delete;
    CAviWriter& operator=(const CAviWriter&) = delete;

    // Hands in a picture stamped with its recorder time (whole seconds).
    // S_OK, E_FAIL (the last error says why) or AVI_SIZE_LIMIT_REACHED.
    HRESULT AddFrame(HBITMAP hBitmap, int64_t nRecorderTime);

    // Finishes the file; every later frame is refused.
    void Release();

    const wchar_t* GetLastErrorText() const;

    // The size after which AddFrame answers AVI_SIZE_LIMIT_REACHED, in bytes
    // of pictures written (AVI_PART_SIZE_LIMIT unless set; tests set less).
    void SetPartSizeLimit(uint64_t nBytes);

private:
    // AddFrame's work by state: refusing after a failure, creating the file
    // from the first picture, writing the pictures after it.
    enum STATE
    {
        STATE_REJECTING = 0,
        STATE_FIRST_FRAME = 1,
        STATE_NEXT_FRAMES = 2,
    };
    using FrameOperation = HRESULT (CAviWriter::*)(HBITMAP hBitmap, int64_t nRecorderTime);
    static const FrameOperation s_aStateTable[3];

    HRESULT RejectFrame(HBITMAP hBitmap, int64_t nRecorderTime);
    HRESULT FirstBitmapFrame(HBITMAP hBitmap, int64_t nRecorderTime);
    HRESULT WriteBitmapFrame(HBITMAP hBitmap, int64_t nRecorderTime);
    HRESULT CreateStreams(int nWidth, int nHeight, int nBitsPerPixel);
    void PlaceFrame(int64_t nRecorderTime);
    void SetErrorText(const wchar_t* pszText);

    HDC m_hMemoryDC = nullptr;
    HANDLE m_hHeap = nullptr;
    void* m_pFrameBuffer = nullptr;
    BITMAPINFOHEADER m_frameFormat {}; // of the first picture; every picture is read so

    int64_t m_nNextPosition = 0; // stream place of the next picture
    int64_t m_nLastPosition = 0; // the next place as it was after the last picture

    PAVIFILE m_pFile = nullptr;
    PAVISTREAM m_pVideoStream = nullptr;      // the file's own stream
    PAVISTREAM m_pCompressedStream = nullptr; // the codec in front of it

    int m_nFramesPerSecond;
    DWORD m_nCodec;
    int m_nBitRateIndex;
    wchar_t m_szPath[MAX_PATH];
    wchar_t m_szLastError[MAX_PATH];

    uint64_t m_nTotalBytes = 0;
    uint64_t m_nSizeLimit = AVI_PART_SIZE_LIMIT;

    int m_nState = STATE_FIRST_FRAME;
    int64_t m_nLastTime = 0;     // recorder second of the last picture handed in
    int m_nFramesThisSecond = 0; // pictures counted in that second
};
