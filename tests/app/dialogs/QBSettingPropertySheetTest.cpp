/*
 * Opens the settings property sheet modally on a UI thread and drives it from the test thread with
 * property-sheet and button messages. The tests check what each page shows for the values in the
 * scratch registry, and what OK, Cancel and single clicks store there. FakeActions stands in for
 * the sheet's outward actions: it counts About and update requests, records detector paths and
 * lets a test choose what LaunchSetup returns. Open must run before Page and the other helpers,
 * which all use sheet_. TearDown cancels any sheet a test left open and joins its thread.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/DialogResources.h"
#include "app/dialogs/QBSettingPropertySheet.h"
#include "library/util/Settings.h"
#include "platform/ui/UiLanguageModule.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/support/ControlTextFit.h"
#include "tests/support/UiTestThread.h"
#include "tests/support/WindowDriver.h"

namespace {

const DWORD kWaitMs = 30000;

// Each action is counted or recorded instead of performed, so the tests can assert how often the
// sheet asked for it.
class FakeActions : public IQBSettingActions {
public:
    void ShowAbout(HWND) override { ++aboutShown; }
    // Recorded, never started: a detector left running would outlive the test program.
    void StartDetector(const std::wstring& path) override { detectorStarts.push_back(path); }
    void LaunchUpdateChecker() override { ++updateChecks; }
    // Counts every call and returns setupStarts_succeed, so a test can make the wizard fail to
    // start and check that the sheet stays open.
    bool LaunchSetup() override {
        ++setupStarts;
        return setupStarts_succeed;
    }

    int aboutShown = 0;
    std::vector<std::wstring> detectorStarts;
    int updateChecks = 0;
    int setupStarts = 0;
    bool setupStarts_succeed = true;
};

// The sheet runs modally on a thread of its own, in the language asked for; the test drives it.
class SettingsSheetTest : public ::testing::Test {
protected:
    // The standard and tab control classes are registered before the sheet is created on the UI
    // thread.
    void SetUp() override {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_TAB_CLASSES};
        InitCommonControlsEx(&controls);
        // player_ is a fixture member, so each test gets its own scratch player, and every test
        // needs it active and the language module loaded.
        ASSERT_TRUE(player_.IsActive());
        ASSERT_NE(TestLanguageModule(), nullptr);
    }

    void TearDown() override {
        // The press is posted rather than sent, so the test thread does not block on the sheet's
        // thread; the join then waits for DoModal to return.
        if (IsWindow(sheet_)) PostMessageW(sheet_, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        EXPECT_TRUE(ui_.Join(kWaitMs));
    }

    // options is captured by copy because the lambda runs on the UI thread after Open's arguments
    // may be gone.
    bool Open(const CQBSettingPropertySheet::Options& options, LANGID language = 0x0409) {
        language_ = language;
        if (!ui_.Start([this, options, language] {
            UseLanguage(language);
            std::wstring caption;
            CUiLanguageModule::LoadText(TestLanguageModule(), 120, caption);
            // The sheet is built and run entirely on the UI thread, and result_ receives DoModal's
            // value once the sheet closes.
            CQBSettingPropertySheet sheet(caption, TestLanguageModule(), options, actions_);
            result_ = sheet.DoModal(nullptr);
        })) {
            return false;
        }
        // Each poll reloads the caption in language_ and stores any match in found_, so the window
        // can be taken once WaitUntil reports success.
        sheet_ = WaitUntil(
                     [this] {
                         found_ = FindThreadWindow(ui_.ThreadId(), L"#32770", Caption());
                         return found_ != nullptr;
                     },
                     kWaitMs)
                     ? found_
                     : nullptr;
        return sheet_ != nullptr;
    }

    // Loads text 120 in language_ on the test thread, then switches back to 0x0409, so later
    // lookups on this thread again use the default language.
    std::wstring Caption() const {
        std::wstring caption;
        UseLanguage(language_);
        CUiLanguageModule::LoadText(TestLanguageModule(), 120, caption);
        UseLanguage(0x0409);
        return caption;
    }

    // A page's window is created when its tab is first selected, so a page's controls exist only
    // after Page has been called for its tab.
    HWND Page(int tab) const {
        SendMessageW(sheet_, PSM_SETCURSEL, tab, 0);
        return reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0));
    }
    // The count comes from the tab control inside the sheet, not from the sheet itself.
    int TabCount() const {
        HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETTABCONTROL, 0, 0));
        return static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    }
    static bool Checked(HWND page, int control) {
        return SendDlgItemMessageW(page, control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    static bool Enabled(HWND page, int control) { return IsWindowEnabled(GetDlgItem(page, control)) != FALSE; }
    static bool Visible(HWND page, int control) { return IsWindowVisible(GetDlgItem(page, control)) != FALSE; }
    static void SetCheck(HWND page, int control, bool on) {
        SendDlgItemMessageW(page, control, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    }

    // result_ is only meaningful if the join succeeded; otherwise it still holds -2.
    INT_PTR PressAndWait(int button) {
        PostMessageW(sheet_, PSM_PRESSBUTTON, button, 0);
        EXPECT_TRUE(ui_.Join(kWaitMs));
        return result_;
    }

    // The value starts at 0xDEADBEEF, so if a failed read leaves it unwritten, the check fails
    // with an unexpected number rather than passing as 0.
    static DWORD Setting(const wchar_t* name) {
        DWORD value = 0xDEADBEEF;
        ReadUserSetting(name, &value);
        return value;
    }
    static bool HasSetting(const wchar_t* name) {
        DWORD value = 0;
        return ReadUserSetting(name, &value);
    }

    CScratchPlayer player_;
    FakeActions actions_;
    CUiTestThread ui_;
    LANGID language_ = 0x0409;
    HWND sheet_ = nullptr;
    // Written by the WaitUntil predicate in Open, so the found window outlives the lambda.
    HWND found_ = nullptr;
    // -2 matches no button id or other expected result, marking a DoModal that has not returned.
    INT_PTR result_ = -2;
};

// These options give five tabs, with the cover-art controls and About visible.
const CQBSettingPropertySheet::Options kCarAudio{false, false, true};
// With every option false, Open shows at least the analysis and update pages that the tests use.
const CQBSettingPropertySheet::Options kPlain{false, false, false};

}  // namespace

// With nothing stored, OK writes each page's default: AutoExec 0, cover art 1, conversion 1 with
// size 0, analysis mode 2, and automatic update 1 with mode 2. MovieConvertCaution stays missing
// because the conversion box was never clicked.
TEST_F(SettingsSheetTest, EmptyRegistryShowsTheDefaultsAndOkStoresThem) {
    ASSERT_TRUE(Open(kCarAudio));
    EXPECT_EQ(TabCount(), 5);
    HWND general = Page(0);
    EXPECT_FALSE(Checked(general, IDC_QB_AUTO_EXEC));
    EXPECT_TRUE(Visible(general, IDC_QB_COVER_ART_ON));
    EXPECT_TRUE(Checked(general, IDC_QB_COVER_ART_ON));
    EXPECT_FALSE(Checked(general, IDC_QB_COVER_ART_OFF));
    EXPECT_TRUE(Visible(general, IDC_QB_ABOUT));
    HWND movie = Page(1);
    EXPECT_TRUE(Checked(movie, IDC_QB_MOVIE_CONVERT));
    EXPECT_TRUE(Checked(movie, IDC_QB_MOVIE_SIZE_0));
    EXPECT_TRUE(Enabled(movie, IDC_QB_MOVIE_SIZE_1));
    HWND analysis = Page(2);
    EXPECT_TRUE(Checked(analysis, IDC_QB_ANALYSIS_MODE_2));
    EXPECT_TRUE(Enabled(analysis, IDC_QB_ANALYSIS_MODE_0));
    HWND update = Page(3);
    EXPECT_TRUE(Checked(update, IDC_QB_AUTO_UPDATE));
    EXPECT_TRUE(Checked(update, IDC_QB_UPDATE_MODE_2));
    EXPECT_TRUE(Enabled(update, IDC_QB_UPDATE_MODE_0));
    EXPECT_NE(Page(4), nullptr);

    EXPECT_EQ(PressAndWait(PSBTN_OK), IDOK);
    EXPECT_EQ(Setting(L"AutoExec"), 0u);
    EXPECT_EQ(Setting(L"GNCoverArt"), 1u);
    EXPECT_EQ(Setting(L"MovieConvert"), 1u);
    EXPECT_EQ(Setting(L"MovieConvertSize"), 0u);
    EXPECT_EQ(Setting(L"AnalysisMode"), 2u);
    EXPECT_EQ(Setting(L"AutoUpdate"), 1u);
    EXPECT_EQ(Setting(L"AutoUpdatemode"), 2u);
    EXPECT_FALSE(HasSetting(L"MovieConvertCaution"));
}

// Most controls are set with BM_SETCHECK, which sends no click notification, yet OK stores them
// all, so the pages must read their controls' states when OK is pressed.
TEST_F(SettingsSheetTest, ControlsSetFromTheTestThreadAreStoredOnOk) {
    ASSERT_TRUE(Open(kCarAudio));
    HWND general = Page(0);
    SetCheck(general, IDC_QB_AUTO_EXEC, true);
    SetCheck(general, IDC_QB_COVER_ART_ON, false);
    SetCheck(general, IDC_QB_COVER_ART_OFF, true);
    HWND movie = Page(1);
    SetCheck(movie, IDC_QB_MOVIE_SIZE_0, false);
    SetCheck(movie, IDC_QB_MOVIE_SIZE_1, true);
    HWND analysis = Page(2);
    SetCheck(analysis, IDC_QB_ANALYSIS_MODE_2, false);
    SetCheck(analysis, IDC_QB_ANALYSIS_MODE_0, true);
    HWND update = Page(3);
    // Unlike the SetCheck calls, a real click turns automatic update off and disables its mode
    // buttons; the mode set afterwards is still stored, as 1.
    SendClick(GetDlgItem(update, IDC_QB_AUTO_UPDATE));
    EXPECT_FALSE(Enabled(update, IDC_QB_UPDATE_MODE_0));
    SetCheck(update, IDC_QB_UPDATE_MODE_2, false);
    SetCheck(update, IDC_QB_UPDATE_MODE_1, true);
    // Update now goes to the fake, which only counts the request.
    SendClick(GetDlgItem(update, IDC_QB_UPDATE_NOW));
    EXPECT_EQ(actions_.updateChecks, 1);

    EXPECT_EQ(PressAndWait(PSBTN_OK), IDOK);
    EXPECT_EQ(Setting(L"AutoExec"), 1u);
    EXPECT_EQ(Setting(L"GNCoverArt"), 0u);
    EXPECT_EQ(Setting(L"MovieConvertSize"), 1u);
    EXPECT_EQ(Setting(L"AnalysisMode"), 0u);
    EXPECT_EQ(Setting(L"AutoUpdate"), 0u);
    EXPECT_EQ(Setting(L"AutoUpdatemode"), 1u);
    // The detector's logon entry names the detector beside the program.
    wchar_t run[MAX_PATH * 2] = {};
    // RegGetValueW takes the buffer size in bytes, not characters.
    DWORD size = sizeof(run);
    // Turning AutoExec on writes a Run value under HKEY_LOCAL_MACHINE whose path ends in the
    // detector's file name. The same path is handed to StartDetector exactly once.
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                           L"QuillbayDetector.exe", RRF_RT_REG_SZ, nullptr, run, &size),
              ERROR_SUCCESS);
    EXPECT_THAT(std::wstring(run), ::testing::EndsWith(L"\\QuillbayDetector.exe"));
    EXPECT_THAT(actions_.detectorStarts, ::testing::ElementsAre(std::wstring(run)));
}

// Clicked as a user would, each radio button leaves only itself checked in its group, and OK
// stores the last one clicked.
TEST_F(SettingsSheetTest, ClickedRadioButtonsLeaveOneCheckedPerGroupAndOkStoresIt) {
    // stored is the setting OK must write after the click on buttons[finalChoice].
    struct RadioGroup {
        int tab;
        std::vector<int> buttons;
        int finalChoice;  // index into buttons, clicked last
        const wchar_t* setting;
        DWORD stored;
    };
    const RadioGroup groups[] = {
        {0, {IDC_QB_COVER_ART_ON, IDC_QB_COVER_ART_OFF}, 1, L"GNCoverArt", 0},
        {1, {IDC_QB_MOVIE_SIZE_0, IDC_QB_MOVIE_SIZE_1}, 1, L"MovieConvertSize", 1},
        {2, {IDC_QB_ANALYSIS_MODE_0, IDC_QB_ANALYSIS_MODE_1, IDC_QB_ANALYSIS_MODE_2}, 1, L"AnalysisMode", 1},
        {3, {IDC_QB_UPDATE_MODE_0, IDC_QB_UPDATE_MODE_1, IDC_QB_UPDATE_MODE_2}, 1, L"AutoUpdatemode", 1},
    };
    ASSERT_TRUE(Open(kCarAudio));
    for (const RadioGroup& group : groups) {
        HWND page = Page(group.tab);
        // Every button from the last to the first, then the final choice.
        std::vector<int> clicks(group.buttons.rbegin(), group.buttons.rend());
        // Every button gets clicked, and the last click moves the check from a neighbour. For
        // cover art the clicks are OFF, ON, OFF, so 0 is stored. For analysis they are MODE_2,
        // MODE_1, MODE_0, MODE_1, so 1 is stored.
        clicks.push_back(group.buttons[group.finalChoice]);
        for (int clicked : clicks) {
            SendClick(GetDlgItem(page, clicked));
            for (int button : group.buttons) {
                EXPECT_EQ(Checked(page, button), button == clicked) << "clicked " << clicked << ", button " << button;
            }
        }
    }
    EXPECT_EQ(PressAndWait(PSBTN_OK), IDOK);
    for (const RadioGroup& group : groups) EXPECT_EQ(Setting(group.setting), group.stored) << group.setting;
}

// Starts with AutoExec 1 and an older Run value. Unchecking the box and pressing OK store 0, while
// the Run value keeps its old path and no detector is started.
TEST_F(SettingsSheetTest, TurningAutoExecOffLeavesTheRunEntry) {
    ASSERT_TRUE(WriteSettingDword(L"AutoExec", 1));
    HKEY run = nullptr;
    // The key stays open until the end of the test, so the value can be read back after the sheet
    // has closed.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &run, nullptr),
              ERROR_SUCCESS);
    const wchar_t kEntry[] = L"C:\\Old\\QuillbayDetector.exe";
    // sizeof(kEntry) is the string's size in bytes, including its terminating null, as REG_SZ data
    // expects.
    RegSetValueExW(run, L"QuillbayDetector.exe", 0, REG_SZ, reinterpret_cast<const BYTE*>(kEntry), sizeof(kEntry));
    ASSERT_TRUE(Open(kPlain));
    HWND general = Page(0);
    EXPECT_TRUE(Checked(general, IDC_QB_AUTO_EXEC));
    SendClick(GetDlgItem(general, IDC_QB_AUTO_EXEC));
    EXPECT_EQ(PressAndWait(PSBTN_OK), IDOK);
    EXPECT_EQ(Setting(L"AutoExec"), 0u);
    wchar_t value[MAX_PATH] = {};
    DWORD size = sizeof(value);
    EXPECT_EQ(RegQueryValueExW(run, L"QuillbayDetector.exe", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(value, kEntry);
    EXPECT_TRUE(actions_.detectorStarts.empty());
    RegCloseKey(run);
}

// Unchecking conversion disables the size controls and stores MovieConvertCaution 1 at once.
// Resetting it to 0 and clicking again stores 1 again. Cancel then keeps that value but writes no
// MovieConvert.
TEST_F(SettingsSheetTest, ClickingTheConversionBoxTwiceSetsTheCautionAndKeepsConversion) {
    ASSERT_TRUE(Open(kPlain));
    HWND movie = Page(1);
    SendClick(GetDlgItem(movie, IDC_QB_MOVIE_CONVERT));
    EXPECT_FALSE(Checked(movie, IDC_QB_MOVIE_CONVERT));
    EXPECT_FALSE(Enabled(movie, IDC_QB_MOVIE_SIZE_0));
    EXPECT_FALSE(Enabled(movie, IDC_QB_MOVIE_SIZE_1_NOTE));
    EXPECT_EQ(Setting(L"MovieConvertCaution"), 1u);
    ASSERT_TRUE(WriteSettingDword(L"MovieConvertCaution", 0));
    SendClick(GetDlgItem(movie, IDC_QB_MOVIE_CONVERT));
    EXPECT_TRUE(Checked(movie, IDC_QB_MOVIE_CONVERT));
    EXPECT_TRUE(Enabled(movie, IDC_QB_MOVIE_SIZE_0));
    // Each click stores it, even though the box ends as it was.
    EXPECT_EQ(Setting(L"MovieConvertCaution"), 1u);
    EXPECT_EQ(PressAndWait(PSBTN_CANCEL), IDCANCEL);
    EXPECT_EQ(Setting(L"MovieConvertCaution"), 1u);
    EXPECT_FALSE(HasSetting(L"MovieConvert"));
}

// These options give four tabs and hide the cover-art controls and About, yet OK still writes back
// the stored GNCoverArt of 0.
TEST_F(SettingsSheetTest, WithoutCarAudioThereAreFourTabsAndNoCoverArt) {
    ASSERT_TRUE(WriteSettingDword(L"GNCoverArt", 0));
    ASSERT_TRUE(Open(CQBSettingPropertySheet::Options{true, false, false}));
    EXPECT_EQ(TabCount(), 4);
    HWND general = Page(0);
    for (int control : {IDC_QB_COVER_ART_GROUP, IDC_QB_COVER_ART_ON, IDC_QB_COVER_ART_OFF, IDC_QB_COVER_ART_NOTE,
                        IDC_QB_ABOUT}) {
        EXPECT_FALSE(Visible(general, control)) << control;
    }
    EXPECT_EQ(PressAndWait(PSBTN_OK), IDOK);
    EXPECT_EQ(Setting(L"GNCoverArt"), 0u);
    // Pages never shown write nothing.
    EXPECT_TRUE(HasSetting(L"AutoExec"));
    EXPECT_FALSE(HasSetting(L"MovieConvert"));
    EXPECT_FALSE(HasSetting(L"AnalysisMode"));
    EXPECT_FALSE(HasSetting(L"AutoUpdate"));
}

// Although 0 is stored, the locked page shows mode 1 checked, disables every mode button and note,
// and captions the group with text 272. OK leaves the stored 0 unchanged.
TEST_F(SettingsSheetTest, LockedAnalysisShowsModeOneDisabledAndWritesNothing) {
    ASSERT_TRUE(WriteSettingDword(L"AnalysisMode", 0));
    ASSERT_TRUE(Open(CQBSettingPropertySheet::Options{false, true, false}));
    HWND analysis = Page(2);
    EXPECT_TRUE(Checked(analysis, IDC_QB_ANALYSIS_MODE_1));
    EXPECT_FALSE(Checked(analysis, IDC_QB_ANALYSIS_MODE_0));
    for (int control : {IDC_QB_ANALYSIS_MODE_0, IDC_QB_ANALYSIS_MODE_1, IDC_QB_ANALYSIS_MODE_2,
                        IDC_QB_ANALYSIS_NOTE_0, IDC_QB_ANALYSIS_NOTE_1, IDC_QB_ANALYSIS_NOTE_2}) {
        EXPECT_FALSE(Enabled(analysis, control)) << control;
    }
    std::wstring locked;
    CUiLanguageModule::LoadText(TestLanguageModule(), 272, locked);
    EXPECT_EQ(WindowText(GetDlgItem(analysis, IDC_QB_ANALYSIS_GROUP)), locked);
    EXPECT_TRUE(Photograph(sheet_, L"settings_analysis_locked_English"));
    EXPECT_EQ(PressAndWait(PSBTN_OK), IDOK);
    EXPECT_EQ(Setting(L"AnalysisMode"), 0u);
}

// A stored value that matches no button leaves its whole group unchecked, and OK then writes the
// group's highest value. So 7 becomes size 1, while 3 and 0xFFFFFFFF both become 2.
TEST_F(SettingsSheetTest, OutOfRangeValuesShowNoButtonAndAnUncheckedGroupWritesItsHighestValue) {
    ASSERT_TRUE(WriteSettingDword(L"MovieConvertSize", 7));
    ASSERT_TRUE(WriteSettingDword(L"AnalysisMode", 3));
    ASSERT_TRUE(WriteSettingDword(L"AutoUpdatemode", 0xFFFFFFFF));
    ASSERT_TRUE(Open(kPlain));
    HWND movie = Page(1);
    EXPECT_FALSE(Checked(movie, IDC_QB_MOVIE_SIZE_0));
    EXPECT_FALSE(Checked(movie, IDC_QB_MOVIE_SIZE_1));
    HWND analysis = Page(2);
    EXPECT_FALSE(Checked(analysis, IDC_QB_ANALYSIS_MODE_2));
    HWND update = Page(3);
    EXPECT_FALSE(Checked(update, IDC_QB_UPDATE_MODE_0));
    EXPECT_EQ(PressAndWait(PSBTN_OK), IDOK);
    EXPECT_EQ(Setting(L"MovieConvertSize"), 1u);
    EXPECT_EQ(Setting(L"AnalysisMode"), 2u);
    EXPECT_EQ(Setting(L"AutoUpdatemode"), 2u);
}

// Every page is shown and one control is changed, yet Cancel leaves every setting missing,
// MovieConvertCaution included.
TEST_F(SettingsSheetTest, CancelWritesNothing) {
    ASSERT_TRUE(Open(kCarAudio));
    SetCheck(Page(0), IDC_QB_AUTO_EXEC, true);
    Page(1);
    Page(2);
    Page(3);
    EXPECT_EQ(PressAndWait(PSBTN_CANCEL), IDCANCEL);
    for (const wchar_t* name : {L"AutoExec", L"GNCoverArt", L"MovieConvert", L"MovieConvertSize", L"AnalysisMode",
                                L"AutoUpdate", L"AutoUpdatemode", L"MovieConvertCaution"}) {
        EXPECT_FALSE(HasSetting(name)) << name;
    }
}

// First round: LaunchSetup fails, so answering OK to the question calls it once and the sheet
// stays. Second round: Cancel on the question does not call it, and OK with a LaunchSetup that
// succeeds ends DoModal with 5 and writes no AutoExec.
TEST_F(SettingsSheetTest, RefreshEndsTheSheetWithFiveOnceTheWizardStarts) {
    ASSERT_TRUE(Open(kCarAudio));
    HWND refresh = Page(4);
    actions_.setupStarts_succeed = false;
    // The click is posted, so the test thread stays free to find and answer the modal question the
    // button opens.
    ASSERT_TRUE(PostClick(GetDlgItem(refresh, IDC_QB_REFRESH_START)));
    HWND question = WaitForOwnedDialog(ui_.ThreadId(), kWaitMs);
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(Photograph(question, L"settings_refresh_question_English"));
    SendClick(GetDlgItem(question, IDOK));
    ASSERT_TRUE(WaitUntil([this] { return actions_.setupStarts == 1; }, kWaitMs));
    // The wizard did not start: the sheet stays.
    EXPECT_TRUE(IsWindow(sheet_));

    // A final count of 2 shows that the Cancel answer below did not call LaunchSetup.
    actions_.setupStarts_succeed = true;
    ASSERT_TRUE(PostClick(GetDlgItem(refresh, IDC_QB_REFRESH_START)));
    question = WaitForOwnedDialog(ui_.ThreadId(), kWaitMs);
    ASSERT_NE(question, nullptr);
    SendClick(GetDlgItem(question, IDCANCEL));
    ASSERT_TRUE(PostClick(GetDlgItem(refresh, IDC_QB_REFRESH_START)));
    question = WaitForOwnedDialog(ui_.ThreadId(), kWaitMs);
    ASSERT_NE(question, nullptr);
    SendClick(GetDlgItem(question, IDOK));
    ASSERT_TRUE(ui_.Join(kWaitMs));
    EXPECT_EQ(actions_.setupStarts, 2);
    EXPECT_EQ(result_, 5);
    EXPECT_FALSE(HasSetting(L"AutoExec"));
}

// The About button only calls ShowAbout on the fake, which counts the call.
TEST_F(SettingsSheetTest, AboutButtonAsksForTheAboutBox) {
    ASSERT_TRUE(Open(kPlain));
    SendClick(GetDlgItem(Page(0), IDC_QB_ABOUT));
    EXPECT_EQ(actions_.aboutShown, 1);
}

class SettingsSheetPicturesTest : public SettingsSheetTest, public ::testing::WithParamInterface<LANGID> {};

// Every page in every language of the module: photographed, and each text fits its control.
TEST_P(SettingsSheetPicturesTest, EveryPageIsPhotographedAndEveryTextFits) {
    // The sheet opens in the tested language; names follows the tab order used by Page.
    ASSERT_TRUE(Open(kCarAudio, GetParam()));
    const wchar_t* names[] = {L"general", L"video", L"analysis", L"update", L"refresh"};
    for (int tab = 0; tab < 5; ++tab) {
        Page(tab);
        EXPECT_TRUE(Photograph(sheet_, std::wstring(L"settings_") + names[tab] + L"_" + LanguageName(GetParam())))
            << tab;
    }
    // Every page has been shown, so each one's controls are there, beside the sheet's own buttons.
    for (const std::wstring& misfit : TextsThatDoNotFit(sheet_)) ADD_FAILURE() << misfit;
    std::wstring generalTab;
    // Text 246 is loaded in the tested language, then the default is restored, in the same way as
    // Caption.
    UseLanguage(GetParam());
    CUiLanguageModule::LoadText(TestLanguageModule(), 246, generalTab);
    UseLanguage(0x0409);
    HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETTABCONTROL, 0, 0));
    wchar_t text[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    // cchTextMax matches the 64-character buffer, so a longer label is cut short and fails the
    // comparison instead of overrunning the buffer.
    item.cchTextMax = 64;
    // The tab control lives in the sheet's thread; the text is copied across by the system.
    ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(std::wstring(text), generalTab);
}

// One instance for each language in kPictureLanguages, each opening its own sheet.
INSTANTIATE_TEST_SUITE_P(Languages, SettingsSheetPicturesTest, ::testing::ValuesIn(kPictureLanguages));
