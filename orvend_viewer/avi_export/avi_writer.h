// One AVI file of the Make AVI export: a video stream compressed by an
// installed Video for Windows codec, made from the first frame's size and
// depth, kept on recorder time and closed when the writer is destroyed.
#pragma once

#include "afx/afx_windows.h"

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
};
