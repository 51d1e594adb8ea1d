// The decoder bank: one video decoder per channel, of the kind the device
// type needs. It holds each channel back until its first key frame, adapts
// the streams of some recorder families before decoding (canned H.264
// parameter sets, a camera header in front of the data), smooths interlaced
// pictures and copies each picture into the caller's PICTURE_INFO.
// One thread at a time decodes a channel; banks whose channels share no
// working state (DecodesChannelsApart) may decode different channels on
// different threads at the same time.
#pragma once

#include "orvend_viewer/engine/frame_records.h"
#include "orvend_viewer/engine/h264_decoder.h"
#include "shared/core/backup_format.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CXvidDecoder;

// Video-standard codes of the frame header's byte 20 (device types 3 and 19).
enum VIDEO_STANDARD
{
    NTSC_L = 0,
    NTSC_M = 1,
    NTSC_H = 2,
    PAL_L = 8,
    PAL_M = 9,
    PAL_H = 10,
};

// Pictures taller than this many lines are interlaced and get line averaging.
constexpr int INTERLACED_MIN_HEIGHT = 301;

class CFrameDecode
{
public:
    // With nOnlyChannel 0..19, a bank of that one channel's decoder: the
    // others' frames make no picture. -1: every channel.
    explicit CFrameDecode(int nDeviceType, int nOnlyChannel = -1);
    ~CFrameDecode();
    CFrameDecode(const CFrameDecode&) = delete;
    CFrameDecode& operator=(const CFrameDecode&) = delete;

    // Opens the decoders for an expected size. The caller's picture buffers
    // hold nPictureCapacity bytes (0: nWidth x nHeight x 4); a picture that
    // would not fit is dropped. 1, or 0 for a device type without decoders.
    int Init(int nWidth, int nHeight, uint32_t nPictureCapacity = 0);
    int Close();

    // Decodes the video frame behind the 32-byte header at pBuffer into the
    // record; the record's frame type and filled flag come from the caller.
    // Returns the decoder's own pixels, or null when no picture results.
    // With a shown size (the channel window's), an H.264 picture larger both
    // ways is made straight at that size (the record's bShownSize tells).
    const uint8_t* Decode(const uint8_t* pBuffer, int nPayloadLength, int nChannel, PICTURE_INFO& picture,
                          int nShownWidth = 0, int nShownHeight = 0);

    // Whether the device type's channels may be decoded on different threads
    // at once: their decoders share nothing. The canned parameter sets go
    // through one scratch buffer, and the camera path keeps one resync state
    // for all channels, so those types decode one frame at a time.
    static bool DecodesChannelsApart(int nDeviceType);

    // Averages each odd row from its neighbours, in place on 32-bit pixels.
    static void Deinterlace(uint8_t* pPixels, int nWidth, int nHeight);

    // Non-zero: the channel waits for a key frame. The main window sets all
    // again after every jump.
    int m_bWaitKeyFrame[MAX_CHANNELS];

private:
    const uint8_t* DecodeXvid(const uint8_t* pBuffer, int nPayloadLength, int nChannel, PICTURE_INFO& picture);
    const uint8_t* DecodeH264(const uint8_t* pBuffer, int nPayloadLength, int nChannel, PICTURE_INFO& picture,
                              int nShownWidth, int nShownHeight);
    const uint8_t* DecodeNetCamera(const uint8_t* pBuffer, int nPayloadLength, int nChannel, PICTURE_INFO& picture);
    const uint8_t* DecodeCameraPath(const uint8_t* pBuffer, int nPayloadLength, int nChannel, PICTURE_INFO& picture);
    // Where an H.264 decoder may put its picture: straight into the record's
    // pixels, unless only part of the picture is handed on.
    BGRA_TARGET TargetFor(const PICTURE_INFO& picture) const;
    // Hands the decoder's picture on in the record: copied, unless the
    // decoder put it there already; dropped when it does not fit.
    const uint8_t* Deliver(uint8_t* pPixels, int nWidth, int nHeight, int nChannel, PICTURE_INFO& picture,
                           bool bShownSize = false);

    int m_nDeviceType;
    std::unique_ptr<CXvidDecoder> m_pXvid[MAX_CHANNELS];
    std::unique_ptr<CH264Decoder> m_pH264[MAX_CHANNELS];
    std::atomic<const uint8_t*> m_pLastResult {nullptr};
    int m_nVideoStandard[MAX_CHANNELS];
    std::unique_ptr<uint8_t[]> m_pScratch; // parameter sets and a payload, put together
    int m_bCameraResync = 0;
    uint32_t m_nPictureCapacity = 0;
};
