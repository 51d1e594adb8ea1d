// Resource numbers of the multi-device viewer. The program loads every
// resource by number, so these values are fixed: renumbering one breaks the
// window that loads it. Included by the resource script and by C++ code.
#pragma once

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// Icon and strings.
#define IDI_VIEWER 128
#define IDS_QUIT_PROMPT 199

// Dialog templates.
#define IDD_VIEWER_DIALOG 102
#define IDD_PLAYLIST 153
#define IDD_MAKE_AVI 158
#define IDD_PASSWORD 159

// Bitmaps. A button's bitmap is a strip of four frames side by side.
#define IDB_QUIT 129
#define IDB_MINIMIZE 130
#define IDB_MAXIMIZE 131
#define IDB_RESTORE 132 // the maximise button while maximised
#define IDB_LOGO 134    // a plain picture, not a strip
#define IDB_OPEN 135    // sets the size of the whole bottom row
#define IDB_REW 136
#define IDB_BACKPLAY 137
#define IDB_STEPBACK 138
#define IDB_PAUSE 139
#define IDB_STEP 140
#define IDB_PLAY 141
#define IDB_FF 142
#define IDB_PLAYLIST 143
#define IDB_DIV4 144
#define IDB_DIV9 145
#define IDB_DIV16 146
#define IDB_CAPTURE 147
#define IDB_MAKEAVI 148
#define IDB_SOUND 149
#define IDB_POS_TRACK 150
#define IDB_POS_TRACK_ACTIVE 151
#define IDB_POS_THUMB 152
#define IDB_PL_ADDFILE 154
#define IDB_PL_ADDFOLDER 155
#define IDB_PL_SORT 156
#define IDB_PL_DELETE 157
#define IDB_VOL_TRACK_ACTIVE 160
#define IDB_VOL_TRACK 161
#define IDB_VOL_THUMB 162
#define IDB_VOL_THUMB_ACTIVE 164
#define IDB_CHANNEL_FIRST 181 // channels 1..16 are 181..196
#define IDB_CHANNEL_17 201    // channels 17..20 are 201..204
#define IDB_DIV20 199

// Main window (IDD_VIEWER_DIALOG).
#define IDC_BTN_MINIMIZE 1000
#define IDC_BTN_MAXIMIZE 1001
#define IDC_BTN_QUIT 1002
#define IDC_STATIC_TITLE 1003
#define IDC_STATIC_LOGO 1004
#define IDC_BTN_OPEN 1005
#define IDC_BTN_REW 1006
#define IDC_BTN_BACKPLAY 1007
#define IDC_BTN_STEPBACK 1008
#define IDC_BTN_PAUSE 1009
#define IDC_BTN_STEP 1010
#define IDC_BTN_PLAY 1011
#define IDC_BTN_FF 1012
#define IDC_BTN_PLAYLIST 1013
#define IDC_BTN_DIV4 1014
#define IDC_BTN_DIV9 1015
#define IDC_BTN_DIV16 1016
#define IDC_BTN_CAPTURE 1017
#define IDC_BTN_MAKEAVI 1018
#define IDC_CHK_SOUND 1020
#define IDC_SLIDER_POS 1021
#define IDC_BTN_DIV20 1023
#define IDC_STATIC_START 1072
#define IDC_STATIC_END 1073
#define IDC_STATIC_START_LABEL 1074
#define IDC_STATIC_END_LABEL 1075
#define IDC_STATIC_STATUS 1076
#define IDC_SLIDER_VOLUME 1078
#define IDC_STATIC_SOUND_LABEL 1080
#define IDC_CHANNEL_FIRST 1082 // channels 1..16 are 1082..1097
#define IDC_CHK_START 1098
#define IDC_CHK_END 1099
#define IDC_CHANNEL_17 1100 // channels 17..20 are 1100..1103

// Play list (IDD_PLAYLIST).
#define IDC_LIST_PLAY 1024
#define IDC_BTN_ADDFOLDER 1025
#define IDC_BTN_ADDFILE 1026
#define IDC_BTN_SORT 1027
#define IDC_BTN_DELETE 1028
#define IDC_BTN_PL_MINIMIZE 1029
#define IDC_BTN_PL_CLOSE 1030
#define IDC_STATIC_PL_TITLE 1031

// Make AVI (IDD_MAKE_AVI). Its buttons keep the numbers of the standard
// commands: 1 (END) is the dialog's OK, 2 (Select All) its Cancel, so Esc
// while no export runs selects every channel.
#define IDC_BTN_SELECT_ALL 2
#define IDC_BTN_SELECT_NO 3
#define IDC_BTN_START 4
#define IDC_CHK_CHANNEL_FIRST 1034 // channels 1..16 are 1034..1049
#define IDC_PROGRESS 1067
#define IDC_LIST_PROGRESS 1068
#define IDC_COMBO_BITRATE 1069
#define IDC_STATIC_PERCENT 1070
#define IDC_STATIC_PREVIEW 1071

// Password (IDD_PASSWORD).
#define IDC_EDIT_PASSWORD 1077
