// Resource ids of the control tests.
#pragma once

#define IDD_CONTROLS_TEST 400

#define IDC_PUSH_IMAGE 1101
#define IDC_CHECK_IMAGE 1102
#define IDC_RADIO_FIRST 1103
#define IDC_RADIO_SECOND 1104
#define IDC_RADIO_THIRD 1105
#define IDC_CHANNEL_FIRST 1106
#define IDC_CHANNEL_SECOND 1107
#define IDC_POSITION_SLIDER 1108
#define IDC_BARE_PUSH 1109

// No bitmap of the test program has this id.
#define IDB_MISSING_STRIP 4999
