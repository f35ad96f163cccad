/*
 * Runs one command-line group of an update run at a time against three COM components (user
 * interface, download and update information) and a firmware library. Execute puts a Group on its
 * stack and points m_group at it while RunGroup takes the steps in order: read the command line,
 * build the product record, check the registry's polling status, ask the service, offer the update
 * to the user, download, then start the installer or update the player; any failure or S_FALSE
 * ends the run early. FinishGroup then writes the group's registry status, reports to the service,
 * finishes or keeps the download and shows any error. CheckVersion and the firmware display
 * callbacks read m_group, so they depend on Execute being under way; m_updateFound and
 * m_lastErrorShown carry over from one group to the next.
 */
#include "updater/ostrim/FennicServiceManager.h"

#include <cwctype>
#include <new>

#include "platform/ui/UiLanguageModule.h"
#include "updater/ostrim/DownloadProgress.h"
#include "updater/ostrim/DownloadedFile.h"
#include "updater/ostrim/FennicCommandLineInfo.h"
#include "updater/ostrim/FirmwareUpdate.h"
#include "updater/ostrim/GantrelLibrary.h"
#include "updater/ostrim/OstrimResources.h"
#include "updater/ostrim/UpdateClock.h"
#include "updater/ostrim/UpdateOutcome.h"
#include "updater/ostrim/VersionCheck.h"
#include "updater/oplogsys/MethodLog.h"

using opLogSys::Fmt::CMethodLog;

namespace {

// Results this file returns or compares against; FinishGroup tests several of them to decide
// whether to show an error and whether to finish the download.
constexpr HRESULT kBadCommandLine = static_cast<HRESULT>(0x80042301);
constexpr HRESULT kUserDeclined = static_cast<HRESULT>(0x80042203);
constexpr HRESULT kHashMismatch = static_cast<HRESULT>(0x8004420A);
constexpr HRESULT kInstallerNotStarted = static_cast<HRESULT>(0x80041701);
constexpr HRESULT kUnexpected = static_cast<HRESULT>(0x80041201);
constexpr HRESULT kServiceUnavailable = static_cast<HRESULT>(0x80043302);
constexpr HRESULT kNeverShown = static_cast<HRESULT>(0x80043202);
constexpr HRESULT kDownloadKept = static_cast<HRESULT>(0x80044208);

// After a firmware update the player is read up to 10 times, with 300 ms between failed reads: at
// most about 3 seconds.
constexpr int kPlayerBackPolls = 10;
constexpr DWORD kPlayerBackPollMs = 300;

// The command line's service must match this name exactly, case included, for the group to count
// as a firmware service.
constexpr const wchar_t* kFirmwareService = L"TNFW";
// Used when the registry holds no override under the client key.
constexpr const wchar_t* kDefaultServiceAddress = L"https://update.tavrel.example/fennic/service";

// A null text is stored as an empty BSTR.
void Assign(CScopedBstr& target, const wchar_t* text) { *target.Receive() = SysAllocString(text ? text : L""); }

// Compares without regard to case; null on either side is unequal, so a missing command-line value
// matches no keyword.
bool SameText(const wchar_t* a, const wchar_t* b) { return a != nullptr && b != nullptr && _wcsicmp(a, b) == 0; }

bool Present(BSTR value) { return value != nullptr; }

// Removes spaces only: "A B 1" gives "AB1". The text must not be null.
std::wstring WithoutBlanks(const wchar_t* text) {
    std::wstring result;
    for (; *text != L'\0'; ++text) {
        if (*text != L' ') result += *text;
    }
    return result;
}

}  // namespace

// Holds the state of one group for a single Execute; the destructor frees the details the service
// filled in.
struct CFennicServiceManager::Group {
    ~Group() { FreeFennicUpdateDetails(&details); }

