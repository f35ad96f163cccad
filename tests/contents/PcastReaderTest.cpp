/*
 * Tests ParsePcastChannel, which reads a podcast subscription's channel (link, title, category,
 * subtitle) from raw bytes into a CChannel the caller then owns. The result code covers three
 * outcomes. S_OK comes with a channel. S_FALSE comes with or without one, depending on the
 * document. A failure code always leaves the out pointer null. The tests cover well-formed shapes,
 * refused documents (bad encoding, entity expansion, oversized input), bad arguments, a timing
 * bound on oversized input, and seeded mutations.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "library/contents/PcastReader.h"
#include "tests/support/TextMutation.h"

namespace {

// The parser is used inside a COM apartment; the result of CoInitializeEx is not checked.
struct ComApartment {
    ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComApartment() { CoUninitialize(); }
};

// hr and the channel it returned, owned so each case frees its own.
struct Parsed {
    HRESULT hr;
    std::unique_ptr<pcast::CChannel> channel;
};

Parsed Parse(const std::string& bytes) {
    // Starts with a non-null value, so a null result proves the parser wrote the out pointer.
    pcast::CChannel* channel = reinterpret_cast<pcast::CChannel*>(1);
    const HRESULT hr =
        ParsePcastChannel(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()), &channel);
    return Parsed{hr, std::unique_ptr<pcast::CChannel>(channel)};
}

// The channel with every field present; &amp; must come back decoded as &.
const char kFull[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<pcast version=\"1.0\">\n"
    "  <channel>\n"
    "    <link rel=\"feed\" type=\"application/rss+xml\" href=\"http://example.com/feed.xml\"/>\n"
    "    <title>Morning Tones</title>\n"
    "    <category>Music</category>\n"
    "    <subtitle>Short &amp; sweet</subtitle>\n"
    "  </channel>\n"
    "</pcast>\n";

TEST(PcastReader, ReadsEveryFieldOfTheChannel) {
    ComApartment com;
    const Parsed parsed = Parse(kFull);
    ASSERT_EQ(S_OK, parsed.hr);
    ASSERT_NE(nullptr, parsed.channel);
    EXPECT_EQ(L"feed", parsed.channel->link.rel);
    EXPECT_EQ(L"application/rss+xml", parsed.channel->link.type);
    EXPECT_EQ(L"http://example.com/feed.xml", parsed.channel->link.href);
    EXPECT_EQ(L"Morning Tones", parsed.channel->title);
    EXPECT_EQ(L"Music", parsed.channel->category);
    EXPECT_EQ(L"Short & sweet", parsed.channel->subtitle);
}

TEST(PcastReader, ShapesOfTheDocument) {
    ComApartment com;
    struct Case {
        const char* name;
        std::string bytes;
        HRESULT hr;
        const wchar_t* rel;
        const wchar_t* type;
        const wchar_t* href;
        const wchar_t* title;
        const wchar_t* category;
    };
    // Fields that are absent come back as empty strings. Every case with a subtitle element, even
    // an empty one, expects S_OK; the one without a subtitle expects S_FALSE but still hands out
    // its channel.
    const Case cases[] = {
        {"link without rel and type", "<pcast><channel><link href=\"http://a/f\"/><title>T</title></channel></pcast>",
         S_FALSE, L"", L"", L"http://a/f", L"T", L""},
        {"two channels: the first is read",
         "<pcast><channel><title>One</title><subtitle>s</subtitle><link href=\"h1\"/></channel>"
         "<channel><title>Two</title><link href=\"h2\"/></channel></pcast>",
         S_OK, L"", L"", L"h1", L"One", L""},
        {"no category", "<pcast><channel><title>T</title><subtitle>S</subtitle></channel></pcast>", S_OK, L"", L"",
         L"", L"T", L""},
        {"non-ASCII text", "<pcast><channel><title>Caf\xC3\xA9 \xE2\x98\x95 \xE6\x97\xA5</title>"
                           "<subtitle>x</subtitle></channel></pcast>",
         S_OK, L"", L"", L"", L"Caf\u00e9 \u2615 \u65e5", L""},
        {"byte-order mark", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><pcast><channel><title>B</title>"
                            "<subtitle/></channel></pcast>",
         S_OK, L"", L"", L"", L"B", L""},
        {"channel below other elements", "<a><b><pcast><channel><category>C</category><subtitle/></channel></pcast></b></a>",
         S_OK, L"", L"", L"", L"", L"C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed parsed = Parse(c.bytes);
        EXPECT_EQ(c.hr, parsed.hr);
        ASSERT_NE(nullptr, parsed.channel);
        EXPECT_EQ(c.rel, parsed.channel->link.rel);
        EXPECT_EQ(c.type, parsed.channel->link.type);
        EXPECT_EQ(c.href, parsed.channel->link.href);
        EXPECT_EQ(c.title, parsed.channel->title);
        EXPECT_EQ(c.category, parsed.channel->category);
    }
}

// Each case here must give no channel at all, both for S_FALSE and for a failure code.
TEST(PcastReader, RefusedDocumentsGiveNoChannel) {
    ComApartment com;
    // Each entity holds ten of the one before: the last would be 10^9 copies of "lol".
    std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE pcast [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        bomb += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) bomb += "&l" + std::to_string(i - 1) + ";";
        bomb += "\">";
    }
    // Only the title references l9, so the expansion happens only if the parser resolves entities
    // in content.
    bomb += "]><pcast><channel><title>&l9;</title></channel></pcast>";
    std::string deep;
    // 20000 open elements are never closed, so the document is deep as well as malformed.
    for (int i = 0; i < 20000; ++i) deep += "<d>";
    deep += "<pcast><channel><title>deep</title></channel></pcast>";
    struct Case {
        const char* name;
        std::string bytes;
        HRESULT hr;
    };
    const Case cases[] = {
        {"no channel element", "<pcast><title>x</title></pcast>", S_FALSE},
        {"not XML", "this is not a subscription", S_FALSE},
        {"cut short", std::string(kFull, 60), S_FALSE},
        {"byte-order mark alone", "\xEF\xBB\xBF", S_FALSE},
        {"invalid UTF-8", "<pcast><channel><title>\xC3\x28</title></channel></pcast>",
         HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION)},
        {"entity expansion", bomb, HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
        {"one byte past the limit", std::string(size_t(kMaxPcastBytes) + 1, ' '),
         HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed parsed = Parse(c.bytes);
        EXPECT_EQ(c.hr, parsed.hr);
        EXPECT_EQ(nullptr, parsed.channel);
    }
    // Nesting past the parser's depth limit fails or is read; either way it returns.
    const Parsed nested = Parse(deep);
    if (nested.channel) {
        EXPECT_EQ(L"deep", nested.channel->title);
    }
}

TEST(PcastReader, BadArgumentsArePointerErrors) {
    ComApartment com;
    const uint8_t byte = '<';
    pcast::CChannel* const stale = reinterpret_cast<pcast::CChannel*>(1);
    pcast::CChannel* channel = stale;
    // Null data, a zero length and a negative length each give E_POINTER and clear a stale out
    // value.
    EXPECT_EQ(E_POINTER, ParsePcastChannel(nullptr, 10, &channel));
    EXPECT_EQ(nullptr, channel) << "the out is cleared";
    channel = stale;
    EXPECT_EQ(E_POINTER, ParsePcastChannel(&byte, 0, &channel));
    EXPECT_EQ(nullptr, channel);
    channel = stale;
    EXPECT_EQ(E_POINTER, ParsePcastChannel(&byte, -5, &channel));
    EXPECT_EQ(nullptr, channel);
    // With no out pointer, there is nowhere to hand a channel.
    EXPECT_EQ(E_POINTER, ParsePcastChannel(&byte, 1, nullptr));
    EXPECT_EQ(E_POINTER, ReadPcastChannel(nullptr, &channel));
    EXPECT_EQ(nullptr, channel);
}

// The size is refused before the text is decoded, so a hostile file costs no copies of itself.
TEST(PcastReader, FiftyMegabytesAreRefusedBeforeDecoding) {
    ComApartment com;
    const std::string head = "<pcast><channel><title>";
    const std::string tail = "</title></channel></pcast>";
    std::string huge;
    // 50u << 20 is 52,428,800 bytes of title. The reserve keeps the test's own appends from
    // copying the buffer.
    huge.reserve(head.size() + (50u << 20) + tail.size());
    huge += head;
    huge.append(50u << 20, 'x');
    huge += tail;
    const DWORD start = GetTickCount();
    const Parsed parsed = Parse(huge);
    // GetTickCount moves in steps of about 10 to 16 ms. 200 ms allows for that and for a slow
    // machine, but not for decoding the whole input.
    EXPECT_LT(GetTickCount() - start, 200u);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE), parsed.hr);
    EXPECT_EQ(nullptr, parsed.channel);

    // The largest document taken is read whole.
    std::string largest = "<pcast><channel><title>";
    // Head (23 bytes) and tail (26 bytes) add 49 to kMaxPcastBytes - 64 'y' bytes, so the total is
    // kMaxPcastBytes - 15, just under the limit.
    largest.append(size_t(kMaxPcastBytes) - 64, 'y');
    largest += "</title></channel></pcast>";
    ASSERT_LE(largest.size(), size_t(kMaxPcastBytes));
    const Parsed read = Parse(largest);
    ASSERT_NE(nullptr, read.channel);
    EXPECT_EQ(size_t(kMaxPcastBytes) - 64, read.channel->title.size());
}

// Bounded randomized run: mutations of a real document with a fixed seed, so a failure repeats. A
// crash or a hang ends the program; a channel handed out with a failure, or a success without
// one, fails the test.
TEST(PcastReader, MutatedDocumentsNeverHandOutAChannelWithAFailure) {
    ComApartment com;
    // Pieces that break markup, entities, encoding or structure, spliced into the full document.
    const std::vector<std::string> kPieces = {"<", ">", "</", "/>", "&", "&amp;", "&#0;", "\"", "<!DOCTYPE", "]]>", "<channel>", "\xC3"};
    std::mt19937 random(20261211);
    // 3000 mutated inputs; an ASSERT stops at the first input that breaks the rule, and its number
    // is printed.
    for (int input = 0; input < 3000; ++input) {
        const std::string bytes = MutateText(kFull, kPieces, random);
        const Parsed parsed = Parse(bytes);
        if (FAILED(parsed.hr)) {
            ASSERT_EQ(nullptr, parsed.channel) << "input " << input;
        } else if (parsed.hr == S_OK) {
            ASSERT_NE(nullptr, parsed.channel) << "input " << input;
        } else {
            ASSERT_EQ(S_FALSE, parsed.hr) << "input " << input;
        }
    }
}

}  // namespace
