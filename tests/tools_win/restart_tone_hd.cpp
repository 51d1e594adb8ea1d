// Two plays of a 1 kHz tone through the high-definition viewer's CAudio, as
// the full-size channel's decode thread writes them: the first from a freshly
// opened output; then a burst of silent frames (frames that came faster than
// real time, which leave the write position at its far bound) and a change of
// mode (Clear); then the second play. Each play's frames are written at the
// pace of the device's play position. Prints the time between the two plays'
// first writes ("restart: <seconds>"); check_restart_delay.py records what a
// listener hears and compares it with the distance of the two tones: the
// second play's sound must follow its first write as closely as the first's.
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
constexpr double TONE_AMPLITUDE = 8000.0;
constexpr int BLOCK_BYTES = 2 * IMA_TONE_BLOCK_SAMPLES; // 640 bytes, 40 ms
constexpr int FIRST_PLAY_BLOCKS = BYTES_PER_SECOND / BLOCK_BYTES;
constexpr int SECOND_PLAY_BLOCKS = 2 * BYTES_PER_SECOND / BLOCK_BYTES;
// More than the ten frames' bound: the write position ends at the far bound.
constexpr int BURST_BLOCKS = 60;
// Between the change of mode and the second play: a user's press of PLAY.
constexpr DWORD MODE_CHANGE_PAUSE_MS = 100;
constexpr long TAIL_BYTES = 2 * BYTES_PER_SECOND;
constexpr ULONGLONG DEADLINE_MS = 20000;
constexpr DWORD POLL_MS = 5;

double Seconds()
{
    LARGE_INTEGER now, frequency;
    ::QueryPerformanceCounter(&now);
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Writes nBlocks of the tone, one each time the device has played one more
// block since the play began; false when the device stops playing.
bool PlayInRealTime(CAudio& audio, IWaveDevice& device, CImaToneEncoder& encoder, int nBlocks)
{
    std::vector<uint8_t> frame(IMA_TONE_BLOCK_SIZE, 0);
    const DWORD dwStart = PlayedBytes(device);
    const ULONGLONG nDeadline = ::GetTickCount64() + DEADLINE_MS;
    for (int k = 0; k < nBlocks;)
    {
        if (static_cast<long>(PlayedBytes(device) - dwStart) >= static_cast<long>(k) * BLOCK_BYTES)
        {
            encoder.NextBlock(frame.data());
            audio.Write(frame.data(), IMA_TONE_BLOCK_SIZE, 0);
            ++k;
            continue;
        }
        if (::GetTickCount64() >= nDeadline)
            return false;
        ::Sleep(POLL_MS);
    }
    return true;
}

} // namespace

int main()
{
    if (!HasWaveOutput())
        return 1;
    CWinmmWaveDevice device;
    CAudio audio(&device);
    if (!OpenHdToneOutput(audio))
        return 1;
    CImaToneEncoder tone(TONE_HZ, TONE_AMPLITUDE, RATE);

    const double fFirst = Seconds();
    if (!PlayInRealTime(audio, device, tone, FIRST_PLAY_BLOCKS))
        return 1;
    CImaToneEncoder silence(TONE_HZ, 0.0, RATE);
    std::vector<uint8_t> frame(IMA_TONE_BLOCK_SIZE, 0);
    for (int k = 0; k < BURST_BLOCKS; ++k)
    {
        silence.NextBlock(frame.data());
        audio.Write(frame.data(), IMA_TONE_BLOCK_SIZE, 0);
    }
    audio.Clear();
    ::Sleep(MODE_CHANGE_PAUSE_MS);

    const double fSecond = Seconds();
    if (!PlayInRealTime(audio, device, tone, SECOND_PLAY_BLOCKS))
        return 1;
    const DWORD dwEnd = PlayedBytes(device) + static_cast<DWORD>(BYTES_PER_SECOND + TAIL_BYTES);
    const ULONGLONG nDeadline = ::GetTickCount64() + DEADLINE_MS;
    while (static_cast<long>(PlayedBytes(device) - dwEnd) < 0 && ::GetTickCount64() < nDeadline)
        ::Sleep(POLL_MS);
    std::printf("restart: %.4f\n", fSecond - fFirst);
    audio.Close();
    return 0;
}
