// Drops and pastes: the window's thread copies what the data object carries and hands it to the
// request worker, which walks the dropped folders, asks iTunes and queues the requests.
#include "library/contents/ContentsManager.h"

#include <shlobj.h>

#include "library/contents/DragSource.h"
#include "library/contents/FeedListFile.h"
#include "library/util/FileSystem.h"
#include "library/util/FileTypes.h"
#include "library/util/TextConversion.h"

namespace {

// The drop data of one format as global memory; released with the object.
class CDropMedium {
public:
    // Obtains the data only as global memory. A null object, a zero format, a failed GetData or
    // another storage type leaves Has false and Bytes null; a failed GlobalLock leaves Bytes null
    // and Size 0.
    CDropMedium(IDataObject* data, CLIPFORMAT format) {
        FORMATETC wanted = {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        ok_ = data && format && data->GetData(&wanted, &medium_) == S_OK && medium_.tymed == TYMED_HGLOBAL;
        if (!ok_) return;
        bytes_ = GlobalLock(medium_.hGlobal);
        // GlobalSize can exceed what the source wrote, so each reader stops at its own terminator
        // as well as at this size.
        size_ = bytes_ ? GlobalSize(medium_.hGlobal) : 0;
    }
    ~CDropMedium() {
        // Undoes the constructor's steps in reverse order, unlocking before releasing; copying is
        // deleted so that the medium is released only once.
        if (bytes_) GlobalUnlock(medium_.hGlobal);
        if (ok_) ReleaseStgMedium(&medium_);
    }
    CDropMedium(const CDropMedium&) = delete;
    CDropMedium& operator=(const CDropMedium&) = delete;

    bool Has() const { return ok_; }
    const void* Bytes() const { return bytes_; }
    size_t Size() const { return size_; }

private:
    STGMEDIUM medium_ = {};
    bool ok_ = false;
    void* bytes_ = nullptr;
    size_t size_ = 0;
};

CLIPFORMAT Registered(const wchar_t* name) {
    // A name that is already registered yields the same id, so repeated calls agree. A zero result
    // makes CDropMedium report no data.
    return static_cast<CLIPFORMAT>(RegisterClipboardFormatW(name));
}

// A wide text of at most `bytes` bytes, ended by the first zero when there is one.
std::wstring BoundedWideText(const void* data, size_t bytes) {
    const wchar_t* text = static_cast<const wchar_t*>(data);
    // A trailing odd byte is dropped: 7 bytes give 3 units.
    const size_t units = bytes / sizeof(wchar_t);
    size_t length = 0;
    while (length < units && text[length]) ++length;
    return std::wstring(text, length);
}

// The paths of a CF_HDROP block, read within the block's size: a block from another process
// may lie about its offsets or miss its terminators.
bool ReadDroppedPaths(const void* block, size_t size, std::vector<std::wstring>* paths) {
    if (size < sizeof(DROPFILES)) return false;
    const DROPFILES* header = static_cast<const DROPFILES*>(block);
    // The offset must point past the header and before the end of the block, so every read below
    // starts inside the block.
    if (header->pFiles < sizeof(DROPFILES) || header->pFiles >= size) return false;
    const BYTE* bytes = static_cast<const BYTE*>(block) + header->pFiles;
    const size_t remaining = size - header->pFiles;
    if (header->fWide) {
        const wchar_t* text = reinterpret_cast<const wchar_t*>(bytes);
        const size_t units = remaining / sizeof(wchar_t);
        size_t at = 0;
        // Paths end at an empty string or at the end of the block. For units 6 and "ab\0c\0\0",
        // this gives "ab" (at becomes 3), then "c" (at becomes 5), and then stops at the zero. A
        // final path with no terminator is cut at the block's end.
        while (at < units && text[at]) {
            size_t end = at;
            while (end < units && text[end]) ++end;
            paths->emplace_back(text + at, end - at);
            at = end + 1;
        }
        return true;
    }
    const char* text = reinterpret_cast<const char*>(bytes);
    size_t at = 0;
    while (at < remaining && text[at]) {
        size_t end = at;
        while (end < remaining && text[end]) ++end;
        // Narrow paths are converted from the system code page. A failed conversion still adds an
        // empty path.
        const int length = MultiByteToWideChar(CP_ACP, 0, text + at, int(end - at), nullptr, 0);
        std::wstring path(size_t(length > 0 ? length : 0), L'\0');
        if (length > 0) MultiByteToWideChar(CP_ACP, 0, text + at, int(end - at), &path[0], length);
        paths->push_back(std::move(path));
        at = end + 1;
    }
    return true;
}

bool ReadUnicodeText(IDataObject* data, std::wstring* text) {
    CDropMedium medium(data, CF_UNICODETEXT);
    // Only a missing block fails; empty text still counts as read.
    if (!medium.Bytes()) return false;
    *text = BoundedWideText(medium.Bytes(), medium.Size());
    return true;
}

}  // namespace

int32_t CContentsManager::HandleDrop(IDataObject* data) {
    // The drop is work of its run from here until the worker has read it.
    const uint32_t run = CurrentRun();
    // Opened before any check, so that each way out settles this run: the early returns here, or
    // the worker once the drop is queued.
    OpenWork(run);
    // A null object returns 0; a refused drop returns 1; both settle with nothing announced.
    if (!data) {
        SettleWork(0, false, run);
        return 0;
    }
    if (!IsAccepting()) {
        SettleWork(0, false, run);
        return 1;
    }
    auto drop = std::make_unique<Drop>();
    drop->run = run;
    drop->source = GetDragSourceKind(data);
    bool selection = false;
    // Only iTunes drags are split by format. Text together with files queues the text as its own
    // request and is then read as a file drop. Text alone, or a list name without files, is read
    // as a selection.
    if (drop->source == kDragSourceITunes) {
        const bool hasText = IsClipboardFormatAvailableIn(CF_UNICODETEXT, data);
        const bool hasFiles = IsClipboardFormatAvailableIn(CF_HDROP, data);
        if (hasText && hasFiles) {
            std::wstring text;
            // If reading fails, the text stays empty and is queued anyway.
            ReadUnicodeText(data, &text);
            QueueRequest(Request{text, 13, 0, drop->run});
        } else if (hasText) {
            selection = true;
        } else {
            selection = !hasFiles && IsDataFormatAvailable(L"iTunesObjectListName", data);
        }
        // This marker later decides whether subscription documents among the dropped files take
        // the podcast path.
        drop->podcastMarker = IsDataFormatAvailable(L"iTunesObjectSpec", data);
    }
    if (selection) {
        ReadITunesSelection(data, drop.get());
    } else {
        ReadFileDrop(data, drop.get());
    }
    // Even a drop that carried nothing readable is settled by the worker, in turn after the drops
    // before it.
    QueueDrop(std::move(drop));
    WakeRequestWorker();
    return 1;
}

void CContentsManager::ReadFileDrop(IDataObject* data, Drop* drop) {
    // A drop without file paths is tried as an address. A block that cannot be read leaves the
    // form as it was.
    if (!IsClipboardFormatAvailableIn(CF_HDROP, data)) {
        ReadFeedDrop(data, drop);
        return;
    }
    CDropMedium medium(data, CF_HDROP);
    if (!medium.Bytes()) return;
    if (!ReadDroppedPaths(medium.Bytes(), medium.Size(), &drop->paths)) return;
    drop->form = Drop::Form::kFiles;
}

void CContentsManager::ReadITunesSelection(IDataObject* data, Drop* drop) {
    // Unicode text takes precedence. The list block is read only when there is no text, and the
    // flag tells the track count where the name came from.
    if (!ReadUnicodeText(data, &drop->text)) {
        CDropMedium medium(data, Registered(L"iTunesObjectListName"));
        // The name starts 12 bytes into the block; a block no longer than that holds none.
        if (!medium.Bytes() || medium.Size() <= 12) return;
        drop->text = BoundedWideText(static_cast<const BYTE*>(medium.Bytes()) + 12, medium.Size() - 12);
        drop->nameFromListBlock = true;
    }
    drop->form = Drop::Form::kITunesSelection;
}

void CContentsManager::ReadFeedDrop(IDataObject* data, Drop* drop) {
    // The address is single-byte text, bounded by the block's size and converted from UTF-8.
    CDropMedium medium(data, Registered(L"UniformResourceLocator"));
    if (!medium.Bytes()) return;
    const char* text = static_cast<const char*>(medium.Bytes());
    size_t length = 0;
    while (length < medium.Size() && text[length]) ++length;
    Utf8ToWide(std::string(text, length), &drop->text);
    drop->form = Drop::Form::kFeed;
}

void CContentsManager::WorkDrop(const Drop& drop) {
    DropRequests out;
    // Runs on the request worker. Each handler only fills out; queueing and settling happen below,
    // for the drop's own run.
    switch (drop.form) {
    case Drop::Form::kFiles:
        HandleFileDrop(drop, &out);
        break;
    case Drop::Form::kITunesSelection:
        HandleITunesDrop(drop, &out);
        break;
    case Drop::Form::kFeed:
        HandleFeedDrop(drop, &out);
        break;
    case Drop::Form::kNothing:
        break;
    }
    // A reset during the walk or the iTunes calls: nothing of this drop is announced.
    if (!QueueFirst(out.requests, drop.run)) return;
    // The podcast count and the progress report are recorded only when the settlement succeeded
    // for this run.
    if (!SettleWork(out.announced, !out.requests.empty(), drop.run)) return;
    if (out.countedPodcasts) {
        podcastCountTaken_ = true;
        announcedPodcasts_ = out.podcasts;
    }
    if (out.reportsProgress) ProgressChanged();
}

void CContentsManager::HandleFileDrop(const Drop& drop, DropRequests* out) {
    struct Item {
        std::wstring path;
        int32_t prefix;
    };
    std::vector<Item> files;
    files.reserve(drop.paths.size());
    // Follows the last item whose attributes could be read, so an unreadable item inherits the
    // previous choice. It starts as true.
    bool includeHidden = true;
    for (const std::wstring& path : drop.paths) {
        // Each item keeps its own folder: items of one drop may come from different folders.
        const size_t slash = path.find_last_of(L'\\');
        // The prefix is the length of the item's folder including its backslash. For example,
        // C:\Music\Album gives 9, so files found below it keep "Album\..." as their relative part.
        const int32_t prefix = slash == std::wstring::npos ? 0 : int32_t(slash + 1);
        const DWORD attributes = GetFileAttributesW(AddLongPathPrefix(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) includeHidden = (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
        // When the attributes cannot be read, FolderExists decides.
        const bool folder = attributes != INVALID_FILE_ATTRIBUTES ? (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                                                                  : FolderExists(path);
        if (folder) {
            std::vector<std::wstring> below;
            std::wstring walked = path;
            if (!walked.empty() && walked.back() == L'\\') walked.pop_back();
            EnumFilesRecursive(walked, &below, includeHidden);
            for (std::wstring& file : below) files.push_back(Item{std::move(file), prefix});
        } else {
            files.push_back(Item{path, prefix});
        }
    }

    std::vector<Item> subscriptions;
    // With the marker, files shrinks to the first subscription document, so the podcast branch
    // runs at most once. Every subscription is still queued inside that branch. Without any
    // subscription, files stays as it was.
    if (drop.podcastMarker) {
        for (const Item& file : files) {
            if (IsPcastFile(file.path.c_str())) subscriptions.push_back(file);
        }
        if (!subscriptions.empty()) files.assign(1, subscriptions.front());
    }

    const int source = drop.source;
    bool sawITunesFile = false;
    for (const Item& file : files) {
        if (source == kDragSourceITunes && drop.podcastMarker && IsPcastFile(file.path.c_str())) {
            {
                // The count is taken under clientLock_, and the connection is released right
                // after. A failed connect adds nothing to announced, but countedPodcasts is still
                // set, carrying the default count.
                CScopedLock lock(clientLock_);
                if (ConnectForRequest()) {
                    out->podcasts = client_->CountPodcasts();
                    out->announced += out->podcasts;
                    client_->Release();
                }
            }
            out->countedPodcasts = true;
            for (const Item& subscription : subscriptions) {
                out->requests.push_back(Request{subscription.path, 5, subscription.prefix});
                ++out->announced;
            }
            // One request with an empty path follows the subscriptions, and it is not announced.
            out->requests.push_back(Request{std::wstring(), 6, file.prefix});
        } else if (source == kDragSourceITunes) {
            out->requests.push_back(Request{file.path, 3, file.prefix});
            ++out->announced;
            sawITunesFile = true;
        } else {
            // Each file is announced once, and its kind depends on whether the drag came from this
            // application.
            out->requests.push_back(Request{file.path, source == kDragSourceOwnApplication ? 9 : 1, file.prefix});
            ++out->announced;
        }
    }
    out->reportsProgress = true;
    // A single unannounced closing request follows all iTunes files, only when there was at least
    // one.
    if (source == kDragSourceITunes && sawITunesFile) out->requests.push_back(Request{std::wstring(), 4, 0});
}

void CContentsManager::HandleITunesDrop(const Drop& drop, DropRequests* out) {
    std::wstring name = drop.text;
    // The name may be rewritten by the count, and the rewritten name is the one queued. A count of
    // zero or less queues and announces nothing.
    const int32_t tracks = CountSelectionTracks(&name, drop.nameFromListBlock);
    if (tracks <= 0) return;
    out->requests.push_back(Request{name, 7, tracks});
    out->announced = tracks;
    out->reportsProgress = true;
}

void CContentsManager::HandleFeedDrop(const Drop& drop, DropRequests* out) {
    // Failing to write is not reported: the per-path work refuses a missing file later.
    const std::wstring path = WriteFeedListFile(DataFolder(), L"Dropped RSS feed", std::wstring(), drop.text);
    // The written list's path is queued as one announced item, even when writing failed.
    out->requests.push_back(Request{path, 8, 0});
    out->announced = 1;
    out->reportsProgress = true;
}

bool CContentsManager::IncludeHiddenFor(const std::wstring& path, bool previous) {
    const DWORD attributes = GetFileAttributesW(AddLongPathPrefix(path).c_str());
    // Unreadable attributes keep the previous choice, so one folder's hidden setting carries over
    // to the next folder in the scan.
    if (attributes == INVALID_FILE_ATTRIBUTES) return previous;
    return (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}
