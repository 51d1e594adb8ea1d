// The running program's own file: a self-playing backup reads itself.
#pragma once

#include "afx/cstring.h"

// The full path of the running executable; empty when it cannot be had.
CString AfxGetModuleFileName();
