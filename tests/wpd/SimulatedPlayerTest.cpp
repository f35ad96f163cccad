// The simulated MTP player reached through the platform's class identifiers, as the controller
// reaches it: registration, device list, object tree, typed values, uploads and faults.

#include "library/util/ScopedCom.h"
#include "platform/wpd/PortableDevice.h"
#include "platform/wpd/PortableDeviceApi.h"
#include "platform/wpd/WpdMtpExtensions.h"
#include "tests/wpd/WpdStandinSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Copies the text (null gives an empty string) and frees it with CoTaskMemFree, so each string the
// player hands out is released exactly once here; the pointer must not be used afterwards.
std::wstring TakeString(LPWSTR text) {
    std::wstring value = text ? text : L"";
    CoTaskMemFree(text);
    return value;
}

// A listing of a player's storages on a thread of its own, which the player holds; the event is
// set once the listing has returned.
struct HeldListing {
    // The id passed to Open; it must stay valid until the thread has returned.
    const wchar_t* device;
    // Manual-reset event the thread sets once the listing has come back, whether or not the open
    // succeeded.
    HANDLE returned;
};

DWORD WINAPI ListStorages(void* param) {
    auto* listing = static_cast<HeldListing*>(param);
    // COM apartments are per thread, so the listing thread joins one of its own; if that fails it
    // returns without setting the event.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    {
        CScopedComPtr<IPortableDevice> device;
        CScopedComPtr<IPortableDeviceContent> content;
        CScopedComPtr<IEnumPortableDeviceObjectIDs> objects;
        // The chain stops at the first failure; the event below is set either way.
        if (SUCCEEDED(CoCreateInstance(CLSID_PortableDevice, nullptr, CLSCTX_INPROC_SERVER, IID_IPortableDevice,
                                       reinterpret_cast<void**>(device.Receive()))) &&
            SUCCEEDED(device->Open(listing->device, nullptr)) && SUCCEEDED(device->Content(content.Receive()))) {
            // The call a stall is armed on; only its return matters, so its result is not checked.
            content->EnumObjects(0, WPD_DEVICE_OBJECT_ID, nullptr, objects.Receive());
        }
    }
    SetEvent(listing->returned);
    CoUninitialize();
    return 0;
}

class SimulatedPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(S_OK, standin_.Install());
    }
    void TearDown() override { CoUninitialize(); }

    // Uses EXPECT so it can still return; after a failed creation the pointer holds nothing and
    // the caller's first call through it fails.
    template <class T>
    CScopedComPtr<T> Create(const CLSID& clsid, const IID& iid) {
        CScopedComPtr<T> object;
        EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid,
                                         reinterpret_cast<void**>(object.Receive())));
        return object;
    }

    CScopedComPtr<IPortableDeviceContent> OpenContent(const std::wstring& id) {
        // Kept in device_ so the content returned stays backed by an open device; a later call
        // replaces it and releases the earlier device.
        device_ = Create<IPortableDevice>(CLSID_PortableDevice, IID_IPortableDevice);
        CScopedComPtr<IPortableDeviceValues> client =
            Create<IPortableDeviceValues>(CLSID_PortableDeviceValues, IID_IPortableDeviceValues);
        EXPECT_EQ(S_OK, device_->Open(id.c_str(), client.Get()));
        CScopedComPtr<IPortableDeviceContent> content;
        EXPECT_EQ(S_OK, device_->Content(content.Receive()));
        return content;
    }

    // Lists the ids under parent; a failed EnumObjects gives an empty list, which callers read as
    // no children.
    std::vector<std::wstring> Children(IPortableDeviceContent* content, const std::wstring& parent) {
        std::vector<std::wstring> ids;
        CScopedComPtr<IEnumPortableDeviceObjectIDs> objects;
        if (FAILED(content->EnumObjects(0, parent.c_str(), nullptr, objects.Receive()))) return ids;
        // Three slots, so a listing of more than three objects takes several Next calls; each id
        // is freed through TakeString as it is copied.
        LPWSTR batch[3];
        ULONG fetched = 0;
        // Ends when Next fails or fetches nothing.
        while (SUCCEEDED(objects->Next(3, batch, &fetched)) && fetched > 0) {
            for (ULONG i = 0; i < fetched; ++i) ids.push_back(TakeString(batch[i]));
        }
        return ids;
    }

    CScopedComPtr<IPortableDeviceValues> Values(IPortableDeviceContent* content, const std::wstring& id) {
        CScopedComPtr<IPortableDeviceProperties> properties;
        EXPECT_EQ(S_OK, content->Properties(properties.Receive()));
        CScopedComPtr<IPortableDeviceValues> values;
        // A null key collection asks for every property; any success code passes, so a read that
        // returns only part of them still counts.
        EXPECT_TRUE(SUCCEEDED(properties->GetValues(id.c_str(), nullptr, values.Receive())));
        return values;
    }

    // Sets one string property of the object; the per-property results of the call.
    CScopedComPtr<IPortableDeviceValues> SetString(IPortableDeviceContent* content, const std::wstring& id,
                                                   REFPROPERTYKEY key, const std::wstring& text) {
        // Returns the per-key results of SetValues, so a caller can see a key refused even when
        // the call as a whole answers S_OK (see the persistent-id test).
        CScopedComPtr<IPortableDeviceProperties> properties;
        EXPECT_EQ(S_OK, content->Properties(properties.Receive()));
        auto values = Create<IPortableDeviceValues>(CLSID_PortableDeviceValues, IID_IPortableDeviceValues);
        values->SetStringValue(key, text.c_str());
        CScopedComPtr<IPortableDeviceValues> results;
        EXPECT_EQ(S_OK, properties->SetValues(id.c_str(), values.Get(), results.Receive()));
        return results;
    }

    std::wstring StringOf(IPortableDeviceContent* content, const std::wstring& id, REFPROPERTYKEY key) {
        LPWSTR text = nullptr;
        // A missing key leaves text null, which TakeString turns into an empty string; the read's
        // result is not checked.
        Values(content, id)->GetStringValue(key, &text);
        return TakeString(text);
    }

    uint64_t FreeSpace(IPortableDeviceContent* content, const std::wstring& storage) {
        ULONGLONG free = 0;
        // Gives 0 when the read fails, as free keeps its starting value.
        Values(content, storage)->GetUnsignedLargeIntegerValue(WPD_STORAGE_FREE_SPACE_IN_BYTES, &free);
        return free;
    }

    // Starts a new object of `size` bytes under `parent`; the stream is uncommitted.
    HRESULT BeginUpload(IPortableDeviceContent* content, const std::wstring& parent, const std::wstring& name,
                        uint64_t size, CScopedComPtr<IStream>* stream) {
        // The declared size is what the commit checks the written bytes against; the audio type
        // and float channel count let tests check that values other than strings survive an
        // upload.
        CScopedComPtr<IPortableDeviceValues> values =
            Create<IPortableDeviceValues>(CLSID_PortableDeviceValues, IID_IPortableDeviceValues);
        values->SetStringValue(WPD_OBJECT_PARENT_ID, parent.c_str());
        values->SetStringValue(WPD_OBJECT_ORIGINAL_FILE_NAME, name.c_str());
        values->SetUnsignedLargeIntegerValue(WPD_OBJECT_SIZE, size);
        values->SetGuidValue(WPD_OBJECT_CONTENT_TYPE, WPD_CONTENT_TYPE_AUDIO);
        values->SetFloatValue(WPD_AUDIO_CHANNEL_COUNT, 2.0f);
        DWORD optimal = 0;
        // The stream is uncommitted: the object appears only after Commit, as the commit test
        // shows.
        HRESULT hr = content->CreateObjectWithPropertiesAndData(values.Get(), stream->Receive(), &optimal, nullptr);
        if (SUCCEEDED(hr)) {
            EXPECT_GT(optimal, 0u);
        }
        return hr;
    }

    // Uploads `bytes` as one object and gives its id ("" when it did not commit).
    std::wstring Upload(IPortableDeviceContent* content, const std::wstring& parent, const std::wstring& name,
                        const std::string& bytes, HRESULT* result = nullptr) {
        // Begin, write and commit run in order, each only if the step before succeeded; the first
        // failing result is what *result receives.
        CScopedComPtr<IStream> stream;
        HRESULT hr = BeginUpload(content, parent, name, bytes.size(), &stream);
        if (SUCCEEDED(hr)) hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
        if (SUCCEEDED(hr)) hr = stream->Commit(STGC_DEFAULT);
        if (result) *result = hr;
        // An empty id is the failure marker callers test with empty().
        if (FAILED(hr)) return std::wstring();
        CScopedComPtr<IPortableDeviceDataStream> data;
        // The object id is read through the data-stream interface, which a committed stream must
        // offer.
        EXPECT_EQ(S_OK, stream->QueryInterface(IID_IPortableDeviceDataStream, reinterpret_cast<void**>(data.Receive())));
        LPWSTR id = nullptr;
        EXPECT_EQ(S_OK, data->GetObjectID(&id));
        return TakeString(id);
    }

    // Puts the one id into a collection and asks for its deletion; options choose between
    // non-recursive and recursive deletes.
    HRESULT Delete(IPortableDeviceContent* content, const std::wstring& id, DWORD options) {
        CScopedComPtr<IPortableDevicePropVariantCollection> ids = Create<IPortableDevicePropVariantCollection>(
            CLSID_PortableDevicePropVariantCollection, IID_IPortableDevicePropVariantCollection);
        PROPVARIANT value;
        PropVariantInit(&value);
        value.vt = VT_LPWSTR;
        // The variant points at id's own buffer and is never cleared, since PropVariantClear would
        // free memory the string owns.
        value.pwszVal = const_cast<LPWSTR>(id.c_str());
        ids->Add(&value);
        return content->Delete(options, ids.Get(), nullptr);
    }

    // The first child of the device object, or an empty string when there is none or the listing
    // failed.
    std::wstring Storage(IPortableDeviceContent* content) {
        std::vector<std::wstring> storages = Children(content, WPD_DEVICE_OBJECT_ID);
        return storages.empty() ? std::wstring() : storages.front();
    }

    // The uploads' data files the player keeps in its store.
    std::vector<std::wstring> StoredData() {
        std::vector<std::wstring> files, data;
        EnumFilesRecursive(folder_.Path() + L"\\.standin", &files, true);
        for (const std::wstring& file : files) {
            // With no backslash, find_last_of gives npos and npos + 1 wraps to 0, so the whole
            // string is taken.
            const std::wstring name = file.substr(file.find_last_of(L'\\') + 1);
            const bool dataFile = name.rfind(L"data", 0) == 0 && name.size() > 8 && name.substr(name.size() - 4) == L".dat";
            if (dataFile) data.push_back(file);
        }
        return data;
    }

    // Every object below `parent` as "path" for a folder and "path=data" for a file, by the names
    // the objects were given.
    void Describe(IPortableDeviceContent* content, const std::wstring& parent, const std::wstring& path,
                  std::vector<std::wstring>* tree) {
        // Depth first in the order Children gives, so callers sort the result before comparing;
        // folders get a trailing backslash.
        for (const std::wstring& id : Children(content, parent)) {
            const std::wstring name = path + StringOf(content, id, WPD_OBJECT_ORIGINAL_FILE_NAME);
            GUID type = GUID_NULL;
            Values(content, id)->GetGuidValue(WPD_OBJECT_CONTENT_TYPE, &type);
            if (IsEqualGUID(type, WPD_CONTENT_TYPE_FOLDER)) {
                tree->push_back(name + L"\\");
                Describe(content, id, name + L"\\", tree);
            } else {
                const std::string data = ReadObjectData(content, id);
                // Widens byte by byte, so only ASCII data reads back as written; every test's data
                // is ASCII.
                tree->push_back(name + L"=" + std::wstring(data.begin(), data.end()));
            }
        }
    }

    std::wstring MakeFolder(IPortableDeviceContent* content, const std::wstring& parent, const std::wstring& name) {
        auto values = Create<IPortableDeviceValues>(CLSID_PortableDeviceValues, IID_IPortableDeviceValues);
        values->SetStringValue(WPD_OBJECT_PARENT_ID, parent.c_str());
        values->SetStringValue(WPD_OBJECT_ORIGINAL_FILE_NAME, name.c_str());
        values->SetGuidValue(WPD_OBJECT_CONTENT_TYPE, WPD_CONTENT_TYPE_FOLDER);
        LPWSTR created = nullptr;
        // A folder has no data, so it is created with properties only and its id comes back
        // directly.
        EXPECT_EQ(S_OK, content->CreateObjectWithPropertiesOnly(values.Get(), &created));
        return TakeString(created);
    }

    CWpdStandin standin_;
    CScratchFolder folder_;
    CScopedComPtr<IPortableDevice> device_;
};

TEST_F(SimulatedPlayerTest, ClassesExistOnlyWhileRegistered) {
    // With the classes unregistered, even the manager cannot be created.
    ASSERT_EQ(S_OK, standin_.Unregister());
    CScopedComPtr<IPortableDeviceManager> manager;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(CLSID_PortableDeviceManager, nullptr, CLSCTX_INPROC_SERVER,
                                                    IID_IPortableDeviceManager,
                                                    reinterpret_cast<void**>(manager.Receive())));
    ASSERT_EQ(S_OK, standin_.Register());
    // After Register, every class the tests use can be created again.
    for (const CLSID* clsid : {&CLSID_PortableDeviceManager, &CLSID_PortableDevice, &CLSID_PortableDeviceValues,
                               &CLSID_PortableDeviceKeyCollection, &CLSID_PortableDevicePropVariantCollection}) {
        CScopedComPtr<IUnknown> object;
        EXPECT_EQ(S_OK, CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                         reinterpret_cast<void**>(object.Receive())));
    }
}

