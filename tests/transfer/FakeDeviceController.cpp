/*
 * Stands in for a player in tests: files are written to and deleted from folders below root_, and
 * the public fields script what finding, capability reads and writes answer. Test threads and the
 * manager's threads meet through the event handles: each hold handle is waited on and each entered
 * or started handle is signalled just before that wait. The atomics set by SetTransferring and the
 * Begin, Abort and End calls decide whether a write goes on, an enumeration reports and a built
 * tree is sent to the listener. Writes and deletes append their records under lock_.
 */
#include "tests/transfer/FakeDeviceController.h"

#include "library/content/TNContent.h"
#include "library/device/QBTreeNode.h"
#include "library/util/FileSystem.h"

int CFakeDeviceController::FindDevice() {
    // When holdFind is set, the call signals findEntered and then waits up to 60 s, so a test can
    // act while a check is inside the player.
    if (holdFind != nullptr) {
        if (findEntered != nullptr) SetEvent(findEntered);
        WaitForSingleObject(holdFind, 60000);
    }
    // Each call uses up one scripted result; an empty queue gives kNoDevice.
    if (findResults.empty()) return kNoDevice;
    const int result = findResults.front();
    findResults.pop_front();
    return result;
}

HRESULT CFakeDeviceController::WriteContent(std::wstring destination, CTNContent* content) {
    {
        CScopedLock lock(lock_);
        writes.push_back(destination);
        writtenRecords.push_back({content->kind, content->replaceExisting, content->relativePath});
    }
    // std::map iterates keys in sorted order, so the first sorted key found anywhere in the
    // destination wins. A scripted write is recorded but copies nothing and ignores transferring_.
    for (const auto& scripted : writeResults) {
        if (destination.find(scripted.first) == std::wstring::npos) continue;
        if (writeStarted != nullptr) SetEvent(writeStarted);
        // The scripted result is returned only once the hold is set or 10 s pass, which leaves the
        // test time to cancel meanwhile.
        if (holdWrite != nullptr) WaitForSingleObject(holdWrite, 10000);
        return scripted.second;
    }
    // A stopped transfer returns before any file is opened, so nothing is created.
    if (!transferring_) return kWriteStopped;
    const std::wstring target = root_ + destination;
    // Creates the target's parent, everything before its last backslash.
    CreateFolderTree(target.substr(0, target.rfind(L'\\')));
    // A working copy in tempPath takes precedence over the original source.
    const std::wstring source = content->tempPath.empty() ? content->sourcePath : content->tempPath;
    HANDLE in = CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) return E_FAIL;
    HANDLE out = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        CloseHandle(in);
        return E_FAIL;
    }
    LARGE_INTEGER size = {};
    GetFileSizeEx(in, &size);
    // Only the low 32 bits of the size are kept for progress reports.
    const uint32_t total = static_cast<uint32_t>(size.QuadPart);
    // Progress for a 10000-byte file: (0,10000), (4096,10000), (8192,10000), (10000,10000).
    if (listener_ != nullptr) listener_->OnWriteProgress(0, total);
    HRESULT result = S_OK;
    uint32_t written = 0;
    char block[4096];
    DWORD read = 0;
    bool first = true;
    while (ReadFile(in, block, sizeof(block), &read, nullptr) && read > 0) {
        // Checked before each block, so a stop made while the first block is held takes effect at
        // the second block.
        if (!transferring_) {
            result = kWriteStopped;
            break;
        }
        DWORD put = 0;
        WriteFile(out, block, read, &put, nullptr);
        written += put;
        if (listener_ != nullptr) listener_->OnWriteProgress(written, total);
        // The started event and the hold happen only after the first block is on disk.
        if (first && writeStarted != nullptr) SetEvent(writeStarted);
        if (first && holdWrite != nullptr) WaitForSingleObject(holdWrite, 10000);
        first = false;
    }
    CloseHandle(in);
    CloseHandle(out);
    // A stopped write deletes its partial target, so a cancel leaves no partial file.
    if (result != S_OK) DeleteFileW(target.c_str());
    return result;
}

BOOL CFakeDeviceController::DeleteContent(const std::wstring& path) {
    // The delay comes before the lock, so a slow delete does not block the write records.
    if (deleteMs != 0) Sleep(deleteMs);
    CScopedLock lock(lock_);
    deleted.push_back(path);
    return DeleteFileW((root_ + path).c_str());
}

