/*
 * Drives a local automation server of a media library through IDispatch, turning its file tracks
 * into CTNContent records handed to a sink. Open connects and checks the server's version; every
 * walk needs that connection, and Release drops it together with the cached member ids in
 * typeIds_. Tracks come from the selection, a library search, the whole library or a named
 * playlist of the library source. Each candidate is tested by FileTrackOf, then ReadLocatedTrack
 * reads its text fields and saves its first cover picture into the picture folder. cancel_ is
 * guarded by a mutex so Cancel can come from another thread while a walk polls Cancelled between
 * items.
 */
#include "library/itunes/SushiController.h"

#include "library/content/GuidString.h"
#include "library/content/TNContent.h"
#include "library/itunes/DispatchCall.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

const CLSID kApplicationClass = {0xDC0C2640, 0x1415, 0x4644, {0x87, 0x5C, 0x6F, 0x4D, 0x76, 0x98, 0x39, 0xBA}};
const IID kApplicationInterface = {0x9DD6680B, 0x3EDC, 0x40DB, {0xA7, 0x71, 0xE6, 0xFE, 0x48, 0x32, 0xE3, 0x4A}};
const IID kFileTrackInterface = {0x00D7FE99, 0x7868, 0x4CC7, {0xAD, 0x9E, 0xAC, 0xFD, 0x70, 0xD0, 0x95, 0x66}};

// These are the Kind values compared in FileTrackOf (file track) and FindPlaylistTracks (library
// source).
const LONG kFileTrackKind = 1;
const LONG kLibrarySourceKind = 1;
// These are passed to CheckVersion as major then minor, so the server must report at least 7.1.
const LONG kOldestMajorVersion = 7;
const LONG kOldestMinorVersion = 1;
// Library search fields, tried in this order: albums, artists, visible fields, composers.
const LONG kSearchFields[] = {3, 2, 1, 4};

// Maps the picture's Format to a file extension. An unknown format gives null, and
// SaveCoverPicture then saves nothing.
const wchar_t* ArtworkExtension(LONG format) {
    switch (format) {
        case 0: return L"tmp";
        case 1: return L"jpg";
        case 2: return L"png";
        case 3: return L"bmp";
        default: return nullptr;
    }
}

// With nothrow, a failed allocation gives null, and every caller then sends no marker.
CTNContent* NewEndMarker() { return new (std::nothrow) CTNContent(0, CTNContent::kITunesTrack); }

}  // namespace

CSushiController::CSushiController(std::wstring pictureFolder) : pictureFolder_(std::move(pictureFolder)) {}

CSushiController::~CSushiController() { Release(); }

std::unique_ptr<IITunesLibraryClient> CSushiController::Create(const std::wstring& pictureFolder) {
    // A failed allocation gives an empty pointer instead of throwing.
    return std::unique_ptr<IITunesLibraryClient>(new (std::nothrow) CSushiController(pictureFolder));
}

int32_t CSushiController::Open() {
    // The folder is required because cover pictures are saved there. Release drops any earlier
    // connection and its cached ids before a new one is made.
    if (pictureFolder_.empty()) return kNoPictureFolder;
    Release();
    HRESULT hr = CoCreateInstance(kApplicationClass, nullptr, CLSCTX_LOCAL_SERVER, kApplicationInterface,
                                  reinterpret_cast<void**>(application_.Receive()));
    // Only S_OK counts; the reset drops anything a partial result left behind.
    if (hr != S_OK) {
        application_.Reset();
        return kNotCreated;
    }
    // The server answers whether it is at least the version asked for: VARIANT_TRUE is compatible.
    CScopedVariant compatible;
    hr = DispatchCall(application_.Get(), L"CheckVersion", DISPATCH_METHOD, nullptr,
                      {kOldestMajorVersion, kOldestMinorVersion}, compatible.Receive());
    // A failed call, a non-boolean answer or false all refuse the server. Release then runs, so
    // application_ stays set only after kConnected.
    if (hr != S_OK || compatible.Type() != VT_BOOL || compatible.Get().boolVal != VARIANT_TRUE) {
        Release();
        return kVersionRefused;
    }
    return kConnected;
}

void CSushiController::Release() {
    // This releases the type-information objects held from the server, which must go while COM is
    // still initialised on this thread.
    typeIds_.Clear();
    application_.Reset();
    searchName_.clear();
}

void CSushiController::Cancel() {
    std::lock_guard<std::mutex> hold(cancelLock_);
    cancel_ = true;
}

