#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "library/device/LeftoverBook.h"
#include "tests/device/DriveTestSupport.h"

namespace {

using Entries = std::vector<CLeftoverBook::Entry>;

Entries Sorted(Entries entries) {
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace

// A book and the list it stores to, in an empty folder of their own, for one player.
class LeftoverBookTest : public testing::Test {
protected:
    LeftoverBookTest() { book_.SetDataFolder(folder_); }

    const std::wstring folder_ = EmptyScratchFolder(L"book");
    const std::wstring player_ = L"1234_0ab1_A";
    const CLeftoverList list_{folder_, 2};
    CLeftoverBook book_{2, 2};
};

// An entry the list cannot take now stays remembered and is stored at the next chance; a
// connection hands over every entry of its player, remembered or listed by another program, and
// only the settled ones leave.
TEST_F(LeftoverBookTest, EntriesTheListCannotTakeAreKeptAndSettledWithTheListed) {
    Entries full;
    for (size_t i = 0; i < CLeftoverList::kMaxEntries; ++i) full.push_back({L"theirs", std::to_wstring(i)});
    ASSERT_TRUE(list_.Write(player_, full));

    const CLeftoverBook::Entry mine{L"mine", L"1"};
    book_.Remember(player_, mine);
    EXPECT_EQ(full, list_.Read(player_)) << "a full list takes nothing";
    EXPECT_FALSE(book_.Store(player_));
    ASSERT_TRUE(list_.Write(player_, {full[0], full[1]}));
    EXPECT_TRUE(book_.Store(player_));
    EXPECT_EQ(Sorted({full[0], full[1], mine}), Sorted(list_.Read(player_)));

    // Another player's entry stays for that player's connection.
    const CLeftoverBook::Entry others{L"other player's", L"2"};
    book_.Remember(L"another player", others);
    Entries handed;
    book_.Settle(player_, [&](const CLeftoverBook::Entry& entry) {
        handed.push_back(entry);
        return entry != full[1];
    });
    EXPECT_EQ(Sorted({full[0], full[1], mine}), Sorted(handed)) << "each entry once";
    EXPECT_EQ(Entries{full[1]}, list_.Read(player_)) << "only what was not settled stays";
    EXPECT_EQ(Entries{others}, list_.Read(L"another player"));

    handed.clear();
    book_.Settle(player_, [&](const CLeftoverBook::Entry& entry) {
        handed.push_back(entry);
        return true;
    });
    EXPECT_EQ(Entries{full[1]}, handed);
    EXPECT_TRUE(list_.Read(player_).empty());
}

// The look before each write skips the list while the last look found none and nothing has been
// left since: an entry this book remembers, one another program (its own book) stores, or one
// written straight into the list reaches the next settle all the same, and a new connection's
// settle always looks.
TEST_F(LeftoverBookTest, ASettleThatMayTrustAnEmptyListStillFindsWhatWasLeftSince) {
    CLeftoverBook otherProgram(2, 2);
    otherProgram.SetDataFolder(folder_);
    Entries handed;
    auto settleAll = [&](CLeftoverBook::Look look) {
        handed.clear();
        book_.Settle(player_, [&](const CLeftoverBook::Entry& entry) {
            handed.push_back(entry);
            return true;
        }, look);
    };
    const CLeftoverBook::Look beforeWrite = CLeftoverBook::Look::kUnlessKnownEmpty;

    struct Case {
        const char* what;
        std::function<void(const CLeftoverBook::Entry&)> leave;
    };
    const Case cases[] = {
        {"remembered here", [&](const CLeftoverBook::Entry& entry) { book_.Remember(player_, entry); }},
        {"stored by another program", [&](const CLeftoverBook::Entry& entry) { otherProgram.Remember(player_, entry); }},
        {"written into the list", [&](const CLeftoverBook::Entry& entry) { ASSERT_TRUE(list_.Write(player_, {entry})); }},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settleAll(CLeftoverBook::Look::kAlways);
        settleAll(beforeWrite);
        EXPECT_TRUE(handed.empty());
        const CLeftoverBook::Entry left{L"left", std::to_wstring(++serial)};
        c.leave(left);
        settleAll(beforeWrite);
        EXPECT_EQ(Entries{left}, handed);
        EXPECT_TRUE(list_.Read(player_).empty());
        // The other program's settle of the same entry finds it gone from the list.
        otherProgram.Settle(player_, [](const CLeftoverBook::Entry&) { return true; });
    }

    // A list the look cannot see change (restored by hand, say) is found by a new connection.
    const CLeftoverBook::Entry restored{L"restored", L"1"};
    {
        const std::wstring path = list_.PathFor(player_);
        ASSERT_TRUE(list_.Write(player_, {restored}));
        ASSERT_TRUE(MoveFileExW(path.c_str(), (path + L".aside").c_str(), MOVEFILE_REPLACE_EXISTING));
        settleAll(CLeftoverBook::Look::kAlways);
        settleAll(beforeWrite);
        ASSERT_TRUE(MoveFileExW((path + L".aside").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
    }
    settleAll(CLeftoverBook::Look::kAlways);
    EXPECT_EQ(Entries{restored}, handed);
}

// Sizes read back from a list are numbers or nothing; a copy of ours is one of our name form with
// no more bytes than were sent to it.
TEST_F(LeftoverBookTest, SizesAndCopiesOfOursAreToldApart) {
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