TEST_F(SimulatedPlayerTest, ManagerListsAttachedPlayersInOrderWithTheirTexts) {
    CScratchFolder second;
    ASSERT_EQ(S_OK, standin_.Attach(L"\\\\?\\usb#player-a", L"Player A", folder_.Path()));
    ASSERT_EQ(S_OK, standin_.Attach(L"\\\\?\\usb#player-b", L"Player B", second.Path()));
    auto manager = Create<IPortableDeviceManager>(CLSID_PortableDeviceManager, IID_IPortableDeviceManager);
    DWORD count = 0;
    // A null buffer asks only for the count.
    ASSERT_EQ(S_OK, manager->GetDevices(nullptr, &count));
    ASSERT_EQ(2u, count);
    LPWSTR ids[2] = {};
    ASSERT_EQ(S_OK, manager->GetDevices(ids, &count));
    EXPECT_EQ(L"\\\\?\\usb#player-a", TakeString(ids[0]));
    EXPECT_EQ(L"\\\\?\\usb#player-b", TakeString(ids[1]));

    DWORD length = 0;
    ASSERT_EQ(S_OK, manager->GetDeviceFriendlyName(L"\\\\?\\usb#player-b", nullptr, &length));
    // Nine is the eight characters of "Player B" plus the terminator.
    EXPECT_EQ(9u, length);
    std::wstring name(length, L'\0');
    // Three characters cannot hold the name, so the call answers insufficient buffer.
    DWORD tooShort = 3;
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER),
              manager->GetDeviceFriendlyName(L"\\\\?\\usb#player-b", &name[0], &tooShort));
    ASSERT_EQ(S_OK, manager->GetDeviceFriendlyName(L"\\\\?\\usb#player-b", &name[0], &length));
    EXPECT_STREQ(L"Player B", name.c_str());

    // After the detach the count drops to one and the detached id answers not connected, even for
    // its description.
    ASSERT_EQ(S_OK, standin_.Detach(L"\\\\?\\usb#player-a"));
    ASSERT_EQ(S_OK, manager->GetDevices(nullptr, &count));
    EXPECT_EQ(1u, count);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED),
              manager->GetDeviceDescription(L"\\\\?\\usb#player-a", nullptr, &length));
}

TEST_F(SimulatedPlayerTest, DeviceObjectStorageAndFilesOfTheFolder) {
    folder_.WriteFile(L"capability_00.xml", "<capability/>");
    folder_.WriteFile(L"MUSIC\\a.mp3", std::string(1000, 'a'));
    // The last argument is the storage capacity in bytes.
    ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player", folder_.Path(), 100000));
    auto content = OpenContent(L"dev1");
    EXPECT_EQ(L"MTP: 1.0", StringOf(content.Get(), WPD_DEVICE_OBJECT_ID, WPD_DEVICE_PROTOCOL));
    std::wstring storage = Storage(content.Get());
    ASSERT_FALSE(storage.empty());
    EXPECT_EQ(L"Internal Storage", StringOf(content.Get(), storage, WPD_OBJECT_NAME));
    ULONGLONG capacity = 0;
    Values(content.Get(), storage)->GetUnsignedLargeIntegerValue(WPD_STORAGE_CAPACITY, &capacity);
    EXPECT_EQ(100000u, capacity);
    // The folder's two files take 1000 and 13 bytes ("<capability/>"), so free space is 100000 -
    // 1013 = 98987.
    EXPECT_EQ(100000u - 1000u - 13u, FreeSpace(content.Get(), storage));

    // The two top objects are the XML file and the MUSIC folder, in no order the test relies on.
    std::vector<std::wstring> top = Children(content.Get(), storage);
    ASSERT_EQ(2u, top.size());
    std::wstring capabilityId, musicId;
    // Sorts the two ids by name: the XML file's, and anything else as the folder's.
    for (const std::wstring& id : top) {
        std::wstring name = StringOf(content.Get(), id, WPD_OBJECT_ORIGINAL_FILE_NAME);
        (name == L"capability_00.xml" ? capabilityId : musicId) = id;
    }
    EXPECT_EQ("<capability/>", ReadObjectData(content.Get(), capabilityId));
    GUID type = GUID_NULL;
    Values(content.Get(), musicId)->GetGuidValue(WPD_OBJECT_CONTENT_TYPE, &type);
    EXPECT_TRUE(IsEqualGUID(WPD_CONTENT_TYPE_FOLDER, type));
    // The folder holds the one file written under it.
    ASSERT_EQ(1u, Children(content.Get(), musicId).size());
}

TEST_F(SimulatedPlayerTest, ValuesKeepEveryTypeAndReportMissingOrMismatchedKeys) {
    auto values = Create<IPortableDeviceValues>(CLSID_PortableDeviceValues, IID_IPortableDeviceValues);
    ASSERT_EQ(S_OK, values->SetStringValue(WPD_MEDIA_TITLE, L"Song"));
    ASSERT_EQ(S_OK, values->SetSignedIntegerValue(WPD_MEDIA_SAMPLE_RATE, -44100));
    ASSERT_EQ(S_OK, values->SetUnsignedLargeIntegerValue(WPD_MEDIA_DURATION, 1ull << 40));
    ASSERT_EQ(S_OK, values->SetFloatValue(WPD_AUDIO_CHANNEL_COUNT, 2.0f));
    ASSERT_EQ(S_OK, values->SetBoolValue(WPD_OBJECT_ISHIDDEN, TRUE));
    ASSERT_EQ(S_OK, values->SetGuidValue(WPD_OBJECT_FORMAT, WPD_OBJECT_FORMAT_MP3));
    BYTE key[4] = {1, 2, 3, 4};
    ASSERT_EQ(S_OK, values->SetBufferValue(WPD_CLIENT_WMDRM_APPLICATION_CERTIFICATE, key, sizeof(key)));
    // Setting an existing key replaces its value, so the count stays at seven distinct keys.
    ASSERT_EQ(S_OK, values->SetStringValue(WPD_MEDIA_TITLE, L"Replaced"));
    DWORD count = 0;
    values->GetCount(&count);
    EXPECT_EQ(7u, count);

    LPWSTR title = nullptr;
    ASSERT_EQ(S_OK, values->GetStringValue(WPD_MEDIA_TITLE, &title));
    EXPECT_EQ(L"Replaced", TakeString(title));
    LONG rate = 0;
    ASSERT_EQ(S_OK, values->GetSignedIntegerValue(WPD_MEDIA_SAMPLE_RATE, &rate));
    EXPECT_EQ(-44100, rate);
    ULONGLONG duration = 0;
    ASSERT_EQ(S_OK, values->GetUnsignedLargeIntegerValue(WPD_MEDIA_DURATION, &duration));
    EXPECT_EQ(1ull << 40, duration);
    FLOAT channels = 0;
    ASSERT_EQ(S_OK, values->GetFloatValue(WPD_AUDIO_CHANNEL_COUNT, &channels));
    EXPECT_EQ(2.0f, channels);
    WINBOOL hidden = FALSE;
    ASSERT_EQ(S_OK, values->GetBoolValue(WPD_OBJECT_ISHIDDEN, &hidden));
    EXPECT_TRUE(hidden);
    GUID format = GUID_NULL;
    ASSERT_EQ(S_OK, values->GetGuidValue(WPD_OBJECT_FORMAT, &format));
    EXPECT_TRUE(IsEqualGUID(WPD_OBJECT_FORMAT_MP3, format));
    BYTE* buffer = nullptr;
    DWORD size = 0;
    ASSERT_EQ(S_OK, values->GetBufferValue(WPD_CLIENT_WMDRM_APPLICATION_CERTIFICATE, &buffer, &size));
    EXPECT_EQ(4u, size);
    EXPECT_EQ(4, buffer[3]);
    CoTaskMemFree(buffer);

    ULONG wrongType = 0;
    // The rate was stored as signed, so asking for it as unsigned answers a type mismatch rather
    // than converting.
    EXPECT_EQ(DISP_E_TYPEMISMATCH, values->GetUnsignedIntegerValue(WPD_MEDIA_SAMPLE_RATE, &wrongType));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), values->GetUnsignedIntegerValue(WPD_MUSIC_TRACK, &wrongType));
    // A stored error value is what any typed read of that key returns.
    values->SetErrorValue(WPD_MUSIC_TRACK, E_ACCESSDENIED);
    EXPECT_EQ(E_ACCESSDENIED, values->GetUnsignedIntegerValue(WPD_MUSIC_TRACK, &wrongType));
    EXPECT_EQ(S_OK, values->RemoveValue(WPD_MUSIC_TRACK));
    // Removing a key that is already gone answers not found.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), values->RemoveValue(WPD_MUSIC_TRACK));
}

