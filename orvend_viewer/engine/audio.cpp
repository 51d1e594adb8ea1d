#include "orvend_viewer/engine/audio.h"

#include "media/looping_wave_out.h"
#include "media/wave_out.h"
#include "orvend_viewer/core/g723_decoder.h"
#include "shared/core/adpcm_decoder.h"
#include "shared/core/backup_format.h"

#include <algorithm>

namespace
{

// In the ring model a record starts with the frame's header.
constexpr int RING_RECORD_HEADER_SIZE = static_cast<int>(FILE_HEADER_SIZE);
// The G.723 decoder fills at most this much per frame.
constexpr int G723_OUTPUT_SIZE = 4096;
constexpr int ADPCM_V0_BLOCK_HEADER_SIZE = 8;
constexpr int ADPCM_V1_BLOCK_HEADER_SIZE = 4;
constexpr int FAR_LEAD_G723 = 32768;
constexpr int FAR_LEAD_7600 = 4000;
constexpr int FAR_LEAD_OTHER = 16000;
// Microseconds the display thread's delay per picture changes by when the
// write cursor had fallen behind, and when it had run too far ahead.
constexpr int BEHIND_CORRECTION_G723 = 200;
constexpr int BEHIND_CORRECTION_OTHER = 500;
constexpr int AHEAD_CORRECTION = -100;

constexpr int RING_QUARTER = AUDIO_RING_SIZE / 4;

// The looping output always plays 16-bit samples, whose silence is 0. The
// 8-bit recorders' sound is widened on the way in: the platform's sound
// service pads a stream that ran dry with zero bytes (Wine's PulseAudio
// driver, after an underrun under load), which in 8-bit sound are full-scale
// samples, heard as clicks; in 16-bit sound they are silence.
constexpr WORD OUTPUT_BITS_PER_SAMPLE = 16;
constexpr uint8_t OUTPUT_SILENCE = 0;
// The middle of 8-bit PCM, its silence.
constexpr int PCM8_ZERO = 0x80;

// (w - p) modulo the ring, as a signed distance: a write cursor just behind a
// play cursor that has wrapped past the ring's end is behind, not far ahead.
int SignedLead(int nWrite, int nPlay)
{
    int nLead = (nWrite - nPlay) % AUDIO_RING_SIZE;
    if (nLead < 0)
        nLead += AUDIO_RING_SIZE;
    return nLead >= AUDIO_RING_SIZE / 2 ? nLead - AUDIO_RING_SIZE : nLead;
}

// Data bytes of the ADPCM block at the traits' payload offset that the
// payload really holds; 0 when not even the block header is there.
int AdpcmDataBytes(const AUDIO_TRAITS& audio, int nLength, int nBlockHeader)
{
    const int64_t nPresent = int64_t {nLength} - audio.nPayloadOffset - nBlockHeader;
    if (nPresent <= 0)
        return 0;
    const int64_t nWanted = audio.nFixedSize != 0 ? int64_t {audio.nFixedSize} : int64_t {nLength} - audio.nLengthLess;
    return static_cast<int>(std::max<int64_t>(0, std::min(nWanted, nPresent)));
}

} // namespace

CAudio::CAudio(int nDeviceType, IWaveDevice* pLoopDevice, IWaveDevice* pStreamDevice)
    : m_bCursorPlaced(0), m_nDriftCorrection(0), m_nDeviceType(nDeviceType),
      m_pLoop(new CLoopingWaveOut(AUDIO_RING_SIZE, pLoopDevice)), m_pStreamDevice(pStreamDevice)
{
    const AUDIO_TRAITS& audio = GetDeviceTraits(nDeviceType).audio;
    m_pLoop->SetSilence(OUTPUT_SILENCE);
    switch (audio.nCodec)
    {
    case AUDIO_CODEC_G723_24:
        m_pG723.reset(new Cls_R2G723d24);
        m_pG723->Reset();
        break;
    case AUDIO_CODEC_ADPCM_V0:
    case AUDIO_CODEC_ADPCM_V1:
        m_pAdpcm.reset(new CADPCM_Decoder);
        m_pAdpcm->Reset();
        break;
    default:
        break;
    }
    if (audio.bThroughWaveOut)
    {
        m_pWaveOut.reset(new CWaveOut(m_pStreamDevice));
        if (!m_pWaveOut->Open(WAVE_FORMAT_PCM, 1, static_cast<WORD>(audio.nBitsPerSample), audio.nSampleRate))
            m_pWaveOut->Close();
    }
}

