#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "library/device/DriveFacts.h"

// Drive facts for tests: the drive letters of the Wine prefix, of which only the visible ones
// show, a chosen set of them on the USB bus, and a made-up USB identity per letter. Drive
// types, volumes and files stay real.
class CSimulatedDriveFacts : public CWin32DriveFacts {
public:
    void Show(wchar_t letter) {
        visible_ |= Bit(letter);
        if (letter == pullLetter_) pulled_ = false;
    }
    void Hide(wchar_t letter) { visible_ &= ~Bit(letter); }
    // Shows the letter as a USB drive with that identity.
    void AddUsbDrive(wchar_t letter, const std::wstring& deviceId) {
        Show(letter);
        usb_ |= Bit(letter);
        ids_[static_cast<wchar_t>(towupper(letter))] = deviceId;
    }
    int VolumeQueries() const { return volumeQueries_; }
    // The length of each file at the moment it was flushed, in flush order.
    const std::vector<uint64_t>& FlushedLengths() const { return flushedLengths_; }
    // The next flushes fail with this error (0: they work again).
    void FailFlushes(DWORD error) { flushError_ = error; }
    // Called at each flush, before it is done.
    std::function<void()> onFlush;
    // Pulls the drive's cable at the Nth command from now that changes a drive (a new file, a
    // block written, a flush, a move, a delete): before the drive does it, or after, with its
    // answer lost. From then on the letter no longer shows and every such command fails as on a
    // drive that is gone, until the letter is shown again. 0 disarms.
    void PullAt(wchar_t letter, int nthCommand, bool afterAnswer) {
        pullLetter_ = letter;
        pullAt_ = nthCommand;
        pullAfterAnswer_ = afterAnswer;
    }
    bool Pulled() const { return pulled_; }
    // Called at the pull, once the drive is gone, as a device check on another thread may run then.
    std::function<void()> onPull;
    // Deletes answer success and leave the file, as Wine's do in a folder that turned read-only.
    void KeepDeletedFiles(bool keep) { keepDeletedFiles_ = keep; }

    DWORD GetLogicalDriveMask() override { return GetLogicalDrives() & visible_; }
    UINT GetRootDriveType(const std::wstring& root) override { return GetDriveTypeW(root.c_str()); }
    bool IsUsbVolume(HANDLE volume, const std::wstring& root) override;
    void ReadUsbIdentity(HANDLE volume, const std::wstring& root, std::wstring* deviceId) override;
    HANDLE CreateNewFile(const std::wstring& path) override;
    BOOL WriteToFile(HANDLE file, const void* data, DWORD size, DWORD* written) override;
    BOOL FlushToDrive(HANDLE file) override;
    BOOL MoveOver(const std::wstring& source, const std::wstring& target) override;
    BOOL DeleteFromDrive(const std::wstring& path) override;

private:
    enum class Cut { kNone, kBefore, kAfter };

    static DWORD Bit(wchar_t letter) { return 1u << (towupper(letter) - L'A'); }
    // Counts one command that changes a drive: whether the cable is pulled before it, after it,
    // or not at all.
    Cut CountCommand();
    void PullNow();
    // The answer of a command that found the drive gone.
    static BOOL Gone();

    DWORD visible_ = 0;
    DWORD usb_ = 0;
    std::map<wchar_t, std::wstring> ids_;
    int volumeQueries_ = 0;
    std::vector<uint64_t> flushedLengths_;
    DWORD flushError_ = 0;
    wchar_t pullLetter_ = 0;
    int pullAt_ = 0;
    bool pullAfterAnswer_ = false;
    bool pulled_ = false;
    bool keepDeletedFiles_ = false;
};