TEST_F(SimulatedPlayerTest, AnObjectAppearsOnlyWhenItsStreamIsCommitted) {
    ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player", folder_.Path(), 10000));
    auto content = OpenContent(L"dev1");
    std::wstring storage = Storage(content.Get());
    {
        CScopedComPtr<IStream> stream;
        // The stream is dropped at the end of the scope without a commit, so neither an object nor
        // used space may remain.
        ASSERT_EQ(S_OK, BeginUpload(content.Get(), storage, L"gone.mp3", 3, &stream));
        ASSERT_EQ(S_OK, stream->Write("abc", 3, nullptr));
        EXPECT_TRUE(Children(content.Get(), storage).empty());
    }
    EXPECT_TRUE(Children(content.Get(), storage).empty());
    EXPECT_EQ(10000u, FreeSpace(content.Get(), storage));

    std::string song(3000, 's');
    std::wstring first = Upload(content.Get(), storage, L"song.mp3", song);
    // The same name twice makes two objects with different ids.
    std::wstring second = Upload(content.Get(), storage, L"song.mp3", "dup");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(2u, Children(content.Get(), storage).size());
    EXPECT_EQ(song, ReadObjectData(content.Get(), first));
    EXPECT_EQ(L"song.mp3", StringOf(content.Get(), first, WPD_OBJECT_NAME));
    FLOAT channels = 0;
    EXPECT_EQ(S_OK, Values(content.Get(), first)->GetFloatValue(WPD_AUDIO_CHANNEL_COUNT, &channels));
    // Both uploads count: 10000 - 3000 - 3 = 6997.
    EXPECT_EQ(10000u - 3003u, FreeSpace(content.Get(), storage));

    EXPECT_EQ(S_OK, Delete(content.Get(), first, PORTABLE_DEVICE_DELETE_NO_RECURSION));
    // Deleting the 3000-byte object gives its space back: 10000 - 3 = 9997.
    EXPECT_EQ(10000u - 3u, FreeSpace(content.Get(), storage));
    EXPECT_EQ(1u, Children(content.Get(), storage).size());
    // Of the three uploads' data only the one object still on the player is kept.
    const std::vector<std::wstring> stored = StoredData();
    // Data was written for three uploads (the dropped one, the deleted one and "dup"); only the
    // data of the object still present remains.
    ASSERT_EQ(1u, stored.size());
    std::string kept;
    ASSERT_TRUE(ReadWholeFile(stored[0], &kept));
    EXPECT_EQ("dup", kept);
}

TEST_F(SimulatedPlayerTest, UploadIntoAParentThatCannotHoldItIsRefusedBeforeAnyData) {
    ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player", folder_.Path(), 10000));
    auto content = OpenContent(L"dev1");
    std::wstring storage = Storage(content.Get());
    std::wstring file = Upload(content.Get(), storage, L"file.bin", "f");
    std::wstring gone = Upload(content.Get(), storage, L"gone.bin", "g");
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(S_OK, Delete(content.Get(), gone, PORTABLE_DEVICE_DELETE_NO_RECURSION));
    // A file, a deleted object, the device object itself and an empty id: none can take a child.
    for (const std::wstring& parent : {file, gone, std::wstring(WPD_DEVICE_OBJECT_ID), std::wstring()}) {
        CScopedComPtr<IStream> stream;
        EXPECT_EQ(E_INVALIDARG, BeginUpload(content.Get(), parent, L"x.bin", 1, &stream)) << parent;
        // The refusal comes before a stream exists, so nothing is handed back.
        EXPECT_EQ(nullptr, stream.Get());
    }
    // Only the "f" file's data is stored: the deleted object's data is gone and the refusals wrote
    // none.
    EXPECT_EQ(1u, StoredData().size());
}

TEST_F(SimulatedPlayerTest, ShortUploadAndFullStorageAreRefused) {
    ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player", folder_.Path(), 100));
    auto content = OpenContent(L"dev1");
    std::wstring storage = Storage(content.Get());
    CScopedComPtr<IStream> stream;
    // 101 bytes exceed the 100-byte capacity, so the upload is refused at its start.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DISK_FULL), BeginUpload(content.Get(), storage, L"big.bin", 101, &stream));

    ASSERT_EQ(S_OK, BeginUpload(content.Get(), storage, L"short.bin", 10, &stream));
    ASSERT_EQ(S_OK, stream->Write("12345", 5, nullptr));
    // Five bytes written against ten declared fail the commit, and no object appears.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_DATA), stream->Commit(STGC_DEFAULT));
    EXPECT_TRUE(Children(content.Get(), storage).empty());

    // With the disk-full fault armed, free space reads 0 and even a one-byte upload fails with
    // disk full.
    standin_.ArmFault(kWpdFaultDiskFull, 1);
    EXPECT_EQ(0u, FreeSpace(content.Get(), storage));
    HRESULT hr = S_OK;
    EXPECT_TRUE(Upload(content.Get(), storage, L"x.bin", "x", &hr).empty());
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DISK_FULL), hr);
}

TEST_F(SimulatedPlayerTest, ArmedFaultsHitTheirCallOnce) {
    ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player", folder_.Path()));
    auto device = Create<IPortableDevice>(CLSID_PortableDevice, IID_IPortableDevice);
    // The number names which call, counted from the arming, the fault hits: here the next Open.
    standin_.ArmFault(kWpdFaultOpen, 1, E_ACCESSDENIED);
    EXPECT_EQ(E_ACCESSDENIED, device->Open(L"dev1", nullptr));
    // An id no attached player has answers not connected.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED), device->Open(L"nobody", nullptr));

    // The open fault was used up, so this open succeeds.
    auto content = OpenContent(L"dev1");
    std::wstring storage = Storage(content.Get());
    // Armed on the second write: the first and third succeed and only the second fails, as the
    // three lines below check.
    standin_.ArmFault(kWpdFaultWrite, 2, E_UNEXPECTED);
    CScopedComPtr<IStream> stream;
    ASSERT_EQ(S_OK, BeginUpload(content.Get(), storage, L"a.bin", 6, &stream));
    EXPECT_EQ(S_OK, stream->Write("abc", 3, nullptr));
    EXPECT_EQ(E_UNEXPECTED, stream->Write("def", 3, nullptr));
    EXPECT_EQ(S_OK, stream->Write("def", 3, nullptr));
    // Drops the six-byte upload without committing it.
    stream.Reset();

    standin_.ArmFault(kWpdFaultCommit, 1, E_FAIL);
    HRESULT hr = S_OK;
    // The commit fault makes the upload fail with E_FAIL, leaving no object.
    EXPECT_TRUE(Upload(content.Get(), storage, L"b.bin", "b", &hr).empty());
    EXPECT_EQ(E_FAIL, hr);
    EXPECT_TRUE(Children(content.Get(), storage).empty());
    std::wstring id = Upload(content.Get(), storage, L"c.bin", "c");
    ASSERT_FALSE(id.empty());

    CScopedComPtr<IPortableDeviceProperties> properties;
    content->Properties(properties.Receive());
    auto rename = Create<IPortableDeviceValues>(CLSID_PortableDeviceValues, IID_IPortableDeviceValues);
    rename->SetStringValue(WPD_OBJECT_ORIGINAL_FILE_NAME, L"renamed.bin");
    standin_.ArmFault(kWpdFaultRename, 1, E_FAIL);
    EXPECT_EQ(E_FAIL, properties->SetValues(id.c_str(), rename.Get(), nullptr));
    // The failed rename leaves the old name in place; the retry below goes through.
    EXPECT_EQ(L"c.bin", StringOf(content.Get(), id, WPD_OBJECT_ORIGINAL_FILE_NAME));
    EXPECT_EQ(S_OK, properties->SetValues(id.c_str(), rename.Get(), nullptr));
    EXPECT_EQ(L"renamed.bin", StringOf(content.Get(), id, WPD_OBJECT_ORIGINAL_FILE_NAME));
}

