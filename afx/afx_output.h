// Message boxes and debug-output lines of the whole program pass through here,
// so a test can take them instead of the platform: it then asserts on the exact
// texts, and no test ever waits on a modal box.
#pragma once

#include "afx/afx_windows.h"

class CAfxOutputSink
{
public:
    virtual ~CAfxOutputSink() = default;
    // Returns what the box would have returned (IDOK, IDCANCEL, ...).
    virtual int OnMessageBox(LPCWSTR pszText, UINT nType) = 0;
    // Called on whatever thread wrote the line.
    virtual void OnDebugString(LPCWSTR pszText) = 0;
};

// Installs a sink in place of the platform; nullptr gives the platform back.
// Returns the sink that was installed before.
CAfxOutputSink* AfxSetOutputSink(CAfxOutputSink* pSink);

int AfxMessageBox(LPCWSTR pszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The text is the program's string resource nIDPrompt; a missing string gives
// a box with an empty text.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));

// One debug-output line, passed on unchanged (most texts end in a line feed
// of their own).
void AfxOutputDebugString(LPCWSTR pszText);

// A box with a caption of its own and its owner window (nullptr: the active
// window), through the same sink; the sink sees its text and type.
int AfxMessageBox(HWND hOwner, LPCWSTR pszText, LPCWSTR pszCaption, UINT nType);

// printf-style debug output, with the C runtime's wide rules.
void AfxTrace(LPCWSTR pszFormat, ...);
