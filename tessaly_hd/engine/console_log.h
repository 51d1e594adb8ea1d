// The engine's console print: one formatted line to the process's standard
// output, besides the debug output. On a console it is written as wide text
// in the console's plain grey; redirected to a file or a pipe it is written
// as UTF-8; with no standard output at all it goes nowhere.
#pragma once

// Characters in one print at most (longer text is cut).
constexpr int CONSOLE_LOG_CAPACITY = 4096;

// Formats with the C runtime's wide rules. Returns the number of characters
// formatted (and written where there is somewhere to write), 0 when the
// format gave nothing.
int ConsoleLog(const wchar_t* pszFormat, ...);
