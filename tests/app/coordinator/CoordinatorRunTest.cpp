// Runs as the coordinator sees them: start and stop of the chain, the end-of-run check, the run
// report, progress and free-space events, and the automation entry points.
#include "tests/app/coordinator/CoordinatorTestSupport.h"

#include <functional>
#include <list>
#include <map>
#include <thread>

#include "app/coordinator/AutomationEventText.h"
#include "app/coordinator/RunReport.h"
#include "library/device/QBTreeNode.h"
#include "library/util/Settings.h"

namespace {

// Text loader that turns an id into its number in brackets, so a composed report shows which
// heading ids it asked for and in what order.
std::wstring BracketedId(UINT id) { return L"[" + std::to_wstring(id) + L"]"; }

// Records the dialogs the coordinator runs; each waits for `release` (when set).
class CRecordingDialogs : public ICoordinatorDialogs {
public:
    // The release event is manual-reset and created signalled, so dialogs record at once.
    // Resetting it holds every Record until it is set again.
    CRecordingDialogs() : release(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}
    ~CRecordingDialogs() { CloseHandle(release); }
    INT_PTR RunSettingsSheet(CQBCommonManager*, const SettingsSheetArgs&) override {
        Record(L"settings");
        return IDCANCEL;
    }
    bool RunDeleteDialog(CQBCommonManager*, int32_t kind, HWND volatile*) override {
        Record(L"delete " + std::to_wstring(kind));
        return false;
    }
    // Hands back the presets a|b|c with IDOK, so the test can find them again in the
    // kUpdateSyncFolder events.
    INT_PTR RunSyncSelectDialog(CQBCommonManager*, int32_t kind, HWND volatile*, std::wstring* presets) override {
        Record(L"sync " + std::to_wstring(kind));
        *presets = L"a|b|c";
        return IDOK;
    }
    void RunLogDialog(const std::wstring& report) override { Record(L"log " + report); }
    int GetEffectiveSyncPreset(int kind) override { return kind; }
    int GetSyncPresetName(int) override { return -1; }
    void OnFolderTree(CQBTreeNode* root) override { RecordTree(L"tree", root); }
    void OnContentDeleted() override { Record(L"deleted one"); }
    void OnDeleteFinished(CQBTreeNode* root, uint64_t freeBytes) override {
        RecordTree(L"rebuilt, free " + std::to_wstring(freeBytes), root);
    }

