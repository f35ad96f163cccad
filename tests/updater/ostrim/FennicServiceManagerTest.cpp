/*
 * Drives CFennicServiceManager end to end. Each test scripts the in-process components and runs a
 * parsed command line group by group through Execute. It then checks the returned HRESULTs, the
 * stored LastUpdateStatus and PollingStatus values, the journal of component calls, and the
 * message boxes that are recorded instead of shown. The manager is created and initialised in
 * SetUp with string resources loaded as data, and it is destroyed before those resources are
 * freed. Firmware groups use either a simulated firmware library or, in RealGantrelTest, the built
 * library against a simulated MTP player whose operations, stored objects, faults and stalls the
 * tests control.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "FennicTestSupport.h"
#include "SimulatedGantrel.h"
#include "library/util/FileSystem.h"
#include "library/util/ScopedWin.h"
#include "tests/firmware/SimulatedMtpPlayers.h"
#include "tests/support/WindowDriver.h"
#include "tests/util/UtilTestSupport.h"
#include "tests/wpd/WpdStandinSupport.h"
#include "updater/ostrim/FennicCommandLineInfo.h"
#include "updater/ostrim/FennicServiceManager.h"
#include "updater/ostrim/FirmwareUpdate.h"
#include "updater/ostrim/GantrelLibrary.h"
#include "updater/ostrim/UpdateClock.h"

namespace {

// A thousand times faster than the wall clock. With `holdSettle`, the wait before the firmware update
// command lasts until the update is cancelled, so a cancel always comes before the command.
class CFastClock : public IUpdateClock {
public:
    // Uses the same thousandfold scaling as the other test clock, with a minimum of 1 ms.
    void Sleep(DWORD milliseconds) override { ::Sleep(std::max<DWORD>(1, milliseconds / 1000)); }
    bool SleepUnless(DWORD milliseconds, HANDLE stop) override {
        // With holdSettle set, the 10000 ms wait ignores its length and waits up to 60 s for stop,
        // returning false once stop is signalled; every other wait falls through to the base
        // SleepUnless.
        if (holdSettle && milliseconds == 10000) return WaitForSingleObject(stop, 60000) != WAIT_OBJECT_0;
        // The first wait after the command: the player is still there until the user was told.
        if (holdAfterCommand != nullptr && milliseconds == 5000) WaitForSingleObject(holdAfterCommand, 60000);
        return IUpdateClock::SleepUnless(milliseconds, stop);
    }
    bool holdSettle = false;
    HANDLE holdAfterCommand = nullptr;
};

struct ShownMessage {
    std::wstring text;
    std::wstring caption;
    UINT style;
};

class CRecordingManager : public CFennicServiceManager {
public:
    CRecordingManager(HMODULE resources, IUpdateClock& clock) : CFennicServiceManager(resources, clock) {}
    std::vector<ShownMessage> messages;
    // A manual-reset event that every recorded message sets and nothing resets, so once one
    // message has arrived, any later wait on it returns at once.
    HANDLE messageShown = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~CRecordingManager() override { CloseHandle(messageShown); }

protected:
    // Records the message and signals the event instead of opening a modal box, which would block
    // the run.
    void ShowMessageBox(const std::wstring& text, const std::wstring& caption, UINT style) override {
        messages.push_back({text, caption, style});
        SetEvent(messageShown);
    }
};

std::wstring Text(HMODULE module, UINT id) {
    const wchar_t* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself and
    // returns its length; that text is not NUL-terminated, hence the explicit length. A missing
    // string gives an empty result.
    const int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? std::wstring(text, length) : std::wstring();
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    // Searching again from at + 1 counts overlapping matches as well.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Each wide character is cut to one byte, so only ASCII text survives unchanged; used for journal
// searches and trace labels.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

class FennicServiceManagerTest : public CFennicSuite {
protected:
    void SetUp() override {
        CFennicSuite::SetUp();
        // Loaded as a data file, so only its resources are read; the manager and Text both load
        // strings from it.
        m_resources = LoadLibraryExW(BesideTests(L"FennicHelper_ApplicationRes.dll").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, m_resources);
        m_manager.reset(new CRecordingManager(m_resources, m_clock));
        ASSERT_EQ(S_OK, m_manager->Init());
    }
    void TearDown() override {
        // The manager is destroyed before FreeLibrary because it was given the module handle.
        m_manager.reset();
        if (m_resources) FreeLibrary(m_resources);
        CFennicSuite::TearDown();
    }

    // Runs every group of `arguments` (the program's name is added) and returns each result.
    std::vector<HRESULT> Run(const std::wstring& arguments) {
        // A fresh parser for each call, so groups from an earlier Run never carry over.
        m_commandLine.reset(new CFennicCommandLineInfo());
        // The program's name is put first because ParseCommandLine takes a whole command line.
        m_commandLine->ParseCommandLine((L"Ostrim.exe " + arguments).c_str());
        m_manager->SetCommandLine(*m_commandLine);
        std::vector<HRESULT> results;
        for (int group = 0; group < m_commandLine->GroupCount(); ++group) {
            // The total group count is passed with each index; the no-update notice of a manual
            // run comes only after the last group.
            results.push_back(m_manager->Execute(group, m_commandLine->GroupCount()));
        }
        return results;
    }
    std::wstring ApplicationGroup(const wchar_t* reason) const {
        return std::wstring(L"/M ") + reason + L" /C PP001 /S " + Service() + L" /N \"Quill bay\" /E 1.0.0.9 /F UPDATE";
    }
    // Replaces the manager's firmware library with a freshly reset simulated one, whose behaviour
    // the test then sets through Sim().
    void UseSimulatedPlayer() { m_manager->Gantrel()->Attach(ResetSimulatedGantrel()); }

    CFastClock m_clock;
    HMODULE m_resources = nullptr;
    std::unique_ptr<CRecordingManager> m_manager;
    std::unique_ptr<CFennicCommandLineInfo> m_commandLine;
};

// An automatic firmware group; its name, code and version are not what the service hears, because
// the player's own values replace them.
constexpr wchar_t kFirmwareGroup[] = L"/M AUTO /C PA001 /S TNFW /N \"TORNELLE\" /E 0.00 /F UPDATE";

TEST_F(FennicServiceManagerTest, DeclinedUpdateIsStoredAs35AndShowsNothing) {
    SetScript(L"offer=1.0.0.10;accept=0");
    EXPECT_EQ(std::vector<HRESULT>{static_cast<HRESULT>(0x80042203)}, Run(ApplicationGroup(L"MANUAL")));
    // Application groups use an empty serial in the status key.
    EXPECT_EQ(L"35", ReadValue(StatusKey(Service(), L""), L"LastUpdateStatus"));
    const std::string journal = Journal();
    // The service asked the program whether its version is newer than the installed one.
    EXPECT_NE(std::string::npos, journal.find("event.1 1.0.0.10 1.0.0.9 8 0x00000000")) << journal;
    EXPECT_NE(std::string::npos, journal.find("accepted=0")) << journal;
    EXPECT_EQ(std::string::npos, journal.find("ui.10")) << journal;
    EXPECT_EQ(std::string::npos, journal.find("dl.2")) << journal;
    EXPECT_TRUE(m_manager->messages.empty());
    // A declined offer leaves polling open.
    EXPECT_NE(L"CLOSE", ReadValue(StatusKey(Service(), L""), L"PollingStatus"));
}

TEST_F(FennicServiceManagerTest, DownloadOneByteShortIsStoredAs43AndShown) {
    // One byte fewer is written than the scripted size.
    SetScript(L"offer=1.0.0.10;size=4096;written=4095");
    EXPECT_EQ(std::vector<HRESULT>{static_cast<HRESULT>(0x80044209)}, Run(ApplicationGroup(L"AUTO")));
    EXPECT_EQ(L"43", ReadValue(StatusKey(Service(), L""), L"LastUpdateStatus"));
    const std::string journal = Journal();
    EXPECT_NE(std::string::npos, journal.find("ui.6 " + Narrow(Service()))) << journal;
    // The user was offered the update, so even an automatic run tells about the failure.
    EXPECT_EQ(1u, Count(journal, "ui.10 0x80044209")) << journal;
    EXPECT_NE(std::string::npos, journal.find("info.6 43 " + Narrow(Service()))) << journal;
    // A download that comes up short never produces a dl.7 entry.
    EXPECT_EQ(std::string::npos, journal.find("dl.7")) << journal;
    EXPECT_NE(L"CLOSE", ReadValue(StatusKey(Service(), L""), L"PollingStatus"));
}

TEST_F(FennicServiceManagerTest, StoredPollingStatusDecidesWhetherTheServiceIsAsked) {
    struct Case {
        const wchar_t* stored;
        const wchar_t* reason;
        bool asked;
    };
    // A stored CLOSE skips both reasons, a stored MANUAL skips only automatic runs, and a reason
    // equal to the stored status is asked; every case returns S_FALSE either way.
    const Case cases[] = {
        {L"CLOSE", L"AUTO", false}, {L"CLOSE", L"MANUAL", false}, {L"MANUAL", L"AUTO", false},
        {L"MANUAL", L"MANUAL", true}, {L"AUTO", L"AUTO", true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(Narrow(std::wstring(test.stored) + L" " + test.reason));
        // Overwritten before each case, so the previous case's stored status never decides the
        // next one.
        WriteValue(StatusKey(Service(), L""), L"PollingStatus", test.stored);
        const size_t before = Count(Journal(), "info.3 ");
        EXPECT_EQ(std::vector<HRESULT>{S_FALSE}, Run(ApplicationGroup(test.reason)));
        EXPECT_EQ(test.asked ? before + 1 : before, Count(Journal(), "info.3 "));
    }
    EXPECT_EQ(std::string::npos, Journal().find("ui.10"));
}

TEST_F(FennicServiceManagerTest, NoUpdateNoticeOnceAfterTheLastGroupOfAManualRun) {
    // An empty script offers nothing, so each group returns S_FALSE.
    SetScript(L"");
    const std::wstring second = L" /C PP001 /S " + Service() + L"2 /N Other /E 2.0.0.0 /F UPDATE";
    EXPECT_EQ((std::vector<HRESULT>{S_FALSE, S_FALSE}), Run(ApplicationGroup(L"MANUAL") + second));
    const std::string journal = Journal();
    EXPECT_EQ(1u, Count(journal, "ui.9"));
    // The notice comes after the last query of the service, so it follows both groups and not just
    // the first.
    EXPECT_GT(journal.find("ui.9"), journal.rfind("info.3 ")) << journal;
    // Removes the stored entries of the second group's service.
    RemoveService(Service() + L"2");
}

TEST_F(FennicServiceManagerTest, TimeScaledFirmwareUpdateSucceeds) {
    UseSimulatedPlayer();
    Sim().versionOrder = 2;
    Sim().leaveAfterPolls = 1;
    // The player leaves after one poll and is seen again from the 21st poll on.
    Sim().returns = [](int poll) { return poll > 20; };
    // The image is 4194304 bytes, which is 4 MiB.
    SetScript(L"offer=1.10;size=4194304");
    EXPECT_EQ(std::vector<HRESULT>{S_OK}, Run(kFirmwareGroup));
    // Firmware status is stored under the model key and the simulated player's serial.
    const std::wstring key = StatusKey(kSimulatedModelKey, SimulatedPlayer(L"").serial);
    EXPECT_EQ(L"00", ReadValue(key, L"LastUpdateStatus"));
    // A successful firmware update closes polling for the player.
    EXPECT_EQ(L"CLOSE", ReadValue(key, L"PollingStatus"));
    const std::string journal = Journal();
    // The service hears the player's model, firmware and serial, not the command line's.
    EXPECT_NE(std::string::npos, journal.find("info.3 OstrimSimulatedModel name=TORNELLET1 code=PA001 version=1.00")) << journal;
    EXPECT_NE(std::string::npos, journal.find("name=TORNELLE player")) << journal;
    EXPECT_NE(std::string::npos, journal.find("ui.15 100 OstrimSimulatedModel")) << journal;
    EXPECT_NE(std::string::npos, journal.find("ui.16 OstrimSimulatedModel")) << journal;
    EXPECT_NE(std::string::npos, journal.find("ui.12 TORNELLET1 OstrimSimulatedModel")) << journal;
    EXPECT_EQ(std::string::npos, journal.find("ui.10")) << journal;
    EXPECT_TRUE(Sim().commandSent);
    // The image is deleted exactly once after the attempt.
    EXPECT_EQ(1, Sim().deleteCalls);
    EXPECT_TRUE(m_manager->messages.empty());
}

TEST_F(FennicServiceManagerTest, PlayerThatNeverLeavesGives80041211AndMessage2005) {
    UseSimulatedPlayer();
    Sim().versionOrder = 2;
    // With 1000 polls before it leaves, the player stays for the whole update.
    Sim().leaveAfterPolls = 1000;
    SetScript(L"offer=1.10");
    EXPECT_EQ(std::vector<HRESULT>{static_cast<HRESULT>(0x80041211)}, Run(kFirmwareGroup));
    ASSERT_EQ(1u, m_manager->messages.size());
    // The text and caption are compared with strings 2005 and 102 loaded from the same resource
    // module the manager uses.
    EXPECT_EQ(Text(m_resources, 2005), m_manager->messages[0].text);
    EXPECT_EQ(Text(m_resources, 102), m_manager->messages[0].caption);
    EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), m_manager->messages[0].style);
    EXPECT_EQ(L"50", ReadValue(StatusKey(kSimulatedModelKey, SimulatedPlayer(L"").serial), L"LastUpdateStatus"));
    const std::string journal = Journal();
    // A failed update ends the display without a full bar.
    EXPECT_EQ(std::string::npos, journal.find("ui.15 100")) << journal;
    EXPECT_NE(std::string::npos, journal.find("ui.16")) << journal;
    EXPECT_EQ(1, Sim().deleteCalls);
}

TEST_F(FennicServiceManagerTest, WithoutTheFirmwareLibraryOnlyThePlayerGroupFails) {
    // Unloading the firmware library leaves the player group nothing to call.
    m_manager->Gantrel()->Unload();
    SetScript(L"");
    const std::wstring line = std::wstring(L"/M MANUAL /C PA001 /S TNFW /N \"TORNELLE\" /E 0.00 /F UPDATE") +
                              L" /C PP001 /S " + Service() + L" /N App /E 1.0.0.9 /F UPDATE";
    // The first group fails with E_HANDLE while the second still runs and finds nothing to do.
    EXPECT_EQ((std::vector<HRESULT>{E_HANDLE, S_FALSE}), Run(line));
    const std::string journal = Journal();
    EXPECT_NE(std::string::npos, journal.find("info.3 " + Narrow(Service()))) << journal;
    EXPECT_EQ(1u, Count(journal, "info.3 ")) << journal;
    // The general failure text, with the result in it, in the manual run.
    ASSERT_EQ(1u, m_manager->messages.size());
    // 0x80070006 is E_HANDLE's value, the result of the first group.
    EXPECT_NE(std::wstring::npos, m_manager->messages[0].text.find(L"0x80070006")) << Narrow(m_manager->messages[0].text);
    // The message box told the user already: the component's error display stays closed.
    EXPECT_EQ(std::string::npos, journal.find("ui.10")) << journal;
    RemoveService(L"TNFW");
}

TEST_F(FennicServiceManagerTest, CancelledDownloadIsStoredAs45) {
    // cancel=1 ends the download from the display.
    SetScript(L"offer=1.0.0.10;cancel=1;step=1");
    EXPECT_EQ(std::vector<HRESULT>{kDownloadCancelled}, Run(ApplicationGroup(L"MANUAL")));
    EXPECT_EQ(L"45", ReadValue(StatusKey(Service(), L""), L"LastUpdateStatus"));
    const std::string journal = Journal();
    EXPECT_NE(std::string::npos, journal.find("dl.3")) << journal;
    // The cancelled display is not closed by the worker.
    EXPECT_EQ(std::string::npos, journal.find("ui.6")) << journal;
}

TEST_F(FennicServiceManagerTest, HashMismatchGives8004420A) {
    // One read completes the download: the worker may close the display before the wait begins.
    SetScript(L"offer=1.0.0.10;hash=0;step=100");
    EXPECT_EQ(std::vector<HRESULT>{static_cast<HRESULT>(0x8004420A)}, Run(ApplicationGroup(L"AUTO")));
    // Status 44 here, unlike the 43 of a short download.
    EXPECT_EQ(L"44", ReadValue(StatusKey(Service(), L""), L"LastUpdateStatus"));
}

TEST_F(FennicServiceManagerTest, RecordedNothingToDoFromTheServiceIsStoredAs11AndNotShown) {
    // The failure scripted for info.3 is turned into S_FALSE and status 11, with no error display.
    SetScript(L"fail=info.3:0x80044202");
    EXPECT_EQ(std::vector<HRESULT>{S_FALSE}, Run(ApplicationGroup(L"MANUAL")));
    EXPECT_EQ(L"11", ReadValue(StatusKey(Service(), L""), L"LastUpdateStatus"));
    EXPECT_EQ(std::string::npos, Journal().find("ui.10"));
}

TEST_F(FennicServiceManagerTest, ServicePollingFlagsDecideTheNextRun) {
    // The service's flags decide the stored status whatever the run's own reason: pollingManual=1
    // stores MANUAL after an automatic run, and 0 stores AUTO after a manual one.
    SetScript(L"pollingSet=1;pollingManual=1");
    EXPECT_EQ(std::vector<HRESULT>{S_FALSE}, Run(ApplicationGroup(L"AUTO")));
    EXPECT_EQ(L"MANUAL", ReadValue(StatusKey(Service(), L""), L"PollingStatus"));
    SetScript(L"pollingSet=1;pollingManual=0");
    EXPECT_EQ(std::vector<HRESULT>{S_FALSE}, Run(ApplicationGroup(L"MANUAL")));
    EXPECT_EQ(L"AUTO", ReadValue(StatusKey(Service(), L""), L"PollingStatus"));
}

TEST_F(FennicServiceManagerTest, TwoPlayersAreToldOnlyInAManualRun) {
    struct Case {
        const wchar_t* reason;
        size_t messages;
    };
    for (const Case& test : {Case{L"MANUAL", 1}, Case{L"AUTO", 0}}) {
        SCOPED_TRACE(Narrow(test.reason));
        // Reattached on each pass, so the second case starts with a fresh simulated library.
        UseSimulatedPlayer();
        // Two players seen before the command make the group fail with 0x80040202 in both cases.
        Sim().playersBeforeCommand = 2;
        // Cleared so that this case's count excludes the previous case's message.
        m_manager->messages.clear();
        EXPECT_EQ(std::vector<HRESULT>{static_cast<HRESULT>(0x80040202)},
                  Run(std::wstring(L"/M ") + test.reason + L" /C PA001 /S TNFW /N \"TORNELLE\" /E 0.00 /F UPDATE"));
        ASSERT_EQ(test.messages, m_manager->messages.size());
        if (test.messages != 0) {
            EXPECT_EQ(Text(m_resources, 2003), m_manager->messages[0].text);
            EXPECT_EQ(static_cast<UINT>(MB_OK), m_manager->messages[0].style);
        }
    }
    const std::string journal = Journal();
    // The service is never asked, and nothing is shown through the component's error display.
    EXPECT_EQ(std::string::npos, journal.find("info.3 ")) << journal;
    EXPECT_EQ(std::string::npos, journal.find("ui.10")) << journal;
    RemoveService(L"TNFW");
}

TEST_F(FennicServiceManagerTest, AcceptedReportOnlyUpdateIsMarkedEndedAndNotDownloaded) {
    // Report-only groups take whatever the service has, even an older version.
    SetScript(L"offer=1.0.0.1");
    // A group with INFO as its function and no name: the accepted offer is only reported, never
    // downloaded.
    EXPECT_EQ(std::vector<HRESULT>{S_OK},
              Run(L"/M MANUAL /C PP001 /S " + Service() + L" /E 1.0.0.9 /F INFO"));
    // The service's subkey under kEndKey is expected with an empty value, while no status value is
    // stored.
    EXPECT_EQ(L"", ReadValue(std::wstring(CFennicServiceManager::kEndKey) + L"\\" + Service(), nullptr));
    EXPECT_EQ(L"<missing>", ReadValue(StatusKey(Service(), L""), L"LastUpdateStatus"));
    const std::string journal = Journal();
    EXPECT_NE(std::string::npos, journal.find("size=0 reportOnly=1 accepted=1")) << journal;
    EXPECT_EQ(std::string::npos, journal.find("dl.2")) << journal;
}

TEST_F(FennicServiceManagerTest, UnavailableServiceIsShownOncePerRun) {
    SetScript(L"fail=info.3:0x80043302");
    const std::wstring second = L" /C PP001 /S " + Service() + L"2 /N Other /E 2.0.0.0 /F UPDATE";
    const HRESULT unavailable = static_cast<HRESULT>(0x80043302);
    EXPECT_EQ((std::vector<HRESULT>{unavailable, unavailable}), Run(ApplicationGroup(L"MANUAL") + second));
    const std::string journal = Journal();
    // Both groups fail in the same way, but the error display appears only once per run.
    EXPECT_EQ(1u, Count(journal, "ui.10 0x80043302")) << journal;
    EXPECT_EQ(std::string::npos, journal.find("dl.5")) << journal;
    RemoveService(Service() + L"2");
}

TEST_F(FennicServiceManagerTest, InstallerThatCannotBeOpenedGives80041701) {
    // An extension with no associated program, so the downloaded installer cannot be opened.
    SetScript(L"offer=1.0.0.10;ext=.ostrimnoassociation");
    EXPECT_EQ(std::vector<HRESULT>{static_cast<HRESULT>(0x80041701)}, Run(ApplicationGroup(L"AUTO")));
    EXPECT_EQ(L"50", ReadValue(StatusKey(Service(), L""), L"LastUpdateStatus"));
    const std::string journal = Journal();
    // The dl.7 entry is still made for the downloaded file.
    EXPECT_NE(std::string::npos, journal.find("dl.7 sha1:standin 1")) << journal;
    EXPECT_EQ(1u, Count(journal, "ui.10 0x80041701")) << journal;
}

TEST_F(FennicServiceManagerTest, PlayerBackWithAnotherVersionGives80041211) {
    UseSimulatedPlayer();
    Sim().versionOrder = 2;
    Sim().leaveAfterPolls = 1;
    // The player is seen again from the 4th poll on, much sooner than in the successful case.
    Sim().returns = [](int poll) { return poll > 3; };
    // The player comes back with 1.10, the service offered 1.20.
    SetScript(L"offer=1.20");
    // A version mismatch gives the same result and the same message as a player that never leaves.
    EXPECT_EQ(std::vector<HRESULT>{static_cast<HRESULT>(0x80041211)}, Run(kFirmwareGroup));
    ASSERT_EQ(1u, m_manager->messages.size());
    EXPECT_EQ(Text(m_resources, 2005), m_manager->messages[0].text);
    // The firmware update itself went through: the display ended full.
    EXPECT_NE(std::string::npos, Journal().find("ui.15 100"));
    // Unlike a success, the mismatch leaves polling open for the player.
    EXPECT_NE(L"CLOSE", ReadValue(StatusKey(kSimulatedModelKey, SimulatedPlayer(L"").serial), L"PollingStatus"));
}

TEST_F(FennicServiceManagerTest, InitFailsWithoutTheComponents) {
    // Registration is switched off only around Init and back on before any check, so a failing
    // check still leaves the components registered for later tests.
    SetComponentsRegistered(false);
    CRecordingManager manager(m_resources, m_clock);
    const HRESULT hr = manager.Init();
    SetComponentsRegistered(true);
    EXPECT_EQ(REGDB_E_CLASSNOTREG, hr);
    // Term after a failed Init releases whatever was made.
    manager.Term();
    EXPECT_EQ(nullptr, manager.Gantrel());
}

// The built firmware library, not a simulated one, drives the simulated MTP player: the whole path
// from the service manager to the player's vendor operations and objects.
class RealGantrelTest : public FennicServiceManagerTest {
protected:
    void SetUp() override {
        FennicServiceManagerTest::SetUp();
        // Each of these preconditions ends setup if it is not met.
        ASSERT_TRUE(m_manager->Gantrel()->IsBound()) << "Gantrel.dll beside the tests";
        ASSERT_EQ(S_OK, m_standin.Install());
        ASSERT_EQ(S_OK, m_standin.Attach(m_playerId, L"Tornelle", m_player.Path()));
        ASSERT_EQ(S_OK, m_standin.SetVendor(m_playerId, kPlayerExtensionDescription, kPlayerOpcodes,
                                            MtpDeviceInfo("NW-T200", "1.00", "0.40", "OSTRIMSERIAL0001", 0x1b, 0x2c)));
    }
    void TearDown() override {
        m_standin.Reset();
        RemoveService(kModelKey);
        FennicServiceManagerTest::TearDown();
    }

    bool UpdateCommandSent() {
        for (const auto& operation : m_standin.Operations(m_playerId)) {
            // An operation whose first element is 0x9402 counts as the update command.
            if (operation[0] == 0x9402) return true;
        }
        return false;
    }
    // Object data the player keeps, the image's included.
    std::vector<std::wstring> StoredData() {
        std::vector<std::wstring> files;
        EnumFilesRecursive(m_player.Path() + L"\\.standin", &files, true);
        return files;
    }

    const std::wstring m_playerId = MtpDeviceId(kMtpProduct, L"OSTRIM1");
    // The key under which this player's status is stored, and whose service entries are removed
    // after each test.
    static constexpr wchar_t kModelKey[] = L"NW-T200_1b2c";
    CWpdStandin m_standin;
    CScratchFolder m_player;
};

TEST_F(RealGantrelTest, AFailedCopyIsShownAndTheUpdateCommandNeverSent) {
    struct Case {
        const char* name;
        WpdStandinFault fault;
        LONG nthCall;
    };
    // The player keeps whatever arrives, as one that makes an object when it is announced does.
    const Case cases[] = {{"a write fails", kWpdFaultWrite, 2}, {"the commit fails", kWpdFaultCommit, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetScript(L"offer=3.00;size=700000");
        // Keeping the partial data means an empty store below shows that the updater deleted the
        // image itself.
        m_standin.ArmFault(kWpdFaultKeepPartial, 1, S_OK);
        m_standin.ArmFault(c.fault, c.nthCall, E_FAIL);
        // Counted before the run because the journal keeps the previous case's entries.
        const size_t shownBefore = Count(Journal(), "ui.10 0x80004005");
        const std::vector<HRESULT> results = Run(kFirmwareGroup);
        ASSERT_EQ(1u, results.size());
        EXPECT_EQ(E_FAIL, results[0]);
        EXPECT_FALSE(UpdateCommandSent());
        EXPECT_TRUE(StoredData().empty()) << "no image is left on the player";
        const std::string journal = Journal();
        EXPECT_EQ(shownBefore + 1, Count(journal, "ui.10 0x80004005")) << journal;
        EXPECT_EQ(std::string::npos, journal.find("ui.15 100")) << journal;
        // The fault is disarmed and the model's entries removed, so the next case starts fresh.
        m_standin.ArmFault(kWpdFaultKeepPartial, 0, S_OK);
        RemoveService(kModelKey);
    }
}

TEST_F(RealGantrelTest, ACancelBeforeTheCommandLeavesNoImageAndSendsNoCommand) {
    // The 10000 ms settle wait now holds until the cancel's stop event, so the cancel always comes
    // before the command.
    m_clock.holdSettle = true;
    // firmwareCancelMs=0 cancels at once.
    SetScript(L"offer=3.00;size=700000;firmwareCancelMs=0");
    EXPECT_EQ(std::vector<HRESULT>{kDownloadCancelled}, Run(kFirmwareGroup));
    EXPECT_FALSE(UpdateCommandSent());
    EXPECT_TRUE(StoredData().empty()) << "no image is left on the player";
    EXPECT_EQ(L"45", ReadValue(StatusKey(kModelKey, L"OSTRIMSERIAL0001"), L"LastUpdateStatus"));
    // The user who cancelled is not told that the update failed.
    EXPECT_TRUE(m_manager->messages.empty());
    const std::string journal = Journal();
    // The display records the cancel, and there is no ui.16 entry.
    EXPECT_NE(std::string::npos, journal.find("ui.14 NW-T200_1b2c cancelled")) << journal;
    EXPECT_EQ(std::string::npos, journal.find("ui.16")) << journal;
}

TEST_F(RealGantrelTest, ACancelAfterTheCommandTellsTheUserTheUpdateGoesOn) {
    // Cancel comes well after the command (the settle takes 10 ms on this clock), while the update
    // waits for the player to leave; the simulated player stays where it is, so the update's own
    // outcome is a player that never restarted.
    m_clock.holdAfterCommand = m_manager->messageShown;
    SetScript(L"offer=3.00;size=700000;firmwareCancelMs=8000");
    EXPECT_EQ(std::vector<HRESULT>{kPlayerDidNotRestart}, Run(kFirmwareGroup));
    EXPECT_TRUE(UpdateCommandSent());
    ASSERT_GE(m_manager->messages.size(), 1u);
    EXPECT_EQ(Text(m_resources, 2007), m_manager->messages[0].text);
    // Guards against both sides being empty: Text returns an empty string for a missing resource,
    // which would otherwise match an empty message.
    EXPECT_FALSE(m_manager->messages[0].text.empty());
    EXPECT_EQ(L"50", ReadValue(StatusKey(kModelKey, L"OSTRIMSERIAL0001"), L"LastUpdateStatus"));
}

// The player holds the first write of the image far longer than a user waits. The user cancels
// then: the cancel returns at once, the checker can end (it unloads its firmware library while the
// write is still held), and no update command goes out. Once the player gives the write back, the
// update thread finishes the copy and deletes the image, then lets the library go.
TEST_F(RealGantrelTest, ACancelWhileThePlayerHoldsTheImageReturnsAtOnceAndTheImageGoesLater) {
    constexpr DWORD kHoldMs = 12000;
    // The event's name carries the process id and reaches the components through the script.
    const std::wstring cancelEvent = L"QbFirmwareCancel" + std::to_wstring(GetCurrentProcessId());
    CScopedHandle cancel(CreateEventW(nullptr, TRUE, FALSE, cancelEvent.c_str()));
    ASSERT_TRUE(cancel.IsValid());
    SetScript(L"offer=3.00;size=700000;firmwareCancelOn=" + cancelEvent);
    const LONG heldBefore = m_standin.HeldCalls();
    m_standin.Stall(kWpdStallWrite, 1, kHoldMs);
    std::atomic<DWORD> cancelledAt{0};
    std::thread user([&] {
        // The user thread waits until the held-call count changes, meaning the write is now held,
        // then notes the time and cancels.
        WaitUntil([&] { return m_standin.HeldCalls() != heldBefore; }, 60000);
        cancelledAt = GetTickCount();
        SetEvent(cancel.Get());
    });
    const std::vector<HRESULT> results = Run(kFirmwareGroup);
    // Taken right after Run returns, to be measured against cancelledAt.
    const DWORD returnedAt = GetTickCount();
    user.join();
    ASSERT_EQ(heldBefore + 1, m_standin.HeldCalls()) << "the player held no write";
    EXPECT_EQ(std::vector<HRESULT>{kDownloadCancelled}, results);
    // A cancel returns within 2 s; the bound only catches a wait for the held write.
    EXPECT_LT(returnedAt - cancelledAt, 6000u);
    const DWORD termStart = GetTickCount();
    // Term must end within 15 s even though the write is still held.
    m_manager->Term();
    EXPECT_LT(GetTickCount() - termStart, 15000u) << "the checker could not end";
    // Right after Term, the held write's data is still on the player.
    EXPECT_FALSE(StoredData().empty()) << "the held write's data is still on the player";

    // Up to three hold periods are allowed for the update thread to finish the copy, delete the
    // image and release the library, seen when the module is no longer loaded.
    EXPECT_TRUE(WaitUntil([&] { return StoredData().empty() && GetModuleHandleW(L"Gantrel.dll") == nullptr; },
                        3 * kHoldMs))
        << "the image stayed on the player, or the update thread kept the library";
    EXPECT_FALSE(UpdateCommandSent());
    EXPECT_EQ(L"45", ReadValue(StatusKey(kModelKey, L"OSTRIMSERIAL0001"), L"LastUpdateStatus"));
    EXPECT_TRUE(m_manager->messages.empty());
}

TEST_F(RealGantrelTest, TheImageReachesThePlayerWhichIsToldToUpdate) {
    SetScript(L"offer=3.00;size=700000");
    // The simulated player stays where it is after the command: the update ends as one whose
    // player never restarted.
    EXPECT_EQ(std::vector<HRESULT>{static_cast<HRESULT>(0x80041211)}, Run(kFirmwareGroup));
    const auto operations = m_standin.Operations(m_playerId);
    ASSERT_FALSE(operations.empty());
    EXPECT_TRUE(UpdateCommandSent());
    EXPECT_EQ(0x64626D6Eu, operations.back()[2]);
    // The image was deleted from the player after the attempt.
    EXPECT_TRUE(StoredData().empty());
    const std::string journal = Journal();
    // The service hears the model key, name, code and version 1.00 taken from the player's device
    // info.
    EXPECT_NE(std::string::npos, journal.find("info.3 NW-T200_1b2c name=NW-T200 code=PA001 version=1.00")) << journal;
    ASSERT_EQ(1u, m_manager->messages.size());
    EXPECT_EQ(Text(m_resources, 2005), m_manager->messages[0].text);
}

}  // namespace
