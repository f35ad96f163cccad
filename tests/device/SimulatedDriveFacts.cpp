/*
 * Every command that changes a drive goes through CountCommand first. It decides whether the
 * simulated cable pull comes before the real Win32 call, after it with the answer thrown away, or
 * not at all. PullNow hides the armed letter and runs onPull. From then on, each such command
 * answers ERROR_DEVICE_NOT_CONNECTED until Show of that letter clears pulled_.
 */
#include "tests/device/SimulatedDriveFacts.h"

#include <gtest/gtest.h>

bool CSimulatedDriveFacts::IsUsbVolume(HANDLE volume, const std::wstring& root) {
    ++volumeQueries_;
    EXPECT_NE(volume, INVALID_HANDLE_VALUE);
    // Bit upper-cases the letter, so "e:\" and "E:\" test the same bit.
    return !root.empty() && (usb_ & Bit(root[0])) != 0;
}

void CSimulatedDriveFacts::ReadUsbIdentity(HANDLE, const std::wstring& root,
                                           std::wstring* deviceId) {
    // ids_ keys are stored upper-case by AddUsbDrive; with no id or an empty one, deviceId is left
    // as the caller had it.
    auto found = ids_.find(static_cast<wchar_t>(towupper(root[0])));
    if (found != ids_.end() && !found->second.empty()) *deviceId = found->second;
}

CSimulatedDriveFacts::Cut CSimulatedDriveFacts::CountCommand() {
    if (pulled_) return Cut::kBefore;
    // A count of 0 or less is disarmed. Otherwise it counts down: PullAt(L'E', 3, ...) answers
    // kNone to two commands and cuts at the third, leaving pullAt_ at 0 so a later Show is not
    // pulled again.
    if (pullAt_ <= 0 || --pullAt_ > 0) return Cut::kNone;
    // The pull waits until the real command has run, so the drive changes but the caller sees a
    // failure.
    if (pullAfterAnswer_) return Cut::kAfter;
    PullNow();
    return Cut::kBefore;
}

void CSimulatedDriveFacts::PullNow() {
    pulled_ = true;
    Hide(pullLetter_);
    if (onPull) onPull();
}

BOOL CSimulatedDriveFacts::Gone() {
    SetLastError(ERROR_DEVICE_NOT_CONNECTED);
    return FALSE;
}

HANDLE CSimulatedDriveFacts::CreateNewFile(const std::wstring& path) {
    const Cut cut = CountCommand();
    if (cut == Cut::kBefore) {
        Gone();
        return INVALID_HANDLE_VALUE;
    }
    HANDLE file = CWin32DriveFacts::CreateNewFile(path);
    if (cut == Cut::kNone) return file;
    // The file stays on the drive, but the caller never gets the handle, so it is closed here.
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    PullNow();
    Gone();
    return INVALID_HANDLE_VALUE;
}

BOOL CSimulatedDriveFacts::WriteToFile(HANDLE file, const void* data, DWORD size, DWORD* written) {
    *written = 0;
    const Cut cut = CountCommand();
    if (cut == Cut::kBefore) return Gone();
    const BOOL done = CWin32DriveFacts::WriteToFile(file, data, size, written);
    if (cut == Cut::kNone) return done;
    *written = 0;
    PullNow();
    return Gone();
}

BOOL CSimulatedDriveFacts::FlushToDrive(HANDLE file) {
    LARGE_INTEGER length = {};
    // The length is recorded before any failure, so flushes that FailFlushes rejects also show,
    // and those do not count toward the pull.
    GetFileSizeEx(file, &length);
    flushedLengths_.push_back(static_cast<uint64_t>(length.QuadPart));
    if (onFlush) onFlush();
    if (flushError_ != 0) {
        SetLastError(flushError_);
        return FALSE;
    }
    const Cut cut = CountCommand();
    if (cut == Cut::kBefore) return Gone();
    const BOOL done = CWin32DriveFacts::FlushToDrive(file);
    if (cut == Cut::kNone) return done;
    PullNow();
    return Gone();
}

BOOL CSimulatedDriveFacts::MoveOver(const std::wstring& source, const std::wstring& target) {
    const Cut cut = CountCommand();
    if (cut == Cut::kBefore) return Gone();
    const BOOL done = CWin32DriveFacts::MoveOver(source, target);
    if (cut == Cut::kNone) return done;
    PullNow();
    return Gone();
}

BOOL CSimulatedDriveFacts::DeleteFromDrive(const std::wstring& path) {
    const Cut cut = CountCommand();
    if (cut == Cut::kBefore) return Gone();
    // Kept files apply only without a cut; a pull after the answer still deletes for real.
    if (cut == Cut::kNone && keepDeletedFiles_) return TRUE;
    const BOOL done = CWin32DriveFacts::DeleteFromDrive(path);
    if (cut == Cut::kNone) return done;
    PullNow();
    return Gone();
}
