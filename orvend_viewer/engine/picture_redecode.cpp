/*
 * Opens its own reader on the backup and checks that the asked offset is a video frame of the
 * channel. It walks back through that channel's frames to the nearest key frame, counting them,
 * and then reads forward from there through a fresh decoder. Only the picture of the asked frame
 * is returned; the earlier frames only prime the decoder.
 */
#include "orvend_viewer/engine/picture_redecode.h"

#include "orvend_viewer/core/device_types.h"
#include "orvend_viewer/engine/frame_ctrl.h"
#include "orvend_viewer/engine/frame_decode.h"

#include <algorithm>
#include <new>

namespace
{

bool IsVideoFrame(const FRAME_INFO& frame)
{
    return frame.nFrameType == FRAME_TYPE_I || frame.nFrameType == FRAME_TYPE_P;
}

} // namespace

bool RedecodePicture(LPCWSTR pszPath, int nChannel, int64_t nPosition, REDECODED_PICTURE& out)
{
    // Offset 0 is refused along with channels outside the device's range.
    if (nChannel < 0 || nChannel >= MAX_CHANNELS || nPosition <= 0)
        return false;
    CFrameCtrl reader(pszPath);
    if (!reader.Open())
        return false;
    std::unique_ptr<uint8_t[]> pBuffer(new (std::nothrow) uint8_t[FRAME_BUFFER_SIZE]);
    if (!pBuffer)
        return false;
    FRAME_INFO frame {};
    frame.pBuffer = pBuffer.get();

    // The frame itself first: a backward step starts from the record read last.
    const ULONGLONG nTarget = static_cast<ULONGLONG>(nPosition);
    // The header read must sit exactly at the asked offset, so an offset inside a record fails
    // instead of landing on the following frame.
    if (reader.Seek(static_cast<LONGLONG>(nTarget), CFile::begin) != nTarget ||
        reader.ReadNextFrame(frame) != FRAME_READ_OK || frame.nHeaderOffset != nPosition ||
        frame.nChannel != nChannel || !IsVideoFrame(frame))
        return false;
    int64_t nKey = nPosition;
    int nFrames = 1;
    while (frame.nFrameType != FRAME_TYPE_I)
    {
        if (++nFrames > REDECODE_MAX_FRAMES || reader.ReadPrevChannelFrame(frame, nChannel) != FRAME_READ_OK)
            return false;
        nKey = frame.nHeaderOffset;
    }

    const int nDeviceType = reader.m_nDeviceType;
    const DISPLAY_TRAITS& display = GetDeviceTraits(nDeviceType).display;
    // The pixel buffer is sized from the device's decode size at 4 bytes per pixel and handed to
    // the decoder as its capacity.
    const uint32_t nCapacity = static_cast<uint32_t>(display.nDecodeWidth) * display.nDecodeHeight * 4;
    CFrameDecode decode(nDeviceType, nChannel);
    out.pPixels.reset(new (std::nothrow) uint8_t[nCapacity]);
    if (!out.pPixels || !decode.Init(display.nDecodeWidth, display.nDecodeHeight, nCapacity))
        return false;
    // Reading resumes at the key frame so exactly nFrames of the channel's frames lead up to the
    // asked one.
    if (reader.Seek(static_cast<LONGLONG>(nKey), CFile::begin) != static_cast<ULONGLONG>(nKey))
        return false;
    for (int i = 0; i < nFrames; ++i)
    {
        // A frame beyond the asked offset means the forward walk passed it without finding it.
        if (reader.ReadNextChannelFrame(frame, nChannel) != FRAME_READ_OK || frame.nHeaderOffset > nPosition)
            return false;
        // The bank goes by the record's frame type: it waits for a key frame.
        PICTURE_INFO picture;
        InitPictureInfo(picture);
        picture.pPixels = out.pPixels.get();
        picture.nFrameType = frame.nFrameType;
        picture.bFilled = 1;
        picture.nChannel = nChannel;
        // The length is held between 0 and what the buffer holds behind the header.
        const int nPayload = std::max(0, std::min<int>(frame.nPayloadLength, FRAME_BUFFER_SIZE - FILE_HEADER_SIZE));
        const bool bPicture = decode.Decode(frame.pBuffer, nPayload, nChannel, picture) != nullptr;
        // Frames before the asked one are decoded only for their effect on the decoder; their
        // pictures are discarded.
        if (frame.nHeaderOffset != nPosition)
            continue;
        if (!bPicture)
            return false;
        picture.nTime = frame.nTime;
        picture.nPosition = frame.nHeaderOffset;
        out.info = picture;
        return true;
    }
    // Reached only when the forward walk read all nFrames without meeting the asked offset.
    return false;
}
