/*
 * Shows the connected player's folders or playlists as a tree with tick marks, and deletes the
 * ticked nodes through the runner. Other threads hand in the tree, the device name, the free space
 * and the progress, each under its own lock. A tree is parked in pendingRoot_ and moves into the
 * control on the dialog thread when SetTreeMessage arrives. The ready_ event is set once
 * OnInitDialog has built the controls, and every write from outside to a control or a post waits
 * for it; anything that arrives earlier is stored and picked up then. The state goes from building
 * to ready on a tree, from ready to deleting on Delete, and back to building on a cancel or a
 * refused start; closing stops further updates.
 */
#include "app/dialogs/QBDeleteDlg.h"

#include <cstdarg>
#include <cwchar>

#include "app/dialogs/DeleteSelection.h"
#include "app/dialogs/DialogResources.h"
#include "library/util/ByteSize.h"
#include "platform/ui/UiLanguageModule.h"

namespace {

// Pairs a language-module string id with the English text used when that id cannot be read.
struct TextSource {
    UINT id;
    const wchar_t* fallback;
};

// In the order of CQBDeleteDlg::Text.
const TextSource kTexts[] = {
    {154, L"Quillbay"},
    {155, L"Delete"},
    {161, L"Close"},
    {156, L"Cancel"},
    {157, L"Select files and folders you'd like to delete."},
    {158, L"%s %s Free."},
    {190, L"%d Files / Total %s Selected."},
    {159, L"%d items selected."},
    {236, L"Deleting... %d / %d"},
    {235, L"Creating a list... Wait a moment."},
    {160, L"No playlist."},
    {297, L"The player was changed or connected again after this list was made, so the delete did not go on. "
          L"Close this window and open it again to choose from the player as it is now."},
};

// Used as the square starting size set in OnInitDialog and as the smallest size the window can be
// dragged to, in pixels.
const int kDialogSize = 400;
// One line of the 15-pixel font takes 18 pixels with its leading.
const int kLineHeight = 18;
// The message over the tree wraps: a sentence of why the tree went takes several lines.
const int kMessageLines = 5;
// Magenta pixels of the tree bitmaps become transparent when they are added masked.
const COLORREF kMaskColour = RGB(255, 0, 255);

// Formats into a fixed 1024-character buffer. With a count of 1023 the last character stays zero,
// and _vsnwprintf returns a negative value when the text does not fit, so an over-long text is cut
// to its first 1023 characters.
std::wstring Format(const std::wstring& format, ...) {
    wchar_t buffer[1024] = {};
    va_list arguments;
    va_start(arguments, format);
    const int written = _vsnwprintf(buffer, 1023, format.c_str(), arguments);
    va_end(arguments);
    return written < 0 ? std::wstring(buffer, 1023) : std::wstring(buffer, written);
}

// Builds a list of 32×16 images from the eight bitmap resources that follow one another from
// firstBitmap. A bitmap that fails to load is skipped, which moves every later image down one
// index. The list keeps its own copy, so each bitmap is deleted once it has been added. Returns
// null when the list cannot be made.
HIMAGELIST LoadTreeImages(UINT firstBitmap) {
    HIMAGELIST list = ImageList_Create(32, 16, ILC_COLOR24 | ILC_MASK, 8, 0);
    if (list == nullptr) return nullptr;
    for (UINT id = firstBitmap; id < firstBitmap + 8; ++id) {
        HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
        if (bitmap == nullptr) continue;
        ImageList_AddMasked(list, bitmap, kMaskColour);
        DeleteObject(bitmap);
    }
    return list;
}

}  // namespace

// Registered by name on first use as a function-local static, so the coordinator and the dialog
// get the same message id.
const CUiRegisteredMessage& CQBDeleteDlg::CloseMessage() {
    static const CUiRegisteredMessage message(L"QuillbayDeleteDlgCloseMsgString");
    return message;
}

const CUiRegisteredMessage& CQBDeleteDlg::SetTreeMessage() {
    static const CUiRegisteredMessage message(L"QuillbayDeleteDlgSetTreeMsgString");
    return message;
}

