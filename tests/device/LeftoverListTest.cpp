#include <gtest/gtest.h>

#include "library/device/LeftoverList.h"
#include "tests/device/DriveTestSupport.h"

namespace {

using Entries = std::vector<CLeftoverList::Entry>;

std::wstring ListFolder() {
    const std::wstring folder = LocalScratchFolder() + L"\\lists\\";
    EmptyFolder(folder);
    return folder;
}

}  // namespace

// Each player's entries come back as written, whatever the other players' lists hold; a field the
// file cannot carry keeps its entry out, and an emptied list leaves no file.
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

    struct Case {
        const char* what;
        CLeftoverList::Entry entry;
    };
    for (const Case& c : {Case{"a tab", {L"a\tb", L"", L""}}, Case{"a line end", {L"a", L"b\nc", L""}},
                          Case{"a field too many", {L"a", L"b", L"c", L"d"}},
                          Case{"a field too long", {std::wstring(CLeftoverList::kMaxFieldLength + 1, L'a'), L"", L""}}}) {
        SCOPED_TRACE(c.what);
        Entries entries = secondEntries;
        entries.insert(entries.begin(), c.entry);
        ASSERT_TRUE(list.Write(second, entries));
        EXPECT_EQ(secondEntries, list.Read(second));
    }

    Entries many;
    for (size_t i = 0; i <= CLeftoverList::kMaxEntries; ++i) many.push_back({std::to_wstring(i), L"", L""});
    ASSERT_TRUE(list.Write(second, many));
    EXPECT_EQ(Entries(many.begin(), many.begin() + CLeftoverList::kMaxEntries), list.Read(second));

    // Entries too long to fit together: the list keeps those that fit, and reads back.
    Entries large;
    for (size_t i = 0; i < CLeftoverList::kMaxEntries; ++i) {
        large.push_back({std::to_wstring(i), std::wstring(CLeftoverList::kMaxFieldLength, L'\u00e9'), L""});
    }
    ASSERT_TRUE(list.Write(second, large));
    const Entries fitting = list.Read(second);
    ASSERT_FALSE(fitting.empty());
    EXPECT_LT(fitting.size(), large.size());
    EXPECT_EQ(Entries(large.begin(), large.begin() + fitting.size()), fitting);
    ASSERT_TRUE(list.Write(second, many));

    ASSERT_TRUE(list.Write(first, Entries()));
    EXPECT_FALSE(Exists(list.PathFor(first)));
    EXPECT_TRUE(list.Read(first).empty());
    EXPECT_EQ(CLeftoverList::kMaxEntries, list.Read(second).size());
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
