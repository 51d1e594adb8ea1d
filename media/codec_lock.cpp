/*
 * Holds the single lock shared across the process for opening and closing decoders.
 */
#include "media/codec_lock.h"

CCriticalSection g_CodecLock;
