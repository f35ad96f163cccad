/*
 * Checks how the log system's settings are held and read: the filter state's AddFilter and
 * IsEnabled rules, and CLogSysInfoFromXML reading a file that each fixture test writes into a
 * scratch folder. The chosen factory is checked by its dynamic type and the filters by their
 * entries. A well-formed file picks the factory it names exactly, while broken, hostile, oversized
 * or missing files leave the null factory and no filters. A seeded mutation run checks that any
 * input still ends in one of the three known factories.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/updater/oplogsys/LogTestSupport.h"
#include "tests/support/TextMutation.h"
#include "updater/oplogsys/DebugOutputLogFactory.h"
#include "updater/oplogsys/FileIO.h"
#include "updater/oplogsys/FileLogFactory.h"
#include "updater/oplogsys/LogPaths.h"
#include "updater/oplogsys/LogSysInfoFromXml.h"
#include "updater/oplogsys/NullLogFactory.h"

using namespace oplogtest;
using opLogSys::CLogSysInfo;
using opLogSys::CLogSysInfoFromXML;
using Entry = CLogSysInfo::COutputLogState::Entry;

namespace opLogSys {
// Found by argument-dependent lookup when vectors of entries are compared.
bool operator==(const Entry& a, const Entry& b) {
    // Entries are equal when subject and both levels match.
    return a.subject == b.subject && a.minLevel == b.minLevel && a.maxLevel == b.maxLevel;
}
}  // namespace opLogSys

namespace {

class ConfigurationTest : public ::testing::Test {
protected:
    // Fixture tests run inside a single-threaded COM apartment, closed again by TearDown;
    // FilterTest uses no fixture and opens none.
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }

    CScopedComPtr<CLogSysInfoFromXML> Read(const std::string& xml) {
        // Every Read overwrites the same file name, so each reader sees only the text given to it;
        // a failed write is reported but the read still goes ahead.
        EXPECT_TRUE(folder_.WriteFile(L"FennicMini_Application.log.xml", xml));
        return CScopedComPtr<CLogSysInfoFromXML>(
            new CLogSysInfoFromXML(folder_.Join(L"FennicMini_Application.log.xml").c_str()));
    }

    template <class Factory>
    static bool FactoryIs(CLogSysInfoFromXML* info) {
        CScopedComPtr<opLogSys::IOutputLogSystemFactory> factory(info->GetFactory());
        return dynamic_cast<Factory*>(factory.Get()) != nullptr;
    }

    static std::vector<Entry> Entries(CLogSysInfoFromXML* info) { return info->Inner()->State()->Entries(); }

    CScratchFolder folder_;
};

// Filters missing their levels read as 0..0, and elements other than FACTORY and FILTER are passed
// over, so two entries are expected: FennicMini_Application 0..9 and Bare 0..0.
const char kFileConfiguration[] =
    "<?xml version=\"1.0\"?>\r\n"
    "<CONFIG>\r\n"
    "  <FACTORY name=\"IOutputLogSystemFactory\" class=\"opLogSys::File::COutputLogSystemFactory\"\r\n"
    "           autoflush=\"true\" location=\"desktop\"/>\r\n"
    "  <OTHER subject=\"ignored\"/>\r\n"
    "  <FILTERLIST>\r\n"
    "    <FILTER subject=\"FennicMini_Application\" minLevel=\"0\" maxLevel=\"9\"/>\r\n"
    "    <NOTAFILTER subject=\"x\" minLevel=\"0\" maxLevel=\"9\"/>\r\n"
    "    <FILTER subject=\"Bare\"/>\r\n"
    "  </FILTERLIST>\r\n"
    "</CONFIG>\r\n";

}  // namespace

TEST(FilterTest, AddFilterNarrowsOrAppends) {
    CScopedComPtr<CLogSysInfo> info(new CLogSysInfo());
    CLogSysInfo::COutputLogState* state = info->State();
    // A fresh state has no entries and reports E_FAIL for that.
    EXPECT_EQ(state->HasEntries(), E_FAIL);
    state->AddFilter(0, 9, L"S");
    state->AddFilter(2, 5, L"S");   // maximum inside 0..9: the entry becomes 2..5
    state->AddFilter(0, 20, L"S");  // maximum outside 2..5: a new entry
    state->AddFilter(1, 1, L"T");
    EXPECT_EQ(state->Entries(), (std::vector<Entry>{{L"S", 2, 5}, {L"S", 0, 20}, {L"T", 1, 1}}));
    EXPECT_EQ(state->HasEntries(), S_OK);

    // Expected answers: S passes at 20 through its 0..20 entry and fails at 21, past every S
    // entry; T passes only at 1; subjects match with their case, so t fails; an unknown or null
    // subject fails.
    const struct {
        const wchar_t* subject;
        int level;
        HRESULT expected;
    } cases[] = {
        {L"S", 2, S_OK}, {L"S", 5, S_OK}, {L"S", 20, S_OK}, {L"S", 21, E_FAIL}, {L"T", 1, S_OK},
        {L"T", 0, E_FAIL}, {L"t", 1, E_FAIL}, {L"U", 1, E_FAIL}, {nullptr, 1, E_FAIL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(state->IsEnabled(c.subject, c.level), c.expected) << (c.subject ? c.subject : L"(null)") << c.level;
    }
}

TEST_F(ConfigurationTest, FileFactoryAndFiltersAreRead) {
    CScopedComPtr<CLogSysInfoFromXML> info = Read(kFileConfiguration);
    EXPECT_TRUE(FactoryIs<opLogSys::File::COutputLogSystemFactory>(info.Get()));
    EXPECT_EQ(Entries(info.Get()), (std::vector<Entry>{{L"FennicMini_Application", 0, 9}, {L"Bare", 0, 0}}));

    // The file factory writes where "location" says, here the desktop.
    CScopedComPtr<opLogSys::IOutputLogSystemFactory> factory(info->GetFactory());
    // The channel must be a CFileIO whose file name starts with the resolved desktop folder, the
    // channel's name and a dash; rfind at position 0 tests for that prefix.
    CScopedComPtr<opLogSys::ILogIO> channel(factory->CreateLogIO(L"Name"));
    auto* file = dynamic_cast<opLogSys::File::CFileIO*>(channel.Get());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->FileName().rfind(opLogSys::ResolveFolder(L"desktop") + L"Name-", 0), 0u);
}

TEST_F(ConfigurationTest, FactoryChoiceFollowsNameAndClassExactly) {
    // Builds a document holding one FACTORY with the given name and class.
    const auto factory = [](const char* name, const char* className) {
        return std::string("<C><FACTORY name=\"") + name + "\" class=\"" + className + "\"/></C>";
    };
    EXPECT_TRUE(FactoryIs<opLogSys::Ods::COutputLogSystemFactory>(
        Read(factory("IOutputLogSystemFactory", "opLogSys::Ods::COutputLogSystemFactory")).Get()));
    EXPECT_TRUE(FactoryIs<opLogSys::Null::COutputLogSystemFactory>(
        Read(factory("IOutputLogSystemFactory", "opLogSys::Null::COutputLogSystemFactory")).Get()));
    // A name other than IOutputLogSystemFactory, or a class spelt with other case, leaves the null
    // factory.
    EXPECT_TRUE(FactoryIs<opLogSys::Null::COutputLogSystemFactory>(
        Read(factory("OtherFactory", "opLogSys::File::COutputLogSystemFactory")).Get()));
    EXPECT_TRUE(FactoryIs<opLogSys::Null::COutputLogSystemFactory>(
        Read(factory("IOutputLogSystemFactory", "opLogSys::file::COutputLogSystemFactory")).Get()));
    // The last FACTORY wins.
    EXPECT_TRUE(FactoryIs<opLogSys::Ods::COutputLogSystemFactory>(
        Read("<C><FACTORY name=\"IOutputLogSystemFactory\" class=\"opLogSys::File::COutputLogSystemFactory\"/>"
             "<FACTORY name=\"IOutputLogSystemFactory\" class=\"opLogSys::Ods::COutputLogSystemFactory\"/></C>")
            .Get()));
    // Element names are compared with their case.
    EXPECT_TRUE(FactoryIs<opLogSys::Null::COutputLogSystemFactory>(
        Read("<C><factory name=\"IOutputLogSystemFactory\" class=\"opLogSys::Ods::COutputLogSystemFactory\"/></C>")
            .Get()));
}

TEST_F(ConfigurationTest, BrokenOrHostileFilesLeaveTheDefaults) {
    // A 10,000-character entity used 1000 times would expand to about 10 million characters, ahead
    // of a FACTORY that would otherwise pick Ods: the whole file must be refused, keeping no
    // filter and no factory from it.
    std::string bigEntity = "<?xml version=\"1.0\"?>\r\n<!DOCTYPE C [<!ENTITY a \"" + std::string(10000, 'a') + "\">]>\r\n<C>";
    for (int i = 0; i < 1000; ++i) bigEntity += "<FILTERLIST><FILTER subject=\"&a;\" minLevel=\"0\" maxLevel=\"9\"/></FILTERLIST>";
    bigEntity += "<FACTORY name=\"IOutputLogSystemFactory\" class=\"opLogSys::Ods::COutputLogSystemFactory\"/></C>";
    std::string utf16Doctype;
    // Each character followed by a zero byte, behind the FF FE byte order mark, makes a
    // little-endian UTF-16 document that carries a DOCTYPE.
    for (char c : std::string("<!DOCTYPE C []><C><FILTERLIST><FILTER subject=\"S\" maxLevel=\"1\"/></FILTERLIST></C>")) {
        utf16Doctype += c;
        utf16Doctype += '\0';
    }
    // Two MiB of spaces ahead of an otherwise valid filter.
    const std::string oversized = "<C>" + std::string(2 * 1024 * 1024, ' ') +
                                  "<FILTERLIST><FILTER subject=\"S\" maxLevel=\"1\"/></FILTERLIST></C>";
    const std::string documents[] = {
        "this is not XML at all",
        "<C><FILTERLIST><FILTER subject=\"S\" maxLevel=\"1\"/></FILTERLIST>",  // not closed
        "",
        bigEntity,
        "\xFF\xFE" + utf16Doctype,
        oversized,
    };
    for (const std::string& document : documents) {
        CScopedComPtr<CLogSysInfoFromXML> info = Read(document);
        // The first 40 bytes name the failing document.
        EXPECT_TRUE(FactoryIs<opLogSys::Null::COutputLogSystemFactory>(info.Get())) << document.substr(0, 40);
        EXPECT_TRUE(Entries(info.Get()).empty()) << document.substr(0, 40);
    }
}

// Bounded randomized run: mutations of a real configuration with a fixed seed, so a failure
// repeats. A crash or a hang ends the program; every file must give one of the three channels and
// no more filters than it names.
TEST_F(ConfigurationTest, MutatedFilesGiveAKnownChannelAndTheirOwnFilters) {
    const std::string fixture = kFileConfiguration;
    const std::vector<std::string> kPieces = {"<", ">", "</", "/>", "&", "&amp;", "&#0;", "\"", "<!DOCTYPE", "<FILTER ", "\xC3", "\xFF\xFE"};
    // A fixed seed gives the same 1500 inputs on every run, so a failing input number can be
    // replayed.
    std::mt19937 random(20261211);
    for (int input = 0; input < 1500; ++input) {
        const std::string bytes = MutateText(fixture, kPieces, random);
        CScopedComPtr<CLogSysInfoFromXML> info = Read(bytes);
        const bool known = FactoryIs<opLogSys::Null::COutputLogSystemFactory>(info.Get()) ||
                           FactoryIs<opLogSys::Ods::COutputLogSystemFactory>(info.Get()) ||
                           FactoryIs<opLogSys::File::COutputLogSystemFactory>(info.Get());
        ASSERT_TRUE(known) << "input " << input;
        size_t named = 0;
        // Counts every occurrence of FILTER, which also finds FILTERLIST, its end tag and
        // NOTAFILTER, so the bound is loose: five in the unmutated fixture against its two
        // entries.
        for (size_t at = bytes.find("FILTER"); at != std::string::npos; at = bytes.find("FILTER", at + 1)) ++named;
        ASSERT_LE(Entries(info.Get()).size(), named) << "input " << input;
    }
}

TEST_F(ConfigurationTest, MissingFileLeavesTheDefaults) {
    // Nothing is written to absent.xml, so the reader finds no file and falls back to the null
    // factory and a filter without entries.
    CScopedComPtr<CLogSysInfoFromXML> info(new CLogSysInfoFromXML(folder_.Join(L"absent.xml").c_str()));
    EXPECT_TRUE(FactoryIs<opLogSys::Null::COutputLogSystemFactory>(info.Get()));
    CScopedComPtr<opLogSys::ILogFilter> filter(info->GetFilter());
    EXPECT_EQ(filter->HasEntries(), E_FAIL);
}
