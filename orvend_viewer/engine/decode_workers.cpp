/*
 * Runs decode jobs on worker threads while one dispatcher fills the jobs and retires them in
 * arrival order. The jobs form a ring: m_nHead is the oldest in flight, m_nCount is how many are
 * in flight from it, and m_state marks each of those slots queued, decoding or done, all under
 * m_lock. A worker takes the oldest queued job whose channel has nothing older pending, decodes it
 * unlocked and marks it done. The dispatcher retires only a done head, so results leave in
 * submission order. Pixel buffers move between the pool and jobs only on the dispatcher's side.
 */
#include "orvend_viewer/engine/decode_workers.h"

#include "afx/afx_joinable_thread.h"
#include "orvend_viewer/engine/play_state.h"
#include "shared/core/backup_format.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

namespace
{

// Zeroed bytes behind every record: the decoders' bitstream readers may read
// this far past a payload's end.
constexpr uint32_t RECORD_SLACK = 64;
// An idle worker looks for work at least this often: a wake-up it missed
// costs a moment, never a stall.
constexpr auto WORKER_IDLE_WAIT = std::chrono::milliseconds(50);

} // namespace

bool DECODE_JOB::ReserveRecord(uint32_t nBytes)
{
    if (nBytes > FRAME_BUFFER_SIZE)
        return false;
    const uint32_t nNeeded = nBytes + RECORD_SLACK;
    // The buffer only grows. At capacity 2000, a 1000-byte record needs 1064 bytes and keeps the
    // buffer, while a 3000-byte one replaces it with 3064. On failure the old buffer is already
    // released and the capacity drops to 0.
    if (nNeeded > nRecordCapacity)
    {
        pRecord.reset(new (std::nothrow) uint8_t[nNeeded]);
        nRecordCapacity = pRecord ? nNeeded : 0;
        if (!pRecord)
            return false;
    }
    // Only the slack is zeroed, bytes nBytes to nBytes + 63; the record bytes are the caller's to
    // fill.
    std::memset(pRecord.get() + nBytes, 0, RECORD_SLACK);
    return true;
}

CDecodeWorkers::~CDecodeWorkers()
{
    Stop();
    FreeJobs();
}

int CDecodeWorkers::CreateJobs(int nJobs, int nBuffers, uint32_t nPictureBytes)
{
    // Earlier slots and buffers are freed first. A failed slot allocation frees the slots made so
    // far and returns 0 with no jobs.
    FreeJobs();
    for (int i = 0; i < nJobs; ++i)
    {
        std::unique_ptr<DECODE_JOB> pJob(new (std::nothrow) DECODE_JOB);
        if (!pJob)
        {
            FreeJobs();
            return 0;
        }
        InitPictureInfo(pJob->picture);
        pJob->picture.pPixels = nullptr;
        m_jobs.push_back(std::move(pJob));
        m_state.push_back(JOB_DONE);
    }
    m_freeBuffers.reserve(std::max(nBuffers, 0));
    for (int i = 0; i < nBuffers; ++i)
    {
        uint8_t* pBuffer = new (std::nothrow) uint8_t[nPictureBytes];
        if (!pBuffer)
            break;
        m_freeBuffers.push_back(pBuffer);
    }
    return GetFreeBufferCount();
}

void CDecodeWorkers::FreeJobs()
{
    for (std::unique_ptr<DECODE_JOB>& pJob : m_jobs)
        delete[] pJob->picture.pPixels;
    for (uint8_t* pBuffer : m_freeBuffers)
        delete[] pBuffer;
    m_freeBuffers.clear();
    m_jobs.clear();
    m_state.clear();
    m_nHead = m_nCount = 0;
    m_nInFlight = 0;
}

void CDecodeWorkers::GiveBack(DECODE_JOB& job)
{
    if (!job.picture.pPixels)
        return;
    m_freeBuffers.push_back(job.picture.pPixels);
    job.picture.pPixels = nullptr;
}

bool CDecodeWorkers::TakeBuffer(DECODE_JOB& job)
{
    if (job.picture.pPixels)
        return true;
    if (m_freeBuffers.empty())
        return false;
    job.picture.pPixels = m_freeBuffers.back();
    m_freeBuffers.pop_back();
    return true;
}

int CDecodeWorkers::Start(int nWorkers, DECODE_FN decode)
{
    // A worker left running by a stop still owns its job: none starts beside it.
    if (Stop() > 0 || m_jobs.empty() || nWorkers <= 0)
        return 0;
    m_decode = std::move(decode);
    {
        // The ring is reset under the lock before any worker exists, and the m_bAbort that the
        // last Stop left true is cleared.
        std::lock_guard<std::mutex> lock(m_lock);
        m_bAbort = false;
        m_nHead = m_nCount = 0;
        m_nInFlight = 0;
    }
    for (int i = 0; i < nWorkers; ++i)
    {
        // A thread that cannot be started ends the loop; those already started keep running, and
        // the count returned says how many.
        CWinThread* pThread = AfxBeginJoinableThread(WorkerProc, this);
        if (!pThread)
            break;
        m_workers.push_back(pThread);
    }
    return GetWorkerCount();
}

