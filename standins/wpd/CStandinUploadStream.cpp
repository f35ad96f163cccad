/*
 * Implements the stream that an upload with data writes to. Create refuses too large a declared
 * size or a bad parent before any data moves, copies the properties and opens a fresh data file in
 * the player's store. Write appends blocks, counting written_ and checking free space, with the
 * Write and pull faults applied. Commit closes the file and makes the object from it in place, or
 * deletes the file. Discard, called by the destructor, Revert, Cancel and a failed commit, deletes
 * the file only while it is still open. Once the file is closed, Write and Commit answer kClosed.
 */
#include "standins/wpd/CStandinUploadStream.h"

#include "platform/wpd/PortableDevice.h"
#include "standins/wpd/CSimulatedPlayers.h"
#include "standins/wpd/CallStall.h"
#include "standins/wpd/CStandinValues.h"

#include <new>

namespace standin {

namespace {
// The answer of Write and Commit once the data file has been closed by commit or discard.
const HRESULT kClosed = STG_E_REVERTED;
}

CStandinUploadStream::CStandinUploadStream(std::wstring device, IPortableDeviceValues* properties)
    : device_(std::move(device)) {
    properties->AddRef();
    properties_ = CScopedComPtr<IPortableDeviceValues>(properties);
}

HRESULT CStandinUploadStream::Create(const std::wstring& device, IPortableDeviceValues* properties,
                                     IStream** stream) {
    CSimulatedPlayers& players = CSimulatedPlayers::Instance();
    ULONGLONG declared = 0;
    // An upload must declare its size; without WPD_OBJECT_SIZE it is refused.
    if (FAILED(properties->GetUnsignedLargeIntegerValue(WPD_OBJECT_SIZE, &declared))) return E_INVALIDARG;
    ULONGLONG free = 0;
    HRESULT hr = players.FreeSpace(device, &free);
    if (FAILED(hr)) return hr;
    // A player refuses an object that its storage cannot hold before any data moves.
    if (declared > free) return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    // Just as early it refuses one whose parent is gone or can hold no objects.
    LPWSTR parent = nullptr;
    hr = properties->GetStringValue(WPD_OBJECT_PARENT_ID, &parent);
    // A missing or null parent id is E_INVALIDARG. Freeing a null string does nothing.
    if (SUCCEEDED(hr)) hr = parent ? players.CheckParent(device, parent) : E_INVALIDARG;
    CoTaskMemFree(parent);
    if (FAILED(hr)) return hr;

    CScopedComPtr<IPortableDeviceValues> copy;
    hr = CStandinValues::Create(IID_IPortableDeviceValues, reinterpret_cast<void**>(copy.Receive()));
    if (FAILED(hr)) return hr;
    // The object is made at Commit from this copy, so later changes to the caller's values do not
    // reach it.
    hr = CStandinValues::CopyAll(properties, copy.Get());
    if (FAILED(hr)) return hr;
    CStandinUploadStream* upload = new (std::nothrow) CStandinUploadStream(device, copy.Get());
    if (!upload) return E_OUTOFMEMORY;
    upload->declaredSize_ = declared;
    hr = players.NewDataFile(device, &upload->dataPath_);
    if (SUCCEEDED(hr)) {
        // CREATE_ALWAYS with no sharing gives an empty file that nothing else can open while the
        // upload holds it.
        upload->data_ = CreateFileW(upload->dataPath_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (upload->data_ == INVALID_HANDLE_VALUE) hr = HRESULT_FROM_WIN32(GetLastError());
    }
    if (FAILED(hr)) {
        upload->Release();
        return hr;
    }
    *stream = static_cast<IPortableDeviceDataStream*>(upload);
    return S_OK;
}

CStandinUploadStream::~CStandinUploadStream() { Discard(); }

void CStandinUploadStream::Discard() {
    if (data_ != INVALID_HANDLE_VALUE) {
        CloseHandle(data_);
        data_ = INVALID_HANDLE_VALUE;
        DeleteFileW(dataPath_.c_str());
    }
}

HRESULT CStandinUploadStream::QueryInterface(REFIID iid, void** result) {
    if (!result) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISequentialStream) || IsEqualIID(iid, IID_IStream) ||
        IsEqualIID(iid, IID_IPortableDeviceDataStream)) {
        *result = static_cast<IPortableDeviceDataStream*>(this);
        AddRef();
        return S_OK;
    }
    *result = nullptr;
    return E_NOINTERFACE;
}

// The stream of a new object only takes data.
HRESULT CStandinUploadStream::Read(void*, ULONG, ULONG* read) {
    if (read) *read = 0;
    return STG_E_ACCESSDENIED;
}

