#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "library/device/LeftoverList.h"
#include "library/device/LeftoverListView.h"
#include "tests/device/DriveTestSupport.h"

namespace {

using Entries = std::vector<CLeftoverList::Entry>;

std::wstring ListFolder() {
    return EmptyScratchFolder(L"lists");
}

}  // namespace

// Each player's entries come back as written, whatever the other players' lists hold; entries
// the file cannot carry (a field it cannot hold, too many, too long together) leave the list as it
// was and fail the write, and an emptied list leaves no file.
TEST(LeftoverListTest, EachPlayersEntriesComeBackAsWritten) {
    const std::wstring folder = ListFolder();
    CLeftoverList list(folder, 3);
    const std::wstring first = L"\\\\?\\usb#vid_3b7a&pid_0101#0001#{6ac27878-a6fa-4155-ba85-f98f491d4f33}";
    const std::wstring second = L"1234_0ab1_A";
    const Entries firstEntries{{L"o12", L"~qbw0000ABCD.tmp", L""}, {L"Musik\u00e9\u4e2d", L"", L"song.mp3"}};
    const Entries secondEntries{{L"MUSIC", L"~qbw12345678.tmp", L"x"}};
    ASSERT_TRUE(list.Write(first, firstEntries));
    ASSERT_TRUE(list.Write(second, secondEntries));
    EXPECT_NE(list.PathFor(first), list.PathFor(second));
    EXPECT_EQ(firstEntries, list.Read(first));
    EXPECT_EQ(secondEntries, list.Read(second));
    EXPECT_TRUE(list.Read(L"another player").empty());

    Entries many;
    for (size_t i = 0; i <= CLeftoverList::kMaxEntries; ++i) many.push_back({std::to_wstring(i), L"", L""});
    Entries large;
    for (size_t i = 0; i < CLeftoverList::kMaxEntries; ++i) {
        large.push_back({std::to_wstring(i), std::wstring(CLeftoverList::kMaxFieldLength, L'\u00e9'), L""});
    }
    struct Case {
        const char* what;
        Entries added;
    };
    for (const Case& c : {Case{"a tab", {{L"a\tb", L"", L""}}}, Case{"a line end", {{L"a", L"b\nc", L""}}},
                          Case{"a field too many", {{L"a", L"b", L"c", L"d"}}},
                          Case{"a field too long", {{std::wstring(CLeftoverList::kMaxFieldLength + 1, L'a'), L"", L""}}},
                          Case{"one entry more than the list holds", many},
                          Case{"entries too long to fit together", large}}) {
        SCOPED_TRACE(c.what);
        Entries entries = secondEntries;
        entries.insert(entries.end(), c.added.begin(), c.added.end());
        EXPECT_FALSE(list.Write(second, entries));
        EXPECT_EQ(secondEntries, list.Read(second));
    }
    many.pop_back();
    ASSERT_TRUE(list.Write(second, many));
    EXPECT_EQ(many, list.Read(second));

    ASSERT_TRUE(list.Write(first, Entries()));
    EXPECT_FALSE(Exists(list.PathFor(first)));
    EXPECT_TRUE(list.Read(first).empty());
    EXPECT_EQ(CLeftoverList::kMaxEntries, list.Read(second).size());
}

// A full list takes no more: the update fails and the list stays as it was, until entries leave it.
TEST(LeftoverListTest, AFullListFailsTheUpdateThatWouldOverfillIt) {
    const std::wstring folder = ListFolder();
    const std::wstring player = L"1234_0ab1_A";
    const CLeftoverList list(folder, 2);
    Entries full;
    for (size_t i = 0; i < CLeftoverList::kMaxEntries; ++i) full.push_back({L"MUSIC", std::to_wstring(i)});
    ASSERT_TRUE(list.Write(player, full));
    const CLeftoverList::Entry another{L"MUSIC", L"another"};
    EXPECT_FALSE(list.Update(player, {another}, {}));
    EXPECT_EQ(full, list.Read(player));
    EXPECT_TRUE(list.Update(player, {another}, {full[0]})) << "once one leaves, the other fits";
    Entries expected(full.begin() + 1, full.end());
    expected.push_back(another);
    EXPECT_EQ(expected, list.Read(player));
}

// A list written with fewer fields per entry, as earlier versions wrote it, reads back with the
// missing fields empty; a line shorter than the oldest form still makes the list untrusted.
TEST(LeftoverListTest, ListsOfEarlierVersionsReadWithTheNewFieldsEmpty) {
    const std::wstring folder = ListFolder();
    const std::wstring player = L"1234_0ab1_A";
    const Entries older{{L"MUSIC", L"~qbw0000ABCD.tmp"}, {L"VIDEO", L""}};
    ASSERT_TRUE(CLeftoverList(folder, 2).Write(player, older));
    const Entries widened{{L"MUSIC", L"~qbw0000ABCD.tmp", L"", L""}, {L"VIDEO", L"", L"", L""}};
    EXPECT_EQ(widened, CLeftoverList(folder, 4, 2).Read(player));
    EXPECT_TRUE(CLeftoverList(folder, 4).Read(player).empty()) << "without an older form, short lines are refused";
    EXPECT_TRUE(CLeftoverList(folder, 4, 3).Read(player).empty());
}

