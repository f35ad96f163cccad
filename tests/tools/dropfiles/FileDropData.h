#pragma once
// A data object that offers a list of files as CF_HDROP, the format the shell drags files in, and
// beside it any registered formats a source adds to its drags (iTunes marks its own that way).

#include <windows.h>
#include <ole2.h>

#include <atomic>
#include <string>
#include <vector>

class CFileDropData : public IDataObject {
public:
    // markers: names of registered formats offered beside the files, each holding one zero byte.
    CFileDropData(const std::vector<std::wstring>& paths, const std::vector<std::wstring>& markers);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDataObject
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD connection) override;
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** advises) override;

private:
    virtual ~CFileDropData() = default;
    bool IsMarker(CLIPFORMAT format) const;

    std::atomic<ULONG> references_{1};
    // DROPFILES followed by the wide paths, each ended by a null, and a final null.
    std::vector<BYTE> block_;
    std::vector<CLIPFORMAT> markers_;
};
