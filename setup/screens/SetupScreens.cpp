/*
 * Builds the wizard's screen views and drives its flow. Events from the screens (OK, Yes, No,
 * Cancel, controls registered) choose the next screen or start work through the frame. Progress
 * records from the manager update the counters, progress bar and counter text in the frame's
 * shared SetupFrameState, and they decide whether the wizard ends on the end screen or the error
 * screen. The registration toggle and the songs look run on the frame. Their results come back
 * through OnRegistrationToggled and OnSongsLooked, which act only if the screen that asked is
 * still the current one. Controls that a screen registers are kept in the state, so later text and
 * progress updates can reach them.
 */
#include "setup/screens/SetupScreens.h"

#include <commctrl.h>

#include <climits>
#include <cwchar>

#include "platform/ui/UiControl.h"
#include "setup/resources/HalvixSetupStrings.h"
#include "setup/screens/CancelView.h"
#include "setup/screens/DualActivationView.h"
#include "setup/screens/EndView.h"
#include "setup/screens/ErrorView.h"
#include "setup/screens/FormatHResultText.h"
#include "setup/screens/GNConfirmView.h"
#include "setup/screens/InitView.h"
#include "setup/screens/QbconvExistsView.h"
#include "setup/screens/RefreshConfirmView.h"
#include "setup/screens/RefreshNomusicView.h"
#include "setup/screens/RefreshProcessingView.h"
#include "setup/screens/RegCompleteView.h"
#include "setup/screens/RegConfirmView.h"
#include "setup/screens/ScreenBase.h"
#include "setup/screens/UnregCompleteView.h"
#include "setup/screens/UnregConfirmView.h"
#include "setup/screens/UserConfirmView.h"
#include "setup/wizard/ISetupFrame.h"
#include "setup/wizard/ISetupListener.h"
#include "setup/wizard/ISetupManager.h"
#include "setup/wizard/SetupCodes.h"
#include "setup/wizard/SetupFrameState.h"
#include "setup/wizard/SetupMessages.h"

namespace {

// An unknown screen id gives null, and CreateScreen passes that null on.
std::unique_ptr<CScreenView> NewScreen(unsigned screen) {
    switch (screen) {
    case SetupScreen::kInit: return std::make_unique<CInitView>();
    case SetupScreen::kDualActivation: return std::make_unique<CDualActivationView>();
    case SetupScreen::kQuillbayRunning: return std::make_unique<CQbconvExistsView>();
    case SetupScreen::kRegConfirm: return std::make_unique<CRegConfirmView>();
    case SetupScreen::kRegComplete: return std::make_unique<CRegCompleteView>();
    case SetupScreen::kUserConfirm: return std::make_unique<CUserConfirmView>();
    case SetupScreen::kEnd: return std::make_unique<CEndView>();
    case SetupScreen::kRefreshConfirm: return std::make_unique<CRefreshConfirmView>();
    case SetupScreen::kRefreshProcessing: return std::make_unique<CRefreshProcessingView>();
    case SetupScreen::kRefreshNoMusic: return std::make_unique<CRefreshNomusicView>();
    case SetupScreen::kArtworkConfirm: return std::make_unique<CGNConfirmView>();
    case SetupScreen::kUnregConfirm: return std::make_unique<CUnregConfirmView>();
    case SetupScreen::kUnregComplete: return std::make_unique<CUnregCompleteView>();
    case SetupScreen::kCancel: return std::make_unique<CCancelView>();
    case SetupScreen::kError: return std::make_unique<CErrorView>();
    default: return nullptr;
    }
}

// The frame's string module, or the one beside the program when the frame has none yet.
std::wstring FrameString(ISetupFrame& frame, UINT id) {
    HMODULE module = frame.StringModule();
    if (module == nullptr) module = LoadHalvixStringModule();
    return LoadHalvixString(module, id);
}

// The position is songs written plus songs analysed, summed in 64 bits and clamped to INT_MAX. The
// range is set to twice the total, so with 300 songs, 300 written and 150 analysed gives 450 of
// 600.
void SetProgressPosition(const SetupFrameState& state) {
    if (state.progress == nullptr) return;
    const long long position = static_cast<long long>(state.songsWritten) + state.songsAnalysed;
    SendMessageW(state.progress->Hwnd(), PBM_SETPOS, static_cast<WPARAM>(position < INT_MAX ? position : INT_MAX), 0);
}

}  // namespace

