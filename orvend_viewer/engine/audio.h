// The sound of one backup. Each audio frame is decoded by the backup's device
// type and written into a 512 KiB ring that one waveOut header plays in an
// endless loop. The write cursor is kept a short, bounded distance ahead of
// the device's play cursor; each time it has to be moved, the drift
// correction tells the ring model's display thread to shorten (+) or lengthen
// (-) its delay per picture by that many microseconds. Device type 17 streams
// its PCM through CWaveOut instead, beside a looping output that stays silent.
// The ring holds 16-bit samples for every type, the 8-bit recorders' widened.
//
// Threads: Write runs on the ring model's display thread or on the thread of
// the channel shown alone; SilenceRing, Pause, Restart and SetVolume on the
// user-interface thread or the channel threads. All of them take m_lock, so
// two writers or a write and a silencing never interleave on the ring.
// m_bCursorPlaced and m_nDriftCorrection are whole values any thread may set.
#pragma once

#include "afx/ccritical_section.h"
#include "media/wave_device.h"
#include "orvend_viewer/core/device_types.h"
#include "orvend_viewer/engine/audio_output.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CADPCM_Decoder;
class CLoopingWaveOut;
class Cls_R2G723d24;
class CWaveOut;

// 32.768 s of 8 kHz 16-bit mono.
constexpr int AUDIO_RING_SIZE = 524288;
// A frame decodes to at most this much: a variant-0 ADPCM block is cut to it.
constexpr int AUDIO_DECODE_BUFFER_SIZE = 16384;
// Where the first write after sound is turned on lands, ahead of the play cursor.
constexpr int AUDIO_FIRST_LEAD = 4096;
// The write cursor is never let closer to the play cursor than this.
constexpr int AUDIO_NEAR_LEAD = 1600;

class CAudio : public IAudioOutput
{
public:
    // pLoopDevice plays the ring, pStreamDevice the type-17 stream; neither
    // is owned, and null plays through winmm.
    explicit CAudio(int nDeviceType, IWaveDevice* pLoopDevice = nullptr, IWaveDevice* pStreamDevice = nullptr);
    ~CAudio() override;

    CAudio(const CAudio&) = delete;
    CAudio& operator=(const CAudio&) = delete;

    // Starts the silent looping output. 0 when the device cannot play it
    // (playback then goes on silent); 1 when it plays, was playing already,
    // or the type has no sound.
    int Open();
    // pRecord: in the ring model the frame's 32-byte header and its payload,
    // in the per-channel model the payload alone; nLength is the payload's.
    // 1 = samples went into the ring; 0 = nothing did (no sound for this
    // type, nothing decodable, or handed to the CWaveOut stream).
    int Write(const uint8_t* pRecord, int nChannel, int nLength) override;
    void SilenceRing() override;
    int GetDriftCorrection() const override { return m_nDriftCorrection; }
    // Both channels' volume, as waveOutSetVolume takes it; 1 on success.
    int SetVolume(DWORD dwVolume);
    int Pause();
    int Restart();
    void Close();
    // Deletes the decoder (and closes the stream) of the type; the type becomes 0.
    void Release();

    // The smallest quarter mark of the ring (131072, 262144, 393216, 524288)
    // not below nCursor.
    static int Quarter(int nCursor);
    // How far ahead of the play cursor the write cursor may run.
    static int FarLead(int nDeviceType);

    int GetDeviceType() const { return m_nDeviceType; }
    int GetPlayCursor() const { return m_nPlayCursor; }
    int GetWriteCursor() const { return m_nWriteCursor; }
    const uint8_t* GetRing() const;

    std::atomic<int> m_bCursorPlaced;
    std::atomic<int> m_nDriftCorrection; // microseconds

private:
    // Bytes decoded into m_decodeBuffer; 0 when the record holds nothing playable.
    int Decode(const AUDIO_TRAITS& audio, const uint8_t* pPayload, int nLength);

    CCriticalSection m_lock;
    int m_nDeviceType;
    std::unique_ptr<CLoopingWaveOut> m_pLoop;
    IWaveDevice* m_pStreamDevice; // handed to m_pWaveOut; null: winmm

    int m_nPlayCursor = 0;
    int m_nLastPlayCursor = 0;
    int m_nWriteCursor = 0;
    int m_nWriteQuarter = 0;
    int m_nPlayQuarter = 0;

    std::unique_ptr<Cls_R2G723d24> m_pG723;
    std::unique_ptr<CADPCM_Decoder> m_pAdpcm;
    std::unique_ptr<CWaveOut> m_pWaveOut;
    int16_t m_decodeBuffer[AUDIO_DECODE_BUFFER_SIZE / 2] = {};
};