// A delete the player refuses once keeps the object and the next one goes; from a kept delete on,
// every delete answers done and keeps the object until the fault is disarmed.
TEST_F(SimulatedPlayerTest, ArmedDeleteFaultsKeepTheObject) {
    ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player", folder_.Path()));
    auto content = OpenContent(L"dev1");
    const std::wstring storage = Storage(content.Get());
    const std::wstring refused = Upload(content.Get(), storage, L"refused.bin", "r");
    const std::wstring kept = Upload(content.Get(), storage, L"kept.bin", "k");
    ASSERT_FALSE(refused.empty());
    ASSERT_FALSE(kept.empty());

    standin_.ArmFault(kWpdFaultDeleteRefused, 1, E_ACCESSDENIED);
    // The refused delete keeps the object; the next delete removes it.
    EXPECT_EQ(E_ACCESSDENIED, Delete(content.Get(), refused, PORTABLE_DEVICE_DELETE_NO_RECURSION));
    EXPECT_EQ(L"refused.bin", StringOf(content.Get(), refused, WPD_OBJECT_ORIGINAL_FILE_NAME));
    EXPECT_EQ(S_OK, Delete(content.Get(), refused, PORTABLE_DEVICE_DELETE_NO_RECURSION));
    EXPECT_EQ(std::vector<std::wstring>{kept}, Children(content.Get(), storage));

    // Armed on the second delete: the first (of gone) still removes its object, and from the
    // second on each delete answers S_OK but keeps it.
    standin_.ArmFault(kWpdFaultDeleteKept, 2);
    const std::wstring gone = Upload(content.Get(), storage, L"gone.bin", "g");
    EXPECT_EQ(S_OK, Delete(content.Get(), gone, PORTABLE_DEVICE_DELETE_NO_RECURSION)) << "the first delete is done";
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(S_OK, Delete(content.Get(), kept, PORTABLE_DEVICE_DELETE_NO_RECURSION));
        EXPECT_EQ(std::vector<std::wstring>{kept}, Children(content.Get(), storage)) << "answered done, kept";
    }
    // Zero disarms the fault, and the delete after it goes through.
    standin_.ArmFault(kWpdFaultDeleteKept, 0);
    EXPECT_EQ(S_OK, Delete(content.Get(), kept, PORTABLE_DEVICE_DELETE_NO_RECURSION));
    EXPECT_TRUE(Children(content.Get(), storage).empty());
}

// From the armed delete on, a read of an object a delete named answers the armed failure, kept or
// gone, and other objects answer as ever; disarmed, the player answers for what it holds.
TEST_F(SimulatedPlayerTest, AnArmedLookAfterDeleteAnswersTheFailureForDeletedObjects) {
    ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player", folder_.Path()));
    auto content = OpenContent(L"dev1");
    CScopedComPtr<IPortableDeviceProperties> properties;
    ASSERT_EQ(S_OK, content->Properties(properties.Receive()));
    const std::wstring storage = Storage(content.Get());
    const std::wstring before = Upload(content.Get(), storage, L"before.bin", "b");
    const std::wstring kept = Upload(content.Get(), storage, L"kept.bin", "k");
    const std::wstring gone = Upload(content.Get(), storage, L"gone.bin", "g");
    const std::wstring other = Upload(content.Get(), storage, L"other.bin", "o");
    auto read = [&](const std::wstring& id) {
        CScopedComPtr<IPortableDeviceValues> values;
        return properties->GetValues(id.c_str(), nullptr, values.Receive());
    };
    const HRESULT busy = HRESULT_FROM_WIN32(ERROR_BUSY);

    // Armed on the second delete from here: deleting before is the first and is not affected, so
    // reading it answers not found.
    standin_.ArmFault(kWpdFaultLookAfterDelete, 2, busy);
    EXPECT_EQ(S_OK, Delete(content.Get(), before, PORTABLE_DEVICE_DELETE_NO_RECURSION));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), read(before)) << "deleted before the armed one";
    // Kept is deleted with the keep fault armed once, so it stays on the player.
    standin_.ArmFault(kWpdFaultDeleteKept, 1);
    EXPECT_EQ(S_OK, Delete(content.Get(), kept, PORTABLE_DEVICE_DELETE_NO_RECURSION));
    standin_.ArmFault(kWpdFaultDeleteKept, 0);
    EXPECT_EQ(S_OK, Delete(content.Get(), gone, PORTABLE_DEVICE_DELETE_NO_RECURSION));
    EXPECT_EQ(busy, read(kept));
    EXPECT_EQ(busy, read(gone));
    // An object no delete named answers as usual.
    EXPECT_TRUE(SUCCEEDED(read(other)));
    // Kept is still listed even though reading it answers busy; gone is not listed.
    EXPECT_EQ((std::vector<std::wstring>{kept, other}), Children(content.Get(), storage));

    standin_.ArmFault(kWpdFaultLookAfterDelete, 0);
    // Disarmed, the kept object reads again while the removed one answers not found.
    EXPECT_TRUE(SUCCEEDED(read(kept)));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), read(gone));
}

TEST_F(SimulatedPlayerTest, FoldersDeleteOnlyEmptyUnlessRecursive) {
    ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player", folder_.Path()));
    auto content = OpenContent(L"dev1");
    std::wstring storage = Storage(content.Get());
    auto values = Create<IPortableDeviceValues>(CLSID_PortableDeviceValues, IID_IPortableDeviceValues);
    values->SetStringValue(WPD_OBJECT_PARENT_ID, storage.c_str());
    values->SetStringValue(WPD_OBJECT_ORIGINAL_FILE_NAME, L"MUSIC");
    values->SetGuidValue(WPD_OBJECT_CONTENT_TYPE, WPD_CONTENT_TYPE_FOLDER);
    LPWSTR created = nullptr;
    ASSERT_EQ(S_OK, content->CreateObjectWithPropertiesOnly(values.Get(), &created));
    std::wstring folder = TakeString(created);
    ASSERT_FALSE(Upload(content.Get(), folder, L"a.mp3", "a").empty());

    // A folder with a child is refused without recursion and removed, child and all, with it.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DIR_NOT_EMPTY), Delete(content.Get(), folder, PORTABLE_DEVICE_DELETE_NO_RECURSION));
    EXPECT_EQ(S_OK, Delete(content.Get(), folder, PORTABLE_DEVICE_DELETE_WITH_RECURSION));
    EXPECT_TRUE(Children(content.Get(), storage).empty());
    // A second delete of the removed folder answers not found.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), Delete(content.Get(), folder, PORTABLE_DEVICE_DELETE_NO_RECURSION));
    // A storage cannot be deleted even recursively.
    EXPECT_EQ(E_ACCESSDENIED, Delete(content.Get(), storage, PORTABLE_DEVICE_DELETE_WITH_RECURSION));
}

