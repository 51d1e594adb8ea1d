// Plays a 1 kHz tone for 2 seconds through CAudio as a device-type-5 backup
// would: IMA ADPCM records fed at the pace of the device's play position.
// check_tone.py records what a listener hears and checks it. Prints the
// figures it measured; exit code 0 when the whole tone was played.
#include "afx/afx_output.h"
#include "orvend_viewer/engine/audio.h"
#include "tests/tools_win/ima_tone.h"
#include "tests/tools_win/tone_device.h"

#include <cstdio>
#include <vector>

namespace
{

constexpr int RECORD_HEADER = 32;
constexpr int RATE = 8000;
constexpr double TONE_HZ = 1000.0;
constexpr double TONE_AMPLITUDE = 8000.0; // a quarter of full scale
constexpr int TONE_BLOCKS = 2 * RATE / IMA_TONE_BLOCK_SAMPLES;

} // namespace

int main()
{
    if (!HasWaveOutput())
        return 1;
    CWinmmWaveDevice device;
    CAudio audio(DEVTYPE_H264_ADPCM, &device);
    const ULONGLONG nOpened = ::GetTickCount64();
    audio.Open();
    if (!device.IsOpen())
    {
        std::fprintf(stderr, "the looping output did not open\n");
        return 1;
    }

    CImaToneEncoder encoder(TONE_HZ, TONE_AMPLITUDE, RATE);
    std::vector<uint8_t> record(RECORD_HEADER + IMA_TONE_BLOCK_SIZE, 0);
    TONE_FEED feed;
    // The tone starts AUDIO_FIRST_LEAD bytes into the played sound.
    const bool bPlayed = FeedTone(
        device, TONE_BLOCKS, 2 * IMA_TONE_BLOCK_SAMPLES, AUDIO_FIRST_LEAD,
        [&]
        {
            encoder.NextBlock(record.data() + RECORD_HEADER);
            return audio.Write(record.data(), 0, IMA_TONE_BLOCK_SIZE) == 1;
        },
        feed);
    if (!bPlayed)
        return 1;
    std::printf("first position advance: %llu ms after the open\n",
                feed.nFirstAdvance ? feed.nFirstAdvance - nOpened : 0ull);
    std::printf("tone: %d blocks, %ld bytes\n", feed.nBlocks, feed.nWritten);
    PrintUnderruns(feed);
    std::printf("drift correction: %d us\n", static_cast<int>(audio.m_nDriftCorrection));
    audio.Close();
    audio.Release();
    return 0;
}