int CDecodeWorkers::Stop(std::atomic<uint32_t>* pnLeft)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bAbort = true;
    }
    m_workReady.notify_all();
    int nLeft = 0;
    for (CWinThread*& pThread : m_workers)
        if (!AfxEndJoinableThread(pThread, PLAYBACK_JOIN_BOUND_MS, L"CDecodeWorkers worker thread", pnLeft))
            ++nLeft;
    // A worker left running keeps its place, to be joined again by the next
    // stop, and the jobs it may still touch stay as they are.
    if (nLeft > 0)
        return nLeft;
    m_workers.clear();
    // The jobs forgotten here give their buffers back.
    for (std::unique_ptr<DECODE_JOB>& pJob : m_jobs)
        GiveBack(*pJob);
    std::lock_guard<std::mutex> lock(m_lock);
    m_nHead = m_nCount = 0;
    m_nInFlight = 0;
    return 0;
}

DECODE_JOB* CDecodeWorkers::FreeJob()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The slot m_nCount places past the head follows the newest in flight. With 5 slots, head 3
    // and 2 in flight, SlotAt(2) = (3 + 2) % 5 = 0.
    if (m_nCount >= GetJobCount())
        return nullptr;
    return m_jobs[SlotAt(m_nCount)].get();
}

void CDecodeWorkers::Submit(bool bDecode)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_nCount >= GetJobCount())
            return;
        // A job not to be decoded still enters the ring, already done, so it is retired in its
        // turn behind older jobs.
        m_state[SlotAt(m_nCount)] = bDecode ? JOB_QUEUED : JOB_DONE;
        ++m_nCount;
        ++m_nInFlight;
    }
    if (bDecode)
        m_workReady.notify_one();
}

DECODE_JOB* CDecodeWorkers::OldestDone()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_nCount == 0 || m_state[m_nHead] != JOB_DONE)
        return nullptr;
    return m_jobs[m_nHead].get();
}

void CDecodeWorkers::Retire()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_nCount == 0 || m_state[m_nHead] != JOB_DONE)
        return;
    GiveBack(*m_jobs[m_nHead]);
    m_nHead = SlotAt(1);
    --m_nCount;
    --m_nInFlight;
}

CDecodeWorkers::JOB_COUNTS CDecodeWorkers::CountJobs() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    JOB_COUNTS counts {0, 0, 0};
    for (int nAge = 0; nAge < m_nCount; ++nAge)
    {
        switch (m_state[SlotAt(nAge)])
        {
        case JOB_QUEUED:
            ++counts.nQueued;
            break;
        case JOB_DECODING:
            ++counts.nDecoding;
            break;
        default:
            ++counts.nDone;
            break;
        }
    }
    return counts;
}

void CDecodeWorkers::WaitForOldest(DWORD dwMilliseconds)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Returns on abort, once the oldest job in flight is done, or after the timeout. The predicate
    // keeps a spurious wake-up from ending the wait early.
    m_jobDone.wait_for(lock, std::chrono::milliseconds(dwMilliseconds),
                       [this] { return m_bAbort || (m_nCount > 0 && m_state[m_nHead] == JOB_DONE); });
}

int CDecodeWorkers::PickJob() const
{
    // bBusy marks each channel with an older job still queued or decoding, so a channel's jobs run
    // one at a time, oldest first. With ch1 decoding, then ch1 queued, then ch2 queued, the ch2
    // job is picked. A job whose channel is outside 0 to MAX_CHANNELS - 1 is never held back and
    // holds nothing back.
    bool bBusy[MAX_CHANNELS] = {};
    for (int nAge = 0; nAge < m_nCount; ++nAge)
    {
        const int nSlot = SlotAt(nAge);
        const JOB_STATE state = m_state[nSlot];
        if (state == JOB_DONE)
            continue;
        const int nChannel = m_jobs[nSlot]->nChannel;
        const bool bInRange = nChannel >= 0 && nChannel < MAX_CHANNELS;
        if (state == JOB_QUEUED && !(bInRange && bBusy[nChannel]))
            return nSlot;
        if (bInRange)
            bBusy[nChannel] = true;
    }
    return -1;
}

UINT CDecodeWorkers::WorkerProc(LPVOID pParam)
{
    static_cast<CDecodeWorkers*>(pParam)->WorkerLoop();
    return 1;
}

void CDecodeWorkers::WorkerLoop()
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_bAbort)
    {
        const int nSlot = PickJob();
        if (nSlot < 0)
        {
            m_workReady.wait_for(lock, WORKER_IDLE_WAIT);
            continue;
        }
        // Marked decoding before the unlock, so no other worker picks this slot and PickJob holds
        // back the channel's later jobs.
        m_state[nSlot] = JOB_DECODING;
        DECODE_JOB& job = *m_jobs[nSlot];
        lock.unlock();
        // No exception may leave a thread's entry; a job that throws gives no picture.
        bool bPicture = false;
        try
        {
            bPicture = m_decode(job);
        }
        catch (...)
        {
            bPicture = false;
        }
        lock.lock();
        job.bPicture = bPicture;
        m_state[nSlot] = JOB_DONE;
        // The channel's next job, if one is queued, may be taken now; the
        // dispatcher may be waiting for this one.
        m_workReady.notify_one();
        m_jobDone.notify_one();
    }
}
