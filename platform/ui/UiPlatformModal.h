#pragma once
// The platform's own modal loops (message boxes, the shell's folder browser) as a window's thread
// runs them. Under Wine 8 such a loop drops the posted message it has just taken when a message
// sent from another thread (another program pressing the dialog's button, say) ended the dialog
// while the loop looked at the queue. On a thread that serves COM that message can be a client's
// call, which then never returns. While the call given runs and one of its dialogs is hidden (as
// a dialog is once it has ended), a message the thread takes off its queue reaches its window
// whether or not the loop that took it goes on: a loop that goes on hands it on at once, and one
// that has ended leaves it to be posted again as its dialog goes.

#include <windows.h>

#include <functional>
#include <string>

INT_PTR RunPlatformModal(const std::function<INT_PTR()>& modalCall);

// MessageBoxW through RunPlatformModal.
int UiMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags);
