// The parts of start-up that need no second process: the command line, the language choice, the
// program's version text and the About box.

#include <gtest/gtest.h>

#include <vector>

#include "app/main/CAboutDlg.h"
#include "app/main/CQBCommandLineInfo.h"
#include "app/main/FileVersion.h"
#include "app/main/LanguageChoice.h"
#include "app/main/resource.h"
#include "library/util/ModuleFolder.h"
#include "tests/support/UiTestThread.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WindowDriver.h"

namespace {

// Each row's command line goes through ParseCommandLine on a fresh CQBCommandLineInfo. Only the
// exact tokens "-s" and "/s" set m_bStartedByDetector, so "s", "-S" and "-sync" leave it false.
// The flag combines freely with -Embedding and /UnregServer without changing what those set.
TEST(QBCommandLineInfoTest, OnlyTheFlagSMarksAStartByTheDetector) {
    const struct {
        const wchar_t* commandLine;
        bool byDetector;
        bool embedded;
        CUiCommandLineInfo::ShellCommand shellCommand;
    } kCases[] = {
        {L"Quillbay.exe", false, false, CUiCommandLineInfo::ShellCommand::kNone},
        {L"Quillbay.exe -s", true, false, CUiCommandLineInfo::ShellCommand::kNone},
        {L"Quillbay.exe /s", true, false, CUiCommandLineInfo::ShellCommand::kNone},
        {L"Quillbay.exe s", false, false, CUiCommandLineInfo::ShellCommand::kNone},
        {L"Quillbay.exe -S", false, false, CUiCommandLineInfo::ShellCommand::kNone},
        {L"Quillbay.exe -sync", false, false, CUiCommandLineInfo::ShellCommand::kNone},
        {L"Quillbay.exe -Embedding -s", true, true, CUiCommandLineInfo::ShellCommand::kNone},
        {L"Quillbay.exe -RegServer", false, false, CUiCommandLineInfo::ShellCommand::kRegServer},
        {L"Quillbay.exe /UnregServer -s", true, false, CUiCommandLineInfo::ShellCommand::kUnregServer},
    };
    for (const auto& c : kCases) {
        CQBCommandLineInfo info;
        info.ParseCommandLine(c.commandLine);
        // Copies each wide character into a narrow string so gtest can print the command line
        // beside a failure; every case is plain ASCII, so nothing is lost.
        const std::string line(c.commandLine, c.commandLine + wcslen(c.commandLine));
        EXPECT_EQ(c.byDetector, info.m_bStartedByDetector) << line;
        EXPECT_EQ(c.embedded, info.runEmbedded) << line;
        EXPECT_EQ(c.shellCommand, info.shellCommand) << line;
    }
}

// Each LANGID in the table goes straight through ChooseLanguage. 0x0409, 0x040A, 0x0413 and 0x0000
// all get the ENU row, and only the JPN row (0x0411) has carAudioAllowed false.
TEST(LanguageChoiceTest, FolderAndLayoutFollowTheExactUILanguage) {
    const struct {
        LANGID language;
        const wchar_t* folder;
        bool latin;
        bool longCaptions;
        bool carAudio;
    } kCases[] = {
        {0x0409, L"ENU", true, false, true},  {0x040A, L"ENU", true, false, true},
        {0x0C0A, L"ESP", true, true, true},   {0x500A, L"ESP", true, true, true},
        {0x0411, L"JPN", false, false, false}, {0x0412, L"KOR", false, false, true},
        {0x0804, L"CHS", false, false, true}, {0x1404, L"CHT", false, false, true},
        {0x0407, L"DEU", true, false, true},  {0x180C, L"FRA", true, false, true},
        {0x0410, L"ITA", true, false, true},  {0x0416, L"PTB", true, true, true},
        {0x0816, L"PTG", true, true, true},   {0x0419, L"RUS", true, true, true},
        {0x0413, L"ENU", true, false, true},  {0x0000, L"ENU", true, false, true},
    };
    for (const auto& c : kCases) {
        const LanguageChoice choice = ChooseLanguage(c.language);
        EXPECT_EQ(c.folder, choice.folder) << std::hex << c.language;
        EXPECT_EQ(c.latin, choice.latinScript) << std::hex << c.language;
        EXPECT_EQ(c.longCaptions, choice.longCaptions) << std::hex << c.language;
        EXPECT_EQ(c.carAudio, choice.carAudioAllowed) << std::hex << c.language;
    }
}

TEST(FileVersionTest, TheProgramsFileVersionComesFromItsVersionResource) {
    // The expected text is a literal, so it must change whenever the program's version resource
    // does.
    EXPECT_EQ(L"1.2.0.0", GetFileVersionString());
}

TEST(AboutDlgTest, ShowsTheNameAndVersionInTheLanguageModulesTexts) {
    // The language module is loaded from the Resources folder beside this module and stays loaded
    // until the dialog's thread has ended.
    HMODULE languageModule = LoadLibraryW((GetModuleFolder() + L"Resources\\QuillbayResource.dll").c_str());
    ASSERT_NE(nullptr, languageModule);
    CUiTestThread ui;
    // ShowAboutBox runs on its own UI thread so this thread can find the dialog and drive it; that
    // thread ends only once OK closes the box.
    ASSERT_TRUE(ui.Start([languageModule] { ShowAboutBox(languageModule, nullptr); }));
    // "#32770" is the standard dialog window class; the lookup is limited to the UI thread's
    // windows and waits up to 30 s.
    HWND dialog = WaitForThreadWindow(ui.ThreadId(), L"#32770", L"About Quillbay...", 30000);
    ASSERT_NE(nullptr, dialog);
    // Name and version share one control, separated by CR LF.
    EXPECT_EQ(L"Quillbay\r\nVersion 1.2.0.0", WindowText(GetDlgItem(dialog, IDC_ABOUT_NAME_VERSION)));
    CWindowCapture shot;
    ASSERT_TRUE(shot.Capture(dialog));
    // The screenshot is saved before the blank check, so it exists even when that check fails.
    EXPECT_TRUE(shot.SavePng(ScreenshotPath(L"quillbay_about_box")));
    EXPECT_FALSE(shot.LooksBlank());
    ASSERT_TRUE(PostClick(GetDlgItem(dialog, IDOK)));
    EXPECT_TRUE(ui.Join(30000));
    // Freed only after Join, so the dialog no longer uses the module's resources.
    FreeLibrary(languageModule);
}

// The program icon is the window's mark, drawn for each size the shell asks for: a tile in the
// accent colour with rounded corners and a white note on it, not one image scaled.
TEST(ProgramIconTest, IsTheWindowsMarkDrawnAtSixteenThirtyTwoAndFortyEightPixels) {
    HMODULE program = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(IDR_MAINFRAME), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_NE(nullptr, found);
    const BYTE* group = static_cast<const BYTE*>(LockResource(LoadResource(program, found)));
    ASSERT_NE(nullptr, group);
    std::vector<int> sizes;
    // The group header's image count is a little-endian 16-bit value at bytes 4 and 5.
    const int count = group[4] | group[5] << 8;
    // Each 14-byte directory entry starts at offset 6, and its first byte is the width, where 0
    // means 256.
    for (int i = 0; i < count; ++i) sizes.push_back(group[6 + 14 * i] == 0 ? 256 : group[6 + 14 * i]);
    EXPECT_EQ((std::vector<int>{16, 32, 48}), sizes);
    for (int size : {16, 32, 48}) {
        SCOPED_TRACE(size);
        // Asking for an exact size makes LoadImageW pick the matching image from the group rather
        // than scale another one.
        HICON icon = static_cast<HICON>(LoadImageW(program, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, size, size, 0));
        ASSERT_NE(nullptr, icon);
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAPINFO format = {};
        format.bmiHeader.biSize = sizeof(format.bmiHeader);
        format.bmiHeader.biWidth = size;
        // A negative height asks for top-down rows, so at(x, y) counts y from the top edge.
        format.bmiHeader.biHeight = -size;
        format.bmiHeader.biPlanes = 1;
        // At 32 bits per pixel the alpha sits in the top byte, which the corner checks read with
        // >> 24.
        format.bmiHeader.biBitCount = 32;
        std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
        HDC screen = GetDC(nullptr);
        // GetDIBits returns the number of scan lines copied, which is all of them (size) on
        // success.
        EXPECT_EQ(size, GetDIBits(screen, info.hbmColor, 0, size, pixels.data(), &format, DIB_RGB_COLORS));
        ReleaseDC(nullptr, screen);
        // GetIconInfo hands back copies of both bitmaps, and the caller must delete them.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
        auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * size + x]; };
        // Rounded corners: the corner pixel is see-through, the tile's middle edge is not.
        EXPECT_EQ(0u, at(0, 0) >> 24);
        // At 16 px this reads (2, 8), a point on the left edge halfway down, past the rounding.
        EXPECT_EQ(255u, at(size / 8, size / 2) >> 24);
        int white = 0, accent = 0;
        for (uint32_t pixel : pixels) {
            const int r = pixel >> 16 & 255, g = pixel >> 8 & 255, b = pixel & 255;
            white += r > 240 && g > 240 && b > 240;
            // A pixel counts as accent when green exceeds red by more than 60 and blue exceeds red
            // by more than 40.
            accent += g > r + 60 && b > r + 40;
        }
        // At 16 px this needs more than 16 white pixels and, on the next line, more than 128
        // accent pixels out of 256.
        EXPECT_GT(white, size * size / 16);
        EXPECT_GT(accent, size * size / 2);
    }
}

}  // namespace
