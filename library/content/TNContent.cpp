/*
 * Builds and tears down a content record: construction stamps a fresh GUID text as its id, and
 * destruction deletes the byte array along with the artwork file, the lookup cover file and the
 * owned working copy.
 */
#include "library/content/TNContent.h"

#include <windows.h>

#include "library/content/GuidString.h"

CTNContent::CTNContent(uint8_t origin, uint32_t contentKind) : kind(contentKind), originFlag(origin) {
    CreateGuidString(&id);
}

CTNContent::~CTNContent() {
    delete byteArray;
    if (!artworkPath.empty()) {
        // The artwork may already be gone; that is fine.
        DeleteFileW(artworkPath.c_str());
        artworkPath.clear();
    }
    if (!lookupCoverPath.empty()) DeleteFileW(lookupCoverPath.c_str());
    // Already gone after a transfer; still there when the run ended before it.
    if (ownsWorkingCopy && !tempPath.empty()) DeleteFileW(tempPath.c_str());
}

void CTNContent::SetWorkingCopy(const std::wstring& path) {
    tempPath = path;
    ownsWorkingCopy = true;
}

void CTNContent::SetByteArray(CTNByteArray* array) {
    // Handing back the array already held must not delete it.
    if (array == byteArray) return;
    delete byteArray;
    byteArray = array;
}

bool CTNContent::RenewId() {
    return CreateGuidString(&id);
}

std::wstring CTNContent::PlayerRelativePath() const {
    static const wchar_t kM4aEnding[] = L"m4a";
    const size_t endingLength = 3;
    // Example: a song of fileType 2 at L"a/b.m4a" comes back as L"a/b.mp4"; any other kind, type
    // or ending, including "M4A", comes back unchanged.
    if (kind != kSong || fileType != 2 || relativePath.size() < endingLength ||
        relativePath.compare(relativePath.size() - endingLength, endingLength, kM4aEnding) != 0) {
        return relativePath;
    }
    return relativePath.substr(0, relativePath.size() - endingLength) + L"mp4";
}
