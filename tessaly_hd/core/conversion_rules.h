// The conversion dialog's decisions, free of Windows headers: the two lists
// of seconds the operator picks the range from and the text of their entries,
// which channels may be converted together, the names of the files, where a
// repeated run may begin reading again, what the reader thread does with each
// frame it reads, the progress shown and the texts of the writer's errors.
// The dialog (tessaly_hd/avi_export/incoding.cpp) applies the answers.
#pragma once

#include "shared/core/recorder_time.h"

#include <cstdint>
#include <string>

// At most this many channels are converted at once: each has a worker thread
// decoding and encoding full pictures.
constexpr int MAX_EXPORT_CHANNELS = 4;
// The dialog's channel boxes; the reader's channels are 0-based below this.
constexpr int EXPORT_CHANNEL_BOXES = 16;

// ---------------------------------------------------------------------------
// Time lists

// Both lists hold one entry a second from the first to the last key frame.
// A combo box of more entries than this takes longer to fill than an operator
// waits, so a longer backup is listed in coarser steps (the first and the
// last second always among them): one day at one second.
constexpr uint32_t CONVERSION_TIME_LIST_LIMIT = 86401;

struct TIME_LIST
{
    uint32_t nFirst;
    uint32_t nLast;
    uint32_t nStep;  // seconds between entries (the last entry is nLast whatever the step)
    uint32_t nCount; // 0: the lists stay empty
};

// The lists of a backup whose key frames run from nFirst to nLast. Empty when
// either is 0 (no key frame was found), when the clock runs backward (nLast
// before nFirst) or when a time lies beyond what the calendar text can show.
TIME_LIST ConversionTimeList(uint32_t nFirst, uint32_t nLast);
// The second of entry nIndex (below nCount).
uint32_t ConversionTimeAt(const TIME_LIST& list, uint32_t nIndex);

// "%04d/%02d/%02d %02d:%02d:%02d" of a recorder second.
std::wstring ConversionTimeText(uint32_t nSeconds);
// The recorder second of such a text: date and time split at the first blank,
// the date at '/', the time at ':', fields that are no number counting as 0.
// False for a text that names no calendar moment (an empty one included).
bool ParseConversionTime(const std::wstring& text, uint32_t& nSeconds);

// The range START runs: both texts parsed and the start before the end. An
// empty text (no entry selected) is no range.
struct TIME_RANGE
{
    bool bValid;
    uint32_t nStart;
    uint32_t nEnd;
    uint32_t nDuration; // nEnd - nStart when valid
};
TIME_RANGE ParseConversionRange(const std::wstring& startText, const std::wstring& endText);

// ---------------------------------------------------------------------------
// Channels

enum CHANNEL_SELECTION
{
    CHANNEL_SELECTION_OK,
    CHANNEL_SELECTION_NONE,     // " Did not select channel "
    CHANNEL_SELECTION_TOO_MANY, // more than MAX_EXPORT_CHANNELS
};
int CountExportChannels(uint32_t nMask);
CHANNEL_SELECTION CheckChannelSelection(uint32_t nMask);

// ---------------------------------------------------------------------------
// File names

// The longest file name the system takes, terminator excluded.
constexpr size_t CONVERSION_MAX_PATH_CHARS = 259;
// A channel's part numbers are counted in a file name; its pattern is
// accepted only when a part number of this many digits still fits.
constexpr size_t CONVERSION_PART_DIGITS = 5;

// The part of a file name a worker fills with the part number 1, 2, ...: the
// last one of the pattern.
constexpr wchar_t CONVERSION_PART_FIELD[] = L"%d";

// "<folder>\<title>_ch<nn>_<YYYYMMDD>_<hhmmss>_%d.avi": the file-name pattern
// of channel nChannel (1..16) and a run started at `moment` (the computer's
// local date and time; the weekday is not read). Folder and title are copied in as text, never
// read as a format, so a '%' in them stays a character of the name; the
// worker replaces the last "%d" as text too. False, with nothing written,
// when a name of the pattern with a CONVERSION_PART_DIGITS-digit part number
// would pass CONVERSION_MAX_PATH_CHARS.
bool ConversionFilePattern(const std::wstring& folder, const std::wstring& title, int32_t nChannel,
                           const RECORDER_TIME& moment, std::wstring& pattern);

