// Reads an extended dialog template (what a DIALOGEX statement compiles to),
// so that tests can check a template as the dialog manager will see it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

struct DialogItem
{
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    int id = 0;
    std::wstring className; // lower case; a predefined class's ordinal is given its name
    std::wstring text;
};

struct DialogTemplate
{
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::wstring caption;
    WORD pointSize = 0;
    std::wstring typeface;
    std::vector<DialogItem> items;

    // The first item with this id, or null.
    const DialogItem* Find(int id) const;
};

// False when the bytes are not a whole extended template: every read is
// checked against `size`.
bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate* out);
