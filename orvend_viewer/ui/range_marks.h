// The start and end marks of the export range, and the range the Make AVI
// button hands to the export from the marks and the two check boxes.
#pragma once

#include <cstdint>
#include <string>

#include "shared/core/recorder_time.h"

// Which clock a mark's time text is read on.
enum MARK_CLOCK
{
    MARK_CLOCK_NONE,     // the empty text
    MARK_CLOCK_RECORDER, // SecondsToDateTime: the recorder's own clock, no zone shift
    MARK_CLOCK_LOCAL,    // seconds since 1970 in the computer's local time zone
};

// What a click on the start or end time reads.
struct MARK_SOURCE
{
    bool bReaderOpen;     // m_pFrameCtrl exists
    bool bRun;            // m_bRun
    bool bChannelModel;   // m_bChannelModel
    int nDeviceType;      // m_nDeviceType
    int32_t nCurrentTime; // ring model: m_nCurrentTime
    uint64_t nCurrentPos; // ring model: m_nCurrentPos
    int32_t nShownTime;   // per-channel model: the display control's m_nShownTime; 0: no time to show
    uint64_t nShownPos;   // per-channel model: the display control's m_nShownPos
};

struct MARK_DECISION
{
    bool bSet;         // false: the click does nothing
    MARK_CLOCK nClock; // how to read nTime
    int32_t nTime;     // the picture's time
    uint64_t nMark;    // the value for m_nStartMark or m_nEndMark (0 means "no mark"); the
                       // whole file position, so a mark beyond 4 GiB keeps its place
};

MARK_DECISION DecideMark(const MARK_SOURCE& source);

// The mark's text: "%04d/%02d/%02d %02d:%02d:%02d". localFields are the
// computer's local calendar fields of nTime, used only for MARK_CLOCK_LOCAL
// (all zero when the conversion failed); the recorder clock is converted here.
std::wstring MarkText(MARK_CLOCK nClock, int32_t nTime, const RECORDER_TIME& localFields);

// The Make AVI button's range.
struct EXPORT_RANGE
{
    bool bValid;     // false: show kInvalidRangeMessage and export nothing
    uint64_t nStart; // start offset for the export dialog
    uint64_t nEnd;   // end offset
};

// bFromDataStart and bToDataEnd are the two check boxes, which stand in for
// a missing mark. The range must not be empty or inverted, whichever way its
// ends were chosen: the export would read nothing.
EXPORT_RANGE DecideExportRange(bool bFromDataStart, bool bToDataEnd, uint64_t nStartMark, uint64_t nEndMark,
                               uint64_t nRangeStart, uint64_t nRangeEnd);

// The program's own text, cut short as it always was.
constexpr const wchar_t* kInvalidRangeMessage = L"Time value is invalid.\nPlease re-confirm the";