    // Returns a copy taken under the lock, because the dialogs record on their own threads while
    // the test reads.
    std::vector<std::wstring> Runs() {
        CScopedLock lock(lock_);
        return runs_;
    }
    HANDLE release;

private:
    // Takes ownership of the tree and deletes it after recording its root's name. A null root is
    // recorded as none.
    void RecordTree(const std::wstring& report, CQBTreeNode* root) {
        std::unique_ptr<CQBTreeNode> owned(root);
        Record(report + L" " + (owned ? owned->GetName() : L"none"));
    }
    void Record(const std::wstring& run) {
        // Waits before taking the lock. A held release therefore blocks only the dialog's thread,
        // and Runs() still answers at once with the runs recorded so far.
        WaitForSingleObject(release, kEventWaitMs);
        CScopedLock lock(lock_);
        runs_.push_back(run);
    }
    CCriticalSection lock_;
    std::vector<std::wstring> runs_;
};

// Holds the event a dialog's thread posts once its dialog has closed, as a busy event queue may:
// the thread has let go of its dialog and has not ended yet.
class CClosePostHoldingEvents : public CRecordingEvents {
public:
    // Both events are manual-reset and start unsignalled. held is set once the watched close
    // arrives, and release lets that post go on.
    explicit CClosePostHoldingEvents(Kind kind)
        : held(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          release(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          kind_(kind) {}
    ~CClosePostHoldingEvents() {
        CloseHandle(held);
        CloseHandle(release);
    }
    // Only the value 1 of the watched kind is held, which is the post made after the dialog has
    // closed. The event is recorded only after release, so Values() does not show the close until
    // then.
    void PostInt(Kind kind, int32_t value) override {
        if (kind == kind_ && value == 1) {
            SetEvent(held);
            WaitForSingleObject(release, kEventWaitMs);
        }
        CRecordingEvents::PostInt(kind, value);
    }
    std::vector<int32_t> Values() {
        std::vector<int32_t> values;
        for (const Event& event : Events()) {
            if (event.kind == kind_) values.push_back(event.value);
        }
        return values;
    }
    HANDLE held;
    HANDLE release;

private:
    Kind kind_;
};

}  // namespace

// Start order is coordinator, then transfer, and so on to contents, and the entry point is
// published last. Stop begins with contents and follows the chain down to the coordinator. The
// published log shows the entry point published once and withdrawn once.
TEST_F(CoordinatorTest, InitializeStartsTheChainFromItsEndAndShutdownStopsInItsOwnOrder) {
    ASSERT_EQ(S_OK, coordinator_->Initialize());
    coordinator_->Shutdown();
    const std::vector<std::wstring> expected = {
        L"start coordinator",      L"start transfer",   L"start data insert", L"start analysis",
        L"start lookup",           L"start checker",    L"start movie conversion", L"start contents",
        L"publish entry point",    L"stop contents",    L"stop transfer",     L"stop data insert",
        L"stop analysis",          L"stop lookup",      L"stop checker",      L"stop movie conversion",
        L"stop coordinator",
    };
    EXPECT_EQ(expected, coordinator_->LifecycleLog());
    EXPECT_EQ((std::vector<bool>{true, false}), events_.published);
    // A second shut-down (the destructor's) finds nothing left to do.
    coordinator_->Shutdown();
    EXPECT_EQ(expected, coordinator_->LifecycleLog());
}

// Section 180 has no paths and is left out. Every other list gets its heading, one line per path
// and the closing text 184. The podcast section, flagged true, gets its folder appended to the
// heading text "[173]" because that text has no insertion mark.
TEST(RunReport, ComposesTheNonEmptyListsInOrder) {
    const std::vector<RunReportSection> sections = {
        {179, {L"b1", L"b2"}, {}, false}, {180, {}, {}, false},          {175, {L"c"}, {}, false},
        {183, {L"failed.mp3"}, {}, false}, {173, {L"ep.mp3"}, L"PODCASTS\\", true},
    };
    EXPECT_EQ(L"[179]\r\nb1\r\nb2\r\n[184]\r\n[175]\r\nc\r\n[184]\r\n[183]\r\nfailed.mp3\r\n[184]\r\n"
              L"[173]PODCASTS\\\r\nep.mp3\r\n[184]\r\n",
              ComposeRunReport(sections, BracketedId));
    // All lists are empty, so the result is an empty string even though one section names a
    // folder.
    EXPECT_EQ(L"", ComposeRunReport({{179, {}, {}, false}, {173, {}, L"X", true}}, BracketedId));
}

// Headings as the language module gives them, mostly without a line break of their own: each
// heading, each path and the closing text stand on lines of their own, also where a heading
// brings its own break or the module lacks a text.
TEST(RunReport, EveryHeadingPathAndClosingTextHasALineOfItsOwn) {
    struct Case {
        std::map<UINT, std::wstring> texts;
        const wchar_t* expected;
    };
    // Headings without a break get one added, and headings that bring a break ("\r\n" or "\n") get
    // none more. With no texts at all, only the paths remain, one per line, with no heading or
    // closing lines.
    const Case cases[] = {
        {{{179, L"Files that could not be added:"}, {183, L"Files that could not be transferred:"},
          {184, L"End of report."}},
         L"Files that could not be added:\r\nC:\\Music\\Harbour Lights.mp3\r\nEnd of report.\r\n"
         L"Files that could not be transferred:\r\nC:\\Music\\Tide.mp3\r\nC:\\Music\\Shore.mp3\r\n"
         L"End of report.\r\n"},
        {{{179, L"Added:\r\n"}, {183, L"Transferred:\n"}, {184, L"End.\r\n"}},
         L"Added:\r\nC:\\Music\\Harbour Lights.mp3\r\nEnd.\r\nTransferred:\nC:\\Music\\Tide.mp3\r\n"
         L"C:\\Music\\Shore.mp3\r\nEnd.\r\n"},
        {{}, L"C:\\Music\\Harbour Lights.mp3\r\nC:\\Music\\Tide.mp3\r\nC:\\Music\\Shore.mp3\r\n"},
    };
    const std::vector<RunReportSection> sections = {
        {179, {L"C:\\Music\\Harbour Lights.mp3"}, {}, false},
        {180, {}, {}, false},
        {183, {L"C:\\Music\\Tide.mp3", L"C:\\Music\\Shore.mp3"}, {}, false},
    };
    for (const Case& test : cases) {
        // Returns an empty string for ids the case does not list, as a module without that text
        // would.
        const auto load = [&](UINT id) {
            auto found = test.texts.find(id);
            return found == test.texts.end() ? std::wstring() : found->second;
        };
        EXPECT_EQ(test.expected, ComposeRunReport(sections, load));
    }
}

TEST(RunReport, FolderGoesIntoTheHeadingsOneInsertion) {
    struct Case {
        const wchar_t* heading;
        const wchar_t* expected;
    };
    // Only the first %s or %ls is replaced. %% and %d stay as written, and with no insertion mark,
    // or only a lone % at the end, the folder is appended.
    const Case cases[] = {
        {L"Written to %s without feeds:\r\n", L"Written to MUSIC\\ without feeds:\r\n"},
        {L"Into %ls:", L"Into MUSIC\\:"},
        {L"100%% %d %s", L"100%% %d MUSIC\\"},
        {L"no insertion ", L"no insertion MUSIC\\"},
        {L"trailing %", L"trailing %MUSIC\\"},
    };
    for (const Case& test : cases) EXPECT_EQ(test.expected, InsertText(test.heading, L"MUSIC\\"));
}

TEST_F(CoordinatorTest, RunWithEmptyListsComposesNoReportAndPostsNoError) {
    // With nothing recorded, no run is finished, no report is written, the report text stays empty
    // and no error event is posted.
    EXPECT_FALSE(coordinator_->OnRunFinished());
    EXPECT_EQ(0, coordinator_->WriteRunReport());
    EXPECT_EQ(L"", coordinator_->GetRunReport());
    EXPECT_EQ(0, events_.Count(IAutomationEvents::kTransferError));
}

TEST_F(CoordinatorTest, CancelledRunReportsEndAndZeroesEveryCounter) {
    ASSERT_EQ(S_OK, coordinator_->Initialize());
    CRunLedger& runs = coordinator_->RunLedger();
    // The run id is taken before Transfer, and Finish on it still succeeds below, so announcing
    // work does not start a new run id.
    const uint32_t run = runs.Current();
    int32_t result = 0;
    coordinator_->Transfer(CBstrHolder(L""), 2, 5, &result);
    ASSERT_TRUE(runs.Finish(run));
    coordinator_->NotifyItemDone(run);
    EXPECT_TRUE(coordinator_->IsBusy());
    // One of five items done: the run is not over. Cancelling ends it, posts one end and zeroes
    // the announced and finished counts.
    EXPECT_FALSE(coordinator_->CancelRun(true));
    EXPECT_EQ(1, events_.Count(IAutomationEvents::kEnd));
    EXPECT_FALSE(coordinator_->IsBusy());
    EXPECT_EQ(0, coordinator_->ContentsStage().GetAnnouncedCount());
    EXPECT_EQ(0, runs.Read().finished);
    // What the ended run's work reports late counts for nothing, and the next run's counts stay its own.
    EXPECT_FALSE(runs.Finish(run));
    EXPECT_FALSE(runs.Announce(run, 2));
    EXPECT_TRUE(runs.Announce(runs.Current(), 1));
    EXPECT_EQ(1, coordinator_->ContentsStage().GetAnnouncedCount());
    EXPECT_EQ(0, runs.Read().finished);
}

TEST_F(CoordinatorTest, EndOfTransferCheckCountsItemsDoneAndEndsTheRunOnce) {
    ASSERT_EQ(S_OK, coordinator_->Initialize());
    CRunLedger& runs = coordinator_->RunLedger();
    int32_t result = 0;
    coordinator_->Transfer(CBstrHolder(L""), 2, 3, &result);
    // Each item is marked finished in the ledger and then reported. Only the third report reaches
    // the accepted count of 3, so only it ends the run.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(runs.Finish(runs.Current()));
        coordinator_->NotifyItemDone(runs.Current());
    }
    EXPECT_EQ(1, events_.Count(IAutomationEvents::kEnd));
    // The file counts never pass the accepted count.
    for (const std::wstring& text : events_.Texts(IAutomationEvents::kUpdateFileNum)) {
        // Each text is current|total, so the part before the bar is the number done and the part
        // after it must stay 3.
        const int current = std::stoi(text.substr(0, text.find(L'|')));
        EXPECT_LE(current, 3) << text;
        EXPECT_EQ(L"3", text.substr(text.find(L'|') + 1));
    }
    EXPECT_FALSE(coordinator_->IsBusy());
}

TEST_F(CoordinatorTest, TwoThreadsSeeingTheLastItemFinishedEndTheRunOnce) {
    ASSERT_EQ(S_OK, coordinator_->Initialize());
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(nullptr, go);
    struct CChecker {
        CQBCommonManager* coordinator;
        HANDLE go;
        // Both threads wait on the same manual-reset go event, so they start as close together as
        // possible and both may see the last item finished.
        static DWORD WINAPI Run(void* self) {
            auto* checker = static_cast<CChecker*>(self);
            WaitForSingleObject(checker->go, INFINITE);
            // The transfer stage's report of a finished item, as its thread and another give it.
            checker->coordinator->OnContentProcessed(checker->coordinator->RunLedger().Current());
            return 0;
        }
    } checker{coordinator_.get(), go};
    for (int round = 1; round <= 50; ++round) {
        SCOPED_TRACE(round);
        // Both items finished before either check runs: both checks see the end.
        CRunLedger& runs = coordinator_->RunLedger();
        int32_t result = 0;
        coordinator_->Transfer(CBstrHolder(L""), 2, 2, &result);
        ASSERT_TRUE(runs.Finish(runs.Current()));
        ASSERT_TRUE(runs.Finish(runs.Current()));
        // Reset before the threads are created, so neither passes go before both exist.
        ResetEvent(go);
        HANDLE threads[2];
        for (HANDLE& thread : threads) {
            thread = CreateThread(nullptr, 0, &CChecker::Run, &checker, 0, nullptr);
            ASSERT_NE(nullptr, thread);
        }
        SetEvent(go);
        ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, threads, TRUE, kEventWaitMs));
        for (HANDLE thread : threads) CloseHandle(thread);
        // The count of ends equals the round number only if each round ended its run exactly once.
        ASSERT_EQ(round, events_.Count(IAutomationEvents::kEnd));
        EXPECT_EQ(0, coordinator_->ContentsStage().GetAnnouncedCount());
        EXPECT_EQ(0, coordinator_->RunLedger().Read().finished);
    }
    CloseHandle(go);
}

