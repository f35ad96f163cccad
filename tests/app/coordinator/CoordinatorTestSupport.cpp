/*
 * Implements the shared support for the coordinator's tests: a lock-guarded recorder of automation
 * events that wakes waiters through an auto-reset event, a builder of "<Devices>" capability
 * documents from comma-separated extension lists, and the fixture that builds a coordinator over
 * two fake device controllers. RunDeviceCheck pumps the test thread's messages, so the device
 * check's completion message is answered on that thread. SetUp expects the coordinator the
 * constructor made. TearDown shuts it down and frees it only once no left-behind stop work
 * remains.
 */
#include "tests/app/coordinator/CoordinatorTestSupport.h"

#include "library/capability/CapabilityNamespace.h"
#include "library/util/LeftBehindWork.h"
#include "library/util/Settings.h"
#include "tests/support/WindowDriver.h"

namespace {

// Wraps each comma-separated piece in a Format element that carries the attribute, in list order;
// "mp3,wma" gives mp3 then wma. An empty piece, as in "a,,b", gives an empty Extension. A trailing
// comma adds nothing, since start then equals the size.
std::string Formats(const std::string& list, const char* attribute) {
    std::string formats;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        formats += std::string("<Format") + attribute + "><Extension>" + list.substr(start, end - start) +
                   "</Extension></Format>";
        start = end + 1;
    }
    return formats;
}

std::string Element(const char* name, const std::string& list, bool feed) {
    // An empty list gives no element at all, so a kind the test does not name is left out of the
    // document instead of appearing empty.
    if (list.empty()) return std::string();
    return std::string("<") + name + ">" + Formats(list, feed ? " comesfrom=\"rss\"" : "") + "</" + name + ">";
}

}  // namespace

// The event is auto-reset and starts unsignalled, so each SetEvent releases one wait in WaitFor,
// which then counts again.
CRecordingEvents::CRecordingEvents() : posted_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

CRecordingEvents::~CRecordingEvents() { CloseHandle(posted_); }

void CRecordingEvents::PublishEntryPoint(ICOMManagerListener* entryPoint) {
    CScopedLock lock(lock_);
    published.push_back(entryPoint != nullptr);
}

void CRecordingEvents::Add(const Event& event) {
    {
        CScopedLock lock(lock_);
        events_.push_back(event);
    }
    // Signalled after the lock is released, so a woken waiter can take the lock at once and see
    // the new event.
    SetEvent(posted_);
}

std::vector<CRecordingEvents::Event> CRecordingEvents::Events() {
    CScopedLock lock(lock_);
    return events_;
}

std::vector<std::wstring> CRecordingEvents::Texts(Kind kind) {
    std::vector<std::wstring> texts;
    // Events() copies the list under the lock, so filtering runs on a snapshot without holding it.
    for (const Event& event : Events()) {
        if (event.kind == kind) texts.push_back(event.text);
    }
    return texts;
}

int CRecordingEvents::Count(Kind kind) {
    int count = 0;
    for (const Event& event : Events()) count += event.kind == kind;
    return count;
}

void CRecordingEvents::Clear() {
    CScopedLock lock(lock_);
    events_.clear();
}

bool CRecordingEvents::WaitFor(Kind kind, int count) {
    const ULONGLONG deadline = GetTickCount64() + kEventWaitMs;
    // Counts again after every wake, because one signal may come from an event of another kind or
    // stand for several posts. Each wait gets only the time left, so the whole wait stays within
    // kEventWaitMs.
    while (Count(kind) < count) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        WaitForSingleObject(posted_, static_cast<DWORD>(deadline - now));
    }
    return true;
}