// Uses layout_ when one is set and the default FrameLayout otherwise. It gives null both for an
// unknown screen and for a failed window creation.
std::unique_ptr<CUiWnd> CSetupScreens::CreateScreen(unsigned screen, HWND frame, UINT controlId,
                                                    ISetupListener& listener) {
    std::unique_ptr<CScreenView> view = NewScreen(screen);
    if (!view) return nullptr;
    view->Assign(screen, &listener, layout_ ? *layout_ : FrameLayout());
    if (!view->CreateScreen(frame, controlId)) return nullptr;
    return view;
}

void CSetupScreens::OnScreenEvent(ISetupFrame& frame, const CUIMessage& message) {
    // The error screen is shown here, but the event is still handled below, so a later ShowScreen
    // in the same call replaces it.
    if (message.error == 1) frame.ShowScreen(SetupScreen::kError);
    // Cancel is honoured from every screen, current or not.
    if (message.event == SetupEvent::kCancel) {
        // Only a cancel from the processing screen stops the manager's refresh. Cancels from the
        // other screens leave the manager alone.
        if (message.screen == SetupScreen::kRefreshProcessing) StopRefresh(frame);
        frame.ShowScreen(SetupScreen::kCancel);
        return;
    }
    // Handled before the current-screen check, so a screen's controls are kept whichever screen is
    // shown.
    if (message.event == SetupEvent::kControlsRegistered) {
        KeepControls(frame, message);
        return;
    }
    // A click still queued from a screen that has since been replaced does nothing.
    if (message.screen != frame.CurrentScreen()) return;

    ISetupManager* manager = frame.Manager();
    // Screens not listed here, such as the init and processing screens, ignore their events.
    switch (message.screen) {
    case SetupScreen::kDualActivation:
    case SetupScreen::kQuillbayRunning:
    case SetupScreen::kEnd:
    case SetupScreen::kUnregComplete:
    case SetupScreen::kCancel:
    case SetupScreen::kError:
        if (message.event == SetupEvent::kOk) frame.CloseFrame();
        break;
    case SetupScreen::kRegConfirm:
        if (message.event != SetupEvent::kOk) break;
        // An own-brand player first gets the caution on the user-confirm screen, and its OK there
        // starts the toggle.
        if (frame.State().ownBrand) {
            ShowOwnBrandCaution(frame);
        } else {
            ToggleRegistration(frame, SetupScreen::kRegConfirm);
        }
        break;
    case SetupScreen::kRegComplete:
        if (message.event == SetupEvent::kOk) frame.ShowScreen(SetupScreen::kRefreshConfirm);
        break;
    case SetupScreen::kUserConfirm:
        if (message.event == SetupEvent::kOk) {
            ToggleRegistration(frame, SetupScreen::kUserConfirm);
        }
        break;
    case SetupScreen::kRefreshConfirm:
        if (message.event == SetupEvent::kYes) frame.ShowScreen(SetupScreen::kArtworkConfirm);
        if (message.event == SetupEvent::kNo) frame.ShowScreen(SetupScreen::kEnd);
        break;
    case SetupScreen::kRefreshNoMusic:
        if (message.event == SetupEvent::kOk) frame.ShowScreen(SetupScreen::kEnd);
        break;
    case SetupScreen::kArtworkConfirm:
        if (message.event == SetupEvent::kYes || message.event == SetupEvent::kNo) {
            // With no manager the artwork choice is not stored, and StartRefresh then returns at
            // once.
            if (manager != nullptr) manager->SetArtworkLookup(message.event == SetupEvent::kYes);
            StartRefresh(frame);
        }
        break;
    case SetupScreen::kUnregConfirm:
        if (message.event == SetupEvent::kRefresh) frame.ShowScreen(SetupScreen::kArtworkConfirm);
        if (message.event == SetupEvent::kDeregister) {
            ToggleRegistration(frame, SetupScreen::kUnregConfirm);
        }
        break;
    default: break;
    }
}