// itemMode_ makes the playlist kind count items instead of files and bytes. ready_ is a
// manual-reset event that starts unset and stays set once OnInitDialog sets it.
CQBDeleteDlg::CQBDeleteDlg(IDeleteRunner& runner, HMODULE languageModule, int kind)
    : CUiDialog(IDD_QB_DELETE),
      runner_(runner),
      languageModule_(languageModule),
      kind_(kind),
      itemMode_(kind == kPlaylistKind),
      ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      whiteBrush_(CreateSolidBrush(RGB(255, 255, 255))) {}

// The image lists and the brush are made by this class and released here.
CQBDeleteDlg::~CQBDeleteDlg() {
    if (images_ != nullptr) ImageList_Destroy(images_);
    if (greyImages_ != nullptr) ImageList_Destroy(greyImages_);
    if (whiteBrush_ != nullptr) DeleteObject(whiteBrush_);
}

// Chained to CUiDialog's map. The static-control colour message goes to OnCtlColorEdit.
const CUiMessageMap& CQBDeleteDlg::GetMessageMap() const {
    static const CUiMessageMap map(&CUiDialog::GetMessageMap(), {
        UiOnCommand(IDC_QB_DELETE_BUTTON, &CQBDeleteDlg::OnDeleteButton),
        UiOnCommand(IDC_QB_DELETE_CLOSE, &CQBDeleteDlg::OnCloseButton),
        UiOnRegisteredMessage(SetTreeMessage(), &CQBDeleteDlg::OnSetTree),
        UiOnRegisteredMessage(CloseMessage(), &CQBDeleteDlg::OnCloseRequest),
        UiOnMessage(WM_SIZE, &CQBDeleteDlg::OnSize),
        UiOnMessage(WM_GETMINMAXINFO, &CQBDeleteDlg::OnGetMinMaxInfo),
        UiOnMessage(WM_CTLCOLORSTATIC, &CQBDeleteDlg::OnCtlColorEdit),
        UiOnNotify(IDC_QB_DELETE_TREE, NM_CLICK, &CQBDeleteDlg::OnTreeClick),
        UiOnNotify(IDC_QB_DELETE_TREE, NM_DBLCLK, &CQBDeleteDlg::OnTreeDoubleClick),
        UiOnNotify(IDC_QB_DELETE_TREE, TVN_ITEMEXPANDEDW, &CQBDeleteDlg::OnTreeExpanded),
    });
    return map;
}

// Reads every text with a 511-character limit. Because `&& allRead` comes after the call, LoadText
// still runs for each index after a failure. If any read fails, only the texts that are still
// empty get their fallbacks, so texts that were read stay as they are.
void CQBDeleteDlg::LoadTexts() {
    bool allRead = true;
    for (int i = 0; i < kTextCount; ++i) {
        allRead = CUiLanguageModule::LoadText(languageModule_, kTexts[i].id, texts_[i], 511) && allRead;
    }
    if (allRead) return;
    for (int i = 0; i < kTextCount; ++i) {
        if (texts_[i].empty()) texts_[i] = kTexts[i].fallback;
    }
}

