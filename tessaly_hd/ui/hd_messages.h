// Messages the high-definition viewer's windows post to its main window.
#pragma once

#include "afx/afx_windows.h"

// wParam: channel index. Double click on a tile of the layout.
constexpr UINT WM_TOGGLE_SINGLE = 2029;
// wParam: channel index, lParam 1. Left button pressed on a tile of the layout.
constexpr UINT WM_SELECT_CHANNEL = 2030;
