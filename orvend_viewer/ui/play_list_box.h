// The play list's list box: it sorts the shared path list, and reorders its
// items by dragging them with the left button; the path list follows every
// move, so both keep the same entries in the same order.
#pragma once

#include "afx/carray.h"
#include "afx/clist.h"
#include "afx/clistbox.h"
#include "afx/cstring.h"

typedef CList<CString, const CString&> CPathList;

class CPlayListBox : public CListBox
{
public:
    CPlayListBox() = default;
    ~CPlayListBox() override = default;

    void SetPathList(CPathList* pPathList) { m_pPathList = pPathList; }

    // Sorts the path list (not the list box) by ComparePaths.
    void SortList();

    // The item of the last double click, or -1 when it fell below the items;
    // taken once.
    int TakeDoubleClickedItem();

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);

    DECLARE_MESSAGE_MAP()

private:
    int m_nDragFrom = -1;             // item under the press; -1 while no press is held
    CPathList* m_pPathList = nullptr; // the main window's list; not owned
    int m_bMultiDrag = 0;             // more than one item was selected at the press
    CArray<int, int> m_arrSel;        // the selected items at the press, ascending
    int m_nDoubleClicked = -1;
};
