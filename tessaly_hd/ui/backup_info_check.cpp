#include "tessaly_hd/ui/backup_info_check.h"

#include "afx/afx_output.h"
#include "tessaly_hd/engine/console_log.h"

#include <cstring>

HD_BACKUP_ANSWER CBackupInfoCheck::Check(const BK_FILE_INFO& info)
{
    const HD_CHANNEL_PLAN plan = PlanChannelsByDeviceCode(info.DeviceCode, info.ChannelMask);
    if (!plan.bKnown)
        return HD_BACKUP_UNKNOWN_DEVICE;
    ConsoleLog(HD_MAX_CHANNEL_LINE_FORMAT, plan.nChannelCount, static_cast<int>(info.DeviceCode));
    if (HdNeedsPassword(info.PasswordDigest) && !AskPassword(info))
        return HD_BACKUP_NO_PASSWORD;

    m_plan = plan;
    m_accepted = info;
    CopyHdFilePath(m_accepted.FilePath, info.FilePath);
    m_accepted.ChannelCount = plan.nChannelCount;
    if (info.pChannelName != nullptr)
    {
        std::memcpy(m_channelNames, info.pChannelName, sizeof(m_channelNames));
        m_accepted.pChannelName = m_channelNames;
    }
    m_bHasAccepted = true;

    if (info.BKTYPE == BK_SINGLE_CHANNEL)
    {
        // Without a masked channel among the served ones the channel shown
        // before stays; one the new grid does not serve is put back to 0 by
        // the window's layout.
        m_nFirstChannel = FirstMaskedChannel(info.ChannelMask, plan.nLayout, m_nFirstChannel);
        m_plan.nLayout = 1;
    }
    else
    {
        m_nFirstChannel = 0;
    }
    m_bPresetVolume = PresetsFirstOpenVolume(info.DeviceCode) && !m_bOpenedOnce;
    m_bOpenedOnce = true;
    return HD_BACKUP_ACCEPTED;
}

void CBackupInfoCheck::Reset()
{
    m_bHasAccepted = false;
    m_nFirstChannel = 0;
}

bool CBackupInfoCheck::AskPassword(const BK_FILE_INFO& info)
{
    m_password.SetStringFormat(info.StringFormat);
    m_password.SetPasswordDigest(info.PasswordDigest);
    for (;;)
    {
        // Anything but OK (Cancel, Esc, or a dialog that could not be made)
        // refuses the backup: only the operator's OK asks again.
        if (m_bStopAsking || m_password.DoModal() != IDOK)
            return false;
        if (m_password.m_bMatched == 1)
            return true;
        AfxMessageBox(HD_INVALID_PASSWORD_TEXT);
    }
}