// An update takes out only the entries it names and adds only those the list lacks, keeping what
// any other writer put there.
TEST(LeftoverListTest, AnUpdateChangesOnlyTheEntriesItNames) {
    const std::wstring folder = ListFolder();
    const std::wstring player = L"1234_0ab1_A";
    const CLeftoverList list(folder, 2);
    const Entries start{{L"MUSIC", L"mine"}, {L"MUSIC", L"theirs"}};
    struct Case {
        const char* what;
        Entries added;
        Entries removed;
        Entries expected;
    };
    const Case cases[] = {
        {"an entry added", {{L"VIDEO", L"new"}}, {}, {{L"MUSIC", L"mine"}, {L"MUSIC", L"theirs"}, {L"VIDEO", L"new"}}},
        {"an entry already there", {{L"MUSIC", L"theirs"}}, {}, start},
        {"an entry taken out", {}, {{L"MUSIC", L"mine"}}, {{L"MUSIC", L"theirs"}}},
        {"an entry the list lacks taken out", {}, {{L"MUSIC", L"gone"}}, start},
        {"one out, one in", {{L"VIDEO", L"new"}}, {{L"MUSIC", L"mine"}}, {{L"MUSIC", L"theirs"}, {L"VIDEO", L"new"}}},
        {"all out", {}, start, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(list.Write(player, start));
        EXPECT_TRUE(list.Update(player, c.added, c.removed));
        EXPECT_EQ(c.expected, list.Read(player));
    }
    EXPECT_FALSE(Exists(list.PathFor(player))) << "an emptied list leaves no file";

    ASSERT_TRUE(WriteBytes(list.PathFor(player), "not a list"));
    EXPECT_TRUE(list.Update(player, {}, {}));
    EXPECT_FALSE(Exists(list.PathFor(player))) << "a list that cannot be trusted is not kept";
    ASSERT_TRUE(WriteBytes(list.PathFor(player), "not a list"));
    EXPECT_TRUE(list.Update(player, {{L"MUSIC", L"new"}}, {}));
    EXPECT_EQ((Entries{{L"MUSIC", L"new"}}), list.Read(player));
}

// Writers that update one player's list at once, as Quillbay and the setup wizard may, each keep
// every entry the others added, whether they change it through a standing view or not.
TEST(LeftoverListTest, WritersUpdatingOneListAtOnceKeepEachOthersEntries) {
    const std::wstring folder = ListFolder();
    const std::wstring player = L"1234_0ab1_A";
    const size_t writers = 4;
    const size_t perWriter = CLeftoverList::kMaxEntries / writers;
    Entries all;
    for (size_t writer = 0; writer < writers; ++writer) {
        for (size_t i = 0; i < perWriter; ++i) all.push_back({std::to_wstring(writer), std::to_wstring(i)});
    }
    // Each writer also takes out what it finds of its own from an earlier run.
    Entries earlier;
    for (size_t writer = 0; writer < writers; ++writer) earlier.push_back({std::to_wstring(writer), L"earlier"});
    ASSERT_TRUE(CLeftoverList(folder, 2).Write(player, earlier));
    std::vector<std::thread> threads;
    std::vector<int> failures(writers, 0);
    for (size_t writer = 0; writer < writers; ++writer) {
        threads.emplace_back([&, writer] {
            const CLeftoverList list(folder, 2);
            CLeftoverListView view(list, player);
            for (size_t i = 0; i < perWriter; ++i) {
                const Entries added{all[writer * perWriter + i]};
                const Entries removed = i == perWriter / 2 ? Entries{earlier[writer]} : Entries();
                if (!(writer % 2 == 0 ? view.Update(added, removed) : list.Update(player, added, removed))) {
                    ++failures[writer];
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(std::vector<int>(writers, 0), failures);
    Entries left = CLeftoverList(folder, 2).Read(player);
    std::sort(left.begin(), left.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, left);
}

// While another program holds the list, an update waits a while and then gives up, leaving the
// list as it was; the writer keeps its entry to add later. A holder that ended without letting
// go holds it no longer.
TEST(LeftoverListTest, AnUpdateWaitsForAHeldListWithABound) {
    const std::wstring folder = ListFolder();
    const std::wstring player = L"1234_0ab1_A";
    const CLeftoverList list(folder, 2);
    const Entries start{{L"MUSIC", L"theirs"}};
    ASSERT_TRUE(list.Write(player, start));
    const std::wstring name = list.LockNameFor(player);
    EXPECT_EQ(name, CLeftoverList(folder, 2).LockNameFor(player));
    EXPECT_NE(name, list.LockNameFor(L"another player"));

    HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
        HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
        WaitForSingleObject(mutex, INFINITE);
        SetEvent(taken);
        WaitForSingleObject(release, 60000);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    });
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(taken, 60000));
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(list.Update(player, {{L"MUSIC", L"mine"}}, start));
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
    EXPECT_GE(waited, CLeftoverList::kLockWaitMs / 2) << "it waited for the holder";
    EXPECT_LT(waited, 3 * CLeftoverList::kLockWaitMs) << "and not beyond its bound";
    EXPECT_EQ(start, list.Read(player));
    SetEvent(release);
    holder.join();
    EXPECT_TRUE(list.Update(player, {{L"MUSIC", L"mine"}}, {}));

    std::thread ended([&] {
        HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
        WaitForSingleObject(mutex, INFINITE);
        CloseHandle(mutex);
    });
    ended.join();
    EXPECT_TRUE(list.Update(player, {}, start));
    EXPECT_EQ((Entries{{L"MUSIC", L"mine"}}), list.Read(player));
    CloseHandle(taken);
    CloseHandle(release);
}