std::string CapabilityDocument(const CapabilityLists& lists) {
    std::string playback = Element("Audio", lists.audio, false) + Element("Image", lists.image, false) +
                           Element("Video", lists.video, false) + Element("Audio", lists.feedAudio, true) +
                           Element("Video", lists.feedVideo, true) + lists.extra;
    // feedLists adds an opml File format marked as coming from rss.
    if (lists.feedLists) playback += "<File><Format comesfrom=\"rss\"><Extension>opml</Extension></Format></File>";
    const std::string applications =
        lists.ravelin ? "<Applications><Ravelin enable=\"true\" version=\"1.0\"/></Applications>"
                      : "";
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Devices xmlns=\"") + QB_CAPABILITY_NAMESPACE_URI +
           "\"><Device><PlaybackCapabilities>" + playback +
           "</PlaybackCapabilities><FileSystem>"
           "<Path content-type=\"sound\" depth=\"7\"><Target>\\MUSIC\\</Target></Path>"
           "<Path content-type=\"image\" depth=\"7\"><Target>\\PICTURE\\</Target></Path>"
           "<Path content-type=\"video\" depth=\"7\"><Target>\\VIDEO\\</Target></Path>"
           "<Path content-type=\"feeds\" depth=\"7\"><Target>\\FEEDS\\</Target></Path>"
           "</FileSystem>" +
           applications + "</Device></Devices>";
}

CoordinatorTest::CoordinatorTest() {
    CTransferManager::Controllers controllers{&mtp_, &msc_, []() { return false; }};
    CQBCommonManager::Options options;
    options.controllers = &controllers;
    // The data folder is given with a trailing backslash, as are the fake controllers' roots.
    options.dataFolder = data_.Path() + L"\\";
    coordinator_ = std::make_unique<CQBCommonManager>(std::move(options));
}

void RunDeviceCheck(CQBCommonManager& coordinator, bool playerMayHaveChanged) {
    // A zero request means the coordinator took no check. Otherwise the loop waits until
    // DeviceChecksApplied reaches this request's number, so an earlier check's result does not end
    // the wait.
    const uint32_t request = coordinator.OnDeviceStateChanged(playerMayHaveChanged);
    ASSERT_NE(0u, request) << "the coordinator took no device check";
    const DWORD start = GetTickCount();
    while (coordinator.DeviceChecksApplied() < request) {
        // Unsigned DWORD subtraction keeps the elapsed time right across a tick-count wraparound.
        ASSERT_LT(GetTickCount() - start, kEventWaitMs) << "the device check did not come back";
        // Sleeps up to 10 ms or until input arrives, then drains the queue. The device-checked
        // message is answered directly, and every other message is dispatched to its window.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == IMainFrameView::kDeviceCheckedMessage) {
                coordinator.OnDeviceChecked();
            } else {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
    }
}

void CoordinatorTest::SetUp() {
    // Each test opens a single-threaded COM apartment, and TearDown's CoUninitialize closes it.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_TRUE(registry_.IsActive());
    coordinator_->SetAutomationEvents(&events_);
    coordinator_->SetLauncher(&launcher_);
    coordinator_->SetFileVersion(L"2.1.0.7");
    coordinator_->TransferStage().SetWaits(1, 300);
    // Device checks start no update checker unless a test asks for one.
    SetSetting(L"AutoUpdate", 0);
}

void CoordinatorTest::TearDown() {
    coordinator_->Shutdown();
    // As at the program's exit, the coordinator goes only once no work a stop gave up on (a stop
    // helper or a device check that outlived its bound on a loaded machine) can reach it.
    if (!PumpMessagesUntil([] { return !CLeftBehindWork::IsAnyLeft(); }, kEventWaitMs)) {
        ADD_FAILURE() << "work left behind by the coordinator's stop never ended";
        // release() leaves the coordinator allocated, so work still running that reaches it does
        // not touch freed memory.
        coordinator_.release();
    } else {
        coordinator_.reset();
    }
    CoUninitialize();
}

void CoordinatorTest::ConnectPlayer(const std::string& capability, bool mtp) {
    // Picks the fake by transport. Its scripted result makes the next find report one found
    // device.
    CFakeDeviceController& player = mtp ? mtp_ : msc_;
    player.capability = capability;
    player.findResults = {CDeviceControllerBase::kDeviceFound};
    RunDeviceCheck(*coordinator_);
}

void CoordinatorTest::SetSetting(const wchar_t* name, DWORD value) {
    // A failed ASSERT here returns only from this helper, and the calling test goes on.
    ASSERT_TRUE(WriteSettingDword(name, value));
}
