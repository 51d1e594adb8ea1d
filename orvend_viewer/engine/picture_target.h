// What the playback threads draw to and read back: the display control in
// the program, a recorder in the tests.
#pragma once

#include <cstdint>

#include "orvend_viewer/engine/frame_records.h"

class IPictureTarget
{
public:
    virtual ~IPictureTarget() = default;

    // Draws one picture into its channel's window and keeps its position and
    // time. A picture without pixels draws nothing but is still kept. Called
    // from any playback thread; the target serialises the draws itself.
    virtual int Draw(PICTURE_INFO* pPicture) = 0;

    // One channel shown alone, and which: the playback threads route sound
    // and skip hidden channels by these.
    virtual int IsSingleView() const = 0;
    virtual int GetSingleChannel() const = 0;

    // File position of the last picture with a time that was drawn.
    virtual int64_t GetLastDrawnPos() const = 0;

    // The size the target shows the channel's pictures at, when it wants
    // them made at that size straight from the decoder; false when it wants
    // whole pictures. Called from any playback thread before each decode.
    virtual bool GetShownSize(int /*nChannel*/, int32_t& /*nWidth*/, int32_t& /*nHeight*/) const { return false; }
};
