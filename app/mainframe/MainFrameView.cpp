// What the coordinator drives on the main window, from any of its threads.

#include <shlwapi.h>

#include <array>
#include <cstdio>

#include "app/mainframe/MainFrame.h"
#include "app/mainframe/MainFrameInternal.h"
#include "library/util/ByteSize.h"
#include "library/util/Settings.h"

using namespace mainframe;

namespace {

// Fills the pattern's two integer slots. The buffer is zero-filled and the count is 511, so its
// last character stays a terminator even when _snwprintf truncates a longer result without
// terminating it.
std::wstring Format(const std::wstring& pattern, int first, int second) {
    wchar_t buffer[512] = {};
    _snwprintf(buffer, 511, pattern.c_str(), first, second);
    return buffer;
}

}  // namespace

// The language module's byte formatter is tried first. An empty result from it falls back to the
// shell's StrFormatByteSizeW, so a size always has some text.
std::wstring CMainFrame::FormatSize(uint64_t bytes) const {
    std::wstring text = FormatByteSize(static_cast<int64_t>(bytes), resourceModule);
    if (text.empty()) {
        wchar_t buffer[64] = {};
        StrFormatByteSizeW(static_cast<LONGLONG>(bytes), buffer, 64);
        text = buffer;
    }
    return text;
}

// Returns a copy made under textLock_, so a caller on another thread gets a whole string rather
// than one being rewritten.
std::wstring CMainFrame::StatusText() {
    CLock lock(textLock_);
    return statusText_.text;
}

std::wstring CMainFrame::CapacityText() {
    CLock lock(textLock_);
    return capacityText_.text;
}

// Each switch label is re-rendered by setting its own text again after the colour changes.
// SetControlsBusy greys the labels to RGB(150, 150, 150) and SetControlsIdle restores RGB(1, 1,
// 1).
void CMainFrame::SetPanelLabelColour(COLORREF colour) {
    CLock lock(textLock_);
    for (CTextImageEx& label : switchText_) {
        label.textColour = colour;
        label.SetText(label.text);
    }
}

// Clearing errorPending_ here means a new run replaces the previous run's error button with the
// cancel button.
void CMainFrame::SetControlsBusy() {
    EnableWindow(Button(kIdSettings).Hwnd(), FALSE);
    for (int id : kDeleteIds) {
        EnableWindow(Button(id).Hwnd(), FALSE);
    }
    for (int id : {int(kIdSyncNow), 122, 123, 124}) {
        EnableWindow(Button(id).Hwnd(), FALSE);
    }
    ShowWindow(Button(kIdCancel).Hwnd(), SW_SHOW);
    ShowWindow(Button(kIdError).Hwnd(), SW_HIDE);
    errorPending_ = false;
    SetPanelLabelColour(RGB(150, 150, 150));
}

// Only the current page's buttons are re-enabled: the delete buttons on page 0, otherwise the
// three presets and sync now. The error button is left as it is, so an error shown by
// ResetProgress survives the switch to idle.
void CMainFrame::SetControlsIdle() {
    EnableWindow(Button(kIdSettings).Hwnd(), TRUE);
    const bool player = HasPlayer();
    if (page_ == 0) {
        for (int kind = 0; kind < 5; ++kind) {
            // The player's own content goes with music.
            const bool supported = kind == 4 ? kindSupported_[0] && kindSupported_[4] : kindSupported_[kind];
            EnableWindow(Button(kDeleteIds[kind]).Hwnd(), player && supported);
        }
    } else {
        // The presets follow kinds 0, 2 and 3, in the order of kPresetTooltips: music, videos,
        // podcasts.
        EnableWindow(Button(122).Hwnd(), player && kindSupported_[0]);
        EnableWindow(Button(123).Hwnd(), player && kindSupported_[2]);
        EnableWindow(Button(124).Hwnd(), player && kindSupported_[3]);
        UpdateSyncNowButton();
    }
    ShowWindow(Button(kIdCancel).Hwnd(), SW_HIDE);
    SetPanelLabelColour(RGB(1, 1, 1));
}

