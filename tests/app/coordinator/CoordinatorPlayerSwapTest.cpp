// Players changed while a run writes: the songs of the run never reach the player that came, and
// the player that went keeps everything it held. Simulated MTP players and a removable drive shown
// to the real mass-storage controller as a USB player; every stage real.
#include <functional>
#include <map>

#include "tests/app/coordinator/CoordinatorTestSupport.h"
#include "tests/app/coordinator/RunDriver.h"
#include "tests/device/SimulatedDriveFacts.h"
#include "tests/mtp/MtpTestSupport.h"

#include "library/device/MSCDeviceController.h"
#include "library/util/Settings.h"

namespace {

constexpr int kSongsPerRun = 12;
// How long a run may take to reach its first write to the player on a loaded, emulated machine.
constexpr DWORD kWriteStartMs = 60000;

std::map<std::wstring, ULONGLONG> DriveContents(const std::wstring& root) {
    std::vector<std::wstring> files;
    ListFiles(root.substr(0, root.size() - 1), L"", &files);
    std::map<std::wstring, ULONGLONG> found;
    for (const std::wstring& file : files) {
        WIN32_FILE_ATTRIBUTE_DATA facts = {};
        if (!GetFileAttributesExW((root + file).c_str(), GetFileExInfoStandard, &facts)) continue;
        found[file] = (static_cast<ULONGLONG>(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow;
    }
    return found;
}

std::wstring FileName(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

// A player a round plugs in and pulls out, and what it holds.
struct SwappedPlayer {
    const wchar_t* name;
    int32_t controllerType;
    std::function<void()> plug;
    std::function<void()> pull;
    std::function<std::map<std::wstring, ULONGLONG>()> contents;
};

// Rounds of: a run onto the player in use; once the run writes, that player goes and the other
// comes (with a device check of its own between them when `checkBetween`). Counts the songs of a
// run that reach the other player, at the change or later, and what a player lost by the time it
// came back.
void ChangePlayersDuringRuns(CRunDriver& driver, SwappedPlayer* players[2], int rounds, bool checkBetween) {
    std::map<std::wstring, ULONGLONG> heldWhenPulled[2];
    bool pulledOnce[2] = {false, false};
    std::vector<std::wstring> lastRun;
    std::vector<std::wstring> strays;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const int fromIndex = round % 2;
        SwappedPlayer& from = *players[fromIndex];
        SwappedPlayer& to = *players[1 - fromIndex];
        const std::map<std::wstring, ULONGLONG> before = from.contents();
        for (const auto& entry : before) {
            for (const std::wstring& song : lastRun) {
                if (FileName(entry.first) == song) strays.push_back(std::wstring(from.name) + L": " + entry.first);
            }
        }

        const size_t seen = driver.events.Texts(IAutomationEvents::kProgress).size();
        const std::vector<std::wstring> paths = driver.Songs(kSongsPerRun);
        lastRun.clear();
        for (const std::wstring& path : paths) lastRun.push_back(FileName(path));
        driver.Run(paths);
        ASSERT_TRUE(WaitForTransferWrite(driver.events, seen, kWriteStartMs))
            << testing::PrintToString(driver.events.Texts(IAutomationEvents::kProgress));

        from.pull();
        if (checkBetween) {
            RunDeviceCheck(*driver.coordinator);
            ASSERT_EQ(CTransferManager::kStateNoPlayer, driver.coordinator->GetLastDeviceState());
        }
        to.plug();
        RunDeviceCheck(*driver.coordinator);
        const int state = driver.coordinator->GetLastDeviceState();
        ASSERT_TRUE(state == CTransferManager::kStateFound || state == CTransferManager::kStateChanged) << state;
        ASSERT_EQ(to.controllerType, driver.coordinator->TransferStage().GetActiveControllerType());
        EXPECT_FALSE(driver.coordinator->IsBusy());

        const std::map<std::wstring, ULONGLONG> after = to.contents();
        for (const auto& entry : after) {
            for (const std::wstring& song : lastRun) {
                if (FileName(entry.first) == song) strays.push_back(std::wstring(to.name) + L": " + entry.first);
            }
        }
        const int toIndex = 1 - fromIndex;
        if (pulledOnce[toIndex]) {
            for (const auto& held : heldWhenPulled[toIndex]) {
                const auto kept = after.find(held.first);
                ASSERT_TRUE(kept != after.end()) << "lost on " << testing::PrintToString(to.name) << ": "
                                                 << testing::PrintToString(held.first);
                EXPECT_EQ(held.second, kept->second) << testing::PrintToString(held.first);
            }
        }
        heldWhenPulled[fromIndex] = before;
        pulledOnce[fromIndex] = true;
    }
    EXPECT_TRUE(strays.empty()) << strays.size() << " songs reached the wrong player: "
                                << testing::PrintToString(strays);
}

class CoordinatorPlayerSwapTest : public MtpControllerTest {
protected:
    void SetUp() override {
        MtpControllerTest::SetUp();
        ASSERT_TRUE(registry_.IsActive());
        ASSERT_TRUE(WriteSettingDword(L"AutoUpdate", 0));
        driver_ = std::make_unique<CRunDriver>(&controller_, &msc_, data_.Path() + L"\\");
    }
    void TearDown() override {
        if (driver_) driver_->coordinator->Shutdown();
        driver_.reset();
        MtpControllerTest::TearDown();
    }

    // A simulated MTP player whose document puts songs in `music`, holding one song there already.
    SwappedPlayer MtpPlayer(const wchar_t* id, const std::wstring& music) {
        players_.push_back(std::make_unique<CScratchFolder>());
        const std::wstring folder = players_.back()->Path();
        players_.back()->WriteFile(L"capability_00.xml",
                                   MusicCapability("\\" + std::string(music.begin(), music.end()) + "\\"));
        players_.back()->WriteFile(music + L"\\Album\\kept.mp3", std::string(40000, 'k'));
        SwappedPlayer player;
        player.name = id;
        player.controllerType = CTransferManager::kMtpController;
        player.plug = [this, id, folder] { ASSERT_EQ(S_OK, standin_.Attach(id, std::wstring(L"Player ") + id, folder)); };
        player.pull = [this, id] { ASSERT_EQ(S_OK, standin_.Detach(id)); };
        player.contents = [id] { return PlayerObjects(id); };
        return player;
    }
    void Start() {
        ASSERT_EQ(S_OK, driver_->coordinator->Initialize());
        RunDeviceCheck(*driver_->coordinator);
        ASSERT_EQ(CTransferManager::kStateFound, driver_->coordinator->GetLastDeviceState());
    }

    CScratchRegistry registry_;
    CScratchFolder data_;
    CScratchFolder mscRoot_;
    CFakeDeviceController msc_{mscRoot_.Path() + L"\\"};
    std::unique_ptr<CRunDriver> driver_;
};

}  // namespace

// Two MTP players, songs in "\MUSIC\" on one and in "\TUNES\" on the other, swapped in one
// device check while a run writes, 50 times over.
TEST_F(CoordinatorPlayerSwapTest, SwappedMtpPlayersGetNoSongOfTheRunMeantForTheOther) {
    SwappedPlayer first = MtpPlayer(L"swap-music", L"MUSIC");
    SwappedPlayer second = MtpPlayer(L"swap-tunes", L"TUNES");
    first.plug();
    Start();
    SwappedPlayer* players[2] = {&first, &second};
    ChangePlayersDuringRuns(*driver_, players, 50, false);
}

// The player pulled during a run and another one plugged in after the device check saw none.
TEST_F(CoordinatorPlayerSwapTest, APlayerPulledDuringARunLeavesItsSongsToNoOtherPlayer) {
    SwappedPlayer first = MtpPlayer(L"pull-music", L"MUSIC");
    SwappedPlayer second = MtpPlayer(L"pull-tunes", L"TUNES");
    first.plug();
    Start();
    SwappedPlayer* players[2] = {&first, &second};
    ChangePlayersDuringRuns(*driver_, players, 10, true);
}

namespace {

// A removable drive as a mass-storage player beside the simulated MTP players (run_with_drives.sh
// maps the drives).
class DrivePlayerSwapTest : public CoordinatorPlayerSwapTest {
protected:
    void SetUp() override {
        wchar_t letters[64] = {};
        const DWORD length = GetEnvironmentVariableW(L"QB_DEVICE_TEST_DRIVES", letters, 64);
        if (length == 0 || length >= 64) GTEST_SKIP() << "no removable test drives (run through run_with_drives.sh)";
        letter_ = letters[length - 1];
        root_ = std::wstring(1, letter_) + L":\\";
        MtpControllerTest::SetUp();
        ASSERT_TRUE(registry_.IsActive());
        ASSERT_TRUE(WriteSettingDword(L"AutoUpdate", 0));
        ClearDrive();
        driver_ = std::make_unique<CRunDriver>(&controller_, &drive_, data_.Path() + L"\\");
    }
    void TearDown() override {
        if (letter_ == 0) return;
        CoordinatorPlayerSwapTest::TearDown();
        ClearDrive();
    }
    void ClearDrive() {
        for (const auto& file : DriveContents(root_)) DeleteFileW((root_ + file.first).c_str());
    }
    SwappedPlayer DrivePlayer() {
        HANDLE file = CreateFileW((root_ + L"capability_00.xml").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                  nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, file);
        const std::string capability = MusicCapability();
        DWORD written = 0;
        WriteFile(file, capability.data(), static_cast<DWORD>(capability.size()), &written, nullptr);
        CloseHandle(file);
        CreateDirectoryW((root_ + L"MUSIC").c_str(), nullptr);
        CreateDirectoryW((root_ + L"MUSIC\\Album").c_str(), nullptr);
        file = CreateFileW((root_ + L"MUSIC\\Album\\kept.mp3").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                           nullptr);
        const std::string kept(40000, 'd');
        WriteFile(file, kept.data(), static_cast<DWORD>(kept.size()), &written, nullptr);
        CloseHandle(file);
        SwappedPlayer player;
        player.name = L"drive";
        player.controllerType = CTransferManager::kMscController;
        player.plug = [this] { facts_.AddUsbDrive(letter_, L"0a0b_0c0d_SWAP"); };
        player.pull = [this] { facts_.Hide(letter_); };
        // The drive's files stay readable while the controllers no longer see it.
        player.contents = [this] { return DriveContents(root_); };
        return player;
    }

    CSimulatedDriveFacts facts_;
    CMSCDeviceController drive_{facts_};
    wchar_t letter_ = 0;
    std::wstring root_;
};

}  // namespace

TEST_F(DrivePlayerSwapTest, DrivePlayerAndMtpPlayerSwappedDuringRunsKeepTheirOwnSongs) {
    SwappedPlayer drive = DrivePlayer();
    SwappedPlayer mtp = MtpPlayer(L"swap-drive-mtp", L"TUNES");
    const struct {
        const char* order;
        bool driveFirst;
        bool checkBetween;
    } cases[] = {{"drive first, swapped in one check", true, false},
                 {"MTP first, swapped in one check", false, false},
                 {"drive first, pulled and checked before the other comes", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        // The players keep the songs of the cases before: the names go on counting.
        const int made = driver_ ? driver_->made : 0;
        // The last coordinator lets go of the controllers before the next one takes them; its end
        // stopped their writes, which a program's own controllers never see again.
        driver_.reset();
        driver_ = std::make_unique<CRunDriver>(&controller_, &drive_, data_.Path() + L"\\");
        driver_->made = made;
        controller_.SetTransferring(true);
        drive_.SetTransferring(true);
        (c.driveFirst ? drive : mtp).plug();
        Start();
        SwappedPlayer* players[2] = {c.driveFirst ? &drive : &mtp, c.driveFirst ? &mtp : &drive};
        ChangePlayersDuringRuns(*driver_, players, 10, c.checkBetween);
        driver_->coordinator->Shutdown();
        // After an even number of rounds the first player is the one in: out with it too, so that
        // the next case's first check finds its own first player afresh.
        players[0]->pull();
        drive_.FindDevice();
        controller_.FindDevice();
    }
}
