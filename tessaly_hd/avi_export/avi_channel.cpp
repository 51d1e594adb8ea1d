#include "tessaly_hd/avi_export/avi_channel.h"

#include <cstring>

namespace
{

// An ADPCM audio slot: a 4-byte block header (variant 1) and 160 data bytes,
// which decode to 320 samples.
constexpr int kAdpcmHeaderBytes = 4;
constexpr int kAdpcmDataBytes = 160;
constexpr int kAdpcmSamples = kAdpcmDataBytes * 2;

// An empty ring is looked at again after this long.
constexpr DWORD kEmptyRingSleepMs = 10;

} // namespace

CAVIChannel::CAVIChannel()
{
    AviSettingsDefaults(m_settings);
}

CAVIChannel::~CAVIChannel()
{
    Stop();
    Destroy();
}

bool CAVIChannel::MakePartName()
{
    // The pattern is used as text, never as a format: a folder or backup
    // name may hold '%' of its own. Its last "%d" takes the part number.
    const std::wstring& pattern = m_strPattern.Str();
    const size_t nAt = pattern.rfind(L"%d");
    if (nAt == std::wstring::npos)
        return false;
    const std::wstring name = pattern.substr(0, nAt) + std::to_wstring(m_nPart) + pattern.substr(nAt + 2);
    if (name.size() >= static_cast<size_t>(AVI_PATH_SIZE))
        return false;
    std::memcpy(m_settings.OutputPath, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    return true;
}

int CAVIChannel::Start(const AVI_SETTINGS* pSettings, AVIChannel_CallBack* pCallBack, int nNoSilence)
{
    MOD::NS_THREAD::CThreadEx::Stop();
    CAVIMaker::Close();
    m_ring.Release();
    if (!pSettings)
        return -1;
    m_pCallBack = pCallBack;
    SetNoSilence(nNoSilence ? TRUE : FALSE);
    m_settings = *pSettings;
    m_settings.OutputPath[AVI_PATH_SIZE - 1] = L'\0';
    m_strPattern = m_settings.OutputPath;
    m_nPart = 1;
    if (!MakePartName())
        return -1;
    if (!m_videoDecoder.Init(0, 0, PACKED_BGRA, false))
        return -1;
    if (m_ring.Alloc(AVI_SLOT_COUNT, AVI_SLOT_SIZE) != FRAME_QUEUE_OK)
    {
        m_videoDecoder.Release();
        return -1;
    }
    m_nPut = 0;
    m_nTaken = 0;
    m_nDone = 0;
    return MOD::NS_THREAD::CThreadEx::Start();
}

void CAVIChannel::Stop()
{
    ResetSignal();
    MOD::NS_THREAD::CThreadEx::Stop();
    // The thread has ended: what it used is freed now.
    CAVIMaker::Close();
    m_ring.Release();
    m_videoDecoder.Release();
}

int CAVIChannel::PutFrame(const AVI_SLOT_HEADER& header, const void* pPayload, uint32_t nReadBytes)
{
    if (header.Size < 0 || static_cast<uint32_t>(header.Size) > AVI_SLOT_PAYLOAD_SIZE ||
        static_cast<uint32_t>(header.Size) > nReadBytes || (header.Size > 0 && !pPayload) || !m_ring.Is_Allocated())
        return AVI_PUT_REFUSED;
    uint8_t* pSlot = static_cast<uint8_t*>(m_ring.Get_WriteRecord());
    if (!pSlot)
    {
        Signal();
        return AVI_PUT_FULL;
    }
    std::memcpy(pSlot, &header, sizeof(header));
    if (header.Size > 0)
        std::memcpy(pSlot + sizeof(header), pPayload, static_cast<size_t>(header.Size));
    m_ring.Put();
    m_nPut.fetch_add(1);
    Signal();
    return AVI_PUT_OK;
}

bool CAVIChannel::HasWrittenAll() const
{
    return m_nDone.load() == m_nPut.load();
}

void CAVIChannel::TakeSlot()
{
    m_ring.Take();
    m_nTaken.fetch_add(1);
}

void CAVIChannel::Notify(int nEvent, int nParam, INT_PTR nValue)
{
    if (m_pCallBack)
        m_pCallBack->OnChannelEvent(nEvent, nParam, nValue);
}

bool CAVIChannel::DecodeVideo(const AVI_SLOT_HEADER& header, const uint8_t* pPayload, bool& bLastInterlaced,
                              const void*& pData, int& nBytes)
{
    if (!m_videoDecoder.Decode(pPayload, header.Size))
    {
        // An interlaced stream gives its pictures a frame late: the place
        // of the frame that gave none stays empty.
        if (bLastInterlaced)
            NextFrame();
        return false;
    }
    bLastInterlaced = m_videoDecoder.m_bInterlaced;
    if (!m_videoDecoder.Scale(m_settings.Width, m_settings.Height))
        return false;
    // "DEFAULT": the first picture's size is the size of the whole run.
    if (m_settings.Width <= 0 || m_settings.Height <= 0)
    {
        m_settings.Width = m_videoDecoder.m_nOutputWidth;
        m_settings.Height = m_videoDecoder.m_nOutputHeight;
    }
    if (m_videoDecoder.m_nOutputWidth != m_settings.Width || m_videoDecoder.m_nOutputHeight != m_settings.Height)
        return false;
    pData = m_videoDecoder.m_pOutput;
    nBytes = m_settings.Width * 4 * m_settings.Height;
    return true;
}

bool CAVIChannel::DecodeAudio(const AVI_SLOT_HEADER& header, const uint8_t* pPayload, const void*& pData, int& nBytes)
{
    if (m_settings.AudioCodec == AVI_AUDIO_ADPCM)
    {
        // A slot shorter than one block holds no whole block: nothing of it
        // is decoded from bytes that are not the frame's.
        if (header.Size < kAdpcmHeaderBytes + kAdpcmDataBytes)
            return false;
        m_vAudio.resize(kAdpcmSamples);
        nBytes =
            m_adpcmDecoder.Decode(pPayload, kAdpcmDataBytes, m_vAudio.data(), kAdpcmSamples * 2, ADPCM_HEADER_VARIANT1);
    }
    else if (m_settings.AudioCodec == AVI_AUDIO_ALAW)
    {
        // The buffer takes the whole frame, however long: two bytes a code.
        m_vAudio.resize(static_cast<size_t>(header.Size > 0 ? header.Size : 1));
        nBytes = m_alawDecoder.Decode(pPayload, header.Size, m_vAudio.data(), header.Size * 2);
    }
    else
    {
        return false;
    }
    // A decoder's error is not sound: the frame is dropped.
    if (nBytes <= 0)
        return false;
    pData = m_vAudio.data();
    return true;
}

int CAVIChannel::Run()
{
    bool bStarted = false;
    bool bLastInterlaced = false;
    bool bDeleteFile = false;
    const HANDLE events[2] = {m_hStopEvent, m_hDataEvent};
    for (;;)
    {
        // Each turn is one frame, however slow the medium: the stop is seen
        // between frames, and the file is closed whole after it.
        m_nDone.store(m_nTaken.load());
        if (::WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
            break;
        const uint8_t* pSlot = static_cast<const uint8_t*>(m_ring.Get_ReadRecord());
        if (!pSlot)
        {
            // Reset, then look once more: a slot put in between still wakes us.
            ResetSignal();
            pSlot = static_cast<const uint8_t*>(m_ring.Get_ReadRecord());
            if (!pSlot)
            {
                ::Sleep(kEmptyRingSleepMs);
                continue;
            }
        }
        AVI_SLOT_HEADER header;
        std::memcpy(&header, pSlot, sizeof(header));
        const uint8_t* pPayload = pSlot + sizeof(header);

        if (m_settings.EndTime != 0 && header.Time > m_settings.EndTime)
        {
            TakeSlot();
            break;
        }
        if (!bStarted)
        {
            if (header.Type != AVI_SLOT_I_FRAME || (m_settings.StartTime != 0 && header.Time < m_settings.StartTime))
            {
                TakeSlot();
                continue;
            }
            bStarted = true;
        }
        if (header.Type < AVI_SLOT_I_FRAME || header.Type > AVI_SLOT_AUDIO || header.Size < 0 ||
            static_cast<uint32_t>(header.Size) > AVI_SLOT_PAYLOAD_SIZE)
        {
            TakeSlot();
            continue;
        }

        const int nKind = header.Type == AVI_SLOT_AUDIO ? 2 : 1;
        const void* pData = nullptr;
        int nBytes = 0;
        const bool bDecoded = nKind == 1 ? DecodeVideo(header, pPayload, bLastInterlaced, pData, nBytes)
                                         : DecodeAudio(header, pPayload, pData, nBytes);
        if (!bDecoded)
        {
            TakeSlot();
            continue;
        }

        if (GetSettings(nullptr) && GetBytesWritten() > m_nSplitSize)
        {
            CAVIMaker::Close();
            ++m_nPart;
            if (!MakePartName())
            {
                TakeSlot();
                Notify(AVICH_EVENT_ERROR, 0, AVI_ERR_FILE_OPEN);
                break;
            }
        }
        if (!GetSettings(nullptr))
        {
            // A file always begins with a picture.
            if (nKind == 2)
            {
                TakeSlot();
                continue;
            }
            m_settings.Fps = header.Fps > 0 ? header.Fps : AVI_DEFAULT_FPS;
            const int nError = Create(m_settings.OutputPath, m_settings);
            if (nError)
            {
                TakeSlot();
                CAVIMaker::Release();
                bDeleteFile = true;
                Notify(AVICH_EVENT_ERROR, 0, nError);
                break;
            }
            Notify(AVICH_EVENT_FILE_CREATED, 0, reinterpret_cast<INT_PTR>(m_settings.OutputPath));
        }
        // The slot goes back before the frame is written: the data is in the
        // decoder's or the audio buffer, and the reader refills the slot
        // while the codec works.
        TakeSlot();
        WriteFrame(nKind, header.Time, nBytes, pData);
        if (m_pCallBack)
            m_pCallBack->OnFrameWritten(m_settings.ChannelIndex);
    }

    CAVIMaker::Close();
    if (bDeleteFile)
        ::DeleteFileW(m_settings.OutputPath);
    Notify(AVICH_EVENT_CHANNEL_DONE, m_settings.ChannelIndex, 0);
    return 0;
}
