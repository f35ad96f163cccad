// Writing and deleting files on the player.
#include "library/device/MSCDeviceController.h"
#include "library/device/LeftoverBook.h"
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

// The entry of a copy left on a player: its path below the root and the bytes sent to it.
CLeftoverBook::Entry CopyEntry(const std::wstring& pathBelowRoot, uint64_t sentSize) {
    return {pathBelowRoot, CLeftoverBook::NumberField(sentSize)};
}

}  // namespace

HRESULT CMSCDeviceController::WriteContent(std::wstring destination, CTNContent* content) {
    if (content == nullptr) return E_INVALIDARG;
    CScopedLock lock(writeLock_);
    // The drive before the flag, as one: a device check clears the flag before it changes the
    // drive, so a write never goes on to a drive that came after it started.
    std::wstring root, deviceId;
    bool transferring = false;
    {
        CScopedLock rootLock(rootLock_);
        GetSelection(&root, &deviceId);
        transferring = IsTransferring();
    }
    if (root.empty()) return E_FAIL;
    // What an earlier write could not store in the data folder's list is tried again.
    leftovers_.Store(deviceId);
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
    return CopyToDrive(source, root + destination, root, deviceId, !hidden, hidden);
}

HRESULT CMSCDeviceController::CopyFileInBlocks(const std::wstring& source,
                                               const std::wstring& target, bool /*keepBackup*/,
                                               bool reportProgress, bool hide) {
    CScopedLock lock(writeLock_);
    std::wstring root, deviceId;
    GetSelection(&root, &deviceId);
    return CopyToDrive(source, target, root, deviceId, reportProgress, hide);
}

HRESULT CMSCDeviceController::CopyToDrive(const std::wstring& source, const std::wstring& target,
                                          const std::wstring& root, const std::wstring& deviceId,
                                          bool reportProgress, bool hide) {
    // Tested before anything on the player changes: a stop may come before the copy starts.
    if (!IsTransferring()) return kWriteStopped;
    // No sequential-scan hint: over the same run it made a song's copy 7.9 ms against 5.4 ms.
    CScopedHandle input(CreateFileW(source.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    if (!input.IsValid()) return E_FAIL;
    LARGE_INTEGER length = {};
    GetFileSizeEx(input.Get(), &length);
    const uint64_t sentSize = static_cast<uint64_t>(length.QuadPart);

    // The copy goes to a new name beside the target and takes the target's name only once it is
    // whole and on the drive: a cable pulled at any moment leaves the previous file, or the whole
    // new one, under the name. The name is a new file only: whatever stands under a name already
    // is not ours to truncate.
    const std::wstring folder = target.substr(0, target.find_last_of(L'\\') + 1);
    std::wstring partial;
    CScopedHandle output;
    for (int attempt = 0; attempt < kNameAttempts && !output.IsValid(); ++attempt) {
        partial = folder + CReplacementName::Next();
        output.Reset(driveFacts_.CreateNewFile(partial));
        const DWORD error = output.IsValid() ? ERROR_SUCCESS : GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
        // A create whose answer was lost may have made the file all the same.
        if (error != ERROR_SUCCESS) {
            if (!DeleteAndLook(partial)) RememberCopy(root, deviceId, partial, 0);
            break;
        }
    }
    if (!output.IsValid()) return E_FAIL;

    HRESULT result = S_OK;
    const uint32_t total = static_cast<uint32_t>(sentSize);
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
        if (!driveFacts_.WriteToFile(output.Get(), buffer.data(), read, &wrote)) {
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
    // A move whose answer was lost may have given the copy the target's name: then the copy is
    // gone from its own name and the target holds it whole.
    if (result != S_OK && !DeleteAndLook(partial)) RememberCopy(root, deviceId, partial, sentSize);
    return result;
}

bool CMSCDeviceController::MoveIntoPlace(const std::wstring& partial, const std::wstring& target) {
    if (driveFacts_.MoveOver(partial, target)) return true;
    // A read-only song is still the user's song to replace; a folder of that name never is.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        (attributes & FILE_ATTRIBUTE_READONLY) == 0) {
        return false;
    }
    SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (driveFacts_.MoveOver(partial, target)) return true;
    SetFileAttributesW(target.c_str(), attributes);
    return false;
}

bool CMSCDeviceController::DeleteAndLook(const std::wstring& path) {
    const BOOL deleted = driveFacts_.DeleteFromDrive(path);
    const DWORD error = GetLastError();
    // A delete may answer success and leave the file (Wine's does in a folder that turned
    // read-only), or fail on a file it did remove: only a look afterwards tells.
    if (!deleted && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD looked = GetLastError();
    return looked == ERROR_FILE_NOT_FOUND || looked == ERROR_PATH_NOT_FOUND;
}

void CMSCDeviceController::RememberCopy(const std::wstring& root, const std::wstring& deviceId,
                                        const std::wstring& path, uint64_t sentSize) {
    // Only what lies on the player: a copy to this computer that cannot be removed is not the
    // player's to clear.
    if (root.empty() || path.size() <= root.size() || path.compare(0, root.size(), root) != 0) return;
    leftovers_.Remember(deviceId, CopyEntry(path.substr(root.size()), sentSize));
}

void CMSCDeviceController::ClearLeftovers() {
    std::wstring root, deviceId;
    GetSelection(&root, &deviceId);
    leftovers_.Settle(deviceId, [&](const CLeftoverBook::Entry& entry) {
        // Read from a file: only a name of our own form, on a path that stays below the root, with
        // the bytes that were sent to it.
        const std::wstring& below = entry[0];
        uint64_t sentSize = 0;
        if (!CDestinationName::IsSafeRelativePath(below) || !CReplacementName::IsOurs(GetFileNameFromPath(below)) ||
            !CLeftoverBook::ReadNumberField(entry[1], &sentSize)) {
            return true;
        }
        const std::wstring path = root + below;
        WIN32_FILE_ATTRIBUTE_DATA found = {};
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &found)) {
            const DWORD error = GetLastError();
            return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        }
        // Looked at again as anything on the player: only a plain file of our own name, no
        // larger than the copy was, goes.
        const uint64_t size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
            !CLeftoverBook::MayBeOurCopy(GetFileNameFromPath(path), size, sentSize)) {
            return true;
        }
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        return DeleteAndLook(path);
    });
}

BOOL CMSCDeviceController::DeleteContent(const std::wstring& path) {
    if (path.empty()) return FALSE;
    if (FolderExists(path)) return RemoveDirectoryW(path.c_str());
    return DeleteAndLook(path);
}
