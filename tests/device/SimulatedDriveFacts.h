#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "library/device/DriveFacts.h"

// Drive facts for tests: the drive letters of the Wine prefix, of which only the visible ones
// show, a chosen set of them on the USB bus, and a made-up USB identity per letter. Drive
// types, volumes and files stay real.
class CSimulatedDriveFacts : public IDriveFacts {
public:
    void Show(wchar_t letter) { visible_ |= Bit(letter); }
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

    DWORD GetLogicalDriveMask() override { return GetLogicalDrives() & visible_; }
    UINT GetRootDriveType(const std::wstring& root) override { return GetDriveTypeW(root.c_str()); }
    bool IsUsbVolume(HANDLE volume, const std::wstring& root) override;
    void ReadUsbIdentity(HANDLE volume, const std::wstring& root, std::wstring* deviceId) override;
    BOOL FlushToDrive(HANDLE file) override;

private:
    static DWORD Bit(wchar_t letter) { return 1u << (towupper(letter) - L'A'); }

    DWORD visible_ = 0;
    DWORD usb_ = 0;
    std::map<wchar_t, std::wstring> ids_;
    int volumeQueries_ = 0;
    std::vector<uint64_t> flushedLengths_;
    DWORD flushError_ = 0;
};
