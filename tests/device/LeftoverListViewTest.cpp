#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "library/device/LeftoverListView.h"
#include "tests/device/DriveTestSupport.h"

namespace {

using Entries = std::vector<CLeftoverList::Entry>;

Entries Sorted(Entries entries) {
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace

// A view's change reads the list again whenever someone else may have changed it since the view
// last did: another program with a view of its own, a program that changes the list without one,
// or a list put in place by hand, which counts no change. What they added stays, both when the
// view left the list holding an entry and when it left none.
TEST(LeftoverListViewTest, AChangeKeepsWhatOthersPutInTheListSince) {
    const std::wstring folder = EmptyScratchFolder(L"view");
    const std::wstring elsewhere = EmptyScratchFolder(L"view elsewhere");
    const std::wstring player = L"1234_0ab1_A";
    const CLeftoverList list(folder, 2);
    CLeftoverListView view(list, player);
    CLeftoverListView otherProgram(list, player);

    struct Case {
        const char* who;
        std::function<void(const CLeftoverList::Entry&)> add;
    };
    const Case cases[] = {
        {"another program's view", [&](const CLeftoverList::Entry& entry) { ASSERT_TRUE(otherProgram.Update({entry}, {})); }},
        {"a program without a view", [&](const CLeftoverList::Entry& entry) { ASSERT_TRUE(list.Update(player, {entry}, {})); }},
        {"by hand",
         [&](const CLeftoverList::Entry& entry) {
             // Written where no program of the logon counts it, then copied over the list.
             Entries entries = list.Read(player);
             entries.push_back(entry);
             const CLeftoverList aside(elsewhere, 2);
             ASSERT_TRUE(aside.Write(player, entries));
             ASSERT_TRUE(CopyFileW(aside.PathFor(player).c_str(), list.PathFor(player).c_str(), FALSE));
         }},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        const CLeftoverList::Entry mine{L"mine", std::to_wstring(++serial)};
        const CLeftoverList::Entry theirs{L"theirs", std::to_wstring(serial)};
        ASSERT_TRUE(view.Update({mine}, {}));
        c.add(theirs);
        EXPECT_TRUE(view.Update({}, {mine}));
        EXPECT_EQ(Entries{theirs}, list.Read(player)) << "left holding an entry";

        EXPECT_TRUE(view.Update({}, {theirs}));
        EXPECT_FALSE(Exists(list.PathFor(player)));
        c.add(theirs);
        EXPECT_TRUE(view.Update({mine}, {}));
        EXPECT_EQ(Sorted({theirs, mine}), Sorted(list.Read(player))) << "left with no list";
        EXPECT_TRUE(view.Update({}, {theirs, mine}));
    }
}

// The file's clock may not move between two changes close together: a change that leaves the file
// its size and time is still seen, by its count.
TEST(LeftoverListViewTest, AChangeThatKeepsTheFilesSizeAndTimeIsSeenByItsCount) {
    const std::wstring folder = EmptyScratchFolder(L"view");
    const std::wstring player = L"1234_0ab1_A";
    const CLeftoverList list(folder, 2);
    CLeftoverListView view(list, player);
    const CLeftoverList::Entry mine{L"mine", L"1"}, before{L"theirs", L"1"}, after{L"theirs", L"2"};
    ASSERT_TRUE(view.Update({mine, before}, {}));
    const std::wstring path = list.PathFor(player);
    FILETIME written = {};
    {
        CScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(GetFileTime(file.Get(), nullptr, nullptr, &written));
    }
    ASSERT_TRUE(list.Update(player, {after}, {before}));
    {
        CScopedHandle file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                       nullptr));
        ASSERT_TRUE(SetFileTime(file.Get(), nullptr, nullptr, &written));
    }
    EXPECT_TRUE(view.Update({}, {mine}));
    EXPECT_EQ(Entries{after}, list.Read(player));
}
