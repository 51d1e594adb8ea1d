// Whether what DirectDraw or Direct3D presents into a child window reaches
// the screen on this platform. Under Wine it does not: a child window's
// device context has no X drawable there, so every present's copy to the
// screen fails and the user sees a blank window, while GDI drawing into the
// same window shows. Both programs ask once, when they make their video
// windows, and draw through GDI where the answer is no.
#pragma once

#include "afx/afx_windows.h"

// The environment variable that forces the answer: "1" presents into child
// windows, "0" draws through GDI. The tests of the DirectDraw and Direct3D
// paths set it to run those paths under Wine.
#define CHILD_PRESENTS_VARIABLE L"VIEWER_CHILD_PRESENTS"

// Decided at the first call and kept for the whole run.
BOOL ChildWindowPresentsShow();

// The rule itself, for tests: the variable's value (nullptr when unset) and
// whether the program runs under Wine.
BOOL DecideChildWindowPresents(LPCWSTR pszForced, BOOL bUnderWine);
