// One channel's picture made again, whole, from the backup itself: the
// channel's frames from the key frame before it up to it, through a reader
// and a decoder of its own (that channel's alone), so the playback threads
// and their decoders are not touched. It may decode hundreds of frames: the
// window's thread has it made on a worker (CWholePictureMaker). A paused display asks for it where it kept only a
// picture made at a grid cell's size and now shows the channel larger.
#pragma once

#include "orvend_viewer/engine/frame_records.h"

#include <windows.h>

#include <cstdint>
#include <memory>

// Frames of the channel decoded at most, the key frame included: a picture
// further from its key frame than this is not made again.
constexpr int REDECODE_MAX_FRAMES = 600;

struct REDECODED_PICTURE
{
    PICTURE_INFO info {}; // its pixels are in pPixels below
    std::unique_ptr<uint8_t[]> pPixels;
};

// The picture of video frame nPosition (its header's offset) of channel
// nChannel of the backup at pszPath, at its own size; false when the file
// has no such frame, no key frame within REDECODE_MAX_FRAMES before it, or
// the frames do not decode to a picture.
bool RedecodePicture(LPCWSTR pszPath, int nChannel, int64_t nPosition, REDECODED_PICTURE& out);