TEST_F(SimulatedPlayerTest, DetachedPlayerAnswersNotConnectedAndComesBackWithItsContent) {
    ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player", folder_.Path()));
    auto content = OpenContent(L"dev1");
    std::wstring storage = Storage(content.Get());
    ASSERT_FALSE(Upload(content.Get(), storage, L"kept.mp3", "kept").empty());
    ASSERT_EQ(S_OK, standin_.Detach(L"dev1"));
    CScopedComPtr<IEnumPortableDeviceObjectIDs> objects;
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED),
              content->EnumObjects(0, storage.c_str(), nullptr, objects.Receive()));
    ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player", folder_.Path()));
    // After the player is attached again, the same content object lists the stored upload without
    // being opened anew.
    EXPECT_EQ(1u, Children(content.Get(), storage).size());
}

TEST_F(SimulatedPlayerTest, WhatWasPutOnThePlayerIsOnItInTheNextSessions) {
    // A file already in the folder before the first session; it becomes the one top-level object,
    // "Music".
    ASSERT_TRUE(folder_.WriteFile(L"Music\\own.mp3", "own"));
    ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player", folder_.Path(), 10000));
    uint64_t free = 0;
    {
        auto content = OpenContent(L"dev1");
        const std::wstring storage = Storage(content.Get());
        const std::vector<std::wstring> top = Children(content.Get(), storage);
        ASSERT_EQ(1u, top.size());
        // A folder made inside the folder's own Music directory, holding a new upload.
        const std::wstring album = MakeFolder(content.Get(), top[0], L"Album");
        ASSERT_FALSE(Upload(content.Get(), album, L"song.mp3", "song").empty());
        const std::wstring gone = Upload(content.Get(), storage, L"gone.mp3", "gone");
        const std::wstring renamed = Upload(content.Get(), storage, L"old.mp3", "renamed");
        // Gone is removed and old.mp3 renamed, so the next sessions must show neither the deleted
        // object nor the old name.
        ASSERT_EQ(S_OK, Delete(content.Get(), gone, PORTABLE_DEVICE_DELETE_NO_RECURSION));
        ASSERT_TRUE(SetString(content.Get(), renamed, WPD_OBJECT_ORIGINAL_FILE_NAME, L"new.mp3").Get());
        free = FreeSpace(content.Get(), storage);
        device_.Reset();
    }
    // Already in sorted order, so it can be compared with the sorted tree.
    const std::vector<std::wstring> expected = {L"Music\\", L"Music\\Album\\", L"Music\\Album\\song.mp3=song",
                                                L"Music\\own.mp3=own", L"new.mp3=renamed"};
    // Each session starts as another process would: the player is read again from its folder.
    for (const char* session : {"second session", "third session"}) {
        SCOPED_TRACE(session);
        standin_.Reset();
        ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player", folder_.Path(), 10000));
        auto content = OpenContent(L"dev1");
        const std::wstring storage = Storage(content.Get());
        std::vector<std::wstring> tree;
        Describe(content.Get(), storage, L"", &tree);
        std::sort(tree.begin(), tree.end());
        EXPECT_EQ(expected, tree);
        // Free space, deleted object included, must match what the first session left.
        EXPECT_EQ(free, FreeSpace(content.Get(), storage));
        device_.Reset();
    }
    // A new upload keeps clear of the data of earlier sessions.
    auto content = OpenContent(L"dev1");
    // Opened on the player attached in the third session.
    const std::wstring storage = Storage(content.Get());
    const std::wstring next = Upload(content.Get(), storage, L"next.mp3", "next");
    ASSERT_FALSE(next.empty());
    FLOAT channels = 0;
    EXPECT_EQ(S_OK, Values(content.Get(), next)->GetFloatValue(WPD_AUDIO_CHANNEL_COUNT, &channels));
    std::vector<std::wstring> tree;
    Describe(content.Get(), storage, L"", &tree);
    std::sort(tree.begin(), tree.end());
    std::vector<std::wstring> withNext = expected;
    withNext.push_back(L"next.mp3=next");
    std::sort(withNext.begin(), withNext.end());
    EXPECT_EQ(withNext, tree);
    // Three data files remain: song, the renamed upload and next; own.mp3 was never an upload, and
    // gone's data was removed.
    EXPECT_EQ(3u, StoredData().size());
}

