/*
 * Tests how CMSCDeviceController writes songs to a player drive. It copies in 64 KiB blocks and
 * reports progress. A replacement goes through a partial copy under a name of its own, so the
 * previous song stays under the target's name until the new one is whole and flushed. Partial
 * copies it could not delete are noted in a per-player CLeftoverList in the data folder and
 * removed at a later connection. Each test sets up files under root_, calls WriteContent and
 * steers it through listener_ (whose report callback can inspect files, hold a copy open or stop
 * the write) and facts_ (which can fail flushes, keep deleted files, cut the drive at a chosen
 * command, or hide and show a drive letter). Writes run only after SetTransferring(true), and a
 * FindDevice after hiding and showing a letter, or from a new controller on the same data folder,
 * acts as the next connection or the next run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "library/content/TNContent.h"
#include "library/device/LeftoverList.h"
#include "tests/device/DriveTestSupport.h"
#include "tests/device/HostileDestinations.h"
#include "library/util/ScopedWin.h"

namespace {

// Block size the tests assume the controller copies in: CopiesInBlocks expects one report per
// multiple of it, so a 3 * kBlock + 1000 byte file gives reports at 0, 65536, 131072, 196608 and
// its total, 197608.
constexpr size_t kBlock = 64 * 1024;

// Bytes depend on their position, so a copy that drops, repeats or shifts a block reads back
// different. The i >> 12 term moves the pattern by one every 4 KiB: 4096 * 7 = 28672 is a multiple
// of 256, so byte 4096 gets seed + 1 where byte 0 gets seed, and the 256-byte cycle of i * 7 does
// not repeat across pages.
std::string Pattern(size_t size, char seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 + (i >> 12));
    return bytes;
}

// The files directly in the folder, by full path and sorted, with their bytes.
std::vector<std::pair<std::wstring, std::string>> FilesIn(const std::wstring& folder) {
    std::vector<std::pair<std::wstring, std::string>> files;
    WIN32_FIND_DATAW entry = {};
    // The folder must end in a backslash, since both the search pattern and each result path are
    // built by appending to it.
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &entry);
    // A folder that is missing or unreadable yields an empty list rather than a failure, which the
    // emptiness check on the data folder relies on.
    if (find == INVALID_HANDLE_VALUE) return files;
    do {
        // Directories, including . and .., are skipped, so a leftover name taken over by a folder
        // does not show here.
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        files.emplace_back(folder + entry.cFileName, ReadBytes(folder + entry.cFileName));
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    // Sorting by path, then bytes, makes the result comparable with expected vectors written in
    // path order.
    std::sort(files.begin(), files.end());
    return files;
}

// Adds to the drive-player fixture the helpers the copy tests share; controller_, listener_,
// facts_, root_ and dataFolder_ come from DrivePlayerTest.
class DriveCopyTest : public DrivePlayerTest {
protected:
    // Replaces "MUSIC\song.mp3" below the selected player's root with a cable pulled mid-copy that
    // keeps the program from removing its partial copy; the path of that copy, left on the player.
    std::wstring LeaveLeftover(const std::wstring& root) { return LeaveLeftover(root, controller_); }
    // The same through another controller, whose listener is the fixture's.
    std::wstring LeaveLeftover(const std::wstring& root, CMSCDeviceController& controller) {
        const std::wstring folder = root + L"MUSIC\\";
        // The folder may already exist from an earlier step, and CreateDirectoryW's failure is
        // then ignored.
        CreateDirectoryW(folder.c_str(), nullptr);
        EXPECT_TRUE(WriteBytes(folder + L"song.mp3", "previous"));
        // Snapshot taken before the write, so that the one new name seen at the first report is
        // the partial copy.
        const std::vector<std::pair<std::wstring, std::string>> before = FilesIn(folder);
        std::wstring partial;
        CScopedHandle pulled;
        // Resets the recorded reports and callbacks, so that the report count starts at one for
        // this write.
        listener_ = CRecordingListener();
        // Writes run only while transferring is on; turning it off from the callback is what stops
        // this one.
        controller.SetTransferring(true);
        listener_.onReport = [&](size_t reports) {
            // The first report comes once the partial copy exists and before any block, so only it
            // is used.
            if (reports != 1) return;
            for (const auto& file : FilesIn(folder)) {
                const bool earlier = std::any_of(before.begin(), before.end(), [&](const auto& kept) {
                    return kept.first == file.first;
                });
                if (!earlier) partial = file.first;
            }
            // Opened with read and write sharing but without delete sharing, the handle keeps the
            // controller from deleting its partial copy, as a drive gone mid-write would. If no
            // new file was found, partial is empty, the handle is invalid, and the check after the
            // write fails.
            pulled.Reset(CreateFileW(partial.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
            controller.SetTransferring(false);
        };
        auto song = Song(Pattern(2 * kBlock, 'q'), true);
        EXPECT_EQ(controller.WriteContent(L"MUSIC\\song.mp3", song.get()), CDeviceControllerBase::kWriteStopped);
        EXPECT_TRUE(pulled.IsValid());
        // Closing the handle before returning lets a later connection in the caller remove the
        // copy.
        pulled.Reset();
        // The callback captures locals of this frame, so it is cleared before they go out of
        // scope.
        listener_.onReport = nullptr;
        EXPECT_TRUE(Exists(partial)) << "the copy the pull left";
        return partial;
    }

    // A song whose file lies in the local scratch folder.
    std::unique_ptr<CTNContent> Song(const std::string& bytes, bool replaceExisting) {
        // Every call writes the same source file, so a content object made earlier reads the bytes
        // of the latest call.
        const std::wstring source = LocalScratchFolder() + L"\\source.mp3";
        EXPECT_TRUE(WriteBytes(source, bytes));
        auto content = std::make_unique<CTNContent>(0, CTNContent::kSong);
        content->sourcePath = source;
        // replaceExisting is an int flag, and 1 asks the controller to replace a file already
        // under the name.
        content->replaceExisting = replaceExisting ? 1 : 0;
        return content;
    }
};

// A song copied into folders that do not yet exist arrives whole, and the new folders stay
// visible. The listener sees the start report, one report after each of the four blocks (three
// full, one of 1000 bytes), and every report carries the same total.
TEST_F(DriveCopyTest, CopiesInBlocksWithOneReportPerBlockAndCreatesFolders) {
    const std::string bytes = Pattern(3 * kBlock + 1000, 'a');
    auto song = Song(bytes, false);
    // The working copy, when there is one, is what goes to the player.
    const std::wstring working = LocalScratchFolder() + L"\\working.mp3";
    ASSERT_TRUE(WriteBytes(working, bytes));
    song->tempPath = working;
    // A source path that does not exist shows that the bytes come from tempPath.
    song->sourcePath = L"C:\\does-not-exist.mp3";

    EXPECT_EQ(controller_.WriteContent(L"MUSIC\\Artist\\Album\\song.mp3", song.get()), S_OK);
    EXPECT_EQ(ReadBytes(root_ + L"MUSIC\\Artist\\Album\\song.mp3"), bytes);
    EXPECT_FALSE(IsHiddenPath(root_ + L"MUSIC\\Artist"));

    const uint32_t total = static_cast<uint32_t>(bytes.size());
    ASSERT_EQ(listener_.progress.size(), 5u);
    EXPECT_EQ(listener_.progress[0].written, 0u);
    // Reports 1 to 3 fall after each full block, at 65536, 131072 and 196608 bytes.
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(listener_.progress[i].written, i * kBlock);
    // The last report also counts the trailing 1000 bytes, which brings it to the total.
    EXPECT_EQ(listener_.progress[4].written, total);
    for (const auto& report : listener_.progress) EXPECT_EQ(report.total, total);
}

// An empty source still gets the start report, at 0 of 0, and leaves an empty file rather than a
// missing one.
TEST_F(DriveCopyTest, AnEmptyFileGivesOneReportAndAnEmptyTarget) {
    auto song = Song("", false);
    EXPECT_EQ(controller_.WriteContent(L"MUSIC\\empty.mp3", song.get()), S_OK);
    ASSERT_EQ(listener_.progress.size(), 1u);
    EXPECT_EQ(listener_.progress[0].written, 0u);
    EXPECT_EQ(listener_.progress[0].total, 0u);
    EXPECT_EQ(ReadBytes(root_ + L"MUSIC\\empty.mp3"), "");
}

// Stopping after the first block of a replace returns kWriteStopped. The previous song stays under
// its name, no partial copy remains, and a .dat file beside the target keeps its bytes.
TEST_F(DriveCopyTest, StoppingMidCopyKeepsThePlayersPreviousFileAndOtherFilesAsTheyAre) {
    CreateDirectoryW((root_ + L"MUSIC").c_str(), nullptr);
    const std::wstring target = root_ + L"MUSIC\\song.mp3";
    // A file named as an earlier version's backup is no longer taken for one: it is left alone.
    struct Case {
        const char* what;
        const char* besideBytes;
    };
    for (const Case& c : {Case{"plain replace", nullptr}, Case{"a file named like a backup beside it", "user's"}}) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, so nothing the earlier case left can count.
        EmptyFolder(root_ + L"MUSIC\\");
        ASSERT_TRUE(WriteBytes(target, "previous"));
        if (c.besideBytes) {
            ASSERT_TRUE(WriteBytes(target + L".dat", c.besideBytes));
        }
        listener_ = CRecordingListener();
        controller_.SetTransferring(true);
        // Given the controller, the listener stops the write once it has seen stopAfterReports
        // reports, which is why exactly two are recorded.
        listener_.controller = &controller_;
        listener_.stopAfterReports = 2;  // the start report and the first block
        auto song = Song(Pattern(4 * kBlock, 'x'), true);

        EXPECT_EQ(controller_.WriteContent(L"MUSIC\\song.mp3", song.get()),
                  CDeviceControllerBase::kWriteStopped);
        EXPECT_EQ(ReadBytes(target), "previous");
        EXPECT_EQ(listener_.progress.size(), 2u);
        std::vector<std::pair<std::wstring, std::string>> expected{{target, "previous"}};
        if (c.besideBytes) expected.emplace_back(target + L".dat", c.besideBytes);
        EXPECT_EQ(FilesIn(root_ + L"MUSIC\\"), expected) << "no partial copy left";
    }
}

// What stands under a song's name at every moment of its replacement, and what a cable pulled at
// one of them leaves: the previous song until the new one is whole on the drive, then the new one.
// A partial copy that the pull kept the program from removing is gone after the next connection.
TEST_F(DriveCopyTest, APullAtAnyMomentOfAReplaceLeavesAWholeSongUnderItsName) {
    CreateDirectoryW((root_ + L"MUSIC").c_str(), nullptr);
    const std::wstring folder = root_ + L"MUSIC\\";
    const std::wstring target = folder + L"song.mp3";
    const std::string bytes = Pattern(3 * kBlock + 11, 'p');
    struct Case {
        const char* what;
        size_t pullAtReport;  // 0: not during the copy
        DWORD flushError;
        HRESULT expected;
    };
    // Report 1 is the start and each later report follows a block, so report 2 comes after the
    // first of the four blocks of the 3 * kBlock + 11 byte song. The flush case stops at no report
    // and instead fails the flush as a gone drive does.
    for (const Case& c : {Case{"no pull", 0, 0, S_OK},
                          Case{"pulled after the first block", 2, 0, CDeviceControllerBase::kWriteStopped},
                          Case{"pulled after the last block", 4, 0, CDeviceControllerBase::kWriteStopped},
                          Case{"pulled at the flush", 0, ERROR_DEVICE_NOT_CONNECTED, E_FAIL}}) {
        SCOPED_TRACE(c.what);
        EmptyFolder(folder);
        ASSERT_TRUE(WriteBytes(target, "previous"));
        listener_ = CRecordingListener();
        controller_.SetTransferring(true);
        std::vector<std::string> underTheName;
        std::wstring partial;
        CScopedHandle pulled;  // holds the partial copy as a missing drive would: it cannot be removed
        // Each report records what stands under the target's name at that moment.
        listener_.onReport = [&](size_t reports) {
            underTheName.push_back(ReadBytes(target));
            // At the start report, the only file in the folder besides the target is the partial
            // copy.
            if (reports == 1) {
                for (const auto& file : FilesIn(folder)) {
                    if (file.first != target) partial = file.first;
                }
                // The copy is held open only in the cases that end in failure, so the write cannot
                // remove it; in the case that succeeds it must end under the target's name.
                if (c.expected != S_OK) {
                    pulled.Reset(CreateFileW(partial.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                             nullptr, OPEN_EXISTING, 0, nullptr));
                }
            }
            // A pullAtReport of 0 never matches, since the count starts at 1.
            if (reports == c.pullAtReport) controller_.SetTransferring(false);
        };
        // Flushes also record what stands under the name, which covers the step between the last
        // block and the name changing.
        facts_.onFlush = [&] { underTheName.push_back(ReadBytes(target)); };
        // With 0, flushes succeed; with ERROR_DEVICE_NOT_CONNECTED the controller returns E_FAIL.
        facts_.FailFlushes(c.flushError);
        auto song = Song(bytes, true);
        EXPECT_EQ(controller_.WriteContent(L"MUSIC\\song.mp3", song.get()), c.expected);
        // Reset right after the write, before the ASSERT below can end the case, so later cases
        // and tests see working flushes.
        facts_.FailFlushes(0);
        facts_.onFlush = nullptr;

        ASSERT_FALSE(partial.empty()) << "the copy went to a name of its own";
        EXPECT_EQ(std::wstring::npos, partial.find(L".mp3")) << "a name the player does not list as a song";
        // Every moment seen, at reports and at the flush alike, still shows the previous song: the
        // name changes only after the flush.
        for (const std::string& seen : underTheName) EXPECT_EQ(seen, "previous");
        EXPECT_TRUE(ReadBytes(target) == (c.expected == S_OK ? bytes : std::string("previous")));
        if (c.expected != S_OK) {
            ASSERT_TRUE(pulled.IsValid());
            EXPECT_TRUE(Exists(partial)) << "what the pull left before the next connection";
        }
        // Releasing the hold lets the coming connection remove the copy.
        pulled.Reset();

        // Hiding and then showing the drive letter, each followed by FindDevice, is how the tests
        // make a next connection.
        facts_.Hide(Letter(0));
        ASSERT_EQ(controller_.FindDevice(), CDeviceControllerBase::kNoDevice);
        facts_.Show(Letter(0));
        ASSERT_EQ(controller_.FindDevice(), CDeviceControllerBase::kDeviceFound);
        const std::vector<std::pair<std::wstring, std::string>> expected{
            {target, c.expected == S_OK ? bytes : std::string("previous")}};
        EXPECT_EQ(FilesIn(folder), expected);
    }
}

// A cable pulled at each command a replacement sends to the drive (the new file, each block, the
// flush, the move, the delete of what it leaves), cut before the drive did it or after, with its
// answer lost, while a device check on another thread sees the drive gone before the write has
// cleaned up: the write reports failure, the previous song or the whole new one stays under the
// name, the next connection leaves it alone there, and the write done again sends it once.
TEST_F(DriveCopyTest, APullAtEveryCommandOfAReplaceCostsNoSong) {
    CreateDirectoryW((root_ + L"MUSIC").c_str(), nullptr);
    const std::wstring folder = root_ + L"MUSIC\\";
    const std::wstring target = folder + L"song.mp3";
    // Two full blocks and one of 11 bytes.
    const std::string bytes = Pattern(2 * kBlock + 11, 'w');
    // One song object serves every attempt, so each rewrite sends the same bytes.
    auto song = Song(bytes, true);
    // With afterAnswer false, a command is cut before the drive carries it out; with true, it
    // takes effect and its answer is lost.
    for (const bool afterAnswer : {false, true}) {
        bool pulled = true;
        // Each round pulls at the next command number. Once the write ends before reaching that
        // number, Pulled is false and every command the replacement sends has been covered.
        for (int command = 1; pulled; ++command) {
            SCOPED_TRACE(testing::Message() << "pulled " << (afterAnswer ? "after" : "before") << " command " << command);
            ASSERT_LT(command, 20) << "the replacement never ended";
            EmptyFolder(folder);
            ASSERT_TRUE(WriteBytes(target, "previous"));
            controller_.SetTransferring(true);
            facts_.PullAt(Letter(0), command, afterAnswer);
            // At the moment of the pull, the controller must already report no device.
            facts_.onPull = [&] { EXPECT_EQ(controller_.FindDevice(), CDeviceControllerBase::kNoDevice); };
            const HRESULT written = controller_.WriteContent(L"MUSIC\\song.mp3", song.get());
            facts_.onPull = nullptr;
            pulled = facts_.Pulled();
            // Disarms the pull, so the checks and the rewrite below run on a whole drive.
            facts_.PullAt(Letter(0), 0, false);
            if (!pulled) {
                EXPECT_EQ(written, S_OK);
                EXPECT_EQ(FilesIn(folder), (std::vector<std::pair<std::wstring, std::string>>{{target, bytes}}));
                break;
            }
            EXPECT_NE(written, S_OK) << "a write the pull cut is no write done";
            const std::string underTheName = ReadBytes(target);
            // Either song may stand under the name, depending on whether the pull came before or
            // after the name changed, but never anything else.
            EXPECT_TRUE(underTheName == "previous" || underTheName == bytes);

            // Show and FindDevice act as the next connection, which must clear the write's own
            // files and leave the song.
            facts_.Show(Letter(0));
            ASSERT_EQ(controller_.FindDevice(), CDeviceControllerBase::kDeviceFound);
            const std::vector<std::pair<std::wstring, std::string>> left = FilesIn(folder);
            EXPECT_EQ(1u, left.size()) << "nothing of the write's own beside the song";
            for (const auto& file : left) {
                EXPECT_EQ(target, file.first);
                EXPECT_TRUE(file.second == "previous" || file.second == bytes);
            }

            // The rewrite succeeds from whatever state the pull left, and the folder ends with
            // exactly one copy of the new song.
            EXPECT_EQ(controller_.WriteContent(L"MUSIC\\song.mp3", song.get()), S_OK);
            EXPECT_EQ(FilesIn(folder), (std::vector<std::pair<std::wstring, std::string>>{{target, bytes}}));
        }
    }
}

// A delete that answers success and leaves the file (as Wine's does in a folder that turned
// read-only) is looked after: the copy it left is removed at the next connection.
TEST_F(DriveCopyTest, ACopyADeleteLeftBehindGoesAtTheNextConnection) {
    CreateDirectoryW((root_ + L"MUSIC").c_str(), nullptr);
    const std::wstring folder = root_ + L"MUSIC\\";
    ASSERT_TRUE(WriteBytes(folder + L"song.mp3", "previous"));
    listener_.controller = &controller_;
    listener_.stopAfterReports = 2;
    // With deleted files kept, the controller's removal of its partial copy after the stop answers
    // success yet leaves the file.
    facts_.KeepDeletedFiles(true);
    auto song = Song(Pattern(3 * kBlock, 'd'), true);
    EXPECT_EQ(controller_.WriteContent(L"MUSIC\\song.mp3", song.get()), CDeviceControllerBase::kWriteStopped);
    // Deletes behave normally again, so the connection below can really clear the copy.
    facts_.KeepDeletedFiles(false);
    EXPECT_EQ(2u, FilesIn(folder).size()) << "the song and the copy the delete left";

    facts_.Hide(Letter(0));
    ASSERT_EQ(controller_.FindDevice(), CDeviceControllerBase::kNoDevice);
    facts_.Show(Letter(0));
    ASSERT_EQ(controller_.FindDevice(), CDeviceControllerBase::kDeviceFound);
    EXPECT_EQ(FilesIn(folder), (std::vector<std::pair<std::wstring, std::string>>{{folder + L"song.mp3", "previous"}}));
}

// A copy left while the player's list is full (another program's entries fill it) is not lost:
// the write keeps it and stores it at its next write, once the list has room, and a later run's
// connection clears it.
TEST_F(DriveCopyTest, ACopyTheFullListCouldNotTakeIsStoredAtTheNextWrite) {
    const std::wstring player = controller_.GetDeviceId();
    // Two fields per entry, a path relative to the root and the bytes sent; the third argument
    // lets the list also read one-field lines.
    const CLeftoverList list(dataFolder_, 2, 1);
    std::vector<CLeftoverList::Entry> full;
    // kMaxEntries names of the partial-copy form. For example, i = 10 gives
    // MUSIC\~qbw0000000A.tmp, 22 characters, well within the 32-character buffer.
    for (size_t i = 0; i < CLeftoverList::kMaxEntries; ++i) {
        wchar_t name[32];
        wsprintfW(name, L"MUSIC\\~qbw%08X.tmp", static_cast<unsigned>(i));
        full.push_back({name, L"1"});
    }
    ASSERT_TRUE(list.Write(player, full));
    // The write's own copy cannot be noted while the list is full, so the controller has to keep
    // it.
    const std::wstring own = LeaveLeftover(root_);
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(full, list.Read(player)) << "a full list takes nothing more";

    // Emptying the list stands for the other program removing its copies and its entries.
    ASSERT_TRUE(list.Write(player, {})) << "the other program settles its entries";
    controller_.SetTransferring(true);
    auto other = Song("another song", false);
    // A successful write of another song is where the controller stores the note it kept.
    // Transfers are turned on first because LeaveLeftover leaves them off.
    ASSERT_EQ(controller_.WriteContent(L"MUSIC\\other.mp3", other.get()), S_OK);
    const std::vector<CLeftoverList::Entry> stored = list.Read(player);
    ASSERT_EQ(1u, stored.size());
    // The stored entry's first field is the copy's path relative to the player's root.
    EXPECT_EQ(own.substr(root_.size()), stored[0][0]);

    // A fresh controller on the same data folder stands for a later run, and its first connection
    // deletes the copy and empties the list.
    CMSCDeviceController restarted(facts_);
    restarted.SetLocalDataFolder(dataFolder_);
    ASSERT_EQ(restarted.FindDevice(), CDeviceControllerBase::kDeviceFound);
    EXPECT_FALSE(Exists(own));
    EXPECT_TRUE(list.Read(player).empty());
}

// A copy left while the player's list is full, and the program closed once the other program had
// settled its entries but before this one wrote again: the copy is stored as the program closes,
// and a later run's connection clears it.
TEST_F(DriveCopyTest, ACopyTheFullListCouldNotTakeIsStoredAsTheProgramCloses) {
    const std::wstring player = controller_.GetDeviceId();
    const CLeftoverList list(dataFolder_, 2, 1);
    // A separate controller plays the program that closes. It needs its own COM start, data folder
    // and listener, and LeaveLeftover writes through it.
    auto program = std::make_unique<CMSCDeviceController>(facts_);
    ASSERT_TRUE(SUCCEEDED(program->InitializeCom()));
    program->SetLocalDataFolder(dataFolder_);
    program->SetListener(&listener_);
    ASSERT_EQ(program->FindDevice(), CDeviceControllerBase::kDeviceFound);
    std::vector<CLeftoverList::Entry> full;
    for (size_t i = 0; i < CLeftoverList::kMaxEntries; ++i) {
        wchar_t name[32];
        wsprintfW(name, L"MUSIC\\~qbw%08X.tmp", static_cast<unsigned>(i));
        full.push_back({name, L"1"});
    }
    ASSERT_TRUE(list.Write(player, full));
    const std::wstring own = LeaveLeftover(root_, *program);
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(full, list.Read(player)) << "a full list takes nothing more";
    ASSERT_TRUE(list.Write(player, {})) << "the other program settles its entries";

    // Closing COM is where the controller stores the note it still held, now that the list has
    // room.
    program->UninitializeCom();
    const std::vector<CLeftoverList::Entry> stored = list.Read(player);
    ASSERT_EQ(1u, stored.size());
    EXPECT_EQ(own.substr(root_.size()), stored[0][0]);
    // The closing program is gone before the restart, so only the later run handles the player.
    program.reset();

    CMSCDeviceController restarted(facts_);
    restarted.SetLocalDataFolder(dataFolder_);
    ASSERT_EQ(restarted.FindDevice(), CDeviceControllerBase::kDeviceFound);
    EXPECT_FALSE(Exists(own));
    EXPECT_TRUE(list.Read(player).empty());
}

// Only a partial copy of the program's own is cleared at a connection: a user's file of the same
// form, or what stands under a leftover's name once the user has put something else there, stays.
TEST_F(DriveCopyTest, TheNextConnectionClearsOnlyThePartialCopiesItLeft) {
    CreateDirectoryW((root_ + L"MUSIC").c_str(), nullptr);
    const std::wstring folder = root_ + L"MUSIC\\";
    const std::wstring target = folder + L"song.mp3";
    // A user's file with the same name form as a partial copy, never noted in the list, which the
    // connection must leave alone.
    ASSERT_TRUE(WriteBytes(folder + L"~qbw0000ABCD.tmp", "the user's"));
    // In the second pass a folder takes over the leftover's name before the connection, which must
    // then remove nothing there.
    for (bool replacedByAFolder : {false, true}) {
        SCOPED_TRACE(replacedByAFolder);
        const std::wstring partial = LeaveLeftover(root_);
        ASSERT_FALSE(partial.empty());
        if (replacedByAFolder) {
            ASSERT_TRUE(DeleteFileW(partial.c_str()));
            ASSERT_TRUE(CreateDirectoryW(partial.c_str(), nullptr));
        }
        facts_.Hide(Letter(0));
        ASSERT_EQ(controller_.FindDevice(), CDeviceControllerBase::kNoDevice);
        facts_.Show(Letter(0));
        ASSERT_EQ(controller_.FindDevice(), CDeviceControllerBase::kDeviceFound);
        // The copy is gone in the first pass, while the folder standing under its name survives in
        // the second.
        EXPECT_EQ(replacedByAFolder, Exists(partial));
        EXPECT_EQ(ReadBytes(folder + L"~qbw0000ABCD.tmp"), "the user's");
        EXPECT_EQ(ReadBytes(target), "previous");
        // The connection left the folder, so it is removed by hand.
        if (replacedByAFolder) RemoveDirectoryW(partial.c_str());
    }
}

// A cable pulled while the program could not remove its partial copy, and the program closed
// before the player came back: the next run clears the copy at its first connection to that player,
// and leaves another player's copy for that player's own connection.
TEST_F(DriveCopyTest, APartialCopyIsClearedAtTheNextRunsConnectionToItsOwnPlayer) {
    const std::wstring first = LeaveLeftover(root_);
    // A second player on letter 1, with an id of its own.
    MakePlayer(Letter(1), L"5678_0cd2_B");
    facts_.Hide(Letter(0));
    // Hiding the first player makes the controller move to the second, which it answers with
    // kDeviceReplaced.
    ASSERT_EQ(controller_.FindDevice(), CDeviceControllerBase::kDeviceReplaced);
    const std::wstring secondRoot = RootOf(Letter(1));
    const std::wstring second = LeaveLeftover(secondRoot);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());

    // A fresh controller stands for the next run, and with the first player shown again, that
    // player is the one it finds.
    CMSCDeviceController restarted(facts_);
    restarted.SetLocalDataFolder(dataFolder_);
    facts_.Show(Letter(0));
    ASSERT_EQ(restarted.FindDevice(), CDeviceControllerBase::kDeviceFound);
    ASSERT_EQ(restarted.GetRootPath(), root_);
    const std::vector<std::pair<std::wstring, std::string>> firstLeft{{root_ + L"MUSIC\\song.mp3", "previous"}};
    EXPECT_EQ(FilesIn(root_ + L"MUSIC\\"), firstLeft);
    EXPECT_TRUE(Exists(second)) << "another player's copy waits for that player";

    facts_.Hide(Letter(0));
    // Hiding the first player again moves the restarted controller to the second, whose connection
    // clears that player's copy.
    ASSERT_EQ(restarted.FindDevice(), CDeviceControllerBase::kDeviceReplaced);
    const std::vector<std::pair<std::wstring, std::string>> secondLeft{{secondRoot + L"MUSIC\\song.mp3", "previous"}};
    EXPECT_EQ(FilesIn(secondRoot + L"MUSIC\\"), secondLeft);
    EXPECT_TRUE(FilesIn(dataFolder_).empty()) << "nothing left to remember";
}

// Another program writing to the same player (the setup wizard beside Quillbay) notes a copy of
// its own in the player's list while this one is connected: this one's own note keeps it, and the
// next run's connection clears both copies.
TEST_F(DriveCopyTest, AnotherProgramsNoteOnTheSamePlayerIsKept) {
    CreateDirectoryW((root_ + L"MUSIC").c_str(), nullptr);
    const std::wstring others = root_ + L"MUSIC\\~qbw0000BEEF.tmp";
    // The text is 24 bytes, the size noted in the entry below, so the copy is no larger than what
    // was sent.
    ASSERT_TRUE(WriteBytes(others, "the other program's copy"));
    const std::wstring player = controller_.GetDeviceId();
    ASSERT_FALSE(player.empty());
    // The other program's note goes in through Update, as that program would add it, before this
    // controller leaves its own copy.
    ASSERT_TRUE(CLeftoverList(dataFolder_, 2, 1).Update(player, {{L"MUSIC\\~qbw0000BEEF.tmp", L"24"}}, {}));
    const std::wstring own = LeaveLeftover(root_);
    ASSERT_FALSE(own.empty());
    // Both notes stand side by side: this controller's note was added to the list rather than
    // written over it.
    EXPECT_EQ(2u, CLeftoverList(dataFolder_, 2, 1).Read(player).size());

    CMSCDeviceController restarted(facts_);
    restarted.SetLocalDataFolder(dataFolder_);
    ASSERT_EQ(restarted.FindDevice(), CDeviceControllerBase::kDeviceFound);
    const std::vector<std::pair<std::wstring, std::string>> left{{root_ + L"MUSIC\\song.mp3", "previous"}};
    EXPECT_EQ(FilesIn(root_ + L"MUSIC\\"), left);
    EXPECT_TRUE(CLeftoverList(dataFolder_, 2, 1).Read(player).empty());
}

// What the data folder says was left is read like any file: a list that is too large, damaged,
// another player's, or names anything but a copy of ours below the player's root removes nothing.
TEST_F(DriveCopyTest, AListOfLeftoversThatCannotBeTrustedRemovesNothing) {
    const std::wstring ours = L"~qbw0000BEEF.tmp";
    // The list begins with a header line and a line holding the player's id, and entries follow
    // one per line with tab-separated fields.
    const std::string header = "Quillbay leftovers 1\n1234_0ab1_A\n";
    // A path below the root and the bytes sent to it; the copy has 6.
    const std::string entry = "MUSIC\\~qbw0000BEEF.tmp\t6";
    std::string oversized = header + entry;
    while (oversized.size() <= 64 * 1024) oversized += "\n" + entry;
    struct Case {
        const char* what;
        std::string list;
        bool copyGoes;
    };
    // Only the first case names a copy of ours, below the root, for this player, no larger than
    // the 6 bytes sent; every other case breaks one of those and must delete nothing. The damaged
    // list is given a length of 13 so that its embedded NUL is kept.
    const Case cases[] = {
        {"a list as the program writes it", header + entry, true},
        {"too large", oversized, false},
        {"not a list", std::string("\xff\xfe\x01garbage\0\n\t", 13), false},
        {"another player's", "Quillbay leftovers 1\n9999_0000_Z\n" + entry, false},
        {"a field too many", header + entry + "\tMUSIC", false},
        {"an earlier version's entry, without a size", header + "MUSIC\\~qbw0000BEEF.tmp", false},
        {"a copy larger than the bytes sent", header + "MUSIC\\~qbw0000BEEF.tmp\t5", false},
        {"a size that is no number", header + "MUSIC\\~qbw0000BEEF.tmp\tsix", false},
        {"a name not of ours", header + "MUSIC\\song.mp3\t100", false},
        {"a path that climbs", header + "MUSIC\\..\\~qbw0000BEEF.tmp\t6", false},
        {"a path from the drive's root", header + "\\~qbw0000BEEF.tmp\t6", false},
        {"a device name", header + "CON\\~qbw0000BEEF.tmp\t6", false},
    };
    // The path where the controller looks for this player's list.
    const std::wstring list = CLeftoverList(dataFolder_, 1).PathFor(L"1234_0ab1_A");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case rebuilds the player's files and the list, since the case before may have
        // removed both the copy and the list.
        CreateDirectoryW((root_ + L"MUSIC").c_str(), nullptr);
        ASSERT_TRUE(WriteBytes(root_ + L"MUSIC\\song.mp3", "the user's song"));
        ASSERT_TRUE(WriteBytes(root_ + L"MUSIC\\" + ours, "a copy"));
        // A user's file of our name form at the root, which only the case with a path from the
        // drive's root could reach.
        ASSERT_TRUE(WriteBytes(root_ + ours, "the user's"));
        // The data folder is made in case it is absent, before the list is written into it.
        CreateDirectoryW(dataFolder_.c_str(), nullptr);
        ASSERT_TRUE(WriteBytes(list, c.list));

        CMSCDeviceController restarted(facts_);
        restarted.SetLocalDataFolder(dataFolder_);
        ASSERT_EQ(restarted.FindDevice(), CDeviceControllerBase::kDeviceFound);
        EXPECT_EQ(ReadBytes(root_ + L"MUSIC\\song.mp3"), "the user's song");
        EXPECT_EQ(ReadBytes(root_ + ours), "the user's");
        // The copy survives exactly when the list is one the controller refuses.
        EXPECT_EQ(Exists(root_ + L"MUSIC\\" + ours), !c.copyGoes);
        EXPECT_FALSE(Exists(list)) << "a list that cannot be trusted is not kept either";
    }
}


// Replacing a song leaves a .dat file beside it in place, with its bytes unchanged.
TEST_F(DriveCopyTest, ReplacingBesideAFileNamedLikeABackupLeavesThatFileAlone) {
    CreateDirectoryW((root_ + L"MUSIC").c_str(), nullptr);
    const std::wstring target = root_ + L"MUSIC\\song.mp3";
    ASSERT_TRUE(WriteBytes(target, "previous"));
    ASSERT_TRUE(WriteBytes(target + L".dat", "the user's"));
    const std::string bytes = Pattern(kBlock + 5, 'n');
    auto song = Song(bytes, true);
    EXPECT_EQ(controller_.WriteContent(L"MUSIC\\song.mp3", song.get()), S_OK);
    const std::vector<std::pair<std::wstring, std::string>> expected{{target, bytes},
                                                                     {target + L".dat", "the user's"}};
    EXPECT_EQ(FilesIn(root_ + L"MUSIC\\"), expected);
}

// Read-only and hidden targets are both replaced. A write with kind 12 over a visible file, even
// with replaceExisting 0, succeeds and leaves the file hidden, as IsHiddenPath checks.
TEST_F(DriveCopyTest, AReadOnlyOrHiddenSongIsReplacedAndAHiddenFileStaysHidden) {
    CreateDirectoryW((root_ + L"MUSIC").c_str(), nullptr);
    const std::wstring target = root_ + L"MUSIC\\song.mp3";
    for (DWORD attributes : {DWORD(FILE_ATTRIBUTE_READONLY), DWORD(FILE_ATTRIBUTE_HIDDEN)}) {
        SCOPED_TRACE(attributes);
        // Clears the attributes set in the previous pass so WriteBytes can overwrite the file; on
        // the first pass the file may not exist and the call just fails.
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        ASSERT_TRUE(WriteBytes(target, "previous"));
        ASSERT_TRUE(SetFileAttributesW(target.c_str(), attributes));
        auto song = Song("new", true);
        EXPECT_EQ(controller_.WriteContent(L"MUSIC\\song.mp3", song.get()), S_OK);
        EXPECT_EQ(ReadBytes(target), "new");
    }
    auto hidden = Song("zep", false);
    hidden->kind = 12;
    EXPECT_EQ(controller_.WriteContent(L"MUSIC\\song.mp3", hidden.get()), S_OK);
    EXPECT_EQ(ReadBytes(target), "zep");
    EXPECT_TRUE(IsHiddenPath(target));
    // Puts the file back to normal attributes once it has been checked.
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A replace counts as done only after one flush of the whole file succeeds. A failed flush keeps
// the previous song and gives E_FAIL for a gone drive or the HRESULT of ERROR_DISK_FULL for a full
// one.
TEST_F(DriveCopyTest, AWriteIsDoneOnlyOnceTheWholeFileIsFlushedToTheDrive) {
    CreateDirectoryW((root_ + L"MUSIC").c_str(), nullptr);
    const std::wstring target = root_ + L"MUSIC\\song.mp3";
    const std::string bytes = Pattern(2 * kBlock + 77, 'f');
    struct Case {
        const char* what;
        DWORD flushError;
        HRESULT expected;
    };
    for (const Case& c : {Case{"flush works", 0, S_OK},
                          Case{"drive gone at the flush", ERROR_DEVICE_NOT_CONNECTED, E_FAIL},
                          Case{"drive full at the flush", ERROR_DISK_FULL, HRESULT_FROM_WIN32(ERROR_DISK_FULL)}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(target, "previous"));
        // Flushes are counted across cases, so only the growth by one is checked.
        const size_t flushesBefore = facts_.FlushedLengths().size();
        facts_.FailFlushes(c.flushError);
        auto song = Song(bytes, true);
        EXPECT_EQ(controller_.WriteContent(L"MUSIC\\song.mp3", song.get()), c.expected);
        facts_.FailFlushes(0);
        ASSERT_EQ(facts_.FlushedLengths().size(), flushesBefore + 1);
        // The single flush comes after the last block, when the file holds all 131149 bytes (2 *
        // 65536 + 77).
        EXPECT_EQ(facts_.FlushedLengths().back(), bytes.size()) << "flushed after the last block";
        EXPECT_TRUE(ReadBytes(target) == (c.expected == S_OK ? bytes : std::string("previous")));
        EXPECT_FALSE(Exists(target + L".dat"));
    }
}

// A source that cannot be opened fails with E_FAIL before the start report, so the listener
// records nothing and the target keeps its bytes.
TEST_F(DriveCopyTest, AMissingSourceFailsWithoutTouchingTheTarget) {
    CreateDirectoryW((root_ + L"MUSIC").c_str(), nullptr);
    const std::wstring target = root_ + L"MUSIC\\song.mp3";
    ASSERT_TRUE(WriteBytes(target, "previous"));
    // A plain CTNContent made here rather than through Song, so that no source file is written.
    CTNContent content(0, CTNContent::kSong);
    content.sourcePath = LocalScratchFolder() + L"\\missing.mp3";
    content.replaceExisting = 1;
    EXPECT_EQ(controller_.WriteContent(L"MUSIC\\song.mp3", &content), E_FAIL);
    EXPECT_EQ(ReadBytes(target), "previous");
    EXPECT_TRUE(listener_.progress.empty());
}

// Every file below the folder, with its bytes, hidden ones included.
void ListFiles(const std::wstring& folder, std::vector<std::pair<std::wstring, std::string>>* files) {
    WIN32_FIND_DATAW entry = {};
    // The folder must end in a backslash, since the pattern and each child path are appended to
    // it.
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = entry.cFileName;
        // Unlike FilesIn, folders are listed too, each marked <folder> and followed by its
        // contents, so a created folder shows as a change.
        if (name == L"." || name == L"..") continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            files->emplace_back(folder + name + L"\\", "<folder>");
            ListFiles(folder + name + L"\\", files);
        } else {
            files->emplace_back(folder + name, ReadBytes(folder + name));
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

// Each destination from HostileDestinations is refused with E_INVALIDARG in both replace modes,
// with no change to the player's tree and no progress reported.
TEST_F(DriveCopyTest, HostileDestinationsAreRefusedAndNothingOnThePlayerChanges) {
    CreateDirectoryW((root_ + L"MUSIC").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(root_ + L"MUSIC\\song.mp3", "previous"));
    std::vector<std::pair<std::wstring, std::string>> before;
    // Snapshot of the whole tree, hidden files and folders included, to compare with after each
    // destination.
    ListFiles(root_, &before);
    for (const std::wstring& destination : HostileDestinations()) {
        SCOPED_TRACE(testing::PrintToString(destination));
        for (bool replace : {false, true}) {
            auto song = Song("abc", replace);
            EXPECT_EQ(controller_.WriteContent(destination, song.get()), E_INVALIDARG);
        }
        std::vector<std::pair<std::wstring, std::string>> after;
        ListFiles(root_, &after);
        EXPECT_EQ(after, before);
    }
    EXPECT_TRUE(listener_.progress.empty());
}

// Writing a kind 12 file to a path with new folders hides the file and every folder the write
// creates.
TEST_F(DriveCopyTest, HiddenCarAudioFilesAndTheirNewFoldersAreHidden) {
    auto file = Song("zep", false);
    file->kind = 12;
    EXPECT_EQ(controller_.WriteContent(L"Tavrel_Automotive\\HVC\\CID001.ZEP", file.get()), S_OK);
    EXPECT_TRUE(IsHiddenPath(root_ + L"Tavrel_Automotive"));
    EXPECT_TRUE(IsHiddenPath(root_ + L"Tavrel_Automotive\\HVC"));
    EXPECT_TRUE(IsHiddenPath(root_ + L"Tavrel_Automotive\\HVC\\CID001.ZEP"));
    EXPECT_TRUE(listener_.progress.empty()) << "no progress for the hidden files";
}

TEST_F(DriveCopyTest, AFullDriveGivesDiskFullAndNoPartialFile) {
    const std::wstring full = FullDriveLetter();
    if (full.empty()) GTEST_SKIP() << "no tmpfs drive: this machine cannot mount one";
    const wchar_t letter = full[0];
    EmptyFolder(RootOf(letter));
    // MakePlayer gives the full volume a player id of its own, and hiding letter 0 makes
    // FindDevice move the controller to it.
    MakePlayer(letter, L"1234_0ab1_FULL");
    facts_.Hide(Letter(0));
    ASSERT_EQ(controller_.FindDevice(), CDeviceControllerBase::kDeviceReplaced);
    ASSERT_EQ(controller_.GetRootPath(), RootOf(letter));

    const std::wstring target = RootOf(letter) + L"MUSIC\\big.mp3";
    // Larger than the whole 1 MiB volume.
    auto song = Song(Pattern(2 * 1024 * 1024, 'f'), false);
    // The write of 2 MiB to the 1 MiB volume fails with this code and leaves no file under the
    // target's name.
    EXPECT_EQ(controller_.WriteContent(L"MUSIC\\big.mp3", song.get()),
              static_cast<HRESULT>(0x80070070));
    EXPECT_FALSE(Exists(target));
    // Empties the volume so its space is free for later tests.
    EmptyFolder(RootOf(letter));
}

// DeleteContent takes a full path, unlike WriteContent's path relative to the root. It refuses an
// empty path and a folder that still holds files, and removes the folder once it is empty.
TEST_F(DriveCopyTest, DeleteContentRemovesFilesAndOnlyEmptyFolders) {
    CreateDirectoryW((root_ + L"MUSIC").c_str(), nullptr);
    CreateDirectoryW((root_ + L"MUSIC\\Album").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(root_ + L"MUSIC\\Album\\a.mp3", "a"));
    EXPECT_FALSE(controller_.DeleteContent(L""));
    EXPECT_FALSE(controller_.DeleteContent(root_ + L"MUSIC\\Album")) << "not empty yet";
    EXPECT_TRUE(controller_.DeleteContent(root_ + L"MUSIC\\Album\\a.mp3"));
    EXPECT_TRUE(controller_.DeleteContent(root_ + L"MUSIC\\Album"));
    EXPECT_FALSE(Exists(root_ + L"MUSIC\\Album"));
}

// A delete that answers success and leaves the file is a failure the delete dialog is told of.
TEST_F(DriveCopyTest, DeleteContentOfAFileTheDriveKeepsIsAFailure) {
    CreateDirectoryW((root_ + L"MUSIC").c_str(), nullptr);
    const std::wstring song = root_ + L"MUSIC\\a.mp3";
    ASSERT_TRUE(WriteBytes(song, "a"));
    // Deletes now answer success and keep the file, and DeleteContent must notice that the file is
    // still there.
    facts_.KeepDeletedFiles(true);
    EXPECT_FALSE(controller_.DeleteContent(song));
    facts_.KeepDeletedFiles(false);
    EXPECT_EQ("a", ReadBytes(song));
    // With deletes back to normal, the same call succeeds.
    EXPECT_TRUE(controller_.DeleteContent(song));
    EXPECT_FALSE(Exists(song));
}

// A stop made before WriteContent is called holds for every write until SetTransferring(true).
// Each write returns kWriteStopped, sends no report, creates no folder and leaves the tree as it
// was.
TEST_F(DriveCopyTest, AStopBeforeTheWriteStartsHoldsUntilWritesAreAllowedAgain) {
    CreateDirectoryW((root_ + L"MUSIC").c_str(), nullptr);
    const std::wstring target = root_ + L"MUSIC\\song.mp3";
    ASSERT_TRUE(WriteBytes(target, "previous"));
    std::vector<std::pair<std::wstring, std::string>> before;
    ListFiles(root_, &before);

    // The owner's cancel came after it decided to write and before the controller was called.
    controller_.SetTransferring(false);
    struct Case {
        const wchar_t* destination;
        bool replace;
        const char* bytes;
    };
    // The cases cover writing over an existing name without replace, replacing it, replacing it
    // with an empty file, and a target in folders that do not exist.
    for (const Case& c : {Case{L"MUSIC\\song.mp3", false, "new"}, Case{L"MUSIC\\song.mp3", true, "new"},
                          Case{L"MUSIC\\song.mp3", true, ""}, Case{L"NEW\\Deep\\song.mp3", false, "new"}}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.destination)));
        auto song = Song(c.bytes, c.replace);
        EXPECT_EQ(controller_.WriteContent(c.destination, song.get()), CDeviceControllerBase::kWriteStopped);
        std::vector<std::pair<std::wstring, std::string>> after;
        ListFiles(root_, &after);
        EXPECT_EQ(after, before);
    }
    EXPECT_TRUE(listener_.progress.empty());

    controller_.SetTransferring(true);
    auto next = Song("next", false);
    ASSERT_EQ(controller_.WriteContent(L"NEW\\Deep\\next.mp3", next.get()), S_OK);
    EXPECT_EQ(ReadBytes(root_ + L"NEW\\Deep\\next.mp3"), "next");
}

// In both replace modes, a write stopped by the listener or cut short by a full volume leaves the
// previous song under the name and no .dat beside it.
TEST_F(DriveCopyTest, AnExistingFileSurvivesAStoppedOrFailedWriteInEveryReplaceMode) {
    const std::wstring full = FullDriveLetter();
    struct Player {
        std::wstring root;
        bool fillsUp;
    };
    // The full volume is tested only when FullDriveLetter could provide one.
    std::vector<Player> players{{root_, false}};
    if (!full.empty()) {
        EmptyFolder(RootOf(full[0]));
        MakePlayer(full[0], L"1234_0ab1_FULL");
        players.push_back({RootOf(full[0]), true});
    }
    for (const Player& player : players) {
        if (player.fillsUp) {
            // Moves the controller to the full volume before its passes. The plain player comes
            // first in the vector, so this move happens once.
            facts_.Hide(Letter(0));
            ASSERT_EQ(controller_.FindDevice(), CDeviceControllerBase::kDeviceReplaced);
        }
        CreateDirectoryW((player.root + L"MUSIC").c_str(), nullptr);
        const std::wstring target = player.root + L"MUSIC\\song.mp3";
        for (bool replace : {false, true}) {
            SCOPED_TRACE(testing::Message() << (player.fillsUp ? "full drive" : "stopped") << ", replace " << replace);
            ASSERT_TRUE(WriteBytes(target, "previous"));
            listener_ = CRecordingListener();
            controller_.SetTransferring(true);
            // On the full volume the listener gets no controller, so the write runs until the
            // drive fills rather than being stopped.
            listener_.controller = player.fillsUp ? nullptr : &controller_;
            listener_.stopAfterReports = 2;
            // Larger than the whole 1 MiB volume.
            auto song = Song(Pattern(2 * 1024 * 1024 + 3, 'z'), replace);
            // The full volume fails with the same code as in
            // AFullDriveGivesDiskFullAndNoPartialFile, while the plain player stops.
            const HRESULT expected = player.fillsUp ? static_cast<HRESULT>(0x80070070) : CDeviceControllerBase::kWriteStopped;
            EXPECT_EQ(controller_.WriteContent(L"MUSIC\\song.mp3", song.get()), expected);
            EXPECT_EQ(ReadBytes(target), "previous");
            EXPECT_FALSE(Exists(target + L".dat"));
        }
    }
    // Empties the full volume again so later tests find its space free.
    if (!full.empty()) EmptyFolder(RootOf(full[0]));
}

// A write whose destination names an existing folder fails with E_FAIL in both modes, leaving the
// folder and its file in place and creating no Album.dat.
TEST_F(DriveCopyTest, AFolderNamedLikeTheTargetIsNeverMovedAside) {
    CreateDirectoryW((root_ + L"MUSIC").c_str(), nullptr);
    CreateDirectoryW((root_ + L"MUSIC\\Album").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(root_ + L"MUSIC\\Album\\a.mp3", "a"));
    for (bool replace : {false, true}) {
        auto song = Song("new", replace);
        EXPECT_EQ(controller_.WriteContent(L"MUSIC\\Album", song.get()), E_FAIL);
        EXPECT_EQ(ReadBytes(root_ + L"MUSIC\\Album\\a.mp3"), "a");
        EXPECT_FALSE(Exists(root_ + L"MUSIC\\Album.dat"));
    }
}

}  // namespace