// The order matters. Controls and texts are set up before ready_ is set, because other threads
// write to controls only once it is set. SetFolderTree checks ready_ while holding treeLock_, and
// this method sets ready_ before it takes that lock. So a tree handed in earlier is posted here,
// and one handed in between may be posted by both sides; the second post finds treePending_
// cleared and shows nothing new.
BOOL CQBDeleteDlg::OnInitDialog() {
    HWND dialog = Hwnd();
    LoadTexts();
    font_.ApplyToChildren(dialog);
    SetWindowTextW(dialog, texts_[kTitle].c_str());
    SetDlgItemTextW(dialog, IDC_QB_DELETE_HEADING, texts_[kHeading].c_str());
    SetDlgItemTextW(dialog, IDC_QB_DELETE_MESSAGE, texts_[kCreatingList].c_str());
    SetDlgItemTextW(dialog, IDC_QB_DELETE_BUTTON, texts_[kDeleteButton].c_str());
    SetDlgItemTextW(dialog, IDC_QB_DELETE_CLOSE, texts_[kCloseButton].c_str());
    tree_.Attach(dialog, IDC_QB_DELETE_TREE);
    tree_.SetBkColor(RGB(255, 255, 255));
    // The window is forced to kDialogSize by kDialogSize pixels, whatever size the template gives.
    SetWindowPos(dialog, nullptr, 0, 0, kDialogSize, kDialogSize, SWP_NOMOVE | SWP_NOZORDER);

    // Stays disabled until a tree is shown and SetState(kReady) enables it.
    tree_.Enable(false);
    images_ = LoadTreeImages(IDB_QB_TREE_FIRST);
    greyImages_ = LoadTreeImages(IDB_QB_TREE_GREY_FIRST);
    tree_.SetImageList(images_);
    // Nothing in the tree can be dragged, so a click is told at once rather than after the
    // control has watched the mouse for the start of a drag.
    SetWindowLongPtrW(tree_.Hwnd(), GWL_STYLE,
                      GetWindowLongPtrW(tree_.Hwnd(), GWL_STYLE) | TVS_HASLINES | TVS_HASBUTTONS |
                          TVS_DISABLEDRAGDROP);
    // The click notification carries no position: the item is the one under the button press.
    SetWindowSubclass(tree_.Hwnd(), TreeButtonProc, 0, reinterpret_cast<DWORD_PTR>(this));
    tree_.SetIndent(0);
    Layout();

    SetEvent(ready_.Get());
    {
        CScopedLock lock(treeLock_);
        if (treePending_) PostMessageW(dialog, SetTreeMessage().Id(), 0, 0);
    }
    {
        CScopedLock lock(stateLock_);
        // Written directly, not through SetState: state_ already starts at kBuilding, so SetState
        // would return at once, and the message already shows the text that says the list is being
        // made.
        state_ = kBuilding;
    }
    // A name, a space or a count handed in before ready_ was set was stored but not shown; both
    // lines are written now.
    WriteFreeSpaceLine();
    UpdateStatusText();
    // The coordinator gets the handle only now, so it cannot send the close message before the
    // controls exist.
    if (windowSlot_ != nullptr) *windowSlot_ = dialog;
    return TRUE;
}

// Return would press the default button; nothing here is confirmed with it.
void CQBDeleteDlg::OnOK() {}

// Refused while a delete is running, so Escape and the Close button cannot end the dialog in the
// middle of a run. OnCloseRequest sets kClosing first, so its close gets through.
void CQBDeleteDlg::OnCancel() {
    if (GetState() == kDeleting) return;
    EndDialog(IDCANCEL);
}

void CQBDeleteDlg::OnCloseButton() { OnCancel(); }

int CQBDeleteDlg::GetState() {
    CScopedLock lock(stateLock_);
    return state_;
}

// Replaces any tree that is still pending, and the older one is freed. The post happens only once
// ready_ is set; before that, OnInitDialog posts for it.
void CQBDeleteDlg::SetFolderTree(std::unique_ptr<CQBTreeNode> root) {
    CScopedLock lock(treeLock_);
    pendingRoot_ = std::move(root);
    treePending_ = true;
    if (WaitForSingleObject(ready_.Get(), 0) == WAIT_OBJECT_0) PostMessageW(Hwnd(), SetTreeMessage().Id(), 0, 0);
}

// Stored under spaceLock_ from any thread; the line is rewritten only if the window is ready.
void CQBDeleteDlg::SetDeviceName(const std::wstring& name) {
    {
        CScopedLock lock(spaceLock_);
        deviceName_ = name;
    }
    WriteFreeSpaceLine();
}

void CQBDeleteDlg::SetFreeSpace(uint64_t bytes) {
    {
        CScopedLock lock(spaceLock_);
        freeSpace_ = bytes;
    }
    WriteFreeSpaceLine();
}

// done_ is capped at total_. With a total of 3, a fourth call still shows 3 / 3.
void CQBDeleteDlg::IncrementDone() {
    {
        CScopedLock lock(counterLock_);
        if (done_ < total_) ++done_;
    }
    UpdateStatusText();
}

