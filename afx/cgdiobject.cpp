/*
 * Forwards attaching, detaching and temporary wrapping to shared helpers; DeleteObject detaches
 * first, so m_hObject is already null when the handle is deleted.
 */
#include "afx/cgdiobject.h"

#include "afx/afx_handle.h"
#include "afx/afx_thread_state.h"

CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject)
{
    return AfxTempGdiObject(hObject);
}

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    return AfxAttachHandle(m_hObject, hObject);
}

HGDIOBJ CGdiObject::Detach()
{
    return AfxDetachHandle(m_hObject);
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    return ::DeleteObject(Detach());
}
