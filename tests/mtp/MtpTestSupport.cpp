#include "tests/mtp/MtpTestSupport.h"

#include <algorithm>
#include <vector>

namespace {

void WalkObjects(IPortableDeviceContent* content, IPortableDeviceProperties* properties, const std::wstring& parent,
                 const std::wstring& prefix, std::map<std::wstring, ULONGLONG>* found) {
    CScopedComPtr<IEnumPortableDeviceObjectIDs> objects;
    // A parent whose children cannot be enumerated adds nothing for that branch; the walk
    // elsewhere goes on.
    if (FAILED(content->EnumObjects(0, parent.c_str(), nullptr, objects.Receive()))) return;
    LPWSTR id = nullptr;
    ULONG fetched = 0;
    // Fetches one id at a time; the loop ends when Next stops returning S_OK or returns no id.
    while (objects->Next(1, &id, &fetched) == S_OK && fetched == 1) {
        // The id is copied before CoTaskMemFree releases the enumerator's buffer.
        const std::wstring child = id;
        CoTaskMemFree(id);
        CScopedComPtr<IPortableDeviceValues> values;
        // An object whose properties cannot be read is skipped together with everything below it.
        if (FAILED(properties->GetValues(child.c_str(), nullptr, values.Receive()))) continue;
        LPWSTR name = nullptr;
        // The original file name is preferred; the object name is used only for objects that lack
        // one. If both reads fail, the object and its subtree are skipped.
        if (FAILED(values->GetStringValue(WPD_OBJECT_ORIGINAL_FILE_NAME, &name)) &&
            FAILED(values->GetStringValue(WPD_OBJECT_NAME, &name))) {
            continue;
        }
        const std::wstring path = prefix + name;
        CoTaskMemFree(name);
        ULONGLONG size = 0;
        // The result is ignored, so an object without a size property records 0.
        values->GetUnsignedLargeIntegerValue(WPD_OBJECT_SIZE, &size);
        (*found)[path] = size;
        WalkObjects(content, properties, child, path + L"\\", found);
    }
}
}  // namespace

// Uses its own connection, so reader_ and its chosen device are not touched. The || chain stops at
// the first failing step, adds a non-fatal test failure and returns an empty map.
std::map<std::wstring, ULONGLONG> PlayerObjects(const std::wstring& deviceId) {
    std::map<std::wstring, ULONGLONG> found;
    CScopedComPtr<IPortableDevice> device;
    CScopedComPtr<IPortableDeviceContent> content;
    CScopedComPtr<IPortableDeviceProperties> properties;
    if (FAILED(CoCreateInstance(CLSID_PortableDevice, nullptr, CLSCTX_INPROC_SERVER, IID_IPortableDevice,
                                reinterpret_cast<void**>(device.Receive()))) ||
        FAILED(device->Open(deviceId.c_str(), nullptr)) || FAILED(device->Content(content.Receive())) ||
        FAILED(content->Properties(properties.Receive()))) {
        ADD_FAILURE() << "cannot read the player " << testing::PrintToString(deviceId);
        return found;
    }
    // Starts at the device object with an empty prefix, so top-level paths have no leading
    // backslash.
    WalkObjects(content.Get(), properties.Get(), WPD_DEVICE_OBJECT_ID, L"", &found);
    device->Close();
    return found;
}


// A fatal assertion here returns from SetUp early, and the test body is then skipped.
void MtpControllerTest::SetUp() {
    ASSERT_TRUE(SUCCEEDED(controller_.InitializeCom()));
    ASSERT_EQ(S_OK, standin_.Install());
    controller_.SetListener(&listener_);
    controller_.SetLocalDataFolder(data_.Path());
}

// reader_ is released while COM is still initialized; UninitializeCom comes last.
void MtpControllerTest::TearDown() {
    reader_.Reset();
    controller_.UninitializeCom();
}

// Each attached player gets a scratch folder, kept in players_ for the fixture's life. The
// capability file is written before Attach so it is already there when the player appears.
std::wstring MtpControllerTest::AttachPlayer(const std::wstring& id, uint64_t capacity) {
    players_.push_back(std::make_unique<CScratchFolder>());
    players_.back()->WriteFile(L"capability_00.xml", capability_);
    EXPECT_EQ(S_OK, standin_.Attach(id, L"Player " + id, players_.back()->Path(), capacity));
    return players_.back()->Path();
}

