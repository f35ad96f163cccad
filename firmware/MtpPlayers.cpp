/*
 * Finds the players among the portable devices the system lists, keeps one record per player, and
 * writes, deletes or starts updates of firmware files on recorded players. FindMTPTornelle opens
 * each listed device, asks it through vendor commands whether it is a player and for its device
 * info, and replaces MTPTornelleList with the records it built. The functions that take a vendor
 * id, product id and serial look players up in that list, so they find nothing until a scan has
 * found one. Each transfer, delete or update opens the device by its recorded id, does its work,
 * and closes the device again before returning.
 */
#include "firmware/MtpPlayers.h"

#include <shlwapi.h>

#include <string>
#include <vector>

#include "firmware/DebugLog.h"
#include "firmware/DeviceInfoReply.h"
#include "firmware/FirmwareState.h"
#include "firmware/MtpObjects.h"
#include "firmware/MtpVendorCommands.h"
#include "firmware/PlayerIdentity.h"
#include "firmware/PlayerRecords.h"
#include "library/device/WpdClassCache.h"
#include "platform/wpd/PortableDevice.h"

// Replaced as a whole, under MtpAppendLock, only by a scan that found at least one player; a scan
// that finds none leaves the earlier records in place.
std::vector<MTP_DEVICE_RECORD> MTPTornelleList;

namespace {

// A device counts as a player only when three checks pass in turn: its vendor extension
// description contains kPlayerVendorExtension, its vendor opcodes include kGetDeviceInfo, and the
// device-info operation returns exactly S_OK. The 1 returned for an empty reply therefore counts
// as no player. reply and replyLength are filled by that last call.
bool IsPlayer(IPortableDevice* device, BYTE* reply, size_t* replyLength) {
    std::vector<wchar_t> description(mtpvendor::kDescriptionChars);
    if (FAILED(GetVendorExtensionDescription(device, description.data())) ||
        !wcsstr(description.data(), kPlayerVendorExtension)) {
        return false;
    }
    WORD opcodes[mtpvendor::kMaxOpcodes] = {};
    DWORD count = 0;
    if (FAILED(GetSupportedVendorOpcodes(device, opcodes, &count))) return false;
    bool hasDeviceInfo = false;
    // GetSupportedVendorOpcodes reports the device's full count but fills at most kMaxOpcodes
    // entries, so the loop stops at whichever is smaller.
    for (DWORD i = 0; i < count && i < mtpvendor::kMaxOpcodes; ++i) hasDeviceInfo |= opcodes[i] == mtpvendor::kGetDeviceInfo;
    return hasDeviceInfo && GetMtpDeviceInfo(device, reply, replyLength) == S_OK;
}

MTP_DEVICE_RECORD MakeRecord(const std::wstring& deviceId, const BYTE* reply, size_t replyLength) {
    MTP_DEVICE_RECORD record = {};
    CopyField(record.deviceId, deviceId);
    // The id is split at any backslash, underscore, ampersand, hash or question mark, and HexToken
    // reads tokens 2 and 4 as the vendor and product ids.
    const std::vector<std::wstring> tokens = SplitIdentifier(deviceId, L"\\_&#?");
    record.vendorId = HexToken(tokens, 2);
    record.productId = HexToken(tokens, 4);
    const DeviceInfoFields fields = ReadDeviceInfoReply(reply, replyLength, kMtpReplyLayout);
    CopyField(record.serial, fields.serial);
    CopyField(record.firmwareVersion, fields.firmwareVersion);
    CopyField(record.secondVersion, fields.secondVersion);
    CopyField(record.modelName, fields.modelName);
    record.identifierBytes[0] = fields.identifierBytes[0];
    record.identifierBytes[1] = fields.identifierBytes[1];
    CopyField(record.productCode, kPlayerProductCode);
    wchar_t aligned[40];
    // %16ls pads a name shorter than 16 characters with leading spaces; the padded text goes
    // through TrimWhiteSpace before FormatModelKey combines it with the two identifier bytes.
    swprintf(aligned, 40, L"%16ls", record.modelName);
    CopyField(record.modelKey, FormatModelKey(TrimWhiteSpace(aligned), record.identifierBytes));
    return record;
}

std::wstring FileNameOf(const wchar_t* path) { return PathFindFileNameW(path); }

// Finds the storage, checks its free space, opens the firmware file as a read stream, deletes any
// object already at the target name, and writes the file as a new object. E_OUTOFMEMORY from the
// free-space check passes through unchanged; every other failure becomes E_FAIL.
HRESULT Transfer(CWpdContentAccess& access, const std::wstring& path, BOOL createFolders, const wchar_t* firmwareFile) {
    std::wstring storageId;
    if (FAILED(FindDeviceRootObject(access, &storageId))) return E_FAIL;
    HRESULT hr = CheckStorageFreeSpace(access, storageId, firmwareFile);
    if (hr == E_OUTOFMEMORY) return hr;
    if (FAILED(hr)) return E_FAIL;
    CScopedComPtr<IStream> source;
    CScopedComPtr<IPortableDeviceValues> values;
    if (FAILED(SHCreateStreamOnFileW(firmwareFile, STGM_READ | STGM_SHARE_DENY_WRITE, source.Receive())) ||
        FAILED(CWpdClassCache::Create(CLSID_PortableDeviceValues, IID_IPortableDeviceValues,
                                      reinterpret_cast<void**>(values.Receive())))) {
        return E_FAIL;
    }
    std::wstring parentId, foundId, fileName;
    // The path names the target file itself, counted from the storage; an empty path or a lone
    // backslash writes the file under its own name at the storage root.
    if (!path.empty() && path != L"\\") {
        // This first walk neither creates folders nor requires the last name, so a missing target
        // only leaves foundId empty and nothing is deleted; an existing object is deleted before
        // the new one is written under the same name.
        if (SUCCEEDED(CreateFolderPath(access, path, storageId, false, false, &parentId, &foundId)) &&
            !foundId.empty()) {
            DebugFormat(L"Delete Object : %ls\r\n", foundId.c_str());
            DeleteDeviceObject(access, foundId);
        }
        // The walk runs again, now creating missing folders when createFolders is set; parentId,
        // the folder the new object goes into, comes from this walk. Without createFolders a
        // missing folder on the way fails the transfer.
        if (FAILED(CreateFolderPath(access, path, storageId, createFolders != FALSE, false, &parentId, &foundId))) {
            return E_FAIL;
        }
        DebugLine(L"Folder");
        fileName = FileNameOf(path.c_str());
    } else {
        fileName = FileNameOf(firmwareFile);
        if (SUCCEEDED(CreateFolderPath(access, L"\\" + fileName, storageId, false, false, &parentId, &foundId)) &&
            !foundId.empty()) {
            DebugFormat(L"Delete Object(2) : %ls\r\n", foundId.c_str());
            DeleteDeviceObject(access, foundId);
        }
        // At the root the storage object itself is the parent.
        parentId = storageId;
    }
    // CreateObjectWithData deletes the object again when fewer bytes arrive than the size these
    // properties announce.
    WriteObjectProperties(values.Get(), parentId, source.Get(), fileName);
    return CreateObjectWithData(access, values.Get(), source.Get());
}

}  // namespace

