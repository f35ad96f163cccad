/*
 * Implements the test frame: the listener callbacks wrap each event in a message object at the
 * back of a deque, and Drain routes each one by its dynamic type to the screens' handlers. The two
 * device-work starters call the manager at once and queue a CDeviceWorkMessage. working_ then
 * blocks another start until Drain delivers that result. workScreen_ keeps the screen that asked,
 * so the result reaches it even if another screen is current by then.
 */
#include "tests/setup/screens/FakeSetupFrame.h"

#include "setup/wizard/ISetupManager.h"
#include "setup/wizard/ISetupScreens.h"
#include "setup/wizard/SetupMessages.h"

CUiWnd* CFakeSetupFrame::ShowScreen(unsigned screen) {
    // An index past the end of screens, which covers a test that made no windows, gives a null
    // view, but the screen still becomes current.
    CUiWnd* view = screen < screens.size() ? screens[screen].get() : nullptr;
    // Asking for the screen already current changes nothing and appends nothing to shown, so shown
    // lists only real switches.
    if (screen == current_) return view;
    CUiWnd* old = current_ < screens.size() ? screens[current_].get() : nullptr;
    current_ = screen;
    shown.push_back(screen);
    if (view != nullptr) ShowWindow(view->Hwnd(), SW_SHOW);
    if (old != nullptr) ShowWindow(old->Hwnd(), SW_HIDE);
    return view;
}

void CFakeSetupFrame::SetCurrent(unsigned screen) {
    // Entries of screens may be null pointers as well as missing, so both are checked before a
    // window is touched; shown is left alone.
    if (current_ < screens.size() && screens[current_]) ShowWindow(screens[current_]->Hwnd(), SW_HIDE);
    current_ = screen;
    if (current_ < screens.size() && screens[current_]) ShowWindow(screens[current_]->Hwnd(), SW_SHOW);
}

void CFakeSetupFrame::OnThreadEvent(int type, int param1, int param2) {
    queue_.push_back(std::make_unique<CThreadEventMessage>(type, param1, param2));
}

void CFakeSetupFrame::OnUIEvent(CUiControl* control1, CUiControl* control2, unsigned screen, int event, int error) {
    queue_.push_back(std::make_unique<CUIMessage>(control1, control2, screen, event, error));
}

void CFakeSetupFrame::OnProcEvent(int value, int value2, int kind, int subtype, const wchar_t* text, int error) {
    queue_.push_back(std::make_unique<CPROCMessage>(value, value2, kind, subtype, text, error));
}

bool CFakeSetupFrame::StartRegistrationToggle(unsigned screen) {
    // Only one device job may run at a time: a second start returns false and queues nothing until
    // Drain handles the first job's result.
    if (working_) return false;
    working_ = true;
    workScreen_ = screen;
    DeviceWorkResult result;
    result.toggled = true;
    // Without a manager the toggle reports E_UNEXPECTED, so the screens see a failed toggle rather
    // than a success.
    result.toggleResult = manager_ != nullptr ? manager_->ToggleDeviceRegistration() : E_UNEXPECTED;
    queue_.push_back(std::make_unique<CDeviceWorkMessage>(std::move(result)));
    return true;
}

bool CFakeSetupFrame::StartSongsLook(unsigned screen) {
    if (working_) return false;
    working_ = true;
    workScreen_ = screen;
    DeviceWorkResult result;
    result.songsLooked = true;
    // Without a manager the player reads as holding no songs.
    result.songsPresent = manager_ != nullptr && manager_->PlayerHoldsSongs();
    queue_.push_back(std::make_unique<CDeviceWorkMessage>(std::move(result)));
    return true;
}

size_t CFakeSetupFrame::Drain(ISetupScreens& screens) {
    size_t handled = 0;
    while (!queue_.empty()) {
        // The record leaves the queue before it is dispatched, so a handler that queues more
        // records appends them behind it.
        std::unique_ptr<CThreadMessage> message = std::move(queue_.front());
        queue_.pop_front();
        ++handled;
        // CThreadEventMessage records match no branch: they are dropped but still counted in
        // handled.
        if (auto* ui = dynamic_cast<CUIMessage*>(message.get())) {
            screens.OnScreenEvent(*this, *ui);
        } else if (auto* progress = dynamic_cast<CPROCMessage*>(message.get())) {
            screens.OnProgress(*this, *progress);
        } else if (auto* work = dynamic_cast<CDeviceWorkMessage*>(message.get())) {
            // The flag is cleared before the handler runs, so the handler may start the next
            // device job.
            working_ = false;
            // Each starter sets only one of the two flags, so one handler runs, given the screen
            // that started the job.
            if (work->result.toggled) screens.OnRegistrationToggled(*this, workScreen_, work->result.toggleResult);
            if (work->result.songsLooked) screens.OnSongsLooked(*this, workScreen_, work->result.songsPresent);
        }
    }
    return handled;
}
