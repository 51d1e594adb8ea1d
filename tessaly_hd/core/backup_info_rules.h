// How the high-definition viewer's main window answers the backup
// information the engine hands it when a backup opens: whether the backup is
// taken, how many channels and tiles it gets, whether a password is asked,
// which channel shows first and whether the volume is preset. Pure decisions
// with no windows.h, so the host build checks them under the sanitizers; the
// window layer applies them.
#pragma once

#include "tessaly_hd/core/hd_records.h"

#include <cstdint>
#include <string>

// Recorders below this device code write backups this viewer cannot play.
constexpr uint32_t HD_FIRST_DEVICE_CODE = 120;

// The one-channel recorder.
constexpr uint32_t HD_SINGLE_CAMERA_DEVICE_CODE = 999;

// Where the device code alone does not say, a backup has at least this many
// channels: the smallest grid the left panel offers beyond one tile.
constexpr int HD_MIN_MASK_CHANNELS = 4;

// The volume the loud recorders' first backup of a run starts at: their
// microphones are quieter than the others'.
constexpr int HD_FIRST_OPEN_VOLUME = 10;

// The notice for a backup of an unknown device, shown until OK.
extern const wchar_t* const HD_UNDEFINED_FILE_TYPE_TEXT;
extern const wchar_t* const HD_INVALID_PASSWORD_TEXT;
// The console line written for every accepted device code; printf format
// with the channel count and the device code.
extern const wchar_t* const HD_MAX_CHANNEL_LINE_FORMAT;

// The grid that shows nChannels channels: 1, 4, 9 or 16 tiles.
int HdLayoutForChannels(int nChannels);

struct HD_CHANNEL_PLAN
{
    bool bKnown;       // false: a device code below HD_FIRST_DEVICE_CODE, refused
    int nChannelCount; // the backup's own channels, 1..HD_MAX_CHANNELS
    int nLayout;       // the first grid, and the engine's channel count
};

// The channel count and first layout of a device code; recorders without a
// fixed count tell theirs by the highest channel set in the low 16 bits of
// the channel mask.
HD_CHANNEL_PLAN PlanChannelsByDeviceCode(uint32_t nDeviceCode, uint32_t nChannelMask);

// The channel a single-channel backup shows: the lowest channel below
// nEngineChannels whose mask bit is set, else nCurrent.
int FirstMaskedChannel(uint32_t nChannelMask, int nEngineChannels, int nCurrent);

// Whether a backup's first open in a run presets the volume.
bool PresetsFirstOpenVolume(uint32_t nDeviceCode);

// A backup asks for its password whenever any byte of its digest is set.
bool HdNeedsPassword(const uint8_t (&digest)[BK_PASSWORD_DIGEST_SIZE]);

// The name of channel nIndex as the header stores it (BK_CHANNEL_NAME_SIZE
// bytes in nStringFormat), ending at the entry's end when it has no
// terminator. Empty for a missing table or an index outside it.
std::u16string HdChannelName(const uint8_t (*pNames)[BK_CHANNEL_NAME_SIZE], int nIndex, uint32_t nStringFormat);

// Copies a path into a BK_FILE_INFO path field, cut to fit and always
// terminated inside it.
void CopyHdFilePath(wchar_t (&dest)[HD_FILE_PATH_SIZE], const wchar_t* pszPath);