TEST_F(CoordinatorTest, FinishedWithNothingAcceptedResetsCountersWithoutEndingARun) {
    ASSERT_EQ(S_OK, coordinator_->Initialize());
    CRunLedger& runs = coordinator_->RunLedger();
    int32_t result = 0;
    // Nothing is accepted, yet one item is marked finished. The check clears that count and posts
    // no end because no run was counting.
    coordinator_->Transfer(CBstrHolder(L""), 2, 0, &result);
    ASSERT_TRUE(runs.Finish(runs.Current()));
    coordinator_->CheckTransferFinished(runs.Current());
    EXPECT_EQ(0, runs.Read().finished);
    EXPECT_EQ(0, events_.Count(IAutomationEvents::kEnd));
}

TEST_F(CoordinatorTest, FreeSpaceEventInKibRoundedUpWithOtherDataNeverNegative) {
    struct Case {
        uint64_t values[7];  // music, images, movies, podcasts, other files, free, capacity
        const wchar_t* expected;
    };
    // Inputs are bytes and outputs KiB rounded up. In the first case the used space is 10240 -
    // 4096 = 6144, the kinds take 0 + 1 + 1024 + 1025 = 2050, and the remaining 4094 bytes round
    // up to 4. In the last case 2^45 bytes are 2^35 KiB, which is clamped to INT32_MAX.
    const Case cases[] = {
        // Other data: 6144 bytes in use less 2050 in the kinds; the file count is not a size.
        {{0, 1, 1024, 1025, 3, 4096, 10240}, L"0|1|1|2|4|4|10"},
        // More in the kinds than the capacity holds: other data is 0, not a wrapped figure.
        {{8192, 0, 0, 0, 0, 2048, 4096}, L"8|0|0|0|0|2|4"},
        // No capacity reported at all.
        {{1, 0, 0, 0, 0, 0, 0}, L"1|0|0|0|0|0|0"},
        {{0, 0, 0, 0, 0, 1ull << 45, 1ull << 46}, L"0|0|0|0|2147483647|2147483647|2147483647"},
    };
    for (const Case& test : cases) {
        events_.Clear();
        const uint64_t* v = test.values;
        coordinator_->OnDeviceContents(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
        EXPECT_EQ(std::vector<std::wstring>{test.expected}, events_.Texts(IAutomationEvents::kUpdateFreeSpace));
    }
}

TEST_F(CoordinatorTest, TransferProgressNeverDividesByZero) {
    struct Case {
        uint32_t done;
        uint32_t total;
        const wchar_t* expected;
    };
    // The percentage is done*100/total. A total of 0 and any done at or above total give 100, and
    // 0xFFFFFFFF of 0xFFFFFFFF also gives 100. With no player the free field is 0.
    const Case cases[] = {{0, 0, L"3||100|0"}, {0, 10, L"3||0|0"}, {5, 10, L"3||50|0"},
                          {7, 0, L"3||100|0"}, {11, 10, L"3||100|0"}, {0xFFFFFFFF, 0xFFFFFFFF, L"3||100|0"}};
    for (const Case& test : cases) {
        events_.Clear();
        coordinator_->OnWriteProgress(test.done, test.total);
        EXPECT_EQ(std::vector<std::wstring>{test.expected}, events_.Texts(IAutomationEvents::kProgress));
    }
}

TEST_F(CoordinatorTest, WriteProgressAsksThePlayerForItsFreeSpaceOncePerFile) {
    ASSERT_EQ(S_OK, coordinator_->Initialize());
    ConnectPlayer(CapabilityDocument({"mp3", "", "", "", "", false, "", false}), false);
    // 10 MiB of free space is 10240 KiB, and the song is 4 MiB. At 64 KiB written,
    // 65536*100/4194304 truncates to 1 and the free space shows 10240 - 64 = 10176. At the end it
    // shows 10240 - 4096 = 6144.
    msc_.freeSpace = 10 << 20;
    const uint32_t song = 4 << 20;
    for (int file = 0; file < 2; ++file) {
        SCOPED_TRACE(file);
        events_.Clear();
        const int queriesBefore = msc_.freeSpaceQueries;
        coordinator_->OnWriteProgress(0, song);
        coordinator_->OnWriteProgress(64 << 10, song);
        coordinator_->OnWriteProgress(song, song);
        // Three progress calls per file cost one query, and the second file asks the player again.
        EXPECT_EQ(queriesBefore + 1, msc_.freeSpaceQueries);
        // The free space goes down by what the file took so far.
        EXPECT_EQ((std::vector<std::wstring>{L"3||0|10240", L"3||1|10176", L"3||100|6144"}),
                  events_.Texts(IAutomationEvents::kProgress));
    }
}

TEST(AutomationEventText, FieldsAndRounding) {
    EXPECT_EQ(L"1|-2|0", JoinEventFields({L"1", L"-2", L"0"}));
    EXPECT_EQ(L"2|song.mp3|40|-1", ProgressEventText(2, L"song.mp3", 40, -1));
    EXPECT_EQ(L"4|9", FileNumEventText(4, 9));
    EXPECT_EQ(0, KibRoundedUp(0));
    EXPECT_EQ(1, KibRoundedUp(1));
    EXPECT_EQ(1, KibRoundedUp(1024));
    EXPECT_EQ(2, KibRoundedUp(1025));
    // Values past the 32-bit range are clamped rather than wrapped.
    EXPECT_EQ(INT32_MAX, KibRoundedUp(UINT64_MAX));
}

TEST_F(CoordinatorTest, UpdateSettingReadsEveryOtherCharacter) {
    ASSERT_TRUE(SetCurrentDevId(L"dev7"));
    struct Case {
        const wchar_t* flags;
        bool music, movie, podcast, autoSync;
    };
    // Characters 0, 2, 4 and 6 switch music, movies, podcasts and automatic sync, which are read
    // back as sync kinds 0, 2 and 3. Only '1' turns a switch on.
    const Case cases[] = {
        {L"1,0,1,1", true, false, true, true},
        {L"0 1 0 0", false, true, false, false},
        {L"1111111", true, true, true, true},   // characters 1, 3, 5 are not switches
        {L"1,1", true, true, false, false},     // missing switches are off
        {L"", false, false, false, false},
        {L"2,x,1,0", false, false, true, false}, // only '1' is on
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(test.flags)));
        CBstrHolder flags(test.flags);
        coordinator_->UpdateSetting(flags);
        EXPECT_EQ(test.music, ReadSyncEnabled(0));
        EXPECT_EQ(test.movie, ReadSyncEnabled(2));
        EXPECT_EQ(test.podcast, ReadSyncEnabled(3));
        EXPECT_EQ(test.autoSync, ReadSyncAutoexec());
    }
}

