/*
 * Owns and copies the contents of AM_MEDIA_TYPE records: a CoTaskMemAlloc format block and a pUnk
 * reference. FreeMediaTypeContents and CopyMediaTypeContents carry all of that ownership. The
 * heap-record helpers and CMediaType's copy, assignment and destructor are built on them, freeing
 * old contents before copying new ones in.
 */
#include "platform/dshow/MediaType.h"

#include <cstring>

void FreeMediaTypeContents(AM_MEDIA_TYPE& type) {
    // Frees when either field is set, so a block with a zero size is still released. Both fields
    // are then zeroed, so a second call does nothing.
    if (type.cbFormat != 0 || type.pbFormat != nullptr) CoTaskMemFree(type.pbFormat);
    type.cbFormat = 0;
    type.pbFormat = nullptr;
    if (type.pUnk != nullptr) {
        type.pUnk->Release();
        type.pUnk = nullptr;
    }
}

HRESULT CopyMediaTypeContents(AM_MEDIA_TYPE& target, const AM_MEDIA_TYPE& source) {
    target = source;
    if (source.cbFormat != 0 && source.pbFormat != nullptr) {
        target.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source.cbFormat));
        if (target.pbFormat == nullptr) {
            target.cbFormat = 0;
            // target.pUnk still holds source's pointer without a reference of its own, so it is
            // cleared before failing.
            target.pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(target.pbFormat, source.pbFormat, source.cbFormat);
    } else {
        target.pbFormat = nullptr;
        target.cbFormat = 0;
    }
    if (target.pUnk != nullptr) target.pUnk->AddRef();
    return S_OK;
}

AM_MEDIA_TYPE* CreateMediaTypeCopy(const AM_MEDIA_TYPE& source) {
    auto* copy = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (copy == nullptr) return nullptr;
    if (FAILED(CopyMediaTypeContents(*copy, source))) {
        CoTaskMemFree(copy);
        return nullptr;
    }
    return copy;
}

void DeleteMediaTypeRecord(AM_MEDIA_TYPE* type) {
    if (type == nullptr) return;
    FreeMediaTypeContents(*type);
    CoTaskMemFree(type);
}

bool IsMediaTypeFullySpecified(const AM_MEDIA_TYPE& type) {
    // Only the major type and the format type are checked; the subtype may stay GUID_NULL.
    return !IsEqualGUID(type.majortype, GUID_NULL) && !IsEqualGUID(type.formattype, GUID_NULL);
}

bool MediaTypeMatchesPartial(const AM_MEDIA_TYPE& full, const AM_MEDIA_TYPE& partial) {
    if (!IsEqualGUID(partial.majortype, GUID_NULL) && !IsEqualGUID(partial.majortype, full.majortype)) return false;
    if (!IsEqualGUID(partial.subtype, GUID_NULL) && !IsEqualGUID(partial.subtype, full.subtype)) return false;
    if (!IsEqualGUID(partial.formattype, GUID_NULL)) {
        if (!IsEqualGUID(partial.formattype, full.formattype)) return false;
        // A given format type also needs an identical block: the same size and, when that is
        // non-zero, the same bytes.
        if (partial.cbFormat != full.cbFormat) return false;
        if (partial.cbFormat != 0 && std::memcmp(partial.pbFormat, full.pbFormat, partial.cbFormat) != 0) return false;
    }
    return true;
}

bool CopyWaveFormatBlock(const AM_MEDIA_TYPE& type, WAVEFORMATEX* format) {
    if (format == nullptr || !IsEqualGUID(type.formattype, FORMAT_WaveFormatEx) || type.pbFormat == nullptr) {
        return false;
    }
    // Copies the smaller of cbFormat and sizeof(WAVEFORMATEX). For a 16-byte block that is 16 of
    // the 18 bytes, and the rest of format keeps its old values.
    std::memcpy(format, type.pbFormat, type.cbFormat < sizeof(*format) ? type.cbFormat : sizeof(*format));
    return true;
}

CMediaType::CMediaType() : AM_MEDIA_TYPE{} { lSampleSize = 1; bFixedSizeSamples = TRUE; }

CMediaType::CMediaType(const CMediaType& other) : AM_MEDIA_TYPE{} { Set(other); }

CMediaType::CMediaType(const AM_MEDIA_TYPE& other) : AM_MEDIA_TYPE{} { Set(other); }

CMediaType::~CMediaType() { FreeMediaTypeContents(*this); }

CMediaType& CMediaType::operator=(const CMediaType& other) {
    if (this != &other) Set(other);
    return *this;
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& other) {
    if (this != &other) Set(other);
    return *this;
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& other) {
    // Self-assignment is skipped because freeing first would destroy the block being copied. A
    // failed copy leaves no format block and no pUnk.
    if (this == &other) return S_OK;
    FreeMediaTypeContents(*this);
    return CopyMediaTypeContents(*this, other);
}

void CMediaType::Clear() {
    FreeMediaTypeContents(*this);
    // Unlike the default constructor, this leaves lSampleSize 0 and bFixedSizeSamples FALSE.
    static_cast<AM_MEDIA_TYPE&>(*this) = AM_MEDIA_TYPE{};
}

bool CMediaType::SetFormat(const void* format, ULONG size) {
    // The new block is made before the old one is freed, so a failed allocation returns false with
    // the old format intact. A size of 0 leaves no block.
    BYTE* block = nullptr;
    if (size != 0) {
        block = static_cast<BYTE*>(CoTaskMemAlloc(size));
        if (block == nullptr) return false;
        std::memcpy(block, format, size);
    }
    CoTaskMemFree(pbFormat);
    pbFormat = block;
    cbFormat = size;
    return true;
}
