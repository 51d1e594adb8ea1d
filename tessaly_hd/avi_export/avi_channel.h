// One export worker: takes the frames of one channel that the conversion
// dialog's reader thread hands into its slot ring, waits for the first key
// frame inside the time window, decodes the video to 32-bit pictures of the
// chosen size and the audio to 16-bit PCM, and writes them through its
// CAVIMaker base, in part files of at most AVI_SPLIT_SIZE bytes.
//
// The worker reports to an AVIChannel_CallBack on its own thread. It never
// touches a window itself: CAVIChannelPoster (avi_channel_poster.h) is the
// callback that hands the events to the owner window's thread as posted
// messages.
#pragma once

#include "shared/core/adpcm_decoder.h"
#include "tessaly_hd/avi_export/avi_maker.h"
#include "tessaly_hd/avi_export/thread_ex.h"
#include "tessaly_hd/core/alaw.h"
#include "tessaly_hd/core/frame_queue.h"
#include "tessaly_hd/engine/h264_decoder.h"

#include <atomic>
#include <cstdint>
#include <vector>

// Events of AVIChannel_CallBack::OnChannelEvent.
constexpr int AVICH_EVENT_FILE_CREATED =
    1; // param 0, value: the new file's path (const wchar_t*, valid during the call)
constexpr int AVICH_EVENT_CHANNEL_DONE = 2; // param: the channel index, value 0; the worker's thread is about to end
constexpr int AVICH_EVENT_ERROR = 3;        // param 0, value: the AVI_ERR_* code; the worker ends

class AVIChannel_CallBack
{
public:
    // Called on the worker's thread; the result is not used.
    virtual int OnChannelEvent(int nEvent, int nParam, INT_PTR nValue) = 0;
    // Called on the worker's thread after each frame it has written, before
    // it looks for its stop again; nothing by default. Tests hold the worker
    // here to stand for a slow medium.
    virtual void OnFrameWritten(int /*nChannel*/) {}

protected:
    ~AVIChannel_CallBack() = default;
};

// Slot types.
constexpr int32_t AVI_SLOT_I_FRAME = 0;
constexpr int32_t AVI_SLOT_P_FRAME = 1;
constexpr int32_t AVI_SLOT_AUDIO = 2;

// In front of every frame in a worker's slot; the payload follows directly.
struct AVI_SLOT_HEADER
{
    int32_t Type;  // AVI_SLOT_*
    uint32_t Time; // recorder seconds
    int32_t Size;  // payload bytes that follow
    int32_t Fps;   // frames per second from the frame's header
};

// A slot: the header and at most AVI_SLOT_PAYLOAD_SIZE payload bytes.
constexpr uint32_t AVI_SLOT_PAYLOAD_SIZE = 0x200000;
constexpr uint32_t AVI_SLOT_SIZE = sizeof(AVI_SLOT_HEADER) + AVI_SLOT_PAYLOAD_SIZE;
constexpr uint32_t AVI_SLOT_COUNT = 3;

// CAVIChannel::PutFrame's results.
constexpr int AVI_PUT_OK = 0;
constexpr int AVI_PUT_FULL = 1;     // the slot at the write index is still full: hand the frame again later
constexpr int AVI_PUT_REFUSED = -1; // a size below 0, above the slot's room or above what was read; not handed

class CAVIChannel : public MOD::NS_THREAD::CThreadEx, public CAVIMaker
{
public:
    CAVIChannel();
    ~CAVIChannel();

    // Stops an earlier run, takes a copy of the settings (their output path a
    // pattern holding one "%d" for the part number), allocates the ring and
    // starts the worker. The result of CThreadEx::Start, or -1 when the ring
    // cannot be had or the pattern gives no usable name (nothing runs then).
    int Start(const AVI_SETTINGS* pSettings, AVIChannel_CallBack* pCallBack, int nNoSilence);
    // Ends the worker (waiting until its thread has ended) and frees what a
    // run needs. The frames still in the ring are not written.
    void Stop();
    int Run() override;

    // Producer side, for the reader thread: copies one frame into the slot at
    // the write index and signals the worker. nReadBytes is how many payload
    // bytes the reader actually has at pPayload; the header's Size must not
    // exceed it nor the slot's room. Called between Start and Stop only, by
    // the one thread that also calls them (the ring goes with Stop).
    int PutFrame(const AVI_SLOT_HEADER& header, const void* pPayload, uint32_t nReadBytes);
    // Whether the worker is done with every slot handed in: taken, and its
    // frame written or dropped.
    bool HasWrittenAll() const;

    // The current part file's name (the first one's before the run makes it).
    const wchar_t* GetOutputPath() const { return m_settings.OutputPath; }
    // The byte count after which a part is closed; AVI_SPLIT_SIZE unless a
    // test sets less. Set before Start.
    void SetSplitSize(uint64_t nBytes) { m_nSplitSize = nBytes; }

    CFrameQueue m_ring;

private:
    // The part file name of m_nPart from the pattern; false when it does not fit.
    bool MakePartName();
    void Notify(int nEvent, int nParam, INT_PTR nValue);
    // Gives the slot at the read index back to the producer.
    void TakeSlot();
    // Decodes the slot's frame; false when it gives nothing to write.
    bool DecodeVideo(const AVI_SLOT_HEADER& header, const uint8_t* pPayload, bool& bLastInterlaced, const void*& pData,
                     int& nBytes);
    bool DecodeAudio(const AVI_SLOT_HEADER& header, const uint8_t* pPayload, const void*& pData, int& nBytes);

    AVI_SETTINGS m_settings;
    AVIChannel_CallBack* m_pCallBack = nullptr;
    CH264Decoder m_videoDecoder;
    CADPCM_Decoder m_adpcmDecoder;
    ALAW m_alawDecoder;
    CString m_strPattern;
    int m_nPart = 1;
    uint64_t m_nSplitSize = AVI_SPLIT_SIZE;
    std::vector<int16_t> m_vAudio; // decoded PCM of one audio slot
    // Slots handed in by the producer, given back by the worker, and done
    // with by the worker (what it took before it last came back to its wait):
    // m_nPut is written by the producer only, the others by the worker.
    std::atomic<uint32_t> m_nPut {0};
    std::atomic<uint32_t> m_nTaken {0};
    std::atomic<uint32_t> m_nDone {0};
};