void CSushiController::ClearCancel() {
    std::lock_guard<std::mutex> hold(cancelLock_);
    cancel_ = false;
}

bool CSushiController::Cancelled() {
    std::lock_guard<std::mutex> hold(cancelLock_);
    return cancel_;
}

bool CSushiController::FileTrackOf(IDispatch* track, CScopedComPtr<IDispatch>* fileTrack, std::wstring* location) {
    LONG kind = 0;
    // Kind is read through the bare pointer, so the name is asked of the server on every call.
    if (FAILED(GetLongProperty(track, L"Kind", &kind)) || kind != kFileTrackKind) return false;
    if (FAILED(track->QueryInterface(kFileTrackInterface, reinterpret_cast<void**>(fileTrack->Receive())))) return false;
    // A null `location` skips the Location read, so any file track passes. When asked for, the
    // location must be non-empty.
    if (!location) return true;
    return SUCCEEDED(GetTextProperty(fileTrack->Get(), L"Location", location)) && !location->empty();
}

CTNContent* CSushiController::ReadTrack(IDispatch* fileTrack) {
    if (!fileTrack) return nullptr;
    const CDispatchTarget track = typeIds_.Of(fileTrack);
    std::wstring location;
    // Unlike FileTrackOf, this accepts an empty location.
    if (FAILED(GetTextProperty(track, L"Location", &location))) return nullptr;
    return ReadLocatedTrack(track, std::move(location));
}

CTNContent* CSushiController::ReadLocatedTrack(const CDispatchTarget& fileTrack, std::wstring location) {
    std::unique_ptr<CTNContent> content(new (std::nothrow) CTNContent(1, CTNContent::kSong));
    if (!content) return nullptr;
    content->sourcePath = std::move(location);
    // Title, artist and album are all required. If any fails, the unique_ptr frees the record and
    // the caller gets null.
    if (FAILED(GetTextProperty(fileTrack, L"Name", &content->title)) ||
        FAILED(GetTextProperty(fileTrack, L"Artist", &content->artist)) ||
        FAILED(GetTextProperty(fileTrack, L"Album", &content->album))) {
        return nullptr;
    }
    // Enumerate clears searchName_ before walking the selection, so when it is given no name the
    // album of the last selection match becomes its search text.
    searchName_ = content->album;
    bool podcast = false;
    // Podcast is optional; a failed read leaves isPodcast as it was.
    if (SUCCEEDED(GetBoolProperty(fileTrack, L"Podcast", &podcast)) && podcast) content->isPodcast = 1;

    // The cover picture is optional: any failure leaves the record without one.
    SaveCoverPicture(fileTrack, content.get());
    return content.release();
}

void CSushiController::SaveCoverPicture(const CDispatchTarget& fileTrack, CTNContent* content) {
    CScopedComPtr<IDispatch> artworks;
    LONG count = 0;
    // Only S_OK passes; an empty Artwork answer (S_FALSE) returns quietly.
    if (GetObjectProperty(fileTrack, L"Artwork", &artworks) != S_OK) return;
    const CDispatchTarget pictures = typeIds_.Of(artworks.Get());
    CScopedComPtr<IDispatch> artwork;
    // Only the first picture (index 1) is saved, and only when Count is at least 1.
    if (FAILED(GetLongProperty(pictures, L"Count", &count)) || count < 1 || GetItem(pictures, 1, &artwork) != S_OK) return;
    const CDispatchTarget picture = typeIds_.Of(artwork.Get());
    LONG format = -1;
    if (FAILED(GetLongProperty(picture, L"Format", &format))) return;
    const wchar_t* extension = ArtworkExtension(format);
    if (!extension) return;
    // For example, folder "pics", id "abc" and format 2 give "pics\abc.png".
    std::wstring path = pictureFolder_ + L"\\" + content->id + L"." + extension;
    CScopedVariant ignored;
    // artworkPath is set only when the server reports that the save succeeded.
    if (SUCCEEDED(DispatchCall(picture, L"SaveArtworkToFile", DISPATCH_METHOD, path.c_str(), {}, ignored.Receive()))) {
        content->artworkPath = path;
    }
}