// Without a window the action is dropped. On the window thread it runs at once. Otherwise it is
// queued, and only the push that makes the queue non-empty posts kRunQueuedMessage; later pushes
// rely on the message already posted.
void CMainFrame::RunOnWindowThread(std::function<void()> action) {
    HWND window = Hwnd();
    if (!window) {
        return;
    }
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
        // Work queued earlier by other threads comes first, so that the order of calls holds.
        RunQueued();
        action();
        return;
    }
    bool first = false;
    {
        CLock lock(queueLock_);
        queued_.push_back(std::move(action));
        first = queued_.size() == 1;
    }
    if (first) {
        PostMessageW(window, kRunQueuedMessage, 0, 0);
    }
}

// The queue is swapped out under the lock but run outside it. An action may therefore call
// RunOnWindowThread again, which takes queueLock_, and the emptied queue makes the next push post
// a fresh message.
void CMainFrame::RunQueued() {
    std::vector<std::function<void()>> actions;
    {
        CLock lock(queueLock_);
        actions.swap(queued_);
    }
    for (auto& action : actions) {
        action();
    }
}

// idleEvent_ is reset on entry and set on every return path, so anyone waiting on it knows this
// call has finished.
void CMainFrame::UpdateProgress(int32_t busy) {
    ResetEvent(idleEvent_);
    busy_ = busy != 0;
    if (busy_) {
        // Drops stay as the coordinator set them: one that arrives during a run joins its queue.
        animationFrame_ = 0;
        RunOnWindowThread([this] {
            SetControlsBusy();
            SetTimer(kTimerAnimation, 100);
            DrawSkin();
        });
        SetEvent(idleEvent_);
        return;
    }
    // A zero timeout only polls the event.
    if (WaitForSingleObject(stopEvent_, 0) == WAIT_OBJECT_0) {
        // A cancel or a device change is pending: the coordinator switches to idle again.
        DrawSkin();
        SetEvent(idleEvent_);
        return;
    }
    lookupIndicator_ = false;
    ClearStageText();
    ResetEvent(stopEvent_);
    AllowDrops(HasPlayer());
    RunOnWindowThread([this] {
        SetControlsIdle();
        KillTimer(kTimerAnimation);
        KillTimer(kTimerLookup);
        DrawSkin();
    });
    SetEvent(idleEvent_);
}

// While stopEvent_ is set the counters and line are left alone, because the coordinator switches
// to idle again.
void CMainFrame::ResetProgress(bool withError) {
    if (WaitForSingleObject(stopEvent_, 0) == WAIT_OBJECT_0) {
        return;
    }
    SetText(statusText_, IdleStatusText(137));
    doneCount_ = totalCount_ = 0;
    if (withError) {
        // The run left a report: the "Error" button takes the cancel button's place until the
        // user has opened the log.
        RunOnWindowThread([this] {
            ShowWindow(Button(kIdCancel).Hwnd(), SW_HIDE);
            ShowWindow(Button(kIdError).Hwnd(), SW_SHOW);
            errorPending_ = true;
            DrawSkin();
        });
        return;
    }
    DrawSkin();
}

// The coordinator's flag says whether new work may come: 0 while a dialog or a sync scan runs,
// 1 again once it has ended.
void CMainFrame::SetBusyFlags(int32_t busy) { AllowDrops(busy != 0 && HasPlayer()); }

void CMainFrame::SetDoneCount(int32_t done) {
    doneCount_ = done;
    UpdateContentsText();
}

void CMainFrame::AddDoneCount() { SetDoneCount(doneCount_ + 1); }

void CMainFrame::SetAcceptedCount(int32_t accepted) {
    totalCount_ = accepted;
    UpdateContentsText();
}

void CMainFrame::SetTransferProgress(uint32_t, uint32_t) {
    // The player's controller reports the bytes of the song in work, and (0, 0) once it is
    // written; the line counts songs, from the counters the coordinator keeps.
    UpdateContentsText();
}

