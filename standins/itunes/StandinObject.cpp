#include "StandinObject.h"

#include "StandinLibrary.h"
#include "platform/com/InterfaceTable.h"

#include <fstream>
#include <new>
#include <string>

namespace {

// Track kinds of the automation interface.
const LONG kFileTrack = 1;
const LONG kUrlTrack = 3;
const LONG kLibrarySource = 1;

// Built on first use and shared by every object that is not tied to a renumbered track.
CTypeInfoCache& ObjectTypeInfo() {
    static CTypeInfoCache typeInfo(LIBID_QbITunesStandinLib, 1, 0, IID_IITFileOrCDTrack);
    return typeInfo;
}

// The same members in the same vtable order under other ids.
CTypeInfoCache& RenumberedTypeInfo() {
    static CTypeInfoCache typeInfo(LIBID_QbITunesStandinLib, 1, 0, IID_IITRenumberedTrack);
    return typeInfo;
}

// The types whose index_ is a track index rather than a playlist index.
bool OfTrack(CStandinObject::Type type) {
    return type == CStandinObject::Type::Track || type == CStandinObject::Type::ArtworkCollection ||
           type == CStandinObject::Type::Artwork;
}

// A renumbered track's objects, its pictures included, answer through the renumbered type.
CTypeInfoCache& TypeInfoFor(const CStandinLibrary& library, CStandinObject::Type type, size_t index) {
    return OfTrack(type) && library.tracks[index].renumbered ? RenumberedTypeInfo() : ObjectTypeInfo();
}

// The copy uses the explicit length. An empty string gives a zero-length BSTR, not null.
HRESULT Text(const std::wstring& text, BSTR* result) {
    if (!result) return E_POINTER;
    *result = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *result ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

// Base classes are initialized before members, so library is still intact when TypeInfoFor reads
// it, and only then is it moved into library_.
CStandinObject::CStandinObject(std::shared_ptr<const CStandinLibrary> library, Type type, size_t index)
    : CTypeLibDispatch<IITFileOrCDTrack>(TypeInfoFor(*library, type, index)),
      library_(std::move(library)),
      type_(type),
      index_(index) {}

// index is not checked here. Callers pass indexes that get_Item or get_ItemByName has already
// range-checked, or the calling object's own index_.
HRESULT CStandinObject::Create(const std::shared_ptr<const CStandinLibrary>& library, Type type, size_t index,
                               IDispatch** result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    CStandinObject* created = new (std::nothrow) CStandinObject(library, type, index);
    if (!created) return E_OUTOFMEMORY;
    *result = static_cast<IITFileOrCDTrack*>(created);
    return S_OK;
}

// The index 0 is unused, because CollectionTracks reads found_ for this type.
HRESULT CStandinObject::CreateSearchResult(const std::shared_ptr<const CStandinLibrary>& library,
                                           std::vector<size_t> found, IDispatch** result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    CStandinObject* created = new (std::nothrow) CStandinObject(library, Type::SearchResult, 0);
    if (!created) return E_OUTOFMEMORY;
    created->found_ = std::move(found);
    *result = static_cast<IITFileOrCDTrack*>(created);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CStandinObject::QueryInterface(REFIID iid, void** result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    // Only a file track gives the file-track interface, as the real server does.
    if (IsEqualIID(iid, IID_IITFileOrCDTrack) && !FileTrack()) return E_NOINTERFACE;
    // Objects that are not file tracks are turned away above, so they answer only IDispatch from
    // this table.
    static const InterfaceEntry<CStandinObject> kInterfaces[] = {
        {&IID_IITFileOrCDTrack, [](CStandinObject* self) -> IUnknown* { return static_cast<IITFileOrCDTrack*>(self); }},
        {&IID_IDispatch, [](CStandinObject* self) -> IUnknown* { return static_cast<IITFileOrCDTrack*>(self); }},
    };
    return QueryInterfaceFromTable(this, kInterfaces, iid, result);
}

const StandinTrack* CStandinObject::Track() const {
    if (type_ != Type::Track) return nullptr;
    return &library_->tracks[index_];
}

const StandinTrack* CStandinObject::OwningTrack() const {
    if (!OfTrack(type_)) return nullptr;
    return &library_->tracks[index_];
}

// Only valid for playlist-indexed types and search results. For a track collection, index_ is the
// playlist.
const std::vector<size_t>& CStandinObject::CollectionTracks() const {
    return type_ == Type::SearchResult ? found_ : library_->playlists[index_].tracks;
}

const StandinTrack* CStandinObject::FileTrack() const {
    const StandinTrack* track = Track();
    return track && track->isFile ? track : nullptr;
}

// A source collection always holds the single library source, and an artwork collection holds one
// picture or none. Other types return E_NOTIMPL, which get_Item passes on.
HRESULT STDMETHODCALLTYPE CStandinObject::get_Count(LONG* count) {
    if (!count) return E_POINTER;
    switch (type_) {
        case Type::SourceCollection: *count = 1; return S_OK;
        case Type::ArtworkCollection: *count = OwningTrack()->artworkFormat >= 0 ? 1 : 0; return S_OK;
        case Type::PlaylistCollection: *count = static_cast<LONG>(library_->playlists.size()); return S_OK;
        case Type::TrackCollection:
        case Type::SearchResult: *count = static_cast<LONG>(CollectionTracks().size()); return S_OK;
        default: return E_NOTIMPL;
    }
}

// Indexes are 1-based. With a count of 3, indexes 1 to 3 map to positions 0 to 2, and 0 or 4 gives
// E_INVALIDARG. An artwork item reuses the track index, and only tracks taken from track
// collections and search results pay the fixture's delay.
HRESULT STDMETHODCALLTYPE CStandinObject::get_Item(LONG index, IDispatch** item) {
    if (!item) return E_POINTER;
    *item = nullptr;
    LONG count = 0;
    HRESULT hr = get_Count(&count);
    if (FAILED(hr)) return hr;
    if (index < 1 || index > count) return E_INVALIDARG;
    const size_t position = static_cast<size_t>(index - 1);
    switch (type_) {
        case Type::SourceCollection: return Create(library_, Type::Source, 0, item);
        case Type::ArtworkCollection: return Create(library_, Type::Artwork, index_, item);
        case Type::PlaylistCollection: return Create(library_, Type::Playlist, position, item);
        default:
            if (library_->itemDelayMs) Sleep(library_->itemDelayMs);
            return Create(library_, Type::Track, CollectionTracks()[position], item);
    }
}

// Matching is exact and case-sensitive, and the first playlist with that name wins. A null name
// reads as empty, so it finds the unnamed selection playlist if the fixture has one.
HRESULT STDMETHODCALLTYPE CStandinObject::get_ItemByName(BSTR name, IDispatch** item) {
    if (!item) return E_POINTER;
    *item = nullptr;
    if (type_ != Type::PlaylistCollection) return E_NOTIMPL;
    const std::wstring wanted(name ? name : L"", SysStringLen(name));
    const std::vector<StandinPlaylist>& playlists = library_->playlists;
    for (size_t index = 0; index < playlists.size(); ++index) {
        if (playlists[index].name == wanted) return Create(library_, Type::Playlist, index, item);
    }
    // Like the real server: success with no object.
    return S_OK;
}

// Stall and hold tracks block inside this call and then fail, which is how the fixture simulates a
// server that stops answering.
HRESULT STDMETHODCALLTYPE CStandinObject::get_Kind(LONG* kind) {
    if (!kind) return E_POINTER;
    if (type_ == Type::Source) {
        *kind = kLibrarySource;
        return S_OK;
    }
    const StandinTrack* track = Track();
    if (!track) return E_NOTIMPL;
    if (track->stalls) {
        library_->Stall();
        return E_FAIL;
    }
    if (track->holds) {
        library_->Hold();
        return E_FAIL;
    }
    *kind = track->isFile ? kFileTrack : kUrlTrack;
    return S_OK;
}

// Broken tracks fail here, so a walk can test handling of unreadable names.
HRESULT STDMETHODCALLTYPE CStandinObject::get_Name(BSTR* name) {
    if (type_ == Type::Source) return Text(L"Library", name);
    if (type_ == Type::Playlist) return Text(library_->playlists[index_].name, name);
    const StandinTrack* track = Track();
    if (!track) return E_NOTIMPL;
    return track->nameFails ? E_FAIL : Text(track->name, name);
}

HRESULT STDMETHODCALLTYPE CStandinObject::get_Artist(BSTR* artist) {
    const StandinTrack* track = Track();
    return track ? Text(track->artist, artist) : E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CStandinObject::get_Album(BSTR* album) {
    const StandinTrack* track = Track();
    return track ? Text(track->album, album) : E_NOTIMPL;
}

// The playlist collection ignores its index, so 0 is passed.
HRESULT STDMETHODCALLTYPE CStandinObject::get_Playlists(IDispatch** playlists) {
    if (type_ != Type::Source) return E_NOTIMPL;
    return Create(library_, Type::PlaylistCollection, 0, playlists);
}

// Logged on every call, so a test can count how often each playlist was walked.
HRESULT STDMETHODCALLTYPE CStandinObject::get_Tracks(IDispatch** tracks) {
    if (type_ != Type::Playlist) return E_NOTIMPL;
    library_->Log(L"Tracks " + library_->playlists[index_].name);
    return Create(library_, Type::TrackCollection, index_, tracks);
}

HRESULT STDMETHODCALLTYPE CStandinObject::get_Location(BSTR* location) {
    const StandinTrack* track = FileTrack();
    return track ? Text(track->location, location) : E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CStandinObject::get_Podcast(VARIANT_BOOL* isPodcast) {
    if (!isPodcast) return E_POINTER;
    const StandinTrack* track = FileTrack();
    if (!track) return E_NOTIMPL;
    *isPodcast = track->isPodcast ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// The collection carries the track's index, so its count and its picture's format both read the
// track's artworkFormat.
HRESULT STDMETHODCALLTYPE CStandinObject::get_Artwork(IDispatch** artworks) {
    if (!FileTrack()) return E_NOTIMPL;
    return Create(library_, Type::ArtworkCollection, index_, artworks);
}

HRESULT STDMETHODCALLTYPE CStandinObject::get_Format(LONG* format) {
    if (!format) return E_POINTER;
    if (type_ != Type::Artwork) return E_NOTIMPL;
    *format = OwningTrack()->artworkFormat;
    return S_OK;
}

// Writes a short text marker instead of picture data. The stream's state after writing decides the
// result, so a path that cannot be opened gives E_FAIL.
HRESULT STDMETHODCALLTYPE CStandinObject::SaveArtworkToFile(BSTR path) {
    if (type_ != Type::Artwork) return E_NOTIMPL;
    if (!path || SysStringLen(path) == 0) return E_INVALIDARG;
    std::ofstream file(path, std::ios::binary);
    file << "artwork format " << OwningTrack()->artworkFormat;
    return file ? S_OK : E_FAIL;
}

// The field and text are logged before searching, including searches that find nothing.
HRESULT STDMETHODCALLTYPE CStandinObject::Search(BSTR text, LONG field, IDispatch** tracks) {
    if (!tracks) return E_POINTER;
    *tracks = nullptr;
    if (type_ != Type::Playlist) return E_NOTIMPL;
    const std::wstring wanted(text ? text : L"", SysStringLen(text));
    library_->Log(L"Search " + std::to_wstring(field) + L" " + wanted);
    std::vector<size_t> found = library_->Search(index_, wanted, field);
    // Like the real server: nothing found is success with no object.
    if (found.empty()) return S_OK;
    return CreateSearchResult(library_, std::move(found), tracks);
}
