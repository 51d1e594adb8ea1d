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
constexpr int BYTES_PER_SECOND = 2 * RATE;
constexpr double TONE_HZ = 1000.0;
constexpr double TONE_AMPLITUDE = 8000.0; // a quarter of full scale
constexpr int TONE_BLOCKS = 2 * RATE / IMA_TONE_BLOCK_SAMPLES;
// Well inside the window CAudio keeps its writes in (one to ten frames ahead).
constexpr long AHEAD_BYTES = BYTES_PER_SECOND * 3 / 10;
// Played out once the position has passed the tone's end by this much.
constexpr long TAIL_BYTES = BYTES_PER_SECOND / 5;
constexpr ULONGLONG DEADLINE_MS = 15000;
constexpr DWORD POLL_MS = 10;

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
    const DWORD dwStart = PlayedBytes(device);
    long nWritten = 0;
    int nBlocks = 0;
    const ULONGLONG nDeadline = ::GetTickCount64() + DEADLINE_MS;
    for (;;)
    {
        const long nPlayed = static_cast<long>(PlayedBytes(device) - dwStart);
        while (nBlocks < TONE_BLOCKS && nWritten < nPlayed + AHEAD_BYTES)
        {
            encoder.NextBlock(frame.data());
            if (audio.Write(frame.data(), IMA_TONE_BLOCK_SIZE, 0) != 1)
            {
                std::fprintf(stderr, "CAudio::Write refused a frame\n");
                return 1;
            }
            nWritten += 2 * IMA_TONE_BLOCK_SAMPLES;
            ++nBlocks;
        }
        // The tone starts HD_AUDIO_FIRST_LEAD bytes into the played sound.
        if (nBlocks == TONE_BLOCKS && nPlayed >= HD_AUDIO_FIRST_LEAD + nWritten + TAIL_BYTES)
            break;
        if (::GetTickCount64() >= nDeadline)
        {
            std::fprintf(stderr, "the tone was not played out: position %ld of %ld bytes\n", nPlayed,
                         HD_AUDIO_FIRST_LEAD + nWritten + TAIL_BYTES);
            return 1;
        }
        ::Sleep(POLL_MS);
    }
    std::printf("tone: %d frames, %ld bytes\n", nBlocks, nWritten);
    audio.Close();
    return 0;
}
