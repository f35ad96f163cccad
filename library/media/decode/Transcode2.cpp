/*
 * Carries out the decoder graph behind ITranscode2. Initialize takes the cross-program
 * single-decode token, creates the sample sink and the signalling objects, and starts two threads,
 * each with its own message-only window. The control thread runs the graph's Run and Stop when
 * they are posted to it, and PostAndWait blocks the caller until the matching processed event is
 * signalled. The monitor thread polls the graph's event queue and reports aborts to the receiver.
 * SetFile rebuilds everything on each call, and Release undoes it in order: windows and threads
 * first, then COM objects and handles, and the token last.
 */
#include "library/media/decode/Transcode2.h"

#include <process.h>

#include <new>

#include "library/media/decode/Dump.h"
#include "library/media/decode/MemReader.h"
#include "library/media/decode/MemStream.h"
#include "library/media/decode/TranscodeTrace.h"
#include "library/util/WantedWait.h"
#include "platform/dshow/MediaType.h"

namespace {

// Private messages in the WM_APP range; thrProc handles them itself instead of passing them to the
// window procedure.
const UINT kStopMessage = WM_APP + 1;
const UINT kRunMessage = WM_APP + 2;
// A Run or Stop caller gets E_FAIL after this long, even though the control thread may still carry
// the request out later.
const DWORD kRequestTimeoutMs = 5000;
// A thread's first window waits for the desktop process when none runs yet, which on a fresh,
// loaded machine can take seconds: the wait is long, and ends at once if the thread ends instead.
const DWORD kThreadReadyTimeoutMs = 30000;
// JoinThread waits at most this long and then closes the thread handle whether or not the thread
// has ended.
const DWORD kThreadExitTimeoutMs = 10000;
const DWORD kEventPollMs = 10;

// True when the thread set its ready event; false when it ended first or the wait ran out.
bool WaitUntilReady(HANDLE thread, HANDLE ready) {
    // A null handle means _beginthreadex failed.
    if (thread == nullptr) return false;
    const HANDLE handles[] = {ready, thread};
    // The ready event is listed first, so only WAIT_OBJECT_0 means ready; the thread ending gives
    // WAIT_OBJECT_0 + 1, and running out of time gives WAIT_TIMEOUT.
    return WaitForMultipleObjects(2, handles, FALSE, kThreadReadyTimeoutMs) == WAIT_OBJECT_0;
}

const wchar_t kControlClass[] = L"TranscodeThreadClass";
const wchar_t kMonitorClass[] = L"TranscodeEventMonitorThreadClass";

LRESULT CALLBACK HiddenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return 0;
    // WM_CLOSE reaches DefWindowProcW, which destroys the window; the quit posted here then makes
    // GetMessageW return 0 and ends the thread's loop.
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// A message-only window: it needs no display, and WM_CLOSE posted to it ends its thread's loop.
HWND CreateHiddenWindow(const wchar_t* className) {
    WNDCLASSW windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = HiddenWindowProc;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);  // already registered by an earlier graph: fine
    return CreateWindowExW(0, className, L"", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

// Nulling the field is what makes a second Release a no-op for that member.
template <class T>
void ReleaseField(T*& field) {
    if (field != nullptr) {
        field->Release();
        field = nullptr;
    }
}

void CloseField(HANDLE& handle) {
    if (handle != nullptr) {
        CloseHandle(handle);
        handle = nullptr;
    }
}

// Closing through CloseField also nulls the handle, so a later join returns at once.
void JoinThread(HANDLE& thread) {
    if (thread == nullptr) return;
    WaitForSingleObject(thread, kThreadExitTimeoutMs);
    CloseField(thread);
}

}  // namespace

// Out of memory gives null and never throws; the constructor only stores its arguments, and the
// real resources are made when SetFile calls Initialize.
ITranscode2* CreateTranscode2(ISampleReceiver2* receiver, std::function<bool()> wanted) {
    return new (std::nothrow) CTranscode2(receiver, std::move(wanted));
}

CTranscode2::CTranscode2(ISampleReceiver2* receiver, std::function<bool()> wanted)
    : receiver_(receiver), wanted_(std::move(wanted)) {}

// Deleting a live graph would leave its threads running on a freed object: tear it down first.
CTranscode2::~CTranscode2() {
    TranscodeTrace("Enter %s() (%p)\n", "CTranscode2::~CTranscode2", this);
    Release();
    TranscodeTrace("Leave %s() (%p)\n", "CTranscode2::~CTranscode2", this);
}

void CTranscode2::Release() {
    TranscodeTrace("Enter %s() (%p)\n", "CTranscode2::Release", this);
    // Exchanging the windows for null makes PostAndWait refuse new requests and keeps a repeated
    // Release from posting again.
    if (HWND window = controlWindow_.exchange(nullptr)) PostMessageW(window, WM_CLOSE, 0, 0);
    if (HWND window = monitorWindow_.exchange(nullptr)) PostMessageW(window, WM_CLOSE, 0, 0);
    // The threads are joined before any COM object goes, because the control thread drives
    // mediaControl_ and the monitor thread reads mediaEvent_ and receiver_.
    JoinThread(controlThread_);
    JoinThread(monitorThread_);
    // Detaching the receiver first keeps any sample still in flight from reaching it during
    // teardown.
    if (sink_ != nullptr) sink_->SetReceiver(nullptr);
    ReleaseField(sinkFilter_);
    ReleaseField(mediaSeeking_);
    ReleaseField(mediaControl_);
    if (IMediaEvent* events = mediaEvent_.exchange(nullptr)) events->Release();
    ReleaseField(graph_);
    if (sink_ != nullptr) {
        // Balances the AddRef on the inner unknown taken in Initialize.
        sink_->GetInner()->Release();
        sink_ = nullptr;
    }
    if (inputMediaType_ != nullptr) {
        DeleteMediaTypeRecord(inputMediaType_);
        inputMediaType_ = nullptr;
    }
    ReleaseField(memReader_);
    delete memStream_;
    memStream_ = nullptr;
    CloseField(controlReadyEvent_);
    CloseField(stopProcessedEvent_);
    CloseField(m_hRunProcessedEvent);
    CloseField(monitorReadyEvent_);
    CloseField(graphControlMutex_);
    // The token goes back last, once nothing of this graph is left running.
    ReleaseSingleMode();
    TranscodeTrace("Leave %s() (%p)\n", "CTranscode2::Release", this);
}

void CTranscode2::ReleaseSingleMode() {
    TranscodeTrace("Enter %s() (%p)\n", "CTranscode2::ReleaseSingleMode", this);
    // The exchange means each token taken is handed back once, even when Release and
    // ReleaseSingleMode race on different threads; signalling the named event frees it for the
    // next waiter.
    if (HANDLE token = singleModeEvent_.exchange(nullptr)) {
        SetEvent(token);
        CloseHandle(token);
    }
    TranscodeTrace("Leave %s() (%p)\n", "CTranscode2::ReleaseSingleMode", this);
}

HRESULT CTranscode2::Initialize(ISampleReceiver2* receiver) {
    static const char kName[] = "CTranscode2::Initialize";
    TranscodeTrace("Enter %s() (%p)\n", kName, this);
    HRESULT hr = S_OK;
    // When no program has created the named event, the graph goes on without waiting and holds no
    // token.
    if (HANDLE token = OpenEventW(EVENT_ALL_ACCESS, TRUE, L"TranscodeSingleModeEvent")) {
        TranscodeTrace("  @%s(): Calling WaitForSingleObject(). (%p)\n", kName, this);
        // Either wait reports true only when the event was actually acquired.
        const bool taken = wanted_ ? WaitWhileWanted(token, INFINITE, wanted_)
                                   : WaitForSingleObject(token, INFINITE) == WAIT_OBJECT_0;
        TranscodeTrace("  @%s(): Done WaitForSingleObject(). (%p)\n", kName, this);
        if (taken) {
            singleModeEvent_ = token;
        } else {
            // The token was not taken, so it must not be given back.
            CloseHandle(token);
            hr = E_FAIL;
        }
        // A caller that let the graph go meanwhile keeps no token: whoever lets it go gives back
        // a token already held, and one taken after that is given back below.
        if (wanted_ && !wanted_()) hr = E_ABORT;
    }
    if (SUCCEEDED(hr)) {
        // Create can return an object together with a failing hr, so a non-null sink and a
        // successful hr are checked separately.
        sink_ = CDump::Create(nullptr, &hr);
        if (sink_ == nullptr) {
            hr = E_OUTOFMEMORY;
        } else {
            sink_->GetInner()->AddRef();
            if (SUCCEEDED(hr))
                hr = sink_->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&sinkFilter_));
        }
    }
    if (SUCCEEDED(hr)) {
        receiver_ = receiver;
        sink_->SetReceiver(receiver);
        // All four are auto-reset and start unsignalled, so each Set wakes exactly one wait.
        controlReadyEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        stopProcessedEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        m_hRunProcessedEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        monitorReadyEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        graphControlMutex_ = CreateMutexW(nullptr, FALSE, nullptr);
        if (!controlReadyEvent_ || !stopProcessedEvent_ || !m_hRunProcessedEvent || !monitorReadyEvent_ ||
            !graphControlMutex_)
            hr = E_FAIL;
    }
    if (SUCCEEDED(hr)) {
        controlThread_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ControlThreadEntry, this, 0, nullptr));
        monitorThread_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, MonitorThreadEntry, this, 0, nullptr));
        // The ready event is set even when window creation failed, so the window is checked as
        // well.
        if (!WaitUntilReady(controlThread_, controlReadyEvent_) || controlWindow_ == nullptr) hr = E_FAIL;
        if (!WaitUntilReady(monitorThread_, monitorReadyEvent_) || monitorWindow_ == nullptr) hr = E_FAIL;
    }
    // Only the token is undone here; anything else made before a failure stays until the next
    // Release.
    if (FAILED(hr)) ReleaseSingleMode();
    TranscodeTrace("Leave %s() = 0x%x (%p)\n", kName, static_cast<unsigned>(hr), this);
    return hr;
}