CAudio::~CAudio()
{
    Close();
    Release();
}

int CAudio::Open()
{
    CSingleLock lock(m_lock);
    const bool bKnownType = m_nDeviceType > DEVTYPE_NONE && m_nDeviceType < DEVTYPE_COUNT;
    const AUDIO_TRAITS& audio = GetDeviceTraits(m_nDeviceType).audio;
    if ((bKnownType && audio.nCodec == AUDIO_CODEC_NONE) || m_pLoop->IsOpen())
        return 1;
    // An unknown type has no format, so no device will take it.
    if (!bKnownType)
    {
        m_pLoop->Silence();
        return 0;
    }
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = audio.nSampleRate;
    format.wBitsPerSample = OUTPUT_BITS_PER_SAMPLE;
    format.nBlockAlign = OUTPUT_BITS_PER_SAMPLE / 8;
    format.nAvgBytesPerSec = format.nBlockAlign * audio.nSampleRate;
    return m_pLoop->Open(format, OUTPUT_SILENCE);
}

int CAudio::Write(const uint8_t* pRecord, int /*nChannel*/, int nLength)
{
    CSingleLock lock(m_lock);
    const DEVICE_TRAITS& traits = GetDeviceTraits(m_nDeviceType);
    if (traits.audio.nCodec == AUDIO_CODEC_NONE || !pRecord || nLength <= 0)
        return 0;
    const uint8_t* pPayload = pRecord + (traits.display.nPlayModel == PLAY_MODEL_RING ? RING_RECORD_HEADER_SIZE : 0);
    if (traits.audio.bThroughWaveOut)
    {
        if (m_pWaveOut)
            m_pWaveOut->Write(pPayload, nLength);
        return 0;
    }
    const int nCount = Decode(traits.audio, pPayload, nLength);
    if (nCount <= 0)
        return 0;

    // Without a device there is no position to read and no clock to follow:
    // the play cursor stays, and no correction is reported.
    const bool bPlaying = m_pLoop->IsOpen();
    if (bPlaying)
        m_pLoop->GetPlayPosition(m_nPlayCursor);
    const int nPlay = m_nPlayCursor;

    m_pLoop->Silence(m_nLastPlayCursor, nPlay);
    m_nLastPlayCursor = nPlay;
    m_nPlayQuarter = Quarter(nPlay);

    if (!m_bCursorPlaced)
    {
        m_nDriftCorrection = 0;
        m_nWriteCursor = (nPlay + AUDIO_FIRST_LEAD) % AUDIO_RING_SIZE;
        m_nWriteQuarter = Quarter(m_nWriteCursor);
        m_bCursorPlaced = 1;
    }

    // Keep the write cursor between the near point and the far lead.
    const int nFarLead = FarLead(m_nDeviceType);
    const int nLead = SignedLead(m_nWriteCursor, nPlay);
    int nCorrection = 0;
    if (nLead < AUDIO_NEAR_LEAD)
    {
        nCorrection = traits.audio.nCodec == AUDIO_CODEC_G723_24 ? BEHIND_CORRECTION_G723 : BEHIND_CORRECTION_OTHER;
        m_nWriteCursor = (nPlay + AUDIO_NEAR_LEAD) % AUDIO_RING_SIZE;
    }
    else if (nLead > nFarLead)
    {
        nCorrection = AHEAD_CORRECTION;
        m_nWriteCursor = (nPlay + nFarLead) % AUDIO_RING_SIZE;
    }
    if (bPlaying)
        m_nDriftCorrection += nCorrection;

    m_pLoop->CopyIn(m_nWriteCursor, reinterpret_cast<const uint8_t*>(m_decodeBuffer), nCount);
    m_nWriteCursor = (m_nWriteCursor + nCount) % AUDIO_RING_SIZE;
    m_nWriteQuarter = Quarter(m_nWriteCursor);
    return 1;
}

