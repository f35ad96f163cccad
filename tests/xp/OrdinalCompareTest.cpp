/*
 * Runs two case-insensitive comparisons over one table of string pairs and expects them to agree
 * on each pair, including explicit lengths and null pointers.
 */
#include <gtest/gtest.h>

#include "platform/xp/OrdinalCompare.h"

namespace {

// The system's comparison (Vista and later, Wine) and XP's fallback answer alike.
TEST(OrdinalCompareTest, EqualLettersAsideFromCaseOnEverySystem) {
    // A length of -1 lets the string run to its terminator, while a count compares only that many
    // characters: "ABCDEF" and "abcxyz" match on their first 3, and two empty strings match
    // whether measured as -1 or 0.
    struct Case {
        const wchar_t* left;
        int leftLength;
        const wchar_t* right;
        int rightLength;
        bool equal;
    };
    const Case cases[] = {
        {L"C:\\Music\\Song.mp3", -1, L"c:\\music\\SONG.MP3", -1, true},
        {L"abc", -1, L"abd", -1, false},
        {L"abc", -1, L"abcd", -1, false},
        {L"ABCDEF", 3, L"abcxyz", 3, true},
        {L"\u00e9t\u00e9", -1, L"\u00c9T\u00c9", -1, true},
        {L"\u0430\u0431", -1, L"\u0410\u0411", -1, true},
        {L"", -1, L"", 0, true},
        {L"a", 0, L"b", 0, true},
        // Ordinal, not linguistic: no letter stands for another.
        {L"stra\u00dfe", -1, L"strasse", -1, false},
        {L"e\u0301", -1, L"\u00e9", -1, false},
    };
    for (const Case& test : cases) {
        // Labels any failing expectation with the pair that caused it.
        SCOPED_TRACE(::testing::PrintToString(std::wstring(test.left)) + " / " +
                     ::testing::PrintToString(std::wstring(test.right)));
        EXPECT_EQ(test.equal, EqualsOrdinalIgnoringCase(test.left, test.leftLength, test.right, test.rightLength));
        EXPECT_EQ(test.equal, EqualsInInvariantUpperCase(test.left, test.leftLength, test.right, test.rightLength));
    }
    // A null pointer on either side gives false, even against an empty string.
    EXPECT_FALSE(EqualsOrdinalIgnoringCase(nullptr, -1, L"", -1));
    EXPECT_FALSE(EqualsInInvariantUpperCase(L"", -1, nullptr, -1));
}

}  // namespace
