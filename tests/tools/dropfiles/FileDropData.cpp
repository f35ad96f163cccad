/*
 * Builds one file-drop payload when constructed and hands copies of it out through IDataObject.
 * The constructor registers each marker name as a clipboard format and lays out a DROPFILES header
 * followed by the wide path list in block_. QueryGetData accepts CF_HDROP or a registered marker,
 * only in HGLOBAL storage and the content aspect. GetData runs that check first, then returns a
 * new global copy of block_, or one zero byte for a marker. The object starts with one reference
 * and deletes itself when Release brings the count to zero; its destructor is private, so Release
 * is the only way to free it.
 */
#include "tests/tools/dropfiles/FileDropData.h"

#include <shlobj.h>

#include <algorithm>
#include <cstring>

namespace {

// The file-list format: no target device, content aspect, lindex -1, HGLOBAL storage.
// EnumFormatEtc reuses it for markers, swapping only cfFormat.
FORMATETC HDropFormat() { return {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

}  // namespace

CFileDropData::CFileDropData(const std::vector<std::wstring>& paths, const std::vector<std::wstring>& markers) {
    for (const std::wstring& name : markers) {
        // A failed registration gives 0, which IsMarker never matches.
        markers_.push_back(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(name.c_str())));
    }
    std::wstring list;
    for (const std::wstring& path : paths) {
        list += path;
        list += L'\0';
    }
    // The closing null ends the list. For {L"C:\\a", L"C:\\b"} the list is "C:\\a\0C:\\b\0\0", 11
    // wide chars; with no paths it is a single null.
    list += L'\0';
    // Header plus two bytes per wide char, for example sizeof(DROPFILES) + 22 for the list above.
    // The wstring's own terminator is not counted or copied.
    block_.resize(sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
    DROPFILES header = {};
    // pFiles is the byte offset of the list from the start of the block, and fWide marks the paths
    // as UTF-16. pt and fNC stay zero.
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    memcpy(block_.data(), &header, sizeof(header));
    memcpy(block_.data() + sizeof(header), list.data(), list.size() * sizeof(wchar_t));
}

HRESULT STDMETHODCALLTYPE CFileDropData::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDataObject) {
        return E_NOINTERFACE;
    }
    *object = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE CFileDropData::AddRef() { return ++references_; }

ULONG STDMETHODCALLTYPE CFileDropData::Release() {
    const ULONG left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT STDMETHODCALLTYPE CFileDropData::GetData(FORMATETC* format, STGMEDIUM* medium) {
    if (!format || !medium) {
        return E_INVALIDARG;
    }
    // On every failure path below, the medium is left zeroed: TYMED_NULL, no handle, no
    // pUnkForRelease.
    memset(medium, 0, sizeof(*medium));
    const HRESULT offered = QueryGetData(format);
    if (offered != S_OK) {
        return offered;
    }
    const BYTE marker = 0;
    const bool isMarker = IsMarker(format->cfFormat);
    // A marker's data is a single zero byte, whatever marker was asked for.
    const size_t size = isMarker ? sizeof(marker) : block_.size();
    // Each call makes a fresh moveable block that the caller then owns. pUnkForRelease stays null,
    // so ReleaseStgMedium frees it with GlobalFree.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    void* bytes = copy ? GlobalLock(copy) : nullptr;
    if (!bytes) {
        if (copy) {
            GlobalFree(copy);
        }
        return E_OUTOFMEMORY;
    }
    memcpy(bytes, isMarker ? &marker : block_.data(), size);
    GlobalUnlock(copy);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = copy;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFileDropData::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CFileDropData::QueryGetData(FORMATETC* format) {
    if (!format) {
        return E_INVALIDARG;
    }
    if (format->cfFormat != CF_HDROP && !IsMarker(format->cfFormat)) {
        return DV_E_FORMATETC;
    }
    if (!(format->tymed & TYMED_HGLOBAL)) {
        return DV_E_TYMED;
    }
    return format->dwAspect == DVASPECT_CONTENT ? S_OK : DV_E_DVASPECT;
}

HRESULT STDMETHODCALLTYPE CFileDropData::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
    if (out) {
        out->ptd = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CFileDropData::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CFileDropData::EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) {
    if (!formats) {
        return E_POINTER;
    }
    *formats = nullptr;
    // Only formats for reading are listed; SetData is not supported.
    if (direction != DATADIR_GET) {
        return E_NOTIMPL;
    }
    std::vector<FORMATETC> offered(1, HDropFormat());
    for (CLIPFORMAT marker : markers_) {
        FORMATETC format = HDropFormat();
        format.cfFormat = marker;
        offered.push_back(format);
    }
    // CF_HDROP comes first, then the markers in the order they were registered. The enumerator
    // copies the array, so the local vector may go out of scope.
    return SHCreateStdEnumFmtEtc(static_cast<UINT>(offered.size()), offered.data(), formats);
}

bool CFileDropData::IsMarker(CLIPFORMAT format) const {
    // The zero check keeps a failed registration from matching a request for format 0.
    return format != 0 && std::find(markers_.begin(), markers_.end(), format) != markers_.end();
}

HRESULT STDMETHODCALLTYPE CFileDropData::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) {
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT STDMETHODCALLTYPE CFileDropData::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }

HRESULT STDMETHODCALLTYPE CFileDropData::EnumDAdvise(IEnumSTATDATA**) { return OLE_E_ADVISENOTSUPPORTED; }
