/*
 * Test doubles and helpers for the contents tests. CTestDataObject is an in-memory IDataObject
 * that keeps one byte block per clipboard format. The scripted coordinator and iTunes client
 * answer from their public fields. CContentSink records each item the manager posts and then
 * deletes it. ContentsFixture wires these into the manager and starts it; its waits succeed once
 * every announced item has reached the sink or been reported done. CWindowThread runs work on a
 * message-only window's thread and can be pinged to measure how long that window takes to answer.
 */
#include "tests/contents/ContentsTestSupport.h"

#include <objbase.h>
#include <process.h>
#include <shlobj.h>

#include "library/util/FileSystem.h"

void CTestDataObject::SetBytes(CLIPFORMAT format, const void* bytes, size_t size) {
    // Stores a copy and replaces any earlier block of the same format.
    blocks_[format] = std::string(static_cast<const char*>(bytes), size);
}

void CTestDataObject::SetBytes(const wchar_t* formatName, const void* bytes, size_t size) {
    SetBytes(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(formatName)), bytes, size);
}

void CTestDataObject::SetText(const std::wstring& text) {
    // The terminating null is included, so "ab" gives 3 wide characters, 6 bytes.
    SetBytes(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

void CTestDataObject::SetFiles(const std::vector<std::wstring>& paths) {
    // Builds a DROPFILES block: the header, then each path null-terminated and one extra null to
    // end the list. For {"a","b"} that is "a\0b\0\0", 10 bytes after the header.
    std::wstring list;
    for (const std::wstring& path : paths) list += path + L'\0';
    list += L'\0';
    DROPFILES header = {};
    // The offset equals the header size, so the list starts right after it; fWide marks the paths
    // as UTF-16.
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    std::string block(reinterpret_cast<const char*>(&header), sizeof(header));
    block.append(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(wchar_t));
    SetBytes(CF_HDROP, block.data(), block.size());
}

STDMETHODIMP CTestDataObject::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDataObject) return E_NOINTERFACE;
    *out = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP CTestDataObject::QueryGetData(FORMATETC* format) {
    if (!format) return E_INVALIDARG;
    // Only the HGLOBAL medium is offered.
    if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    return blocks_.count(format->cfFormat) ? S_OK : DV_E_FORMATETC;
}

STDMETHODIMP CTestDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
    if (!format || !medium) return E_INVALIDARG;
    const HRESULT available = QueryGetData(format);
    if (available != S_OK) return available;
    // operator[] cannot insert here, because QueryGetData has just confirmed the format exists.
    const std::string& bytes = blocks_[format->cfFormat];
    // Each call hands out a fresh copy. With pUnkForRelease null, the receiver frees it through
    // ReleaseStgMedium.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!memory) return E_OUTOFMEMORY;
    memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    medium->pUnkForRelease = nullptr;
    return S_OK;
}

