// Bounded randomized run of the sync list reader: mutations of a real list, a fixed seed so a
// failure repeats. A crash or a hang ends the program; a path no list line can give fails the test.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/dialogs/SyncLists.h"
#include "tests/support/TextMutation.h"

namespace {

constexpr int kInputs = 3000;

const std::vector<std::string> kPieces = {"\r\n", "\r", "\n", std::string(1, '\0'), "\xC3", "\xED\xA0\x80", "\xEF\xBB\xBF", "\xFF"};

}  // namespace

TEST(SyncListsMutationTest, MutatedListsGiveOnlyPathsALineCanHold) {
    const std::string fixture =
        "C:\\Music\\Band\\song.mp3\r\nD:\\Filme\\Caf\xC3\xA9\\clip.wmv\r\n\r\n"
        "\\\\server\\share\\\xE6\x97\xA5\xE6\x9C\xAC.m4a\r\nC:\\a.mp3\r\n";
    std::mt19937 random(20261211);
    for (int input = 0; input < kInputs; ++input) {
        const std::string bytes = MutateText(fixture, kPieces, random);
        std::vector<std::wstring> paths;
        ParseListBytes(bytes, &paths);
        ASSERT_LE(paths.size(), bytes.size() / 3 + 1) << "input " << input;
        for (const std::wstring& path : paths) {
            ASSERT_FALSE(path.empty()) << "input " << input;
            // A lone CR or LF stays inside its line; a line break or a NUL never does.
            ASSERT_EQ(std::wstring::npos, path.find(L"\r\n")) << "input " << input;
            ASSERT_EQ(std::wstring::npos, path.find(L'\0')) << "input " << input;
        }
    }
}
