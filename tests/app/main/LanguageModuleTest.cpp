// The language module carries every text in every language of the language-folder table (a
// language that lacks one reads it as empty), and the UI language picks the folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/main/LanguageChoice.h"
#include "app/mainframe/MainFrameInternal.h"
#include "app/mainframe/TextImageEx.h"
#include "library/util/ModuleFolder.h"
#include "tests/support/TableString.h"

namespace {

TEST(LanguageModuleTest, EveryLanguageCarriesEveryEnglishText) {
    HMODULE module = LoadLibraryExW((GetModuleFolder() + L"Resources\\QuillbayResource.dll").c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, module);
    const LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    // The identifiers start-up itself cannot do without.
    for (UINT id : {138u, 139u, 196u, 275u}) EXPECT_TRUE(ReadTableString(module, id, kEnglish).present) << id;
    for (UINT id : mainframe::kKindNames) EXPECT_TRUE(ReadTableString(module, id, kEnglish).present) << id;
    for (UINT id : {mainframe::kSyncTabLabel, mainframe::kAutoSyncLabel, mainframe::kSyncNowLabel}) {
        EXPECT_TRUE(ReadTableString(module, id, kEnglish).present) << "sync page label " << id;
    }
    int englishTexts = 0;
    for (UINT id = 100; id < 300; ++id) {
        if (!ReadTableString(module, id, kEnglish).present) continue;
        ++englishTexts;
        for (LANGID language : kQuillbayModuleLanguages) {
            EXPECT_TRUE(ReadTableString(module, id, language).present) << "string " << id << " language " << std::hex << language;
        }
    }
    EXPECT_GT(englishTexts, 100);
    FreeLibrary(module);
}

// Every tooltip the main window asks for: its buttons, the sync page's buttons and the clickable
// areas, each in every language (a language without one shows an empty tip).
TEST(LanguageModuleTest, EveryLanguageCarriesEveryTooltipOfTheMainWindow) {
    HMODULE module = LoadLibraryExW((GetModuleFolder() + L"Resources\\QuillbayResource.dll").c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, module);
    std::vector<UINT> tooltips = {mainframe::kSyncNowTooltip};
    for (const mainframe::ButtonLayout& button : mainframe::kButtons) tooltips.push_back(button.tooltip);
    for (UINT id : mainframe::kPresetTooltips) tooltips.push_back(id);
    for (const mainframe::AreaLayout& area : mainframe::kAreas) {
        if (area.tooltip != 0) tooltips.push_back(area.tooltip);
    }
    for (LANGID language : kQuillbayModuleLanguages) {
        for (UINT id : tooltips) {
            EXPECT_TRUE(ReadTableString(module, id, language).present)
                << "tooltip " << id << " language " << std::hex << language;
        }
    }
    FreeLibrary(module);
}

// The main window's progress area shows its texts on lines of a fixed width: each must fit its
// line in every language, or the window cuts it off (a file name after the conversion's words has
// a line of its own and may be cut).
TEST(LanguageModuleTest, ProgressTextsFitTheirLinesInEveryLanguage) {
    HMODULE module = LoadLibraryExW((GetModuleFolder() + L"Resources\\QuillbayResource.dll").c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, module);
    CTextImageEx line;
    line.faceName = mainframe::kProgressFontFace;
    line.fontHeight = mainframe::kProgressFontHeight;
    for (LANGID language : kQuillbayModuleLanguages) {
        auto text = [&](UINT id) { return ReadTableString(module, id, language).text; };
        wchar_t count[512] = {};
        // Runs of hundreds of songs are common; the widest count of three digits.
        _snwprintf(count, 511, text(216).c_str(), 888, 888);
        std::wstring conversion = text(237) + L"100" + text(238);
        conversion.erase(conversion.find_last_not_of(L' ') + 1);
        struct Case {
            std::wstring shown;
            int width;
        };
        const Case cases[] = {
            {text(137), mainframe::kStatusLineWidth}, {text(228), mainframe::kStatusLineWidth},
            {count, mainframe::kStatusLineWidth},     {conversion, mainframe::kStageLineWidth},
            {text(239), mainframe::kStageLineWidth},  {text(273), mainframe::kStageLineWidth},
        };
        for (const Case& c : cases) {
            EXPECT_FALSE(c.shown.empty()) << std::hex << language;
            EXPECT_LE(line.TextWidth(c.shown), c.width)
                << "language " << std::hex << language << ": \"" << c.shown.c_str() << "\"";
        }
    }
    FreeLibrary(module);
}

// Run by the ctest entries that set LANG: QB_EXPECTED_LANGUAGE_FOLDER names the folder Wine's UI
// language must select.
TEST(LanguageModuleTest, TheUserInterfaceLanguagePicksTheFolder) {
    const char* expected = std::getenv("QB_EXPECTED_LANGUAGE_FOLDER");
    if (!expected) GTEST_SKIP() << "run with LANG set by its own ctest entry";
    const std::wstring folder(expected, expected + strlen(expected));
    EXPECT_EQ(folder, ChooseLanguage(GetUserDefaultUILanguage()).folder);
    EXPECT_EQ(GetModuleFolder() + L"Resources\\" + folder + L"\\", GetLanguageFolder());
}

}  // namespace