// Example: done 2 and total 5 fill pattern 216 with 3 and 5, so the song in work is counted. Done
// 5 of 5 stays at 5 through std::min. A total of 0 while idle shows idle text 228.
void CMainFrame::UpdateContentsText() {
    const int done = doneCount_;
    const int total = totalCount_;
    if (total <= 0 && busy_) {
        // Nothing counted yet, or counted off at the end: a running run keeps its line.
        DrawSkin();
        return;
    }
    const std::wstring text =
        total > 0 ? Format(LoadText(216), std::min(done + 1, total), total) : IdleStatusText(228);
    SetText(statusText_, text);
    DrawSkin();
}

void CMainFrame::RefreshStatusText(uint64_t freeBytes) {
    {
        CLock lock(textLock_);
        space_.freeBytes = freeBytes;
        SetSpaceTexts();
    }
    DrawSkin();
}

// Both callers hold textLock_. Kind sizes stay blank until a report carries a total. When the
// report's total is 0, the capacity line uses capacity_ from SetDeviceCapacity, and with both at 0
// it shows only the free part.
void CMainFrame::SetSpaceTexts() {
    const uint64_t kindBytes[4] = {space_.musicBytes, space_.imageBytes, space_.movieBytes, space_.podcastBytes};
    for (int kind = 0; kind < 4; ++kind) {
        kindSizeText_[kind].SetText(space_.totalBytes ? FormatSize(kindBytes[kind]) : std::wstring());
    }
    const std::wstring free = FormatSize(space_.freeBytes) + LoadText(111);
    freeText_.SetText(free);
    const uint64_t total = space_.totalBytes ? space_.totalBytes : capacity_.load();
    capacityText_.SetText(total ? free + L"  /  " + FormatSize(total) : free);
}

// A negative percent clears the stage and the name. Otherwise the name ends the text, so
// JoinStageTexts can cut it off by its length.
void CMainFrame::SetConversionText(const std::wstring& name, int32_t percent) {
    {
        CLock lock(stageLock_);
        conversionName_ = percent < 0 ? std::wstring() : name;
        stageTexts_[0] = percent < 0 ? std::wstring() : LoadText(237) + std::to_wstring(percent) + LoadText(238) + name;
    }
    JoinStageTexts();
}

void CMainFrame::SetAnalysisText(bool running) {
    {
        CLock lock(stageLock_);
        stageTexts_[1] = running ? LoadText(239) : std::wstring();
    }
    JoinStageTexts();
}

// Only whether text is empty matters: any non-empty text shows the fixed text 273.
void CMainFrame::SetLookupText(const std::wstring& text) {
    {
        CLock lock(stageLock_);
        stageTexts_[2] = text.empty() ? std::wstring() : LoadText(273);
    }
    JoinStageTexts();
}

// lookupIndicator_ is set before the 3000 ms timer starts. The idle branch of UpdateProgress
// clears it and kills kTimerLookup.
void CMainFrame::StartLookupTimer() {
    lookupIndicator_ = true;
    RunOnWindowThread([this] {
        SetTimer(kTimerLookup, 3000);
        DrawSkin();
    });
}

void CMainFrame::ClearStageText() {
    {
        CLock lock(stageLock_);
        for (std::wstring& text : stageTexts_) {
            text.clear();
        }
        conversionName_.clear();
    }
    JoinStageTexts();
}