// Walks items 1 to Count and crosses off each wanted path that a file track's location equals. It
// returns true as soon as the list is empty, and false on cancel or a failed Count.
bool CSushiController::WalkTracks(IDispatch* tracks, std::vector<std::wstring>* wanted, const ItemSink& sink) {
    const CDispatchTarget trackList = typeIds_.Of(tracks);
    LONG count = 0;
    if (FAILED(GetLongProperty(trackList, L"Count", &count))) return false;
    for (LONG index = 1; index <= count; ++index) {
        if (Cancelled()) return false;
        CScopedComPtr<IDispatch> track;
        CScopedComPtr<IDispatch> fileTrack;
        std::wstring location;
        if (GetItem(trackList, index, &track) != S_OK || !FileTrackOf(track.Get(), &fileTrack, &location)) continue;
        // Whole-path equality: a prefix would let a different track stand in for a wanted one.
        auto match = std::find(wanted->begin(), wanted->end(), location);
        if (match == wanted->end()) continue;
        if (CTNContent* content = ReadLocatedTrack(typeIds_.Of(fileTrack.Get()), location)) sink(content);
        // The entry is removed even when the record could not be read, so that path is not sought
        // again in later walks.
        wanted->erase(match);
        if (wanted->empty()) return true;
    }
    // This is reached when the items run out. It returns true only if nothing is left, for example
    // an empty wanted list.
    return wanted->empty();
}

bool CSushiController::Enumerate(const std::vector<std::wstring>& wantedPaths, const ItemSink& sink,
                                 const std::wstring& searchName) {
    if (!application_) return false;
    // The walks cross paths off a copy. Paths matched in the selection stay removed for the search
    // and library walks that follow.
    std::vector<std::wstring> wanted = wantedPaths;
    searchName_.clear();
    bool found = false;
    CScopedComPtr<IDispatch> selection;
    if (GetObjectProperty(application_.Get(), L"SelectedTracks", &selection) == S_OK) {
        found = WalkTracks(selection.Get(), &wanted, sink);
    }
    // A given name overrides the album that the selection walk may have left in searchName_.
    if (!searchName.empty()) searchName_ = searchName;
    CScopedComPtr<IDispatch> library;
    if (!found && GetObjectProperty(application_.Get(), L"LibraryPlaylist", &library) == S_OK) {
        // A search result is walked only when it holds as many tracks as there are wanted paths.
        for (LONG field : kSearchFields) {
            if (found || searchName_.empty() || Cancelled()) break;
            CScopedVariant answer;
            CScopedComPtr<IDispatch> results;
            LONG count = 0;
            if (FAILED(DispatchCall(library.Get(), L"Search", DISPATCH_METHOD, searchName_.c_str(), {field},
                                    answer.Receive())) ||
                TakeObject(&answer, &results) != S_OK || FAILED(GetLongProperty(results.Get(), L"Count", &count))) {
                continue;
            }
            // The count is compared with the paths still wanted, not with the original list.
            if (static_cast<size_t>(count) == wanted.size()) found = WalkTracks(results.Get(), &wanted, sink);
        }
        CScopedComPtr<IDispatch> tracks;
        // As a last resort, this walks every track of the library playlist.
        if (!found && !Cancelled() && GetObjectProperty(library.Get(), L"Tracks", &tracks) == S_OK) {
            found = WalkTracks(tracks.Get(), &wanted, sink);
        }
    }
    if (!found) {
        // A single end marker follows whatever records were already sent whenever some path was
        // not found.
        if (CTNContent* marker = NewEndMarker()) sink(marker);
    }
    searchName_.clear();
    return found;
}

// Sends every readable file track of the selection, then always an end marker. It returns true
// even when cancelled partway.
bool CSushiController::TransferSelectedTracks(const ItemSink& sink) {
    if (!application_) return false;
    searchName_.clear();
    CScopedComPtr<IDispatch> selection;
    LONG count = 0;
    if (GetObjectProperty(application_.Get(), L"SelectedTracks", &selection) != S_OK ||
        FAILED(GetLongProperty(selection.Get(), L"Count", &count))) {
        return false;
    }
    const CDispatchTarget trackList = typeIds_.Of(selection.Get());
    for (LONG index = 1; index <= count && !Cancelled(); ++index) {
        CScopedComPtr<IDispatch> track;
        CScopedComPtr<IDispatch> fileTrack;
        std::wstring location;
        if (GetItem(trackList, index, &track) != S_OK || !FileTrackOf(track.Get(), &fileTrack, &location)) continue;
        if (CTNContent* content = ReadLocatedTrack(typeIds_.Of(fileTrack.Get()), std::move(location))) sink(content);
    }
    if (CTNContent* marker = NewEndMarker()) sink(marker);
    searchName_.clear();
    return true;
}