HRESULT CTranscode2::SetFile(const wchar_t* path, int sourceKind) {
    static const char kName[] = "CTranscode2::SetFile";
    TranscodeTrace("Enter %s() (%p)\n", kName, this);
    // Each call discards the previous graph and waits for the token again; receiver_ carries the
    // receiver over to the new graph.
    Release();
    HRESULT hr = Initialize(receiver_);
    IBaseFilter* feeding = nullptr;
    // BuildGraph hands back a reference to the filter whose input is recorded, and it is released
    // at the end.
    if (SUCCEEDED(hr)) hr = BuildGraph(path, sourceKind, &feeding);
    if (SUCCEEDED(hr) && graph_ == nullptr) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&mediaControl_));
    if (SUCCEEDED(hr)) hr = graph_->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&mediaSeeking_));
    IPin* input = nullptr;
    if (SUCCEEDED(hr)) {
        // Stays E_FAIL unless an input pin is found, so a feeding filter with no input pin fails
        // SetFile.
        hr = E_FAIL;
        IEnumPins* pins = nullptr;
        if (feeding != nullptr && SUCCEEDED(feeding->EnumPins(&pins))) {
            IPin* pin = nullptr;
            while (input == nullptr && pins->Next(1, &pin, nullptr) == S_OK) {
                PIN_DIRECTION direction;
                if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_INPUT) {
                    input = pin;
                } else {
                    pin->Release();
                }
            }
            pins->Release();
        }
    }
    if (input != nullptr) {
        if (inputMediaType_ == nullptr) inputMediaType_ = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
        if (inputMediaType_ == nullptr) {
            hr = E_OUTOFMEMORY;
        } else {
            *inputMediaType_ = AM_MEDIA_TYPE{};
            // The connection type of the feeding filter's input pin is what GetInputMediaType
            // later copies out.
            hr = input->ConnectionMediaType(inputMediaType_);
            if (FAILED(hr)) {
                DeleteMediaTypeRecord(inputMediaType_);
                inputMediaType_ = nullptr;
            } else {
                // Media time makes GetDuration report 100-nanosecond units; the result of this
                // call is not checked.
                mediaSeeking_->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME);
            }
        }
        input->Release();
    }
    if (feeding != nullptr) feeding->Release();
    TranscodeTrace("Leave %s() = 0x%x (%p)\n", kName, static_cast<unsigned>(hr), this);
    return hr;
}

