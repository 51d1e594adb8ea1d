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
constexpr int BYTES_PER_SECOND = 2 * RATE;
constexpr double TONE_HZ = 1000.0;
constexpr double TONE_AMPLITUDE = 8000.0; // a quarter of full scale
constexpr int TONE_BLOCKS = 2 * RATE / IMA_TONE_BLOCK_SAMPLES;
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
    const DWORD dwStart = PlayedBytes(device);
    long nWritten = 0;
    int nBlocks = 0;
    ULONGLONG nFirstAdvance = 0;
    const ULONGLONG nDeadline = ::GetTickCount64() + DEADLINE_MS;
    for (;;)
    {
        const long nPlayed = static_cast<long>(PlayedBytes(device) - dwStart);
        if (nPlayed > 0 && nFirstAdvance == 0)
            nFirstAdvance = ::GetTickCount64();
        while (nBlocks < TONE_BLOCKS && nWritten < nPlayed + AHEAD_BYTES)
        {
            encoder.NextBlock(record.data() + RECORD_HEADER);
            if (audio.Write(record.data(), 0, IMA_TONE_BLOCK_SIZE) != 1)
            {
                std::fprintf(stderr, "CAudio::Write refused a block\n");
                return 1;
            }
            nWritten += 2 * IMA_TONE_BLOCK_SAMPLES;
            ++nBlocks;
        }
        // The tone starts AUDIO_FIRST_LEAD bytes into the played sound.
        if (nBlocks == TONE_BLOCKS && nPlayed >= AUDIO_FIRST_LEAD + nWritten + TAIL_BYTES)
            break;
        if (::GetTickCount64() >= nDeadline)
        {
            std::fprintf(stderr, "the tone was not played out: position %ld of %ld bytes\n", nPlayed,
                         AUDIO_FIRST_LEAD + nWritten + TAIL_BYTES);
            return 1;
        }
        ::Sleep(POLL_MS);
    }
    std::printf("first position advance: %llu ms after the open\n", nFirstAdvance ? nFirstAdvance - nOpened : 0ull);
    std::printf("tone: %d blocks, %ld bytes\n", nBlocks, nWritten);
    std::printf("drift correction: %d us\n", static_cast<int>(audio.m_nDriftCorrection));
    audio.Close();
    audio.Release();
    return 0;
}
