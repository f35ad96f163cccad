/*
 * Writes a song's extra data into a copy of its file, and the copy goes on in the song's place.
 * ProcessContent picks a tag layout from the file type with VariantForMediaType. WriteDataFiles
 * then builds the working copy in the data folder through InsertIntoWorkingCopy, which opens the
 * source with a tag editor, sets text items, pictures, the payload, a cover and a lookup
 * identifier, and saves the result to a target path. Types 2 and 3 first have their own text items
 * and pictures read by ReadTextItems, so these carry over. Each ProcessContent call ends by
 * deleting the lookup cover file and forwarding the current item. The report list has its own
 * lock.
 */
#include "library/datainsert/DataInsertManager.h"

#include <cstdio>
#include <memory>
#include <new>

#include "library/media/tags/TagEditor.h"
#include "library/media/tags/TagFactories.h"
#include "library/media/tags/TagMemoryStream.h"
#include "library/media/tags/TagReader.h"
#include "library/media/tags/TagTypes.h"
#include "library/util/DataFolders.h"
#include "library/util/TextConversion.h"

namespace {

// The result for failures found in this file rather than reported by the tag library.
const int32_t kFailed = -1;
const int32_t kTextItemCount = 8;
const uint8_t kFrontCover = 3;
// The tag library's MP4 editors: 2 the movie layout (variant 2), 3 the item list of an m4a.
const int32_t kItemListEditor = 3;
// A cover picture larger than this is not a cover; it is skipped rather than held in memory.
const long kMaxArtFileSize = 16 * 1024 * 1024;

// Fails when the file cannot be opened, sought or fully read, or when it is empty or larger than
// kMaxArtFileSize; the caller then leaves the cover out.
bool ReadWholeFile(const std::wstring& path, std::string* bytes) {
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) return false;
    bool ok = fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? ftell(file) : -1;
    ok = ok && size > 0 && size <= kMaxArtFileSize && fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes->resize(static_cast<size_t>(size));
        ok = fread(&(*bytes)[0], 1, bytes->size(), file) == bytes->size();
    }
    fclose(file);
    return ok;
}

// The lookup identifier as the variant stores it: ASF keeps UTF-16 with its terminating zero,
// the others 8-bit text.
std::string LookupIdBytes(const std::wstring& lookupId, int32_t variant) {
    // Raw wide-character bytes with the terminator: a 5-character identifier gives (5 + 1) * 2 =
    // 12 bytes with 2-byte wchar_t.
    if (variant == 1) {
        const char* begin = reinterpret_cast<const char*>(lookupId.c_str());
        return std::string(begin, (lookupId.size() + 1) * sizeof(wchar_t));
    }
    // The first call measures and the second converts. The length passed leaves out the
    // terminator, so the 8-bit text carries none. A failed measure returns an empty string, which
    // InsertIntoWorkingCopy counts as a failure.
    const int size = WideCharToMultiByte(CP_ACP, 0, lookupId.c_str(), static_cast<int>(lookupId.size()), nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, lookupId.c_str(), static_cast<int>(lookupId.size()), &text[0], size, nullptr,
                        nullptr);
    return text;
}

