#pragma once
// The platform's own modal loops (message boxes, the shell's folder browser) as a window's thread
// runs them. Under Wine 8 such a loop drops the posted message it has just taken when a message
// sent from another thread (another program pressing a button of the dialog, say) ended the dialog
// while the loop looked at the queue. On a thread that serves COM that message can be a client's
// call, which then never returns. While the call given runs, each dialog it makes on this thread
// takes a command or a close that comes in such a message again from a message it posts itself,
// so that the dialog ends while the loop hands on what it took.

#include <windows.h>

#include <functional>
#include <string>

INT_PTR RunPlatformModal(const std::function<INT_PTR()>& modalCall);

// MessageBoxW through RunPlatformModal.
int UiMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags);
