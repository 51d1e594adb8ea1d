// The running program's own file: a self-playing backup reads itself.
#pragma once

#include "afx/cstring.h"

// The full path of the running executable; empty when it cannot be had.
CString AfxGetModuleFileName();

// The path by which the program opens its own file: strModulePath when it
// fits a buffer of MAX_PATH characters with its terminator, empty when longer
// (cut to such a buffer, it would name some other file).
CString AfxOwnFilePath(const CString& strModulePath);
