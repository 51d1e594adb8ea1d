// The play states of the multi-device viewer and what each playback thread
// does in them. Free of Windows headers: the threads call these, and so do
// the tests.
#pragma once

#include <cstdint>

// The values of g_PlayState. 7 is never written; readers meet it only as an
// unknown value.
enum PlayState : int32_t
{
    PLAYSTATE_READY = 0,
    PLAYSTATE_PLAY = 1,
    PLAYSTATE_FF = 2,
    PLAYSTATE_BACKPLAY = 3,
    PLAYSTATE_REW = 4,
    PLAYSTATE_STEP = 5,
    PLAYSTATE_STEPBACK = 6,
    PLAYSTATE_PAUSE = 8,
};

// Play, fast forward and step read forward; back play, rewind and step back
// read backward. Every other value is neither.
bool IsForwardState(int32_t nState);
bool IsBackwardState(int32_t nState);
bool IsStepState(int32_t nState);

// What the ring reader does in one pass.
enum RING_READ_ACTION
{
    RING_READ_NEXT,       // the next frame
    RING_READ_NEXT_KEY,   // the next key frame
    RING_READ_PREV_KEY,   // the key frame before
    RING_READ_STEP,       // the next frame, audio passed over
    RING_READ_BACK_GROUP, // one frame back, with the frames from its key frame
    RING_READ_IDLE,       // paused
};
// Unknown values (ready, 7, above 8) read forward, as play does.
RING_READ_ACTION RingReadAction(int32_t nState);

// What the ring display thread does at the top of a pass.
enum RING_DISPLAY_ACTION
{
    RING_DISPLAY_PACE,    // play: wait the delay per picture
    RING_DISPLAY_UNPACED, // fast forward, rewind: restart the rate measurement
    RING_DISPLAY_STEP,    // a step state: restart the rate measurement; pause once a video picture is drawn
    RING_DISPLAY_IDLE,    // paused
    RING_DISPLAY_PLAIN,   // anything else: draw what comes, unpaced
};
RING_DISPLAY_ACTION RingDisplayAction(int32_t nState);

// What the per-channel queue reader does in one pass.
enum QUEUE_READ_ACTION
{
    QUEUE_READ_FORWARD,
    QUEUE_READ_BACKWARD,
    QUEUE_READ_PAUSE, // silence the sound, idle
    QUEUE_READ_IDLE,  // ready, 7 and unknown values: wait for a command
};
QUEUE_READ_ACTION QueueReadAction(int32_t nState);

// The reader last acted on nReaderState and is about to read in the other
// direction: what is queued belongs to the old one.
bool ChangesDirection(int32_t nReaderState, bool bForward);

// The ring display's sound goes out only for the channel shown alone, with
// sound on and allowed, at normal speed in play.
bool RingAudioAllowed(bool bSingle, int nSingleChannel, int nChannel, bool bSound, bool bAudioAllowed, int32_t nState,
                      int32_t nSpeed);
