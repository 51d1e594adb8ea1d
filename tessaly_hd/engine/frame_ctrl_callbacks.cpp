// The six callbacks the windows register and how the engine calls them.
#include "tessaly_hd/engine/frame_ctrl.h"

int CFrameCtrl::Set_InfoCallback(void* pContext, PFN_BACKUP_INFO pfn)
{
    m_pInfoContext = pContext;
    m_pfnInfo = pfn;
    return 1;
}

int CFrameCtrl::Set_AviCallback(void* pContext, PFN_ENABLE_AVI pfn)
{
    // Both callbacks of an open share one context; the information
    // callback's, when it brought one.
    if (!m_pInfoContext)
        m_pInfoContext = pContext;
    m_pAviContext = m_pInfoContext;
    m_pfnAvi = pfn;
    return 1;
}

int CFrameCtrl::Set_DrawCallback(int nIndex, void* pWindow, PFN_DRAW_FRAME pfn)
{
    CChannelCtrl* pChannel = Get_Channel(nIndex);
    if (!pChannel)
        return 0;
    pChannel->Set_Window(pWindow);
    pChannel->m_pfnDrawFrame.store(pfn);
    return 1;
}

int CFrameCtrl::Set_StateCallback(void* pContext, PFN_PLAY_STATE pfn)
{
    m_pStateContext.store(pContext);
    m_pfnState.store(pfn);
    return 1;
}

int CFrameCtrl::Set_LayoutCallback(void* pContext, PFN_LAYOUT pfn)
{
    m_pLayoutContext = pContext;
    m_pfnLayout = pfn;
    return 1;
}

int CFrameCtrl::Set_PositionCallback(void* pContext, PFN_PLAY_POSITION pfn)
{
    m_pPositionContext.store(pContext);
    m_pfnPosition.store(pfn);
    return 1;
}

void CFrameCtrl::Report_State(int nMode, int nKind)
{
    const PFN_PLAY_STATE pfn = m_pfnState.load();
    if (pfn)
        pfn(m_pStateContext.load(), static_cast<PlayMode>(nMode), nKind);
}
