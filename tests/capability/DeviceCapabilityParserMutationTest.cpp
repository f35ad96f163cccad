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
#include "tests/support/TextMutation.h"

namespace {

constexpr int kInputsPerFixture = 1500;

const std::vector<std::string> kPieces = {"<", ">", "</", "/>", "&", "&amp;", "&#0;", "\"", "<!--", "]]>", "<Device", "\xC3"};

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
            const std::string bytes = MutateText(fixture, kPieces, random);
            const ParseResult result = ParseDocument(bytes);
            const bool documented = result.hr == S_OK || result.hr == E_POINTER || result.hr == E_OUTOFMEMORY;
            ASSERT_TRUE(documented) << "input " << input << " gave 0x" << std::hex << result.hr;
            ASSERT_EQ(result.hr == S_OK, result.capability != nullptr) << "input " << input;
        }
    }
}
