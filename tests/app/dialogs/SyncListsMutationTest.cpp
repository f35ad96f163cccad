// Bounded randomized run of the sync list reader: mutations of a real list, a fixed seed so a
// failure repeats. A crash or a hang ends the program; a path no list line can give fails the test.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/dialogs/SyncLists.h"

namespace {

constexpr int kInputs = 3000;

std::string Mutate(const std::string& fixture, std::mt19937& random) {
    std::string bytes = fixture;
    const char kPieces[][8] = {"\r\n", "\r", "\n", "\0", "\xC3", "\xED\xA0\x80", "\xEF\xBB\xBF", "\xFF"};
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int edit = 0; edit < edits && !bytes.empty(); ++edit) {
        const size_t at = random() % bytes.size();
        switch (random() % 5) {
            case 0: bytes[at] = static_cast<char>(random()); break;
            case 1: {
                const char* piece = kPieces[random() % (sizeof(kPieces) / sizeof(kPieces[0]))];
                bytes.insert(at, piece, piece[0] == '\0' ? 1 : std::char_traits<char>::length(piece));
                break;
            }
            case 2: bytes.erase(at, 1 + random() % 32); break;
            case 3: bytes.insert(at, bytes.substr(at, 1 + random() % 128)); break;
            default: bytes.resize(at); break;
        }
    }
    return bytes;
}

}  // namespace

TEST(SyncListsMutationTest, MutatedListsGiveOnlyPathsALineCanHold) {
    const std::string fixture =
        "C:\\Music\\Band\\song.mp3\r\nD:\\Filme\\Caf\xC3\xA9\\clip.wmv\r\n\r\n"
        "\\\\server\\share\\\xE6\x97\xA5\xE6\x9C\xAC.m4a\r\nC:\\a.mp3\r\n";
    std::mt19937 random(20261211);
    for (int input = 0; input < kInputs; ++input) {
        const std::string bytes = Mutate(fixture, random);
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