// Can be called from any thread. The text is built under spaceLock_, and the control is written
// after the lock is released.
void CQBDeleteDlg::WriteFreeSpaceLine() {
    if (WaitForSingleObject(ready_.Get(), 0) != WAIT_OBJECT_0) return;
    std::wstring line;
    {
        CScopedLock lock(spaceLock_);
        // Until the player is known the line would read only " Free.".
        if (!deviceName_.empty() || freeSpace_ != 0) {
            // The device name fills the first %s and the formatted byte size fills the second.
            line = Format(texts_[kFreeSpace], deviceName_.c_str(),
                          FormatByteSize(static_cast<int64_t>(freeSpace_), languageModule_).c_str());
        }
    }
    // An empty line clears the control while neither the name nor the space is known.
    SetDlgItemTextW(Hwnd(), IDC_QB_DELETE_FREE_SPACE, line.c_str());
}

// In the ready state it counts the ticked nodes and their bytes under treeLock_; item mode shows
// only the count. The Delete button is enabled only when the count is not zero. While deleting it
// shows done and total. While building it blanks the line and disables Delete. In the closing
// state it changes nothing.
void CQBDeleteDlg::UpdateStatusText() {
    if (WaitForSingleObject(ready_.Get(), 0) != WAIT_OBJECT_0) return;
    HWND dialog = Hwnd();
    switch (GetState()) {
        case kReady: {
            int count = 0;
            uint64_t bytes = 0;
            {
                CScopedLock lock(treeLock_);
                if (root_) delete_selection::CountSelected(*root_, &count, &bytes);
            }
            const std::wstring line =
                itemMode_ ? Format(texts_[kStatusItems], count)
                          : Format(texts_[kStatus], count,
                                   FormatByteSize(static_cast<int64_t>(bytes), languageModule_).c_str());
            SetDlgItemTextW(dialog, IDC_QB_DELETE_STATUS, line.c_str());
            EnableWindow(GetDlgItem(dialog, IDC_QB_DELETE_BUTTON), count != 0);
            break;
        }
        case kDeleting: {
            int done = 0;
            int total = 0;
            {
                CScopedLock lock(counterLock_);
                done = done_;
                total = total_;
            }
            SetDlgItemTextW(dialog, IDC_QB_DELETE_STATUS, Format(texts_[kDeletingProgress], done, total).c_str());
            break;
        }
        case kBuilding:
            SetDlgItemTextW(dialog, IDC_QB_DELETE_STATUS, L"");
            EnableWindow(GetDlgItem(dialog, IDC_QB_DELETE_BUTTON), FALSE);
            break;
        default:
            break;
    }
}

