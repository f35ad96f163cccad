#include <gtest/gtest.h>

#include "tests/installer/InstallerTestSupport.h"

namespace {

HWND WaitForDetectorWindow(DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    HWND window = nullptr;
    while (!(window = FindWindowW(nullptr, L"QuillbayDetector")) && GetTickCount() - start < timeoutMs) Sleep(20);
    return window;
}

}  // namespace

TEST(DetectorProgramTest, CloseWithoutARunningDetectorEndsAtOnce) {
    CInstallerRun run(L"QuillbayDetector.exe", L"Quillbay.exe");
    ASSERT_TRUE(run.IsValid());
    EXPECT_EQ(0u, run.Run(L"-close"));
    EXPECT_EQ(nullptr, FindWindowW(nullptr, L"QuillbayDetector"));
}

TEST(DetectorProgramTest, OneInstanceRunsHiddenAndCloseEndsIt) {
    CInstallerRun run(L"QuillbayDetector.exe", L"Quillbay.exe");
    ASSERT_TRUE(run.IsValid());
    HANDLE first = run.Start(L"");
    ASSERT_NE(nullptr, first);
    HWND window = WaitForDetectorWindow(15000);
    ASSERT_NE(nullptr, window);
    EXPECT_FALSE(IsWindowVisible(window));
    // A second start ends at once and leaves the first running.
    EXPECT_EQ(0u, run.Run(L""));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(first, 200));
    // Without automatic start a device change starts nothing.
    SendMessageW(window, WM_DEVICECHANGE, 7, 0);
    EXPECT_EQ(L"", run.Recorded(1500));
    EXPECT_EQ(0u, run.Run(L"-close"));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(first, 10000));
    CloseHandle(first);
}

TEST(DetectorProgramTest, CloseEndsWhileTheRunningDetectorIsBusyAndItClosesAfterwards) {
    CInstallerRun run(L"QuillbayDetector.exe", L"Quillbay.exe");
    ASSERT_TRUE(run.IsValid());
    HANDLE first = run.Start(L"");
    ASSERT_NE(nullptr, first);
    HWND window = WaitForDetectorWindow(15000);
    ASSERT_NE(nullptr, window);
    // The running detector's window thread is held, as in a long device check.
    HANDLE windowThread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetWindowThreadProcessId(window, nullptr));
    ASSERT_NE(nullptr, windowThread);
    ASSERT_NE(static_cast<DWORD>(-1), SuspendThread(windowThread));
    HANDLE closer = run.Start(L"-close");
    ASSERT_NE(nullptr, closer);
    // A hang catcher, not a speed check: "-close" does not wait for the check to end.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(closer, 60000));
    ResumeThread(windowThread);
    CloseHandle(windowThread);
    // The close was still delivered.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(first, 30000));
    if (WaitForSingleObject(closer, 0) != WAIT_OBJECT_0) TerminateProcess(closer, 1);
    CloseHandle(closer);
    if (WaitForSingleObject(first, 0) != WAIT_OBJECT_0) TerminateProcess(first, 1);
    CloseHandle(first);
}
