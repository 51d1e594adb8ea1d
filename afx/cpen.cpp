/*
 * Wraps a pen handle in a temporary CPen object made by AfxTempPen.
 */
#include "afx/cpen.h"

#include "afx/afx_thread_state.h"

CPen* CPen::FromHandle(HPEN hPen)
{
    return AfxTempPen(hPen);
}