TEST_F(CoordinatorTest, UpdateAnalysisModeWritesOnlyKnownModes) {
    // Only modes 1 and 2 are stored as given, and 0, 5 and -1 all store 0. The value 99 set below
    // would show if nothing were written.
    for (const auto& test : std::vector<std::pair<int32_t, DWORD>>{{1, 1}, {2, 2}, {0, 0}, {5, 0}, {-1, 0}}) {
        coordinator_->UpdateAnalysisMode(test.first);
        DWORD stored = 99;
        ASSERT_TRUE(ReadSetting(L"AnalysisMode", &stored));
        EXPECT_EQ(test.second, stored);
    }
}

TEST_F(CoordinatorTest, AutomationDialogKindsAndOpenCloseEvents) {
    CRecordingDialogs dialogs;
    coordinator_->SetDialogs(&dialogs);
    coordinator_->SetResourceModule(GetModuleHandleW(nullptr));
    // Automation kinds 1 to 4 open dialog kinds 0 to 3, and kind 7 opens kind 4.
    const std::pair<int32_t, const wchar_t*> deletes[] = {{1, L"delete 0"}, {2, L"delete 1"}, {3, L"delete 2"},
                                                          {4, L"delete 3"}, {7, L"delete 4"}};
    int opened = 0;
    for (const auto& test : deletes) {
        coordinator_->OpenDeleteDialog(test.first);
        ++opened;
        // Each open posts two events, so waiting for 2*opened makes the next open start after this
        // dialog has closed, when it will not be ignored.
        ASSERT_TRUE(events_.WaitFor(IAutomationEvents::kDeleteDialog, 2 * opened));
        EXPECT_EQ(test.second, dialogs.Runs().back());
    }
    // Kinds 5, 6, 0 and 8 open no dialog. Shutdown waits for dialog threads, so any event they
    // posted would be counted below.
    for (int32_t ignored : {5, 6, 0, 8}) coordinator_->OpenDeleteDialog(ignored);
    coordinator_->Shutdown();
    EXPECT_EQ(2 * opened, events_.Count(IAutomationEvents::kDeleteDialog));
    std::vector<int32_t> values;
    for (const auto& event : events_.Events()) {
        if (event.kind == IAutomationEvents::kDeleteDialog) values.push_back(event.value);
    }
    // The values alternate 0 then 1, an open followed by its close, for every dialog.
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(static_cast<int32_t>(i % 2), values[i]);
}