HRESULT CStandinUploadStream::Write(const void* buffer, ULONG size, ULONG* written) {
    if (written) *written = 0;
    if (!buffer && size) return STG_E_INVALIDPOINTER;
    if (data_ == INVALID_HANDLE_VALUE) return kClosed;
    const CCallStall::CPass pass(CCallStall::kWrite, device_);
    // When PullIfArmed answers true, the block is still written to the file and counted in
    // written_, but the caller is told 0 bytes and gets the answer of CutAfterAnswer.
    if (!CSimulatedPlayers::Instance().PullIfArmed(device_)) return WriteBlock(buffer, size, written);
    WriteBlock(buffer, size, written);
    if (written) *written = 0;
    return CSimulatedPlayers::Instance().CutAfterAnswer(device_);
}

HRESULT CStandinUploadStream::WriteBlock(const void* buffer, ULONG size, ULONG* written) {
    HRESULT failure = S_OK;
    if (CSimulatedPlayers::Instance().TakeFault(Fault::Write, &failure)) return failure;
    ULONGLONG free = 0;
    HRESULT hr = CSimulatedPlayers::Instance().FreeSpace(device_, &free);
    if (FAILED(hr)) return hr;
    // The check covers every byte of the upload so far plus this block. Example: 6 written, a
    // block of 5 and 10 free gives disk full, and nothing of the block is written.
    if (written_ + size > free) return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    DWORD done = 0;
    // A partial write counts only the bytes WriteFile reports as done.
    if (!WriteFile(data_, buffer, size, &done, nullptr)) return HRESULT_FROM_WIN32(GetLastError());
    written_ += done;
    if (written) *written = done;
    return S_OK;
}

HRESULT CStandinUploadStream::Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) { return STG_E_INVALIDFUNCTION; }
HRESULT CStandinUploadStream::SetSize(ULARGE_INTEGER) { return STG_E_INVALIDFUNCTION; }
HRESULT CStandinUploadStream::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) {
    return STG_E_INVALIDFUNCTION;
}

HRESULT CStandinUploadStream::Commit(DWORD) {
    if (data_ == INVALID_HANDLE_VALUE) return kClosed;
    CSimulatedPlayers& players = CSimulatedPlayers::Instance();
    HRESULT commitFailure = S_OK;
    // Each commit counts one call for Commit and then one for KeepPartial. shortAnswer keeps
    // ERROR_INVALID_DATA unless the KeepPartial fault supplies its own failure.
    const bool commitFails = players.TakeFault(Fault::Commit, &commitFailure);
    HRESULT shortAnswer = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    const bool keepsPartial = players.TakeFault(Fault::KeepPartial, &shortAnswer);
    // A Commit fault alone throws the data away. Together with KeepPartial, the object is still
    // made and the Commit failure is answered at the end.
    if (commitFails && !keepsPartial) {
        Discard();
        return commitFailure;
    }
    // Closing marks the stream as done, so a later Discard from Revert, Cancel or the destructor
    // leaves the file alone.
    CloseHandle(data_);
    data_ = INVALID_HANDLE_VALUE;
    // A player takes an object only with all the bytes that were announced for it, unless it made
    // the object at its announcement.
    const bool isShort = written_ != declaredSize_;
    if (isShort && !keepsPartial) {
        DeleteFileW(dataPath_.c_str());
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    }
    // The file written is the object's data from now on: committing moves no bytes. An object
    // made whose answer was lost keeps it, and gives no id.
    std::wstring made;
    HRESULT hr = players.CreateObject(device_, properties_.Get(), dataPath_, written_, &made);
    if (FAILED(hr)) {
        if (made.empty()) DeleteFileW(dataPath_.c_str());
        return hr;
    }
    // The id is kept before any fault answer, so GetObjectID gives it even when Commit answers a
    // failure.
    objectId_ = made;
    if (commitFails) return commitFailure;
    return isShort ? shortAnswer : S_OK;
}

HRESULT CStandinUploadStream::Revert() {
    Discard();
    return S_OK;
}

HRESULT CStandinUploadStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }
HRESULT CStandinUploadStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }

HRESULT CStandinUploadStream::Stat(STATSTG* stat, DWORD) {
    if (!stat) return STG_E_INVALIDPOINTER;
    ZeroMemory(stat, sizeof(*stat));
    stat->type = STGTY_STREAM;
    // The size is the bytes written so far, not the declared size.
    stat->cbSize.QuadPart = written_;
    stat->grfMode = STGM_WRITE;
    return S_OK;
}

HRESULT CStandinUploadStream::Clone(IStream**) { return STG_E_INVALIDFUNCTION; }

HRESULT CStandinUploadStream::GetObjectID(LPWSTR* objectId) {
    if (!objectId) return E_POINTER;
    *objectId = nullptr;
    // No id exists before a commit has made the object.
    if (objectId_.empty()) return E_UNEXPECTED;
    *objectId = TaskString(objectId_.c_str());
    return *objectId ? S_OK : E_OUTOFMEMORY;
}

HRESULT CStandinUploadStream::Cancel() {
    // After a commit this does nothing, and the object stays.
    Discard();
    return S_OK;
}

}  // namespace standin
