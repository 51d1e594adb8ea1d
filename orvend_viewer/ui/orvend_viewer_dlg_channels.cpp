// The main window's calls into the per-channel playback model, kept apart
// from the display control's headers (see orvend_viewer_dlg.h).
#include "orvend_viewer/engine/channel_playback.h"
#include "orvend_viewer/engine/frame_ctrl.h"
#include "orvend_viewer/engine/audio.h"
#include "orvend_viewer/ui/orvend_viewer_dlg.h"

// Deletes the per-channel model through this deleter, so an owner of it only needs the model's
// declaration where the deleter is defined.
void CChannelPlaybackDeleter::operator()(CChannelPlayback* pChannels) const
{
    delete pChannels;
}

// The new model keeps a reference to the shared playback state; the caller owns the returned
// object and frees it through the deleter above.
CChannelPlayback* CreateChannelPlayback(CPlaybackState& state)
{
    return new CChannelPlayback(state);
}

// The reader is attached only together with a display, so a null pDraw also detaches the reader.
void COrvendViewerDlg::ChannelsAttach(IPictureTarget* pDraw, IAudioOutput* pAudio)
{
    m_pChannels->Attach(pDraw ? m_pFrameCtrl.get() : nullptr, pDraw, pAudio);
}

int COrvendViewerDlg::ChannelsStart()
{
    return m_pChannels->StartPlayThreads();
}

int COrvendViewerDlg::ChannelsStop()
{
    return m_pChannels->StopPlayThreads();
}

void COrvendViewerDlg::ChannelsResetForOpen()
{
    m_pChannels->ResetForOpen();
}

int COrvendViewerDlg::ChannelsInitDecoders(int nDeviceType)
{
    return m_pChannels->InitDecoders(nDeviceType);
}

void COrvendViewerDlg::ChannelsReleaseDecoders()
{
    m_pChannels->ReleaseDecoders();
}

// Clears the model's seek flag directly, without going through a call on the model.
void COrvendViewerDlg::ChannelsDisarmSeek()
{
    m_pChannels->m_bSeekArmed = 0;
}

void COrvendViewerDlg::ResetChannelSync()
{
    m_pChannels->ResetChannelSync();
}

int COrvendViewerDlg::WaitThreadEnd(HANDLE* phThread)
{
    return m_pChannels->WaitThreadEnd(phThread);
}
