// A drawing context for flicker-free painting: drawing goes into an
// off-screen bitmap covering an area of the target, and the destructor copies
// it to the target in one blit. The same logical coordinates draw at the same
// places as on the target. A printer context has no screen to flicker and is
// drawn on directly.
#pragma once

#include "afx/cbitmap.h"
#include "afx/cdc.h"

namespace cutommem
{

class CMemDC : public CDC
{
public:
    // pRect null covers the target's clipping box. bCopyBackground starts
    // from the target's content of the area, else from its background colour.
    CMemDC(CDC* pDC, const RECT* pRect = nullptr, BOOL bCopyBackground = FALSE);
    ~CMemDC() override;

private:
    CBitmap m_bmpMem;
    CBitmap* m_pOldBitmap = nullptr;
    CDC* m_pTargetDC;
    RECT m_rcArea {};
    BOOL m_bOffscreen;
};

} // namespace cutommem
