// The process-wide lock around opening and closing video decoders: the
// decoders of twenty channels are opened and closed from several threads.
#pragma once

#include "afx/ccritical_section.h"

extern CCriticalSection g_CodecLock;
