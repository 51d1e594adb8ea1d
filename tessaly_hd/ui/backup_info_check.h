// The main window's check of an opened backup's information, run inside the
// engine's open on the user-interface thread: the device code decides the
// channels and the first grid, a set password digest runs the password
// dialog until the entry matches or the operator gives up, and an accepted
// backup's information is kept as a copy of its own. The engine refills its
// record (and the header its channel names point into) at every open, a
// refused one included, so nothing the window reads later may point there.
#pragma once

#include "tessaly_hd/core/backup_info_rules.h"
#include "tessaly_hd/core/hd_records.h"
#include "tessaly_hd/ui/pass_word.h"

enum HD_BACKUP_ANSWER
{
    HD_BACKUP_ACCEPTED,
    HD_BACKUP_UNKNOWN_DEVICE, // the caller shows HD_UNDEFINED_FILE_TYPE_TEXT
    HD_BACKUP_NO_PASSWORD,    // the password dialog was cancelled or closed
};

class CBackupInfoCheck
{
public:
    explicit CBackupInfoCheck(PassWord& password) : m_password(password) {}
    CBackupInfoCheck(const CBackupInfoCheck&) = delete;
    CBackupInfoCheck& operator=(const CBackupInfoCheck&) = delete;

    // Decides on info. Accepted: the plan, first channel and volume preset
    // below are set and GetAccepted() is the copy; refused: nothing changes.
    HD_BACKUP_ANSWER Check(const BK_FILE_INFO& info);
    // The empty view after a failed open: no backup, first channel 0.
    void Reset();
    // The window is ending: a password asked now is refused, and no further
    // try is offered after an "Invalid Password" box.
    void StopAsking() { m_bStopAsking = true; }

    // The accepted backup's information, its ChannelCount the backup's own
    // channels and its names a copy; null before the first accepted backup
    // and after Reset.
    const BK_FILE_INFO* GetAccepted() const { return m_bHasAccepted ? &m_accepted : nullptr; }

    HD_CHANNEL_PLAN m_plan {false, 0, 0}; // of the last accepted backup
    int m_nFirstChannel = 0;
    // The accepted backup is the first of the run from a recorder whose
    // volume starts preset; the next accepted backup clears it again.
    bool m_bPresetVolume = false;
    bool m_bOpenedOnce = false;

private:
    // Runs the dialog until a match (true) or an end other than OK (false).
    bool AskPassword(const BK_FILE_INFO& info);

    PassWord& m_password;
    BK_FILE_INFO m_accepted {};
    uint8_t m_channelNames[HD_MAX_CHANNELS][BK_CHANNEL_NAME_SIZE] = {};
    bool m_bHasAccepted = false;
    bool m_bStopAsking = false;
};