TEST_F(CoordinatorTest, AnOpenWhileTheDialogsLastThreadIsStillEndingReturnsAndIsRefused) {
    CRecordingDialogs dialogs;
    coordinator_->SetDialogs(&dialogs);
    coordinator_->SetResourceModule(GetModuleHandleW(nullptr));
    struct Case {
        const char* dialog;
        IAutomationEvents::Kind kind;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"delete", IAutomationEvents::kDeleteDialog, [this] { coordinator_->OpenDeleteDialog(1); }},
        {"sync", IAutomationEvents::kSyncDialog, [this] { coordinator_->OpenSyncDialog(1); }},
        {"settings", IAutomationEvents::kSettingDialog, [this] { coordinator_->OpenSettingDialog(); }},
    };
    // Each dialog's threads may still touch their events until the shut-down has waited for them.
    std::list<CClosePostHoldingEvents> holders;
    // The holders are in a std::list, so a reference from emplace_back stays valid while later
    // cases add theirs.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.dialog);
        CClosePostHoldingEvents& events = holders.emplace_back(test.kind);
        coordinator_->SetAutomationEvents(&events);
        const size_t runsBefore = dialogs.Runs().size();
        test.open();
        // Once held is set, the dialog has closed and its thread is stopped inside the close post,
        // so it has not ended.
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(events.held, kEventWaitMs));

        // Automation calls arrive on the window's thread: a second open must not wait for the
        // previous thread's end, which may be far off.
        CScopedHandle returned(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        std::thread second([&test, &returned] {
            test.open();
            SetEvent(returned.Get());
        });
        // The second open runs on another thread and has 10 seconds to return while the first
        // thread is still held.
        const bool returnedInTime = WaitForSingleObject(returned.Get(), 10000) == WAIT_OBJECT_0;
        SetEvent(events.release);
        second.join();
        EXPECT_TRUE(returnedInTime) << "the open waited for the dialog's previous thread";
        ASSERT_TRUE(events.WaitFor(test.kind, 2));
        // Only one open and one close reached the events, so the refused open posted nothing and
        // ran no dialog.
        EXPECT_EQ((std::vector<int32_t>{0, 1}), events.Values()) << "the refused open announced a dialog";
        EXPECT_EQ(runsBefore + 1, dialogs.Runs().size());

        // Once that thread has ended, the dialog opens again.
        test.open();
        ASSERT_TRUE(events.WaitFor(test.kind, 4));
        EXPECT_EQ((std::vector<int32_t>{0, 1, 0, 1}), events.Values());
        EXPECT_EQ(runsBefore + 2, dialogs.Runs().size());
    }
    coordinator_->Shutdown();
    // Called after Shutdown, which waited for the dialog threads, so no thread still posts to the
    // holders when they go.
    coordinator_->SetAutomationEvents(&events_);
}

