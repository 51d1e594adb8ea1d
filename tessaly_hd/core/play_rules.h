// The high-definition viewer's playback decisions that need no thread and no
// window: the speed each play mode plays at, which frames the
// ReadFile thread hands on in a mode, when the decoders must wait for a key
// frame, when the sound is kept, and how a large file's positions are scaled
// into the range the windows show.
#pragma once

#include "tessaly_hd/core/play_mode.h"

#include <cstdint>

// The play-state callback's kinds: what a change answers.
constexpr int PLAY_STATE_CHANGE = 0;       // an ordinary change
constexpr int PLAY_STATE_STEP_AT_MARK = 1; // the step after a go-to start or end
constexpr int PLAY_STATE_STEP_AT_POS = 2;  // the step after a slider seek

// The fast modes' speeds cycle 2, 4, 8: the decode threads divide their sleeps
// by the speed.
constexpr int FAST_SPEED_FIRST = 2;
constexpr int FAST_SPEED_LAST = 8;

// Fast direction values.
constexpr int FAST_BACKWARD = 0;
constexpr int FAST_FORWARD = 1;

// A large file's positions are shown in a range of this size.
constexpr uint64_t LARGE_FILE_RANGE = 0x40000000;

// Whether the engine itself takes this mode (0 to 6).
bool IsEngineMode(int nMode);
// Modes 0 to 2 read the file backward.
bool IsBackwardMode(int nMode);
// Modes 4 to 6 read the file forward.
bool IsForwardMode(int nMode);

// The speed after a press of RR or FF: switching direction starts again at 2,
// else 2 -> 4 -> 8 -> 2 (and a stopped or normal speed becomes 2).
// nFastDirection is updated.
int NextFastSpeed(int nMode, int nSpeed, int& nFastDirection);

// The speed a mode plays at once chosen; RR and FF go through NextFastSpeed.
int ModeSpeed(int nMode, int nSpeed, int& nFastDirection);

// Whether the ReadFile thread hands a frame of this type on in this mode and
// speed. Backward modes and FF at 4 and 8 hand on key frames only; FF at 2
// everything but sound; PLAY and STEPF everything. Types other than video and
// sound are not filtered. Pause reads nothing, so hands nothing on.
bool IsFrameHandedOn(int nMode, int nSpeed, int32_t nFrameType);

// Whether a change to nNewMode turns the reading round: the mode that read
// last (pause reads nothing and does not count; -1 = none yet) read the
// other way. The rings then hold pictures from the wrong side of the ones on
// the screen, and reading goes on from the screen instead. A pause between
// two modes of one direction keeps the rings and the decoders as they are.
bool TurnsDirection(int nLastReadMode, int nNewMode);

// The whole file offset whose low 32 bits are nLow, nearest to nNear: a
// picture's header offset (FRAME_DESC keeps 32 bits) read back near the
// reader's position, less than 2 GiB away, in a file of any size.
uint64_t FullOffsetNear(uint32_t nLow, uint64_t nNear);

// Whether the sound ring keeps its sound: only the full-size channel at
// normal forward speed is heard. nFullChannel -1 = none.
bool KeepsSound(int nMode, int nSpeed, int nFullChannel);

// How the positions of a file are shown. A file larger than LARGE_FILE_RANGE
// (its size taken as a 32-bit float, as the windows' range was laid out) is
// shown scaled down into that range.
struct POSITION_SCALE
{
    bool bLarge = false;
    float fScale = 0.0f;
};

POSITION_SCALE GetPositionScale(uint64_t nFileSize);

// A file position as the windows see it: divided by the scale for a large
// file, and never beyond LARGE_FILE_RANGE there.
uint64_t ScalePositionDown(uint64_t nPosition, const POSITION_SCALE& scale);

// A position from the windows as a file position: multiplied by the scale for
// a large file, except the data start, which is shown unscaled; never beyond
// the file size.
uint64_t ScalePositionUp(uint64_t nShown, const POSITION_SCALE& scale, uint64_t nDataStart, uint64_t nFileSize);

// Whether a seek to a shown position is taken at all: at or after the data
// start and at most the file size.
bool IsSeekAccepted(int64_t nShown, uint64_t nDataStart, uint64_t nFileSize);
