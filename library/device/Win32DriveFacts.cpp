/*
 * Gives the drive facts as the system reports them. Most methods pass their arguments straight to
 * one Win32 call and return its answer. IsUsbVolume instead asks the open volume for its storage
 * device descriptor and reads the bus type from it.
 */
#include "library/device/DriveFacts.h"

#include <winioctl.h>

#include <vector>

#include "library/device/UsbIdentity.h"

namespace {
// Room for the device descriptor and the vendor, product and serial texts that follow it.
constexpr DWORD kDeviceDescriptorAnswerSize = 4135;
}  // namespace

DWORD CWin32DriveFacts::GetLogicalDriveMask() { return GetLogicalDrives(); }

UINT CWin32DriveFacts::GetRootDriveType(const std::wstring& root) {
    return GetDriveTypeW(root.c_str());
}

bool CWin32DriveFacts::IsUsbVolume(HANDLE volume, const std::wstring&) {
    STORAGE_PROPERTY_QUERY query = {};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    std::vector<BYTE> answer(kDeviceDescriptorAnswerSize, 0);
    DWORD returned = 0;
    // A query that fails counts as not USB, so no error reaches the caller.
    if (!DeviceIoControl(volume, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query),
                         answer.data(), kDeviceDescriptorAnswerSize, &returned, nullptr)) {
        return false;
    }
    // An answer too short to reach BusType would leave only the zeroed fill in that field, so it
    // is treated as not USB rather than read.
    if (returned < offsetof(STORAGE_DEVICE_DESCRIPTOR, BusType) + sizeof(STORAGE_BUS_TYPE)) {
        return false;
    }
    const auto* descriptor = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(answer.data());
    return descriptor->BusType == BusTypeUsb;
}

void CWin32DriveFacts::ReadUsbIdentity(HANDLE volume, const std::wstring&, std::wstring* deviceId) {
    // The path argument is ignored; the identity is read through the open volume handle alone.
    GetVolumeUsbIdentity(volume, deviceId);
}

HANDLE CWin32DriveFacts::CreateNewFile(const std::wstring& path) {
    // CREATE_NEW fails when the path already exists, so this never overwrites a file. Others may
    // read the file while it is being written, but may not write it.
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

BOOL CWin32DriveFacts::WriteToFile(HANDLE file, const void* data, DWORD size, DWORD* written) {
    return WriteFile(file, data, size, written, nullptr);
}

BOOL CWin32DriveFacts::FlushToDrive(HANDLE file) { return FlushFileBuffers(file); }

BOOL CWin32DriveFacts::MoveOver(const std::wstring& source, const std::wstring& target) {
    // An existing target is replaced. With write-through, the call returns only once the move has
    // been flushed to the disk.
    return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

BOOL CWin32DriveFacts::DeleteFromDrive(const std::wstring& path) { return DeleteFileW(path.c_str()); }
