/*
 * Turns each worker event into a heap record posted to the owner window. Ownership passes with the
 * message, and Take reclaims it into a unique_ptr on the receiving thread.
 */
#include "tessaly_hd/avi_export/avi_channel_poster.h"

#include <cstring>

int CAVIChannelPoster::OnChannelEvent(int nEvent, int nParam, INT_PTR nValue)
{
    std::unique_ptr<AVI_CHANNEL_EVENT> pEvent(new AVI_CHANNEL_EVENT);
    std::memset(pEvent.get(), 0, sizeof(*pEvent));
    pEvent->nEvent = nEvent;
    pEvent->nParam = nParam;
    // The path is valid only during the call: the record keeps a copy.
    if (nEvent == AVICH_EVENT_FILE_CREATED)
    {
        if (nValue)
            ::lstrcpynW(pEvent->szPath, reinterpret_cast<const wchar_t*>(nValue), AVI_PATH_SIZE);
    }
    else
    {
        pEvent->nValue = nValue;
    }
    // When posting fails, the unique_ptr still owns the record and frees it on return.
    if (!m_hOwner || !::PostMessageW(m_hOwner, m_nMessage, 0, reinterpret_cast<LPARAM>(pEvent.get())))
        return -1;
    pEvent.release();
    return 0;
}

std::unique_ptr<AVI_CHANNEL_EVENT> CAVIChannelPoster::Take(LPARAM lParam)
{
    return std::unique_ptr<AVI_CHANNEL_EVENT>(reinterpret_cast<AVI_CHANNEL_EVENT*>(lParam));
}
