/*
 * A resizable dialog where the user picks, for one content kind, which sync preset the scan uses
 * and edits that kind's own folder list. On opening it takes one snapshot of the PC's preset
 * folders, which every lookup reuses, and reads the stored SyncPath list into ownList_. Add and
 * Remove change only ownList_ in memory. The list view shows either ownList_ or the folders of the
 * chosen preset. OK writes ownList_ back only when the own-list preset is chosen and the list
 * could be read at opening, then always stores the chosen preset.
 */
#include "app/dialogs/QBSyncSelectDlg.h"

#include <commctrl.h>
#include <shlobj.h>

#include "app/dialogs/DialogResources.h"
#include "app/dialogs/SyncLists.h"
#include "library/util/Settings.h"
#include "library/util/TextConversion.h"
#include "platform/ui/UiLanguageModule.h"
#include "platform/ui/UiPlatformModal.h"

namespace {

// Starting width of the single list column in pixels; OnAdd widens it when a folder's text is
// wider.
const int kColumnWidth = 430;
// Smallest outer window size allowed while resizing, handed to WM_GETMINMAXINFO; Layout's fixed
// offsets assume at least this much room.
const int kMinWidth = 490;
const int kMinHeight = 360;

// The combo box entries offered for a kind, in display order; kind 2 and 3 have their own sets,
// any other kind gets the music set.
std::vector<int> PresetsOfKind(int kind) {
    switch (kind) {
        case 2: return {kPresetMyVideos, kPresetOwnMovie};
        case 3: return {kPresetITunesPodcast, kPresetRssPodcast, kPresetOwnPodcast};
        default: return {kPresetITunesMusic, kPresetMyMusic, kPresetMediaApps, kPresetOwnMusic};
    }
}

// String resource id of the heading for the kind; any kind other than 2 or 3 uses the music id.
UINT HeadingOfKind(int kind) {
    switch (kind) {
        case 2: return 231;
        case 3: return 232;
        default: return 218;
    }
}

// Strips at most one backslash, so "C:\Music\" becomes "C:\Music" while "C:\Music\\" keeps one.
std::wstring WithoutOneTrailingBackslash(const std::wstring& path) {
    if (!path.empty() && path.back() == L'\\') return path.substr(0, path.size() - 1);
    return path;
}

}  // namespace

// folders_ is filled once here, so the preset box, the shown lists and the effective preset all
// use the same view of the PC's folders for the dialog's whole life.
CQBSyncSelectDlg::CQBSyncSelectDlg(HMODULE languageModule, const std::wstring& startFolder, int kind)
    : CUiDialog(IDD_QB_SYNC_SELECT),
      languageModule_(languageModule),
      browseStart_(startFolder),
      kind_(kind),
      folders_(CSyncPresetFolders::FromSystem()) {}

// Built once and chained to the base dialog's map, so messages not listed here fall through to
// CUiDialog.
const CUiMessageMap& CQBSyncSelectDlg::GetMessageMap() const {
    static const CUiMessageMap map(&CUiDialog::GetMessageMap(), {
        UiOnCommand(IDC_QB_SYNC_ADD, &CQBSyncSelectDlg::OnAdd),
        UiOnCommand(IDC_QB_SYNC_REMOVE, &CQBSyncSelectDlg::OnRemove),
        PresetBoxCommand(),
        UiOnMessage(WM_SIZE, &CQBSyncSelectDlg::OnSize),
        UiOnMessage(WM_GETMINMAXINFO, &CQBSyncSelectDlg::OnGetMinMaxInfo),
    });
    return map;
}

// A plain WM_COMMAND entry restricted to the preset combo box's control id, so commands from the
// other controls never reach OnPresetCommand.
CUiMessageEntry CQBSyncSelectDlg::PresetBoxCommand() {
    CUiMessageEntry entry = UiOnMessage(WM_COMMAND, &CQBSyncSelectDlg::OnPresetCommand);
    entry.matchesControlId = true;
    entry.controlId = IDC_QB_SYNC_PRESET;
    return entry;
}

// Case-insensitive and blind to one trailing backslash: "C:\Music\" and "c:\music" count as the
// same folder.
bool CQBSyncSelectDlg::IsSameFolder(const std::wstring& left, const std::wstring& right) {
    return CompareNoCase(WithoutOneTrailingBackslash(left), WithoutOneTrailingBackslash(right)) == 0;
}