    // Both conditions must hold: the player's product code and the firmware service name.
    bool PlayerFirmware() const { return productKind == 1 && firmwareService; }
    // For the player, BuildProductRecord replaces the service with the model key, so the key
    // follows the player's model.
    std::wstring StatusKey() const {
        return std::wstring(kClientKey) + L"\\" + service.Text() + L"\\" + instanceId.Text();
    }

    bool manual = false;
    bool reportOnly = false;
    // Stays -1 when the product code is neither of the two known ones; such a group takes the
    // application's path.
    int productKind = -1;  // 1 the player's firmware, 0 the application
    bool firmwareService = false;
    bool updateExists = false;
    bool uiShown = false;
    bool messageShown = false;
    CScopedBstr service;
    CScopedBstr displayName;
    CScopedBstr productCode;
    CScopedBstr installedVersion;
    CScopedBstr instanceId;
    CScopedBstr lastStatus;
    CScopedBstr localPath;
    FennicUpdateDetails details = {};
    // Sum of the file sizes, cut down to ULONG.
    ULONG totalSize = 0;
};

CFennicServiceManager::CFennicServiceManager(HMODULE resources, IUpdateClock& clock)
    : m_resources(resources), m_clock(clock) {}

CFennicServiceManager::~CFennicServiceManager() { Term(); }

// Built once, on first use, and shared by every call.
const CRegistryAccessor& CFennicServiceManager::Registry() {
    static const CRegistryAccessor registry(L"Tavrel Corporation", ProductNameFor(L"Ostrim"));
    return registry;
}

HRESULT CFennicServiceManager::Init() {
    HRESULT hr = S_OK;
    CMethodLog<HRESULT> log(opLogSys::GetLogSystem(), L"CFennicServiceManager::Init", &hr);
    // nothrow turns a failed allocation into E_OUTOFMEMORY rather than an exception.
    m_gantrel.reset(new (std::nothrow) CGantrelLibrary(m_clock));
    if (!m_gantrel) return hr = E_OUTOFMEMORY;
    // Without the firmware library only the player's group fails, later.
    log.Printf(L"Gantrel hr 0x%x", m_gantrel->Load());
    struct Component {
        const wchar_t* name;
        const CLSID& clsid;
        const IID& iid;
        void** object;
    };
    // Created in this order; the first failure stops Init, and components already created stay
    // held until Term.
    const Component components[] = {
        {L"GUILIB", kClsidFennicUserInterface, kIidFennicUserInterface, reinterpret_cast<void**>(m_ui.Receive())},
        {L"Download", kClsidFennicDownload, kIidFennicDownload, reinterpret_cast<void**>(m_download.Receive())},
        {L"UpdateInfo", kClsidFennicUpdateInfo, kIidFennicUpdateInfo,
         reinterpret_cast<void**>(m_updateInfo.Receive())},
    };
    for (const Component& component : components) {
        hr = CoCreateInstance(component.clsid, nullptr, CLSCTX_INPROC_SERVER, component.iid, component.object);
        // A success that hands back no object is treated as a failure.
        if (SUCCEEDED(hr) && *component.object == nullptr) hr = E_FAIL;
        log.Printf(L"%ls hr 0x%x", component.name, hr);
        if (FAILED(hr)) return hr;
    }
    hr = m_sink.Advise(m_updateInfo.Get());
    log.Printf(L"DispEventAdvise hr 0x%x", hr);
    if (FAILED(hr)) return hr;
    // m_player is cleared only after every component and the event connection have succeeded.
    ZeroMemory(&m_player, sizeof(m_player));
    return hr;
}

void CFennicServiceManager::Term() {
    CMethodLog<HRESULT> log(opLogSys::GetLogSystem(), L"CFennicServiceManager::Term", nullptr);
    // Events are disconnected before the update-information component is released.
    m_sink.Unadvise();
    m_updateInfo.Reset();
    m_download.Reset();
    m_ui.Reset();
    if (m_gantrel) m_gantrel->Unload();
    m_gantrel.reset();
}

