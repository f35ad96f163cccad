/*
 * Helpers that put a file on an MTP player, or take one off, through the Windows Portable Devices
 * API. A write opens the device for reading and writing and picks the storage object. It then
 * walks or creates the folder path beneath it and checks free space. After that it fills the
 * object's properties and creates the object while streaming the data. CreateObjectWithData relies
 * on WriteObjectProperties having set WPD_OBJECT_SIZE, and it deletes the object again when the
 * transfer does not finish. Objects and property sets come from CWpdClassCache.
 */
#include "firmware/MtpObjects.h"

#include <shlwapi.h>

#include <memory>
#include <new>
#include <vector>

#include "firmware/DebugLog.h"
#include "firmware/DeviceInfoReply.h"
#include "library/device/WpdClassCache.h"
#include "library/util/ScopedWin.h"
#include "platform/wpd/PortableDevice.h"

namespace {

// Block size when the device suggests none.
constexpr DWORD kDefaultTransferSize = 256 * 1024;

// The size of a stream at its start, which it is left at. A seek to the end asks only for the size;
// Stat gathers times and the volume's identity as well, which on some systems costs as much as
// copying megabytes.
HRESULT StreamSize(IStream* stream, ULARGE_INTEGER* size) {
    const LARGE_INTEGER zero = {};
    // The rewind runs even when the first seek fails, and the first seek's error is the one
    // reported. This matters because CopyStreamToDevice then reads the same stream from its start.
    HRESULT hr = stream->Seek(zero, STREAM_SEEK_END, size);
    const HRESULT rewound = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    return FAILED(hr) ? hr : rewound;
}

}  // namespace

HRESULT OpenMtpDevice(const wchar_t* deviceId, CScopedComPtr<IPortableDevice>* device) {
    CScopedComPtr<IPortableDeviceValues> clientInfo;
    HRESULT hr = CWpdClassCache::Create(CLSID_PortableDevice, IID_IPortableDevice,
                                        reinterpret_cast<void**>(device->Receive()));
    if (SUCCEEDED(hr)) {
        hr = CWpdClassCache::Create(CLSID_PortableDeviceValues, IID_IPortableDeviceValues,
                                    reinterpret_cast<void**>(clientInfo.Receive()));
    }
    // Read and write access is requested because callers create and delete objects on the device.
    if (SUCCEEDED(hr)) hr = clientInfo->SetUnsignedIntegerValue(WPD_CLIENT_DESIRED_ACCESS, GENERIC_READ | GENERIC_WRITE);
    if (SUCCEEDED(hr)) hr = (*device)->Open(deviceId, clientInfo.Get());
    // On any failure the device pointer is released, so a caller never holds a half-opened device.
    if (FAILED(hr)) device->Reset();
    return hr;
}

HRESULT FindDeviceRootObject(CWpdContentAccess& access, std::wstring* storageId) {
    storageId->clear();
    access.ForEachChild(WPD_DEVICE_OBJECT_ID, 10, [&](const std::wstring& id) {
        GUID category = GUID_NULL;
        if (access.ReadGuid(id, WPD_FUNCTIONAL_OBJECT_CATEGORY, &category) &&
            IsEqualGUID(category, WPD_FUNCTIONAL_CATEGORY_STORAGE)) {
            *storageId = id;
        }
        return true;
    });
    return storageId->empty() ? E_FAIL : S_OK;
}

HRESULT CreateFolderPath(CWpdContentAccess& access, const std::wstring& path, const std::wstring& startId,
                         bool create, bool lastMustExist, std::wstring* parentId, std::wstring* foundId) {
    parentId->clear();
    foundId->clear();
    const std::vector<std::wstring> names = SplitIdentifier(path, L"\\");
    std::wstring current = startId;
    // For "fw\sub\image.bin": an existing "fw" folder is entered, and a missing "sub" is made when
    // create is set. "image.bin" is then looked up in it, which sets foundId if it exists. If it
    // is missing, the result is E_INVALIDARG when lastMustExist is set; otherwise foundId stays
    // empty. Either way parentId ends as "sub".
    for (size_t i = 0; i < names.size(); ++i) {
        const bool isLast = i + 1 == names.size();
        std::wstring child;
        if (access.FindChild(current, names[i], false, &child)) {
            if (isLast) {
                *foundId = child;
                break;
            }
            GUID type = GUID_NULL;
            // An existing intermediate name that is not a folder ends the walk with
            // ERROR_PATH_NOT_FOUND rather than creating a folder beside it.
            if (!access.ReadGuid(child, WPD_OBJECT_CONTENT_TYPE, &type) || !IsEqualGUID(type, WPD_CONTENT_TYPE_FOLDER)) {
                return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
            }
            current = child;
            continue;
        }
        if (isLast) {
            if (lastMustExist) return E_INVALIDARG;
            break;
        }
        if (!create) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
        DebugLine(L"Creating New Folder");
        std::wstring folder;
        const HRESULT hr = access.CreateFolder(current, names[i], &folder);
        if (FAILED(hr)) return hr;
        current = folder;
    }
    *parentId = current;
    return S_OK;
}