// Every object, the folder's own files and what the player was given alike, keeps its persistent
// id from one session to the next while its object id may change; the id is the player's own,
// and a persistent id no object carries gives an empty object id.
TEST_F(SimulatedPlayerTest, PersistentIdsOutlastTheSessionsObjectIds) {
    ASSERT_TRUE(folder_.WriteFile(L"Music\\own.mp3", "own"));
    ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player", folder_.Path(), 10000));
    // Filled below with each object's original file name under its persistent id.
    std::map<std::wstring, std::wstring> earlier;  // persistent id to the object's data
    std::wstring givenId;
    {
        auto content = OpenContent(L"dev1");
        const std::wstring storage = Storage(content.Get());
        // At this point the Music folder is the only top-level object.
        const std::wstring music = Children(content.Get(), storage).front();
        // An object made and deleted first, so that the next session numbers the rest anew.
        ASSERT_EQ(S_OK, Delete(content.Get(), Upload(content.Get(), storage, L"gone.mp3", "gone"),
                               PORTABLE_DEVICE_DELETE_NO_RECURSION));
        givenId = Upload(content.Get(), music, L"song.mp3", "song");
        // The Music folder holds own.mp3 and the uploaded song, giving the two ids checked below.
        for (const std::wstring& id : Children(content.Get(), music)) {
            const std::wstring persistent = StringOf(content.Get(), id, WPD_OBJECT_PERSISTENT_UNIQUE_ID);
            ASSERT_FALSE(persistent.empty());
            // Keyed by persistent id, so two objects sharing an id would leave fewer than two
            // entries.
            earlier[persistent] = StringOf(content.Get(), id, WPD_OBJECT_ORIGINAL_FILE_NAME);
        }
        ASSERT_EQ(2u, earlier.size()) << "each object its own persistent id";

        const CScopedComPtr<IPortableDeviceValues> results =
            SetString(content.Get(), givenId, WPD_OBJECT_PERSISTENT_UNIQUE_ID, L"mine");
        ASSERT_TRUE(results.Get());
        HRESULT refused = S_OK;
        // SetValues answers S_OK, but the per-key result shows the persistent id itself was
        // refused.
        ASSERT_EQ(S_OK, results->GetErrorValue(WPD_OBJECT_PERSISTENT_UNIQUE_ID, &refused));
        EXPECT_EQ(E_ACCESSDENIED, refused);
        device_.Reset();
    }
    // A fresh session that reads the player again from its folder.
    standin_.Reset();
    ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player", folder_.Path(), 10000));
    auto content = OpenContent(L"dev1");
    std::vector<std::wstring> wanted;
    for (const auto& object : earlier) wanted.push_back(object.first);
    // An id no object carries, placed last so the loop below knows where to expect the empty
    // object id.
    wanted.push_back(L"{00000000-0000-0000-0000-000000000000}");
    auto uniqueIds = Create<IPortableDevicePropVariantCollection>(CLSID_PortableDevicePropVariantCollection,
                                                                  IID_IPortableDevicePropVariantCollection);
    for (const std::wstring& persistent : wanted) {
        PROPVARIANT value;
        PropVariantInit(&value);
        value.vt = VT_LPWSTR;
        value.pwszVal = const_cast<LPWSTR>(persistent.c_str());
        ASSERT_EQ(S_OK, uniqueIds->Add(&value));
    }
    CScopedComPtr<IPortableDevicePropVariantCollection> objectIds;
    ASSERT_EQ(S_OK, content->GetObjectIDsFromPersistentUniqueIDs(uniqueIds.Get(), objectIds.Receive()));
    DWORD count = 0;
    ASSERT_EQ(S_OK, objectIds->GetCount(&count));
    // One object id comes back for each persistent id asked for, in the same order.
    ASSERT_EQ(wanted.size(), count);
    for (DWORD i = 0; i < count; ++i) {
        SCOPED_TRACE(testing::PrintToString(wanted[i]));
        PROPVARIANT id;
        PropVariantInit(&id);
        ASSERT_EQ(S_OK, objectIds->GetAt(i, &id));
        ASSERT_EQ(VT_LPWSTR, id.vt);
        const std::wstring objectId = id.pwszVal;
        PropVariantClear(&id);
        // The last entry is the one no object carries.
        if (i + 1 == count) {
            EXPECT_TRUE(objectId.empty());
            continue;
        }
        EXPECT_EQ(earlier[wanted[i]], StringOf(content.Get(), objectId, WPD_OBJECT_ORIGINAL_FILE_NAME));
        EXPECT_EQ(wanted[i], StringOf(content.Get(), objectId, WPD_OBJECT_PERSISTENT_UNIQUE_ID));
        // The earlier session's id for the song no longer names it.
        if (earlier[wanted[i]] == L"song.mp3") {
            EXPECT_NE(givenId, objectId) << "the object ids of the earlier session no longer hold";
        }
    }
}

}  // namespace

namespace {

// Builds a vendor-operation command asking for three bytes; later phases pass the transfer context
// returned by the first. SendCommand itself must answer S_OK, and the operation's own result
// travels in the results.
CScopedComPtr<IPortableDeviceValues> VendorCommand(IPortableDevice* device, DWORD commandId,
                                                   const wchar_t* context = nullptr) {
    CScopedComPtr<IPortableDeviceValues> parameters;
    CoCreateInstance(CLSID_PortableDeviceValues, nullptr, CLSCTX_INPROC_SERVER, IID_IPortableDeviceValues,
                     reinterpret_cast<void**>(parameters.Receive()));
    parameters->SetGuidValue(WPD_PROPERTY_COMMON_COMMAND_CATEGORY, WPD_CATEGORY_MTP_EXT_VENDOR_OPERATIONS);
    parameters->SetUnsignedIntegerValue(WPD_PROPERTY_COMMON_COMMAND_ID, commandId);
    parameters->SetUnsignedIntegerValue(WPD_PROPERTY_MTP_EXT_OPERATION_CODE, 0x9401);
    parameters->SetUnsignedIntegerValue(WPD_PROPERTY_MTP_EXT_TRANSFER_NUM_BYTES_TO_READ, 3);
    if (context) parameters->SetStringValue(WPD_PROPERTY_MTP_EXT_TRANSFER_CONTEXT, context);
    CScopedComPtr<IPortableDeviceValues> results;
    EXPECT_EQ(S_OK, device->SendCommand(0, parameters.Get(), results.Receive()));
    return results;
}

// Starts at E_UNEXPECTED, so a null results object reads as a failure.
HRESULT Outcome(IPortableDeviceValues* results) {
    HRESULT outcome = E_UNEXPECTED;
    if (results) results->GetErrorValue(WPD_PROPERTY_COMMON_HRESULT, &outcome);
    return outcome;
}

}  // namespace

TEST_F(SimulatedPlayerTest, VendorOperationRunsItsDataPhaseAndIsRecorded) {
    ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player", folder_.Path()));
    // Sets the player's vendor description, the operations it offers, five bytes of data for the
    // operation and the response code it ends with.
    ASSERT_EQ(S_OK, standin_.SetVendor(L"dev1", L"example.com: 1.0", {0x9401}, {1, 2, 3, 4, 5}, 0x2001));
    OpenContent(L"dev1");
    CScopedComPtr<IPortableDeviceValues> started =
        VendorCommand(device_.Get(), WPD_COMMAND_ID_MTP_EXT_EXECUTE_COMMAND_WITH_DATA_TO_READ);
    ASSERT_EQ(S_OK, Outcome(started.Get()));
    ULONGLONG total = 0;
    started->GetUnsignedLargeIntegerValue(WPD_PROPERTY_MTP_EXT_TRANSFER_TOTAL_DATA_SIZE, &total);
    // The total is all five bytes, though each read asks for three.
    EXPECT_EQ(5u, total);
    LPWSTR context = nullptr;
    ASSERT_EQ(S_OK, started->GetStringValue(WPD_PROPERTY_MTP_EXT_TRANSFER_CONTEXT, &context));
    const std::wstring transfer = TakeString(context);

    // A context the player never handed out is refused.
    EXPECT_EQ(E_INVALIDARG, Outcome(VendorCommand(device_.Get(), WPD_COMMAND_ID_MTP_EXT_READ_DATA, L"other").Get()));
    CScopedComPtr<IPortableDeviceValues> read =
        VendorCommand(device_.Get(), WPD_COMMAND_ID_MTP_EXT_READ_DATA, transfer.c_str());
    BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(S_OK, read->GetBufferValue(WPD_PROPERTY_MTP_EXT_TRANSFER_DATA, &data, &size));
    // The first read gives the three bytes the command asked for.
    EXPECT_EQ(std::vector<BYTE>({1, 2, 3}), std::vector<BYTE>(data, data + size));
    CoTaskMemFree(data);
    CScopedComPtr<IPortableDeviceValues> ended =
        VendorCommand(device_.Get(), WPD_COMMAND_ID_MTP_EXT_END_DATA_TRANSFER, transfer.c_str());
    ULONG response = 0;
    EXPECT_EQ(S_OK, ended->GetUnsignedIntegerValue(WPD_PROPERTY_MTP_EXT_RESPONSE_CODE, &response));
    // The end of the transfer brings back the response code set on the player.
    EXPECT_EQ(0x2001u, response);
    // The transfer is over: its context no longer reads.
    EXPECT_EQ(E_INVALIDARG,
              Outcome(VendorCommand(device_.Get(), WPD_COMMAND_ID_MTP_EXT_READ_DATA, transfer.c_str()).Get()));

    const auto operations = standin_.Operations(L"dev1");
    // The player keeps a record of each operation run; the first value recorded is its operation
    // code.
    ASSERT_EQ(1u, operations.size());
    EXPECT_EQ(0x9401u, operations[0][0]);
}

