// The high-definition viewer's application object: one instance runs at a
// time. A second start hands its own executable's path to the running one,
// which opens it, and ends without a window.
#pragma once

#include "afx/cwinapp.h"

// WM_COPYDATA's buffer: a whole Windows path with its terminator.
constexpr DWORD HD_COPYDATA_PATH_BYTES = 520;
// The running instance flashes this many times when it takes a path.
constexpr int HD_HANDOVER_FLASHES = 3;
constexpr DWORD HD_HANDOVER_FLASH_MS = 200;

class CTessalyApp : public CWinApp
{
public:
    CTessalyApp();

    // Always FALSE: the program ends when the main window (or the hand-over)
    // does.
    BOOL InitInstance() override;

private:
    void HandOver(HWND hRunning);
};

extern CTessalyApp theApp;