CTagStream* NewMemoryStream(const std::string& bytes) {
    return new (std::nothrow) CTagMemoryStream(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

}  // namespace

// An empty folder means the user's data folder. Working-copy names are appended to it directly.
CDataInsertManager::CDataInsertManager(const std::wstring& dataFolder)
    : dataFolder_(dataFolder.empty() ? GetUserDataFolder() : dataFolder) {}

CDataInsertManager::~CDataInsertManager() { Stop(); }

// Types 0 and 6 to 14 map to variant 0, type 1 to variant 1 and 2 to 4 to variant 2. Any other
// type, such as 5, gives -1, and the song is not touched.
int32_t CDataInsertManager::VariantForMediaType(uint32_t mediaType) {
    if (mediaType == 0 || (mediaType >= 6 && mediaType <= 14)) return 0;
    if (mediaType == 1) return 1;
    if (mediaType >= 2 && mediaType <= 4) return 2;
    return -1;
}

void CDataInsertManager::ProcessContent(CTNContent* content) {
    if (content != nullptr && content->kind == CTNContent::kSong) {
        const int32_t variant = VariantForMediaType(content->fileType);
        // Status 1 marks a failed insert. The item is still forwarded, without a working copy.
        if (variant >= 0 && WriteDataFiles(content, variant) != 0) content->status = 1;
    }
    if (content != nullptr) RemoveTempFiles(content);
    ForwardCurrent();
}

int32_t CDataInsertManager::WriteDataFiles(CTNContent* content, int32_t variant) {
    if (content == nullptr) return kFailed;
    const uint32_t code = content->fileType;
    const bool hasPayload = content->byteArray != nullptr && content->byteArray->length > 0;
    const bool hasLookupId = content->writeLookupId != 0 && !content->lookupId.empty();
    const bool somethingToInsert =
        hasPayload || content->pictureData != 0 || hasLookupId || !content->lookupCoverPath.empty();
    // With nothing to add, most types go on as they are. Types 2 and 4 still get a working copy,
    // saved by the editor with nothing set except any items read below.
    if (!somethingToInsert && code != 2 && code != 4) return 0;

    // Only types 2 and 3 carry their own items over, read with editor kinds 3 and 4. When reading
    // fails, haveItems stays false and no items are set.
    CItemSet items;
    const bool haveItems = (code == 2 && ReadTextItems(content->sourcePath, 3, &items)) ||
                           (code == 3 && ReadTextItems(content->sourcePath, 4, &items));

    const std::wstring workingCopy = dataFolder_ + content->id + L".dat";
    const CTNByteArray* payload = hasPayload ? content->byteArray : nullptr;
    const std::wstring lookupId = hasLookupId ? content->lookupId : std::wstring();
    int32_t result;
    if (code == 2) {
        const std::wstring intermediate = dataFolder_ + content->id + L".2.dat";
        // The intermediate rewrites the item list (items read, identifier) where players and tag tools
        // read an m4a's identifier; the copy adds payload and cover in the movie layout.
        result = InsertIntoWorkingCopy(intermediate, nullptr, content->sourcePath, kItemListEditor, std::wstring(),
                                       lookupId, haveItems ? &items : nullptr);
        if (result == 0)
            result = InsertIntoWorkingCopy(workingCopy, payload, intermediate, variant, content->lookupCoverPath,
                                           lookupId, nullptr);
        // Deleted whichever pass failed, so only the working copy outlives the call.
        DeleteFileW(intermediate.c_str());
    } else {
        result = InsertIntoWorkingCopy(workingCopy, payload, content->sourcePath, variant, content->lookupCoverPath,
                                       lookupId, haveItems ? &items : nullptr);
    }
    // On failure the content's paths are unchanged, and InsertIntoWorkingCopy has already deleted
    // its target.
    if (result != 0) return result;

    content->SetWorkingCopy(workingCopy);
    // The source keeps its own name: the sync lists record the file on this computer.
    content->relativePath = content->PlayerRelativePath();
    return 0;
}

// Uses two calls per item: GetTextItem with a null buffer reports the size, and the second call
// fills the buffer and trims it to the size it returns. Empty or failing items and pictures are
// skipped. The result is true once the reader opens, even when nothing was read.
bool CDataInsertManager::ReadTextItems(const std::wstring& sourcePath, int32_t editorKind, CItemSet* out) {
    // Only the kinds 3 and 4 that WriteDataFiles asks for are accepted.
    if (out == nullptr || (editorKind != 3 && editorKind != 4)) return false;
    std::string path;
    if (!WideToUtf8(sourcePath, &path)) return false;
    std::unique_ptr<CTagReader> reader(OpenTagReaderForPath(path.c_str(), editorKind));
    if (!reader) return false;
    out->items.clear();
    out->pictures.clear();
    for (int32_t type = 0; type < kTextItemCount; ++type) {
        uint32_t size = 0;
        int32_t encoding = 0;
        if (reader->GetTextItem(type, nullptr, &size, &encoding) != tag::kOk || size == 0) continue;
        CTextItem item{type, std::string(size, '\0'), encoding};
        if (reader->GetTextItem(type, &item.bytes[0], &size, &encoding) != tag::kOk) continue;
        item.bytes.resize(size);
        item.encoding = encoding;
        out->items.push_back(std::move(item));
    }
    uint32_t count = 0;
    // A failed count drops the pictures but keeps the text items read above.
    if (reader->CountPictures(tag::kPictureAnyType, &count) == tag::kOk) {
        for (uint32_t index = 0; index < count; ++index) {
            uint32_t offset = 0, size = 0;
            uint8_t type = 0;
            int32_t format = 0;
            if (reader->GetPictureInfo(tag::kPictureAnyType, static_cast<int32_t>(index), &offset, &size, &type,
                                       &format) != tag::kOk || size == 0)
                continue;
            CPicture picture{std::string(size, '\0'), format, type};
            if (reader->ReadObjectData(offset, size, 0, &picture.bytes[0], size) != tag::kOk) continue;
            out->pictures.push_back(std::move(picture));
        }
    }
    reader->Close();
    return true;
}

int32_t CDataInsertManager::InsertIntoWorkingCopy(const std::wstring& targetPath, const CTNByteArray* payload,
                                                  const std::wstring& sourcePath, int32_t variant,
                                                  const std::wstring& artPath, const std::wstring& lookupId,
                                                  const CItemSet* items) {
    // The editor reads the source while it saves: writing onto it would destroy the user's file.
    if (targetPath.empty() || _wcsicmp(targetPath.c_str(), sourcePath.c_str()) == 0) return kFailed;
    std::string source, target;
    if (!WideToUtf8(sourcePath, &source) || !WideToUtf8(targetPath, &target)) return kFailed;
    // The variant selects the editor's layout; the target is written only at Save.
    CTagEditor* editor = OpenTagEditorByType(source.c_str(), variant);
    if (editor == nullptr) return kFailed;

    // The editor reads these buffers during Save: they live until the end of the call.
    std::string art, identifier;
    // Holds the first failure: each later step runs only while it is tag::kOk, and Save is skipped
    // after any failure.
    int32_t result = tag::kOk;
    if (items != nullptr) {
        for (const CTextItem& item : items->items) {
            result = editor->SetItem(item.type, NewMemoryStream(item.bytes), static_cast<uint32_t>(item.bytes.size()),
                                     item.encoding, 0, true);
            // An item the target layout has no place for is left out, not a failure.
            if (result == tag::kNoCounterpart || result == tag::kInvalidArgument) result = tag::kOk;
            if (result != tag::kOk) break;
        }
        for (const CPicture& picture : items->pictures) {
            // Checked first, so no picture is set after a text item failed.
            if (result != tag::kOk) break;
            const uint32_t size = static_cast<uint32_t>(picture.bytes.size());
            result = editor->SetPicture(NewMemoryStream(picture.bytes), size, picture.imageFormat, picture.pictureType,
                                        0, 0, true);
            // An item-list cover has no picture type; layouts that need one keep it as the front cover.
            if (result == tag::kInvalidArgument && picture.pictureType != kFrontCover)
                result = editor->SetPicture(NewMemoryStream(picture.bytes), size, picture.imageFormat, kFrontCover,
                                            0, 0, true);
            // After the retry, a layout with no place for the picture counts as success. Any other
            // error ends the loop at its next check.
            if (result == tag::kNoCounterpart) result = tag::kOk;
        }
    }
    if (result == tag::kOk && payload != nullptr && payload->length > 0) {
        result = editor->SetMoodData(new (std::nothrow) CTagMemoryStream(payload->data, payload->length),
                                     payload->length, 0, true);
    }
    // An unreadable art file is skipped without failing the copy. A file that is read goes in as a
    // JPEG front cover.
    if (result == tag::kOk && !artPath.empty() && ReadWholeFile(artPath, &art)) {
        result = editor->SetPicture(NewMemoryStream(art), static_cast<uint32_t>(art.size()), tag::kImageJpeg,
                                    kFrontCover, 0, 0, true);
    }
    if (result == tag::kOk && !lookupId.empty()) {
        identifier = LookupIdBytes(lookupId, variant);
        // A conversion that produced nothing fails the copy rather than writing an empty
        // identifier.
        if (identifier.empty()) result = kFailed;
        if (result == tag::kOk)
            result = editor->SetLookupId(NewMemoryStream(identifier), static_cast<uint32_t>(identifier.size()), 0,
                                         true);
        // The movie layout has no place for it; an earlier pass of the same copy may have set it.
        if (result == tag::kNoCounterpart) result = tag::kOk;
    }
    if (result == tag::kOk) {
        // A target that cannot be opened for writing fails without Save.
        CTagWriteStream* output = OpenTagWriteStream(target.c_str());
        result = output == nullptr ? kFailed : editor->Save(output, true);
    }
    // Every path past a successful open closes and deletes the editor.
    editor->Close();
    delete editor;
    // No partial target is left behind, and a failure is never returned as 0, which callers read
    // as success.
    if (result != tag::kOk) {
        DeleteFileW(targetPath.c_str());
        return result == 0 ? kFailed : result;
    }
    return 0;
}

// Clears the path even if the delete fails.
void CDataInsertManager::RemoveTempFiles(CTNContent* content) {
    if (content == nullptr || content->lookupCoverPath.empty()) return;
    // The path goes even when the file stays: nothing downstream may take the picture for the song.
    DeleteFileW(content->lookupCoverPath.c_str());
    content->lookupCoverPath.clear();
}

// Returns a copy taken under the lock, so callers read it without holding reportLock_.
std::vector<std::wstring> CDataInsertManager::GetReportList() {
    CScopedLock lock(reportLock_);
    return reportList_;
}

void CDataInsertManager::ClearReportList() {
    CScopedLock lock(reportLock_);
    reportList_.clear();
}