TEST_F(SimulatedPlayerTest, OnlyVendorCommandsOfAnOpenDeviceAreAnswered) {
    ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player", folder_.Path()));
    CScopedComPtr<IPortableDevice> device = Create<IPortableDevice>(CLSID_PortableDevice, IID_IPortableDevice);
    CScopedComPtr<IPortableDeviceValues> parameters =
        Create<IPortableDeviceValues>(CLSID_PortableDeviceValues, IID_IPortableDeviceValues);
    CScopedComPtr<IPortableDeviceValues> results;
    // A device not yet opened refuses every command.
    EXPECT_EQ(E_WPD_DEVICE_NOT_OPEN, device->SendCommand(0, parameters.Get(), results.Receive()));
    ASSERT_EQ(S_OK, device->Open(L"dev1", parameters.Get()));
    parameters->SetGuidValue(WPD_PROPERTY_COMMON_COMMAND_CATEGORY, WPD_CONTENT_TYPE_FOLDER);
    parameters->SetUnsignedIntegerValue(WPD_PROPERTY_COMMON_COMMAND_ID, 2);
    // A command category other than the vendor operations is not implemented; the content-type
    // value serves only as some other category.
    EXPECT_EQ(E_NOTIMPL, device->SendCommand(0, parameters.Get(), results.Receive()));
}

// A demo prefix describes its players in the registry; programs that no test drives see them.
TEST_F(SimulatedPlayerTest, PlayersDescribedInTheRegistryAttachWithTheManager) {
    folder_.WriteFile(L"MUSIC\\a.mp3", std::string(10, 'a'));
    const std::wstring presetKey = std::wstring(L"Software\\Quillbay\\Standins\\WpdPlayers");
    struct Preset {
        const wchar_t* subKey;
        const wchar_t* deviceId;
        std::wstring folder;
    } kPresets[] = {
        {L"demo", L"\\\\?\\usb#demo-player", folder_.Path()},
        {L"no-folder", L"\\\\?\\usb#no-folder", L""},  // refused: nothing to show
    };
    for (const Preset& preset : kPresets) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, (presetKey + L"\\" + preset.subKey).c_str(), 0,
                                                 nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
        RegSetValueExW(key, L"DeviceId", 0, REG_SZ, reinterpret_cast<const BYTE*>(preset.deviceId),
                       static_cast<DWORD>((wcslen(preset.deviceId) + 1) * sizeof(wchar_t)));
        RegSetValueExW(key, L"Folder", 0, REG_SZ, reinterpret_cast<const BYTE*>(preset.folder.c_str()),
                       static_cast<DWORD>((preset.folder.size() + 1) * sizeof(wchar_t)));
        // The friendly name is stored as a four-byte REG_DWORD, not a string.
        RegSetValueExW(key, L"FriendlyName", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&kPresets), 4);
        RegCloseKey(key);
    }
    auto manager = Create<IPortableDeviceManager>(CLSID_PortableDeviceManager, IID_IPortableDeviceManager);
    // The key is deleted after the manager was created and before the listing, so the test expects
    // the presets to have been taken up at creation.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Quillbay\\Standins");
    DWORD count = 0;
    ASSERT_EQ(S_OK, manager->GetDevices(nullptr, &count));
    ASSERT_EQ(1u, count);
    LPWSTR ids[1] = {};
    ASSERT_EQ(S_OK, manager->GetDevices(ids, &count));
    EXPECT_EQ(L"\\\\?\\usb#demo-player", TakeString(ids[0]));
    // A value of the wrong type falls back to the subkey's name.
    wchar_t name[32];
    DWORD length = 32;
    ASSERT_EQ(S_OK, manager->GetDeviceFriendlyName(L"\\\\?\\usb#demo-player", name, &length));
    // The value of the wrong type leaves the subkey's name as the friendly name.
    EXPECT_STREQ(L"demo", name);
    auto content = OpenContent(L"\\\\?\\usb#demo-player");
    // The device object's id written as a literal; the preset player shows its storage below it.
    EXPECT_FALSE(Children(content.Get(), L"DEVICE").empty());
}

// A held call holds only itself unless holds are to hold the player: then every other call to that
// player waits until the held one has returned, as a real driver's calls do, while another player
// goes on answering.
TEST_F(SimulatedPlayerTest, AHeldCallHoldsItsPlayerOnlyWhenAskedTo) {
    // Long enough that a call waiting for the hold stands out against one that does not.
    const DWORD kHoldMs = 5000;
    CScratchFolder other;
    ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player", folder_.Path()));
    ASSERT_EQ(S_OK, standin_.Attach(L"dev2", L"Other player", other.Path()));
    for (const bool holdsPlayer : {false, true}) {
        SCOPED_TRACE(holdsPlayer ? "holds hold the player" : "holds hold the call");
        standin_.StallHoldsPlayer(holdsPlayer);
        // The next listing call on the player is held for kHoldMs.
        standin_.Stall(kWpdStallList, 1, kHoldMs);
        const LONG held = standin_.HeldCalls();
        CScopedHandle returned(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        HeldListing listing{L"dev1", returned.Get()};
        CScopedHandle thread(CreateThread(nullptr, 0, &ListStorages, &listing, 0, nullptr));
        ASSERT_TRUE(thread.IsValid());
        // Waits up to about 30 seconds for the listing thread to reach the hold.
        for (int i = 0; i < 3000 && standin_.HeldCalls() == held; ++i) Sleep(10);
        ASSERT_GT(standin_.HeldCalls(), held) << "the listing was never held";

        CScopedComPtr<IPortableDevice> otherDevice = Create<IPortableDevice>(CLSID_PortableDevice, IID_IPortableDevice);
        ASSERT_EQ(S_OK, otherDevice->Open(L"dev2", nullptr));
        CScopedComPtr<IPortableDeviceContent> otherContent;
        ASSERT_EQ(S_OK, otherDevice->Content(otherContent.Receive()));
        EXPECT_FALSE(Storage(otherContent.Get()).empty());
        // The other player answered while the listing was still held.
        EXPECT_NE(WAIT_OBJECT_0, WaitForSingleObject(returned.Get(), 0)) << "another player waited for the hold";

        CScopedComPtr<IPortableDevice> device = Create<IPortableDevice>(CLSID_PortableDevice, IID_IPortableDevice);
        ASSERT_EQ(S_OK, device->Open(L"dev1", nullptr));
        CScopedComPtr<IPortableDeviceContent> content;
        ASSERT_EQ(S_OK, device->Content(content.Receive()));
        // When holds hold the player, this listing waits until the held one returns; otherwise it
        // answers at once while the other is still held.
        EXPECT_FALSE(Storage(content.Get()).empty());
        // The held call lets go of its player as it returns, so the call that waited for it may
        // come back a moment before the held one's caller has seen it: a short grace, far below
        // the hold.
        const DWORD graceMs = holdsPlayer ? 2000 : 0;
        // In the first mode the held listing must still be out; in the second it must have
        // returned within the grace.
        EXPECT_EQ(holdsPlayer, WaitForSingleObject(returned.Get(), graceMs) == WAIT_OBJECT_0)
            << "the held player's other calls returned " << (holdsPlayer ? "before" : "after") << " the held one";
        // The listing thread must end before the next round arms another stall.
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.Get(), 60000));
    }
}