BOOL CQBSyncSelectDlg::OnInitDialog() {
    HWND dialog = Hwnd();
    // Sending a null icon clears both the big and the small icon.
    SendMessageW(dialog, WM_SETICON, ICON_BIG, 0);
    SendMessageW(dialog, WM_SETICON, ICON_SMALL, 0);
    font_.ApplyToChildren(dialog);
    CUiLanguageModule::ApplyToWindow(languageModule_, dialog, 139);
    CUiLanguageModule::ApplyToItem(languageModule_, dialog, IDC_QB_SYNC_HEADING, HeadingOfKind(kind_));
    CUiLanguageModule::ApplyToItem(languageModule_, dialog, IDC_QB_SYNC_FOLDERS_LABEL, 220);
    CUiLanguageModule::ApplyToItem(languageModule_, dialog, IDC_QB_SYNC_ADD, 221);
    CUiLanguageModule::ApplyToItem(languageModule_, dialog, IDC_QB_SYNC_REMOVE, 222);
    CUiLanguageModule::ApplyToItem(languageModule_, dialog, IDOK, 132);
    CUiLanguageModule::ApplyToItem(languageModule_, dialog, IDCANCEL, 133);

    // One full-row-select column headed with the same text as the folders label.
    HWND list = GetDlgItem(dialog, IDC_QB_SYNC_FOLDERS);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    std::wstring heading = CUiLanguageModule::TextOr(languageModule_, 220, L"");
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<wchar_t*>(heading.c_str());
    column.cx = kColumnWidth;
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));

    // With an automatic preset stored, this resolves it against folders_ and also writes the
    // resolved preset, so merely opening the dialog can change the stored setting.
    const int effective = GetEffectiveSyncPreset(kind_, folders_);
    ownListReadable_ = ReadSyncPathList(kind_, &ownList_);
    // An own list that could not be read cannot be edited: saving it would wipe it.
    EnableWindow(GetDlgItem(dialog, IDC_QB_SYNC_ADD), ownListReadable_);
    // The list must be read before FillPresetBox and ShowSelectedPreset, which show ownList_.
    EnableWindow(GetDlgItem(dialog, IDC_QB_SYNC_REMOVE), ownListReadable_);
    FillPresetBox(effective);
    ShowSelectedPreset();
    Layout();
    // When a slot was handed in, it receives the live window handle once the dialog is fully set
    // up.
    if (windowSlot_ != nullptr) *windowSlot_ = dialog;
    return TRUE;
}

// Fills the preset box with the kind's presets and selects the stored one, falling back to the
// own-list entry.
void CQBSyncSelectDlg::FillPresetBox(int effectivePreset) {
    HWND box = GetDlgItem(Hwnd(), IDC_QB_SYNC_PRESET);
    int selected = -1;
    int ownEntry = -1;
    for (int preset : PresetsOfKind(kind_)) {
        std::vector<std::wstring> folders;
        BuildPresetFolderList(preset, folders_, &folders);
        // A preset with no existing folder is left out, but the own list is always offered, even
        // when empty.
        if (folders.empty() && !IsOwnListPreset(preset)) continue;
        const std::wstring name =
            CUiLanguageModule::TextOr(languageModule_, static_cast<UINT>(GetSyncPresetName(preset)), L"");
        const int entry = static_cast<int>(SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str())));
        // A negative result is a combo box error, and that preset is then not offered.
        if (entry < 0) continue;
        // The preset id rides as item data, so the selection maps back to a preset whatever
        // position the entry got.
        SendMessageW(box, CB_SETITEMDATA, entry, preset);
        if (preset == effectivePreset) selected = entry;
        if (IsOwnListPreset(preset)) ownEntry = entry;
    }
    // A stored preset whose folders are gone falls back to the own list.
    SendMessageW(box, CB_SETCURSEL, selected >= 0 ? selected : ownEntry, 0);
}

// With no selection, for example when nothing at all could be added, the kind's own-list preset
// counts as chosen.
int CQBSyncSelectDlg::SelectedPreset() const {
    HWND box = GetDlgItem(Hwnd(), IDC_QB_SYNC_PRESET);
    const LRESULT entry = SendMessageW(box, CB_GETCURSEL, 0, 0);
    if (entry == CB_ERR) return GetOwnListPreset(kind_);
    return static_cast<int>(SendMessageW(box, CB_GETITEMDATA, entry, 0));
}

