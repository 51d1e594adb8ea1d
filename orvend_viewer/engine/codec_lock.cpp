/*
 * Defines g_CodecLock, one critical section shared program-wide.
 */
#include "orvend_viewer/engine/codec_lock.h"

CCriticalSection g_CodecLock;
