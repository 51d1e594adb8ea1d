// The play list: a modeless, freely movable window that shows the main
// window's list of backup paths, adds files (one, a folder's, or dropped from
// the shell), removes, sorts and reorders them, and asks the main window to
// open the entry double-clicked (WM_OPEN_BACKUP). The paths belong to the
// main window; this window only edits them, so a new play list shows the
// same entries.
#pragma once

#include "afx/cbrush.h"
#include "afx/cdialog.h"
#include "afx/cstatic.h"
#include "orvend_viewer/ui/image_button.h"
#include "orvend_viewer/ui/play_list_box.h"

#include <string>
#include <vector>

class CPlayList : public CDialog
{
public:
    // Neither is owned: the list and the main window outlive this object.
    CPlayList(CPathList* pPathList, CWnd* pMainWnd);
    ~CPlayList() override;

    // Rebuilds the list box from the path list; an empty path list leaves
    // the list box as it is.
    void RefreshList();
    // Adds the folder's ".exe" files (the recorder's management software
    // starts the viewer with such a folder).
    void AddFolderExeFiles(const CString& strFolder);

    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Set while the open sequence asks for a password: double clicks are
    // ignored then, so no second open starts inside the first.
    int m_bLocked = 0;
    // The main window reads it directly to find the entry after the current one.
    CPlayListBox m_ListBox;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDropFiles(HDROP hDropInfo);
    afx_msg void OnClose();
    afx_msg void OnDblClkList();
    afx_msg void OnAddFolder();
    afx_msg void OnAddFile();
    afx_msg void OnSort();
    afx_msg void OnDelete();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnButtonMinimize();
    afx_msg void OnButtonClose();
    afx_msg void OnWindowPosChanging(WINDOWPOS* pPos);

    DECLARE_MESSAGE_MAP()

private:
    // Appends the paths the list does not hold yet, to the path list and,
    // when bShow, to the list box.
    void AddNewPaths(const std::vector<std::wstring>& paths, bool bShow);
    // The folder's files that match pattern; a folder that cannot be
    // searched adds nothing.
    void AddFolderFiles(const CString& strFolder, LPCWSTR pszPattern);
    void RemoveSelected();
    // Lets the horizontal scroll bar reach the end of the longest path.
    void UpdateHorizontalExtent();

    CBrush m_brBlack;
    CPathList* m_pPathList;
    CWnd* m_pMainWnd;
    CImageButton m_btnSort;
    CImageButton m_btnAddFolder;
    CImageButton m_btnAddFile;
    CImageButton m_btnDelete;
    CImageButton m_btnMinimize;
    CImageButton m_btnClose;
    CStatic m_stTitle;
};
