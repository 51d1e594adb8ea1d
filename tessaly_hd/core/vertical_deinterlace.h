// The deinterlacer of the high-definition viewer: every second row of a plane
// is replaced by a vertical 5-tap filter (-1, 4, 2, 4, -1) / 8 over the rows
// around it, which blends the two fields of an interlaced picture into one.
// The even rows are kept.
#pragma once

#include <cstdint>

// Filters nHeight rows of nWidth bytes from pSource into pDestination, which
// must not overlap it: the filter reads the original rows on both sides of
// the one it writes; beyond the top and bottom the outermost row stands in.
// False when a pointer is missing or a dimension is not positive and even.
bool DeinterlacePlane(const uint8_t* pSource, int nSourceStride, uint8_t* pDestination, int nDestinationStride,
                      int nWidth, int nHeight);
