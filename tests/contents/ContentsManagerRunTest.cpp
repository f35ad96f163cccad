/*
 * Drives the contents manager end to end through drops and scripted transfer requests, with the
 * shared fixture's scripted client, coordinator and sink standing in for its neighbours. Each test
 * starts work on the manager's worker threads, then waits on events or polls until the run is
 * accounted for, and only then reads the sink and the report lists. The tests cover cancel, reset
 * and destruction while a worker is blocked, and how request kinds change the announced count.
 * They also cover which list a refused path lands on, and hostile drops: huge lists, reserved
 * names, paths past MAX_PATH, lying drop blocks and junction loops.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "library/util/DataFolders.h"
#include "library/util/FileSystem.h"
#include "library/util/LeftBehindWork.h"
#include "tests/contents/ContentsTestSupport.h"

#include <shlobj.h>
#include <winioctl.h>

namespace {

TEST(ContentsManagerReset, ResetDuringBlockedEnumerationReturnsOnceBothWorkersAreIdle) {
    ContentsFixture fixture;
    // The scripted client parks the worker inside its enumerate call and signals enteredEnumerate,
    // so the cancel below is known to arrive mid-call.
    fixture.client->blockInEnumerate = true;
    CTestDataObject data;
    // The marker routes the drop to the library client's enumeration rather than the plain file
    // path.
    data.SetMarker(L"iTunesObjectList");
    data.SetFiles({L"C:\\iTunes\\a.m4a"});
    fixture.manager.HandleDrop(&data);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(fixture.client->enteredEnumerate, 60000));
    fixture.manager.Cancel();
    fixture.manager.Reset();
    // The enumeration was cancelled and the manager accepts and works again.
    EXPECT_FALSE(fixture.manager.IsCancelled());
    // Unblocking and ending the run let the next drop start a fresh run; the second drop has no
    // marker and goes the plain file route, so one arrival shows the manager works again.
    fixture.client->blockInEnumerate = false;
    fixture.runs.EndRun();
    CTestDataObject next;
    next.SetFiles({L"C:\\music\\b.mp3"});
    fixture.manager.HandleDrop(&next);
    EXPECT_TRUE(WaitFor([&] { return fixture.sink.Count() == 1; }));
}

// The iTunes call runs on a thread of its own: the manager, destroyed while the call is stuck,
// gives it up instead of waiting for it, and the call, returning later, reaches nothing of the
// manager's (its client goes with it).
TEST(ContentsManagerShutdown, DestroyedMidEnumerationItGivesUpTheStuckCall) {
    // Manual-reset and unsignalled: the client sets it once it leaves enumerate, and it stays set
    // so both checks below can read it.
    HANDLE left = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(nullptr, left);
    CScriptedCoordinator coordinator;
    CScriptedSyncFolders folders;
    CContentSink sink;
    auto manager = std::make_unique<CContentsManager>();
    manager->SetCoordinator(&coordinator);
    manager->SetFileTypeMasks(~uint64_t(0), ~uint64_t(0));
    manager->SetSyncFolderSource(&folders);
    // Handed to the manager by the factory inside a unique_ptr, so the test never deletes it; only
    // the handles copied out before destruction are used afterwards.
    auto* client = new CScriptedITunesClient();
    client->blockInEnumerate = true;
    // Longer than any give-up time: the worker is still in the call well after the cancel.
    client->returnAfterCancelMs = 4000;
    client->leftEnumerate = left;
    // Copied out before the reset, since client belongs to the manager and must not be read once
    // the manager is gone.
    HANDLE entered = client->enteredEnumerate;
    manager->SetITunesClientFactory(
        [client](const std::wstring&) { return std::unique_ptr<IITunesLibraryClient>(client); });
    manager->SetNext(&sink);
    ASSERT_EQ(S_OK, manager->Start());
    CTestDataObject data;
    data.SetMarker(L"iTunesObjectList");
    data.SetFiles({L"C:\\iTunes\\a.m4a"});
    manager->HandleDrop(&data);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(entered, 10000));
    // Destroyed without a stop first.
    const DWORD start = GetTickCount();
    manager.reset();
    EXPECT_LT(GetTickCount() - start, 3000u) << "the destruction waited for the stuck call";
    // Checked with no wait: the event still unset right after destruction shows the destructor
    // returned while the call was still inside enumerate.
    EXPECT_NE(WAIT_OBJECT_0, WaitForSingleObject(left, 0)) << "the destruction waited for the stuck call";
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(left, 30000)) << "the call never returned";
    // The stuck thread stays in the left-behind record until its call returns; the record must
    // empty once it does.
    EXPECT_TRUE(WaitFor([] { return !CLeftBehindWork::IsAnyLeft(); }, 30000));
    CloseHandle(left);
}

TEST(ContentsManagerReset, ResetAnswersAWorkerThatSendsToTheUiThread) {
    ContentsFixture fixture;
    // A message-only window owned by this thread: a SendMessageW to it from another thread
    // completes only while this thread pumps messages.
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    HANDLE sending = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Captured by reference, so the callback must be cleared before sending and window are
    // released below.
    fixture.coordinator.onDeviceRequest = [&] {
        SetEvent(sending);
        SendMessageW(window, WM_NULL, 0, 0);
    };
    CTestDataObject data;
    data.SetFiles({L"C:\\music\\a.mp3"});
    fixture.manager.HandleDrop(&data);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(sending, 10000));
    // The worker now waits inside SendMessageW for this thread; a plain wait would never end.
    fixture.manager.Reset();
    EXPECT_TRUE(fixture.WaitAccounted());
    // Cleared before the handle and window it captures go away, so a late request cannot reach
    // them.
    fixture.coordinator.onDeviceRequest = nullptr;
    CloseHandle(sending);
    DestroyWindow(window);
}

TEST(ContentsManagerAutomation, KindsRaiseTheAnnouncedCountAsTheyShould) {
    ContentsFixture fixture;
    fixture.client->selections = {{L"Mix", 2}};
    fixture.client->readable = {{L"Mix", 2}};
    // Kind 2 announces a count through its prefix argument: 5 here.
    fixture.manager.AddTransferRequest(2, L"", 5);
    EXPECT_EQ(5, fixture.manager.GetAnnouncedCount());
    // A selection is counted by the request worker, not on the caller's thread.
    fixture.manager.AddTransferRequest(7, L"xxMix", 0);
    // The Mix selection holds 2 items, so the count goes from 5 to 7.
    EXPECT_TRUE(WaitFor([&] { return fixture.manager.GetAnnouncedCount() == 7; }));
    // No selection is named Nothing: the check finishes with nothing added, so the count stays 7
    // while the two readable Mix items reach the sink.
    fixture.manager.AddTransferRequest(7, L"Nothing", 0);
    EXPECT_TRUE(WaitFor([&] { return fixture.coordinator.finishedChecks.load() == 1; }));
    EXPECT_EQ(7, fixture.manager.GetAnnouncedCount());
    EXPECT_TRUE(WaitFor([&] { return fixture.sink.Count() == 2; }));
}

TEST(ContentsManagerAutomation, OutOfRangePrefixGoesToListA) {
    ContentsFixture fixture;
    fixture.manager.AddTransferRequest(2, L"", 3);
    // The path C:\a.mp3 is 8 characters long, so -1 falls below it and 9 and 1000000 run past it;
    // each is refused to list A and none arrives.
    const int32_t prefixes[] = {-1, 9, 1000000};
    for (int32_t prefix : prefixes) fixture.manager.AddTransferRequest(1, L"C:\\a.mp3", prefix);
    EXPECT_TRUE(WaitFor([&] { return fixture.coordinator.itemsDone.load() == 3; }));
    EXPECT_EQ(3u, fixture.manager.GetReportListA().size());
    EXPECT_EQ(0u, fixture.sink.Count());
}

TEST(ContentsManagerAutomation, KindFourteenDeletesSourcesOnlyBelowTheWizardCache) {
    ContentsFixture fixture;
    // The prefix given with each request is the cache folder's length, so only the first path
    // really lies below the cache; the two escaping paths climb out of it with backslash and slash
    // separators.
    const std::wstring cache = GetUserDataFolder() + L"HVX_Cache\\";
    const std::wstring cached = cache + L"song.mp3";
    const std::wstring own = L"C:\\Users\\me\\Music\\song.mp3";
    const std::wstring escaping = cache + L"..\\..\\song.mp3";
    const std::wstring escapingSlash = cache + L"../../song.mp3";
    fixture.manager.AddTransferRequest(14, cached, int32_t(cache.size()));
    // 18 is the length of C:\Users\me\Music\, the folder part of this path.
    fixture.manager.AddTransferRequest(14, own, 18);
    fixture.manager.AddTransferRequest(14, escaping, int32_t(cache.size()));
    fixture.manager.AddTransferRequest(14, escapingSlash, int32_t(cache.size()));
    ASSERT_TRUE(WaitFor([&] { return fixture.sink.Count() == 4; }));
    for (const auto& arrival : fixture.sink.Arrivals()) {
        SCOPED_TRACE(arrival.sourcePath);
        // Every kind-14 arrival replaces an existing file, but its source is deleted only when the
        // path lies below the cache folder.
        EXPECT_EQ(1, arrival.replaceExisting);
        EXPECT_EQ(arrival.sourcePath == cached ? 1 : 0, arrival.deleteSource);
    }
}

TEST(ContentsManagerLists, ListsKeepOrderAndClearApart) {
    ContentsFixture fixture;
    // A script announces its files with kind 2 before it sends them.
    fixture.manager.AddTransferRequest(2, L"", 2);
    // Prefix 99 runs past these 8-character paths, so both are refused to list A in arrival order.
    fixture.manager.AddTransferRequest(1, L"C:\\1.mp3", 99);
    fixture.manager.AddTransferRequest(1, L"C:\\2.mp3", 99);
    // Selected but never made readable, so the selection is reported on list D; 2 files plus this
    // selection make the 3 awaited below.
    fixture.client->selections = {{L"Gone", 1}};
    fixture.manager.AddTransferRequest(7, L"Gone", 0);
    ASSERT_TRUE(fixture.WaitAnnouncedAndAccounted(3));
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\1.mp3", L"C:\\2.mp3"}), fixture.manager.GetReportListA());
    // Clearing list A leaves list D untouched.
    fixture.manager.ClearReportListA();
    EXPECT_TRUE(fixture.manager.GetReportListA().empty());
    EXPECT_EQ(std::vector<std::wstring>{L"Gone"}, fixture.manager.GetReportListD());
}

// Hostile drops: everything announced is accounted for, nothing crashes or hangs.
TEST(ContentsManagerHostile, HundredThousandFilesAreAllAccounted) {
    ContentsFixture fixture;
    std::vector<std::wstring> paths;
    for (int i = 0; i < 100000; ++i) paths.push_back(L"C:\\many\\" + std::to_wstring(i) + L".mp3");
    CTestDataObject data;
    data.SetFiles(paths);
    // HandleDrop answers 1 once it accepts the drop; the files themselves are counted later by the
    // worker.
    EXPECT_EQ(1, fixture.manager.HandleDrop(&data));
    // The request worker announces the files as it reads the drop out. A hang catcher only: under
    // emulation on a loaded machine the files take minutes.
    ASSERT_TRUE(fixture.WaitAnnouncedAndAccounted(100000, 600000));
    EXPECT_EQ(100000u, fixture.sink.Count());
}

TEST(ContentsManagerHostile, ReservedCharactersAndLongPaths) {
    const std::wstring root = MakeTempFolder(L"hostile");
    // A folder chain far past MAX_PATH, created through the long-path prefix.
    std::wstring deep = root + L"\\Deep";
    // Thirty segments of 26 or 27 characters each bring the chain well past 600 characters,
    // checked below.
    for (int i = 0; i < 30; ++i) deep += L"\\folder_with_a_long_name_" + std::to_wstring(i);
    // The long-path prefix lets the tree be created past MAX_PATH.
    ASSERT_TRUE(CreateFolderTree(AddLongPathPrefix(deep)));
    ASSERT_TRUE(WriteEmptyFile(deep + L"\\deep.mp3"));
    ASSERT_GT(deep.size(), 600u);
    {
        // The fixture lives in its own scope so the manager and its workers are gone before
        // RemoveTree deletes the folder.
        ContentsFixture fixture;
        CTestDataObject data;
        // A folder, reserved characters, a reserved device name, a prefixed path that climbs above
        // its root, and a relative path; five items are announced and accounted for.
        data.SetFiles({root + L"\\Deep", L"C:\\odd\\a<b>|c?.mp3", L"C:\\odd\\CON", L"\\\\?\\C:\\x\\..\\..\\y.mp3", L"relative.mp3"});
        fixture.manager.HandleDrop(&data);
        ASSERT_TRUE(fixture.WaitAnnouncedAndAccounted(5));
        EXPECT_EQ(5, fixture.manager.GetAnnouncedCount());
        for (const auto& arrival : fixture.sink.Arrivals()) {
            // No arrival keeps a reserved character in its relative path, and the deep file never
            // reaches the sink.
            EXPECT_EQ(std::wstring::npos, arrival.relativePath.find_first_of(L"<>|?*\""));
            EXPECT_NE(deep + L"\\deep.mp3", arrival.sourcePath);
        }
        // Found below the dropped folder, but no player's path can hold it: not added, and not
        // blamed on its type.
        const std::vector<std::wstring> notAdded = fixture.manager.GetReportListB();
        EXPECT_NE(notAdded.end(), std::find(notAdded.begin(), notAdded.end(), deep + L"\\deep.mp3"));
        const std::vector<std::wstring> refused = fixture.manager.GetReportListA();
        EXPECT_EQ(refused.end(), std::find(refused.begin(), refused.end(), deep + L"\\deep.mp3"));
    }
    RemoveTree(root);
}

TEST(ContentsManagerHostile, LyingFileListBlocksAreReadWithinTheirSize) {
    struct Case {
        const char* name;
        DWORD offset;
        std::wstring list;  // without the list's own end
        int32_t announced;
    } cases[] = {
        {"offset past the block", 100000, L"C:\\a.mp3", 0},
        {"offset inside the header", 4, L"C:\\a.mp3", 0},
        {"no terminators at all", sizeof(DROPFILES), L"C:\\a.mp3", 1},
        {"empty list", sizeof(DROPFILES), L"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentsFixture fixture;
        // Zero-initialised, then given only the file offset and the wide flag, so the block is a
        // DROPFILES header followed by the raw list.
        DROPFILES header = {};
        header.pFiles = c.offset;
        header.fWide = TRUE;
        std::string block(reinterpret_cast<const char*>(&header), sizeof(header));
        // The list bytes go in with no terminator of their own, not even the list's closing double
        // null.
        block.append(reinterpret_cast<const char*>(c.list.data()), c.list.size() * sizeof(wchar_t));
        CTestDataObject data;
        // Handed over as raw CF_HDROP bytes, so the manager sees exactly the block's size and
        // nothing past it.
        data.SetBytes(CF_HDROP, block.data(), block.size());
        // Every case is accepted; the cases differ only in how many files are announced, from 0
        // for offsets outside the list to 1 for an unterminated name.
        EXPECT_EQ(1, fixture.manager.HandleDrop(&data));
        ASSERT_TRUE(fixture.WaitAnnouncedAndAccounted(c.announced));
        EXPECT_EQ(c.announced, fixture.manager.GetAnnouncedCount());
    }
}

// Makes `link` a junction to `target`; false where the file system cannot.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
    // The junction is set on an empty directory created first; if a later step fails that
    // directory stays for the caller to remove.
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    // FILE_FLAG_OPEN_REPARSE_POINT opens the directory itself rather than what it points to, and
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a directory at all.
    HANDLE handle = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // The substitute name is the NT form of the target; the print name is the target as given.
    const std::wstring substitute = L"\\??\\" + target;
    // The buffer follows the mount-point reparse layout: an 8-byte head (tag, data length,
    // reserved), four WORD offset and length fields, then both names, each with a null.
    std::vector<BYTE> buffer(sizeof(DWORD) + 2 * sizeof(WORD) + 4 * sizeof(WORD) +
                             (substitute.size() + target.size() + 2) * sizeof(wchar_t));
    BYTE* p = buffer.data();
    const WORD substituteBytes = WORD(substitute.size() * 2), printBytes = WORD(target.size() * 2);
    // The data length counts everything after the 8-byte head: for target C:\t the substitute is 8
    // characters, the buffer 16 + (8 + 4 + 2) * 2 = 44 bytes, and the length 36.
    const WORD dataLength = WORD(buffer.size() - 8);
    *reinterpret_cast<DWORD*>(p) = IO_REPARSE_TAG_MOUNT_POINT;
    *reinterpret_cast<WORD*>(p + 4) = dataLength;
    WORD* fields = reinterpret_cast<WORD*>(p + 8);
    fields[0] = 0;
    fields[1] = substituteBytes;
    // The print name starts after the substitute and its null, so its offset is the substitute's
    // byte length plus 2: 18 in the C:\t example.
    fields[2] = WORD(substituteBytes + 2);
    fields[3] = printBytes;
    wchar_t* names = reinterpret_cast<wchar_t*>(p + 16);
    memcpy(names, substitute.c_str(), substituteBytes + 2);
    // Placed one character past the substitute's null, which matches the offset written above.
    memcpy(names + substitute.size() + 1, target.c_str(), printBytes + 2);
    DWORD returned = 0;
    const BOOL ok = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, p, DWORD(buffer.size()), nullptr, 0, &returned, nullptr);
    CloseHandle(handle);
    return ok != FALSE;
}

TEST(ContentsManagerHostile, JunctionLoopEndsAndIsAccounted) {
    const std::wstring root = MakeTempFolder(L"loop");
    ASSERT_TRUE(WriteEmptyFile(root + L"\\a.mp3"));
    // A directory link stands in where a junction cannot be made; the empty directory from the
    // failed attempt is removed first so the link can take its name.
    if (!MakeJunction(root + L"\\loop", root)) {
        RemoveDirectoryW((root + L"\\loop").c_str());
        if (!CreateSymbolicLinkW((root + L"\\loop").c_str(), root.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY)) {
            RemoveTree(root);
            GTEST_SKIP() << "Wine 8 creates neither junctions (FSCTL_SET_REPARSE_POINT) nor symbolic links";
        }
    }
    {
        ContentsFixture fixture;
        CTestDataObject data;
        data.SetFiles({root});
        fixture.manager.HandleDrop(&data);
        // A walk that kept following the loop would announce more than one file or never finish;
        // the 60-second wait catches the second case.
        ASSERT_TRUE(fixture.WaitAnnouncedAndAccounted(1, 60000));
        // The file below the loop is sent once, not once per turn of the loop.
        EXPECT_EQ(1, fixture.manager.GetAnnouncedCount());
        std::vector<std::wstring> found;
        // The folder scan is called directly to show the walk itself finds the one file once.
        fixture.manager.SetScanningForWalk(true);
        std::vector<std::wstring> previous;
        fixture.manager.ScanFolder(root, &found, true, &previous, 0);
        EXPECT_EQ(std::vector<std::wstring>{root + L"\\a.mp3"}, found);
    }
    // The link is removed on its own first; RemoveDirectoryW deletes a junction or directory link
    // without touching its target.
    RemoveDirectoryW((root + L"\\loop").c_str());
    RemoveTree(root);
}

}  // namespace
