#pragma once
// Work that a stop had to leave behind: a thread still inside a call into an outside component
// (a script's callback, the analysis engine) that has not returned within the stop's time-out.
// Such a call can be neither interrupted nor waited for, so a program that has left one behind
// ends its process at exit instead of destroying the objects that call may still reach.

void NoteWorkLeftBehind();
bool IsWorkLeftBehind();
