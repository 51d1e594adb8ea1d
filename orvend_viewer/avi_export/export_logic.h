// The Make AVI export's decisions, free of Windows headers: what each output
// file is called, how a device type's pictures are laid on the canvas that is
// written, the caption stamped on it, and what the progress line shows. The
// dialog (incoding.cpp) reads the window and the reader, asks these, and
// applies the answers.
#pragma once

#include "shared/core/recorder_time.h"

#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// Output files

// The backup's file name without a final ".exe" (any case): a self-playing
// backup "Lobby.EXE" gives "Lobby", "movie.exe" gives "movie", and a plain
// "backup.rmv" keeps its whole name. Only the one suffix goes: trimming every
// trailing '.', 'e' or 'x' would cut "movie.exe" down to "movi".
std::wstring ExportBaseName(const std::wstring& strFileName);

// The longest path an output file may have: the file functions' MAX_PATH
// less its terminating zero. A longer one is cut by them, so that channels
// would lose their own part of the name and write over each other.
constexpr size_t EXPORT_PATH_MAX = 259;

// "<folder>\<base>_CH<nn>_<YYYYMMDDhhmmss>_(<ppp>).avi". nChannel is 1..16,
// startFields the run's start moment in the computer's local time (every file
// of one run carries the same one), nPart the file of the channel from 0. An
// empty folder gives the bare name, which lands in the current folder.
// The base name is shortened as far as the path needs to fit in
// EXPORT_PATH_MAX, so the part that tells the files apart is always whole;
// the empty text when even an empty base name would not fit.
std::wstring ExportFileName(const std::wstring& strFolder, const std::wstring& strBaseName, int32_t nChannel,
                            const RECORDER_TIME& startFields, int32_t nPart);

// ---------------------------------------------------------------------------
// Canvas

struct EXPORT_SIZE
{
    int32_t nWidth;
    int32_t nHeight;
};

// How one device type's decoded pictures become the frames of the file.
struct EXPORT_CANVAS
{
    bool bDrawn;         // false: a type the export cannot lay out; nothing is drawn or written
    EXPORT_SIZE canvas;  // the bitmap written (the destination of the stretch is all of it)
    bool bRowsReversed;  // the decoder's rows are bottom-up: the source is read from its last row
    bool bCaption;       // recorder types get the channel and time stamped on
    EXPORT_SIZE preview; // the part of the canvas copied to the preview
};

// nPictureWidth x nPictureHeight is the picture decoded from the key frame
// that begins the file: the IP cameras' canvas takes its size.
EXPORT_CANVAS ExportCanvas(int nDeviceType, int32_t nPictureWidth, int32_t nPictureHeight);

// The size the export's own decoder bank is opened for. Its pixel buffer
// holds the largest picture (EXPORT_PIXEL_BUFFER_SIZE) whatever this says.
EXPORT_SIZE ExportDecoderSize(int nDeviceType);

// 1920 x 1100 x 4: the export's one pixel buffer, large enough for any type.
constexpr uint32_t EXPORT_PIXEL_BUFFER_SIZE = 1920u * 1100u * 4u;

// ---------------------------------------------------------------------------
// Caption

// "CH%-2d %04d/%02d/%02d %02d:%02d:%02d": nChannel is the frame's channel
// (0-based, shown from 1), the fields those of its recorder time.
std::wstring ExportCaption(int32_t nChannel, const RECORDER_TIME& fields);

constexpr int32_t CAPTION_FONT_SMALL = 12;
constexpr int32_t CAPTION_FONT_LARGE = 40;

// The caption font's height for a file whose key frame decoded nPictureWidth
// pixels wide: the large one above 960 pixels, so that the stamp stays
// readable on a full-HD frame.
int32_t ExportCaptionFontHeight(int32_t nPictureWidth);

// Where the caption is drawn: four black copies around the red one give it a
// black outline on any picture.
struct CAPTION_PASS
{
    int32_t x;
    int32_t y;
    bool bRed;
};
constexpr int CAPTION_PASS_COUNT = 5;
extern const CAPTION_PASS kCaptionPasses[CAPTION_PASS_COUNT];

// ---------------------------------------------------------------------------
// Progress and settings

// How far the run is through its byte range, in whole percent, truncated.
// A position past the end (the last frame may lie beyond the end offset)
// gives more than 100; a position before the start, or an empty range, 0.
uint32_t ExportPercent(uint64_t nPosition, uint64_t nStart, uint64_t nEnd);

// The rate a file is written at when its key frame carries no usable one: the
// rate playback assumes for such records too.
constexpr int32_t EXPORT_FALLBACK_FRAMES_PER_SECOND = 25;

// The frames per second a file is written at: the key frame's rate rounded
// up. A record that carries no usable rate (0, negative, not a number,
// absurdly high) gets EXPORT_FALLBACK_FRAMES_PER_SECOND, so the writer is
// never asked for a stream of no frames per second.
int32_t ExportFramesPerSecond(float fFramesPerSecond);

// The bit-rate list, index = the writer's bit-rate preset.
constexpr int BIT_RATE_COUNT = 6;
// "MAX", "2048K" .. "128K"; null out of range.
const wchar_t* BitRateText(int nIndex);
