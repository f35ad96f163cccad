/*
 * Runs the movie-conversion caution dialog and the log dialog as modal windows on a UI thread of
 * their own, while the test thread clicks their buttons and reads their controls. ModalRun starts
 * a dialog, finds its #32770 window by title, clicks a button and joins the thread. The caution
 * tests check the MovieConvert and MovieConvertCaution values each answer leaves in the scratch
 * registry, and which texts come from the language module. The log tests check the report text and
 * where the edit box and OK button sit after a resize.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "app/dialogs/DialogResources.h"
#include "app/dialogs/QBLogDlg.h"
#include "app/dialogs/QBMovieConvertCautionDlg.h"
#include "library/util/Settings.h"
#include "platform/ui/UiLanguageModule.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/support/ControlTextFit.h"
#include "tests/support/UiTestThread.h"
#include "tests/support/WindowDriver.h"

namespace {

// Upper bound in milliseconds for each wait on the UI thread, both when finding its window and
// when joining it.
const DWORD kWaitMs = 30000;

// Runs one modal dialog on a thread of its own and finds its window by title.
class ModalRun {
public:
    // A dialog still open after an early ASSERT return gets IDCANCEL posted, so the join has a
    // chance to finish before the timeout.
    ~ModalRun() {
        if (IsWindow(window)) PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        ui_.Join(kWaitMs);
    }

    // The lambda holds the dialog by reference. Each test declares its dialog before its ModalRun,
    // so the ModalRun, and with it the join, is destroyed first.
    bool Start(CUiDialog& dialog, const std::wstring& title, LANGID language = 0x0409) {
        if (!ui_.Start([this, &dialog, language] {
                // The language is set on the dialog's own thread, before DoModal creates the
                // window.
                UseLanguage(language);
                result = dialog.DoModal(nullptr);
            })) {
            return false;
        }
        // Matching on the thread id as well as the system dialog class and title keeps another
        // thread's window with the same caption from being taken.
        window = WaitForThreadWindow(ui_.ThreadId(), L"#32770", title, kWaitMs);
        return window != nullptr;
    }
    // The click ends the modal loop; after a successful join, result holds DoModal's return value.
    bool Finish(int button) {
        SendClick(GetDlgItem(window, button));
        return ui_.Join(kWaitMs);
    }
    bool Join() { return ui_.Join(kWaitMs); }

    HWND window = nullptr;
    // -2 matches none of the button ids compared against, so a dialog that never returned cannot
    // pass as IDOK or IDCANCEL.
    INT_PTR result = -2;

private:
    CUiTestThread ui_;
};

// Each case has a scratch registry of its own (one at a time: the redirection is process-wide).
class CautionDlgTest : public ::testing::Test {
protected:
    // False means the value is missing from the scratch registry.
    static bool Has(const wchar_t* name, DWORD* value) { return ReadUserSetting(name, value); }
};

}  // namespace

// MovieConvert follows the button, 1 for OK and 0 for Cancel. MovieConvertCaution becomes 1 on OK
// or when the box was ticked; otherwise it stays as before, whether missing or 0.
TEST_F(CautionDlgTest, AnswersDecideConversionAndWhetherTheQuestionComesAgain) {
    const struct {
        const char* what;
        int button;
        bool tick;
        bool cautionBefore;  // "MovieConvertCaution" stored as 0 beforehand
        DWORD convert;
        int caution;  // -1 missing
    } cases[] = {
        {"OK, box unchecked", IDOK, false, false, 1, 1},
        {"OK, box checked", IDOK, true, false, 1, 1},
        {"Cancel, box unchecked", IDCANCEL, false, false, 0, -1},
        {"Cancel, box unchecked, caution stored 0", IDCANCEL, false, true, 0, 0},
        {"Cancel, box checked", IDCANCEL, true, false, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh scratch player for each row, so values written by the previous row cannot
        // satisfy this one.
        CScratchPlayer fresh;
        ASSERT_TRUE(fresh.IsActive());
        // Storing 0 first shows that Cancel with the box unchecked leaves an existing value as it
        // is, rather than removing it.
        if (c.cautionBefore) {
            ASSERT_TRUE(WriteSettingDword(L"MovieConvertCaution", 0));
        }
        CQBMovieConvertCautionDlg dialog(TestLanguageModule());
        ModalRun run;
        ASSERT_TRUE(run.Start(dialog, L"Quillbay"));
        // The box is ticked through a click, so the dialog receives the notification a user's
        // click would send.
        if (c.tick) SendClick(GetDlgItem(run.window, IDC_QB_CAUTION_DONT_ASK));
        ASSERT_TRUE(run.Finish(c.button));
        EXPECT_EQ(run.result, c.button);
        DWORD value = 0;
        ASSERT_TRUE(Has(L"MovieConvert", &value));
        EXPECT_EQ(value, c.convert);
        // In the table, -1 means the value must not exist at all.
        if (c.caution < 0) {
            EXPECT_FALSE(Has(L"MovieConvertCaution", &value));
        } else {
            ASSERT_TRUE(Has(L"MovieConvertCaution", &value));
            EXPECT_EQ(value, static_cast<DWORD>(c.caution));
        }
    }
}

TEST_F(CautionDlgTest, TextsComeFromTheLanguageModuleOrStayAsInTheTemplate) {
    CScratchPlayer player;
    ASSERT_TRUE(player.IsActive());
    CQBMovieConvertCautionDlg withTexts(TestLanguageModule());
    ModalRun run;
    ASSERT_TRUE(run.Start(withTexts, L"Quillbay"));
    std::wstring question;
    // The message must equal the module's text with id 243, loaded here on the test thread.
    ASSERT_TRUE(CUiLanguageModule::LoadText(TestLanguageModule(), 243, question));
    EXPECT_EQ(WindowText(GetDlgItem(run.window, IDC_QB_MESSAGE_TEXT)), question);
    EXPECT_EQ(WindowText(GetDlgItem(run.window, IDOK)), L"Convert");
    ASSERT_TRUE(run.Finish(IDCANCEL));

    // With no language module, the checkbox keeps the caption from the dialog template.
    CQBMovieConvertCautionDlg withoutTexts(nullptr);
    ModalRun bare;
    ASSERT_TRUE(bare.Start(withoutTexts, L"Quillbay"));
    EXPECT_EQ(WindowText(GetDlgItem(bare.window, IDC_QB_CAUTION_DONT_ASK)), L"Do not ask again");
    ASSERT_TRUE(bare.Finish(IDCANCEL));
}

class CautionPicturesTest : public CautionDlgTest, public ::testing::WithParamInterface<LANGID> {};

TEST_P(CautionPicturesTest, TheQuestionIsPhotographedAndEveryTextFits) {
    CScratchPlayer player;
    ASSERT_TRUE(player.IsActive());
    CQBMovieConvertCautionDlg dialog(TestLanguageModule());
    ModalRun run;
    ASSERT_TRUE(run.Start(dialog, L"Quillbay", GetParam()));
    // One failure is added per text that does not fit, so every misfit is listed, not just the
    // first.
    EXPECT_TRUE(Photograph(run.window, std::wstring(L"caution_") + LanguageName(GetParam())));
    for (const std::wstring& misfit : TextsThatDoNotFit(run.window)) ADD_FAILURE() << misfit;
    ASSERT_TRUE(run.Finish(IDCANCEL));
}

// One instance for each language in kPictureLanguages.
INSTANTIATE_TEST_SUITE_P(Languages, CautionPicturesTest, ::testing::ValuesIn(kPictureLanguages));

// After a resize to 640x480, the edit box keeps a 10-pixel margin on the left, top and right and
// leaves 55 pixels below. OK is 80 pixels wide, ends 10 pixels from the right edge and starts 35
// pixels above the bottom of the client area.
TEST(LogDlgTest, ShowsTheReportAndFollowsTheSize) {
    // CRLF line breaks, an empty line and a non-ASCII character check that SetText reaches the
    // edit box unchanged.
    const std::wstring report =
        L"[Transfer]\r\nCopied: 12 songs\r\nSkipped: 1 song (file not found)\r\n\r\n[Conversion]\r\n"
        L"Vid\x00e9os converties: 2 videos\r\n";
    CQBLogDlg dialog;
    dialog.SetText(report);
    ModalRun run;
    ASSERT_TRUE(run.Start(dialog, L"Log"));
    HWND edit = GetDlgItem(run.window, IDC_QB_LOG_TEXT);
    EXPECT_EQ(WindowText(edit), report);
    SetWindowPos(run.window, nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER);
    RECT client{};
    GetClientRect(run.window, &client);
    RECT editRect{};
    GetWindowRect(edit, &editRect);
    // A null source makes MapWindowPoints convert both screen corners into the dialog's client
    // coordinates, the frame the expected offsets use.
    MapWindowPoints(nullptr, run.window, reinterpret_cast<POINT*>(&editRect), 2);
    EXPECT_EQ(editRect.left, 10);
    EXPECT_EQ(editRect.top, 10);
    EXPECT_EQ(editRect.right - editRect.left, client.right - 20);
    EXPECT_EQ(editRect.bottom - editRect.top, client.bottom - 55);
    RECT ok{};
    GetWindowRect(GetDlgItem(run.window, IDOK), &ok);
    MapWindowPoints(nullptr, run.window, reinterpret_cast<POINT*>(&ok), 2);
    EXPECT_EQ(ok.left, client.right - 90);
    EXPECT_EQ(ok.top, client.bottom - 35);
    EXPECT_EQ(ok.right - ok.left, 80);
    EXPECT_TRUE(Photograph(run.window, L"log_English"));
    ASSERT_TRUE(run.Finish(IDOK));
    EXPECT_EQ(run.result, IDOK);
}

// Without SetText, the edit box shows no text at all.
TEST(LogDlgTest, AnEmptyReportGivesAnEmptyBox) {
    CQBLogDlg dialog;
    ModalRun run;
    ASSERT_TRUE(run.Start(dialog, L"Log"));
    EXPECT_EQ(WindowText(GetDlgItem(run.window, IDC_QB_LOG_TEXT)), L"");
    ASSERT_TRUE(run.Finish(IDOK));
}
