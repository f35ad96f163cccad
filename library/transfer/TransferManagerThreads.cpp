// The device thread (enumeration), the folder-tree thread and the delete thread.
#include "library/transfer/TransferManager.h"

#include <objbase.h>
#include <process.h>

#include <algorithm>

#include "library/capability/DevCapability.h"
#include "library/device/QBTreeNode.h"
#include "library/device/WpdClassCache.h"
#include "library/mood/MoodChannelExport.h"
#include "library/util/DataFolders.h"
#include "library/util/FileSystem.h"
#include "library/util/LeftBehindWork.h"
#include "library/util/Settings.h"
#include "library/util/UiThreadWait.h"

namespace {
// The thread message that asks the device thread for an enumeration.
constexpr UINT kEnumerateMessage = 0x8001;
}  // namespace

void CTransferManager::StartDeviceThread() {
    CreateFolderTree(DataFolder());
    BeginMoodChannelExport(DataFolder());
    if (deviceThread_ == nullptr) {
        // The thread's message queue must exist before the first request is posted to it.
        deviceThreadReady_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        unsigned id = 0;
        deviceThread_ = reinterpret_cast<HANDLE>(
            _beginthreadex(nullptr, 0, &CTransferManager::DeviceThreadEntry, this, 0, &id));
        deviceThreadId_ = id;
        if (deviceThread_ != nullptr && deviceThreadReady_ != nullptr) {
            WaitForSingleObject(deviceThreadReady_, INFINITE);
        }
        if (deviceThreadReady_ != nullptr) CloseHandle(deviceThreadReady_);
        deviceThreadReady_ = nullptr;
    }
    // The caller's thread keeps the controllers' COM until ShutdownDevices; a second start adds
    // nothing that one shutdown would not undo.
    if (!mtpComSetUp_ && !massStorageComSetUp_) comThreadId_ = GetCurrentThreadId();
    if (!mtpComSetUp_) mtpComSetUp_ = SUCCEEDED(mtp_->InitializeCom());
    if (!massStorageComSetUp_) massStorageComSetUp_ = SUCCEEDED(massStorage_->InitializeCom());
}

void CTransferManager::ShutdownDevices() {
    EndDeviceWork();
    SetCurrentDevId(std::wstring());
}

void CTransferManager::EndDeviceWork() {
    StopWrites();
    AbortEnumeration();
    // Only what the start set up, and once: the coordinator shuts down again as it is destroyed,
    // and each further CoUninitialize would take a count the thread's own OLE holds, leaving its
    // apartment while scripts' calls are still queued to it. Only on the thread that set it up: a
    // shutdown elsewhere (a wizard's manager left to end on its stopping thread) would end that
    // thread's apartment instead.
    if (GetCurrentThreadId() == comThreadId_) {
        if (mtpComSetUp_) mtp_->UninitializeCom();
        if (massStorageComSetUp_) massStorage_->UninitializeCom();
        mtpComSetUp_ = massStorageComSetUp_ = false;
    }
    EndMoodChannelExport();
}

void CTransferManager::WaitForStep() {
    if (stepEvent_ != nullptr) WaitForSingleObject(stepEvent_, stepWaitMs_);
}

void CTransferManager::AbortEnumeration() {
    if (stepEvent_ == nullptr) return;
    if (activeType_ != kNoController) active_->AbortEnumeration();
    WaitForStep();
}

void CTransferManager::RequestEnumeration() {
    AbortEnumeration();
    if (deviceThread_ == nullptr || stepEvent_ == nullptr) return;
    active_->BeginEnumeration();
    ResetEvent(stepEvent_);
    if (!PostThreadMessageW(deviceThreadId_, kEnumerateMessage, 0, 0)) SetEvent(stepEvent_);
}

unsigned __stdcall CTransferManager::DeviceThreadEntry(void* self) {
    static_cast<CTransferManager*>(self)->RunDeviceThread();
    return 0;
}

