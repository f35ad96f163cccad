#pragma once
// The platform's own modal loops (message boxes, the shell's folder browser) as a window's thread
// runs them. Under Wine 8 such a loop drops the posted message it has just taken when a message
// sent from another thread (another program pressing the dialog's button, say) ended the dialog
// while the loop looked at the queue. On a thread that serves COM that message can be a client's
// call, which then never returns. While the call given runs, a message this thread takes off its
// queue after one of the call's dialogs has ended and before it is gone goes back to the queue,
// and the loop that would drop it is handed a null message in its place.

#include <windows.h>

#include <functional>
#include <string>

INT_PTR RunPlatformModal(const std::function<INT_PTR()>& modalCall);

// MessageBoxW through RunPlatformModal.
int UiMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags);