// joined holds every non-empty stage, separated by CRLF, for the tooltip; lines holds the texts of
// the two shown lines.
void CMainFrame::JoinStageTexts() {
    std::wstring joined;
    // The window shows two lines: a conversion's file name goes on a line of its own, so that a
    // long name is cut at its end and never the words before it.
    std::vector<std::wstring> lines;
    {
        CLock lock(stageLock_);
        for (size_t stage = 0; stage < 3; ++stage) {
            const std::wstring& text = stageTexts_[stage];
            if (!joined.empty() && !text.empty()) {
                joined += L"\r\n";
            }
            joined += text;
            if (text.empty()) {
                continue;
            }
            // The length check keeps the head non-empty. The head is the stage text minus the
            // name's length, with trailing spaces trimmed, and the name then goes on the next
            // line.
            if (stage == 0 && !conversionName_.empty() && text.size() > conversionName_.size()) {
                std::wstring head = text.substr(0, text.size() - conversionName_.size());
                // If the head is all spaces, npos + 1 wraps to 0 and the erase empties it.
                head.erase(head.find_last_not_of(L' ') + 1);
                lines.push_back(head);
                lines.push_back(conversionName_);
            } else {
                lines.push_back(text);
            }
        }
    }
    // A running conversion plus analysis gives three entries, and the third is dropped here but
    // stays in the tooltip. With fewer than two entries the list is padded with empty strings.
    lines.resize(2);
    SetText(stageText_, lines[0]);
    SetText(stageDetailText_, lines[1]);
    // The tooltip is not updated while a stop is pending.
    if (WaitForSingleObject(stopEvent_, 0) != WAIT_OBJECT_0) {
        RunOnWindowThread([this, joined] { SetProgressTip(joined); });
    }
    DrawSkin();
}