void CSetupScreens::KeepControls(ISetupFrame& frame, const CUIMessage& message) {
    SetupFrameState& state = frame.State();
    bool missing = false;
    switch (message.screen) {
    case SetupScreen::kRegConfirm:
        state.modelText = message.control1;
        missing = message.control1 == nullptr;
        break;
    case SetupScreen::kUserConfirm:
        state.cautionText = message.control1;
        missing = message.control1 == nullptr;
        break;
    case SetupScreen::kRefreshProcessing:
        state.progress = message.control1;
        state.counterText = message.control2;
        missing = message.control1 == nullptr || message.control2 == nullptr;
        break;
    case SetupScreen::kError:
        state.errorTextControl = message.control1;
        missing = message.control1 == nullptr;
        break;
    default: break;
    }
    // A screen that registered without a needed control is reported through the listener as a
    // control-missing event with the error flag set.
    if (missing) frame.Listener().OnUIEvent(nullptr, nullptr, message.screen, SetupEvent::kControlMissing, 1);
}

void CSetupScreens::ShowOwnBrandCaution(ISetupFrame& frame) {
    SetupFrameState& state = frame.State();
    if (state.cautionText != nullptr) {
        // The two texts are joined by a line break. If the caution control has not been kept, the
        // screen shows without the text.
        state.cautionText->SetText(FrameString(frame, IDS_SETUP_OWN_BRAND_CAUTION) + L"\r\n" +
                                   FrameString(frame, IDS_SETUP_M4A_CONVERSION));
    }
    frame.ShowScreen(SetupScreen::kUserConfirm);
}

void CSetupScreens::ToggleRegistration(ISetupFrame& frame, unsigned screen) {
    if (frame.Manager() == nullptr) {
        // A missing manager goes down the same path as a failed toggle, with E_UNEXPECTED.
        ShowToggleResult(frame, screen, E_UNEXPECTED);
        return;
    }
    // A press while the toggle is under way starts no second one.
    frame.StartRegistrationToggle(screen);
}

void CSetupScreens::OnRegistrationToggled(ISetupFrame& frame, unsigned screen, HRESULT result) {
    ShowToggleResult(frame, screen, result);
}

void CSetupScreens::ShowToggleResult(ISetupFrame& frame, unsigned screen, HRESULT result) {
    // The wizard moved on meanwhile (Cancel): the screen that asked is no longer shown.
    if (screen != frame.CurrentScreen()) return;
    // The unregister-confirm screen is the only one that deregisters. For example, a success asked
    // from the user-confirm screen leads to the registration-complete screen.
    const bool deregistered = screen == SetupScreen::kUnregConfirm;
    if (SUCCEEDED(result)) {
        frame.ShowScreen(deregistered ? SetupScreen::kUnregComplete : SetupScreen::kRegComplete);
        return;
    }
    SetupFrameState& state = frame.State();
    // The text is kept in the state as well as set on the control, which may not have been kept
    // yet.
    state.errorText = FormatHResultText(result);
    // The error screen's empty line is there for this description.
    if (state.errorTextControl != nullptr) state.errorTextControl->SetText(state.errorText);
    // The failure goes back through the listener with the error flag set, instead of showing the
    // error screen directly.
    frame.Listener().OnUIEvent(nullptr, nullptr, screen,
                               deregistered ? SetupEvent::kDeregistrationFailed : SetupEvent::kRegistrationFailed, 1);
}

void CSetupScreens::StartRefresh(ISetupFrame& frame) {
    // With no manager nothing happens, and the artwork screen stays shown.
    if (frame.Manager() == nullptr) return;
    // The look reads the player: it runs on the frame's device worker. A press while it is under
    // way asks nothing more.
    frame.StartSongsLook(frame.CurrentScreen());
}

void CSetupScreens::OnSongsLooked(ISetupFrame& frame, unsigned screen, bool songsPresent) {
    ISetupManager* manager = frame.Manager();
    // The wizard moved on meanwhile (Cancel): the screen that asked is no longer shown.
    if (manager == nullptr || screen != frame.CurrentScreen()) return;
    // The manager's StartRefreshThread refuses to start unless this flag is set.
    manager->SetSongsPresent(songsPresent);
    if (!songsPresent) {
        frame.ShowScreen(SetupScreen::kRefreshNoMusic);
        return;
    }
    SetupFrameState& state = frame.State();
    // The counters are cleared before the processing screen shows, so a second refresh starts from
    // zero.
    state.totalSongs = 0;
    state.songsWritten = 0;
    state.songsAnalysed = 0;
    state.songsFailed = 0;
    frame.ShowScreen(SetupScreen::kRefreshProcessing);
    // Refused while an earlier refresh is still stopping: the refresh screen would wait for a
    // list that never comes, with only Cancel.
    if (!manager->StartRefreshThread()) {
        // The refusal becomes a cannot-start record with the error flag set.
        frame.Listener().OnProcEvent(0, 0, SetupProgress::kKind, SetupProgress::kCannotStart, nullptr, 1);
    }
}

