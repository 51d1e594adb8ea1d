// The one-handle ownership both the device-context and the GDI-object
// wrappers share: a wrapper holds at most one handle at a time.
#pragma once

#include "afx/afx_windows.h"

// Stores hNew in rSlot; FALSE for a null handle or when the slot is taken.
template <class HANDLE_TYPE> BOOL AfxAttachHandle(HANDLE_TYPE& rSlot, HANDLE_TYPE hNew)
{
    if (!hNew || rSlot)
        return FALSE;
    rSlot = hNew;
    return TRUE;
}

// Empties the slot and hands its handle back.
template <class HANDLE_TYPE> HANDLE_TYPE AfxDetachHandle(HANDLE_TYPE& rSlot)
{
    HANDLE_TYPE hOld = rSlot;
    rSlot = nullptr;
    return hOld;
}
