#pragma once
// The wizard's only window. It holds the single-instance mutexes, the string module, the fifteen
// screens and the setup manager. Screens and worker threads never drive it directly: they queue a
// record through ISetupListener, and the frame handles one record per posted notification on the
// user-interface thread. The calls into the player (the snapshot at the start, the checks at each
// device change, the registration toggle, the look for songs before a refresh) run on the frame's
// device worker, whose results come back as records too: a player that holds a call never holds
// the window.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "library/content/ThreadSafeQueue.h"
#include "library/util/CoalescedWorker.h"
#include "platform/ui/UiFrameWnd.h"
#include "setup/wizard/ISetupFrame.h"
#include "setup/wizard/ISetupListener.h"
#include "setup/wizard/ISetupManager.h"
#include "setup/wizard/ISetupScreens.h"
#include "setup/wizard/SetupCodes.h"
#include "setup/wizard/SetupFrameState.h"
#include "setup/wizard/SetupMessages.h"

class CMainFrame : public CUiFrameWnd, public ISetupListener, public ISetupFrame {
public:
    // What the frame is built from; the program's own values unless a test gives others.
    struct Parts {
        ISetupScreens* screens = nullptr;
        // Makes the setup manager; null when it cannot be allocated.
        std::function<std::unique_ptr<ISetupManager>(ISetupListener&)> createManager;
        // The string module; the program folder + "Resources\HalvixSetupResource.dll" when empty.
        std::wstring stringModulePath;
        std::wstring ownMutexName = L"HalvixSetup.exe";
        // The main program's single-instance mutex.
        std::wstring mainProgramMutexName = L"Quillbay";
        // Caption of the frame's message boxes.
        std::wstring appName = L"HalvixSetup";
        // Shows a start-up failure; a message box on the frame unless set.
        std::function<void(HWND frame, const std::wstring& text)> reportError;
    };

    static const wchar_t kClassName[];
    // The name of the registered message the frame posts to itself for each queued record.
    static const wchar_t kInternalMessageName[];
    // Queued records are announced with this wParam.
    static constexpr WPARAM kQueuedMessage = 1;

    // Registers the window class and creates the (hidden) window; a failure of either is shown
    // and construction goes on, with Hwnd() null after a failed creation.
    explicit CMainFrame(const Parts& parts);
    // Deletes the manager the window's end stopped: destroy the frame only once no work that end
    // left behind can reach it or the manager (EndAtExit).
    ~CMainFrame() override;

    // The program's exit, once the window has ended. Asks the record of work left behind once:
    // with nothing left, destroys the frame and its manager and returns false; otherwise lets go
    // of both undestroyed and returns true, and the process must end without destroying what
    // that work may reach.
    static bool EndAtExit(std::unique_ptr<CMainFrame> frame);

    // The frame's start-up: mutexes, string module, screens, then the manager. False only when
    // the string module or a screen cannot be created.
    bool SetupScreens(bool checkMainProgram);

    // ISetupListener: callable from any thread.
    void OnThreadEvent(int type, int param1, int param2) override;
    void OnUIEvent(CUiControl* control1, CUiControl* control2, unsigned screen, int event, int error) override;
    void OnProcEvent(int value, int value2, int kind, int subtype, const wchar_t* text, int error) override;

    // ISetupFrame
    CUiWnd* ShowScreen(unsigned screen) override;
    unsigned CurrentScreen() const override { return current_; }
    ISetupListener& Listener() override { return *this; }
    ISetupManager* Manager() override { return manager_.get(); }
    SetupFrameState& State() override { return state_; }
    HMODULE StringModule() const override { return stringModule_; }
    HWND FrameWindow() const override { return Hwnd(); }
    void CloseFrame() override { DestroyWindow(); }
    bool StartRegistrationToggle(unsigned screen) override;
    bool StartSongsLook(unsigned screen) override;

    // Pops one queued record and dispatches it; nothing when the queue is empty.
    void OnQueuedMessage();
    bool IsWaitingForDevice() const { return waiting_; }
    bool IsDeviceTaken() const { return deviceTaken_; }
    // Device work asked for whose result has not been applied yet.
    bool IsDeviceWorkPending() const { return deviceWorkApplied_ < deviceWorkAsked_; }
    CUiWnd* Screen(unsigned screen) const { return screen < SetupScreen::kCount ? screens_[screen].get() : nullptr; }

    const CUiMessageMap& GetMessageMap() const override;

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& create) override;

private:
    int OnCreate(CREATESTRUCTW* create);
    void OnDestroy();
    void OnSize();
    LRESULT OnInternalMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnDeviceChange(WPARAM event, LPARAM data);

    // What a run of the device worker does, each at most once and in this order.
    enum DeviceWork : uint32_t { kSnapshotPlayers = 1, kToggleRegistration = 2, kLookForSongs = 4, kCheckPlayers = 8 };
    bool RequestDeviceWork(uint32_t work);
    // A toggle or a look for songs, asked on a screen: one at a time.
    bool StartScreenWork(unsigned screen, DeviceWork work);
    // On the device worker's thread.
    void RunDeviceWork(uint32_t answered, uint32_t work);
    void OnDeviceWorkDone(const DeviceWorkResult& result);
    void OnDeviceChanged();
    void ApplyArrival(const DeviceWorkResult& result);
    void StopRefresh();
    void LayOutScreen(CUiWnd* screen);
    void ShowError(const wchar_t* text);
    void Queue(CThreadMessage* message);
    std::wstring LoadResString(UINT id) const;

    Parts parts_;
    CThreadSafeQueue<CThreadMessage> queue_;
    std::unique_ptr<CUiWnd> screens_[SetupScreen::kCount];
    unsigned current_ = SetupScreen::kInit;
    std::unique_ptr<ISetupManager> manager_;
    // The manager the device worker calls: set before its first request and never changed, so a
    // run left behind by the window's end still finds it (the stopped manager stays with the frame).
    ISetupManager* deviceManager_ = nullptr;
    CCoalescedWorker deviceWork_;
    // The manager once the window's end has stopped it: work that stop left behind may still reach it.
    std::unique_ptr<ISetupManager> stoppedManager_;
    uint32_t deviceWorkAsked_ = 0;
    uint32_t deviceWorkApplied_ = 0;
    // The device worker's own: a player was taken, so a device change asks whether it is still there.
    bool workerTookPlayer_ = false;
    // A toggle or a look for songs is under way, asked on that screen.
    bool screenWorkUnderWay_ = false;
    unsigned screenWorkScreen_ = 0;
    bool waiting_ = false;
    bool deviceTaken_ = false;
    SetupFrameState state_;
    HANDLE ownMutex_ = nullptr;
    HANDLE mainProgramMutex_ = nullptr;
    HMODULE stringModule_ = nullptr;
};
