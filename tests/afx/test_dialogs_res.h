// Resource ids of the window-layer tests.
#pragma once

#define IDD_LAYER_TEST 200

#define IDC_NAME_EDIT 1001
#define IDC_ITEM_LIST 1002
#define IDC_OPTION_CHECK 1003
#define IDC_CHOICE_FIRST 1004
#define IDC_CHOICE_SECOND 1005
#define IDC_PICTURE_BUTTON 1006

#define IDS_QUIT_PROMPT 300
#define IDS_LONG_TEXT 301