void CFakeDeviceController::ReadCapabilityFile(void* buffer, DWORD* size) {
    // The buffer size of every read is recorded, including short ones.
    readSizesAsked.push_back(*size);
    // A short read reports 0 bytes. So does a buffer smaller than capability, which happens when
    // claimedSize is smaller than the real capability. shortReads counts down only while positive.
    if (shortReads > 0 || *size < capability.size()) {
        if (shortReads > 0) --shortReads;
        *size = 0;
        return;
    }
    memcpy(buffer, capability.data(), capability.size());
    *size = static_cast<DWORD>(capability.size());
}

DWORD CFakeDeviceController::GetCapabilityFileSize() {
    ++sizeQueries;
    if (zeroSizeAnswers > 0) {
        --zeroSizeAnswers;
        return 0;
    }
    // claimedSize lets the size answer differ from the bytes a read returns.
    return claimedSize != 0 ? claimedSize : static_cast<DWORD>(capability.size());
}

void CFakeDeviceController::GetDeviceIcon(std::wstring* localPath) {
    // Without a source, or when the copy fails, the path is cleared to report no icon.
    if (iconSource.empty() || !CopyFileW(iconSource.c_str(), localPath->c_str(), FALSE)) localPath->clear();
}

bool CFakeDeviceController::FileExists(std::wstring relativePath, std::wstring* fullPath) {
    const std::wstring full = root_ + relativePath;
    // Any attributes count as present, so a directory also passes.
    if (GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    if (fullPath != nullptr) *fullPath = full;
    return true;
}

bool CFakeDeviceController::CreateFolder(const std::wstring& relative) {
    calls.push_back(L"CreateFolder " + relative);
    // folders[] slots: 0 for CreateFolder, 1 to 3 for SetKind1/2/3Folder, 4 for PrepareFolder and
    // 5 for CreateHiddenFolder.
    folders[0] = relative;
    return true;
}

bool CFakeDeviceController::CreateHiddenFolder(const std::wstring& relative) {
    calls.push_back(L"CreateHiddenFolder " + relative);
    folders[5] = relative;
    return false;
}

void CFakeDeviceController::EnumerateContents(bool includeFeeds) {
    // Keeps the last value asked for; -1 means EnumerateContents was never called.
    enumerationFeedsAsked = includeFeeds ? 1 : 0;
    // Reports only between BeginEnumeration and Abort or End, with fixed counts 1 to 7; the fourth
    // count is 4 with feeds and 0 without.
    if (!enumerating_) return;
    if (listener_ != nullptr) listener_->OnContentsEnumerated(1, 2, 3, includeFeeds ? 4 : 0, 5, 6, 7);
}

CQBTreeNode* CFakeDeviceController::BuildFolderTree(int folderIndex, int* nodeCount, bool notify) {
    // holdTree is read once on entry, so a test clearing it later does not release a build already
    // waiting.
    const HANDLE hold = holdTree;
    if (treeEntered != nullptr) SetEvent(treeEntered);
    if (hold != nullptr) {
        // Polls the hold every 10 ms. An abort or end of the tree operation also ends the wait,
        // unless treeIgnoresAbort keeps it waiting as a stalled call would.
        while ((treeRunning_ || treeIgnoresAbort) && WaitForSingleObject(hold, 10) == WAIT_TIMEOUT) {
        }
    }
    auto root = CQBTreeNode::NewFolder({root_ + L"folder" + std::to_wstring(folderIndex)},
                                       {L"folder" + std::to_wstring(folderIndex)});
    WIN32_FIND_DATAW entry = {};
    // Lists only the files at the top of root_. Subfolders are skipped and not descended into, and
    // only the low 32 bits of each size are used.
    HANDLE find = FindFirstFileW((root_ + L"*").c_str(), &entry);
    int count = 0;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            std::unique_ptr<CQBTreeNode> file =
                CQBTreeNode::NewFile({entry.cFileName}, {entry.cFileName}, entry.nFileSizeLow);
            root->AddChild(file);
            ++count;
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    if (nodeCount != nullptr) *nodeCount = count;
    // The caller takes ownership of the returned tree.
    CQBTreeNode* tree = root.release();
    // The listener hears of the tree only if notify was asked and the operation still runs after
    // the build.
    if (notify && treeRunning_ && listener_ != nullptr) listener_->OnFolderTree(tree);
    return tree;
}
