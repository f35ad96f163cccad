/*
 * Checks EncodeCharacterReferences against a covered set written out by hand: every BMP character
 * is tried alone, and covered ones must become a numeric reference while all others stay as they
 * are. A small map names the characters written as a number in 128 to 159 instead of their own
 * code point. Further cases check whole texts, that every reference produced is numeric, and one
 * character that lies close to a covered one.
 */
#include "library/util/CharacterReferences.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

// Takes a copy, so each call encodes its own string in place and the caller's text stays as it
// was.
std::wstring Encode(std::wstring text) {
    EncodeCharacterReferences(&text);
    return text;
}

// Decimal form of the code point: Numeric(0xAB) gives "&#171;".
std::wstring Numeric(unsigned code) { return L"&#" + std::to_wstring(code) + L";"; }

// The covered characters, written out independently of the implementation's range table.
std::set<unsigned> CoveredCharacters() {
    std::set<unsigned> covered = {0x22, 0x26, 0x3C, 0x3E, 0xAE, 0xB5, 0xB6, 0x192, 0x1A0, 0x1A1, 0x1AF,
                                  0x1B0, 0x386, 0x38C, 0x201E, 0x2026, 0x2030, 0x2039, 0x203A, 0x20AC,
                                  0x2122, 0x2200, 0x2202, 0x2203, 0x220B, 0x220F, 0x2211, 0x2212, 0x2217,
                                  0x221A, 0x221D, 0x221E, 0x2220, 0x222E, 0x2234, 0x2235, 0x223C, 0x223D,
                                  0x2245, 0x2248, 0x2260, 0x2261, 0x2264, 0x2265, 0x226A, 0x226B, 0x2286,
                                  0x2287, 0x2295, 0x2297, 0x22A5, 0x22C5, 0x2329, 0x232A, 0x2660, 0x2663,
                                  0x2665, 0x2666};
    // Inclusive ranges; {0xA1, 0xAC} alone adds twelve characters.
    const std::pair<unsigned, unsigned> ranges[] = {
        {0xA1, 0xAC},     {0xB0, 0xB3},     {0xB9, 0x17F},    {0x1FA, 0x1FF},   {0x388, 0x38A},
        {0x38E, 0x3A1},   {0x3A3, 0x3CE},   {0x2020, 0x2022}, {0x215B, 0x215E}, {0x2205, 0x2209},
        {0x2227, 0x222C}, {0x2282, 0x2284}, {0x2308, 0x230B},
    };
    for (const auto& range : ranges) {
        for (unsigned c = range.first; c <= range.second; ++c) covered.insert(c);
    }
    return covered;
}

TEST(CharacterReferencesTest, EveryBmpCharacterIsEncodedExactlyWhenTheTableCoversIt) {
    const std::map<unsigned, std::wstring> special = {
        {0x20AC, L"&#128;"},   {0x2030, L"&#137;"},  {0x201E, L"&#132;"},   {0x2026, L"&#133;"},
        {0x2020, L"&#134;"},   {0x2021, L"&#135;"},  {0x2039, L"&#139;"},   {0x203A, L"&#155;"},
        {0x2022, L"&#149;"},   {0x2122, L"&#153;"},  {0x0192, L"&#131;"},   {0x0160, L"&#138;"},
        {0x0152, L"&#140;"},   {0x017D, L"&#142;"},  {0x0161, L"&#154;"},   {0x0153, L"&#156;"},
        {0x017E, L"&#158;"},   {0x0178, L"&#159;"},
    };
    const std::set<unsigned> covered = CoveredCharacters();
    // Checked first, so a slip in the hand-written set stops the test here instead of surfacing as
    // a flood of mismatches below.
    ASSERT_EQ(371u, covered.size());

    size_t encodedCount = 0;
    // Code 0 is left out; the loop does include the lone surrogate halves, which are not covered
    // and so must come back unchanged.
    for (unsigned code = 1; code <= 0xFFFF; ++code) {
        const std::wstring original(1, static_cast<wchar_t>(code));
        const std::wstring result = Encode(original);
        if (covered.count(code) == 0) {
            EXPECT_EQ(original, result) << "U+" << std::hex << code;
            continue;
        }
        ++encodedCount;
        auto it = special.find(code);
        // U+0160 lies in the range 0xB9 to 0x17F and is also in the map, so it must give "&#138;",
        // not "&#352;".
        EXPECT_EQ(it != special.end() ? it->second : Numeric(code), result) << "U+" << std::hex << code;
    }
    // Equals the set's size only if every covered code was visited, which holds because all of
    // them lie between 1 and 0xFFFF.
    EXPECT_EQ(371u, encodedCount);
}

TEST(CharacterReferencesTest, TextsAreEncodedCharacterByCharacterWithoutReencodingReplacements) {
    EXPECT_EQ(L"Rock 'n' Roll 123 \u65E5\u672C", Encode(L"Rock 'n' Roll 123 \u65E5\u672C"));
    // The five special characters give 34, 38, 60, 62 and 171.
    EXPECT_EQ(L"&#34;A&#38;B&#60;&#62;&#171;", Encode(L"\"A&B<>\u00AB"));
    EXPECT_EQ(L"&#913;&#383;&#256;&#912;&#138;", Encode(L"\u0391\u017F\u0100\u0390\u0160"));
    // Only the '&' is replaced and the rest is copied, so existing references are not recognised
    // and the '#' and digits written for a replacement are not encoded a second time.
    EXPECT_EQ(L"&#38;amp; &#38;#128;", Encode(L"&amp; &#128;"));
    EXPECT_EQ(L"", Encode(L""));
}

TEST(CharacterReferencesTest, NoReferenceIsNamedBeyondTheOnesXmlDefines) {
    for (unsigned code = 1; code <= 0xFFFF; ++code) {
        const std::wstring result = Encode(std::wstring(1, static_cast<wchar_t>(code)));
        // Unchanged characters are skipped; any result that starts with '&' must go on with '#'.
        if (result.size() < 2 || result[0] != L'&') continue;
        EXPECT_EQ(L'#', result[1]) << "U+" << std::hex << code << " as a named reference";
    }
    // U+2660 is 9824 and U+2205 is 8709 in decimal.
    EXPECT_EQ(L"&#9824; &#8709;", Encode(L"\u2660 \u2205"));
}

TEST(CharacterReferencesTest, ApproximatelyEqualIsWrittenAsItsOwnCodePoint) {
    // Written as U+2252's number, an XML reader would bring back a different character.
    EXPECT_EQ(L"&#8773;", Encode(L"\u2245"));
    // U+2252 is outside the covered set, so it passes through unchanged.
    EXPECT_EQ(L"\u2252", Encode(L"\u2252"));
}

}  // namespace
