// The main window's commands, mouse handling, drag and drop and panel pages.

#include "app/mainframe/MainFrame.h"

#include <shellapi.h>

#include "app/dialogs/HelpFile.h"
#include "app/mainframe/MainFrameInternal.h"
#include "library/util/ModuleFolder.h"
#include "library/util/SettingNames.h"
#include "library/util/Settings.h"
#include "library/util/UiThreadWait.h"

using namespace mainframe;
using namespace settings;

namespace {

bool Inside(const RECT& rect, POINT point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// The longest a cancel waits for a worker's busy/idle switch.
constexpr DWORD kIdleSwitchWaitMs = 5000;

POINT PointOf(LPARAM lParam) { return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

}  // namespace

// Looks `id` up among the buttons `CreateButtons` stored. An id that was never created, or whose
// `Create` failed, gets one shared, default-constructed placeholder instead, so callers can write
// `Button(id).Hwnd()` without a check.
CNButton& CMainFrame::Button(int id) {
    static CNButton missing;
    auto found = buttons_.find(id);
    return found == buttons_.end() ? missing : *found->second;
}

// Same lookup as `Button`, but usable on a const frame: an unknown id yields `nullptr` instead of
// the placeholder.
HWND CMainFrame::ButtonWindow(int id) const {
    auto found = buttons_.find(id);
    return found == buttons_.end() ? nullptr : found->second->Hwnd();
}

void CMainFrame::OnSettings() {
    if (coordinator_) {
        coordinator_->OpenSettingsSheet();
    }
}

// Opening the log counts as seeing the error. The error button is hidden and `errorPending_`
// cleared, and the repaint is needed because the layered window shows its buttons only in the
// image `PaintSkin` composes.
void CMainFrame::OnError() {
    if (coordinator_) {
        coordinator_->ShowLogDialog();
    }
    ShowWindow(Button(kIdError).Hwnd(), SW_HIDE);
    errorPending_ = false;
    DrawSkin();
}

// While an error is pending and its button is showing, the cancel press acknowledges the error
// instead of stopping the run. Only a later press reaches the stop event.
void CMainFrame::OnCancel() {
    if (errorPending_ && IsWindowVisible(Button(kIdError).Hwnd())) {
        OnError();
        return;
    }
    SetEvent(stopEvent_);
    // A busy/idle switch in progress on a worker finishes before the run is cancelled. The switch
    // may send to this window, and one that stalls must not freeze it: answer, and wait a while.
    WaitPumpingSentMessages(idleEvent_, kIdleSwitchWaitMs);
    // The listener hears of the cancel only after the wait has returned, either because
    // `idleEvent_` was signalled or because `kIdleSwitchWaitMs` (5000 ms) ran out.
    if (listener_) {
        listener_->OnCancel(1);
    }
}

// `expanded_` must be true before `SelectPage`, which shows the page's buttons only when expanded.
// The device refresh is asked for only with a player present and no run busy.
void CMainFrame::OnExpand() {
    SetWindowPos(Hwnd(), nullptr, 0, 0, Px(kExpandedWidth), Px(kHeight), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    MoveFrameControls(true);
    expanded_ = true;
    SelectPage(page_);
    if (HasPlayer() && !busy_ && listener_) {
        listener_->OnRefreshDevice();
    }
    ShowWindow(Button(kIdExpand).Hwnd(), SW_HIDE);
    ShowWindow(Button(kIdCollapse).Hwnd(), SW_SHOW);
    DrawSkin();
}

// `expanded_` is cleared before the resize. If `PaintSkin` runs meanwhile, it already sizes its
// image for the collapsed width.
void CMainFrame::OnCollapse() {
    expanded_ = false;
    SetWindowPos(Hwnd(), nullptr, 0, 0, Px(kCollapsedWidth), Px(kHeight), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    MoveFrameControls(false);
    ShowWindow(Button(kIdExpand).Hwnd(), SW_SHOW);
    ShowWindow(Button(kIdCollapse).Hwnd(), SW_HIDE);
    DrawSkin();
}

void CMainFrame::OnHelp() {
    // The help window has no owner, so that it stays open beside the small main window.
    CHelpFile(GetLanguageFolder(), resourceModule).ShowTopic(nullptr, std::wstring(), Hwnd());
}

// The buttons act on this window, whichever window happens to be in the foreground.
void CMainFrame::OnMinimise() { ShowWindow(Hwnd(), SW_MINIMIZE); }

// Posting `WM_CLOSE` lets the close go through the window's normal close handling after this
// handler has returned. `OnExit` does the same.
void CMainFrame::OnClose() { PostMessageW(Hwnd(), WM_CLOSE, 0, 0); }

void CMainFrame::OnSyncNow() {
    if (listener_) {
        listener_->OnStartSync();
    }
}

// Clipboard contents take the same path as a dropped object, through `OnDrop`. The reference from
// `OleGetClipboard` is released here once `OnDrop` returns, so a listener that keeps the object
// must take its own reference.
void CMainFrame::OnPaste() {
    IDataObject* data = nullptr;
    if (SUCCEEDED(OleGetClipboard(&data)) && data) {
        if (listener_) {
            listener_->OnDrop(data);
        }
        data->Release();
    }
}

void CMainFrame::OnAbout() {
    if (showAbout) {
        showAbout();
    }
}

void CMainFrame::OnExit() { PostMessageW(Hwnd(), WM_CLOSE, 0, 0); }

// A command id's position in `kDeleteIds` is the kind passed to the delete dialog. The preset
// buttons 122 to 124 map to kinds 0, 2 and 3, so id 123 opens the sync-select dialog for
// `kinds[1]`, which is 2. Kind 1 has no preset button.
LRESULT CMainFrame::OnCommandRange(UINT id) {
    for (int kind = 0; kind < 5; ++kind) {
        if (static_cast<int>(id) == kDeleteIds[kind]) {
            if (coordinator_) {
                coordinator_->OpenDeleteDialog(kind);
            }
            return 0;
        }
    }
    if (id >= 122 && id <= 124 && coordinator_) {
        const int kinds[3] = {0, 2, 3};
        coordinator_->OpenSyncSelectDialog(kinds[id - 122]);
        // The dialog has closed: show the preset it stored.
        LoadPresetLabels();
        DrawSkin();
    }
    return 0;
}

// Top-left corner, in layout pixels, of one of the listed areas as recorded in `areaRects_`.
// Unlisted ids, and listed areas that were never created, give {0, 0}.
POINT CMainFrame::AreaOrigin(int controlId) const {
    switch (controlId) {
    case kIdPin:
    case kIdLink:
    case 125:
    case 126:
    case 127:
    case 128:
    case kIdProgressArea: {
        auto found = areaRects_.find(controlId);
        if (found != areaRects_.end()) {
            return {found->second.left, found->second.top};
        }
        return {0, 0};
    }
    default:
        return {0, 0};
    }
}

// The pin sits at x 114 collapsed and 446 expanded, the same 332-pixel shift `MoveFrameControls`
// applies. The right edge is inclusive: collapsed, x from 114 to 130 and y from 8 to 24 hit.
bool CMainFrame::InPinArea(POINT point) const {
    const int left = expanded_ ? 446 : 114;
    return point.x >= left && point.x <= left + 16 && point.y >= 8 && point.y < 25;
}

// Always false while `linkEnabled` is off, so presses there fall through to a window drag.
bool CMainFrame::InLinkArea(POINT point) const {
    const int left = expanded_ ? 218 : 52;
    return linkEnabled && point.x >= left && point.x <= left + 93 && point.y >= 232 && point.y < 255;
}

// Switches 0, 1 and 2 belong to kinds 0, 2 and 3, and a switch counts only if its kind is
// supported. For example, `syncSwitch_[1]` on with `kindSupported_[2]` false does not count. The
// fourth switch, index 3, is never considered.
bool CMainFrame::AnySwitchOn() const {
    for (int i = 0; i < 3; ++i) {
        if (syncSwitch_[i] && kindSupported_[i == 0 ? 0 : i + 1]) {
            return true;
        }
    }
    return false;
}

LRESULT CMainFrame::OnMouseMessage(WPARAM, LPARAM lParam) {
    HandleMouseMove(LayoutPoint(PointOf(lParam)));
    return 0;
}

// Every hover flag is recomputed on each move. The window repaints only when at least one flag
// changed, so moving within one area does not repaint on every mouse message.
void CMainFrame::HandleMouseMove(POINT point) {
    bool changed = false;
    auto update = [&changed](bool& flag, bool value) {
        changed |= flag != value;
        flag = value;
    };
    update(hoverPin_, InPinArea(point));
    update(hoverLink_, InLinkArea(point));
    const RECT tabs[2] = {{193, 31, 270, 54}, {271, 31, wideScriptLayout ? 443 : 370, 54}};
    for (int tab = 0; tab < 2; ++tab) {
        update(hoverTab_[tab], expanded_ && Inside(tabs[tab], point));
    }
    // Switch areas 125 to 128 react only on the sync page, with a player and no run. The last one
    // also needs a kind switch on, the same conditions `HandleLButtonUp` requires before it
    // toggles.
    const bool switchesLive = HasPlayer() && !busy_ && expanded_ && page_ == 1;
    for (int i = 0; i < 4; ++i) {
        auto found = areaRects_.find(125 + i);
        bool over = switchesLive && found != areaRects_.end() && Inside(found->second, point);
        if (i == 3) {
            over = over && AnySwitchOn();
        }
        update(hoverSwitch_[i], over);
    }
    if (changed) {
        DrawSkin();
    }
}

LRESULT CMainFrame::OnLButtonDown(WPARAM, LPARAM lParam) {
    HandleLButtonDown(LayoutPoint(PointOf(lParam)));
    return 0;
}

// The pin and link act on button-up, and returning here keeps a press on them from dragging the
// window. Every other press, including one that just chose a tab, becomes a caption drag. Capture
// is released and `WM_NCLBUTTONDOWN` with `HTCAPTION` is posted, so the system moves the
// borderless window.
void CMainFrame::HandleLButtonDown(POINT point) {
    if (InPinArea(point) || InLinkArea(point)) {
        return;
    }
    if (expanded_) {
        const RECT tabs[2] = {{193, 31, 270, 54}, {271, 31, wideScriptLayout ? 443 : 370, 54}};
        for (int tab = 0; tab < 2; ++tab) {
            if (Inside(tabs[tab], point)) {
                SelectPage(tab);
            }
        }
    }
    ReleaseCapture();
    PostMessageW(Hwnd(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

LRESULT CMainFrame::OnLButtonUp(WPARAM, LPARAM lParam) {
    HandleLButtonUp(LayoutPoint(PointOf(lParam)));
    return 0;
}

// A release on a switch area toggles it. Switch i stores kind 0, 2 or 3, and the fourth stores
// autoexec, only while `AnySwitchOn` holds. Any hit, even one that toggles nothing, re-evaluates
// the sync-now button and repaints.
void CMainFrame::HandleLButtonUp(POINT point) {
    if (InPinArea(point)) {
        ToggleTopMost();
        return;
    }
    if (expanded_ && page_ == 1 && HasPlayer() && !busy_) {
        for (int i = 0; i < 4; ++i) {
            auto found = areaRects_.find(125 + i);
            if (found == areaRects_.end() || !Inside(found->second, point)) {
                continue;
            }
            if (i < 3 && kindSupported_[i == 0 ? 0 : i + 1]) {
                syncSwitch_[i] = !syncSwitch_[i];
                WriteSyncEnabled(i == 0 ? 0 : i + 1, syncSwitch_[i]);
            } else if (i == 3 && AnySwitchOn()) {
                syncSwitch_[3] = !syncSwitch_[3];
                WriteSyncAutoexec(syncSwitch_[3]);
            }
            UpdateSyncNowButton();
            DrawSkin();
        }
    }
    // The link is handed to the shell's `open` verb, which starts whatever handler the system has
    // for that address.
    if (InLinkArea(point)) {
        ShellExecuteW(nullptr, L"open", linkAddress_.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
}

// The new state is written to the `kTopMost` setting before `ApplyTopMost` puts it into effect;
// the repaint shows the pin image that matches `topMost_`.
void CMainFrame::ToggleTopMost() {
    topMost_ = !topMost_;
    WriteSettingDword(kTopMost, topMost_ ? 1 : 0);
    ApplyTopMost();
    DrawSkin();
}

// Only the z-order changes: `SWP_NOMOVE` and `SWP_NOSIZE` make the zero position and size ignored.
void CMainFrame::ApplyTopMost() {
    SetWindowPos(Hwnd(), topMost_ ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The window is brought to the foreground before `TrackPopupMenu`, as that call needs for the menu
// to close when the user clicks elsewhere.
LRESULT CMainFrame::OnRButtonDown(WPARAM, LPARAM) {
    SetForegroundWindow(Hwnd());
    HMENU menu = CreatePopupMenu();
    // Paste is offered only with a player, and only when the clipboard holds text, dropped files
    // or a URL format.
    const bool canPaste = HasPlayer() && (IsClipboardFormatAvailable(CF_UNICODETEXT) ||
                                          IsClipboardFormatAvailable(CF_HDROP) ||
                                          IsClipboardFormatAvailable(RegisterClipboardFormatW(L"UniformResourceLocator")));
    // A greyed item carries `kIdDisabledItem` instead of its real command id, so it can never send
    // paste or settings.
    AppendMenuW(menu, canPaste ? MF_STRING : MF_STRING | MF_GRAYED, canPaste ? kIdPaste : kIdDisabledItem,
                LoadText(194).c_str());
    AppendMenuW(menu, busy_ ? MF_STRING | MF_GRAYED : MF_STRING, busy_ ? kIdDisabledItem : kIdMenuSettings,
                LoadText(195).c_str());
    AppendMenuW(menu, MF_STRING, kIdAbout, LoadText(196).c_str());
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kIdExit, LoadText(197).c_str());
    POINT cursor = {};
    GetCursorPos(&cursor);
    // Without `TPM_RETURNCMD` the chosen item arrives later as `WM_COMMAND`. The call returns once
    // the menu closes, so the menu can be destroyed right away.
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, Hwnd(), nullptr);
    DestroyMenu(menu);
    return 0;
}

// Page 0 is the delete page and page 1 the sync page. Visibility is recomputed from `expanded_`
// and `page` on every call, which is why `OnExpand` calls this with the current page. Delete
// buttons show only for supported kinds. Sync now and preset 122 always show on the sync page,
// while 123 and 124 need kinds 2 and 3.
void CMainFrame::SelectPage(int page) {
    const bool deletePage = page == 0;
    for (int kind = 0; kind < 5; ++kind) {
        ShowWindow(Button(kDeleteIds[kind]).Hwnd(), expanded_ && deletePage && kindSupported_[kind] ? SW_SHOW : SW_HIDE);
    }
    for (int id : {int(kIdSyncNow), 122, 123, 124}) {
        const bool supported = id == kIdSyncNow || id == 122 || kindSupported_[id == 123 ? 2 : 3];
        ShowWindow(Button(id).Hwnd(), expanded_ && !deletePage && supported ? SW_SHOW : SW_HIDE);
    }
    for (int id = 125; id <= 128; ++id) {
        if (auto found = areas_.find(id); found != areas_.end()) {
            ShowWindow(found->second->Hwnd(), expanded_ && !deletePage ? SW_SHOW : SW_HIDE);
        }
    }
    // Only a real page change disables the old page's buttons and greys its tab. Reselecting the
    // current page leaves both alone.
    if (page != page_) {
        // The page left behind is greyed and disabled.
        if (deletePage) {
            for (int id : {int(kIdSyncNow), 122, 123, 124}) {
                EnableWindow(Button(id).Hwnd(), FALSE);
            }
        } else {
            for (int id : kDeleteIds) {
                EnableWindow(Button(id).Hwnd(), FALSE);
            }
        }
        // `PaintSkin` reads these text images under `textLock_`, so the colour and text change
        // under the same lock.
        CLock lock(textLock_);
        tabText_[page_].textColour = RGB(110, 110, 110);
        tabText_[page_].SetText(tabText_[page_].text);
    }
    page_ = page;
    {
        CLock lock(textLock_);
        tabText_[page].textColour = RGB(1, 1, 1);
        tabText_[page].SetText(tabText_[page].text);
    }
    if (HasPlayer() && !busy_) {
        SetControlsIdle();
    }
    DrawSkin();
}

// Sync now is enabled only with a player, no run, and at least one supported kind's switch on.
void CMainFrame::UpdateSyncNowButton() {
    EnableWindow(Button(kIdSyncNow).Hwnd(), HasPlayer() && !busy_ && AnySwitchOn());
}

// The drop zone is the player picture on the left: x from 0 to 200 collapsed or 0 to 186 expanded,
// and y from 29 to 181, all edges inclusive. A point at (190, 100) is accepted collapsed and
// refused expanded. The highlight repaints only when it flips, and the return value 1 accepts the
// drop.
int CMainFrame::OnDragEnter(int x, int y) {
    const POINT point = LayoutPoint({x, y});
    const int right = expanded_ ? 186 : 200;
    const bool inside = point.x >= 0 && point.x <= right && point.y >= 29 && point.y <= 181;
    if (inside && dropAllowed_) {
        if (!dropHighlight_) {
            dropHighlight_ = true;
            DrawSkin();
        }
        return 1;
    }
    if (dropHighlight_) {
        dropHighlight_ = false;
        DrawSkin();
    }
    return 0;
}

// Drag-over runs the same test, so the highlight follows the cursor in and out of the zone.
int CMainFrame::OnDragOver(int x, int y) { return OnDragEnter(x, y); }

void CMainFrame::OnDragLeave() {
    dropHighlight_ = false;
    // Also the end of a drop that was refused: without a player the user is told why.
    if (!HasPlayer()) SetText(statusText_, LoadText(206));
    DrawSkin();
}

// The highlight is cleared only after the listener has handled the drop.
void CMainFrame::OnFileDrop(IDataObject* data) {
    if (listener_) {
        listener_->OnDrop(data);
    }
    dropHighlight_ = false;
    DrawSkin();
}

void CMainFrame::AllowDrops(bool allowed) {
    // Both flags as one step: the coordinator's threads call this at once, and the window and
    // its drop target must not end up disagreeing.
    CLock lock(dropLock_);
    dropAllowed_ = allowed;
    if (dropTarget_) {
        dropTarget_->SetEnabled(allowed);
    }
}
