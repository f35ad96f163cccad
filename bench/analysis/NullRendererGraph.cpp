/*
 * Builds one filter graph per song and tears it down again. The graph runs from the system's file
 * source, through whatever splitter and decoder the graph itself picks, into a sample grabber that
 * accepts only PCM audio and then a null renderer. It runs with no reference clock until the
 * stream ends. DecodeOnce times building plus teardown apart from the run and adds both into the
 * caller's NullRendererTimes. DecodeWithNullRenderer zeroes those times and repeats DecodeOnce,
 * stopping at the first song that fails.
 */
#include "bench/analysis/NullRendererGraph.h"

#include <windows.h>
#include <dshow.h>
#include <qedit.h>

#include "bench/BenchSupport.h"

namespace {

// The platform's sample grabber and null renderer; the headers declare neither class identifier.
const CLSID kSampleGrabber = {0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
const CLSID kNullRenderer = {0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
// Sixty seconds for one song's stream to end; a song that takes longer makes WaitForCompletion
// return something other than S_OK, and the song counts as failed.
const long kCompletionTimeoutMs = 60000;

// Releases an interface and nulls the pointer, so a second call on the same pointer does nothing.
template <class T>
void ReleaseAll(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// Returns the filter's first pin of the wanted direction with a reference the caller must release,
// or null when there is none or the pins cannot be listed; pins of the other direction are
// released before the next is fetched.
IPin* PinOf(IBaseFilter* filter, PIN_DIRECTION wanted) {
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins))) return nullptr;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION direction;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted) break;
        ReleaseAll(pin);
    }
    pins->Release();
    return pin;
}

// The new filter stays in *filter even when adding it to the graph fails, so the caller's release
// still covers it.
HRESULT AddFilter(IGraphBuilder* graph, const CLSID& id, const wchar_t* name, IBaseFilter** filter) {
    HRESULT hr = CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(filter));
    if (SUCCEEDED(hr)) hr = graph->AddFilter(*filter, name);
    return hr;
}

// Connects the first output pin of one filter to the first input pin of the other; E_FAIL when
// either has no such pin.
HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to) {
    IPin* output = PinOf(from, PINDIR_OUTPUT);
    IPin* input = PinOf(to, PINDIR_INPUT);
    // Intelligent connect: the graph inserts the splitter and the decoder it would choose itself.
    const HRESULT hr = output && input ? graph->Connect(output, input) : E_FAIL;
    ReleaseAll(output);
    ReleaseAll(input);
    return hr;
}

// Builds source -> (splitter, decoder) -> grabber taking PCM only -> null renderer, clock-free.
HRESULT BuildGraph(IGraphBuilder* graph, const std::wstring& path) {
    IBaseFilter* source = nullptr;
    IBaseFilter* grabber = nullptr;
    IBaseFilter* renderer = nullptr;
    HRESULT hr = graph->AddSourceFilter(path.c_str(), L"Source", &source);
    if (SUCCEEDED(hr)) hr = AddFilter(graph, kSampleGrabber, L"Grabber", &grabber);
    if (SUCCEEDED(hr)) {
        ISampleGrabber* settings = nullptr;
        hr = grabber->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&settings));
        if (SUCCEEDED(hr)) {
            // Only major type and subtype are set, so the grabber takes PCM of any rate and
            // layout, and the graph must insert a decoder to reach it.
            AM_MEDIA_TYPE pcm = {};
            pcm.majortype = MEDIATYPE_Audio;
            pcm.subtype = MEDIASUBTYPE_PCM;
            hr = settings->SetMediaType(&pcm);
            settings->Release();
        }
    }
    if (SUCCEEDED(hr)) hr = AddFilter(graph, kNullRenderer, L"Null", &renderer);
    if (SUCCEEDED(hr)) hr = ConnectFilters(graph, source, grabber);
    if (SUCCEEDED(hr)) hr = ConnectFilters(graph, grabber, renderer);
    IMediaFilter* timing = nullptr;
    // Without a reference clock the renderer takes samples as fast as they come rather than at
    // playback speed.
    if (SUCCEEDED(hr)) hr = graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&timing));
    if (SUCCEEDED(hr)) hr = timing->SetSyncSource(nullptr);
    // These releases run on success and failure alike; each step after a failure is skipped, and
    // the first failing code is returned.
    ReleaseAll(timing);
    ReleaseAll(source);
    ReleaseAll(grabber);
    ReleaseAll(renderer);
    return hr;
}

// One song: true when the graph was built and reported the end of the stream.
bool DecodeOnce(const std::wstring& path, NullRendererTimes* times) {
    const double start = bench::Now();
    IGraphBuilder* graph = nullptr;
    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&graph));
    if (SUCCEEDED(hr)) hr = BuildGraph(graph, path);
    if (SUCCEEDED(hr)) hr = graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    if (SUCCEEDED(hr)) hr = graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    // Start to running covers creating and building; ended to after the releases covers stopping
    // and teardown; both go into build.
    const double running = bench::Now();
    long code = 0;
    if (SUCCEEDED(hr)) hr = control->Run();
    if (SUCCEEDED(hr)) hr = events->WaitForCompletion(kCompletionTimeoutMs, &code);
    const double ended = bench::Now();
    if (control) control->Stop();
    ReleaseAll(events);
    ReleaseAll(control);
    ReleaseAll(graph);
    times->run += ended - running;
    // E.g. start 0, running 0.020, ended 0.050, teardown done at 0.055: run gains 0.030 and build
    // gains 0.005 + 0.020 = 0.025.
    times->build += bench::Now() - ended + running - start;
    // WaitForCompletion must have returned S_OK and the event must be the normal end of stream; a
    // timeout, abort or error code counts as failed.
    const bool completed = hr == S_OK && code == EC_COMPLETE;
    if (completed) ++times->completed;
    return completed;
}

}  // namespace

bool DecodeWithNullRenderer(const std::wstring& path, int songs, NullRendererTimes* times) {
    *times = NullRendererTimes{};
    for (int i = 0; i < songs; ++i) {
        if (!DecodeOnce(path, times)) return false;
    }
    return true;
}
