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