int32_t CSushiController::CountSelectedTracks() {
    // Zero covers no connection, a failed call and an empty selection alike.
    if (!application_) return 0;
    CScopedComPtr<IDispatch> selection;
    LONG count = 0;
    if (GetObjectProperty(application_.Get(), L"SelectedTracks", &selection) != S_OK ||
        FAILED(GetLongProperty(selection.Get(), L"Count", &count))) {
        return 0;
    }
    return count;
}

bool CSushiController::FindPlaylistTracks(const std::wstring& name, CScopedComPtr<IDispatch>* tracks, LONG* count) {
    if (!application_) return false;
    CScopedComPtr<IDispatch> sources;
    LONG sourceCount = 0;
    if (GetObjectProperty(application_.Get(), L"Sources", &sources) != S_OK ||
        FAILED(GetLongProperty(sources.Get(), L"Count", &sourceCount))) {
        return false;
    }
    CScopedComPtr<IDispatch> library;
    // The first source whose Kind is the library kind is taken. A source that cannot be read ends
    // the search with false instead of being skipped.
    for (LONG index = 1; index <= sourceCount && !library; ++index) {
        CScopedComPtr<IDispatch> source;
        LONG kind = 0;
        if (GetItem(sources.Get(), index, &source) != S_OK || FAILED(GetLongProperty(source.Get(), L"Kind", &kind))) {
            return false;
        }
        if (kind == kLibrarySourceKind) library = std::move(source);
    }
    CScopedComPtr<IDispatch> playlists;
    CScopedComPtr<IDispatch> playlist;
    // The playlist is looked up by name among the library's playlists. An empty answer (S_FALSE)
    // at any step gives false.
    return library && GetObjectProperty(library.Get(), L"Playlists", &playlists) == S_OK &&
           GetItemByName(playlists.Get(), name.c_str(), &playlist) == S_OK &&
           GetObjectProperty(playlist.Get(), L"Tracks", tracks) == S_OK &&
           SUCCEEDED(GetLongProperty(tracks->Get(), L"Count", count));
}

int32_t CSushiController::CountTracks(const std::wstring& name) {
    CScopedComPtr<IDispatch> tracks;
    LONG count = 0;
    // Zero covers both a playlist that was not found and an empty one.
    return FindPlaylistTracks(name, &tracks, &count) ? count : 0;
}

bool CSushiController::ReadTracks(const std::wstring& name, const ItemSink& sink) {
    searchName_.clear();
    std::wstring groupId;
    // Each call makes a fresh key, shared by the records of this read only.
    CreateGuidString(&groupId);
    CScopedComPtr<IDispatch> tracks;
    LONG count = 0;
    if (!FindPlaylistTracks(name, &tracks, &count)) return false;
    const CDispatchTarget trackList = typeIds_.Of(tracks.Get());
    // Records wait until the walk is over, when the group size is known; placeholders go at once.
    std::vector<std::unique_ptr<CTNContent>> read;
    for (LONG index = 1; index <= count; ++index) {
        // Records read so far are freed unsent, but placeholders already sent stay sent.
        if (Cancelled()) {
            searchName_.clear();
            return false;
        }
        CScopedComPtr<IDispatch> track;
        CScopedComPtr<IDispatch> fileTrack;
        if (GetItem(trackList, index, &track) != S_OK || !FileTrackOf(track.Get(), &fileTrack, nullptr)) {
            // A non-file track or an unreadable item still gets a placeholder at once.
            if (CTNContent* placeholder = NewEndMarker()) sink(placeholder);
            continue;
        }
        std::unique_ptr<CTNContent> content(ReadTrack(fileTrack.Get()));
        if (!content) {
            // The manager announced this track too: a placeholder keeps its count balanced.
            if (CTNContent* placeholder = NewEndMarker()) sink(placeholder);
            continue;
        }
        // The index counts only records read, starting at 1. For example, if tracks 1 and 3 read
        // but track 2 does not, they get indices 1 and 2 with a count of 2.
        content->playlistMemberIndex = static_cast<int32_t>(read.size() + 1);
        content->playlistName = name;
        content->playlistKey = groupId;
        read.push_back(std::move(content));
    }
    for (std::unique_ptr<CTNContent>& content : read) {
        // Records go after all placeholders, each carrying the final count.
        content->playlistMemberCount = static_cast<int32_t>(read.size());
        sink(content.release());
    }
    searchName_.clear();
    return true;
}