void CTransferManager::RunDeviceThread() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    MSG message;
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    SetEvent(deviceThreadReady_);
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.hwnd == nullptr && message.message == kEnumerateMessage) {
            bool feeds = false;
            {
                CScopedLock lock(deviceLock_);
                feeds = capability_ != nullptr && capability_->HasAnyFeedFormat();
            }
            if (activeType_ != kNoController) {
                active_->EnumerateContents(feeds);
                active_->EndEnumeration();
            }
            SetEvent(stepEvent_);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CoUninitialize();
}

void CTransferManager::StopDeviceThread() {
    if (deviceThread_ == nullptr) return;
    // An enumeration the player still holds reports nothing once it returns.
    if (activeType_ != kNoController) active_->AbortEnumeration();
    PostThreadMessageW(deviceThreadId_, WM_QUIT, 0, 0);
    // The exit does not wait for a player that holds the enumeration's call: the thread is left
    // behind, and this object, its controllers and its step event stay until it has ended.
    WaitOrLeaveBehind(deviceThread_, deviceThreadId_);
    deviceThread_ = nullptr;
    deviceThreadId_ = 0;
}

bool CTransferManager::WaitOrLeaveBehind(HANDLE thread, DWORD threadId) {
    // The threads report to dialogs with messages sent to the window thread, which is often the
    // one waiting here: keep answering them.
    const bool ended = WaitPumpingSentMessages(thread, stopTimeout_);
    CScopedLock lock(leftBehindLock_);
    if (ended) {
        CloseHandle(thread);
    } else {
        CLeftBehindWork::Join(thread);
        leftBehindThreads_.push_back({thread, threadId});
    }
    return ended;
}

LONG CTransferManager::BeginTreeOperation() {
    CScopedLock lock(treeOperationLock_);
    const LONG operation = ++lastTreeOperation_;
    treeOperations_.push_back(operation);
    active_->BeginTreeOperation();
    return operation;
}

void CTransferManager::EndTreeOperation(LONG operation) {
    CScopedLock lock(treeOperationLock_);
    auto live = std::find(treeOperations_.begin(), treeOperations_.end(), operation);
    // Aborted since it began: whatever runs now is another's.
    if (live == treeOperations_.end()) return;
    treeOperations_.erase(live);
    if (treeOperations_.empty()) active_->EndTreeOperation();
}

void CTransferManager::AbortTreeOperations() {
    CScopedLock lock(treeOperationLock_);
    treeOperations_.clear();
    active_->AbortTreeOperation();
}

void CTransferManager::StopTreeOrDeleteThread() {
    if (treeOrDeleteThread_ == nullptr) return;
    AbortTreeOperations();
    // A player that holds the thread's call does not hold the window: the thread is left behind
    // and ends on its own (a tree thread hands over nothing more; a delete thread still hands over
    // the player's new tree).
    WaitOrLeaveBehind(treeOrDeleteThread_, treeOrDeleteThreadId_);
    treeOrDeleteThread_ = nullptr;
    treeOrDeleteThreadId_ = 0;
}

bool CTransferManager::IsThisThreadLeftBehind() {
    CScopedLock lock(leftBehindLock_);
    for (const LeftBehindThread& thread : leftBehindThreads_) {
        if (thread.id == GetCurrentThreadId()) return true;
    }
    return false;
}

bool CTransferManager::AnyThreadLeftBehind(DWORD waitMs) {
    CScopedLock lock(leftBehindLock_);
    for (auto thread = leftBehindThreads_.begin(); thread != leftBehindThreads_.end();) {
        if (WaitForSingleObject(thread->handle, waitMs) != WAIT_OBJECT_0) return true;
        CloseHandle(thread->handle);
        thread = leftBehindThreads_.erase(thread);
    }
    return false;
}

void CTransferManager::StartFolderTreeThread(int folderIndex) {
    AbortEnumeration();
    StopTreeOrDeleteThread();
    treeFolderIndex_ = folderIndex;
    // Read before the listing begins: a check that chooses another player meanwhile makes the
    // tree's listing an older one, never a newer.
    treeListing_ = playerChanges_;
    treeThreadOperation_ = BeginTreeOperation();
    InterlockedIncrement(&treeOrDeleteRuns_);
    treeOrDeleteThread_ = StartThread(&CTransferManager::TreeThreadEntry, &treeOrDeleteThreadId_);
}

