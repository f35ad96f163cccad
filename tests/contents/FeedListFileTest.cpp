/*
 * Tests the writing of the subscription list made for a dropped feed address, and the naming of
 * that file. The first test drops addresses through the contents manager and checks both the file
 * name and the exact bytes against a golden text. The others call WriteFeedListFile and
 * FeedListText directly and parse what they write with the XML reader, so any escaping that breaks
 * well-formedness or changes a field fails.
 */
#include <gtest/gtest.h>

#include <random>

#include "library/capability/XmlDocument.h"
#include "library/contents/FeedListFile.h"
#include "library/util/ScopedCom.h"
#include "library/util/TextConversion.h"
#include "tests/contents/ContentsTestSupport.h"

namespace {

// Returns the raw bytes, with no decoding, so the golden comparison checks line endings and
// escapes byte for byte. A file that cannot be opened gives an empty string, which then fails the
// comparison.
std::string ReadBytes(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    ReadFile(file, &bytes[0], DWORD(bytes.size()), &read, nullptr);
    CloseHandle(file);
    return bytes;
}

// The expected file byte for byte, with CRLF line endings and no byte-order mark. xmlUrl is
// spliced in exactly as given, so each case must supply it already escaped.
std::string Golden(const std::string& xmlUrl) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
           "<opml xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" version=\"1.0\">\r\n"
           "  <head>\r\n"
           "    <title>Dropped RSS feed</title>\r\n"
           "  </head>\r\n"
           "  <body>\r\n"
           "    <outline text=\"Dropped RSS feed\" title=\"Dropped RSS feed\" type=\"rss\" description=\"\" xmlUrl=\"" +
           xmlUrl + "\"/>\r\n  </body>\r\n</opml>\r\n";
}

// One dropped address, the file name its digest must give, and the address as it must appear
// inside the file.
struct FeedCase {
    const char* address;  // UTF-8, as dropped
    const wchar_t* fileName;
    const char* xmlUrl;
};

// The rows show the escaping rule: &, <, > and " become numeric references, ' stays as it is, and
// characters in the reference table also become numeric references.
const FeedCase kFeeds[] = {
    {"http://example.com/feed.xml", L"e1405463fed5a96c399ddfef4478f56eda6e5b2b.opml", "http://example.com/feed.xml"},
    {"http://example.com/a?x=1&y=<2>", L"24c50e26715d54b143570a727071695296354180.opml",
     "http://example.com/a?x=1&#38;y=&#60;2&#62;"},
    {"http://example.com/\"q\"/'s", L"9c4791c833e0633668b791272caa6ff0d8bbef63.opml",
     "http://example.com/&#34;q&#34;/'s"},
    {"http://example.com/caf\xC3\xA9/\xC3\xBC", L"6baf252e35bf3b2fce842da8f32dd92390f5fb14.opml",
     "http://example.com/caf&#233;/&#252;"},
    // Characters outside the reference table stay as UTF-8.
    {"http://\xE4\xBE\x8B\xE3\x81\x88.jp/\xE3\x83\x95\xE3\x82\xA3\xE3\x83\xBC\xE3\x83\x89",
     L"c07b8e549e03eb4a480930bbd0b6a8939b269ac5.opml",
     "http://\xE4\xBE\x8B\xE3\x81\x88.jp/\xE3\x83\x95\xE3\x82\xA3\xE3\x83\xBC\xE3\x83\x89"},
    // The third word's top byte is 0x07: its piece is the single digit "7".
    {"http://example.com/feed2", L"2267d72279f6f983aef5e61921f0d93a2b33034.opml", "http://example.com/feed2"},
};

// A fresh fixture per address keeps the sink's arrivals per case, while all cases share one
// folder.
TEST(FeedListFile, DroppedAddressesGiveGoldenFilesNamedByTheirDigest) {
    const std::wstring folder = MakeTempFolder(L"feeds");
    for (const FeedCase& feed : kFeeds) {
        SCOPED_TRACE(feed.address);
        ContentsFixture fixture;
        // The trailing backslash is part of the folder the manager is given, and the expected
        // source path below is built the same way.
        fixture.manager.SetDataFolder(folder + L"\\");
        // Dropped twice: the same address always gives the same file, rewritten.
        for (int drop = 0; drop < 2; ++drop) {
            CTestDataObject data;
            // The size counts the terminating NUL, so the block holds a C string as a dropped URL
            // format does.
            data.SetBytes(L"UniformResourceLocator", feed.address, strlen(feed.address) + 1);
            EXPECT_EQ(1, fixture.manager.HandleDrop(&data));
        }
        // The two items are announced on a worker, so waiting for zero outstanding alone could
        // pass before anything was announced.
        ASSERT_TRUE(fixture.WaitAnnouncedAndAccounted(2));
        const auto arrivals = fixture.sink.Arrivals();
        ASSERT_EQ(2u, arrivals.size());
        EXPECT_EQ(folder + L"\\" + feed.fileName, arrivals[0].sourcePath);
        // Both drops name the same path, so the bytes read come from the second write.
        EXPECT_EQ(arrivals[0].sourcePath, arrivals[1].sourcePath);
        EXPECT_EQ(Golden(feed.xmlUrl), ReadBytes(arrivals[0].sourcePath));
    }
    RemoveTree(folder);
}

