// Resource ids of the high-definition viewer's control tests.
#pragma once

#define IDD_HD_CONTROLS_TEST 600

#define IDB_TEST_STRIP4 601
#define IDB_TEST_STRIP3 602
#define IDB_TEST_CHECKS 603
#define IDB_TEST_CHANNEL 604
#define IDB_TEST_CHANNEL_ACTIVE 605
#define IDB_TEST_THUMB 606
// No bitmap of the test program has this id.
#define IDB_TEST_MISSING 699

#define IDC_HD_PUSH 1201
#define IDC_HD_TOGGLE 1202
#define IDC_HD_ACTIVE 1203
#define IDC_HD_CHECK 1204
#define IDC_HD_THREE 1205
#define IDC_HD_RADIO_FIRST 1206
#define IDC_HD_RADIO_SECOND 1207
#define IDC_HD_PLAIN_RADIO 1208
#define IDC_HD_DISABLED 1209
#define IDC_HD_BOX 1210
#define IDC_HD_SLIDER 1211