// Returns at once when the state is unchanged, so repeated calls do not redo the control changes.
// Ready enables the tree, Close and the system close, and shows the coloured images. Deleting
// greys the images, turns the button into Cancel and disables both closes. Building empties the
// tree through ShowListComing. Closing changes only the state.
void CQBDeleteDlg::SetState(State state) {
    {
        CScopedLock lock(stateLock_);
        if (state_ == state) return;
        state_ = state;
    }
    HWND dialog = Hwnd();
    HMENU systemMenu = GetSystemMenu(dialog, FALSE);
    if (state == kReady) {
        tree_.Enable(true);
        SetDlgItemTextW(dialog, IDC_QB_DELETE_BUTTON, texts_[kDeleteButton].c_str());
        EnableWindow(GetDlgItem(dialog, IDC_QB_DELETE_CLOSE), TRUE);
        tree_.SetImageList(images_);
        if (systemMenu != nullptr) EnableMenuItem(systemMenu, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
    } else if (state == kBuilding) {
        ShowListComing();
    } else if (state == kDeleting) {
        tree_.Enable(false);
        SetDlgItemTextW(dialog, IDC_QB_DELETE_BUTTON, texts_[kCancelButton].c_str());
        EnableWindow(GetDlgItem(dialog, IDC_QB_DELETE_CLOSE), FALSE);
        tree_.SetImageList(greyImages_);
        if (systemMenu != nullptr) EnableMenuItem(systemMenu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    }
    if (state == kClosing) return;
    UpdateStatusText();
    bool rootShown = false;
    {
        CScopedLock lock(treeLock_);
        rootShown = treeDelivered_ && root_ != nullptr;
    }
    // The message over the tree is hidden only when a delivered tree with a root is shown.
    // ShowListComing clears treeDelivered_, so in the building state the message stays.
    if (rootShown) ShowWindow(GetDlgItem(dialog, IDC_QB_DELETE_MESSAGE), SW_HIDE);
}

// Each tree item holds a pointer into root_, so the items are deleted and root_ is freed together
// under treeLock_.
void CQBDeleteDlg::ShowListComing() {
    HWND dialog = Hwnd();
    {
        CScopedLock lock(treeLock_);
        tree_.DeleteAllItems();
        root_.reset();
        treeDelivered_ = false;
    }
    tree_.Enable(false);
    tree_.SetImageList(images_);
    SetDlgItemTextW(dialog, IDC_QB_DELETE_BUTTON, texts_[kDeleteButton].c_str());
    EnableWindow(GetDlgItem(dialog, IDC_QB_DELETE_CLOSE), TRUE);
    if (HMENU systemMenu = GetSystemMenu(dialog, FALSE)) EnableMenuItem(systemMenu, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
    HWND message = GetDlgItem(dialog, IDC_QB_DELETE_MESSAGE);
    SetWindowTextW(message, texts_[kCreatingList].c_str());
    ShowWindow(message, SW_SHOW);
}

// SetState(kBuilding) empties the tree and shows the list-coming text, which the player-changed
// text then replaces.
void CQBDeleteDlg::ShowPlayerChanged() {
    // Already building when a cancel left the delete to go on without the dialog.
    SetState(kBuilding);
    HWND message = GetDlgItem(Hwnd(), IDC_QB_DELETE_MESSAGE);
    SetWindowTextW(message, texts_[kPlayerChanged].c_str());
    ShowWindow(message, SW_SHOW);
}

// Drops the pending tree only while a delete answer is due and the tree's listing differs from the
// one the selection came from. For example, after a delete chosen from listing 7, a tree of
// listing 8 is dropped, while a tree of listing 7 is shown as usual. A null pending tree returns
// false.
bool CQBDeleteDlg::TakeTreeOfAnotherPlayer() {
    CScopedLock lock(treeLock_);
    if (!treePending_ || !deleteAnswerDue_ || !pendingRoot_ || pendingRoot_->GetListing() == deleteListing_) {
        return false;
    }
    pendingRoot_.reset();
    treePending_ = false;
    deleteAnswerDue_ = false;
    return true;
}

// SetState(kReady) returns early when the dialog is already ready, so the status line is rewritten
// explicitly afterwards.
LRESULT CQBDeleteDlg::OnSetTree(WPARAM, LPARAM) {
    if (GetState() == kClosing) return 0;
    // The delete ended because a device check chose another player (or found none) after its
    // tree was listed; what was listed since is not the tree the user chose from.
    if (TakeTreeOfAnotherPlayer()) {
        ShowPlayerChanged();
        return 0;
    }
    ShowPendingTree();
    SetState(kReady);
    UpdateStatusText();
    return 0;
}

// Redrawing is turned off while the whole tree is rebuilt, then the tree is repainted. The old
// items are deleted before root_ is replaced, because they point into the old root. With a null
// root, item mode says there is no playlist; otherwise the message is left blank.
void CQBDeleteDlg::ShowPendingTree() {
    CScopedLock lock(treeLock_);
    if (!treePending_) return;
    SendMessageW(tree_.Hwnd(), WM_SETREDRAW, FALSE, 0);
    tree_.DeleteAllItems();
    root_ = std::move(pendingRoot_);
    treePending_ = false;
    treeDelivered_ = true;
    deleteAnswerDue_ = false;
    HWND message = GetDlgItem(Hwnd(), IDC_QB_DELETE_MESSAGE);
    if (!root_) {
        SetWindowTextW(message, itemMode_ ? texts_[kNoPlaylist].c_str() : L"");
        ShowWindow(message, SW_SHOW);
    } else {
        HTREEITEM rootItem = InsertNode(TVI_ROOT, *root_);
        InsertChildren(rootItem, *root_);
        tree_.Expand(rootItem);
        // TVM_EXPAND sends no expansion notices: the open folder image is set here.
        tree_.SetItemImage(rootItem, delete_selection::ImageIndex(*root_, true));
    }
    SendMessageW(tree_.Hwnd(), WM_SETREDRAW, TRUE, 0);
    InvalidateRect(tree_.Hwnd(), nullptr, TRUE);
}

// The node's address becomes the item's data, and NodeOf reads it back. A node therefore has to
// live as long as its item, which is why root_ is only replaced or reset after DeleteAllItems.
HTREEITEM CQBDeleteDlg::InsertNode(HTREEITEM parentItem, CQBTreeNode& node) {
    return tree_.InsertItem(node.GetName(), parentItem, TVI_LAST, delete_selection::ImageIndex(node, false),
                            reinterpret_cast<LPARAM>(&node));
}

void CQBDeleteDlg::InsertChildren(HTREEITEM parentItem, const CQBTreeNode& parent) {
    // Breadth by breadth with an explicit list: a player's folders may nest deeper than the
    // thread's stack allows. Each folder's children are inserted together, folders first.
    std::vector<std::pair<HTREEITEM, const CQBTreeNode*>> pending{{parentItem, &parent}};
    // Entries are taken from the back, so the folder inserted last is filled next. A folder whose
    // item could not be inserted is not entered.
    while (!pending.empty()) {
        const auto [item, node] = pending.back();
        pending.pop_back();
        const std::vector<CQBTreeNode*> children = node->GetChildren();
        for (CQBTreeNode* child : children) {
            if (child->IsFile()) continue;
            HTREEITEM childItem = InsertNode(item, *child);
            if (childItem != nullptr) pending.emplace_back(childItem, child);
        }
        for (CQBTreeNode* child : children) {
            if (child->IsFile()) InsertNode(item, *child);
        }
    }
}

CQBTreeNode* CQBDeleteDlg::NodeOf(HTREEITEM item) const {
    return reinterpret_cast<CQBTreeNode*>(tree_.GetItemData(item));
}

// Asks only for the expanded bit of the item's state.
bool CQBDeleteDlg::IsExpanded(HTREEITEM item) const {
    return (SendMessageW(tree_.Hwnd(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) &
            TVIS_EXPANDED) != 0;
}

// Sets the whole subtree to the opposite of the clicked node's mark and repaints its images. It
// then walks up through the ancestors, working out each one's mark from its children and redrawing
// its image. The status is counted after the lock is released.
void CQBDeleteDlg::ToggleItem(HTREEITEM item) {
    {
        CScopedLock lock(treeLock_);
        CQBTreeNode* node = NodeOf(item);
        if (node == nullptr) return;
        delete_selection::SetSubtree(*node, delete_selection::Toggled(node->GetCheck()));
        RefreshImagesBelow(item);
        for (HTREEITEM parent = tree_.GetParentItem(item); parent != nullptr; parent = tree_.GetParentItem(parent)) {
            CQBTreeNode* parentNode = NodeOf(parent);
            if (parentNode == nullptr) break;
            parentNode->SetCheck(delete_selection::FromChildren(*parentNode));
            tree_.SetItemImage(parent, delete_selection::ImageIndex(*parentNode, IsExpanded(parent)));
        }
    }
    UpdateStatusText();
}

// Visits every item under `item`, collapsed ones included, using an explicit stack.
void CQBDeleteDlg::RefreshImagesBelow(HTREEITEM item) {
    std::vector<HTREEITEM> pending{item};
    while (!pending.empty()) {
        HTREEITEM current = pending.back();
        pending.pop_back();
        if (const CQBTreeNode* node = NodeOf(current)) {
            tree_.SetItemImage(current, delete_selection::ImageIndex(*node, IsExpanded(current)));
        }
        for (HTREEITEM child = tree_.GetChildItem(current); child != nullptr; child = tree_.GetNextSiblingItem(child)) {
            pending.push_back(child);
        }
    }
}

// Records where each press or double-click happened for the click handlers, and always passes the
// message on. The short casts keep negative coordinates.
LRESULT CALLBACK CQBDeleteDlg::TreeButtonProc(HWND tree, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                             DWORD_PTR self) {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
        reinterpret_cast<CQBDeleteDlg*>(self)->buttonPoint_ = {static_cast<short>(LOWORD(lParam)),
                                                               static_cast<short>(HIWORD(lParam))};
    }
    return DefSubclassProc(tree, message, wParam, lParam);
}

// A press on a row's indent or expand button still returns that row's item, with onItem false.
// onItem is true only for hits on the item itself.
HTREEITEM CQBDeleteDlg::ItemUnderButton(bool* onItem) const {
    TVHITTESTINFO hit{};
    hit.pt = buttonPoint_;
    HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(tree_.Hwnd(), TVM_HITTEST, 0,
                                                              reinterpret_cast<LPARAM>(&hit)));
    *onItem = (hit.flags & TVHT_ONITEM) != 0;
    return item;
}

// Ticks a node only in the ready state and only on the item itself, so a click on the expand
// button just opens the folder.
LRESULT CQBDeleteDlg::OnTreeClick(NMHDR*) {
    bool onItem = false;
    HTREEITEM item = ItemUnderButton(&onItem);
    if (item == nullptr || !onItem || GetState() != kReady) return FALSE;
    ToggleItem(item);
    // The root's click is consumed, so its default handling does not run.
    return item == tree_.GetRootItem() ? TRUE : FALSE;
}

// The root's double-click is consumed, so the default handling never folds the root; other items
// keep it.
LRESULT CQBDeleteDlg::OnTreeDoubleClick(NMHDR*) {
    bool onItem = false;
    HTREEITEM item = ItemUnderButton(&onItem);
    return item != nullptr && item == tree_.GetRootItem() ? TRUE : FALSE;
}

// Swaps the folder between its open and closed image after the user expands or collapses it.
LRESULT CQBDeleteDlg::OnTreeExpanded(NMHDR* header) {
    const auto* change = reinterpret_cast<const NMTREEVIEWW*>(header);
    CScopedLock lock(treeLock_);
    if (const CQBTreeNode* node = NodeOf(change->itemNew.hItem)) {
        tree_.SetItemImage(change->itemNew.hItem, delete_selection::ImageIndex(*node, IsExpanded(change->itemNew.hItem)));
    }
    return 0;
}

// One button both starts a run and cancels it. After a cancel, a tree may already have moved the
// state on, so the dialog goes back to building only if it is still deleting.
void CQBDeleteDlg::OnDeleteButton() {
    if (GetState() == kDeleting) {
        {
            CScopedLock lock(callLock_);
            runner_.CancelDelete();
        }
        // The cancel waits only so long for a player that holds a delete; the run, left behind,
        // still hands over the player's tree once the player answers. Until that tree comes the
        // dialog is free again but shows no tree, as the one it had may no longer be the player's.
        if (GetState() == kDeleting) SetState(kBuilding);
        return;
    }
    std::vector<CQBTreeNode*> selected;
    uint32_t listing = 0;
    {
        CScopedLock lock(treeLock_);
        if (root_) {
            delete_selection::CollectSelected(*root_, &selected);
            listing = root_->GetListing();
        }
        // When nothing is collected, the root's mark is cleared and its image redrawn.
        if (selected.empty() && root_) {
            root_->SetCheck(CQBTreeNode::kNotSelected);
            HTREEITEM rootItem = tree_.GetRootItem();
            if (rootItem != nullptr) {
                tree_.SetItemImage(rootItem, delete_selection::ImageIndex(*root_, IsExpanded(rootItem)));
            }
        }
    }
    if (selected.empty()) {
        UpdateStatusText();
        return;
    }
    {
        CScopedLock lock(counterLock_);
        // The total is set before the switch to deleting, so the first progress line reads 0 /
        // total.
        total_ = static_cast<int>(selected.size());
        done_ = 0;
    }
    SetState(kDeleting);
    {
        CScopedLock lock(treeLock_);
        // Set before StartDelete, so a tree sent back by the run is already checked against this
        // listing.
        deleteAnswerDue_ = true;
        deleteListing_ = listing;
    }
    bool started = false;
    {
        CScopedLock lock(callLock_);
        started = runner_.StartDelete(selected, listing);
    }
    // A refused start means no answer will come; the tree it was chosen from is cleared and the
    // dialog says the player changed.
    if (started) return;
    {
        CScopedLock lock(treeLock_);
        deleteAnswerDue_ = false;
    }
    ShowPlayerChanged();
}

// The state is set directly to closing, so trees and status updates that arrive later are ignored.
// Because the state is no longer deleting, OnCancel's refusal does not apply. WM_CLOSE is posted,
// so the window closes after this message returns.
LRESULT CQBDeleteDlg::OnCloseRequest(WPARAM, LPARAM) {
    {
        CScopedLock lock(stateLock_);
        state_ = kClosing;
    }
    bool rootShown = false;
    {
        CScopedLock lock(treeLock_);
        rootShown = root_ != nullptr;
    }
    if (rootShown) ShowWindow(GetDlgItem(Hwnd(), IDC_QB_DELETE_MESSAGE), SW_HIDE);
    PostMessageW(Hwnd(), WM_CLOSE, 0, 0);
    return 0;
}

LRESULT CQBDeleteDlg::OnSize(WPARAM, LPARAM) {
    Layout();
    return 0;
}

LRESULT CQBDeleteDlg::OnGetMinMaxInfo(WPARAM, LPARAM lParam) {
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    info->ptMinTrackSize = {kDialogSize, kDialogSize};
    return 0;
}

// Only the message that lies over the tree gets a white background and brush, so it matches the
// tree's white background.
LRESULT CQBDeleteDlg::OnCtlColorEdit(WPARAM wParam, LPARAM lParam) {
    // The other texts keep the dialog manager's colours.
    if (reinterpret_cast<HWND>(lParam) != GetDlgItem(Hwnd(), IDC_QB_DELETE_MESSAGE)) {
        return DefaultProc(WM_CTLCOLORSTATIC, wParam, lParam);
    }
    HDC dc = reinterpret_cast<HDC>(wParam);
    SetBkColor(dc, RGB(255, 255, 255));
    return reinterpret_cast<LRESULT>(whiteBrush_);
}

// Positions are in client pixels. The tree runs from 65 down to h - 60, with the status line and
// buttons below it. For example, with h = 360 the tree spans 65 to 300, and the five-line message,
// 90 pixels high, starts at 175, near the tree's middle.
void CQBDeleteDlg::Layout() {
    RECT client{};
    if (!GetClientRect(Hwnd(), &client)) return;
    const int w = client.right;
    const int h = client.bottom;
    auto place = [this](int control, int x, int y, int width, int height) {
        MoveWindow(GetDlgItem(Hwnd(), control), x, y, width, height, TRUE);
    };
    place(IDC_QB_DELETE_HEADING, 10, 10, w - 20, 34);
    place(IDC_QB_DELETE_FREE_SPACE, 10, 44, w - 20, 18);
    place(IDC_QB_DELETE_TREE, 10, 65, w - 20, h - 125);
    place(IDC_QB_DELETE_STATUS, 10, h - 55, 380, kLineHeight);
    place(IDC_QB_DELETE_MESSAGE, 12, (h - 140) / 2 + 65, w - 24, kMessageLines * kLineHeight);
    place(IDC_QB_DELETE_CLOSE, w - 90, h - 35, 80, 25);
    place(IDC_QB_DELETE_BUTTON, w - 185, h - 35, 80, 25);
    // The message line lies over the tree and must stay on top of it.
    SetWindowPos(GetDlgItem(Hwnd(), IDC_QB_DELETE_MESSAGE), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}