void CFennicServiceManager::ShowError(HRESULT hr) {
    CMethodLog<HRESULT> log(opLogSys::GetLogSystem(), L"CFennicServiceManager::ShowError", &hr);
    // Without the user-interface component (Init failed) the error is only logged.
    if (m_ui) m_ui->ShowError(hr);
}

HRESULT CFennicServiceManager::CheckVersion(BSTR first, BSTR second, int op) {
    HRESULT hr = S_OK;
    CMethodLog<HRESULT> log(opLogSys::GetLogSystem(), L"CFennicServiceManager::CheckVersion", &hr);
    VersionScheme scheme = VersionScheme::kApplication;
    // Report-only groups take precedence over the firmware scheme.
    if (m_group != nullptr && m_group->reportOnly) {
        scheme = VersionScheme::kReportOnly;
    } else if (m_group != nullptr && m_group->PlayerFirmware()) {
        scheme = VersionScheme::kPlayerFirmware;
    }
    // The firmware scheme cannot run without the library, so it fails with E_HANDLE; the other
    // schemes use a library that was never loaded.
    if (scheme == VersionScheme::kPlayerFirmware && !m_gantrel) return hr = E_HANDLE;
    CGantrelLibrary unbound(m_clock);
    return hr = CheckVersionRelation(scheme, m_gantrel ? *m_gantrel : unbound, first, second, op);
}

HRESULT CFennicServiceManager::Execute(int index, int count) {
    // Starts as a failure, so a group that lacks its command line or a component still reaches
    // FinishGroup as failed.
    HRESULT result = kUnexpected;
    CMethodLog<HRESULT> log(opLogSys::GetLogSystem(), L"CFennicServiceManager::Execute", &result);
    Group group;
    m_group = &group;
    if (m_commandLine != nullptr && m_ui && m_download && m_updateInfo) result = RunGroup(index, group);
    if (FAILED(result)) log.ErrorPrintf(L"hr 0x%x", result);
    FinishGroup(index, count, group, &result);
    // The Group ends with this frame, so the pointer is cleared before returning.
    m_group = nullptr;
    return result;
}

HRESULT CFennicServiceManager::RunGroup(int index, Group& group) {
    SetRegistryRootSelector(0);
    HRESULT hr = ReadCommandLine(index, group);
    if (FAILED(hr)) return hr;
    hr = BuildProductRecord(index, group);
    if (FAILED(hr)) return hr;

    std::wstring polling = L"AUTO";
    Registry().ReadString(group.StatusKey(), L"PollingStatus", &polling);
    // CLOSE skips the group, and MANUAL skips it unless this run was started manually; both return
    // S_FALSE, which is not a failure.
    if (SameText(polling.c_str(), L"CLOSE")) return S_FALSE;
    if (SameText(polling.c_str(), L"MANUAL") && !group.manual) return S_FALSE;
    std::wstring lastStatus = L"00";
    Registry().ReadString(group.StatusKey(), L"LastUpdateStatus", &lastStatus);
    Assign(group.lastStatus, lastStatus.c_str());

    hr = m_updateInfo->SetPollingManual(SameText(polling.c_str(), L"MANUAL"), group.service.Get());
    if (FAILED(hr)) return hr;
    hr = AskForUpdate(group);
    // S_FALSE (no update available) also ends the group here.
    if (hr != S_OK) return hr;
    hr = OfferUpdate(group);
    // A report-only group stops once the offer has been shown.
    if (hr != S_OK || group.reportOnly) return hr;
    hr = Download(group);
    if (FAILED(hr)) return hr;
    // Any product other than the player, including an unknown code, has its download opened
    // through the shell; failing to open it gives kInstallerNotStarted.
    if (group.productKind != 1) {
        return FAILED(OpenWithShell(group.localPath.Text(), L"")) ? kInstallerNotStarted : S_OK;
    }
    return UpdatePlayer(group);
}