int CAudio::Decode(const AUDIO_TRAITS& audio, const uint8_t* pPayload, int nLength)
{
    switch (audio.nCodec)
    {
    case AUDIO_CODEC_PCM8:
    {
        uint32_t nOffset = 0;
        uint32_t nSize = 0;
        if (!GetAudioSpan(audio, static_cast<uint32_t>(nLength), nOffset, nSize))
            return 0;
        nSize = std::min<uint32_t>(nSize, AUDIO_DECODE_BUFFER_SIZE / 2);
        const uint8_t* pSamples = pPayload + nOffset;
        for (uint32_t i = 0; i < nSize; ++i)
            m_decodeBuffer[i] = static_cast<int16_t>((pSamples[i] - PCM8_ZERO) * 256);
        return static_cast<int>(nSize * 2);
    }
    case AUDIO_CODEC_G723_24:
        if (!m_pG723)
            return 0;
        m_pG723->SetInput(pPayload, nLength);
        m_pG723->SetOutput(m_decodeBuffer, G723_OUTPUT_SIZE);
        return m_pG723->Decode();
    case AUDIO_CODEC_ADPCM_V0:
    case AUDIO_CODEC_ADPCM_V1:
    {
        if (!m_pAdpcm)
            return 0;
        const bool bVariant0 = audio.nCodec == AUDIO_CODEC_ADPCM_V0;
        const int nData =
            AdpcmDataBytes(audio, nLength, bVariant0 ? ADPCM_V0_BLOCK_HEADER_SIZE : ADPCM_V1_BLOCK_HEADER_SIZE);
        if (nData == 0)
            return 0;
        return m_pAdpcm->Decode(pPayload + audio.nPayloadOffset, nData, m_decodeBuffer, AUDIO_DECODE_BUFFER_SIZE,
                                bVariant0 ? ADPCM_HEADER_VARIANT0 : ADPCM_HEADER_VARIANT1);
    }
    default:
        return 0;
    }
}

const uint8_t* CAudio::GetRing() const
{
    return m_pLoop->GetRing();
}

void CAudio::SilenceRing()
{
    CSingleLock lock(m_lock);
    m_pLoop->Silence();
}

int CAudio::SetVolume(DWORD dwVolume)
{
    CSingleLock lock(m_lock);
    return m_pLoop->SetVolume(dwVolume);
}

int CAudio::Pause()
{
    CSingleLock lock(m_lock);
    return m_pLoop->Pause();
}

int CAudio::Restart()
{
    CSingleLock lock(m_lock);
    return m_pLoop->Restart();
}

void CAudio::Close()
{
    CSingleLock lock(m_lock);
    m_pLoop->Close();
}

void CAudio::Release()
{
    CSingleLock lock(m_lock);
    m_pG723.reset();
    m_pAdpcm.reset();
    if (m_pWaveOut)
        CWaveOut::CloseAndDelete(std::move(m_pWaveOut));
    m_nDeviceType = DEVTYPE_NONE;
}

int CAudio::Quarter(int nCursor)
{
    for (int nMark = RING_QUARTER; nMark < AUDIO_RING_SIZE; nMark += RING_QUARTER)
        if (nCursor <= nMark)
            return nMark;
    return AUDIO_RING_SIZE;
}

int CAudio::FarLead(int nDeviceType)
{
    if (GetDeviceTraits(nDeviceType).audio.nCodec == AUDIO_CODEC_G723_24)
        return FAR_LEAD_G723;
    return nDeviceType == DEVTYPE_CHANNEL_ADPCM_7600 ? FAR_LEAD_7600 : FAR_LEAD_OTHER;
}