void CSetupScreens::StopRefresh(ISetupFrame& frame) {
    ISetupManager* manager = frame.Manager();
    if (manager == nullptr) return;
    // StopRefresh goes first. In the manager shown, a cache deletion asked during the stop waits
    // until the stop has ended.
    manager->StopRefresh();
    manager->DeleteCacheFiles();
}

void CSetupScreens::ShowRefreshCounts(ISetupFrame& frame) {
    SetupFrameState& state = frame.State();
    SetProgressPosition(state);
    if (state.counterText == nullptr) return;
    // Each song is counted twice, so the finished count is half the sum, with integer division.
    // For example, 7 written and 4 analysed show as 5 finished.
    const long long finished = (static_cast<long long>(state.songsWritten) + state.songsAnalysed) / 2;
    wchar_t text[512] = {};
    swprintf(text, 512, FrameString(frame, IDS_SETUP_PROGRESS_COUNT).c_str(), static_cast<int>(finished),
             state.totalSongs);
    state.counterText->SetText(text);
}

void CSetupScreens::OnProgress(ISetupFrame& frame, const CPROCMessage& message) {
    if (message.error == 1) frame.ShowScreen(SetupScreen::kError);
    if (message.kind != SetupProgress::kKind) return;
    SetupFrameState& state = frame.State();
    ISetupManager* manager = frame.Manager();
    // Records a cancelled refresh's threads queued before they stopped would otherwise move the
    // wizard on from the abort screen.
    if (manager != nullptr && !manager->IsRefreshRunning()) return;
    switch (message.subtype) {
    case SetupProgress::kListReady:
        state.totalSongs = message.value;
        // The bar counts every song twice (written and analysed); a 16-bit range would wrap
        // above 32,767 steps, so the range is set in 32 bits.
        if (message.value > 0 && state.progress != nullptr && manager != nullptr) {
            // For example, 40,000 songs give an upper bound of 80,000, which is beyond a 16-bit
            // range.
            const long long upper = 2LL * message.value;
            SendMessageW(state.progress->Hwnd(), PBM_SETRANGE32, 0,
                         static_cast<LPARAM>(upper < INT_MAX ? upper : INT_MAX));
            ShowRefreshCounts(frame);
            // The write thread starts only after the list has arrived and the range is set. A
            // total of zero or less, a missing bar or a missing manager leads to cannot-start
            // instead.
            manager->StartWriteThread();
        } else {
            frame.Listener().OnProcEvent(0, 0, SetupProgress::kKind, SetupProgress::kCannotStart, nullptr, 1);
        }
        break;
    case SetupProgress::kTransferred:
    case SetupProgress::kItemDone:
    case SetupProgress::kSongFailed:
        // Transferred, done and failed songs all count as analysed. For example, with 10 songs, 9
        // done and 1 failed bring songsAnalysed to 10 and show the error screen.
        ++state.songsAnalysed;
        if (message.subtype == SetupProgress::kSongFailed) ++state.songsFailed;
        ShowRefreshCounts(frame);
        // A refresh that lost songs must not end on the success screen.
        if (state.totalSongs == state.songsAnalysed) {
            frame.ShowScreen(state.songsFailed == 0 ? SetupScreen::kEnd : SetupScreen::kError);
        }
        break;
    case SetupProgress::kDiskFull:
        // The refresh is stopped and its working copies deleted before the failure is reported. In
        // the manager shown, this also makes later records from the refresh be dropped.
        StopRefresh(frame);
        frame.Listener().OnProcEvent(0, 0, SetupProgress::kKind, SetupProgress::kFailed, nullptr, 1);
        break;
    case SetupProgress::kMoodStepDone:
        // A step counts as written even when the copy failed. Its separate failure record then
        // adds to the analysed and failed counts.
        ++state.songsWritten;
        ShowRefreshCounts(frame);
        // Without a text the copy from the player failed; its own failure record follows.
        if (manager != nullptr && !message.text.empty()) manager->AddAnalysedFile(message.text);
        break;
    default: break;
    }
}
