// The progress lists of both programs' AVI export dialogs: a line appended at
// the end and selected, and the list's horizontal extent kept at the widest
// line so far, so that its scroll bar reaches the end of any line.
#pragma once

#include "afx/clistbox.h"
#include "afx/cstring.h"

// nWidest: the widest line measured so far in this list, in pixels; grows.
void AppendProgressLine(CListBox& list, const CString& strText, int& nWidest);