// Symbols from the reference table are placed in all three fields, and the file must still parse
// and return each field unchanged.
TEST(FeedListFile, SymbolsInTheFieldsStillGiveAListAnXmlParserReads) {
    // The XML parser used for reading back is a COM object and needs an apartment on this thread.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    const std::wstring folder = MakeTempFolder(L"symbols");
    const std::wstring title = L"\u2660 \u2205";
    const std::wstring description = L"\u2209 \u2295 \u2297 \u22C5 \u2308\u2309 \u230A\u230B \u2329\u232A "
                                     L"\u2217 \u223C \u2284 \u2663 \u2665 \u2666";
    const std::wstring address = L"http://example.com/\u2660?a=1&b=\u2205";
    bool written = false;
    const std::wstring path = WriteFeedListFile(folder + L"\\", title, description, address, &written);
    ASSERT_TRUE(written);
    std::wstring text;
    // The file holds UTF-8, so its bytes are converted to wide text before parsing.
    ASSERT_TRUE(Utf8ToWide(ReadBytes(path), &text));
    {
        CScopedComPtr<IXMLDOMDocument2> document;
        ASSERT_EQ(S_OK, LoadXmlDocument(text.c_str(), document.Receive())) << "not well-formed XML";
        CScopedComPtr<IXMLDOMNode> outline;
        ASSERT_EQ(S_OK, SelectXmlNode(document.Get(), L"/opml/body/outline", outline.Receive()));
        // Each row refers to the strings above rather than copying them; they outlive the loop.
        const struct {
            const wchar_t* attribute;
            const std::wstring& value;
        } fields[] = {{L"title", title}, {L"description", description}, {L"xmlUrl", address}};
        for (const auto& field : fields) {
            CScopedBstr value;
            ASSERT_EQ(S_OK, GetXmlAttributeText(outline.Get(), field.attribute, value.Receive()));
            EXPECT_EQ(field.value, std::wstring(value.Get())) << field.attribute;
        }
    }
    RemoveTree(folder);
    CoUninitialize();
}

// Bounded randomized run: fields made from the fixture's text with random characters of the
// reference table and of the rest of the plane put in, a fixed seed so a failure repeats. Every list
// must parse and give the fields back. (Controls and lone surrogates, which XML 1.0 cannot carry at
// all, and the characters written as Windows-1252 numbers are left out.)
TEST(FeedListFile, RandomFieldsAlwaysGiveAListThatReadsBack) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    std::mt19937 random(20261211);
    auto character = [&random]() -> wchar_t {
        for (;;) {
            // One draw in three comes from 0x2000 to 0x23FF, where many symbols lie. The rest
            // cover 0x20 to 0xFFDF.
            const wchar_t c = static_cast<wchar_t>(random() % 3 == 0 ? 0x2000 + random() % 0x400 : 0x20 + random() % 0xFFC0);
            const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
            const bool surrogate = c >= 0xD800 && c < 0xE000;
            // Written as their Windows-1252 numbers for the players' readers: an XML parser reads
            // those as C1 controls, so they cannot read back.
            const bool windows1252 = std::wstring(L"\u20AC\u2030\u201E\u2026\u2020\u2021\u2039\u203A\u2022\u2122"
                                                  L"\u0192\u0160\u0152\u017D\u0161\u0153\u017E\u0178")
                                         .find(c) != std::wstring::npos;
            if (!control && !surrogate && !windows1252 && c != 0xFFFE && c != 0xFFFF) return c;
        }
    };
    // 2000 inputs. Each of the three fields gets 0 to 7 characters inserted at random positions,
    // including its end.
    for (int input = 0; input < 2000; ++input) {
        std::wstring fields[3] = {L"Morning Tones", L"Short & sweet", L"http://example.com/feed.xml"};
        for (std::wstring& field : fields) {
            const int inserts = static_cast<int>(random() % 8);
            for (int i = 0; i < inserts; ++i) field.insert(random() % (field.size() + 1), 1, character());
        }
        // FeedListText is tested without writing a file, so the loop runs quickly.
        const std::wstring text = FeedListText(fields[0], fields[1], fields[2]);
        CScopedComPtr<IXMLDOMDocument2> document;
        ASSERT_EQ(S_OK, LoadXmlDocument(text.c_str(), document.Receive())) << "input " << input;
        CScopedComPtr<IXMLDOMNode> outline;
        ASSERT_EQ(S_OK, SelectXmlNode(document.Get(), L"/opml/body/outline", outline.Receive())) << "input " << input;
        const wchar_t* names[3] = {L"title", L"description", L"xmlUrl"};
        for (int i = 0; i < 3; ++i) {
            CScopedBstr value;
            ASSERT_EQ(S_OK, GetXmlAttributeText(outline.Get(), names[i], value.Receive())) << "input " << input;
            ASSERT_EQ(fields[i], std::wstring(value.Text())) << "input " << input << " " << names[i];
        }
    }
    CoUninitialize();
}

// The digest of empty input gives a name like any other, with no special case.
TEST(FeedListFile, NameOfTheEmptyAddressIsTheEmptyDigest) {
    EXPECT_EQ(L"da39a3ee5e6b4b0d3255bfef95601890afd80709.opml", FeedListFileName(L""));
}

}  // namespace