TEST_F(CoordinatorTest, DeleteReportsOfTheTransferStageReachTheDialogs) {
    CRecordingDialogs dialogs;
    coordinator_->SetDialogs(&dialogs);
    // Ownership of each tree passes to the coordinator, and the recording dialogs delete it once
    // named.
    coordinator_->OnFolderTree(0, CQBTreeNode::NewFolder({L"\\MUSIC"}, {L"MUSIC"}).release());
    // Sent with -1 and a null tree, this still reaches the dialogs and is recorded as none.
    coordinator_->OnFolderTree(-1, nullptr);
    coordinator_->OnContentDeleted(0);
    coordinator_->OnDeleteFinished(0, CQBTreeNode::NewFolder({L"\\MUSIC"}, {L"MUSIC after"}).release());
    const std::vector<std::wstring> expected = {L"tree MUSIC", L"tree none", L"deleted one",
                                                L"rebuilt, free 0 MUSIC after"};
    EXPECT_EQ(expected, dialogs.Runs());

    // Without dialogs the trees are still taken over (a leak checker would see them otherwise).
    coordinator_->SetDialogs(nullptr);
    coordinator_->OnFolderTree(0, CQBTreeNode::NewFolder({L"\\MUSIC"}, {L"MUSIC"}).release());
    coordinator_->OnDeleteFinished(0, nullptr);
}

