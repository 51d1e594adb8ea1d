// Plays a 1 kHz tone for 2 seconds through the high-definition viewer's
// CAudio as a channel's decode thread would: IMA ADPCM frames of a device
// code 204 backup, fed at the pace of the device's play position.
// check_tone.py records what a listener hears and checks it. Exit code 0 when
// the whole tone was played.
#include "tests/tools_win/hd_tone_output.h"
#include "tests/tools_win/ima_tone.h"
#include "tests/tools_win/tone_device.h"

#include <cstdio>
#include <vector>

namespace
{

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
    CAudio audio(&device);
    if (!OpenHdToneOutput(audio))
        return 1;

    CImaToneEncoder encoder(TONE_HZ, TONE_AMPLITUDE, RATE);
    std::vector<uint8_t> frame(IMA_TONE_BLOCK_SIZE, 0);
    TONE_FEED feed;
    // The tone starts HD_AUDIO_FIRST_LEAD bytes into the played sound; the
    // feed stays well inside the window CAudio keeps its writes in (one to
    // ten frames ahead).
    const bool bPlayed = FeedTone(
        device, TONE_BLOCKS, 2 * IMA_TONE_BLOCK_SAMPLES, HD_AUDIO_FIRST_LEAD,
        [&]
        {
            encoder.NextBlock(frame.data());
            return audio.Write(frame.data(), IMA_TONE_BLOCK_SIZE, 0) == 1;
        },
        feed);
    if (!bPlayed)
        return 1;
    std::printf("tone: %d frames, %ld bytes\n", feed.nBlocks, feed.nWritten);
    PrintUnderruns(feed);
    audio.Close();
    return 0;
}
