/*
 * Gets the compressed wave format that a separate layer-3 decoder would receive for an MPEG audio
 * file. It does this by hand-wiring a file source, the MPEG-1 stream splitter and that decoder in
 * a new filter graph, then reading the type the decoder's input pin accepted. Each step runs only
 * if every earlier step succeeded, so the first failing HRESULT is the one returned.
 */
#include "library/media/decode/SplitterAudioFormat.h"

#include <dshow.h>

#include <cstring>

#include "library/util/ScopedCom.h"
#include "platform/dshow/MediaType.h"

namespace {

// The platform's MPEG layer-3 decoder.
const CLSID kMpegLayer3Decoder = {0x38BE3000, 0xDBF4, 0x11D0, {0x86, 0x0E, 0x00, 0xA0, 0x24, 0xCF, 0xEF, 0x6D}};

// Hands back one reference to the first pin facing the wanted way; the caller owns it, and every
// other pin is released as it is passed over.
HRESULT FirstPin(IBaseFilter* filter, PIN_DIRECTION wanted, IPin** found) {
    *found = nullptr;
    CScopedComPtr<IEnumPins> pins;
    HRESULT hr = filter->EnumPins(pins.Receive());
    if (FAILED(hr)) return hr;
    IPin* pin = nullptr;
    // Stops at the first match or when the enumerator has no more pins; the enumerator itself is
    // released by its scoped pointer.
    while (*found == nullptr && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION direction;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted) {
            *found = pin;
        } else {
            pin->Release();
        }
    }
    // VFW_E_NOT_FOUND also covers a filter with no pins at all.
    return *found != nullptr ? S_OK : VFW_E_NOT_FOUND;
}

// The type the decoder's input pin was connected with.
HRESULT CopyConnectionWaveFormat(IPin* input, WAVEFORMATEX* format) {
    AM_MEDIA_TYPE type{};
    HRESULT hr = input->ConnectionMediaType(&type);
    if (FAILED(hr)) return hr;
    // A connection type without a wave format block counts as failure, and the type's contents are
    // freed either way.
    hr = CopyWaveFormatBlock(type, format) ? S_OK : E_FAIL;
    FreeMediaTypeContents(type);
    return hr;
}

}  // namespace

HRESULT GetSplitterAudioFormat(const wchar_t* path, WAVEFORMATEX* format) {
    if (path == nullptr || format == nullptr) return E_POINTER;
    CScopedComPtr<IGraphBuilder> graph;
    CScopedComPtr<IBaseFilter> source;
    CScopedComPtr<IBaseFilter> splitter;
    CScopedComPtr<IBaseFilter> decoder;
    // Each scoped pointer releases its object on return; they are declared so that the pins and
    // filters go before the graph.
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(graph.Receive()));
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(source.Receive()));
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_MPEG1Splitter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(splitter.Receive()));
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(kMpegLayer3Decoder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(decoder.Receive()));
    if (SUCCEEDED(hr)) hr = graph->AddFilter(source.Get(), L"Source");
    if (SUCCEEDED(hr)) hr = graph->AddFilter(splitter.Get(), L"Splitter");
    if (SUCCEEDED(hr)) hr = graph->AddFilter(decoder.Get(), L"Decoder");
    CScopedComPtr<IFileSourceFilter> loader;
    if (SUCCEEDED(hr))
        hr = source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(loader.Receive()));
    if (SUCCEEDED(hr)) hr = loader->Load(path, nullptr);
    CScopedComPtr<IPin> sourceOut, splitterIn, splitterOut, decoderIn;
    if (SUCCEEDED(hr)) hr = FirstPin(source.Get(), PINDIR_OUTPUT, sourceOut.Receive());
    if (SUCCEEDED(hr)) hr = FirstPin(splitter.Get(), PINDIR_INPUT, splitterIn.Receive());
    // ConnectDirect joins exactly these two pins and adds no filters in between, so the type at
    // the decoder is the one the splitter offers.
    if (SUCCEEDED(hr)) hr = graph->ConnectDirect(sourceOut.Get(), splitterIn.Get(), nullptr);
    // The splitter makes its output pins once its input is connected.
    if (SUCCEEDED(hr)) hr = FirstPin(splitter.Get(), PINDIR_OUTPUT, splitterOut.Receive());
    if (SUCCEEDED(hr)) hr = FirstPin(decoder.Get(), PINDIR_INPUT, decoderIn.Receive());
    // Connecting the splitter's first output to the decoder fixes the compressed format that is
    // read next.
    if (SUCCEEDED(hr)) hr = graph->ConnectDirect(splitterOut.Get(), decoderIn.Get(), nullptr);
    if (SUCCEEDED(hr)) hr = CopyConnectionWaveFormat(decoderIn.Get(), format);
    // The graph is never run, and goes with its connections: Wine's filter graph faults when a
    // connected decoder is removed from it first.
    return hr;
}