// Selects the entry whose item data equals preset; with no match the selection stays as it is.
void CQBSyncSelectDlg::SelectPreset(int preset) {
    HWND box = GetDlgItem(Hwnd(), IDC_QB_SYNC_PRESET);
    const int count = static_cast<int>(SendMessageW(box, CB_GETCOUNT, 0, 0));
    for (int entry = 0; entry < count; ++entry) {
        if (SendMessageW(box, CB_GETITEMDATA, entry, 0) == preset) SendMessageW(box, CB_SETCURSEL, entry, 0);
    }
}

// Rebuilds the list view from scratch in the given order; the column width is left alone.
void CQBSyncSelectDlg::ShowFolders(const std::vector<std::wstring>& folders) {
    HWND list = GetDlgItem(Hwnd(), IDC_QB_SYNC_FOLDERS);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    int row = 0;
    for (const std::wstring& folder : folders) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = row++;
        item.pszText = const_cast<wchar_t*>(folder.c_str());
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
}

// The own list is shown from memory, so unsaved adds and removes stay visible; any other preset is
// rebuilt from the folders_ snapshot.
void CQBSyncSelectDlg::ShowSelectedPreset() {
    const int preset = SelectedPreset();
    if (IsOwnListPreset(preset)) {
        ShowFolders(ownList_);
        return;
    }
    std::vector<std::wstring> folders;
    BuildPresetFolderList(preset, folders_, &folders);
    ShowFolders(folders);
}

// Switches the box to the own list as well, because Add and Remove edit only that list and their
// result has to be visible.
void CQBSyncSelectDlg::ShowOwnList() {
    SelectPreset(GetOwnListPreset(kind_));
    ShowFolders(ownList_);
}

// Only a finished selection change refreshes the list; the combo box's other notifications are
// ignored.
LRESULT CQBSyncSelectDlg::OnPresetCommand(WPARAM wParam, LPARAM) {
    if (HIWORD(wParam) == CBN_SELCHANGE) ShowSelectedPreset();
    return 0;
}

// Lets the user browse for a folder and adds it to ownList_ unless an equal folder is already
// listed.
void CQBSyncSelectDlg::OnAdd() {
    const std::wstring title = CUiLanguageModule::TextOr(languageModule_, 223, L"");
    std::wstring folder;
    // Repeats until the user picks a real file system folder or cancels; a virtual shell item
    // brings a warning and a fresh browse.
    for (;;) {
        const BrowseResult result = BrowseForFolder(title, browseStart_, &folder);
        if (result == BrowseResult::kCancelled) return;
        if (result == BrowseResult::kChosen) break;
        const std::wstring message = CUiLanguageModule::TextOr(languageModule_, 226, L"");
        wchar_t caption[256] = {};
        GetWindowTextW(Hwnd(), caption, 256);
        UiMessageBox(Hwnd(), message, caption, MB_OK | MB_ICONEXCLAMATION);
    }
    // A duplicate by IsSameFolder is dropped silently and changes nothing, not even the browse
    // start.
    for (const std::wstring& listed : ownList_) {
        if (IsSameFolder(listed, folder)) return;
    }
    ownList_.push_back(folder);
    HWND list = GetDlgItem(Hwnd(), IDC_QB_SYNC_FOLDERS);
    // The text width plus 20 pixels of margin; the column only ever grows, so earlier long entries
    // stay readable.
    const int width =
        static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(folder.c_str()))) + 20;
    if (width > SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0)) SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, width);
    ShowOwnList();
    // The next browse opens at the folder just added.
    browseStart_ = folder;
}

// Removes the selected rows from both the list view and ownList_, then shows the own list.
void CQBSyncSelectDlg::OnRemove() {
    HWND list = GetDlgItem(Hwnd(), IDC_QB_SYNC_FOLDERS);
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    // Rows are walked from the last one, so deleting a row never shifts a row still to be visited.
    for (int row = count - 1; row >= 0; --row) {
        if ((SendMessageW(list, LVM_GETITEMSTATE, row, LVIS_SELECTED) & LVIS_SELECTED) == 0) continue;
        wchar_t text[MAX_PATH * 4] = {};
        LVITEMW item{};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = MAX_PATH * 4;
        SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
        SendMessageW(list, LVM_DELETEITEM, row, 0);
        // Only the first exact, case-sensitive match is erased, so of two identical entries one
        // remains.
        for (auto listed = ownList_.begin(); listed != ownList_.end(); ++listed) {
            if (*listed == text) {
                ownList_.erase(listed);
                break;
            }
        }
    }
    ShowOwnList();
}

