// Which threads of a test program have started running their own code.
//
// Under Wine, a process that ends while one of its threads is still being set
// up (created, but not yet past its start) can die of a segmentation fault in
// that thread, after every test passed. GoogleTest starts such threads itself:
// the first SCOPED_TRACE or failure on a thread starts a watcher for it, and a
// test of a millisecond ends before that watcher has run. The test programs'
// main therefore waits for every thread to have started before it returns.
#pragma once

#include <windows.h>

// True once every other thread of this process is past its start (a thread
// that is ending counts once it is gone); false when one still was not after
// dwLimitMs.
bool WaitForThreadsToStart(DWORD dwLimitMs);