HRESULT CTranscode2::PostAndWait(UINT message, HANDLE processed) {
    HWND window = controlWindow_;
    if (window == nullptr || processed == nullptr || mediaControl_ == nullptr) return E_FAIL;
    // Resetting before posting keeps a signal left by an earlier, timed-out request from being
    // taken as this one's answer.
    ResetEvent(processed);
    if (!PostMessageW(window, message, 0, 0)) return E_FAIL;
    return WaitForSingleObject(processed, kRequestTimeoutMs) == WAIT_OBJECT_0 ? S_OK : E_FAIL;
}

HRESULT CTranscode2::Run() {
    static const char kName[] = "CTranscode2::Run";
    TranscodeTrace("Enter %s() (%p)\n", kName, this);
    HRESULT hr = PostAndWait(kRunMessage, m_hRunProcessedEvent);
    // Traced only when every precondition held, so the post or the wait itself failed.
    if (FAILED(hr) && controlWindow_ != nullptr && m_hRunProcessedEvent != nullptr && mediaControl_ != nullptr)
        TranscodeTrace("WaitForSingleObject(m_hRunProcessedEvent, 5000) failed. 0x%x\n", static_cast<unsigned>(hr));
    TranscodeTrace("Leave %s() = 0x%x (%p)\n", kName, static_cast<unsigned>(hr), this);
    return hr;
}

HRESULT CTranscode2::Stop() {
    static const char kName[] = "CTranscode2::Stop";
    TranscodeTrace("Enter %s() (%p)\n", kName, this);
    const HRESULT hr = PostAndWait(kStopMessage, stopProcessedEvent_);
    TranscodeTrace("Leave %s() = 0x%x (%p)\n", kName, static_cast<unsigned>(hr), this);
    return hr;
}

