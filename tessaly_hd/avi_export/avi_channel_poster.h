// The export workers' callback that never blocks a worker on a window: each
// event is copied (the new file's path with it) into a record that is posted
// to the owner window. The owner's handler of the message takes the record
// with CAVIChannelPoster::Take on its own thread, where it may show the
// error box and update its lists.
#pragma once

#include "tessaly_hd/avi_export/avi_channel.h"

#include <memory>

// The owner window's message of a worker event: wParam 0, lParam the record.
constexpr UINT WM_AVI_CHANNEL_EVENT = 0x32E3;

struct AVI_CHANNEL_EVENT
{
    int nEvent;                    // AVICH_EVENT_*
    int nParam;                    // the channel index of AVICH_EVENT_CHANNEL_DONE
    INT_PTR nValue;                // the error code of AVICH_EVENT_ERROR
    wchar_t szPath[AVI_PATH_SIZE]; // the file of AVICH_EVENT_FILE_CREATED
};

class CAVIChannelPoster : public AVIChannel_CallBack
{
public:
    CAVIChannelPoster(HWND hOwner, UINT nMessage = WM_AVI_CHANNEL_EVENT) : m_hOwner(hOwner), m_nMessage(nMessage) {}
    virtual ~CAVIChannelPoster() = default;

    // Posts the event; 0, or -1 when the owner window is gone (the record is
    // freed again).
    int OnChannelEvent(int nEvent, int nParam, INT_PTR nValue) override;

    // The record of a posted message, owned by the caller.
    static std::unique_ptr<AVI_CHANNEL_EVENT> Take(LPARAM lParam);

private:
    HWND m_hOwner;
    UINT m_nMessage;
};