void CTransferManager::StopFolderTreeThread() {
    StopTreeOrDeleteThread();
}

bool CTransferManager::StartDeleteThread(const std::vector<CQBTreeNode*>& selection, uint32_t listing) {
    // Read without the check lock, which a check holds while a player holds its calls: the caller
    // is the dialog's thread. A check that comes after this look is caught by the thread.
    if (listing != playerChanges_) return false;
    AbortEnumeration();
    StopTreeOrDeleteThread();
    InterlockedExchange(&deleting_, 1);
    deleteForPlayer_ = listing;
    // The dialog owns the nodes and may free them while the thread runs: keep their paths.
    selectionPaths_.clear();
    for (const CQBTreeNode* node : selection) {
        if (node != nullptr) selectionPaths_.push_back(node->GetPath());
    }
    InterlockedIncrement(&treeOrDeleteRuns_);
    treeOrDeleteThread_ = StartThread(&CTransferManager::DeleteThreadEntry, &treeOrDeleteThreadId_);
    return true;
}

void CTransferManager::StopDeleteThread() {
    if (treeOrDeleteThread_ == nullptr) return;
    InterlockedExchange(&deleting_, 0);
    StopTreeOrDeleteThread();
}

unsigned __stdcall CTransferManager::TreeThreadEntry(void* self) {
    static_cast<CTransferManager*>(self)->RunTreeThread();
    return 0;
}

unsigned __stdcall CTransferManager::DeleteThreadEntry(void* self) {
    static_cast<CTransferManager*>(self)->RunDeleteThread();
    return 0;
}

void CTransferManager::RunTreeThread() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const LONG operation = treeThreadOperation_;
    if (activeType_ != kNoController) {
        int count = 0;
        reportedTree_ = nullptr;
        CQBTreeNode* root = active_->BuildFolderTree(treeFolderIndex_, &count, true);
        EndTreeOperation(operation);
        // A tree the listener did not receive (aborted, or no listener) is still ours.
        if (root != nullptr && (root != reportedTree_ || listener_ == nullptr)) delete root;
    }
    CoUninitialize();
}

void CTransferManager::RunDeleteThread() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    RunDeletes();
    CoUninitialize();
}

void CTransferManager::RunDeletes() {
    // Each delete on an MTP player and its look make their own portable-device objects: their
    // classes are looked up once for the whole selection.
    const CWpdClassCache classes;
    // Its own copies: once a stop has left this thread behind, the next delete fills the members.
    const std::vector<std::wstring> selection = selectionPaths_;
    const uint32_t player = deleteForPlayer_;
    const LONG run = treeOrDeleteRuns_;
    if (activeType_ != kNoController) {
        for (auto path = selection.rbegin();
             path != selection.rend() && InterlockedCompareExchange(&deleting_, 1, 1) != 0 &&
             !IsThisThreadLeftBehind();
             ++path) {
            {
                // No check changes the player while one of its files is deleted; a check that
                // came since the listing and found another player, or none, ends the delete.
                CScopedLock check(checkLock_);
                if (playerChanges_ != player) break;
                active_->DeleteContent(*path);
            }
            // A delete the stop gave up on is no longer the dialog's progress.
            if (listener_ != nullptr && !IsThisThreadLeftBehind()) listener_->OnContentDeleted(0);
        }
        if (IsThisThreadLeftBehind() && InterlockedCompareExchange(&treeOrDeleteRuns_, 0, 0) != run) return;
        const LONG operation = BeginTreeOperation();
        const uint32_t listing = playerChanges_;
        int count = 0;
        CQBTreeNode* root = active_->BuildFolderTree(treeFolderIndex_, &count, false);
        EndTreeOperation(operation);
        // The dialog tells from it whether the player it shows is the one the delete was for.
        if (root != nullptr) root->SetListing(listing);
        // Even a thread that a stop left behind hands the dialog, which waits in its deleting state,
        // the tree as the player now holds it.
        if (listener_ != nullptr) {
            listener_->OnDeleteFinished(0, root);
        } else {
            delete root;
        }
    }
}
