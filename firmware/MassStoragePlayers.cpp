/*
 * Finds players attached as USB mass-storage drives and acts on them. FindMSCTornelle goes through
 * drives C: to Z:. Each removable drive that answers SCSI INQUIRY as a player, and whose USB
 * parent has the player's vendor ID and product string, is read with the vendor device-info
 * command; the results go into MSCTornelleList. The copy, update and delete calls then look up
 * players in that list by vendor, product and serial through IsSamePlayer, and act on each match's
 * drive letter. SCSI commands, drive queries and USB topology go through IMassStorageSystem, while
 * files are copied and deleted with Win32 calls on DriveRoot paths.
 */
#include "firmware/MassStoragePlayers.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "firmware/DebugLog.h"
#include "firmware/DeviceInfoReply.h"
#include "firmware/MassStorageSystem.h"
#include "firmware/PlayerIdentity.h"
#include "firmware/PlayerRecords.h"
#include "firmware/UsbParentIds.h"
#include "library/util/ScopedWin.h"

// Filled only by FindMSCTornelle; every other function here reads the records left by the last
// scan.
std::vector<MSC_DEVICE_RECORD> MSCTornelleList;

namespace {

// A port that claims more than the buffer holds is believed only up to the buffer's end.
DWORD ClampTransferred(DWORD transferred, DWORD bufferSize) { return transferred < bufferSize ? transferred : bufferSize; }

bool IsPlayerInquiry(const BYTE* data, DWORD transferred) {
    // The vendor field sits at 8 to 16, before the product field ends at 32. The one length check
    // therefore covers both, provided the vendor constant fits its 8 bytes. The product is
    // compared over all 16 bytes; the vendor only over the constant's own length.
    const size_t productEnd = scsi::kInquiryProductOffset + scsi::kInquiryProductSize;
    if (transferred < productEnd) return false;
    return memcmp(data + scsi::kInquiryProductOffset, kPlayerInquiryProduct, scsi::kInquiryProductSize) == 0 &&
           memcmp(data + scsi::kInquiryVendorOffset, kPlayerInquiryVendor, strlen(kPlayerInquiryVendor)) == 0;
}

// Sends INQUIRY; true when the drive identifies as a player. Gives the drive's device number.
bool InquirePlayer(IMassStorageSystem& system, wchar_t letter, DWORD* deviceNumber) {
    std::unique_ptr<IScsiPort> port = system.OpenVolume(letter);
    if (!port) return false;
    BYTE data[scsi::kInquiryDataSize] = {};
    ScsiSense sense;
    DWORD transferred = 0;
    // The port is held by the unique_ptr and closed on every return, so the later device-info read
    // opens the volume again.
    const HRESULT hr = port->Execute(scsi::kInquiry, sizeof(scsi::kInquiry), data, sizeof(data), &sense, &transferred);
    transferred = ClampTransferred(transferred, sizeof(data));
    // Logged before the result is checked, so a failed INQUIRY still shows whatever bytes arrived.
    DebugFormat(L"Exec SCSI Inquiry: %ls %ls\r\n",
                ReadReplyText(data, transferred, scsi::kInquiryProductOffset, scsi::kInquiryProductSize).c_str(),
                ReadReplyText(data, transferred, scsi::kInquiryVendorOffset, scsi::kInquiryVendorSize).c_str());
    if (FAILED(hr) || !IsPlayerInquiry(data, transferred)) return false;
    // The device number ties the volume to its USB parent in FindUsbParentIds; if it cannot be
    // read, the drive is skipped.
    return port->GetDeviceNumber(deviceNumber);
}

// Reads the player's identity into the candidate; false when the command fails.
bool ReadDeviceInfo(IMassStorageSystem& system, MSC_DEVICE_RECORD* record) {
    DebugFormat(L"Sending Type5 SCSI Extension Command (Get Device Info) to %lc: \r\n", record->driveLetter);
    std::unique_ptr<IScsiPort> port = system.OpenVolume(record->driveLetter);
    BYTE reply[scsi::kVendorDataSize] = {};
    ScsiSense sense;
    DWORD transferred = 0;
    const bool ok = port && SUCCEEDED(port->Execute(scsi::kGetDeviceInfo, sizeof(scsi::kGetDeviceInfo), reply,
                                                    sizeof(reply), &sense, &transferred));
    DebugLine(ok ? L"OK\r\n" : L"FAILED\r\n");
    // A failed command leaves the candidate out of the list, so the player will not be found by
    // key.
    if (!ok) return false;
    transferred = ClampTransferred(transferred, sizeof(reply));
    const DeviceInfoFields fields = ReadDeviceInfoReply(reply, transferred, kMassStorageReplyLayout);
    CopyField(record->serial, fields.serial);
    CopyField(record->firmwareVersion, fields.firmwareVersion);
    CopyField(record->secondVersion, fields.secondVersion);
    CopyField(record->modelName, fields.modelName);
    record->identifierBytes[0] = fields.identifierBytes[0];
    record->identifierBytes[1] = fields.identifierBytes[1];
    // Every mass-storage player gets the same product code; the model key is built from the
    // trimmed model name and the two identifier bytes read above.
    CopyField(record->productCode, kPlayerProductCode);
    CopyField(record->modelKey, FormatModelKey(TrimWhiteSpace(record->modelName), record->identifierBytes));
    return true;
}

std::wstring FileNameWithBackslash(const wchar_t* file) {
    // "C:\fw\image.bin" gives "\image.bin", and a bare "image.bin" gives "\image.bin" too. The
    // result always begins with one backslash.
    const wchar_t* slash = wcsrchr(file, L'\\');
    return slash ? std::wstring(slash) : L"\\" + std::wstring(file);
}

// The copy on the player is whole: the player may restart into its updater as soon as it is told.
// (The volume is flushed right before that command, which takes the image to the medium.)
HRESULT CheckImageOnPlayer(const wchar_t* firmwareFile, const std::wstring& destination) {
    CScopedHandle source(CreateFileW(firmwareFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    CScopedHandle copy(CreateFileW(destination.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                   nullptr));
    LARGE_INTEGER sourceSize = {}, copySize = {};
    if (!source.IsValid() || !copy.IsValid() || !GetFileSizeEx(source.Get(), &sourceSize) ||
        !GetFileSizeEx(copy.Get(), &copySize)) {
        DebugLine(L"! Failed to read the size of the image on the player\r\n");
        return E_FAIL;
    }
    // Only sizes are compared. Any mismatch or unreadable size gives E_FAIL, and the caller then
    // deletes the copy.
    if (sourceSize.QuadPart != copySize.QuadPart) {
        DebugLine(L"! The image on the player is not as large as the firmware file\r\n");
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CreateFolderLevels(const std::wstring& root, const std::wstring& path) {
    // Creates only the folders above the file. For "\fw\sub\image.bin", last is 7 and the loop
    // makes root+"\fw" (at 3), then root+"\fw\sub" (at 7). A path with no backslash gives
    // E_INVALIDARG, and an existing folder is accepted.
    const size_t last = path.rfind(L'\\');
    if (last == std::wstring::npos) return E_INVALIDARG;
    for (size_t next = path.find(L'\\', 1); next != std::wstring::npos && next <= last;
         next = path.find(L'\\', next + 1)) {
        if (next == 0) continue;
        const std::wstring level = root + path.substr(0, next);
        if (!CreateDirectoryW(level.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return E_FAIL;
    }
    return S_OK;
}

}  // namespace

HRESULT FindMSCTornelle(IMassStorageSystem& system) {
    DebugLine(L"Entering FindMSCTornelle()\r\n");
    MSCTornelleList.clear();
    // Two passes: the cheap checks (drive type, INQUIRY, USB IDs) gather candidates, and only
    // those then get the vendor device-info command.
    std::vector<MSC_DEVICE_RECORD> candidates;
    const DWORD drives = system.LogicalDrives();
    for (wchar_t letter = L'C'; letter <= L'Z'; ++letter) {
        // The bit is letter minus 'A', so E: tests bit 4; starting at C: leaves out A: and B:.
        if (!(drives & (1u << (letter - L'A'))) || system.DriveType(letter) != DRIVE_REMOVABLE) continue;
        DWORD deviceNumber = 0;
        if (!InquirePlayer(system, letter, &deviceNumber)) continue;
        UsbParentIds ids;
        if (!FindUsbParentIds(system.UsbTopology(), deviceNumber, &ids)) continue;
        DebugFormat(L"DeviceID:%ls\r\n", ids.parentId.c_str());
        DebugFormat(L"DeviceID2:%ls\r\n", ids.diskId.c_str());
        DebugFormat(L"iProduct:%ls\r\n", ids.productString.c_str());
        // For a USB instance ID of the form USB\VID_xxxx&PID_yyyy\serial, the tokens are USB, VID,
        // xxxx, PID, yyyy, serial. Index 2 is therefore the vendor, 4 the product and 5 the
        // serial.
        const std::vector<std::wstring> tokens = SplitIdentifier(ids.parentId, L"\\_&");
        if (tokens.size() > 5) DebugFormat(L"USB serial:%ls\r\n", tokens[5].c_str());
        MSC_DEVICE_RECORD record = {};
        record.driveLetter = letter;
        record.vendorId = HexToken(tokens, 2);
        record.productId = HexToken(tokens, 4);
        // Only the low 16 bits of the vendor ID are compared.
        if ((record.vendorId & 0xffff) != kPlayerUsbVendorId || !IsPlayerProductString(ids.productString)) continue;
        candidates.push_back(record);
    }
    for (MSC_DEVICE_RECORD& candidate : candidates) {
        if (!ReadDeviceInfo(system, &candidate)) continue;
        DebugFormat(L"Tornelle on %lc:\r\n", candidate.driveLetter);
        MSCTornelleList.push_back(candidate);
    }
    DebugLine(L"Leaving FindMSCTornelle()\r\n");
    // Returns S_OK even when no player is found or every probe fails; an empty list is the only
    // sign.
    return S_OK;
}

HRESULT CheckFreeSpace(IMassStorageSystem& system, wchar_t drive, const wchar_t* firmwareFile) {
    ULONGLONG freeBytes = 0;
    if (!system.FreeBytes(drive, &freeBytes)) return E_FAIL;
    CScopedHandle file(CreateFileW(firmwareFile, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size = {};
    if (!file.IsValid() || !GetFileSizeEx(file.Get(), &size)) return E_FAIL;
    // Strictly smaller: a 4096-byte file with exactly 4096 bytes free gives E_OUTOFMEMORY.
    return static_cast<ULONGLONG>(size.QuadPart) < freeBytes ? S_OK : E_OUTOFMEMORY;
}

bool HasMassStoragePlayer(DWORD vendorId, DWORD productId, const wchar_t* serial) {
    for (const MSC_DEVICE_RECORD& record : MSCTornelleList) {
        if (IsSamePlayer(record.vendorId, record.productId, record.serial, vendorId, productId, serial)) return true;
    }
    return false;
}

HRESULT CopyFirmwareBinaryMSC(IMassStorageSystem& system, DWORD vendorId, DWORD productId, const wchar_t* serial,
                              const wchar_t* firmwareFile, const wchar_t* path, BOOL createFolders) {
    // Returns 1 when the list is empty or, below, when no record matches. That value is positive
    // and counts as success, so callers must test for 0 to know a copy happened.
    if (MSCTornelleList.empty()) return 1;
    if (!firmwareFile) return E_INVALIDARG;
    const std::wstring target = path ? path : L"";
    bool matched = false;
    for (const MSC_DEVICE_RECORD& record : MSCTornelleList) {
        if (!IsSamePlayer(record.vendorId, record.productId, record.serial, vendorId, productId, serial)) continue;
        matched = true;
        // Every matching record is copied to in turn, and the first failure returns at once,
        // leaving later matches untouched.
        HRESULT hr = CheckFreeSpace(system, record.driveLetter, firmwareFile);
        if (hr != S_OK) return hr;
        const std::wstring root = system.DriveRoot(record.driveLetter);
        // With no path the firmware file keeps its own name at the drive root; otherwise the path
        // is appended to the root as given.
        const std::wstring destination = root + (target.empty() ? FileNameWithBackslash(firmwareFile) : target);
        if (createFolders) {
            // CreateFolderLevels needs a backslash in the path, so asking for folders with an
            // empty path gives E_INVALIDARG.
            hr = CreateFolderLevels(root, target);
            if (hr != S_OK) return hr;
        }
        // FALSE lets the copy overwrite an image already on the player.
        if (!CopyFileW(firmwareFile, destination.c_str(), FALSE)) return E_FAIL;
        if (CheckImageOnPlayer(firmwareFile, destination) != S_OK) {
            // Removed so that an incomplete image is never there when the update command is sent.
            DeleteFileW(destination.c_str());
            return E_FAIL;
        }
    }
    return matched ? 0 : 1;
}

HRESULT UpgradeFirmwareBinaryMSC(IMassStorageSystem& system, wchar_t drive) {
    DebugLine(L"Entering UpgradeFirmwareBinaryMSC()\r\n");
    HRESULT hr = E_FAIL;
    std::unique_ptr<IScsiPort> port = system.OpenVolume(drive);
    // With write caching the player could restart into its updater before the image reaches the
    // medium: no command unless the volume's cache is written through first.
    if (port && port->Flush()) {
        BYTE data[scsi::kVendorDataSize] = {};
        ScsiSense sense;
        // The player may restart while it answers: the command's own outcome tells nothing.
        port->Execute(scsi::kStartUpdate, sizeof(scsi::kStartUpdate), data, sizeof(data), &sense, nullptr);
        hr = S_OK;
    } else {
        DebugLine(L"! Failed to flush the player's volume\r\n");
    }
    DebugLine(L"Leaving UpgradeFirmwareBinaryMSC()\r\n");
    return hr;
}

HRESULT SendUpdateCommandMSC(IMassStorageSystem& system, DWORD vendorId, DWORD productId, const wchar_t* serial) {
    HRESULT result = 0;
    for (const MSC_DEVICE_RECORD& record : MSCTornelleList) {
        // Every matching player is sent the command even after one fails; a single failure makes
        // the whole result E_FAIL.
        if (IsSamePlayer(record.vendorId, record.productId, record.serial, vendorId, productId, serial) &&
            FAILED(UpgradeFirmwareBinaryMSC(system, record.driveLetter))) {
            result = E_FAIL;
        }
    }
    return result;
}

HRESULT DeleteFirmwareBinaryMSC(IMassStorageSystem& system, DWORD vendorId, DWORD productId, const wchar_t* serial,
                                const wchar_t* path) {
    const std::wstring target = path ? path : L"";
    for (const MSC_DEVICE_RECORD& record : MSCTornelleList) {
        if (!IsSamePlayer(record.vendorId, record.productId, record.serial, vendorId, productId, serial)) continue;
        if (record.driveLetter == 0) return E_FAIL;
        // With a null or empty path this is the drive root itself.
        const std::wstring file = system.DriveRoot(record.driveLetter) + target;
        if (DeleteFileW(file.c_str())) continue;
        const DWORD error = GetLastError();
        // DeleteFileW on a folder fails with access denied, so the same path is then tried as an
        // empty folder.
        if (error == ERROR_ACCESS_DENIED && RemoveDirectoryW(file.c_str())) continue;
        // The first failure returns its Win32 error as an HRESULT and leaves later matches
        // untried; with no match at all, the result is S_OK.
        return HRESULT_FROM_WIN32(error);
    }
    return S_OK;
}
