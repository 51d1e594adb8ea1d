// The division buttons: each press of a page button shows the next page of
// its grid size, and a press on another size starts at that size's first page.
#pragma once

// The division CDrawCtrl::SetDivision gets for a press of nButtonId
// (IDC_BTN_DIV4, IDC_BTN_DIV9, IDC_BTN_DIV16, IDC_BTN_DIV20) while
// nCurrent is shown; nCurrent itself for any other id.
int NextDivision(int nButtonId, int nCurrent);