// Writes the bytes to a source file named `name` in sources_. Calling this twice with the same
// name overwrites that source, so a first content must be written to the player before the second
// Song call.
std::unique_ptr<CTNContent> MtpControllerTest::Song(const std::wstring& name, const std::string& bytes) {
    auto content = std::make_unique<CTNContent>(0, CTNContent::kSong);
    sources_.WriteFile(name, bytes);
    content->sourcePath = sources_.Join(name);
    content->relativePath = L"MUSIC\\" + name;
    content->fileType = 0;
    return content;
}

std::unique_ptr<CTNContent> MtpControllerTest::WriteSongToReplace(CMTPDeviceController& controller,
                                                                  const std::wstring& name, const std::string& previous,
                                                                  const std::string& whole) {
    const std::wstring path = L"MUSIC\\" + name;
    auto original = Song(name, previous);
    EXPECT_EQ(S_OK, controller.WriteContent(path, original.get()));
    auto replacement = Song(name, whole);
    replacement->replaceExisting = 1;
    // Empty when the controller cannot find the first write's object.
    replacement->deviceObjectId = ObjectAt(path);
    return replacement;
}

std::wstring MtpControllerTest::LeaveReplacementCopy() {
    std::wstring music, previousId;
    // The replacement is expected to fail once the player is pulled at its third change; only the
    // MUSIC id is returned.
    EXPECT_NE(S_OK, ReplaceWithPull(controller_, L"song.mp3", 3, "previous", "whole new", &music, &previousId));
    return music;
}

HRESULT MtpControllerTest::ReplaceWithPull(CMTPDeviceController& controller, const std::wstring& name, LONG pullAt,
                                           const std::string& previous, const std::string& whole,
                                           std::wstring* folderId, std::wstring* previousId) {
    const std::wstring path = L"MUSIC\\" + name;
    auto original = Song(name, previous);
    EXPECT_EQ(S_OK, controller.WriteContent(path, original.get()));
    EXPECT_TRUE(controller.FileExists(L"MUSIC", folderId));
    EXPECT_TRUE(controller.FileExists(path, previousId));
    auto replacement = Song(name, whole);
    replacement->replaceExisting = 1;
    // The fault is disarmed again with 0 right after the write, so later writes in the test run
    // unfaulted.
    standin_.ArmFault(kWpdFaultPull, pullAt);
    const HRESULT written = controller.WriteContent(path, replacement.get());
    standin_.ArmFault(kWpdFaultPull, 0);
    // The controller must now find no player.
    EXPECT_EQ(0, controller.FindDevice());
    return written;
}

// Opens reader_ lazily, on readerDevice_ when that is set and otherwise on the controller's chosen
// device. Any failure yields an empty pointer and is not reported.
CScopedComPtr<IPortableDeviceValues> MtpControllerTest::Properties(const std::wstring& objectId) {
    if (!reader_.Get()) {
        CoCreateInstance(CLSID_PortableDevice, nullptr, CLSCTX_INPROC_SERVER, IID_IPortableDevice,
                         reinterpret_cast<void**>(reader_.Receive()));
        reader_->Open((readerDevice_.empty() ? controller_.GetDeviceId() : readerDevice_).c_str(), nullptr);
    }
    CScopedComPtr<IPortableDeviceContent> content;
    CScopedComPtr<IPortableDeviceProperties> properties;
    CScopedComPtr<IPortableDeviceValues> values;
    reader_->Content(content.Receive());
    if (content.Get()) content->Properties(properties.Receive());
    if (properties.Get()) properties->GetValues(objectId.c_str(), nullptr, values.Receive());
    return values;
}

std::wstring MtpControllerTest::Text(const std::wstring& objectId, REFPROPERTYKEY key) {
    CScopedComPtr<IPortableDeviceValues> values = Properties(objectId);
    LPWSTR text = nullptr;
    if (!values.Get() || FAILED(values->GetStringValue(key, &text))) return L"<none>";
    std::wstring result = text;
    CoTaskMemFree(text);
    return result;
}

