// CWaveOut's block queue against the scripted device.
#include "media/wave_out.h"
#include "tests/media/scripted_wave_device.h"
#include "tests/support/output_capture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{

// Each test builds its own rig, so the scripted device starts with no writes and every block free.
// Members are constructed in declaration order, so the device and the output capture exist before
// CWaveOut takes the device's address.
struct WaveOutRig
{
    // Opens the device as 8 kHz mono 16-bit PCM. The EXPECT reports a failed open in whichever
    // test built the rig, and the test goes on.
    WaveOutRig() : waveOut(&device) { EXPECT_EQ(waveOut.Open(WAVE_FORMAT_PCM, 1, 16, 8000), 1); }

    int Write(int nLength)
    {
        // The bytes are filled with a nonzero value, but only their lengths are ever checked.
        const std::vector<BYTE> bytes(static_cast<size_t>(nLength), 0x42);
        return waveOut.Write(bytes.data(), nLength);
    }

    // Gives the sizes of the buffers the device received, in write order, to compare with the
    // split Write is expected to make.
    std::vector<size_t> BlockSizes() const
    {
        std::vector<size_t> sizes;
        for (const std::vector<uint8_t>& block : device.Writes())
            sizes.push_back(block.size());
        return sizes;
    }

    CScriptedWaveDevice device;
    COutputCapture output;
    CWaveOut waveOut;
};

TEST(CWaveOut, WriteQueuesBlocksOfAtMost1024Bytes)
{
    const struct
    {
        int nLength;
        std::vector<size_t> blocks;
    } cases[] = {{0, {}}, {1, {1}}, {1024, {1024}}, {2048, {1024, 1024}}, {3000, {1024, 1024, 952}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nLength);
        WaveOutRig rig;
        EXPECT_EQ(rig.Write(c.nLength), 1);
        EXPECT_EQ(rig.BlockSizes(), c.blocks);
        EXPECT_EQ(rig.waveOut.GetFreeBlocks(), WAVE_OUT_BLOCK_COUNT - static_cast<int>(c.blocks.size()));
    }
}

TEST(CWaveOut, WithoutAFreeBlockTheRestIsDropped)
{
    WaveOutRig rig;
    // This write is 500 bytes more than all blocks hold. Every block is queued, and the result 0
    // says the rest was dropped.
    EXPECT_EQ(rig.Write(WAVE_OUT_BLOCK_COUNT * WAVE_OUT_BLOCK_SIZE + 500), 0);
    EXPECT_EQ(rig.device.Writes().size(), static_cast<size_t>(WAVE_OUT_BLOCK_COUNT));
    EXPECT_EQ(rig.waveOut.GetFreeBlocks(), 0);
    EXPECT_EQ(rig.Write(10), 0);

    // The first block comes back and is the one used next, unprepared first.
    rig.device.ReturnBlocks(1);
    EXPECT_EQ(rig.waveOut.GetFreeBlocks(), 1);
    EXPECT_EQ(rig.Write(100), 1);
    const std::vector<WAVEHDR*> headers = rig.device.WrittenHeaders();
    ASSERT_EQ(headers.size(), static_cast<size_t>(WAVE_OUT_BLOCK_COUNT + 1));
    // The header of the extra write is the same object as the first one written, so the returned
    // block is reused.
    EXPECT_EQ(headers.back(), headers.front());
    EXPECT_EQ(headers.back()->dwBufferLength, 100u);
    const std::vector<std::string> events = rig.device.Events();
    // The last four events give the reuse order: the device returns the block, its old header is
    // unprepared, and then the 100 bytes are prepared and written.
    const std::vector<std::string> tail(events.end() - 4, events.end());
    const std::vector<std::string> want = {"done", "unprepare", "prepare", "write"};
    EXPECT_EQ(tail, want);
}

