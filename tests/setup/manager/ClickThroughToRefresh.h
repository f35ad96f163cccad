#pragma once
// The wizard's road, through its screens' own buttons, from the confirmation of a player's
// registration to the start of its refresh (without the artwork lookup).

#include <windows.h>

#include <gtest/gtest.h>

#include <utility>

#include "setup/frame/MainFrame.h"
#include "setup/screens/ScreenResources.h"
#include "setup/wizard/SetupCodes.h"
#include "tests/support/WindowDriver.h"

// Clicks each screen's button in turn and waits, at most waitMs, until the next screen shows. The
// last click starts the refresh.
inline void ClickThroughToRefresh(CMainFrame& frame, DWORD waitMs) {
    const std::pair<unsigned, int> clicks[] = {
        {SetupScreen::kRegConfirm, 0},     {SetupScreen::kUserConfirm, 0},    {SetupScreen::kRegComplete, 0},
        {SetupScreen::kRefreshConfirm, 0}, {SetupScreen::kArtworkConfirm, 1},
    };
    for (const auto& [screen, slot] : clicks) {
        SCOPED_TRACE(screen);
        ASSERT_EQ(screen, frame.CurrentScreen());
        ASSERT_TRUE(PostClick(GetDlgItem(frame.Screen(screen)->Hwnd(), IDC_SCREEN_BUTTON1 + slot)));
        ASSERT_TRUE(PumpMessagesUntil([&] { return frame.CurrentScreen() != screen; }, waitMs));
    }
}