// Canonical formats and enumeration are not offered, so consumers must ask for a format directly.
STDMETHODIMP CTestDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CTestDataObject::EnumFormatEtc(DWORD, IEnumFORMATETC** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

void CScriptedCoordinator::NotifyItemDone(uint32_t) { ++itemsDone; }

void CScriptedCoordinator::GetSyncFileList(int kind, std::vector<std::wstring>* list) {
    // Only kind 0 receives previousSync; for other kinds the list is left untouched.
    if (kind == 0) *list = previousSync;
}

bool CScriptedCoordinator::DeviceRequest(CTNContent* content, std::wstring* existingPath) {
    // The callback fires before the lookup, so tests see every question, including those for songs
    // not on the player.
    if (onDeviceRequest) onDeviceRequest();
    if (!onPlayer.count(content->sourcePath)) return false;
    *existingPath = L"\\Music\\" + content->relativePath;
    return true;
}

CScriptedITunesClient::CScriptedITunesClient()
    : enteredEnumerate(CreateEventW(nullptr, TRUE, FALSE, nullptr)), cancel_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CScriptedITunesClient::~CScriptedITunesClient() {
    CloseHandle(enteredEnumerate);
    CloseHandle(cancel_);
}

bool CScriptedITunesClient::Enumerate(const std::vector<std::wstring>& wanted, const ItemSink& sink,
                                      const std::wstring& searchName) {
    // Each call is recorded before any blocking, so tests can inspect the request while the call
    // is still waiting.
    enumeratedNames.push_back(searchName);
    enumeratedPaths.push_back(wanted);
    SetEvent(enteredEnumerate);
    // In blocking mode no items are produced. The call waits for cancel_, lingers
    // returnAfterCancelMs, optionally signals leftEnumerate, and reports failure.
    if (blockInEnumerate) {
        WaitForSingleObject(cancel_, INFINITE);
        Sleep(returnAfterCancelMs);
        if (leftEnumerate != nullptr) SetEvent(leftEnumerate);
        return false;
    }
    // Returns true only when every wanted path is in library; missing paths are skipped, and an
    // empty request returns true.
    bool all = true;
    for (const std::wstring& path : wanted) {
        if (!library.count(path)) {
            all = false;
            continue;
        }
        // Each track is heap-allocated and passed to the sink, which takes ownership.
        CTNContent* track = new CTNContent(1, 0);
        track->sourcePath = path;
        sink(track);
    }
    return all;
}

int32_t CScriptedITunesClient::CountTracks(const std::wstring& name) {
    const auto found = selections.find(name);
    return found == selections.end() ? 0 : found->second;
}

bool CScriptedITunesClient::ReadTracks(const std::wstring& name, const ItemSink& sink) {
    const auto found = readable.find(name);
    if (found == readable.end()) return false;
    for (int32_t i = 0; i < found->second; ++i) {
        CTNContent* track = new CTNContent(1, 0);
        // Synthetic paths: name "Mix", i = 2 gives C:\iTunes\Mix\2.m4a.
        track->sourcePath = L"C:\\iTunes\\" + name + L"\\" + std::to_wstring(i) + L".m4a";
        sink(track);
    }
    return true;
}

void CContentSink::PostContent(CTNContent* content) {
    {
        CScopedLock lock(lock_);
        // The fields are copied under the lock, and the item is deleted after the lock is
        // released.
        arrivals_.push_back(Arrival{content->sourcePath, content->relativePath, content->replaceExisting,
                                    content->deleteSource, content->syncKind, content->kind, content->fileType,
                                    content->originFlag, content->lookupId, content->deviceObjectId,
                                    content->companionSourcePath, content->companionRelativePath});
    }
    delete content;
}

std::vector<CContentSink::Arrival> CContentSink::Arrivals() {
    CScopedLock lock(lock_);
    // Returns a copy, so callers can iterate without holding the lock.
    return arrivals_;
}

size_t CContentSink::Count() {
    CScopedLock lock(lock_);
    return arrivals_.size();
}

ContentsFixture::ContentsFixture() {
    manager.SetRunLedger(&runs);
    manager.SetCoordinator(&coordinator);
    // A player that plays every format, so the checks pass what these tests drop.
    manager.SetFileTypeMasks(~uint64_t(0), ~uint64_t(0));
    manager.SetSyncFolderSource(&folders);
    // The fixture owns the client until the factory hands it to the manager; clientHandedOver
    // records that transfer.
    client = new CScriptedITunesClient();
    manager.SetITunesClientFactory([this](const std::wstring&) {
        clientHandedOver = true;
        return std::unique_ptr<IITunesLibraryClient>(client);
    });
    manager.SetNext(&sink);
    // Start comes last, after every collaborator is set.
    manager.Start();
}

ContentsFixture::~ContentsFixture() {
    // Stop precedes detaching the sink, so the manager is halted before its next stage is cleared.
    manager.Stop();
    manager.SetNext(nullptr);
    // The client is deleted only if the manager never received it.
    if (!clientHandedOver) delete client;
}

bool ContentsFixture::WaitAccounted(DWORD timeoutMs) {
    return WaitFor(
        [this] {
            // Every announced item must be either in the sink or reported done. For example,
            // announced 3, sink 2 and done 1 is accounted.
            return manager.GetAnnouncedCount() == int32_t(sink.Count()) + coordinator.itemsDone.load();
        },
        timeoutMs);
}

bool ContentsFixture::WaitAnnouncedAndAccounted(int32_t expectedAnnounced, DWORD timeoutMs) {
    return WaitFor(
        [this, expectedAnnounced] {
            const int32_t announced = manager.GetAnnouncedCount();
            // Also requiring the exact announced count prevents an early success at 0 == 0 + 0,
            // before anything has been announced.
            return announced == expectedAnnounced &&
                   announced == int32_t(sink.Count()) + coordinator.itemsDone.load();
        },
        timeoutMs);
}

bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap.
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(5);
    }
    // Settle: nothing more may arrive after the condition first holds.
    Sleep(50);
    return condition();
}

