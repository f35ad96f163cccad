// Writing and deleting files on the player.
#include "library/device/MSCDeviceController.h"
#include "library/device/LeftoverList.h"
#include "library/device/ReplacementName.h"
#include "library/content/TNContent.h"
#include "library/util/DestinationName.h"
#include "library/util/FileSystem.h"

#include <algorithm>
#include <vector>

namespace {

// Under Wine, over a run of a thousand 4 MiB songs (more than the host keeps unwritten), 64 KiB
// blocks copied a song in 3.7 ms, 256 KiB blocks in 5.4 ms and 1 MiB blocks in 11 ms.
constexpr DWORD kCopyBlockSize = 0x10000;
// The hidden car-audio file that registration hands to a controller.
constexpr uint32_t kHiddenCarAudioKind = 12;
// A fresh name collides with another file only by chance; a few draws settle it.
constexpr int kNameAttempts = 4;

HRESULT WriteFailure(DWORD error) {
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL
               ? HRESULT_FROM_WIN32(ERROR_DISK_FULL)
               : E_FAIL;
}

// Fails when anything stands under the name already. Others may read the copy while it grows;
// nobody else writes it.
HANDLE CreateNewTarget(const std::wstring& target) {
    return CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

}  // namespace

HRESULT CMSCDeviceController::WriteContent(std::wstring destination, CTNContent* content) {
    if (content == nullptr) return E_INVALIDARG;
    CScopedLock lock(writeLock_);
    // The drive before the flag, as one: a device check clears the flag before it changes the
    // drive, so a write never goes on to a drive that came after it started.
    std::wstring root;
    bool transferring = false;
    {
        CScopedLock rootLock(rootLock_);
        root = root_;
        transferring = IsTransferring();
    }
    if (root.empty()) return E_FAIL;
    // The destination comes from tag and feed text: it must stay below the drive root and name
    // plain files and folders.
    if (!CDestinationName::IsSafeRelativePath(destination)) return E_INVALIDARG;
    if (!transferring) return kWriteStopped;

    std::wstring folder = root.substr(0, root.size() - 1);
    const std::vector<std::wstring> components = CDestinationName::Split(destination);
    for (size_t i = 0; i + 1 < components.size(); ++i) {
        folder += L"\\" + components[i];
        if (PathExists(folder)) continue;
        if (!CreateFolderTree(folder)) break;
        if (content->kind == kHiddenCarAudioKind) {
            SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_HIDDEN);
        }
    }

    const std::wstring& source = content->tempPath.empty() ? content->sourcePath
                                                           : content->tempPath;
    const bool hidden = content->kind == kHiddenCarAudioKind;
    return CopyFileInBlocks(source, root + destination, content->replaceExisting != 0, !hidden,
                            hidden);
}