HRESULT CFennicServiceManager::ReadCommandLine(int index, Group& group) {
    const CFennicCommandLineInfo& line = *m_commandLine;
    // The reason comes from group 0 for every group; the other values are read at this group's
    // index.
    const BSTR reason = line.Value(0, L'M');
    if (!SameText(reason, L"AUTO") && !SameText(reason, L"MANUAL")) return kBadCommandLine;
    group.manual = !SameText(reason, L"AUTO");
    const BSTR action = line.Value(index, L'F');
    if (SameText(action, L"INFO")) {
        group.reportOnly = true;
    } else if (!SameText(action, L"UPDATE")) {
        return kBadCommandLine;
    }
    const BSTR product = line.Value(index, L'C');
    const BSTR service = line.Value(index, L'S');
    // C, S and E are always required; N is required only for an update that is not for the player.
    if (!Present(product) || !Present(service) || !Present(line.Value(index, L'E'))) return kBadCommandLine;
    // PA001 gives 1, PP001 gives 0 and anything else gives -1.
    group.productKind = SameText(product, L"PA001") ? 1 : SameText(product, L"PP001") ? 0 : -1;
    if (!Present(line.Value(index, L'N')) && !group.reportOnly && group.productKind != 1) return kBadCommandLine;
    group.firmwareService = wcscmp(service, kFirmwareService) == 0;
    Assign(group.service, service);
    return S_OK;
}

HRESULT CFennicServiceManager::BuildProductRecord(int index, Group& group) {
    const CFennicCommandLineInfo& line = *m_commandLine;
    if (group.productKind != 1) {
        Assign(group.displayName, line.Value(index, L'N'));
        Assign(group.productCode, line.Value(index, L'C'));
        Assign(group.installedVersion, line.Value(index, L'E'));
        Assign(group.instanceId, line.Value(index, L'L'));
        return S_OK;
    }
    // The player's fields are cleared first, so a group without the firmware service, or with a
    // failed player read, keeps them empty.
    for (CScopedBstr* field : {&group.displayName, &group.productCode, &group.installedVersion, &group.instanceId}) {
        Assign(*field, L"");
    }
    if (!group.firmwareService) return S_OK;
    // The player read here stays in m_player, and UpdatePlayer compares the player against it.
    const HRESULT hr = m_gantrel->GetSinglePlayerInfo(&m_player);
    if (FAILED(hr)) {
        // The message is shown only on manual runs; messageShown then keeps FinishGroup from
        // adding its general error unless the offer was shown.
        if (group.manual) group.messageShown = ShowUpdateErrorMessage(hr, true);
        return hr;
    }
    Assign(group.displayName, WithoutBlanks(m_player.modelName).c_str());
    Assign(group.productCode, line.Value(index, L'C'));
    Assign(group.installedVersion, m_player.firmwareVersion);
    Assign(group.instanceId, m_player.serial);
    // From here on the player's model names the service, in the registry and towards the service.
    Assign(group.service, m_player.modelKey);
    return S_OK;
}

HRESULT CFennicServiceManager::AskForUpdate(Group& group) {
    CMethodLog<HRESULT> log(opLogSys::GetLogSystem(), L"CFennicServiceManager::AskForUpdate", nullptr);
    std::wstring address = kDefaultServiceAddress;
    // The _Dbg_Info_ value under the client key replaces the default address.
    Registry().ReadString(kClientKey, L"_Dbg_Info_", &address);
    log.Printf(L"strBaseURL %ls", address.c_str());
    CScopedBstr addressText(address.c_str());
    HRESULT hr = m_updateInfo->SetServiceAddress(addressText.Get());
    if (FAILED(hr)) return hr;
    FennicProductRecord product = {group.displayName.Get(), group.productCode.Get(), group.installedVersion.Get(),
                                   group.instanceId.Get(), nullptr, group.lastStatus.Get(), 0};
    CScopedBstr empty(L"");
    // The record's reserved slot is given an empty string rather than null.
    product.reserved = empty.Get();
    BOOL exists = FALSE;
    hr = m_updateInfo->CheckUpdate(group.service.Get(), &product, &exists);
    if (FAILED(hr)) return hr;
    // Earlier details are freed before the component fills the structure again.
    FreeFennicUpdateDetails(&group.details);
    hr = m_updateInfo->GetUpdateDetails(group.service.Get(), &group.details);
    if (FAILED(hr)) return hr;
    group.updateExists = exists != FALSE;
    return group.updateExists ? S_OK : S_FALSE;
}