HRESULT CTranscode2::GetInputMediaType(AM_MEDIA_TYPE* type) {
    static const char kName[] = "CTranscode2::GetInputMediaType";
    TranscodeTrace("Enter %s() (%p)\n", kName, this);
    HRESULT hr = E_FAIL;
    // Copying into inputMediaType_ itself is refused, since freeing the target first would free
    // the source too.
    if (inputMediaType_ != nullptr && type != nullptr && type != inputMediaType_) {
        // The caller's record must be zeroed or valid, because its old contents are freed first.
        FreeMediaTypeContents(*type);
        hr = CopyMediaTypeContents(*type, *inputMediaType_);
    }
    TranscodeTrace("Leave %s() = 0x%x (%p)\n", kName, static_cast<unsigned>(hr), this);
    return hr;
}

HRESULT CTranscode2::GetDuration(LONGLONG* milliseconds) {
    static const char kName[] = "CTranscode2::GetDuration";
    TranscodeTrace("Enter %s() (%p)\n", kName, this);
    HRESULT hr = E_FAIL;
    if (mediaSeeking_ != nullptr && milliseconds != nullptr) {
        LONGLONG duration = 0;
        hr = mediaSeeking_->GetDuration(&duration);
        // 100-nanosecond units to milliseconds.
        if (SUCCEEDED(hr)) *milliseconds = duration / 10000;
    }
    TranscodeTrace("Leave %s() = 0x%x (%p)\n", kName, static_cast<unsigned>(hr), this);
    return hr;
}

unsigned __stdcall CTranscode2::ControlThreadEntry(void* self) {
    static_cast<CTranscode2*>(self)->thrProc();
    return 0;
}

unsigned __stdcall CTranscode2::MonitorThreadEntry(void* self) {
    static_cast<CTranscode2*>(self)->thrMonitorEventProc();
    return 0;
}

void CTranscode2::thrProc() {
    // Each thread joins the multithreaded apartment for its COM calls, and leaves it when its loop
    // ends.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    controlWindow_ = CreateHiddenWindow(kControlClass);
    // Signalled even when the window could not be made; Initialize checks controlWindow_ for that.
    SetEvent(controlReadyEvent_);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == kStopMessage) {
            // Run and Stop on the graph happen only while holding graphControlMutex_.
            if (WaitForSingleObject(graphControlMutex_, INFINITE) == WAIT_OBJECT_0) {
                if (mediaControl_ != nullptr) mediaControl_->Stop();
                ReleaseMutex(graphControlMutex_);
            }
            // The processed event is set even if the mutex wait failed, so the caller does not sit
            // out the full timeout.
            SetEvent(stopProcessedEvent_);
        } else if (message.message == kRunMessage) {
            if (WaitForSingleObject(graphControlMutex_, INFINITE) == WAIT_OBJECT_0) {
                if (mediaControl_ != nullptr) {
                    const HRESULT hr = mediaControl_->Run();
                    TranscodeTrace("  @%s() Done IMediaControl::Run() = 0x%x\n", "CTranscode2::thrProc",
                                   static_cast<unsigned>(hr));
                }
                ReleaseMutex(graphControlMutex_);
            }
            SetEvent(m_hRunProcessedEvent);
        } else {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    CoUninitialize();
}

void CTranscode2::thrMonitorEventProc() {
    TranscodeTrace("Enter %s(%p)\n", "CTranscode2::thrMonitorEventProc", this);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    monitorWindow_ = CreateHiddenWindow(kMonitorClass);
    SetEvent(monitorReadyEvent_);
    for (;;) {
        MSG message;
        // Pending messages come before event polling; removing WM_QUIT, or a GetMessageW error,
        // ends the loop.
        if (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            if (GetMessageW(&message, nullptr, 0, 0) <= 0) break;
            TranslateMessage(&message);
            DispatchMessageW(&message);
            continue;
        }
        DrainGraphEvents();
        // Between the polls a message ends the wait at once: Release's WM_CLOSE, whose join would
        // otherwise sit out the rest of the interval on every song.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kEventPollMs, QS_ALLINPUT);
    }
    CoUninitialize();
}

void CTranscode2::DrainGraphEvents() {
    // Read once into a local, because Release can exchange the shared pointer for null.
    IMediaEvent* events = mediaEvent_;
    if (events == nullptr) return;
    long code = 0;
    LONG_PTR first = 0, second = 0;
    // A zero timeout makes GetEvent fail as soon as the queue is empty, which ends the drain.
    while (SUCCEEDED(events->GetEvent(&code, &first, &second, 0))) {
        // Completion reaches the receiver through the sink; only an abort is passed on here.
        if (code == EC_ERRORABORT && receiver_ != nullptr) receiver_->OnStop(1);
        // Every event taken from the queue has its parameters freed, whatever its code.
        events->FreeEventParams(code, first, second);
    }
}
