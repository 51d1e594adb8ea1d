#include "orvend_viewer/ui/play_list_box.h"

#include "orvend_viewer/ui/play_list_logic.h"

#include <string>
#include <vector>

BEGIN_MESSAGE_MAP(CPlayListBox, CListBox)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

void CPlayListBox::SortList()
{
    if (m_pPathList == nullptr)
        return;
    std::vector<std::wstring> paths;
    for (POSITION pos = m_pPathList->GetHeadPosition(); pos != nullptr;)
        paths.push_back(m_pPathList->GetNext(pos).Str());
    SortPaths(paths);
    m_pPathList->RemoveAll();
    for (const std::wstring& path : paths)
        m_pPathList->AddTail(CString(path));
}

int CPlayListBox::TakeDoubleClickedItem()
{
    const int nItem = m_nDoubleClicked;
    m_nDoubleClicked = -1;
    return nItem;
}

void CPlayListBox::OnLButtonDown(UINT, CPoint point)
{
    BOOL bOutside = FALSE;
    const UINT nItem = ItemFromPoint(point, bOutside);
    // An empty list answers 0xFFFF: no item to drag.
    m_nDragFrom = nItem < static_cast<UINT>(GetCount()) ? static_cast<int>(nItem) : -1;

    // Taken on every press, so that a press with one item selected never
    // reuses the selection of an earlier one.
    m_arrSel.RemoveAll();
    const int nSelected = GetSelCount();
    if (nSelected > 0)
    {
        m_arrSel.SetSize(nSelected);
        const int nGot = GetSelItems(nSelected, m_arrSel.GetData());
        m_arrSel.SetSize(nGot > 0 ? nGot : 0);
    }
    m_bMultiDrag = m_arrSel.GetSize() > 1 ? 1 : 0;
    Default();
}

void CPlayListBox::OnLButtonUp(UINT, CPoint point)
{
    Default();
    // A release whose press this list box never saw (the second release of
    // a double click, or a file dialog closed by a double click over the
    // list) moves nothing.
    const int nDragFrom = m_nDragFrom;
    m_nDragFrom = -1;
    if (nDragFrom < 0)
        return;

    BOOL bOutside = FALSE;
    const int nDropAt = static_cast<int>(ItemFromPoint(point, bOutside));
    if (nDropAt == nDragFrom)
        return;

    const int nCount = GetCount();
    std::vector<std::wstring> items;
    for (int i = 0; i < nCount; ++i)
    {
        CString strItem;
        GetText(i, strItem);
        items.push_back(strItem.Str());
    }
    std::vector<int> selected;
    for (INT_PTR i = 0; i < m_arrSel.GetSize(); ++i)
        selected.push_back(m_arrSel[i]);
    const bool bMoved = ReorderByDrag(items, nDragFrom, nDropAt, m_bMultiDrag != 0, selected);
    m_bMultiDrag = 0;
    if (!bMoved)
        return;

    // Rebuilt whole, keeping the scroll position: a person dragging within a
    // long list expects it to stay where it was.
    const int nTop = GetTopIndex();
    SendMessage(WM_SETREDRAW, FALSE);
    ResetContent();
    for (const std::wstring& item : items)
        AddString(item.c_str());
    SetTopIndex(nTop);
    SendMessage(WM_SETREDRAW, TRUE);
    Invalidate();

    if (m_pPathList != nullptr)
    {
        m_pPathList->RemoveAll();
        for (const std::wstring& item : items)
            m_pPathList->AddTail(CString(item));
    }
}

void CPlayListBox::OnLButtonDblClk(UINT, CPoint point)
{
    BOOL bOutside = FALSE;
    const UINT nItem = ItemFromPoint(point, bOutside);
    // The list box reports a double click below its last item too.
    m_nDoubleClicked = !bOutside && nItem < static_cast<UINT>(GetCount()) ? static_cast<int>(nItem) : -1;
    Default();
}

// The list box's own drag selection would fight the reordering drag: moves
// go nowhere, not even to the default processing.
void CPlayListBox::OnMouseMove(UINT, CPoint) {}
