/*
 * Wraps a brush handle no object owns; null stays null.
 */
#include "afx/cbrush.h"

#include "afx/afx_thread_state.h"

CBrush* CBrush::FromHandle(HBRUSH hBrush)
{
    return AfxTempBrush(hBrush);
}
