// Smaller decisions of the main window: which keys it swallows, the start
// path on its command line, the version caption, what a single-view report
// means, the sliders' values, and which commands must wait for a running
// export.
#pragma once

#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// Keys

enum KEY_MESSAGE
{
    KEY_MESSAGE_DOWN,     // WM_KEYDOWN
    KEY_MESSAGE_UP,       // WM_KEYUP
    KEY_MESSAGE_SYS_DOWN, // WM_SYSKEYDOWN
    KEY_MESSAGE_OTHER,
};

// True for Esc, Enter, Delete and Ctrl+Break going down or up, and Alt+F4:
// the dialog manager would turn them into commands that close the window.
bool IsSwallowedKey(KEY_MESSAGE nMessage, uint32_t nVirtualKey);

// ---------------------------------------------------------------------------
// Command line

// The start path in the command-line tail. Windows quotes a path that holds a
// space, so a tail that is one quoted path (blanks after it aside) is taken
// without its quotes; any other tail is the path as it stands, as the
// recorder's management software passes a folder unquoted.
std::wstring StartPathFromCommandLine(const std::wstring& strTail);

// ---------------------------------------------------------------------------
// Version caption

// "%d.%d.%d.%d" of the fixed file version's two 32-bit halves.
std::wstring FormatFileVersion(uint32_t nVersionMS, uint32_t nVersionLS);
// "Ver %s".
std::wstring FormatVersionCaption(const std::wstring& strVersion);

// ---------------------------------------------------------------------------
// Single view report (WM_SINGLE_VIEW)

enum SINGLE_VIEW_CHANGE
{
    SINGLE_VIEW_GRID,    // -1: indicators cleared, audio silenced, decoders wait for a key frame
    SINGLE_VIEW_CHANNEL, // 0..19: that channel's indicator checked
    SINGLE_VIEW_NONE,    // anything else: only m_nSingleChannel takes the value
};

SINGLE_VIEW_CHANGE ClassifySingleView(int32_t nChannel);

// ---------------------------------------------------------------------------
// Sliders

// The reader offset a position-slider drag seeks to. The slider's message
// carries only the low 32 bits of its position (nReported); the control
// itself holds all 64 (nControlPos), but it may have moved on since it
// posted the message. The target is the position with the reported low bits
// nearest to the control's, so a backup beyond 4 GiB seeks where the thumb
// is, and a message that crossed a 4 GiB boundary behind a quick drag is not
// thrown 4 GiB off. Frame records start on 32-byte boundaries.
uint64_t SliderSeekTarget(uint64_t nControlPos, uint32_t nReported);

// What the release of a slider (WM_SLIDER_MOVED) does.
struct SLIDER_RELEASE
{
    bool bSnapToStart; // nothing to seek in: the position slider goes back to its start
    bool bResume;      // the position slider: playback resumes and resynchronises
};

// bReaderOpen is the main window's own reader: the per-channel model has it
// although the ring playback object is given none. Any release keeps the
// thumb where the operator left it while a backup is open.
SLIDER_RELEASE DecideSliderRelease(bool bReaderOpen, bool bPositionSlider);

// The waveOut volume for the volume slider's position: the same level on the
// left (low word) and right (high word) channel. A position outside the
// slider's 0..65535 counts as the nearer end, so it never spills into the
// other channel.
uint32_t VolumeFromSlider(int64_t nSliderPos);

// ---------------------------------------------------------------------------
// Commands during an export

enum MAIN_COMMAND
{
    MAIN_COMMAND_OPEN_FILE,   // the Open button
    MAIN_COMMAND_OPEN_LISTED, // WM_OPEN_BACKUP from the play list
    MAIN_COMMAND_PLAY_END,    // WM_PLAY_END
    MAIN_COMMAND_MAKE_AVI,    // a second Make AVI replaces the dialog
    MAIN_COMMAND_QUIT,        // Quit, Cancel, OK
    MAIN_COMMAND_PLAY_LIST,   // the play-list button
    MAIN_COMMAND_DIVISION,
    MAIN_COMMAND_MARK,
    MAIN_COMMAND_CAPTURE,
    MAIN_COMMAND_SOUND,
};

// The export runs on the user-interface thread and dispatches the window's
// messages between frames, so any command can arrive while its loop is on
// the stack. Those that close the backup or delete the export dialog would
// free that loop's objects under it: they do not run while it runs.
//
// What becomes of such a command:
// - the operator's own requests to open another backup (the Open button, a
//   double click in the play list) or to leave (Quit, Cancel, OK) are held
//   and carried out once the run has ended: the run finishes its files
//   first, and the request is not lost. Only the latest one is kept; a
//   later request replaces an earlier one, as a later click would have.
//   Running them at once would not do either: Quit's question and the file
//   dialog are modal, and the run would stand still under them.
// - an end-of-data report is dropped: the export stopped the playback it
//   reports on, and Play starts that playback again afterwards;
// - a second Make AVI is dropped: the dialog of the running export is on
//   screen, and a new one can be made once it has ended.
enum EXPORT_GUARD
{
    EXPORT_GUARD_RUN,  // carry the command out now
    EXPORT_GUARD_HOLD, // keep it, and carry it out when the run ends
    EXPORT_GUARD_DROP, // forget it
};
EXPORT_GUARD GuardDuringExport(MAIN_COMMAND nCommand, bool bExportRunning);

// Whether the command must not run now (held or dropped).
bool IsRefusedDuringExport(MAIN_COMMAND nCommand, bool bExportRunning);
