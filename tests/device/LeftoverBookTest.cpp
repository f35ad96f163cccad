#include <gtest/gtest.h>

#include <algorithm>

#include "library/device/LeftoverBook.h"
#include "tests/device/DriveTestSupport.h"

namespace {

using Entries = std::vector<CLeftoverBook::Entry>;

std::wstring BookFolder() {
    return EmptyScratchFolder(L"book");
}

Entries Sorted(Entries entries) {
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace

// An entry the list cannot take now stays remembered and is stored at the next chance; a
// connection hands over every entry of its player, remembered or listed by another program, and
// only the settled ones leave.
TEST(LeftoverBookTest, EntriesTheListCannotTakeAreKeptAndSettledWithTheListed) {
    const std::wstring folder = BookFolder();
    const std::wstring player = L"1234_0ab1_A";
    const CLeftoverList list(folder, 2);
    CLeftoverBook book(2, 2);
    book.SetDataFolder(folder);
    Entries full;
    for (size_t i = 0; i < CLeftoverList::kMaxEntries; ++i) full.push_back({L"theirs", std::to_wstring(i)});
    ASSERT_TRUE(list.Write(player, full));

    const CLeftoverBook::Entry mine{L"mine", L"1"};
    book.Remember(player, mine);
    EXPECT_EQ(full, list.Read(player)) << "a full list takes nothing";
    EXPECT_FALSE(book.Store(player));
    ASSERT_TRUE(list.Write(player, {full[0], full[1]}));
    EXPECT_TRUE(book.Store(player));
    EXPECT_EQ(Sorted({full[0], full[1], mine}), Sorted(list.Read(player)));

    // Another player's entry stays for that player's connection.
    const CLeftoverBook::Entry others{L"other player's", L"2"};
    book.Remember(L"another player", others);
    Entries handed;
    book.Settle(player, [&](const CLeftoverBook::Entry& entry) {
        handed.push_back(entry);
        return entry != full[1];
    });
    EXPECT_EQ(Sorted({full[0], full[1], mine}), Sorted(handed)) << "each entry once";
    EXPECT_EQ(Entries{full[1]}, list.Read(player)) << "only what was not settled stays";
    EXPECT_EQ(Entries{others}, list.Read(L"another player"));

    handed.clear();
    book.Settle(player, [&](const CLeftoverBook::Entry& entry) {
        handed.push_back(entry);
        return true;
    });
    EXPECT_EQ(Entries{full[1]}, handed);
    EXPECT_TRUE(list.Read(player).empty());
}

// Sizes read back from a list are numbers or nothing; a copy of ours is one of our name form with
// no more bytes than were sent to it.
TEST(LeftoverBookTest, SizesAndCopiesOfOursAreToldApart) {
    uint64_t value = 7;
    EXPECT_TRUE(CLeftoverBook::ReadNumberField(CLeftoverBook::NumberField(18446744073709551615ull), &value));
    EXPECT_EQ(18446744073709551615ull, value);
    EXPECT_TRUE(CLeftoverBook::ReadNumberField(L"0", &value));
    EXPECT_EQ(0u, value);
    for (const wchar_t* field : {L"", L"-1", L"12 ", L" 12", L"1e3", L"0x10", L"18446744073709551616", L"99999999999999999999"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(field)));
        EXPECT_FALSE(CLeftoverBook::ReadNumberField(field, &value));
    }
    EXPECT_TRUE(CLeftoverBook::MayBeOurCopy(L"~qbw0000ABCD.tmp", 100, 100));
    EXPECT_TRUE(CLeftoverBook::MayBeOurCopy(L"~qbw0000ABCD.tmp", 0, 100)) << "a cut copy";
    EXPECT_FALSE(CLeftoverBook::MayBeOurCopy(L"~qbw0000ABCD.tmp", 101, 100));
    EXPECT_FALSE(CLeftoverBook::MayBeOurCopy(L"song.mp3", 10, 100));
}