HRESULT CheckStorageFreeSpace(CWpdContentAccess& access, const std::wstring& storageId, const wchar_t* firmwareFile) {
    uint64_t freeBytes = 0;
    if (!access.ReadUInt64(storageId, WPD_STORAGE_FREE_SPACE_IN_BYTES, &freeBytes)) return E_FAIL;
    CScopedHandle file(CreateFileW(firmwareFile, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size = {};
    if (!file.IsValid() || !GetFileSizeEx(file.Get(), &size)) return E_FAIL;
    // Same strict rule as on the mass-storage side: equal size and free space gives E_OUTOFMEMORY.
    return static_cast<uint64_t>(size.QuadPart) < freeBytes ? S_OK : E_OUTOFMEMORY;
}

HRESULT WriteObjectProperties(IPortableDeviceValues* values, const std::wstring& parentId, IStream* data,
                              const std::wstring& fileName) {
    // Each failed property is only logged and the call always returns S_OK. A missing size is
    // caught later, because CreateObjectWithData reads WPD_OBJECT_SIZE back and fails without it.
    if (FAILED(values->SetStringValue(WPD_OBJECT_PARENT_ID, parentId.c_str()))) {
        DebugLine(L"! Failed to set WPD_OBJECT_PARENT_ID\r\n");
    }
    ULARGE_INTEGER size = {};
    if (FAILED(StreamSize(data, &size))) {
        DebugLine(L"! Failed to get file's total size");
    } else if (FAILED(values->SetUnsignedLargeIntegerValue(WPD_OBJECT_SIZE, size.QuadPart))) {
        DebugLine(L"! Failed to set WPD_OBJECT_SIZE");
    }
    if (FAILED(values->SetStringValue(WPD_OBJECT_ORIGINAL_FILE_NAME, fileName.c_str()))) {
        DebugLine(L"! Failed to set WPD_OBJECT_ORIGINAL_FILE_NAME");
    }
    // PathFindExtensionW points at the dot, or at the terminator when there is none: "image.bin"
    // names the object "image", and "image" stays "image".
    const std::wstring stem = fileName.substr(0, PathFindExtensionW(fileName.c_str()) - fileName.c_str());
    if (FAILED(values->SetStringValue(WPD_OBJECT_NAME, stem.c_str()))) DebugLine(L"! Failed to set WPD_OBJECT_NAME");
    return S_OK;
}

HRESULT CopyStreamToDevice(IStream* source, IStream* destination, DWORD bufferSize, ULONGLONG* copied) {
    *copied = 0;
    if (!source || !destination) {
        DebugLine(L"! A NULL IStream interface pointer was received\n");
        return E_INVALIDARG;
    }
    // For example, a 600 KiB source with the 256 KiB default is read as 256, 256 and 88 KiB, then
    // a read of 0 ends the loop.
    if (bufferSize == 0) bufferSize = kDefaultTransferSize;
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[bufferSize]);
    if (!buffer) {
        DebugLine(L"! Failed to allocate x bytes for the temporary transfer buffer.\n");
        return E_OUTOFMEMORY;
    }
    for (;;) {
        ULONG read = 0;
        HRESULT hr = source->Read(buffer.get(), bufferSize, &read);
        if (FAILED(hr)) {
            DebugFormat(L"! Failed to read %d bytes from the source stream", static_cast<int>(bufferSize));
            return hr;
        }
        if (read == 0) return S_OK;
        ULONG written = 0;
        hr = destination->Write(buffer.get(), read, &written);
        // A short write counts as failure. copied keeps the bytes written so far, but callers only
        // use it on success.
        if (FAILED(hr) || written != read) {
            DebugFormat(L"! Failed to write %d bytes of object data to the destination stream", static_cast<int>(read));
            return FAILED(hr) ? hr : E_FAIL;
        }
        *copied += written;
    }
}

HRESULT CreateObjectWithData(CWpdContentAccess& access, IPortableDeviceValues* properties, IStream* source) {
    ULONGLONG announced = 0;
    if (FAILED(properties->GetUnsignedLargeIntegerValue(WPD_OBJECT_SIZE, &announced))) return E_FAIL;
    CScopedComPtr<IStream> written;
    CScopedComPtr<IPortableDeviceDataStream> data;
    DWORD optimal = 0;
    if (FAILED(access.Content()->CreateObjectWithPropertiesAndData(properties, written.Receive(), &optimal,
                                                                   nullptr)) ||
        FAILED(written->QueryInterface(IID_IPortableDeviceDataStream, reinterpret_cast<void**>(data.Receive())))) {
        return E_FAIL;
    }
    ULONGLONG copied = 0;
    HRESULT hr = CopyStreamToDevice(source, data.Get(), optimal, &copied);
    // A source shorter or longer than the size announced in the properties fails here, before
    // commit, so the object is cancelled instead.
    if (SUCCEEDED(hr) && copied != announced) {
        DebugLine(L"! The source stream ended before the announced size\r\n");
        hr = E_FAIL;
    }
    if (SUCCEEDED(hr)) {
        hr = data->Commit(STGC_DEFAULT);
        if (FAILED(hr)) DebugLine(L"! Failed to commit the object data\r\n");
    } else {
        data->Cancel();
    }
    LPWSTR objectId = nullptr;
    // An empty ID counts as no object: the call fails and there is nothing to delete.
    const bool hasId = SUCCEEDED(data->GetObjectID(&objectId)) && objectId && objectId[0];
    if (hasId && SUCCEEDED(hr)) DebugFormat(L"Newly Created Object ID is %ls\r\n", objectId);
    // What a failed transfer left on the player must not pass for the image.
    if (FAILED(hr) && hasId) DeleteDeviceObject(access, objectId);
    CoTaskMemFree(objectId);
    // Any failure is reduced to E_FAIL; the specific error survives only in the log.
    return SUCCEEDED(hr) && hasId ? S_OK : E_FAIL;
}

HRESULT DeleteDeviceObject(CWpdContentAccess& access, const std::wstring& objectId) {
    // Returns the result of the delete unchanged; the log line does not carry the object ID.
    const HRESULT hr = access.Delete(objectId);
    if (SUCCEEDED(hr)) {
        DebugLine(L"The object  was deleted from the device.\n");
    } else {
        DebugLine(L"! Failed to delete an object from the device");
    }
    return hr;
}
