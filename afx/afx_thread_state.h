// Per-thread state of the window layer: the message being handled (what
// Default() passes on), the object whose window this thread is creating, the
// depth of running message loops, and the temporary wrappers handed out for
// handles that no object owns.
//
// Temporary wrappers are keyed by handle, so a thread that asks again and again
// for the same few handles (a drawing thread selecting its fonts) holds a
// bounded number of them. They are freed when the outermost message loop of
// the thread goes idle, or when the thread ends: a pointer to one is good only
// for the message being handled.
#pragma once

#include "afx/afx_windows.h"

#include <memory>

class CWnd;
class CScrollBar;
class CDC;
class CGdiObject;
class CBitmap;
class CFont;
class CBrush;
class CPen;

struct AfxTempObjects;

struct AfxThreadState
{
    AfxThreadState();
    ~AfxThreadState();
    AfxThreadState(const AfxThreadState&) = delete;
    AfxThreadState& operator=(const AfxThreadState&) = delete;

    MSG current {};
    CWnd* pCreating = nullptr;
    // Set while a dialog is being created: a dialog is attached by the dialog
    // procedure, any other window by the window procedure.
    bool bCreatingDialog = false;
    int nLoopDepth = 0;
    std::unique_ptr<AfxTempObjects> pTemps;
};

AfxThreadState& AfxGetThreadState();

CWnd* AfxTempWnd(HWND hWnd);
CScrollBar* AfxTempScrollBar(HWND hWnd);
CDC* AfxTempDC(HDC hDC);
CGdiObject* AfxTempGdiObject(HGDIOBJ hObject);
CBitmap* AfxTempBitmap(HBITMAP hBitmap);
CFont* AfxTempFont(HFONT hFont);
CBrush* AfxTempBrush(HBRUSH hBrush);
CPen* AfxTempPen(HPEN hPen);

// Frees this thread's temporary wrappers; the handles themselves stay.
void AfxDeleteTempObjects();
