// MS Video 1 coded in horizontal strips at once, one coder each. The format
// codes its blocks one after another from the bottom block row up, so the
// strips' codes laid one after another, bottom strip first and only the last
// end code kept, are the whole picture's.
//
// The coding threads are started once, at Open, and wait between pictures:
// under Wine a thread's start and end pass every loaded DLL's thread
// notifications under the loader's lock, which costs as much as a strip's
// coding when it is paid for every picture. A picture has more strips than
// threads, taken by whichever thread is free, so a strip of more detail does
// not hold up the picture while the other threads wait.
#pragma once

#include "media/compressor/video1_coder.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct AVFrame;

class CVideo1Strips
{
public:
    CVideo1Strips() = default;
    ~CVideo1Strips() { Close(); }
    CVideo1Strips(const CVideo1Strips&) = delete;
    CVideo1Strips& operator=(const CVideo1Strips&) = delete;

    // nThreads counts the caller's own thread, which codes strips too; the
    // strips are cut so that every one has at least kMinBlockRows.
    bool Open(int nWidth, int nHeight, int nThreads);
    // Codes the RGB 5:5:5 picture (top row first, in a buffer of its own);
    // returns the bytes written or -1. *pbKey: every block was coded without
    // reference to the last picture.
    int Encode(const AVFrame* pPicture, bool bKey, uint8_t* pOutput, size_t nCapacity, bool* pbKey);
    // Stops the coding threads, waiting kStopBoundMs for them. One still
    // running then (a close from the loader's notifications, which the
    // threads' own end waits for) is never terminated: it is named in the
    // debug output, counted, keeps what it codes with, and keeps this module
    // loaded under its code.
    void Close();

    size_t StripCount() const { return m_pShared ? m_pShared->vStrips.size() : 0; }
    size_t ThreadCount() const { return m_vThreads.size() + 1; }

    // The coding threads worth the cores a machine has: the export's own
    // thread draws and decodes between pictures, when these threads rest.
    static int ThreadsForThisMachine();

private:
    // Fewer block rows a strip than this cost more in the strip's own
    // start-up and end code than its coding at once saves.
    static constexpr int kMinBlockRows = 8;
    static constexpr int kMaxThreads = 8;
    // Strips a thread: enough for the threads to even out strips of
    // different detail.
    static constexpr int kStripsPerThread = 3;
    // A stopped thread is at its wait between pictures and ends at once.
    static constexpr DWORD kStopBoundMs = 5000;

    struct Strip
    {
        CVideo1Coder coder;
        std::vector<uint8_t> vCode; // the strip's code of the present picture
        size_t nBytes = 0;          // 0: the coding failed
        bool bKey = false;
        int nFirstRow = 0;
        int nRows = 0;
    };
    // What the coding threads use: each holds it, so that a thread left
    // running never codes with freed memory.
    struct Shared
    {
        std::vector<Strip> vStrips;
        // The picture in hand, set under mutex before a round starts and
        // read by the threads only within the round.
        const AVFrame* pPicture = nullptr;
        bool bKey = false;
        std::atomic<size_t> nNextStrip {0};
        std::mutex mutex;
        std::condition_variable cvStart; // a new round, or the stop
        std::condition_variable cvDone;  // the last thread of a round is done
        uint64_t nRound = 0;             // under mutex
        size_t nThreadsBusy = 0;         // under mutex
        bool bStop = false;              // under mutex
    };
    static void EncodeStrip(Strip& strip, const AVFrame* pPicture, bool bKey);
    // Codes strips until none of the present picture is left.
    static void TakeStrips(Shared& shared);
    static unsigned __stdcall ThreadMain(void* pParam);

    std::shared_ptr<Shared> m_pShared;
    std::vector<HANDLE> m_vThreads;
};
