/*
 * Tests the UTF-8 and UTF-16 helpers in both directions: strict conversion that fails on any bad
 * sequence and leaves its output as it was, lenient conversion that puts U+FFFD in place of bad
 * bytes, and three in-place text edits plus a case-blind compare. Each strict case starts its
 * output with other text, so a pass shows the output was replaced, not appended to.
 */
#include "library/util/TextConversion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextConversionTest, Utf8AndWideRoundTripIncludingCharactersOutsideTheBmp) {
    struct Case {
        const char* utf8;
        const wchar_t* wide;
    };
    const Case cases[] = {
        {"", L""},
        {"plain ASCII", L"plain ASCII"},
        {"caf\xC3\xA9 \xE2\x82\xAC", L"caf\u00E9 \u20AC"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", L"\u65E5\u672C"},
        // U+1F3B5 (musical note) is a surrogate pair in UTF-16.
        {"note \xF0\x9F\x8E\xB5!", L"note \xD83C\xDFB5!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::wstring wide = L"stale";
        ASSERT_TRUE(Utf8ToWide(c.utf8, &wide));
        EXPECT_EQ(std::wstring(c.wide), wide);
        std::string narrow = "stale";
        ASSERT_TRUE(WideToUtf8(c.wide, &narrow));
        EXPECT_EQ(std::string(c.utf8), narrow);
    }
}

TEST(TextConversionTest, InvalidInputFailsAndLeavesOutputUnchanged) {
    // Each input breaks a different UTF-8 rule; every one must fail without touching the output.
    const char* const badUtf8[] = {
        "\xC3",              // truncated sequence
        "abc\xFF",           // byte that never occurs in UTF-8
        "\xC0\xAF",          // overlong encoding of '/'
        "\xED\xA0\x80",      // encoded surrogate
    };
    for (const char* bad : badUtf8) {
        std::wstring wide = L"kept";
        EXPECT_FALSE(Utf8ToWide(bad, &wide));
        EXPECT_EQ(L"kept", wide);
    }
    std::string narrow = "kept";
    // Unpaired or reversed surrogate halves, including a high half with nothing after it.
    for (const wchar_t* bad : {L"lone \xD800 surrogate", L"lone \xDC00 low half", L"swapped \xDC00\xD800",
                               L"high half at the end \xDBFF"}) {
        EXPECT_FALSE(WideToUtf8(bad, &narrow));
        EXPECT_EQ("kept", narrow);
    }
    // A whole pair is one character: U+1F3B5.
    EXPECT_TRUE(WideToUtf8(L"\xD83C\xDFB5", &narrow));
    // The four UTF-8 bytes of the one character the pair encodes.
    EXPECT_EQ("\xF0\x9F\x8E\xB5", narrow);
    // Set back after the successful call overwrote it, before the null-input checks.
    narrow = "kept";

    std::wstring wide = L"kept";
    // The casts pick the overload that takes a C string.
    EXPECT_FALSE(Utf8ToWide(static_cast<const char*>(nullptr), &wide));
    EXPECT_FALSE(WideToUtf8(static_cast<const wchar_t*>(nullptr), &narrow));
    EXPECT_EQ(L"kept", wide);
}

// Text for display: each bad sequence becomes U+FFFD and the rest stays; the text ends at the
// length given or at a zero byte.
TEST(TextConversionTest, LenientConversionKeepsTheRestOfTheText) {
    struct Case {
        std::string utf8;
        const wchar_t* wide;
    };
    const Case cases[] = {
        {"plain", L"plain"},
        {"Bad \xFF Title", L"Bad \uFFFD Title"},
        {"caf\xC3\xA9 \xE2\x82\xAC", L"caf\u00E9 \u20AC"},
        {"cut \xC3", L"cut \uFFFD"},
        {"note \xF0\x9F\x8E\xB5!", L"note \xD83C\xDFB5!"},
        {std::string("ends\0here", 9), L"ends"},
        {"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        // The length is passed, so the zero byte inside "ends\0here" lies within it and still ends
        // the text.
        EXPECT_EQ(std::wstring(c.wide), Utf8ToWideLenient(c.utf8.data(), c.utf8.size()));
    }
    // The given length cuts "abcdef" after three bytes.
    EXPECT_EQ(L"abc", Utf8ToWideLenient("abcdef", 3));
    // Null input gives an empty string whatever length is given.
    EXPECT_EQ(L"", Utf8ToWideLenient(nullptr, 4));
}

TEST(TextConversionTest, ReservedCharactersBecomeUnderscoresOneForOne) {
    std::wstring path = L"C:\\A.B";
    ReplaceReservedChars(&path);
    // '\\', ':' and '.' each become one '_', so the length stays six.
    EXPECT_EQ(L"C__A_B", path);

    std::wstring all = L"\\/:*?\"<.>|a b'-";
    ReplaceReservedChars(&all);
    // Ten reserved characters give ten underscores; letters, space, apostrophe and hyphen stay.
    EXPECT_EQ(L"__________a b'-", all);
}

TEST(TextConversionTest, DotsBecomeCommasAndCaseIsIgnoredInComparisons) {
    std::wstring text = L"1.5 MB.";
    ReplaceDotsWithCommas(&text);
    EXPECT_EQ(L"1,5 MB,", text);

    EXPECT_EQ(0, CompareNoCase(L"Music.MP3", L"music.mp3"));
    // Folded to one case, 'c' sorts before 'd'; a plain code-unit compare would put 'a' (97) after
    // 'A' (65) and give the opposite sign.
    EXPECT_LT(CompareNoCase(L"abc", L"ABD"), 0);
    EXPECT_GT(CompareNoCase(L"b", L"A"), 0);
}

}  // namespace
