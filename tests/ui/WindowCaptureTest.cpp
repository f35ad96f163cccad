/*
 * Checks CWindowCapture against windows whose look is known: plain popups filled by a stock brush,
 * the same popup with a push button, and with a label subclassed to paint nothing. Each test
 * creates its window on the test's own thread, captures it, checks size, blankness, colour counts,
 * pixels or the saved file, then destroys it.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/support/WindowCapture.h"

namespace {

// A visible popup of one plain colour and nothing on it: what a window that failed to paint
// its contents looks like.
HWND CreatePlainWindow(int stockBrush) {
    static const wchar_t* const kClass = L"QbPlainCaptureWindow";
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(stockBrush));
    // A class name keeps the brush of its first registration, since registering the same name
    // again fails; black gets a name of its own, and any brush other than black shares kClass with
    // white.
    windowClass.lpszClassName = stockBrush == BLACK_BRUSH ? L"QbPlainCaptureBlack" : kClass;
    RegisterClassW(&windowClass);
    HWND hwnd = CreateWindowW(windowClass.lpszClassName, L"Plain", WS_POPUP | WS_VISIBLE, 50, 50, 120, 80, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    // Paints the class background now, before the caller captures, since no message loop runs on
    // this thread.
    UpdateWindow(hwnd);
    return hwnd;
}

}  // namespace

TEST(WindowCaptureTest, AnEmptyOrBlackWindowLooksBlank) {
    for (int brush : {WHITE_BRUSH, BLACK_BRUSH}) {
        SCOPED_TRACE(brush);
        HWND hwnd = CreatePlainWindow(brush);
        ASSERT_NE(hwnd, nullptr);
        CWindowCapture capture;
        ASSERT_TRUE(capture.Capture(hwnd));
        // A WS_POPUP has no frame, so the capture is the 120 by 80 given at creation.
        EXPECT_EQ(capture.Width(), 120);
        EXPECT_EQ(capture.Height(), 80);
        EXPECT_TRUE(capture.LooksBlank());
        EXPECT_EQ(capture.DistinctColours(), 1u);
        DestroyWindow(hwnd);
    }
}

TEST(WindowCaptureTest, AWindowWithAControlDoesNotLookBlankAndSavesAsPng) {
    HWND hwnd = CreatePlainWindow(WHITE_BRUSH);
    ASSERT_NE(hwnd, nullptr);
    CreateWindowW(L"BUTTON", L"Press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 30, hwnd, nullptr,
                  GetModuleHandleW(nullptr), nullptr);
    CWindowCapture capture;
    ASSERT_TRUE(capture.Capture(hwnd));
    EXPECT_FALSE(capture.LooksBlank());
    // (110, 70) lies right of and below the button's 10..90 by 10..40, so it shows the white class
    // background.
    EXPECT_EQ(capture.Pixel(110, 70), 0xFFFFFFu);
    EXPECT_NE(capture.Pixel(10, 10), capture.Pixel(50, 25));
    const std::wstring path = ScreenshotPath(L"ui_capture_button");
    ASSERT_TRUE(capture.SavePng(path));
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes));
    // More than 100 bytes shows that an image was written, not just an empty file.
    EXPECT_GT(attributes.nFileSizeLow, 100u);
    DestroyWindow(hwnd);
}

TEST(WindowCaptureTest, NothingIsCapturedOfAMissingWindow) {
    CWindowCapture capture;
    EXPECT_FALSE(capture.Capture(nullptr));
    // A failed capture holds nothing, which counts as blank, and leaves nothing to save.
    EXPECT_TRUE(capture.LooksBlank());
    EXPECT_FALSE(capture.SavePng(ScreenshotPath(L"ui_capture_missing")));
}

namespace {

// A label that keeps its text but paints nothing: a message box whose text the picture lacks.
LRESULT CALLBACK SilentLabelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        return 0;
    }
    // Every message but WM_PAINT goes to the label's own procedure, so the label keeps its text
    // and behaviour.
    auto original = reinterpret_cast<WNDPROC>(GetPropW(hwnd, L"QbOriginalProc"));
    return CallWindowProcW(original, hwnd, message, wParam, lParam);
}

}  // namespace

TEST(WindowCaptureTest, ALabelOrButtonWhoseTextIsNotDrawnLooksBlank) {
    for (bool drawn : {true, false}) {
        SCOPED_TRACE(drawn ? "drawn" : "not drawn");
        HWND hwnd = CreatePlainWindow(WHITE_BRUSH);
        ASSERT_NE(hwnd, nullptr);
        CreateWindowW(L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 60, 45, 50, 25, hwnd, nullptr,
                      GetModuleHandleW(nullptr), nullptr);
        HWND label = CreateWindowW(L"STATIC", L"The player is full.", WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, 100,
                                   16, hwnd, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!drawn) {
            SetPropW(label, L"QbOriginalProc", reinterpret_cast<HANDLE>(GetWindowLongPtrW(label, GWLP_WNDPROC)));
            SetWindowLongPtrW(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SilentLabelProc));
        }
        CWindowCapture capture;
        ASSERT_TRUE(capture.Capture(hwnd));
        // Both cases keep the button's colours, so only the label's text separates the two
        // LooksBlank answers.
        EXPECT_GT(capture.DistinctColours(1), 1u);
        EXPECT_EQ(!drawn, capture.LooksBlank());
        if (!drawn) {
            // The original procedure goes back, and its property is removed, before the window is
            // destroyed.
            SetWindowLongPtrW(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GetPropW(label, L"QbOriginalProc")));
            RemovePropW(label, L"QbOriginalProc");
        }
        DestroyWindow(hwnd);
    }
}