TEST_F(CoordinatorTest, SyncDialogKindsAndASecondOpenWhileOneRunsIsIgnored) {
    CRecordingDialogs dialogs;
    coordinator_->SetDialogs(&dialogs);
    coordinator_->SetResourceModule(GetModuleHandleW(nullptr));
    // Kinds 1, 3 and 4 open dialog kinds 0, 2 and 3, while 2 and 9 both open kind 6.
    const std::pair<int32_t, const wchar_t*> cases[] = {{1, L"sync 0"}, {3, L"sync 2"}, {4, L"sync 3"},
                                                        {2, L"sync 6"}, {9, L"sync 6"}};
    int opened = 0;
    for (const auto& test : cases) {
        coordinator_->OpenSyncDialog(test.first);
        ++opened;
        ASSERT_TRUE(events_.WaitFor(IAutomationEvents::kSyncDialog, 2 * opened));
        EXPECT_EQ(test.second, dialogs.Runs().back());
    }
    // Every dialog closed with IDOK and the presets a|b|c, and each posted them once.
    EXPECT_EQ(std::vector<std::wstring>(opened, L"a|b|c"), events_.Texts(IAutomationEvents::kUpdateSyncFolder));

    // With release reset, the first sync dialog stays inside Record, so its thread is still
    // running when the second open arrives.
    ResetEvent(dialogs.release);
    coordinator_->OpenSyncDialog(1);
    coordinator_->OpenSyncDialog(3);  // ignored: the first is still open
    // The settings sheet has a thread of its own and opens beside it.
    coordinator_->OpenSettingDialog();
    SetEvent(dialogs.release);
    coordinator_->Shutdown();
    // Only the first of the two late sync opens ran, which adds two sync events. The settings
    // sheet adds its own two.
    EXPECT_EQ(2 * opened + 2, events_.Count(IAutomationEvents::kSyncDialog));
    EXPECT_EQ(2, events_.Count(IAutomationEvents::kSettingDialog));
}

TEST_F(CoordinatorTest, InvokeAnswersOnlyAProgramStartedByAutomation) {
    int32_t result = -1;
    // Without an automation start the answer is 0 every time and no description is posted.
    coordinator_->OnInvoke(&result);
    EXPECT_EQ(0, result);
    EXPECT_EQ(0, events_.Count(IAutomationEvents::kInvoke));
    coordinator_->OnInvoke(&result);
    EXPECT_EQ(0, result);
}