HRESULT CMSCDeviceController::CopyFileInBlocks(const std::wstring& source,
                                               const std::wstring& target, bool /*keepBackup*/,
                                               bool reportProgress, bool hide) {
    CScopedLock lock(writeLock_);
    // Tested before anything on the player changes: a stop may come before the copy starts.
    if (!IsTransferring()) return kWriteStopped;
    // No sequential-scan hint: over the same run it made a song's copy 7.9 ms against 5.4 ms.
    CScopedHandle input(CreateFileW(source.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    if (!input.IsValid()) return E_FAIL;

    // The copy goes to a new name beside the target and takes the target's name only once it is
    // whole and on the drive: a cable pulled at any moment leaves the previous file, or the whole
    // new one, under the name. The name is a new file only: whatever stands under a name already
    // is not ours to truncate.
    const std::wstring folder = target.substr(0, target.find_last_of(L'\\') + 1);
    std::wstring partial;
    CScopedHandle output;
    for (int attempt = 0; attempt < kNameAttempts && !output.IsValid(); ++attempt) {
        partial = folder + CReplacementName::Next();
        output.Reset(CreateNewTarget(partial));
        const DWORD error = output.IsValid() ? ERROR_SUCCESS : GetLastError();
        if (error != ERROR_SUCCESS && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    if (!output.IsValid()) return E_FAIL;

    HRESULT result = S_OK;
    LARGE_INTEGER length = {};
    GetFileSizeEx(input.Get(), &length);
    const uint32_t total = static_cast<uint32_t>(length.QuadPart);
    uint64_t written = 0;
    if (reportProgress && listener_) listener_->OnWriteProgress(0, total);

    // One buffer for every copy: under Wine a block this size comes fresh from the system and
    // goes back on release, and faulting its pages in again cost about as much as copying a song.
    if (copyBuffer_.size() != kCopyBlockSize) copyBuffer_.resize(kCopyBlockSize);
    std::vector<BYTE>& buffer = copyBuffer_;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(input.Get(), buffer.data(), kCopyBlockSize, &read, nullptr)) {
            result = E_FAIL;
            break;
        }
        if (read == 0) break;
        if (!IsTransferring()) {
            result = kWriteStopped;
            break;
        }
        DWORD wrote = 0;
        if (!WriteFile(output.Get(), buffer.data(), read, &wrote, nullptr)) {
            result = WriteFailure(GetLastError());
            break;
        }
        if (wrote != read) {
            // A short write without an error only happens when the volume is full.
            result = HRESULT_FROM_WIN32(ERROR_DISK_FULL);
            break;
        }
        written += wrote;
        if (reportProgress && listener_) {
            listener_->OnWriteProgress(static_cast<uint32_t>(written), total);
        }
    }
    // The bytes the system still keeps go to the drive before the copy takes the song's name:
    // a rename that reached the drive before the data would put a short file under it.
    if (result == S_OK && !driveFacts_.FlushToDrive(output.Get())) result = WriteFailure(GetLastError());
    output.Reset();
    if (result == S_OK && hide) SetFileAttributesW(partial.c_str(), FILE_ATTRIBUTE_HIDDEN);
    if (result == S_OK && !MoveIntoPlace(partial, target)) result = E_FAIL;
    if (result != S_OK && !DeleteFileW(partial.c_str())) RememberLeftover(partial);
    return result;
}

bool CMSCDeviceController::MoveIntoPlace(const std::wstring& partial, const std::wstring& target) {
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (MoveFileExW(partial.c_str(), target.c_str(), flags)) return true;
    // A read-only song is still the user's song to replace; a folder of that name never is.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        (attributes & FILE_ATTRIBUTE_READONLY) == 0) {
        return false;
    }
    SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (MoveFileExW(partial.c_str(), target.c_str(), flags)) return true;
    SetFileAttributesW(target.c_str(), attributes);
    return false;
}

void CMSCDeviceController::RememberLeftover(const std::wstring& path) {
    // Only what lies on the player: a copy to this computer that cannot be removed is not the
    // player's to clear.
    if (!HasRoot() || path.compare(0, root_.size(), root_) != 0) return;
    {
        CScopedLock lock(leftoverLock_);
        leftovers_.push_back(Leftover{deviceId_, path.substr(root_.size())});
    }
    StoreLeftovers();
}

void CMSCDeviceController::LoadStoredLeftovers(std::vector<CLeftoverList::Entry>* refused) {
    for (const CLeftoverList::Entry& entry : CLeftoverList(localDataFolder_, 1).Read(deviceId_)) {
        // Read from a file: only a name of our own form, on a path that stays below the root.
        const std::wstring& below = entry[0];
        if (!CDestinationName::IsSafeRelativePath(below) || !CReplacementName::IsOurs(GetFileNameFromPath(below))) {
            refused->push_back(entry);
            continue;
        }
        auto known = std::find_if(leftovers_.begin(), leftovers_.end(), [&](const Leftover& leftover) {
            return leftover.deviceId == deviceId_ && leftover.pathBelowRoot == below;
        });
        if (known == leftovers_.end()) {
            leftovers_.push_back(Leftover{deviceId_, below, true});
        } else {
            known->listed = true;
        }
    }
}

void CMSCDeviceController::StoreLeftovers() {
    std::vector<CLeftoverList::Entry> entries;
    std::wstring dataFolder;
    {
        CScopedLock lock(leftoverLock_);
        dataFolder = localDataFolder_;
        for (const Leftover& leftover : leftovers_) {
            if (leftover.deviceId == deviceId_ && !leftover.listed) entries.push_back({leftover.pathBelowRoot});
        }
    }
    // Outside the lock: the list may wait for another program's change to it.
    if (entries.empty() || !CLeftoverList(dataFolder, 1).Update(deviceId_, entries, {})) return;
    CScopedLock lock(leftoverLock_);
    for (Leftover& leftover : leftovers_) {
        const CLeftoverList::Entry entry{leftover.pathBelowRoot};
        if (leftover.deviceId == deviceId_ && std::find(entries.begin(), entries.end(), entry) != entries.end()) {
            leftover.listed = true;
        }
    }
}

void CMSCDeviceController::ClearLeftovers() {
    std::vector<Leftover> mine;
    // What the list holds that this program would never act on goes from it too.
    std::vector<CLeftoverList::Entry> settled;
    std::wstring dataFolder;
    {
        CScopedLock lock(leftoverLock_);
        dataFolder = localDataFolder_;
        LoadStoredLeftovers(&settled);
        auto others = std::stable_partition(leftovers_.begin(), leftovers_.end(),
                                            [&](const Leftover& leftover) { return leftover.deviceId == deviceId_; });
        mine.assign(leftovers_.begin(), others);
        leftovers_.erase(leftovers_.begin(), others);
    }
    std::vector<Leftover> kept;
    for (const Leftover& leftover : mine) {
        const std::wstring path = root_ + leftover.pathBelowRoot;
        // Looked at again as anything on the player: only a plain file of our own name goes.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        const bool gone = attributes == INVALID_FILE_ATTRIBUTES ||
                          (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
                          !CReplacementName::IsOurs(GetFileNameFromPath(path));
        if (!gone) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!gone && !DeleteFileW(path.c_str())) {
            kept.push_back(leftover);
        } else if (leftover.listed) {
            settled.push_back({leftover.pathBelowRoot});
        }
    }
    // Only what this connection settled leaves the list: another program may have added to it
    // meanwhile. When the list cannot be changed now, a settled entry stays in it, to be found
    // gone at a later connection.
    CLeftoverList(dataFolder, 1).Update(deviceId_, {}, settled);
    {
        CScopedLock lock(leftoverLock_);
        leftovers_.insert(leftovers_.end(), kept.begin(), kept.end());
    }
    StoreLeftovers();
}

BOOL CMSCDeviceController::DeleteContent(const std::wstring& path) {
    if (path.empty()) return FALSE;
    if (FolderExists(path)) return RemoveDirectoryW(path.c_str());
    return DeleteFileW(path.c_str());
}