std::wstring MakeTempFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps concurrent test processes apart, and leftovers from an earlier run are
    // removed first.
    std::wstring folder = std::wstring(temp) + L"qb_contents_" + name + L"_" + std::to_wstring(GetCurrentProcessId());
    RemoveTree(folder);
    CreateFolderTree(folder);
    return folder;
}

void RemoveTree(const std::wstring& folder) {
    const std::wstring prefixed = AddLongPathPrefix(folder);
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((prefixed + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            // Real directories are recursed into. A directory reparse point is removed as a link,
            // without following it into its target.
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                RemoveTree(path);
            } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveDirectoryW(AddLongPathPrefix(path).c_str());
            } else {
                // Clears read-only and similar attributes so DeleteFileW can succeed.
                SetFileAttributesW(AddLongPathPrefix(path).c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(AddLongPathPrefix(path).c_str());
            }
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    // The folder itself goes last; failures are ignored.
    RemoveDirectoryW(prefixed.c_str());
}

bool WriteEmptyFile(const std::wstring& path) {
    // CREATE_ALWAYS truncates an existing file to zero length.
    HANDLE file = CreateFileW(AddLongPathPrefix(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

namespace {

const UINT kRunWorkMessage = WM_APP + 1;
const wchar_t kWindowThreadClass[] = L"QbContentsTestWindowThread";

}  // namespace

CWindowThread::CWindowThread()
    : ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      started_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    // Waits for the thread to signal ready_. That event is set even when window creation fails, in
    // which case window_ stays null.
    thread_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CWindowThread::ThreadEntry, this, 0, nullptr));
    if (thread_) WaitForSingleObject(ready_, 30000);
}

CWindowThread::~CWindowThread() {
    // WM_CLOSE makes DefWindowProc destroy the window, and WM_DESTROY then posts the quit that
    // ends the thread's loop.
    if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
    if (thread_) {
        WaitForSingleObject(thread_, 60000);
        CloseHandle(thread_);
    }
    CloseHandle(ready_);
    CloseHandle(started_);
    CloseHandle(done_);
}

unsigned __stdcall CWindowThread::ThreadEntry(void* self) {
    CWindowThread* owner = static_cast<CWindowThread*>(self);
    // The main window's thread is a COM apartment of its own.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &CWindowThread::WindowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowThreadClass;
    RegisterClassW(&windowClass);
    // A message-only window; the owner travels as the create parameter.
    owner->window_ = CreateWindowExW(0, kWindowThreadClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     windowClass.hInstance, owner);
    SetEvent(owner->ready_);
    MSG message;
    while (owner->window_ && GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    // COM is uninitialized only when initialization succeeded.
    if (SUCCEEDED(com)) CoUninitialize();
    return 0;
}

LRESULT CALLBACK CWindowThread::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The owner is stored on WM_NCCREATE, so later messages can find it; any message before
        // that sees a null owner and is passed on.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    CWindowThread* owner = reinterpret_cast<CWindowThread*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == kRunWorkMessage && owner) {
        // started_ and done_ bracket the work, so tests can tell when it begins and when it ends.
        SetEvent(owner->started_);
        owner->work_();
        SetEvent(owner->done_);
        return 0;
    }
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

void CWindowThread::Run(std::function<void()> work) {
    // Both events are reset before posting, so waits after Run see only this run's signals.
    ResetEvent(started_);
    ResetEvent(done_);
    work_ = std::move(work);
    PostMessageW(window_, kRunWorkMessage, 0, 0);
}

// Pings the window with WM_NULL, each ping bounded by boundMs. It returns false on the first ping
// that times out, and true once until holds or limitMs has passed. slowestMs_ keeps the longest
// reply; replies of 3 and 40 ms leave 40.
bool CWindowThread::AnswersUntil(const std::function<bool()>& until, DWORD boundMs, DWORD limitMs) {
    const DWORD start = GetTickCount();
    while (!until() && GetTickCount() - start < limitMs) {
        const DWORD sent = GetTickCount();
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, boundMs, &result)) return false;
        const DWORD answeredMs = GetTickCount() - sent;
        if (answeredMs > slowestMs_) slowestMs_ = answeredMs;
        Sleep(10);
    }
    return true;
}
