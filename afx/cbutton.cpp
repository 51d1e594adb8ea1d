/*
 * Hands the button's reflected WM_DRAWITEM to its own DrawItem and reports it handled; other
 * messages pass on.
 */
#include "afx/cbutton.h"

IMPLEMENT_DYNAMIC(CButton, CWnd)

BOOL CButton::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_DRAWITEM)
        return FALSE;
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    *pResult = TRUE;
    return TRUE;
}