// Stores the chosen preset for the kind and closes with IDOK.
void CQBSyncSelectDlg::OnOK() {
    const int preset = SelectedPreset();
    // An own list that was unreadable at opening is never written, so the stored file is left as
    // it was; the preset is still written.
    if (IsOwnListPreset(preset) && ownListReadable_) ReplaceSyncPathList(kind_, ownList_);
    WriteSyncPreset(kind_, static_cast<DWORD>(preset));
    EndDialog(IDOK);
}

// Runs the shell folder picker and reports whether a file system path was chosen, a
// non-file-system item was picked, or the user cancelled.
CQBSyncSelectDlg::BrowseResult CQBSyncSelectDlg::BrowseForFolder(const std::wstring& title,
                                                                 const std::wstring& startFolder,
                                                                 std::wstring* folder) {
    // The new-style browse dialog needs OLE on the calling thread.
    const HRESULT ole = OleInitialize(nullptr);
    BROWSEINFOW browse{};
    browse.hwndOwner = Hwnd();
    browse.lpszTitle = title.c_str();
    browse.ulFlags = BIF_NEWDIALOGSTYLE;
    browse.lpfn = BrowseCallback;
    // The start folder reaches BrowseCallback as a raw pointer; it stays valid because the picker
    // returns before this function does.
    browse.lParam = reinterpret_cast<LPARAM>(startFolder.c_str());
    BrowseResult result = BrowseResult::kCancelled;
    const auto chosen = reinterpret_cast<PIDLIST_ABSOLUTE>(
        RunPlatformModal([&] { return reinterpret_cast<INT_PTR>(SHBrowseForFolderW(&browse)); }));
    if (chosen != nullptr) {
        wchar_t path[MAX_PATH] = {};
        // An item with no file system path, or an empty one, counts as not chosen so OnAdd can
        // warn and ask again.
        if (SHGetPathFromIDListW(chosen, path) && path[0] != L'\0') {
            *folder = path;
            result = BrowseResult::kChosen;
        } else {
            result = BrowseResult::kNoFileSystemPath;
        }
        CoTaskMemFree(chosen);
    }
    // Only a successful initialise, S_FALSE included, is balanced by an uninitialise.
    if (SUCCEEDED(ole)) OleUninitialize();
    return result;
}

// Once the picker is up, it preselects the start folder when one was given; an empty start leaves
// the picker's default.
int CALLBACK CQBSyncSelectDlg::BrowseCallback(HWND window, UINT message, LPARAM, LPARAM data) {
    const auto* start = reinterpret_cast<const wchar_t*>(data);
    if (message == BFFM_INITIALIZED && start != nullptr && start[0] != L'\0') {
        SendMessageW(window, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(start));
    }
    return 0;
}

// Every resize re-runs the fixed layout.
LRESULT CQBSyncSelectDlg::OnSize(WPARAM, LPARAM) {
    Layout();
    return 0;
}

// ptMinTrackSize bounds the outer window, not the client area.
LRESULT CQBSyncSelectDlg::OnGetMinMaxInfo(WPARAM, LPARAM lParam) {
    reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {kMinWidth, kMinHeight};
    return 0;
}

// Places every control from the client size: full-width rows at the top and the buttons pinned to
// the bottom.
void CQBSyncSelectDlg::Layout() {
    RECT client{};
    // Without a client rectangle the controls keep their places.
    if (!GetClientRect(Hwnd(), &client)) return;
    const int w = client.right;
    const int h = client.bottom;
    auto place = [this](int control, int x, int y, int width, int height) {
        MoveWindow(GetDlgItem(Hwnd(), control), x, y, width, height, TRUE);
    };
    place(IDC_QB_SYNC_HEADING, 12, 10, w - 24, 36);
    place(IDC_QB_SYNC_PRESET, 12, 50, 320, 200);
    place(IDC_QB_SYNC_FOLDERS_LABEL, 12, 84, w - 24, 18);
    // The list takes all remaining height; at a 466 by 320 client it is 442 wide and 166 tall, and
    // the buttons sit at y 282.
    place(IDC_QB_SYNC_FOLDERS, 12, 104, w - 24, h - 154);
    place(IDC_QB_SYNC_ADD, 12, h - 38, 96, 26);
    place(IDC_QB_SYNC_REMOVE, 114, h - 38, 96, 26);
    // OK and Cancel hug the right edge; at a client width of 466 they start at x 262 and 362.
    place(IDOK, w - 204, h - 38, 92, 26);
    place(IDCANCEL, w - 104, h - 38, 92, 26);
}
