// The sound of the channel shown full size. Each audio frame is decoded (IMA
// ADPCM, or A-law for the recorders that send it) into a 512 KiB ring of
// 8 kHz 16-bit mono that one waveOut header plays in an endless loop. Writes
// land a short, bounded distance ahead of the device's play position, and
// what has been played is silenced, so that nothing is heard twice.
//
// Threads: Write runs on the full-size channel's decode thread; Init, Open,
// Clear, SetDevice, SetVolume, Pause, Restart and Close on the engine's or the
// user-interface thread. All of them take m_lock. While the device is open a
// sweeper thread of this object silences what has been played even when no
// frame comes: a ring left with sound in it would play that sound again on
// every pass, every 32.8 seconds.
#pragma once

#include "afx/ccritical_section.h"
#include "afx/cwinthread.h"
#include "media/wave_device.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

class ALAW;
class CADPCM_Decoder;
class CLoopingWaveOut;

// 32.768 s of 8 kHz 16-bit mono.
constexpr int HD_AUDIO_RING_SIZE = 0x80000;
// Where the first frame of a play lands, ahead of the play position: after
// Init and Clear, and when the sound ran dry.
constexpr int HD_AUDIO_FIRST_LEAD = 4096;
// What one frame adds at most, 125 ms: the write position is kept at least
// this far ahead of the play position, and at most ten times as far.
constexpr int HD_AUDIO_FRAME_BYTES = 2000;
constexpr int HD_AUDIO_FAR_LEAD = 10 * HD_AUDIO_FRAME_BYTES;
// One decoded frame at most: an A-law frame of up to 8000 codes.
constexpr int HD_AUDIO_DECODE_BUFFER_SIZE = 16000;
// The recorders whose sound is A-law; every other one sends IMA ADPCM.
constexpr int ALAW_DEVICE_CODE_FIRST = 2000;
constexpr int ALAW_DEVICE_CODE_LAST = 2002;

class CAudio
{
public:
    // pDevice: not owned; null plays through winmm.
    explicit CAudio(IWaveDevice* pDevice = nullptr);
    ~CAudio();

    CAudio(const CAudio&) = delete;
    CAudio& operator=(const CAudio&) = delete;

    // Keeps the device type and code; the write position is placed afresh
    // by the next Write. No decoder until SetDevice.
    void Init(int nDeviceType, int nDeviceCode);
    // Opens the device and starts the silent loop. 0 when the device cannot
    // play it: the engine shows the text, and playback goes on silent. 1 when
    // it plays (or was playing).
    int Open();
    // Silences the whole ring; the next frame starts the sound afresh.
    void Clear();
    // Chooses the decoder for the backup's device code, keeping the other
    // one no longer.
    void SetDevice(int nDeviceCode);
    // Decodes one audio frame into the ring ahead of the play position.
    // 1 when samples went in; 0 when nothing could be decoded from it (no
    // decoder, a frame too short for its block header or too long for the
    // decode buffer). The third argument is not used.
    int Write(const uint8_t* pFrame, int nLength, int nUnused = 0);
    // Both channels' volume, as waveOutSetVolume takes it; 1 on success.
    int SetVolume(DWORD dwVolume);
    int Pause();
    int Restart();
    // Stops the sweeper, stops, unprepares and closes the device, and deletes
    // both decoders; the device type becomes 0.
    void Close();

    bool IsOpen() const;
    bool HasAlawDecoder() const;
    bool HasAdpcmDecoder() const;
    int GetDeviceType() const;
    int GetDeviceCode() const;
    int GetWritePosition() const;
    const uint8_t* GetRing() const;

private:
    // Bytes decoded into m_decodeBuffer; 0 when the frame gives none.
    int Decode(const uint8_t* pFrame, int nLength);
    // Reads the play position and silences what was played since the last
    // time; the play position of the device, or the last one without a device.
    int SilencePlayedLocked();
    static UINT __cdecl Sweep_ThreadProc(LPVOID pParam);
    void SweepLoop();
    void StopSweeper();

    mutable CCriticalSection m_lock;
    std::unique_ptr<CLoopingWaveOut> m_pLoop;
    int m_nDeviceType = 0;
    int m_nDeviceCode = 0;
    bool m_bPlaced = false; // the write position has been placed since Init
    int m_nLastPlay = 0;    // the play position at the last silencing
    uint64_t m_nPlayed = 0; // bytes the device has played since it opened
    int m_nWrite = 0;       // where the next decoded bytes go
    // m_nWrite counted as m_nPlayed is: the write position's lead is the
    // difference, whatever the ring's wrapping made of the two.
    uint64_t m_nWriteAhead = 0;
    std::unique_ptr<CADPCM_Decoder> m_pAdpcm;
    std::unique_ptr<ALAW> m_pAlaw;
    int16_t m_decodeBuffer[HD_AUDIO_DECODE_BUFFER_SIZE / 2] = {};

    // The sweeper: started by Open, stopped by Close and the destructor.
    CWinThread* m_pSweeper = nullptr;
    std::mutex m_sweepMutex;
    std::condition_variable m_sweepWake;
    bool m_bSweepStop = false; // under m_sweepMutex
};
