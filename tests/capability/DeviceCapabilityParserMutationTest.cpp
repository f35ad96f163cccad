// Bounded randomized run of the capability parser: mutations of real documents (the built-in one
// and a small one), a fixed seed so a failure repeats. A crash or a hang ends the program; a
// result outside the documented ones fails the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "library/capability/DeviceCapabilityParser.h"
#include "tests/capability/CapabilityTestSupport.h"

namespace {

constexpr int kInputsPerFixture = 1500;

// Flips, inserts, deletes, duplicates or truncates a few spans of the fixture.
std::string Mutate(const std::string& fixture, std::mt19937& random) {
    std::string bytes = fixture;
    const char kTokens[][12] = {"<", ">", "</", "/>", "&", "&amp;", "&#0;", "\"", "<!--", "]]>", "<Device", "\xC3"};
    const int edits = 1 + static_cast<int>(random() % 6);
    for (int edit = 0; edit < edits && !bytes.empty(); ++edit) {
        const size_t at = random() % bytes.size();
        switch (random() % 6) {
            case 0: bytes[at] = static_cast<char>(random()); break;
            case 1: bytes.insert(at, kTokens[random() % (sizeof(kTokens) / sizeof(kTokens[0]))]); break;
            case 2: bytes.erase(at, 1 + random() % 64); break;
            case 3: bytes.insert(at, bytes.substr(at, 1 + random() % 256)); break;
            case 4: bytes.resize(at); break;
            default: bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8))); break;
        }
    }
    return bytes;
}

class CapabilityMutationTest : public ComTest {};

}  // namespace

TEST_F(CapabilityMutationTest, MutatedDocumentsGiveOnlyDocumentedResults) {
    const std::vector<std::string> fixtures = {
        LoadDefaultDocument(),
        CapabilityDocument("<Formats><Format content-type=\"sound\" extension=\"mp3\"/></Formats>"),
    };
    std::mt19937 random(20261211);
    for (const std::string& fixture : fixtures) {
        ASSERT_FALSE(fixture.empty());
        for (int input = 0; input < kInputsPerFixture; ++input) {
            const std::string bytes = Mutate(fixture, random);
            const ParseResult result = ParseDocument(bytes);
            const bool documented = result.hr == S_OK || result.hr == E_POINTER || result.hr == E_OUTOFMEMORY;
            ASSERT_TRUE(documented) << "input " << input << " gave 0x" << std::hex << result.hr;
            ASSERT_EQ(result.hr == S_OK, result.capability != nullptr) << "input " << input;
        }
    }
}
