/*
 * Keeps the attributes of one ASF attribute list in memory and writes them back. A loaded
 * attribute's value is copied from the source file; a new attribute's value comes from its own
 * prefix bytes and data stream. Load reads the 16-bit count and the entries that follow, and
 * NewHeader picks the header kind (content descriptor or description record), so the same code
 * serves both lists. The editing calls change only the in-memory list. Size then recomputes the
 * object length, and Write emits the object header, the count and each attribute in list order.
 * Write and PictureType need the stream that Load read, since loaded attributes hold only offsets
 * into it.
 */
#include "library/media/tags/AsfAttributeList.h"

#include <new>

#include "library/media/tags/Id3Frame.h"
#include "library/media/tags/TagByteStream.h"
#include "library/media/tags/TagParser.h"
#include "library/media/tags/TagTypes.h"

CAsfAttribute::CAsfAttribute(CTagOwnedPtr<CAsfAttributeHeader> header, std::vector<uint8_t> prefix,
                             CTagOwnedPtr<CTagStream> data, uint32_t size, uint32_t offset)
    : m_header(std::move(header)), m_prefix(std::move(prefix)), m_data(std::move(data)), m_dataOffset(offset) {
    // The value length covers prefix and data together, so header writing and Size count both. A
    // 29-byte picture prefix plus a 5000-byte image gives 5029.
    m_header->valueLength = uint32_t(m_prefix.size()) + size;
}

int32_t CAsfAttribute::Locate(uint32_t* offset, uint32_t* size) const {
    if (!offset || !size) return tag::kInvalidArgument;
    // Only loaded attributes, which have no data stream, have a value in the source file.
    if (m_data) return tag::kNotFound;
    *offset = m_header->valueOffset;
    *size = m_header->valueLength;
    return tag::kOk;
}

int32_t CAsfAttribute::Write(CTagStream* source, CTagWriteStream* output) {
    int32_t result = m_header->Write(output);
    if (result != tag::kOk) return result;
    // A loaded attribute copies valueLength bytes starting at valueOffset in the source.
    if (!m_data) return tag::CopyStreamRange(source, m_header->valueOffset, m_header->valueLength, output);
    if (!m_prefix.empty()) result = output->Write(m_prefix.data(), uint32_t(m_prefix.size()));
    // Recovers the data length by taking the prefix off the stored value length.
    const uint32_t size = m_header->valueLength - uint32_t(m_prefix.size());
    return result == tag::kOk ? tag::CopyStreamRange(m_data.Get(), m_dataOffset, size, output) : result;
}

int32_t CAsfAttribute::PictureType(CTagStream* source, uint8_t* type) const {
    // A zero-length value has no type byte to read.
    if (Id() != asf::kAttributePicture || m_header->valueLength == 0) return tag::kNotFound;
    if (!m_prefix.empty()) {
        *type = m_prefix[0];
        return tag::kOk;
    }
    // Otherwise the type is the first value byte, read from the data stream or from the source
    // file.
    return m_data ? tag::ReadStreamAt(m_data.Get(), m_dataOffset, type, 1)
                  : tag::ReadStreamAt(source, m_header->valueOffset, type, 1);
}

int32_t CAsfAttributeObject::Load(CTagStream* source) {
    if (!source) return tag::kInvalidArgument;
    uint8_t field[2];
    // The list must hold at least its 2-byte count.
    if (m_header.PayloadSize() < sizeof(field)) return tag::kMalformed;
    int32_t result = tag::ReadStreamAt(source, m_header.dataOffset, field, sizeof(field));
    if (result != tag::kOk) return result;
    uint32_t count = asf::Read16(field);
    // Stops at the stated count or at the object's end, whichever comes first. Fewer entries than
    // the count is not an error.
    for (uint32_t at = m_header.dataOffset + sizeof(field); count && at < m_header.End(); --count) {
        CTagOwnedPtr<CAsfAttributeHeader> header(NewHeader(), true);
        if (!header) return tag::kOutOfMemory;
        // The object's end is the limit, so an attribute running past the object makes the whole
        // load fail as malformed.
        result = header->Read(source, at, m_header.End());
        if (result != tag::kOk) return result;
        // The next attribute starts right after this one's value.
        at = header->End();
        CAsfAttribute* attribute = new (std::nothrow) CAsfAttribute(std::move(header));
        if (!attribute) return tag::kOutOfMemory;
        result = m_attributes.Append(attribute, true);
        if (result != tag::kOk) return result;
    }
    return tag::kOk;
}

uint64_t CAsfAttributeObject::Size() const {
    // The object header and the 2-byte count, then each attribute's fixed fields, name and value.
    uint64_t size = asf::kObjectHeaderSize + 2;
    for (auto* node = m_attributes.First(); node != m_attributes.End(); node = node->next) size += node->element->Size();
    return size;
}

int32_t CAsfAttributeObject::Write(CTagStream* source, CTagWriteStream* output) {
    // The recomputed Size goes into the object header, so edits are reflected in the written
    // length.
    int32_t result = m_header.Write(output, Size());
    if (result != tag::kOk) return result;
    uint8_t count[2];
    // InsertBefore keeps the count at most 0xFFFF, so the 16-bit field holds it.
    asf::Put16(uint16_t(m_attributes.Count()), count);
    result = output->Write(count, sizeof(count));
    // Stops at the first failed write and returns its result.
    for (auto* node = m_attributes.First(); result == tag::kOk && node != m_attributes.End(); node = node->next)
        result = node->element->Write(source, output);
    return result;
}

