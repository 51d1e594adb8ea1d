// A high-definition channel's decisions: which frames are shed, when the
// decoder is helped over a frame, how long a picture waits, what size a
// full-size picture gets, and its slot ring's hand-over between two threads.
#include "shared/core/backup_format.h"
#include "tessaly_hd/core/channel_rules.h"
#include "tessaly_hd/core/frame_queue.h"
#include "tessaly_hd/core/hd_records.h"
#include "tessaly_hd/core/play_mode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{

constexpr uint32_t PLAIN_CODE = 3016; // a recorder without the skip rules

// CheckSkip returns 1 to shed a frame. For the listed codes, the cases expect a speed above 1 at
// 16 fps or more to shed every frame that is not a key frame, audio included. A low-spec channel
// that is hidden sheds non-key frames at any speed, keeps key frames and sets the fill flag for
// both. A visible low-spec channel falls back to the speed rule.
TEST(ChannelRules, SkipSheds)
{
    struct CASE
    {
        const char* pszWhat;
        uint32_t nCode;
        int bLowSpec;
        int bVisible;
        int nType;
        float fRate;
        int nSpeed;
        int nSkip;
        int nFill; // the fill flag afterwards, from 0
    };
    const CASE cases[] = {
        {"FF x2 at 25 fps: other frames shed", 125, 0, 1, FRAME_TYPE_P, 25.0f, 2, 1, 0},
        {"FF x2 at 25 fps: key frames kept", 125, 0, 1, FRAME_TYPE_I, 25.0f, 2, 0, 0},
        {"PLAY x1 keeps everything", 125, 0, 1, FRAME_TYPE_P, 25.0f, 1, 0, 0},
        {"16 fps is enough to shed", 128, 0, 1, FRAME_TYPE_P, 16.0f, 8, 1, 0},
        {"below 16 fps nothing is shed", 128, 0, 1, FRAME_TYPE_P, 15.9f, 8, 0, 0},
        {"audio counts as another frame", 122, 0, 1, FRAME_TYPE_AUDIO, 25.0f, 4, 1, 0},
        {"low spec, hidden: key frame kept and helped", 122, 1, 0, FRAME_TYPE_I, 5.0f, 1, 0, 1},
        {"low spec, hidden: other frame shed", 122, 1, 0, FRAME_TYPE_P, 5.0f, 1, 1, 1},
        {"low spec, visible: the speed rule", 122, 1, 1, FRAME_TYPE_P, 5.0f, 1, 0, 0},
        {"another recorder: never", PLAIN_CODE, 1, 0, FRAME_TYPE_P, 25.0f, 8, 0, 0},
        {"device code 0 (nothing open): never", 0, 1, 0, FRAME_TYPE_P, 25.0f, 8, 0, 0},
    };
    for (const CASE& c : cases)
    {
        // The flag starts at 0 in each case, so the check shows whether this call set it.
        int nFill = 0;
        EXPECT_EQ(CheckSkip(c.nCode, c.bLowSpec, c.bVisible, c.nType, c.fRate, c.nSpeed, nFill), c.nSkip) << c.pszWhat;
        EXPECT_EQ(nFill, c.nFill) << c.pszWhat;
    }
    // A fill flag already set is left alone by the rules that do not set it.
    int nFill = 1;
    // The speed rule sheds this frame but must not clear the fill flag that was already set.
    EXPECT_EQ(CheckSkip(125, 0, 1, FRAME_TYPE_P, 25.0f, 2, nFill), 1);
    EXPECT_EQ(nFill, 1);
}