// Devices that cannot be opened, or that fail IsPlayer, are skipped; each opened device is closed
// before the next is tried.
void FindMTPTornelle() {
    DebugLine(L"Entering FindMTPTornelle()\r\n");
    DebugFormat(L"FindMTPTornelle(): MTPTornelleList.GetCount() = %d\r\n", static_cast<int>(MTPTornelleList.size()));
    CScopedComPtr<IPortableDeviceManager> manager;
    if (FAILED(CWpdClassCache::Create(CLSID_PortableDeviceManager, IID_IPortableDeviceManager,
                                      reinterpret_cast<void**>(manager.Receive())))) {
        return;
    }
    DWORD count = 0;
    std::vector<LPWSTR> ids;
    // The first call, with no array, only learns the count; the second fills the ids.
    if (SUCCEEDED(manager->GetDevices(nullptr, &count)) && count > 0) {
        ids.assign(count, nullptr);
        // A failed fill leaves nothing to visit, and a count larger than the array from the first
        // call is cut back so the loop never reads past ids.
        if (FAILED(manager->GetDevices(ids.data(), &count))) count = 0;
        if (count > ids.size()) count = static_cast<DWORD>(ids.size());
    }
    DebugFormat(L"FindMTPTornelle(): cPnPDeviceIDs = %d\r\n", static_cast<int>(count));
    std::vector<MTP_DEVICE_RECORD> found;
    for (DWORD i = 0; i < count; ++i) {
        CScopedComPtr<IPortableDevice> device;
        if (!ids[i] || FAILED(OpenMtpDevice(ids[i], &device))) continue;
        BYTE reply[mtpvendor::kDeviceInfoSize] = {};
        size_t replyLength = 0;
        if (IsPlayer(device.Get(), reply, &replyLength)) found.push_back(MakeRecord(ids[i], reply, replyLength));
        device->Close();
    }
    // Each id is task memory from the manager; entries left null are passed as well, which
    // CoTaskMemFree accepts.
    for (LPWSTR id : ids) CoTaskMemFree(id);
    // An empty scan keeps the earlier list, so a player found before still counts even when this
    // scan did not see it.
    if (found.empty()) return;
    DebugFormat(L"FindMTPTornelle(): found %d\r\n", static_cast<int>(found.size()));
    CScopedLock append(MtpAppendLock());
    MTPTornelleList = found;
    DebugLine(L"Leaving FindMTPTornelle()\r\n");
}