int32_t CAsfAttributeObject::CreateAttribute(int32_t attributeId, std::vector<uint8_t> prefix,
                                             CTagOwnedPtr<CTagStream> data, uint32_t size, uint32_t offset,
                                             CAsfAttribute** attribute) const {
    *attribute = nullptr;
    // The list decides the header kind, and with it the value-length limit: 0xFFFF for
    // descriptors, 0xFFFFFFFF for records.
    CTagOwnedPtr<CAsfAttributeHeader> header(NewHeader(), true);
    if (!header) return tag::kOutOfMemory;
    // A longer value would wrap the list's length field and break every attribute after it.
    if (size > header->MaxValueLength() || prefix.size() > header->MaxValueLength() - size)
        return tag::kInvalidArgument;
    // An identifier outside the table gets an empty name.
    header->name = asf::AttributeName(attributeId);
    header->dataType = asf::AttributeDataType(attributeId);
    *attribute = new (std::nothrow) CAsfAttribute(std::move(header), std::move(prefix), std::move(data), size, offset);
    return *attribute ? tag::kOk : tag::kOutOfMemory;
}

bool CAsfAttributeObject::Holds(uint64_t valueLength) const {
    // A throwaway header is made only to ask its limit. The result is false when it cannot be
    // allocated.
    CTagOwnedPtr<CAsfAttributeHeader> header(NewHeader(), true);
    return header && valueLength <= header->MaxValueLength();
}

int32_t CAsfAttributeObject::InsertBefore(const CTagElementList<CAsfAttribute>::Node* at, CAsfAttribute* attribute) {
    // A null pointer counts as a failed allocation, so callers can pass a new result straight in.
    if (!attribute) return tag::kOutOfMemory;
    if (m_attributes.Count() >= 0xFFFF) {
        // Deleted here, because the caller hands over ownership even on failure.
        delete attribute;
        return tag::kInvalidArgument;
    }
    return m_attributes.InsertBefore(at, attribute, true);
}

void CAsfAttributeObject::RemoveAll(int32_t attributeId) {
    // Continues from the node that Remove returns, so the removed node is never read again.
    for (auto* node = m_attributes.First(); node != m_attributes.End();)
        node = node->element->Id() == attributeId ? m_attributes.Remove(node) : node->next;
}

int32_t CAsfAttributeObject::ReplaceNamedText(const char* name, const std::vector<uint8_t>* text) {
    // The length is checked once before any change, so a text that is too long leaves the list
    // untouched.
    if (text && !Holds(text->size())) return tag::kInvalidArgument;
    for (auto* node = m_attributes.First(); node != m_attributes.End();) {
        const CAsfAttributeHeader& old = node->element->Header();
        if (!asf::NameMatchesIgnoringCase(old.name, name)) {
            node = node->next;
            continue;
        }
        if (!text) {
            node = m_attributes.Remove(node);
            continue;
        }
        CTagOwnedPtr<CAsfAttributeHeader> header(NewHeader(), true);
        if (!header) return tag::kOutOfMemory;
        // The stored name, language index and stream number are kept. The data type becomes
        // Unicode string.
        header->name = old.name;
        header->dataType = asf::kTypeUnicode;
        header->languageIndex = old.languageIndex;
        header->streamNumber = old.streamNumber;
        // The text is copied, so the caller's vector need not outlive the list.
        CTagStream* value = new (std::nothrow) CTagByteStream(*text);
        if (!value) return tag::kOutOfMemory;
        CAsfAttribute* attribute = new (std::nothrow)
            CAsfAttribute(std::move(header), {}, CTagOwnedPtr<CTagStream>(value, true), uint32_t(text->size()), 0);
        if (!attribute) {
            // The attribute was never built, so the stream it would have owned is freed here.
            delete value;
            return tag::kOutOfMemory;
        }
        m_attributes.Replace(node, attribute, true);
        // Carries on past the replacement, so every matching attribute is replaced, not just the
        // first.
        node = node->next;
    }
    return tag::kOk;
}

CTagElementList<CAsfAttribute>::Node* CAsfAttributeObject::FindPicture(CTagStream* source, uint8_t pictureType,
                                                                      uint32_t position, uint32_t* count) {
    // Counts only pictures of the requested type. Position 0 is the first of them, and passing
    // UINT32_MAX counts them all.
    uint32_t seen = 0;
    for (auto* node = m_attributes.First(); node != m_attributes.End(); node = node->next) {
        uint8_t type;
        if (node->element->PictureType(source, &type) != tag::kOk || type != pictureType) continue;
        if (seen++ == position) return node;
    }
    // count is set only when no picture was found.
    if (count) *count = seen;
    return nullptr;
}

CAsfAttributeHeader* CAsfExtendedContentDescription::NewHeader() const {
    // Returns null when allocation fails; every caller checks for that.
    return new (std::nothrow) CAsfContentDescriptor();
}

CAsfAttributeHeader* CAsfMetadataLibrary::NewHeader() const { return new (std::nothrow) CAsfDescriptionRecord(); }
