/*
 * Tests whether the detector's main frame starts the program after a device-node change. The
 * decision depends on the AutoExec setting, the player's capability document, a Carvell.dat
 * marker, the UI mode, a running setup wizard and bursts of changes. DetectorFrameTest builds a
 * CMainFrame over two CFakeDeviceControllers rooted in scratch folders, with a launch callback
 * that counts starts and a UI-mode reader that returns uiMode_. Each test sends WM_DEVICECHANGE
 * and then pumps messages long enough for the 30 ms settle time to pass. DriveDetectorTest swaps
 * in the real CMSCDeviceController over simulated drive facts. COM is initialised before the frame
 * is created and uninitialised only after it is destroyed.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <dbt.h>
#include <psapi.h>

#include "detector/MainFrame.h"
#include "library/capability/CapabilityNamespace.h"
#include "library/util/Settings.h"
#include "tests/device/DriveTestSupport.h"
#include "tests/installer/InstallerTestSupport.h"
#include "tests/transfer/FakeDeviceController.h"
#include "tests/util/UtilTestSupport.h"

namespace {

// Builds a capability document in the capability namespace. "mp3" puts
// <Audio><Format><Extension>mp3</Extension></Format></Audio> inside PlaybackCapabilities. An empty
// extension leaves PlaybackCapabilities empty, which is the "document without audio formats" case.
std::string Capability(const std::string& audioExtension) {
    const std::string audio =
        audioExtension.empty() ? "" : "<Audio><Format><Extension>" + audioExtension + "</Extension></Format></Audio>";
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Devices xmlns=\"") + QB_CAPABILITY_NAMESPACE_URI +
           "\"><Device><PlaybackCapabilities>" + audio + "</PlaybackCapabilities></Device></Devices>";
}

class DetectorFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(registry_.IsActive());
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // Raw pointers are taken before the unique_ptrs move into args, so tests can still set
        // find results and capability. Moving a unique_ptr does not move the object it points to.
        auto mtp = std::make_unique<CFakeDeviceController>(mtpRoot_.Path() + L"\\");
        auto msc = std::make_unique<CFakeDeviceController>(mscRoot_.Path() + L"\\");
        mtp_ = mtp.get();
        msc_ = msc.get();
        CMainFrame::Args args;
        args.mtp = std::move(mtp);
        args.massStorage = std::move(msc);
        // Each start is counted first; launchAction_, when set, then does a real start.
        args.launch = [this] {
            ++launches_;
            if (launchAction_) launchAction_();
        };
        args.readUIMode = [this] { return uiMode_; };
        args.settleMs = 30;
        frame_ = std::make_unique<CMainFrame>(std::move(args));
        ASSERT_TRUE(frame_->Create());
    }
    // The frame goes first so that it is gone before the COM apartment opened in SetUp closes.
    void TearDown() override {
        frame_.reset();
        CoUninitialize();
    }

    // A mass-storage player (the MTP side finds nothing) with the given capability document.
    void PlugMassStorage(const std::string& capability) {
        // Eight find results are queued on each controller, zeros for MTP and ones for mass
        // storage.
        mtp_->findResults.assign(8, 0);
        msc_->findResults.assign(8, 1);
        msc_->capability = capability;
    }

    // Sends the device-node change and lets the settle time pass.
    void DeviceNodesChanged(int times = 1) {
        // SendMessageW delivers each change synchronously; the single 200 ms pump afterwards
        // covers the whole burst.
        for (int i = 0; i < times; ++i) SendMessageW(frame_->Window(), WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        Pump(200);
    }

    static void Pump(DWORD ms) {
        const DWORD start = GetTickCount();
        MSG message;
        // Unsigned subtraction keeps the elapsed time right even if GetTickCount wraps.
        while (GetTickCount() - start < ms) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
            Sleep(5);
        }
    }

    CScratchRegistry registry_;
    CScratchFolder mtpRoot_, mscRoot_;
    CFakeDeviceController* mtp_ = nullptr;
    CFakeDeviceController* msc_ = nullptr;
    std::unique_ptr<CMainFrame> frame_;
    int uiMode_ = 0;
    int launches_ = 0;
    std::function<void()> launchAction_;
};

}  // namespace

// A missing AutoExec value and a value of 0 both start nothing; only 1 starts the program once.
TEST_F(DetectorFrameTest, AutomaticStartDecidesWhetherAPlayerStartsTheProgram) {
    PlugMassStorage(Capability("mp3"));
    DeviceNodesChanged();
    EXPECT_EQ(0, launches_) << "AutoExec missing";
    ASSERT_TRUE(WriteSettingDword(L"AutoExec", 0));
    DeviceNodesChanged();
    EXPECT_EQ(0, launches_) << "AutoExec 0";
    ASSERT_TRUE(WriteSettingDword(L"AutoExec", 1));
    DeviceNodesChanged();
    EXPECT_EQ(1, launches_);
    EXPECT_EQ(2, frame_->ActiveKind());
    // Other device events are not looked at.
    SendMessageW(frame_->Window(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
    Pump(200);
    EXPECT_EQ(1, launches_);
}

// Goes through a real start of Quillbay.exe beside the detector. The recorded command line must
// end with " -s" and a newline.
TEST_F(DetectorFrameTest, APlayerStartsTheProgramBesideTheDetectorWithTheSyncFlag) {
    CInstallerRun run(L"QuillbayDetector.exe", L"Quillbay.exe");
    ASSERT_TRUE(run.IsValid());
    SetEnvironmentVariableW(L"QB_RECORD_FILE", run.Folder().Join(L"recorded.txt").c_str());
    launchAction_ = [&run] { LaunchMainProgramFrom(run.Folder().Path() + L"\\"); };
    ASSERT_TRUE(WriteSettingDword(L"AutoExec", 1));
    PlugMassStorage(Capability("mp3"));
    DeviceNodesChanged();
    ASSERT_EQ(1, launches_);
    const std::wstring recorded = run.Recorded(15000);
    ASSERT_FALSE(recorded.empty()) << "the program was not started";
    EXPECT_NE(std::wstring::npos, recorded.find(L"Quillbay.exe")) << recorded;
    EXPECT_EQ(L" -s\n", recorded.substr(recorded.size() - 4)) << recorded;
}

// Each case clears the count, sets the mode and rewrites the marker, so no case inherits state
// from the one before it. For example, {"", true, 0, 0} has the marker but mode 0, so nothing
// starts. {"wma", false, 0, 1} is a player and starts regardless of mode. UIMode() must echo
// uiMode_ each time.
TEST_F(DetectorFrameTest, CarAudioUnitsStartTheProgramByTheirMarkerOnlyInCarAudioMode) {
    ASSERT_TRUE(WriteSettingDword(L"AutoExec", 1));
    const struct {
        std::string capability;
        bool marker;
        int uiMode;
        int launches;
    } cases[] = {
        {"", true, 1, 1},                  // no document, marker, car-audio mode
        {"", true, 2, 1},
        {"", true, 0, 0},                  // the same unit with car-audio features off
        {"", false, 2, 0},                 // no marker
        {Capability(""), true, 2, 1},      // a document without audio formats
        {"<not xml", true, 2, 0},          // an unreadable document is not a car-audio unit
        {Capability("wma"), false, 0, 1},  // a player
    };
    for (const auto& c : cases) {
        launches_ = 0;
        uiMode_ = c.uiMode;
        PlugMassStorage(c.capability);
        DeleteFileW(msc_->Full(L"Carvell.dat").c_str());
        if (c.marker) {
            ASSERT_TRUE(mscRoot_.WriteFile(L"Carvell.dat", "x"));
        }
        DeviceNodesChanged();
        EXPECT_EQ(c.launches, launches_) << c.capability << " marker " << c.marker << " mode " << c.uiMode;
        EXPECT_EQ(c.uiMode, frame_->UIMode());
    }
}

// The test holds a mutex with the wizard's name, so the frame must not start anything while it
// exists.
TEST_F(DetectorFrameTest, NothingStartsWhileTheSetupWizardRuns) {
    ASSERT_TRUE(WriteSettingDword(L"AutoExec", 1));
    PlugMassStorage(Capability("mp3"));
    HANDLE wizard = CreateMutexW(nullptr, TRUE, L"HalvixSetup.exe");
    ASSERT_NE(nullptr, wizard);
    DeviceNodesChanged();
    EXPECT_EQ(0, launches_);
    // The probe did not take the wizard's mutex: it is still the wizard's alone.
    ReleaseMutex(wizard);
    CloseHandle(wizard);
    // Once the test's only handle is closed, OpenMutexW returns null only if no other handle, such
    // as one left open by the detector, keeps the mutex alive.
    HANDLE after = OpenMutexW(SYNCHRONIZE, FALSE, L"HalvixSetup.exe");
    EXPECT_EQ(nullptr, after) << "the detector kept a handle of the wizard's mutex";
    if (after) CloseHandle(after);
    DeviceNodesChanged();
    EXPECT_EQ(1, launches_);
}

// 100000 queued results cover six bursts of 1000 changes. Each burst starts the program once (1 +
// 5 = 6), and page-file use may grow by less than 1 MiB.
TEST_F(DetectorFrameTest, ABurstOfNodeChangesStartsTheProgramOnceAndKeepsMemoryFlat) {
    ASSERT_TRUE(WriteSettingDword(L"AutoExec", 1));
    PlugMassStorage(Capability("mp3"));
    msc_->findResults.assign(100000, 1);
    DeviceNodesChanged(1000);
    EXPECT_EQ(1, launches_);
    PROCESS_MEMORY_COUNTERS before = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof(before));
    for (int round = 0; round < 5; ++round) DeviceNodesChanged(1000);
    PROCESS_MEMORY_COUNTERS after = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof(after));
    EXPECT_EQ(6, launches_);
    EXPECT_LT(after.PagefileUsage, before.PagefileUsage + (1u << 20));
}

namespace {

// The frame with its real mass-storage controller over removable test drives; the USB facts of
// the drives are the only stand-in (run through run_with_drives.sh).
class DriveDetectorTest : public DriveTest {
protected:
    // When the base class skips, COM and the frame are never set up; TearDown therefore uses
    // frame_ to decide whether to uninitialise.
    void SetUp() override {
        DriveTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(registry_.IsActive());
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        auto mtp = std::make_unique<CFakeDeviceController>(mtpRoot_.Path() + L"\\");
        mtp->findResults.assign(8, 0);
        CMainFrame::Args args;
        args.mtp = std::move(mtp);
        args.massStorage = std::make_unique<CMSCDeviceController>(facts_);
        args.launch = [this] { ++launches_; };
        args.readUIMode = [this] { return uiMode_; };
        args.settleMs = 30;
        frame_ = std::make_unique<CMainFrame>(std::move(args));
        ASSERT_TRUE(frame_->Create());
        ASSERT_TRUE(WriteSettingDword(L"AutoExec", 1));
    }
    void TearDown() override {
        if (frame_) {
            frame_.reset();
            CoUninitialize();
        }
        DriveTest::TearDown();
    }

    CScratchRegistry registry_;
    CScratchFolder mtpRoot_;
    std::unique_ptr<CMainFrame> frame_;
    int uiMode_ = 0;
    int launches_ = 0;
};

}  // namespace

// The unit carries only an empty marker file and no capability document. Modes 0, 1, 0, 2 expect
// 0, 1, 0, 1 starts, so only the non-zero modes start the program.
TEST_F(DriveDetectorTest, ACarAudioUnitWithOnlyItsMarkerStartsTheProgramInCarAudioMode) {
    const wchar_t unit = Letter(0);
    ASSERT_TRUE(WriteBytes(RootOf(unit) + L"Carvell.dat", ""));
    facts_.AddUsbDrive(unit, L"aaaa_bbbb_CAR");
    const struct {
        int uiMode;
        int launches;
    } cases[] = {{0, 0}, {1, 1}, {0, 0}, {2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uiMode);
        launches_ = 0;
        uiMode_ = c.uiMode;
        SendMessageW(frame_->Window(), WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        const DWORD start = GetTickCount();
        MSG message;
        // Pumps for 300 ms, which is longer than the fixture's 200 ms helper.
        while (GetTickCount() - start < 300) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
            Sleep(5);
        }
        EXPECT_EQ(c.launches, launches_);
        // Unplugged between the checks, so each one finds the unit afresh.
        facts_.Hide(unit);
        frame_->SelectActiveController();
        facts_.Show(unit);
    }
}