// True when any record of the current list matches by IsSamePlayer.
bool HasMtpPlayer(DWORD vendorId, DWORD productId, const wchar_t* serial) {
    for (const MTP_DEVICE_RECORD& record : MTPTornelleList) {
        if (IsSamePlayer(record.vendorId, record.productId, record.serial, vendorId, productId, serial)) return true;
    }
    return false;
}

// The content access object lives in an inner block, so it is destroyed before the device is
// closed. A failed access Status gives E_FAIL without any transfer.
HRESULT TransferFirmwareFileMTP(const wchar_t* path, const wchar_t* deviceId, BOOL createFolders,
                                const wchar_t* firmwareFile) {
    CScopedComPtr<IPortableDevice> device;
    if (FAILED(OpenMtpDevice(deviceId, &device))) return E_FAIL;
    CCriticalSection deviceLock;
    HRESULT hr;
    {
        CWpdContentAccess access(device.Get(), deviceLock);
        hr = FAILED(access.Status()) ? E_FAIL : Transfer(access, path ? path : L"", createFolders, firmwareFile);
    }
    device->Close();
    return hr;
}

HRESULT CopyFirmwareBinaryMTP(DWORD vendorId, DWORD productId, const wchar_t* serial, const wchar_t* firmwareFile,
                              const wchar_t* path, BOOL createFolders) {
    // 1 means no matching player; a missing firmware file name gives E_INVALIDARG only once the
    // list has players.
    if (MTPTornelleList.empty()) return 1;
    if (!firmwareFile) return E_INVALIDARG;
    std::wstring target = path ? path : L"";
    if (target == L"\\") target += FileNameOf(firmwareFile);
    HRESULT result = 1;
    // Every record matching vendor, product and IsSamePlayer gets the file; result keeps only the
    // last transfer's outcome and stays 1 when none matched.
    for (const MTP_DEVICE_RECORD& record : MTPTornelleList) {
        if (record.vendorId != vendorId || record.productId != productId) continue;
        DebugFormat(L" Found 0x%4x, 0x%4x MTP Tornelle\r\n", vendorId, productId);
        if (IsSamePlayer(record.vendorId, record.productId, record.serial, vendorId, productId, serial)) {
            result = TransferFirmwareFileMTP(target.c_str(), record.deviceId, createFolders, firmwareFile);
        }
    }
    return result;
}

// The first player that cannot be opened or rejects the operation ends the loop with E_FAIL, and
// later players get no command; with no match the result is 0.
HRESULT SendUpdateCommandMTP(DWORD vendorId, DWORD productId, const wchar_t* serial) {
    for (const MTP_DEVICE_RECORD& record : MTPTornelleList) {
        if (!IsSamePlayer(record.vendorId, record.productId, record.serial, vendorId, productId, serial)) continue;
        CScopedComPtr<IPortableDevice> device;
        if (FAILED(OpenMtpDevice(record.deviceId, &device))) return E_FAIL;
        const HRESULT hr = SendMtpUpdateOperation(device.Get());
        device->Close();
        if (FAILED(hr)) return E_FAIL;
    }
    return 0;
}

// Only the first matching record is acted on, and its outcome is returned at once; with no match
// the result is S_OK.
HRESULT DeleteFirmwareBinaryMTP(const wchar_t* path, DWORD vendorId, DWORD productId, const wchar_t* serial) {
    for (const MTP_DEVICE_RECORD& record : MTPTornelleList) {
        if (!IsSamePlayer(record.vendorId, record.productId, record.serial, vendorId, productId, serial)) continue;
        CScopedComPtr<IPortableDevice> device;
        HRESULT hr = OpenMtpDevice(record.deviceId, &device);
        if (FAILED(hr)) return hr;
        CCriticalSection deviceLock;
        {
            CWpdContentAccess access(device.Get(), deviceLock);
            std::wstring storageId, parentId, foundId;
            hr = access.Status();
            // Each step runs only after the ones before succeeded, so hr carries the first failure
            // out. Because the walk requires the last name, a missing file gives E_INVALIDARG.
            if (SUCCEEDED(hr)) hr = FindDeviceRootObject(access, &storageId);
            if (SUCCEEDED(hr)) hr = CreateFolderPath(access, path ? path : L"", storageId, false, true, &parentId,
                                                     &foundId);
            // An empty path names the storage itself, which is never deleted.
            if (SUCCEEDED(hr) && foundId.empty()) hr = E_INVALIDARG;
            if (SUCCEEDED(hr)) hr = DeleteDeviceObject(access, foundId);
        }
        device->Close();
        return hr;
    }
    return S_OK;
}