HRESULT CFennicServiceManager::OfferUpdate(Group& group) {
    // Set as soon as any group reaches the offer; FinishGroup shows the no-update display only
    // when no group did.
    m_updateFound = true;
    // The service's count is not trusted beyond the files it handed over.
    uint64_t total = 0;
    if (!group.reportOnly && group.details.files != nullptr) {
        for (LONG index = 0; index < group.details.fileCount; ++index) total += group.details.files[index].size;
    }
    // The total is summed in 64 bits and then cut to ULONG.
    group.totalSize = static_cast<ULONG>(total);
    const std::wstring playerName = Text(IDS_PLAYER_DISPLAY_NAME);
    CScopedBstr playerNameText(playerName.c_str());
    // Player firmware shows the localized player name instead of the model; only a report-only
    // offer carries the file ID.
    FennicUiRecord record = {group.service.Get(),
                             group.PlayerFirmware() ? playerNameText.Get() : group.displayName.Get(),
                             group.details.description,
                             group.totalSize,
                             group.reportOnly,
                             group.details.displayOption,
                             group.reportOnly ? group.details.fileId : nullptr};
    BOOL accepted = FALSE;
    const HRESULT hr = m_ui->AskUser(&record, &accepted);
    // Set even when AskUser fails, so FinishGroup shows the error.
    group.uiShown = true;
    if (FAILED(hr)) return hr;
    if (group.reportOnly) {
        if (accepted) {
            // An accepted report writes an empty default value under the end key for this service.
            Registry().WriteString(std::wstring(kEndKey) + L"\\" + group.service.Text(), nullptr, L"", true);
        }
        return hr;
    }
    // A decline becomes kUserDeclined, for which FinishGroup shows no error.
    return accepted ? S_OK : kUserDeclined;
}

HRESULT CFennicServiceManager::Download(Group& group) {
    HRESULT hr = S_OK;
    CMethodLog<HRESULT> log(opLogSys::GetLogSystem(), L"CFennicServiceManager::Download", &hr);
    // The download starts before the display opens; CDownloadProgress then feeds the display from
    // a worker thread.
    hr = m_download->Start(group.details.fileId, group.service.Get());
    if (FAILED(hr)) return hr;
    CDownloadProgress progress(m_ui.Get(), m_download.Get(), m_clock);
    hr = progress.StartDownload(group.service.Get(), group.details.fileId);
    if (FAILED(hr)) return hr;
    // The display may succeed while the worker's last status read from the download failed; that
    // status becomes the result.
    if (FAILED(progress.Result())) return hr = progress.Result();
    LONG value = 0;
    HRESULT status = S_OK;
    // The status is read again once the worker has ended, before the file is trusted.
    hr = m_download->GetStatus(&value, &status);
    if (FAILED(hr)) return hr;
    if (FAILED(status)) return hr = status;
    log.Printf(L"Download status is OK");
    hr = m_download->GetLocalPath(group.service.Get(), group.localPath.Receive());
    if (FAILED(hr)) return hr;
    // Checked against the size the offer showed, then against the service's hash.
    hr = CheckDownloadedFileSize(group.localPath.Text(), group.totalSize);
    if (FAILED(hr)) return hr;
    log.Printf(L"Size is OK");
    BOOL matches = FALSE;
    hr = m_download->CheckHash(group.details.hashReference, &matches);
    if (FAILED(hr)) return hr;
    if (!matches) return hr = kHashMismatch;
    log.Printf(L"Hash check is OK");
    return hr;
}

