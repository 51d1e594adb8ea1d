// The high-definition viewer's resource numbers: dialog templates and their
// controls. Shared by the resource script and the code that loads them.
#pragma once

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// The password dialog.
#define IDD_PASSWORD 110
#define IDC_EDIT_PASSWORD 1027

// The message popup.
#define IDD_TRANS_MSG 176
#define IDC_BTN_FOLDER_OPEN 1020
#define IDC_BTN_MSG_OK 1022

// The main window and its title bar's buttons. Its icon and title bitmaps
// are loaded by number; a missing one leaves a plain title bar.
#define IDD_VIEWER_DIALOG 102
#define IDC_BTN_FULLSCREEN 1011
#define IDC_BTN_QUIT 1012
#define IDC_BTN_PLAYLIST 1016
#define IDC_BTN_MAXIMIZE 1028
#define IDC_BTN_MINIMIZE 1029
#define IDR_MAINFRAME 128
#define IDB_TITLE_LOGO 131
#define IDB_TITLE_BACK 132