TEST_F(CoordinatorTest, InvokeByAutomationDescribesTheDeviceOnceThenAnswersTwo) {
    coordinator_->SetStartedByAutomation(true);
    int32_t result = -1;
    coordinator_->OnInvoke(&result);
    // The first answer is 1 and the description follows once. Later calls answer 2 and post
    // nothing more.
    EXPECT_EQ(1, result);
    // The description follows once the device check has looked, off the caller's thread.
    EXPECT_TRUE(events_.WaitFor(IAutomationEvents::kInvoke, 1));
    coordinator_->OnInvoke(&result);
    EXPECT_EQ(2, result);
    EXPECT_EQ(1, events_.Count(IAutomationEvents::kInvoke));
}

TEST_F(CoordinatorTest, AutomationTextsOfHelpAndComputer) {
    BSTR text = nullptr;
    coordinator_->GetMyComputerPath(&text);
    EXPECT_STREQ(L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", text);
    SysFreeString(text);
    coordinator_->GetHelpFile(&text);
    const std::wstring help(text);
    SysFreeString(text);
    // Only the tail of the help path is checked, because the folder before it depends on where the
    // test runs.
    const std::wstring tail = L"\\\\Quillbay Help.chm";
    ASSERT_GT(help.size(), tail.size());
    EXPECT_EQ(tail, help.substr(help.size() - tail.size()));
}

TEST_F(CoordinatorTest, SyncFileListsCollectPerKindAndEmptyKindsOnThePlayerClearThem) {
    // Both OnSyncFileAdded and OnContentResult append to the kind's list. Kind 1, pictures, keeps
    // no list.
    coordinator_->OnSyncFileAdded(0, L"C:\\Music\\a.mp3");
    coordinator_->OnContentResult(0, L"C:\\Music\\b.mp3");
    coordinator_->OnContentResult(2, L"C:\\Videos\\c.mp4");
    coordinator_->OnSyncFileAdded(3, L"C:\\Podcasts\\d.mp3");
    coordinator_->OnSyncFileAdded(1, L"C:\\Pictures\\e.jpg");  // no list of its own
    std::vector<std::wstring> list;
    coordinator_->GetSyncFileList(0, &list);
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\Music\\a.mp3", L"C:\\Music\\b.mp3"}), list);
    coordinator_->GetSyncFileList(1, &list);
    EXPECT_TRUE(list.empty());
    // Music and podcasts gone from the player, movies still there.
    coordinator_->OnDeviceContents(0, 5, 4096, 0, 0, 100, 8192);
    coordinator_->GetSyncFileList(0, &list);
    EXPECT_TRUE(list.empty());
    coordinator_->GetSyncFileList(3, &list);
    EXPECT_TRUE(list.empty());
    coordinator_->GetSyncFileList(2, &list);
    EXPECT_EQ(std::vector<std::wstring>{L"C:\\Videos\\c.mp4"}, list);
}

TEST_F(CoordinatorTest, LogDialogTakesTheReportAndLeavesItEmpty) {
    CRecordingDialogs dialogs;
    coordinator_->SetDialogs(&dialogs);
    ASSERT_EQ(S_OK, coordinator_->Initialize());
    // A refused drop of a path that is no file: list A of the contents manager.
    int32_t result = 0;
    // One item is announced, then a path that is no file is sent with kind 1. It is refused, ends
    // the run and posts one transfer error.
    coordinator_->Transfer(CBstrHolder(L""), 2, 1, &result);
    coordinator_->Transfer(CBstrHolder(L"C:\\nowhere\\missing.xyz"), 1, 3, &result);
    ASSERT_TRUE(events_.WaitFor(IAutomationEvents::kEnd, 1));
    ASSERT_EQ(1, events_.Count(IAutomationEvents::kTransferError));
    const std::wstring report = coordinator_->GetRunReport();
    EXPECT_EQ(L"C:\\nowhere\\missing.xyz\r\n", report);  // no language module: no headings
    // The dialog is held open (the user has not closed it): the automation call, which holds the
    // automation lock and with it every event to the clients, returns at once all the same.
    ResetEvent(dialogs.release);
    const DWORD start = GetTickCount();
    coordinator_->OpenLogFile();
    EXPECT_LT(GetTickCount() - start, 3000u) << "OpenLogFile waited for the dialog";
    // Still empty because the dialog's Record is waiting on release before it adds its entry.
    EXPECT_TRUE(dialogs.Runs().empty());
    SetEvent(dialogs.release);
    const DWORD opened = GetTickCount();
    while (dialogs.Runs().empty() && GetTickCount() - opened < kEventWaitMs) Sleep(5);
    EXPECT_EQ(std::vector<std::wstring>{L"log " + report}, dialogs.Runs());
    // Once handed to the dialog, the report is emptied.
    EXPECT_EQ(L"", coordinator_->GetRunReport());
}