HRESULT CFennicServiceManager::UpdatePlayer(Group& group) {
    CMethodLog<HRESULT> log(opLogSys::GetLogSystem(), L"CFennicServiceManager::UpdatePlayer", nullptr);
    DEVICE_INFO current;
    // Reads the player again and requires the same model key and serial as the player read in
    // BuildProductRecord; a different player gives kNoPlayer.
    HRESULT hr = m_gantrel->GetSinglePlayerInfo(&current);
    if (SUCCEEDED(hr) && (_wcsicmp(current.modelKey, m_player.modelKey) != 0 ||
                          _wcsicmp(current.serial, m_player.serial) != 0)) {
        hr = kNoPlayer;
    }
    if (FAILED(hr)) {
        group.messageShown = ShowUpdateErrorMessage(hr, true);
        return hr;
    }
    {
        // CFirmwareUpdate calls back into this object (ShowAndWait, ShowProgress, Close,
        // TellUpdateGoesOn); the block ends it before polling starts.
        CFirmwareUpdate update(*m_gantrel, *this, m_clock);
        hr = update.UpdateTornelle(m_player, group.localPath.Text(), group.totalSize);
    }
    if (FAILED(hr)) {
        // A cancel is no failure to report: the user stopped the update before the player had it.
        if (hr != kUpdateCancelled) group.messageShown = ShowUpdateErrorMessage(hr, true);
        // The download is finished whether the update failed or was cancelled.
        FinishDownload(group.service.Get());
        return hr;
    }
    hr = E_FAIL;
    // Reads until the player answers again, sleeping only after a failed read.
    for (int poll = 0; poll < kPlayerBackPolls && FAILED(hr); ++poll) {
        hr = m_gantrel->GetSinglePlayerInfo(&current);
        if (FAILED(hr)) m_clock.Sleep(kPlayerBackPollMs);
    }
    // The player's new firmware version must match the service's version, case aside; a null
    // version on either side counts as a mismatch.
    if (SUCCEEDED(hr) && !SameText(current.firmwareVersion, group.details.version)) {
        log.Printf(L"Update Version error %ls : %ls", current.firmwareVersion,
                   group.details.version != nullptr ? group.details.version : L"");
        hr = kPlayerDidNotRestart;
    }
    if (FAILED(hr)) {
        // Any failure at this stage is shown and returned as kPlayerDidNotRestart.
        group.messageShown = ShowUpdateErrorMessage(kPlayerDidNotRestart, true);
        return kPlayerDidNotRestart;
    }
    return S_OK;
}