std::string MtpControllerTest::Data(const std::wstring& objectId) {
    Properties(objectId);
    CScopedComPtr<IPortableDeviceContent> content;
    reader_->Content(content.Receive());
    return content.Get() ? ReadObjectData(content.Get(), objectId) : "<unreadable>";
}

std::vector<std::wstring> MtpControllerTest::Children(const std::wstring& objectId) {
    Properties(objectId);
    std::vector<std::wstring> ids;
    CScopedComPtr<IPortableDeviceContent> content;
    CScopedComPtr<IEnumPortableDeviceObjectIDs> objects;
    reader_->Content(content.Receive());
    if (FAILED(content->EnumObjects(0, objectId.c_str(), nullptr, objects.Receive()))) return ids;
    LPWSTR id = nullptr;
    ULONG fetched = 0;
    while (objects->Next(1, &id, &fetched) == S_OK && fetched == 1) {
        ids.push_back(id);
        CoTaskMemFree(id);
    }
    return ids;
}

std::vector<std::pair<std::wstring, std::string>> MtpControllerTest::Contents(const std::wstring& folderId) {
    // Drops the connection so the reads below go through a fresh one and reflect the player as it
    // is now. The pairs sort by name, then by data.
    reader_.Reset();
    std::vector<std::pair<std::wstring, std::string>> found;
    for (const std::wstring& id : Children(folderId)) found.emplace_back(Text(id, WPD_OBJECT_ORIGINAL_FILE_NAME), Data(id));
    std::sort(found.begin(), found.end());
    return found;
}

std::wstring MtpControllerTest::ObjectAt(const std::wstring& relativePath) {
    std::wstring id;
    return controller_.FileExists(relativePath, &id) ? id : std::wstring();
}

HRESULT MtpControllerTest::DeleteElsewhere(const std::wstring& objectId) {
    Properties(objectId);
    CScopedComPtr<IPortableDeviceContent> content;
    CScopedComPtr<IPortableDevicePropVariantCollection> ids;
    reader_->Content(content.Receive());
    HRESULT hr = CoCreateInstance(CLSID_PortableDevicePropVariantCollection, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IPortableDevicePropVariantCollection, reinterpret_cast<void**>(ids.Receive()));
    if (FAILED(hr)) return hr;
    PROPVARIANT id;
    PropVariantInit(&id);
    id.vt = VT_LPWSTR;
    // The variant borrows objectId's buffer and is never cleared here.
    id.pwszVal = const_cast<LPWSTR>(objectId.c_str());
    hr = ids->Add(&id);
    // The recursion flag deletes the object together with everything below it.
    return SUCCEEDED(hr) ? content->Delete(PORTABLE_DEVICE_DELETE_WITH_RECURSION, ids.Get(), nullptr) : hr;
}

HRESULT MtpControllerTest::RenameElsewhere(const std::wstring& objectId, const std::wstring& name) {
    Properties(objectId);
    CScopedComPtr<IPortableDeviceContent> content;
    CScopedComPtr<IPortableDeviceProperties> properties;
    CScopedComPtr<IPortableDeviceValues> values;
    CScopedComPtr<IPortableDeviceValues> results;
    reader_->Content(content.Receive());
    // Each step runs only if the one before succeeded, so the first failure is returned.
    // Per-property results are not inspected.
    HRESULT hr = content.Get() ? content->Properties(properties.Receive()) : E_FAIL;
    if (SUCCEEDED(hr)) {
        hr = CoCreateInstance(CLSID_PortableDeviceValues, nullptr, CLSCTX_INPROC_SERVER, IID_IPortableDeviceValues,
                              reinterpret_cast<void**>(values.Receive()));
    }
    if (SUCCEEDED(hr)) hr = values->SetStringValue(WPD_OBJECT_ORIGINAL_FILE_NAME, name.c_str());
    if (SUCCEEDED(hr)) hr = properties->SetValues(objectId.c_str(), values.Get(), results.Receive());
    return hr;
}
