#pragma once
// A main window for the coordinator's tests: a hidden message window on the creating thread that
// answers the coordinator's messages, and a record of every call the coordinator made.

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "app/coordinator/MainFrameView.h"

class CQBCommonManager;
#include "library/util/ScopedWin.h"

class CRecordingFrame : public IMainFrameView {
public:
    CRecordingFrame();
    ~CRecordingFrame();
    // The coordinator whose messages this window answers as the program's window does: its device
    // check's result and its run's asks.
    void SetCoordinator(CQBCommonManager* coordinator) { coordinator_ = coordinator; }

    HWND Window() override { Touch(); return window_; }
    int32_t GetState() override { Touch(); return state; }
    HANDLE StopEvent() override { Touch(); return stopEvent_; }
    HANDLE RunEvent() override { Touch(); return runEvent_; }
    // The window leaves its controls alone on an idle switch while a stop is pending.
    void UpdateProgress(int32_t value) override {
        Touch();
        const bool stopPending = WaitForSingleObject(stopEvent_, 0) == WAIT_OBJECT_0;
        Record(L"progress " + std::to_wstring(value) + (stopPending ? L", stop pending" : L""));
    }
    void ResetProgress(bool withError) override { Touch(); Record(withError ? L"reset progress, error" : L"reset progress"); }
    void RefreshProgressChild() override { Touch(); }
    void SetBusyFlags(int32_t busy) override { Touch(); Record(L"busy " + std::to_wstring(busy)); }
    void SetDoneCount(int32_t done) override { Touch(); Record(L"done " + std::to_wstring(done)); }
    void AddDoneCount() override { Touch(); Record(L"add done"); }
    void SetAcceptedCount(int32_t accepted) override { Touch(); Record(L"accepted " + std::to_wstring(accepted)); }
    void RefreshStatusText(uint64_t) override { Touch(); }
    void SetTransferProgress(uint32_t done, uint32_t total) override {
        Touch();
        Record(L"bytes " + std::to_wstring(done) + L"/" + std::to_wstring(total));
    }
    void SetConversionText(const std::wstring&, int32_t) override { Touch(); }
    void SetAnalysisText(bool) override { Touch(); }
    void StartLookupTimer() override { Touch(); Record(L"lookup timer"); }
    void SetLookupText(const std::wstring&) override { Touch(); Record(L"lookup text"); }
    void ClearStageText() override { Touch(); }
    void UpdateFreeSpace(const FreeSpace&) override { Touch(); }
    void SetAnalysisMode(bool on) override { Touch(); Record(on ? L"analysis on" : L"analysis off"); }
    void ShowDevice(const DeviceView& device) override {
        Touch();
        Record(L"show device");
        shownModelId = device.modelId;
        shownIconSize = device.iconSize;
    }
    void ClearDevice() override { Touch(); Record(L"clear device"); }
    void SetUIMode(int) override { Touch(); }
    std::wstring LanguageCode() override { Touch(); return L"ENU"; }
    void ShowCarAudioControl() override { Touch(); }
    void SetCarAudioFlag(bool) override { Touch(); }
    void LayoutPanels(const bool*) override { Touch(); Record(L"layout"); }
    int32_t GetFrameLayout(const std::wstring&, int32_t*, int32_t*) override { Touch(); return 0; }

    std::vector<std::wstring> Calls();
    void ClearCalls();
    // How often the coordinator reached the window at all, by any of its members.
    long Touches() const { return touches_; }
    // What the last ShowDevice gave, read on the thread that made the device check.
    std::wstring shownModelId;
    unsigned shownIconSize = 0;
    // The coordinator's window messages: message, wParam and lParam.
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Message> Messages();
    int32_t state = 0;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Record(const std::wstring& call);
    void Touch() { ++touches_; }

    HWND window_ = nullptr;
    CQBCommonManager* coordinator_ = nullptr;
    HANDLE stopEvent_;
    HANDLE runEvent_;
    CCriticalSection lock_;
    std::atomic<long> touches_{0};
    std::vector<std::wstring> calls_;
    std::vector<Message> messages_;
};