void CFennicServiceManager::FinishGroup(int index, int count, Group& group, HRESULT* result) {
    // An empty service (the command line failed early) means no registry key to write to.
    const bool named = group.service.Length() > 0;
    if (!named) {
        // A group without a service has no registry key; its failure is still reported below.
    } else if (group.details.pollingSet) {
        Registry().WriteString(group.StatusKey(), L"PollingStatus", group.details.pollingManual ? L"MANUAL" : L"AUTO");
    } else if (group.updateExists && *result == S_OK) {
        Registry().WriteString(group.StatusKey(), L"PollingStatus", L"CLOSE");
    }
    // When written, the code is stored as two digits (3 becomes "03") and reported to the service,
    // and its groupResult replaces the group's result.
    const LastUpdateStatus status = LastUpdateStatusFor(*result, group.reportOnly);
    if (status.written && named) {
        wchar_t code[16];
        swprintf(code, 16, L"%02d", status.code);
        Registry().WriteString(group.StatusKey(), L"LastUpdateStatus", code);
        const FennicStatusRecord record = {status.code, group.productCode.Get(), group.displayName.Get(),
                                           group.details.version, group.instanceId.Get()};
        if (m_updateInfo) m_updateInfo->ReportStatus(&record, group.service.Get());
        *result = status.groupResult;
    }
    if (group.updateExists) {
        if (*result == S_OK) FinishDownload(group.service.Get());
        // The finished display appears for every firmware group that found an update, whatever the
        // result.
        if (group.firmwareService) m_ui->DisplayFinished(group.displayName.Get(), group.service.Get());
    }
    if (FAILED(*result)) {
        // The user is told when the offer was shown, or on a manual run when no message was shown
        // yet; a service that is down is shown only once per run, through m_lastErrorShown.
        const bool told = (!group.messageShown && group.manual) || group.uiShown;
        // The user who declined knows already; a service that is down is reported once a run.
        if (told && *result != kNeverShown && *result != kUserDeclined && m_lastErrorShown != kServiceUnavailable) {
            ShowError(*result);
            if (*result == kServiceUnavailable) m_lastErrorShown = kServiceUnavailable;
        }
        // These three results leave the download in place, and any other failure finishes it.
        if (*result != kServiceUnavailable && *result != kDownloadKept && *result != kDownloadCancelled) {
            FinishDownload(group.service.Get());
        }
    }
    // Only after the last group of a manual run that succeeded, when no group found an update.
    if (SUCCEEDED(*result) && index + 1 == count && group.manual && !m_updateFound && m_ui) {
        LONG answer = 0;
        m_ui->ShowNoUpdate(0, 0, &answer);
    }
}

void CFennicServiceManager::FinishDownload(BSTR service) {
    CMethodLog<HRESULT> log(opLogSys::GetLogSystem(), L"CFennicServiceManager::FinishDownload", nullptr);
    if (!m_download) return;
    CScopedBstr path;
    // A service with no local path is left alone.
    if (FAILED(m_download->GetLocalPath(service, path.Receive()))) return;
    m_download->Finish(path.Get(), service);
}

// Returns whether the result has a message at all, and shows it only when show is true; the
// general failure text has the result formatted into it.
bool CFennicServiceManager::ShowUpdateErrorMessage(HRESULT result, bool show) {
    const UpdateErrorMessage message = UpdateErrorMessageFor(result);
    if (!message.shown) return false;
    if (show) {
        std::wstring text = Text(message.stringId);
        if (message.stringId == IDS_GENERAL_FAILURE) text = FormatWithResult(text, result);
        ShowMessageBox(text, Text(IDS_UPDATE_CAPTION), message.style);
    }
    return true;
}

void CFennicServiceManager::ShowMessageBox(const std::wstring& text, const std::wstring& caption, UINT style) {
    MessageBoxW(nullptr, text.c_str(), caption.c_str(), style);
}

std::wstring CFennicServiceManager::Text(UINT id) const {
    std::wstring text;
    CUiLanguageModule::LoadText(m_resources, id, text);
    return text;
}

// These firmware display callbacks use the current group's service and so rely on m_group being
// set by Execute.
long CFennicServiceManager::ShowAndWait() { return m_ui->ShowFirmwareDisplay(m_group->service.Get()); }

void CFennicServiceManager::ShowProgress(int percent) { m_ui->ShowFirmwareProgress(percent, m_group->service.Get()); }

void CFennicServiceManager::Close() { m_ui->CloseFirmwareDisplay(m_group->service.Get()); }

// Tells the user that cancelling after the update command no longer stops the firmware update.
void CFennicServiceManager::TellUpdateGoesOn() {
    CMethodLog<HRESULT> log(opLogSys::GetLogSystem(), L"CFennicServiceManager::TellUpdateGoesOn", nullptr);
    log.Printf(L"Cancelled after the update command: the firmware update goes on");
    ShowMessageBox(Text(IDS_FIRMWARE_UPDATE_GOES_ON), Text(IDS_UPDATE_CAPTION), MB_ICONINFORMATION);
}