// The tool is identified by the progress area's window handle (TTF_IDISHWND) under the main
// window. SendMessageW is synchronous, so text's buffer outlives the call.
void CMainFrame::SetProgressTip(const std::wstring& text) {
    auto found = areas_.find(kIdProgressArea);
    if (found == areas_.end() || !toolTip_.Hwnd()) {
        return;
    }
    TOOLINFOW tool = {};
    tool.cbSize = sizeof(tool);
    tool.hwnd = Hwnd();
    tool.uId = reinterpret_cast<UINT_PTR>(found->second->Hwnd());
    tool.uFlags = TTF_IDISHWND;
    tool.lpszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(toolTip_.Hwnd(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// capacityScale_ maps bytes to 310 units: with 8 GiB in all, a 4 GiB kind spans 155. A total of 0
// gives scale 0.
void CMainFrame::UpdateFreeSpace(const FreeSpace& space) {
    {
        CLock lock(textLock_);
        space_ = space;
        capacity_ = space.totalBytes;
        capacityScale_ = space.totalBytes ? 310.0 / static_cast<double>(space.totalBytes) : 0.0;
        SetSpaceTexts();
    }
    DrawSkin();
}

// With capacity_ at 0 the line shows the name alone. ShowDevice sets the capacity first so the
// name carries it.
void CMainFrame::SetDeviceName(const std::wstring& name) {
    deviceName_ = name;
    SetText(deviceText_, capacity_ ? name + L" " + FormatSize(capacity_) : name);
    DrawSkin();
}

void CMainFrame::SetDeviceCapacity(uint64_t capacity) {
    capacity_ = capacity;
    capacityScale_ = capacity ? 310.0 / static_cast<double>(capacity) : 0.0;
}

// Null bytes only record modelId and keep the current picture. Otherwise the old picture is
// destroyed before loading, so a failed load leaves none, and alpha is premultiplied only on
// success.
void CMainFrame::SetDevicePicture(size_t size, std::unique_ptr<uint8_t[]> bytes, const std::wstring& modelId) {
    CLock lock(textLock_);
    if (!bytes) {
        modelId_ = modelId;
        return;
    }
    devicePicture_.Destroy();
    if (SUCCEEDED(devicePicture_.LoadFromMemory(bytes.get(), size))) {
        devicePicture_.PremultiplyAlpha();
    }
}

bool CMainFrame::HasDevicePicture() {
    CLock lock(textLock_);
    return !devicePicture_.IsNull();
}

// The icon is copied because SetDevicePicture takes ownership of its bytes. The status reverts to
// text 137 only when no run is busy and no error is waiting to be opened.
void CMainFrame::ShowDevice(const DeviceView& device) {
    SetDevicePicture(0, nullptr, device.modelId);
    if (device.icon && device.iconSize) {
        std::unique_ptr<uint8_t[]> copy(new uint8_t[device.iconSize]);
        memcpy(copy.get(), device.icon, device.iconSize);
        SetDevicePicture(device.iconSize, std::move(copy), device.modelId);
    } else {
        // A player without an icon of its own never shows the previous player's.
        CLock lock(textLock_);
        devicePicture_.Destroy();
    }
    SetDeviceCapacity(device.totalBytes);
    // A drop refused while no player was known said so; the player is here now.
    if (!busy_ && !errorPending_) SetText(statusText_, LoadText(137));
    UpdateSyncPanel(1);
    SetDeviceName(device.name);
    RefreshStatusText(device.freeBytes);
}

// The space report and capacity_ are reset under textLock_ together with the picture.
void CMainFrame::ClearDevice() {
    {
        CLock lock(textLock_);
        devicePicture_.Destroy();
        space_ = FreeSpace();
        capacity_ = 0;
    }
    // The player is forgotten before the line is cleared: a run's end told on another thread
    // meanwhile invites no drop either.
    UpdateSyncPanel(0);
    SetText(statusText_, std::wstring());
}

// Switches 0 to 2 read the sync settings for kinds 0, 2 and 3 (i == 0 ? 0 : i + 1), and switch 3
// reads autoexec. During a run the controls and drops are left alone.
void CMainFrame::UpdateSyncPanel(int deviceState) {
    deviceState_ = deviceState;
    RunOnWindowThread([this] {
        for (int i = 0; i < 4; ++i) {
            syncSwitch_[i] = i < 3 ? ReadSyncEnabled(i == 0 ? 0 : i + 1) : ReadSyncAutoexec();
        }
        LoadPresetLabels();
        if (!busy_) {
            SetControlsIdle();
            AllowDrops(HasPlayer());
        }
        DrawSkin();
    });
}

// Music is always treated as supported. The flags are copied into an array captured by value, so
// the queued action never reads the caller's array later.
void CMainFrame::LayoutPanels(const bool kinds[5]) {
    std::array<bool, 5> supported = {};
    for (int kind = 0; kind < 5; ++kind) {
        supported[kind] = kind == 0 || kinds[kind];
    }
    RunOnWindowThread([this, supported] {
        // Supported kinds take consecutive delete slots. For example, if kinds 1 and 3 are
        // unsupported, kinds 0, 2 and 4 take slots 0, 1 and 2, and kinds 1 and 3 get slot -1 and
        // are hidden.
        int slot = 0;
        for (int kind = 0; kind < 5; ++kind) {
            kindSupported_[kind] = supported[kind];
            HWND button = Button(kDeleteIds[kind]).Hwnd();
            if (!kindSupported_[kind]) {
                kindSlot_[kind] = -1;
                ShowWindow(button, SW_HIDE);
                continue;
            }
            kindSlot_[kind] = slot;
            PlaceControl(button, deleteSlots_[slot++]);
            ShowWindow(button, expanded_ && page_ == 0 ? SW_SHOW : SW_HIDE);
        }
        DrawSkin();
    });
}

// Without a listener the request is dropped.
void CMainFrame::RequestDeviceRefresh() {
    if (listener_) {
        listener_->OnRefreshDevice();
    }
}

// Returns 1 with the image's width and height, writing only through non-null pointers, or 0 when
// the file won't open or decode.
int32_t CMainFrame::GetFrameLayout(const std::wstring& path, int32_t* width, int32_t* height) {
    CImageEx image;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) {
        return 0;
    }
    std::string bytes;
    char chunk[4096];
    size_t got;
    // Reading stops once 64 MiB are held; the chunk read at that point is discarded, and a longer
    // file is decoded from its truncated start.
    while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0 && bytes.size() < 64 * 1024 * 1024) {
        bytes.append(chunk, got);
    }
    fclose(file);
    if (FAILED(image.LoadFromMemory(bytes.data(), bytes.size()))) {
        return 0;
    }
    if (width) {
        *width = image.GetWidth();
    }
    if (height) {
        *height = image.GetHeight();
    }
    return 1;
}
