#pragma once
// A fixture with the simulated player registered, a controller, and reads of what landed on the
// player made through the same portable-device classes.

#include "library/content/TNContent.h"
#include "library/device/MTPDeviceController.h"
#include "library/device/QBTreeNode.h"
#include "library/util/ScopedCom.h"
#include "platform/wpd/PortableDevice.h"
#include "platform/wpd/PortableDeviceApi.h"
#include "tests/wpd/WpdStandinSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

class CRecordingListener : public CDeviceControllerBase::IDevCtrlListener {
public:
    void OnContentsEnumerated(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t e, uint64_t f,
                              uint64_t g) override {
        uint64_t values[7] = {a, b, c, d, e, f, g};
        std::copy(values, values + 7, enumerated);
        ++enumerations;
    }
    void OnFolderTree(CQBTreeNode* root) override {
        ++trees;
        lastTree = root;
    }
    void OnWriteProgress(uint32_t written, uint32_t total) override {
        ++progressCalls;
        if (onProgress) onProgress(written, total);
    }
    void OnMoodChannelStep(const wchar_t*) override { ++moodSteps; }
    void OnMoodChannelDone(const wchar_t*) override { ++moodDone; }

    uint64_t enumerated[7] = {};
    int enumerations = 0;
    int trees = 0;
    CQBTreeNode* lastTree = nullptr;
    int progressCalls = 0;
    int moodSteps = 0;
    int moodDone = 0;
    std::function<void(uint32_t, uint32_t)> onProgress;
};

// Every object of the attached player, read through a connection of its own: paths of file names
// below the device object (the storage first), with the size each object gives (0 for folders).
std::map<std::wstring, ULONGLONG> PlayerObjects(const std::wstring& deviceId);

class MtpControllerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A player folder holding the capability document; attached under `id`.
    std::wstring AttachPlayer(const std::wstring& id, uint64_t capacity = 64ull << 20);
    std::unique_ptr<CTNContent> Song(const std::wstring& name, const std::string& bytes);
    // Writes "MUSIC\<name>" (`previous`) through the controller; a content that replaces it
    // (`whole`), naming the object written.
    std::unique_ptr<CTNContent> WriteSongToReplace(CMTPDeviceController& controller, const std::wstring& name,
                                                   const std::string& previous, const std::string& whole);
    // Writes "MUSIC\song.mp3" ("previous") on the chosen player, then replaces it ("whole new")
    // with the player pulled after the commit: the new copy stays under a name of its own, and
    // the controller has seen the player go. The object id of MUSIC.
    std::wstring LeaveReplacementCopy();
    // Writes "MUSIC\<name>" (`previous`) through the controller, then replaces it (`whole`) with
    // the cable pulled at the Nth change the replacement makes, and lets the controller see the
    // player go. The replacement's result; the ids of MUSIC and of the first write's object.
    HRESULT ReplaceWithPull(CMTPDeviceController& controller, const std::wstring& name, LONG pullAt,
                            const std::string& previous, const std::string& whole, std::wstring* folderId,
                            std::wstring* previousId);

    // Reads of the chosen player through a second connection.
    CScopedComPtr<IPortableDeviceValues> Properties(const std::wstring& objectId);
    std::wstring Text(const std::wstring& objectId, REFPROPERTYKEY key);
    std::string Data(const std::wstring& objectId);
    std::vector<std::wstring> Children(const std::wstring& objectId);
    // The names and data of a folder's objects, sorted, as another program sees them now.
    std::vector<std::pair<std::wstring, std::string>> Contents(const std::wstring& folderId);
    std::wstring ObjectAt(const std::wstring& relativePath);
    // Deletes an object with everything below it through the second connection, as another
    // program on the computer might.
    HRESULT DeleteElsewhere(const std::wstring& objectId);
    // Gives an object another original file name through the second connection, as another
    // program (or a player's own menu) might.
    HRESULT RenameElsewhere(const std::wstring& objectId, const std::wstring& name);

    CWpdStandin standin_;
    CScratchFolder sources_;
    // The controller's data folder, so that what it keeps there stays with the test.
    CScratchFolder data_;
    std::vector<std::unique_ptr<CScratchFolder>> players_;
    CMTPDeviceController controller_;
    CRecordingListener listener_;
    std::string capability_ = "<?xml version=\"1.0\"?><capability><model>Sim</model></capability>";
    CScopedComPtr<IPortableDevice> reader_;
    // The player the reads go to when the controller has none chosen (after it saw the player go).
    std::wstring readerDevice_;
};
