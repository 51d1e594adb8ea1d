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

// The conversion dialog. STOP and Select All carry the ids of the dialog's
// default and cancel commands, so Enter and Esc reach them.
#define IDD_MAKE_AVI 1007
#define IDB_AVI_TITLE 132
#define IDB_AVI_EXIT 134
#define IDC_BTN_STOP 1
#define IDC_BTN_SELECT_ALL 2
#define IDC_BTN_SELECT_NO 3
#define IDC_BTN_START 4
#define IDC_BTN_EXIT 1012
#define IDC_COMBO_START 1021
#define IDC_COMBO_END 1024
#define IDC_PROGRESS 1025
#define IDC_CHK_AUDIO 1026
#define IDC_CHK_CHANNEL_FIRST 1034
#define IDC_CHK_CHANNEL_LAST 1049
#define IDC_STATIC_CHANNEL_1 1052
#define IDC_STATIC_CHANNEL_2 1051
#define IDC_STATIC_CHANNEL_3 1053
#define IDC_LIST_PROGRESS 1068
#define IDC_COMBO_RESOLUTION 1069
#define IDC_STATIC_PERCENT 1070
#define IDC_COMBO_CODEC 1071
