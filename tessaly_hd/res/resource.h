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

// The main window and its title bar's buttons.
#define IDD_VIEWER_DIALOG 102
#define IDC_BTN_FULLSCREEN 1011
#define IDC_BTN_QUIT 1012
#define IDC_BTN_PLAYLIST 1016
#define IDC_BTN_MAXIMIZE 1028
#define IDC_BTN_MINIMIZE 1029

// The program's icon and bitmaps, drawn at build time by
// tools/bitmaps/make_hd_bitmaps.py.
#define IDR_MAINFRAME 128
#define IDB_LOGO 131
#define IDB_TITLE_BACK 132
#define IDB_MAXIMIZE 133
#define IDB_EXIT 134
#define IDB_PLAYLIST 135
#define IDB_FILE_OPEN 136
#define IDB_PANEL_BACK 138
#define IDB_LAYOUT_1 142
#define IDB_LAYOUT_4 143
#define IDB_LAYOUT_9 144
#define IDB_LAYOUT_16 145
#define IDB_CHANNEL_FIRST 146 // 146..161: channel buttons 1..16
#define IDB_FF 162
#define IDB_PAUSE 163
#define IDB_PLAY 164
#define IDB_RR 165
#define IDB_STEPF 166
#define IDB_STEPR 167
#define IDB_PLAYR 168
#define IDB_AVI_BACKUP 169
#define IDB_CAPTURE 170
#define IDB_FULLSCREEN 171
#define IDB_SLIDER_ACTIVE 172
#define IDB_SLIDER_CHANNEL 173
#define IDB_SLIDER_THUMB 174
#define IDB_AUDIO 175
#define IDB_BAND_CHANNEL 177
#define IDB_BAND_STATUS 178
#define IDB_BAND_LAYOUT 179
#define IDB_STATE_BOX 180
#define IDB_MINIMIZE 181
#define IDB_RESTORE 182
#define IDB_END_POS 183
#define IDB_START_POS 184
#define IDB_CHECK_BOX 185

// The left panel.
#define IDD_BUTTON_PANEL 129
#define IDC_BTN_CAPTURE 1013
#define IDC_BTN_OPEN 1014
#define IDC_BTN_MAKEAVI 1015
#define IDC_SPEED_STATUS 1023
#define IDC_CHK_LOWSPEC 1025
#define IDC_BTN_CHANNEL_FIRST 3024 // 3024..3039: channel buttons 1..16
#define IDC_LAYOUT_1 5024
#define IDC_LAYOUT_4 5025
#define IDC_LAYOUT_9 5026
#define IDC_LAYOUT_16 5027

// The play bar.
#define IDD_PLAY_BAR 130
#define IDC_SLIDER_POS 1017
#define IDC_SLIDER_VOLUME 1018
#define IDC_BTN_AUDIO 1019
#define IDC_BTN_STEPBACK 3001
#define IDC_BTN_REW 3002
#define IDC_BTN_BACKPLAY 3003
#define IDC_BTN_PAUSE 3004
#define IDC_BTN_PLAY 3005
#define IDC_BTN_FF 3006
#define IDC_BTN_STEP 3007
#define IDC_BTN_START_POS 3008
#define IDC_BTN_END_POS 3009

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