TEST(CWaveOut, FailedDeviceWriteDoesNotUseUpABlock)
{
    WaveOutRig rig;
    // The refused write leaves its block free, so the full-capacity write that follows still
    // succeeds.
    rig.device.m_writeResult = MMSYSERR_NOMEM;
    EXPECT_EQ(rig.Write(500), 0);
    EXPECT_EQ(rig.waveOut.GetFreeBlocks(), WAVE_OUT_BLOCK_COUNT);
    rig.device.m_writeResult = MMSYSERR_NOERROR;
    EXPECT_EQ(rig.Write(WAVE_OUT_BLOCK_COUNT * WAVE_OUT_BLOCK_SIZE), 1) << "every block is still there";
    EXPECT_EQ(rig.waveOut.GetFreeBlocks(), 0);
}

TEST(CWaveOut, FailedOpenRefusesWrites)
{
    CScriptedWaveDevice device;
    device.m_openResult = MMSYSERR_BADDEVICEID;
    CWaveOut waveOut(&device);
    EXPECT_EQ(waveOut.Open(WAVE_FORMAT_PCM, 1, 16, 8000), 0);
    EXPECT_EQ(waveOut.IsOpen(), 0);
    const BYTE bytes[10] = {};
    EXPECT_EQ(waveOut.Write(bytes, 10), 0);
    EXPECT_TRUE(device.Writes().empty());
}

// Returns events.size() when the event is absent. nFrom must not exceed events.size().
size_t IndexOf(const std::vector<std::string>& events, const std::string& event, size_t nFrom = 0)
{
    return static_cast<size_t>(std::find(events.begin() + static_cast<std::ptrdiff_t>(nFrom), events.end(), event) -
                               events.begin());
}

TEST(CWaveOut, CloseResetsThenWaitsForEveryBlock)
{
    WaveOutRig rig;
    // Blocks are held back on reset, so Close must wait. The thread below returns the three blocks
    // of the 3000-byte write only after it sees the reset.
    rig.device.m_bReturnOnReset = false;
    ASSERT_EQ(rig.Write(3000), 1);
    // The device's thread hands the blocks back one by one, after the reset.
    std::thread deviceThread(
        [&rig]
        {
            rig.device.WaitForReset();
            for (int i = 0; i < 3; ++i)
            {
                std::this_thread::yield();
                rig.device.ReturnBlocks(1);
            }
        });
    rig.waveOut.Close();
    deviceThread.join();

    const std::vector<std::string> events = rig.device.Events();
    const size_t nReset = IndexOf(events, "reset");
    ASSERT_LT(nReset, events.size());
    // Keeps the events from the reset onward: all three "done" come before any unprepare, and
    // close comes last.
    const std::vector<std::string> closing(events.begin() + static_cast<std::ptrdiff_t>(nReset), events.end());
    const std::vector<std::string> want = {"reset",     "done",      "done",      "done",
                                           "unprepare", "unprepare", "unprepare", "close"};
    EXPECT_EQ(closing, want);
    EXPECT_EQ(rig.waveOut.GetFreeBlocks(), WAVE_OUT_BLOCK_COUNT);
    EXPECT_EQ(rig.waveOut.IsOpen(), 0);
    // No debug line means Close did not give up on any block.
    EXPECT_TRUE(rig.output.DebugLines().empty());
}

TEST(CWaveOut, CloseGivesUpOnBlocksThatNeverComeBack)
{
    WaveOutRig rig;
    // No thread returns the blocks here, so Close stops waiting and logs a debug line. It closes
    // the device anyway, and later writes are refused.
    rig.device.m_bReturnOnReset = false;
    ASSERT_EQ(rig.Write(3000), 1);
    rig.waveOut.Close();
    EXPECT_TRUE(rig.output.HasDebugLine(L"CWaveOut::Close: blocks not returned by the device, closing anyway\n"));
    EXPECT_FALSE(rig.device.IsOpen());
    EXPECT_EQ(rig.waveOut.IsOpen(), 0);
    EXPECT_EQ(rig.Write(10), 0);
}

} // namespace