// ---------------------------------------------------------------------------
// Resuming a repeated run

// What a finished or stopped run leaves for the next START: the file position
// of the header of its first frame at or after its start time, and the range
// and channels it was found for.
struct RESUME_POINT
{
    uint64_t nPosition; // 0 = none
    uint32_t nStartTime;
    uint32_t nChannelMask;
};

// Where the next run may begin reading: the resume point's position when it
// has one and the run asks for the same start second and the same channels,
// else 0 (from the data start). With other channels the frames of a newly
// chosen channel before the position, its key frame among them, would be lost.
uint64_t ResumePositionFor(const RESUME_POINT& previous, uint32_t nStartTime, uint32_t nChannelMask);

// ---------------------------------------------------------------------------
// The reader thread's frames

// Slot types handed to a worker.
constexpr int32_t EXPORT_SLOT_I = 0;
constexpr int32_t EXPORT_SLOT_P = 1;
constexpr int32_t EXPORT_SLOT_AUDIO = 2;

struct READ_FRAME
{
    uint32_t nChannel;
    uint32_t nTime;
    int32_t nFrameType;
    uint32_t nDataLength;   // payload bytes in use, as the header claims
    uint32_t nPaddedLength; // payload bytes actually read
};

struct READ_RUN
{
    uint32_t nChannelMask; // the channels whose workers still run
    uint32_t nStartTime;
    uint32_t nEndTime;
    bool bResumeKnown;     // the run began at a resume position, or has found its own
    bool bAudio;           // "In Audio" was ticked
    uint32_t nSlotPayload; // payload bytes a worker's slot holds
};

enum READ_ACTION
{
    READ_SKIP,    // not handed to any worker
    READ_HAND,    // copied into the channel's worker's ring
    READ_END_RUN, // the reader has read far enough
};

struct READ_DECISION
{
    READ_ACTION nAction;
    int32_t nSlotType; // with READ_HAND
    bool bResumeHere;  // the header of this frame is the run's resume position
};

// The reader reads two seconds past the end so that every worker meets a
// frame later than the end and closes its file.
constexpr uint32_t EXPORT_READ_PAST_END = 2;

// One frame read in a run: channels not converted, frames before the start
// (until a resume position is known), audio without "In Audio", frame types
// that are no frame and payloads that claim more than was read or than a slot
// holds are skipped; a chosen channel's frame later than end + 2 ends the run.
READ_DECISION DecideReadFrame(const READ_FRAME& frame, const READ_RUN& run);

// ---------------------------------------------------------------------------
// Progress and settings

// (nTime - nStart) / nDuration in percent, the differences as unsigned 32-bit
// values, 100 or more counting as 100; 100 for an empty duration.
float ConversionPercent(uint32_t nTime, uint32_t nStart, uint32_t nDuration);
// "%.2f%%": 37.5 shows "37.50%".
std::wstring ConversionPercentText(float fPercent);

struct EXPORT_RESOLUTION
{
    int32_t nWidth;
    int32_t nHeight;
};
// The resolution list's entries "DEFAULT", "FULL HD", "HD", "4CIF", "CIF";
// DEFAULT (0 x 0: the decoded size) for index 0 and for no selection.
constexpr int EXPORT_RESOLUTION_COUNT = 5;
const wchar_t* ExportResolutionName(int nIndex);
EXPORT_RESOLUTION ExportResolution(int nIndex);

// The codec list's entries; index 1 is xvid, every other MS Video 1.
constexpr int EXPORT_CODEC_COUNT = 2;
const wchar_t* ExportCodecName(int nIndex);
uint32_t ExportCodecFourcc(int nIndex);

// The message box text of a writer's error code: 1 to 3 their own texts,
// 4 to 9 one text with the code; empty (no box) for any other code.
std::wstring ConversionErrorText(int32_t nCode);