// The cases expect a refill only for a key frame, on one of the rule codes, at 16 fps or more, at
// least 1920 wide or 1080 high, and during backward play, fast backward, a backward step or fast
// forward above speed 1. Pause, forward play and a forward step never refill.
TEST(ChannelRules, RefillHelpsKeyFramesOfLargeStreamsBackwardAndFast)
{
    struct CASE
    {
        const char* pszWhat;
        uint32_t nCode;
        int nType;
        int nMode;
        int nSpeed;
        int nWidth;
        int nHeight;
        int nFps;
        int nRefill;
    };
    const CASE cases[] = {
        {"backward play", 128, FRAME_TYPE_I, PLAYMODE_PLAYR, 1, 1920, 1080, 25, 1},
        {"forward play", 128, FRAME_TYPE_I, PLAYMODE_PLAY, 1, 1920, 1080, 25, 0},
        {"fast backward", 122, FRAME_TYPE_I, PLAYMODE_RR, 4, 1920, 1080, 25, 1},
        {"step backward", 125, FRAME_TYPE_I, PLAYMODE_STEPR, 1, 1920, 1080, 25, 1},
        {"step forward", 125, FRAME_TYPE_I, PLAYMODE_STEPF, 1, 1920, 1080, 25, 0},
        {"pause", 125, FRAME_TYPE_I, PLAYMODE_PAUSE, 0, 1920, 1080, 25, 0},
        {"fast forward x2", 125, FRAME_TYPE_I, PLAYMODE_FF, 2, 1920, 1080, 25, 1},
        {"fast forward at speed 1", 125, FRAME_TYPE_I, PLAYMODE_FF, 1, 1920, 1080, 25, 0},
        {"not a key frame", 128, FRAME_TYPE_P, PLAYMODE_PLAYR, 1, 1920, 1080, 25, 0},
        {"15 fps", 128, FRAME_TYPE_I, PLAYMODE_PLAYR, 1, 1920, 1080, 15, 0},
        {"16 fps", 128, FRAME_TYPE_I, PLAYMODE_PLAYR, 1, 1920, 1080, 16, 1},
        {"1280 x 720", 128, FRAME_TYPE_I, PLAYMODE_PLAYR, 1, 1280, 720, 25, 0},
        {"1920 wide is enough", 128, FRAME_TYPE_I, PLAYMODE_PLAYR, 1, 1920, 720, 25, 1},
        {"1080 high is enough", 128, FRAME_TYPE_I, PLAYMODE_PLAYR, 1, 1440, 1080, 25, 1},
        {"another recorder", PLAIN_CODE, FRAME_TYPE_I, PLAYMODE_PLAYR, 1, 1920, 1080, 25, 0},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(CheckRefill(c.nCode, c.nType, c.nMode, c.nSpeed, c.nWidth, c.nHeight, c.nFps), c.nRefill)
            << c.pszWhat;
}

// A size wider than 1920 or taller than 1080 becomes exactly 1920 x 1080, even when that changes
// its shape (3840 x 720 becomes 1920 x 1080). Smaller sizes pass through unchanged.
TEST(ChannelRules, FullSizeIsCappedAt1080p)
{
    struct CASE
    {
        int nWidth, nHeight, nOutWidth, nOutHeight;
    };
    const CASE cases[] = {
        {2560, 1440, 1920, 1080}, {1280, 720, 1280, 720},  {1920, 1080, 1920, 1080},
        {1920, 1088, 1920, 1080}, {3840, 720, 1920, 1080}, {352, 288, 352, 288},
    };
    for (const CASE& c : cases)
    {
        int nWidth = 0;
        int nHeight = 0;
        FullSizeOf(c.nWidth, c.nHeight, nWidth, nHeight);
        EXPECT_EQ(nWidth, c.nOutWidth) << c.nWidth << "x" << c.nHeight;
        EXPECT_EQ(nHeight, c.nOutHeight) << c.nWidth << "x" << c.nHeight;
    }
}

// In these steps the sleep is (gap - lag) / speed, where gap is the distance between this stamp
// and the last one, and lag is now minus the last tick minus the last sleep. For example, step 3
// has gap 40, lag 5014 - 5003 - 9 = 2, and 38 / 4 = 9. The last step has lag 5, and 35 / 2 = 17. A
// gap over 10000 or a lag over 1000 repeats the previous sleep instead.
TEST(ChannelRules, PacingSleepsTheGapLessTheLagOverTheSpeed)
{
    // Steps through one pacer: each picture's stamp, the tick it is seen at,
    // the speed, and the sleep it gets.
    constexpr uint64_t T0 = UINT64_C(1709294400000);
    struct STEP
    {
        const char* pszWhat;
        uint64_t nTime;
        uint64_t nNow;
        int nSpeed;
        uint64_t nSleep;
    };
    const STEP steps[] = {
        {"first picture after a restart: no sleep", T0, 5000, 4, 0},
        {"40 ms at speed 4, 3 ms late", T0 + 40, 5003, 4, 9},   // (40 - 3) / 4
        {"after a 9 ms sleep, 2 ms more", T0 + 80, 5014, 4, 9}, // lag 5014 - 5003 - 9
        {"speed 1", T0 + 120, 5023, 1, 40},
        {"speed 0 counts as 1", T0 + 160, 5063, 0, 40},
        {"late by more than the gap: no sleep", T0 + 200, 5153, 1, 0}, // lag 50
        {"backward play: the gap counts either way", T0 + 160, 5153, 1, 40},
        {"a jump over 10 s repeats the last sleep", T0 + 20161, 5193, 1, 40},
        {"10 s exactly is a wait", T0 + 30161, 5233, 1, 10000},
        {"a stall over 1 s repeats the last sleep", T0 + 30201, 5233 + 10000 + 1001, 1, 10000},
        {"and the rhythm goes on from there", T0 + 30241, 5233 + 10000 + 1001 + 10000 + 5, 2, 17},
    };
    // A single pacer runs through every step, because each sleep depends on the time, tick and
    // sleep kept from the step before.
    CFramePacer pacer;
    for (const STEP& step : steps)
        EXPECT_EQ(pacer.Next(step.nTime, step.nNow, step.nSpeed), step.nSleep) << step.pszWhat;

    pacer.Reset();
    // OR-ing the four kept fields lets one comparison show that the reset cleared all of them.
    EXPECT_EQ(pacer.m_nLastFrameTime | pacer.m_nLastDifference | pacer.m_nLastTick | pacer.m_nLastSleep, 0u);
    EXPECT_EQ(pacer.Next(T0, 999999, 1), 0u) << "after a reset the first picture is not delayed";
}

// Gives out zeroed blocks until the given number of them has been handed out.
int g_nAllocationsLeft = 0;
// Returns null once g_nAllocationsLeft is spent, and otherwise a zeroed block. The budget is a
// global because the queue takes a plain function pointer.
void* FailingAlloc(size_t nSize)
{
    if (g_nAllocationsLeft <= 0)
        return nullptr;
    --g_nAllocationsLeft;
    return std::calloc(1, nSize);
}

// With no allocations the slot array fails (NO_SLOTS). With 1 to 5, the slot array succeeds and
// one of the five records fails (NO_RECORD); 5 covers the last record failing. Each failed queue
// must report no ring, hand out null records, accept Put and Take, and be destroyed at the end of
// the loop body.
TEST(ChannelFrameQueue, AllocFailuresLeaveNoRing)
{
    // The slot array comes first, then the five records.
    for (int nGiven = 0; nGiven <= 5; ++nGiven)
    {
        g_nAllocationsLeft = nGiven;
        CFrameQueue queue;
        EXPECT_EQ(queue.Alloc(5, sizeof(FRAME_DESC), FailingAlloc),
                  nGiven == 0 ? FRAME_QUEUE_NO_SLOTS : FRAME_QUEUE_NO_RECORD)
            << nGiven;
        EXPECT_FALSE(queue.Is_Allocated());
        EXPECT_EQ(queue.Get_WriteRecord(), nullptr);
        EXPECT_EQ(queue.Get_ReadRecord(), nullptr);
        queue.Put();
        queue.Take();
    }
}

TEST(ChannelFrameQueue, SlotsGoRoundInOrderAndRefuseWhenFull)
{
    CFrameQueue queue;
    // A ring of five slots holds five records at once: filling stops with nPut - nTaken at 5.
    ASSERT_EQ(queue.Alloc(5, sizeof(FRAME_DESC)), FRAME_QUEUE_OK);
    for (uint32_t i = 0; i < 5; ++i)
    {
        const FRAME_DESC* pRecord = static_cast<const FRAME_DESC*>(queue.Get_Record(i));
        const FRAME_DESC zero {};
        EXPECT_EQ(std::memcmp(pRecord, &zero, sizeof zero), 0) << "record " << i << " zeroed";
    }
    EXPECT_EQ(queue.Get_ReadRecord(), nullptr);
    uint32_t nPut = 0;
    uint32_t nTaken = 0;
    // Three rounds of: fill until refused, then take two.
    for (int nRound = 0; nRound < 3; ++nRound)
    {
        // Get_WriteRecord returns null when the ring is full, which ends each fill.
        while (FRAME_DESC* pRecord = static_cast<FRAME_DESC*>(queue.Get_WriteRecord()))
        {
            pRecord->Time = nPut++;
            queue.Put();
        }
        EXPECT_EQ(nPut - nTaken, 5u) << "round " << nRound;
        for (int i = 0; i < 2; ++i)
        {
            const FRAME_DESC* pRecord = static_cast<const FRAME_DESC*>(queue.Get_ReadRecord());
            ASSERT_NE(pRecord, nullptr);
            EXPECT_EQ(pRecord->Time, nTaken++);
            queue.Take();
        }
    }
    // Round 0 puts 0 to 4 and takes 0 and 1. Round 1 puts 5 and 6 and takes 2 and 3. Round 2 puts
    // 7 and 8 and takes 4 and 5. So nPut is 9, giving write index 4, and nTaken is 6, giving read
    // index 1.
    EXPECT_EQ(queue.Get_WriteIndex(), (nPut) % 5);
    EXPECT_EQ(queue.Get_ReadIndex(), (nTaken) % 5);
    // Reset empties the ring: nothing to read, a slot to write, and both indices back at 0.
    queue.Reset();
    EXPECT_EQ(queue.Get_ReadRecord(), nullptr);
    EXPECT_NE(queue.Get_WriteRecord(), nullptr);
    EXPECT_EQ(queue.Get_ReadIndex() + queue.Get_WriteIndex(), 0u);
}

TEST(ChannelFrameQueue, TwoThreadsHandOverWholeRecords)
{
    // The producer writes a payload that depends on the record's number after
    // the number; the consumer must see every record once, in order, with
    // the payload that belongs to it.
    constexpr uint32_t RECORDS = 20000;
    constexpr size_t PAYLOAD = 64;
    struct RECORD
    {
        uint32_t nNumber;
        uint8_t payload[PAYLOAD];
    };
    CFrameQueue queue;
    // 20000 records through five slots wrap the ring thousands of times, and each side yields
    // while the other has to catch up.
    ASSERT_EQ(queue.Alloc(5, sizeof(RECORD)), FRAME_QUEUE_OK);
    std::thread producer(
        [&queue]
        {
            for (uint32_t n = 0; n < RECORDS;)
            {
                RECORD* pRecord = static_cast<RECORD*>(queue.Get_WriteRecord());
                if (!pRecord)
                {
                    std::this_thread::yield();
                    continue;
                }
                pRecord->nNumber = n;
                // The payload is filled with the number's low byte, so a record read before its
                // payload was complete shows a mismatch.
                std::memset(pRecord->payload, static_cast<int>(n & 0xFF), PAYLOAD);
                queue.Put();
                ++n;
            }
        });
    uint32_t nBad = 0;
    for (uint32_t n = 0; n < RECORDS;)
    {
        const RECORD* pRecord = static_cast<const RECORD*>(queue.Get_ReadRecord());
        if (!pRecord)
        {
            std::this_thread::yield();
            continue;
        }
        // A wrong number and a wrong payload each add one to nBad, and the payload loop stops at
        // its first bad byte.
        if (pRecord->nNumber != n)
            ++nBad;
        for (uint8_t b : pRecord->payload)
            if (b != (n & 0xFF))
            {
                ++nBad;
                break;
            }
        queue.Take();
        ++n;
    }
    producer.join();
    EXPECT_EQ(nBad, 0u);
    // After the producer joins and all 20000 records have been taken, the ring must be empty.
    EXPECT_EQ(queue.Get_ReadRecord(), nullptr);
}

} // namespace
