// Worker threads that decode the video frames of different channels at the
// same time and give the results back in the order the frames came in. The
// channels' decoders are independent of each other, but each one needs its
// own stream in order: a channel's frames are decoded one at a time, oldest
// first, so every decoder sees its stream as a single thread would feed it.
//
// Threads and ownership: one dispatcher thread fills free jobs, submits them
// and takes them back, oldest first, once done; the workers run the decode
// function. A job belongs to the dispatcher while it is free, being filled or
// done, and to one worker while that worker decodes it. The job slots change
// only while no worker runs.
//
// Pixel buffers are fewer than jobs: a picture of the largest size takes
// megabytes, a frame's record only its payload. A job holds a buffer from the
// pool only while it makes a picture (TakeBuffer); a sound frame or a frame
// that is not decoded holds none, so such frames never keep a picture's
// room from a frame that needs it. The pool is the dispatcher's alone.
#pragma once

#include "afx/afx_windows.h"
#include "afx/cwinthread.h"
#include "orvend_viewer/engine/frame_records.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// One frame on its way through a worker, with the picture made from it.
struct DECODE_JOB
{
    // The frame as read: header and padded payload, then zeroed slack for
    // the decoders' bitstream readers.
    std::unique_ptr<uint8_t[]> pRecord;
    uint32_t nRecordCapacity = 0;
    int nPayloadLength = 0;
    int nChannel = 0;
    // The frame ring's generation when the frame was taken: a ring reset
    // since then makes the job stale.
    uint32_t nGeneration = 0;
    int32_t nShownWidth = 0;
    int32_t nShownHeight = 0;
    // The picture. Its pixels, while the job holds a buffer from the pool,
    // are as large as a picture ring slot's: the dispatcher may trade them
    // for a slot's. Null while the job holds none.
    PICTURE_INFO picture {};
    // A sound frame: its record goes to the picture ring as it is, no worker
    // touches it and it holds no pixel buffer.
    bool bSound = false;
    // Set by the decode (or at once for a job that needs none): a picture to publish.
    bool bPicture = false;

    // Room for nBytes of record and the slack; grows only, so a backup's
    // frames stop allocating once the largest has been seen. False when
    // memory ran out.
    bool ReserveRecord(uint32_t nBytes);
};

class CDecodeWorkers
{
public:
    // Returns whether the job gave a picture to publish.
    using DECODE_FN = std::function<bool(DECODE_JOB&)>;

    CDecodeWorkers() = default;
    ~CDecodeWorkers();
    CDecodeWorkers(const CDecodeWorkers&) = delete;
    CDecodeWorkers& operator=(const CDecodeWorkers&) = delete;

    // Only while no worker runs. nJobs slots and a pool of up to nBuffers
    // pixel buffers of nPictureBytes each (allocated with new[], as the
    // picture ring's are, since the dispatcher trades them). Returns how many
    // buffers could be made; 0, with no jobs, when the slots could not be.
    int CreateJobs(int nJobs, int nBuffers, uint32_t nPictureBytes);
    void FreeJobs();
    int GetJobCount() const { return static_cast<int>(m_jobs.size()); }
    // Dispatcher, or while no worker runs: the pool's buffers no job holds.
    int GetFreeBufferCount() const { return static_cast<int>(m_freeBuffers.size()); }

    // Starts nWorkers threads (at least one job slot must exist). Returns the
    // number started; when none could be, nothing runs.
    int Start(int nWorkers, DECODE_FN decode);
    // Abort, wake every worker, join them (bounded, as the playback threads
    // are), and forget every job in flight. Safe when nothing runs. Returns
    // how many workers had to be left running (counted in *pnLeft too); they
    // stay, with every job, until a later stop sees them end.
    int Stop(std::atomic<uint32_t>* pnLeft = nullptr);
    int GetWorkerCount() const { return static_cast<int>(m_workers.size()); }

    // Dispatcher: the next slot to fill, or null while every slot is in flight.
    DECODE_JOB* FreeJob();
    // Dispatcher: a buffer from the pool for the job that FreeJob gave, in
    // its picture's pixels; false while the pool is empty. The job gives it
    // back (or the buffer it was traded for) when it is retired.
    bool TakeBuffer(DECODE_JOB& job);
    // Dispatcher: the slot FreeJob gave goes in flight, to the workers when
    // bDecode, else done at once (its bPicture as the dispatcher set it).
    void Submit(bool bDecode);
    // Dispatcher: the oldest job in flight once it is done; null when none is
    // in flight or the oldest is not done yet.
    DECODE_JOB* OldestDone();
    // Dispatcher: the oldest job, done, leaves the flight, its slot is free
    // and the buffer it holds goes back to the pool.
    void Retire();
    // Dispatcher: waits up to dwMilliseconds for the oldest job to be done.
    void WaitForOldest(DWORD dwMilliseconds);

    // Any thread: jobs submitted and not yet retired. A job counts from
    // before its frame leaves the frame ring until after its picture is in
    // the picture ring.
    int InFlight() const { return m_nInFlight.load(); }
    // Any thread, for a report of where playback stands: the jobs in flight by state.
    struct JOB_COUNTS
    {
        int nQueued;
        int nDecoding;
        int nDone;
    };
    JOB_COUNTS CountJobs() const;

private:
    enum JOB_STATE
    {
        JOB_QUEUED,
        JOB_DECODING,
        JOB_DONE,
    };

    static UINT __cdecl WorkerProc(LPVOID pParam);
    void WorkerLoop();
    // Under m_lock: the oldest queued job whose channel has no older job
    // queued or decoding; -1 when none.
    int PickJob() const;
    int SlotAt(int nAge) const { return (m_nHead + nAge) % static_cast<int>(m_jobs.size()); }
    // The job's buffer, if it holds one, back to the pool.
    void GiveBack(DECODE_JOB& job);

    std::vector<std::unique_ptr<DECODE_JOB>> m_jobs;
    std::vector<uint8_t*> m_freeBuffers; // the pool: buffers no job holds
    std::vector<JOB_STATE> m_state;      // under m_lock, for the jobs in flight
    int m_nHead = 0;                     // oldest job in flight; dispatcher writes, under m_lock
    int m_nCount = 0;                    // jobs in flight, under m_lock
    std::atomic<int> m_nInFlight {0};
    bool m_bAbort = false; // under m_lock
    mutable std::mutex m_lock;
    std::condition_variable m_workReady; // a job was queued, or a channel became free, or abort
    std::condition_variable m_jobDone;
    DECODE_FN m_decode;
    std::vector<CWinThread*> m_workers;
};
