// The high-definition viewer's application object: one instance runs at a
// time. A second start hands its own executable's path to the running one,
// which opens it, and ends without a window; one that cannot hand over (the
// running one shows no window, or does not answer) runs a viewer of its own.
#pragma once

#include "afx/cwinapp.h"

// WM_COPYDATA's buffer: a whole Windows path with its terminator.
constexpr DWORD HD_COPYDATA_PATH_BYTES = 520;
// The running instance flashes this many times when it takes a path.
constexpr int HD_HANDOVER_FLASHES = 3;
constexpr DWORD HD_HANDOVER_FLASH_MS = 200;
// The hand-over waits this long for the running instance to answer: its
// handler opens the backup (seconds on a loaded machine), and a password
// dialog or a box it raises answers sent messages meanwhile.
constexpr UINT HD_HANDOVER_SEND_MS = 10000;

// What became of a hand-over.
enum HD_HANDOVER
{
    HD_HANDED_OVER,
    HD_HANDOVER_NO_WINDOW, // the window went away before it took the path
    HD_HANDOVER_NO_ANSWER, // the running instance does not answer
};

class CTessalyApp : public CWinApp
{
public:
    CTessalyApp();

    // Always FALSE: the program ends when the main window (or the hand-over)
    // does.
    BOOL InitInstance() override;

private:
    HD_HANDOVER HandOver(HWND hRunning);
};

extern CTessalyApp theApp;
