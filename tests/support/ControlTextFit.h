#pragma once
// Whether the texts of a window's controls fit them: each text is measured with its control's own
// font and set against the room the control gives it (one line, or word-wrapped lines).

#include <windows.h>

#include <string>
#include <vector>

// One line per control of the window (its children, at any depth) whose text does not fit: its
// identifier, its text, the room it has and the room the text needs. Controls without a style of
// their own (WS_VISIBLE off) and those whose text is theirs to scroll (edit boxes that take input or
// scroll, lists) are left out; a read-only box that cannot scroll counts as a label, wrapped when it
// has several lines.
std::vector<std::wstring> TextsThatDoNotFit(HWND window);
