#pragma once
// What the coordinator's whole-run tests share: a coordinator over two given controllers, the
// songs of a run and the runs a script would make through automation, and the waits on them.

#include <memory>
#include <string>
#include <vector>

#include "tests/app/coordinator/CoordinatorTestSupport.h"

// Every file below the folder, by path relative to it.
void ListFiles(const std::wstring& folder, const std::wstring& prefix, std::vector<std::wstring>* files);

// Answers this thread's messages (the coordinator's workers send the main window theirs) until the
// condition holds or the time is up.
template <typename Condition>
bool PumpUntil(Condition done, DWORD limitMs) {
    const ULONGLONG deadline = GetTickCount64() + limitMs;
    while (!done()) {
        if (GetTickCount64() >= deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    return true;
}

// Waits for `count` events of the kind while this thread answers its messages.
bool WaitPumping(CRecordingEvents& events, IAutomationEvents::Kind kind, int count, DWORD limitMs);

// Waits until the transfer stage reports a write under way among the progress events after the
// first `seen` ones (a report with bytes written).
bool WaitForTransferWrite(CRecordingEvents& events, size_t seen, DWORD limitMs);

// A player whose capability document puts its songs in the folder ("\MUSIC\").
std::string MusicCapability(const std::string& musicFolder = "\\MUSIC\\");

class CRunDriver {
public:
    // postMessage: how the coordinator reaches its window's thread (the platform's own unless set).
    CRunDriver(CDeviceControllerBase* mtp, CDeviceControllerBase* massStorage, const std::wstring& dataFolder,
               BOOL(WINAPI* postMessage)(HWND, UINT, WPARAM, LPARAM) = nullptr);

    // The songs of the test data, copied as the sources of a run ("run<N>.mp3", N counting on).
    std::vector<std::wstring> Songs(int count);
    // Announces the paths and hands them over one by one, as a script does (kind 14: written even
    // when the player holds the file already).
    void Run(const std::vector<std::wstring>& paths, int32_t kind = 1);
    // Gives the song the other sample's contents, as when the file changed on the computer.
    static bool ChangeSong(const std::wstring& path);

    CScratchFolder sources;
    CRecordingEvents events;
    CRecordingLauncher launcher;
    std::unique_ptr<CQBCommonManager> coordinator;
    int made = 0;
};
