/*
 * Maps ASF attribute names to the identifiers of the fixed table kKnown and back, builds and reads
 * picture and mood values, and reads and writes the fields in front of each attribute's value for
 * both list kinds. kKnown is indexed by identifier and drives three things: name lookup, the name
 * and data type a created attribute gets, and the link to text item types. Row 0 stands for every
 * name not in the table. Both Read methods seek to the offset first, then move a local position
 * through ReadField, so each field is checked against the limit before it is read. They leave
 * valueOffset just past the fixed fields and the name.
 */
#include "library/media/tags/AsfAttribute.h"

#include <cstring>

#include "library/media/tags/AsfObjectHeader.h"
#include "library/media/tags/Id3BodyCursor.h"
#include "library/media/tags/Id3MoodData.h"
#include "library/media/tags/TagTypes.h"

namespace asf {

namespace {

// One table row: the ASCII name compared with the stored UTF-16LE name, the data type a created
// attribute is written with, and the text item type the attribute carries.
struct KnownAttribute {
    const char* name;
    uint16_t dataType;
    int32_t itemType;  // -1: not a text item
};

// By attribute identifier.
const KnownAttribute kKnown[kAttributeIdCount] = {
    {"", 0, -1},
    {"VEXAL", kTypeBytes, -1},
    {"WM/Picture", kTypeBytes, -1},
    {"WM/AlbumTitle", kTypeUnicode, tag::kItemAlbum},
    {"WM/AlbumArtist", kTypeUnicode, tag::kItemAlbumArtist},
    {"WM/Genre", kTypeUnicode, tag::kItemGenre},
    {"WM/Year", kTypeUnicode, tag::kItemYear},
    {"WM/TrackNumber", kTypeUnicode, tag::kItemTrack},
    {"GN/UniqueFileIdentifier", kTypeUnicode, -1},
};

// Widens each ASCII byte to a unit with a zero high byte. "WM/Year" has 7 characters, so it gives
// 8 units, 16 bytes.
std::vector<uint8_t> Utf16Le(const char* ascii) {
    std::vector<uint8_t> bytes;
    for (const char* c = ascii;; ++c) {
        bytes.push_back(uint8_t(*c));
        bytes.push_back(0);
        // The test comes after the push, so the terminating zero unit is emitted before returning
        // and every result ends in one.
        if (!*c) return bytes;
    }
}

// Reads UTF-16LE units up to and including the zero unit; the first units are kept, lower-cased.
int32_t ReadTerminated(CId3BodyCursor& cursor, char* kept, uint32_t keep) {
    // Counts units read. Only the first keep are stored, so a caller passing keep 0 and a null
    // buffer just skips the string.
    uint32_t count = 0;
    for (;;) {
        uint8_t unit[2];
        int32_t result = cursor.Read(unit, 2);
        if (result != tag::kOk) return result;
        const uint16_t value = Read16(unit);
        if (value == 0) {
            // A string of keep or more units gets no terminator here. ReadPictureValue terminates
            // its buffer itself for that case.
            if (count < keep) kept[count] = 0;
            return tag::kOk;
        }
        // Upper-case ASCII is lowered by 32, so 'J' (0x4A) becomes 'j' (0x6A). Any unit at or
        // above 0x80 becomes 0x7F, so non-ASCII text can never equal an ASCII MIME type.
        if (count < keep) kept[count] = char(value < 0x80 ? (value >= 'A' && value <= 'Z' ? value + 32 : value) : 0x7F);
        ++count;
    }
}

}  // namespace

// A null name gives kAttributeOther.
int32_t AttributeIdOfName(const uint8_t* name, uint32_t length) {
    if (!name) return kAttributeOther;
    // Compared unit by unit, with the zero unit: every attribute of every file passes here.
    for (int32_t id = 1; id < kAttributeIdCount; ++id) {
        const char* known = kKnown[id].name;
        // Counts the terminator. "WM/Genre" is 9 units, so only an 18-byte stored name can match;
        // a name missing its zero unit, or with an extra one, falls through to kAttributeOther.
        const uint32_t units = uint32_t(std::strlen(known)) + 1;
        if (length != 2 * units) continue;
        uint32_t at = 0;
        while (at < units && name[2 * at] == uint8_t(known[at]) && name[2 * at + 1] == 0) ++at;
        if (at == units) return id;
    }
    return kAttributeOther;
}

// Identifiers outside 1 to 8 give an empty vector.
std::vector<uint8_t> AttributeName(int32_t attributeId) {
    return attributeId > 0 && attributeId < kAttributeIdCount ? Utf16Le(kKnown[attributeId].name)
                                                               : std::vector<uint8_t>();
}

// Unknown identifiers are created as byte arrays.
uint16_t AttributeDataType(int32_t attributeId) {
    return attributeId > 0 && attributeId < kAttributeIdCount ? kKnown[attributeId].dataType : uint16_t(kTypeBytes);
}

int32_t AttributeIdOfItemType(int32_t itemType) {
    for (int32_t id = 1; id < kAttributeIdCount; ++id)
        if (kKnown[id].itemType == itemType) return id;
    return kAttributeOther;
}

// Out-of-range identifiers give -1, the same as rows that hold no text item.
int32_t ItemTypeOfAttributeId(int32_t attributeId) {
    return attributeId > 0 && attributeId < kAttributeIdCount ? kKnown[attributeId].itemType : -1;
}

bool NameMatchesIgnoringCase(const std::vector<uint8_t>& name, const char* ascii) {
    // An odd byte count cannot be UTF-16.
    if (!ascii || name.size() % 2) return false;
    size_t units = name.size() / 2;
    while (units && name[2 * units - 2] == 0 && name[2 * units - 1] == 0) --units;
    if (units != std::strlen(ascii)) return false;
    for (size_t at = 0; at < units; ++at) {
        // A nonzero high byte means a non-ASCII unit, which never matches.
        if (name[2 * at + 1] != 0) return false;
        const auto lower = [](uint8_t c) { return uint8_t(c >= 'A' && c <= 'Z' ? c + 32 : c); };
        if (lower(name[2 * at]) != lower(uint8_t(ascii[at]))) return false;
    }
    return true;
}

int32_t TextEncodingOf(const uint8_t* text, uint32_t length) {
    // Only the first two bytes are looked at. The mark is not stripped from the text.
    if (length >= 2 && text[0] == 0xFE && text[1] == 0xFF) return tag::kEncodingUtf16BeMarked;
    if (length >= 2 && text[0] == 0xFF && text[1] == 0xFE) return tag::kEncodingUtf16LeMarked;
    return tag::kEncodingUtf16LeNoMark;
}

int32_t ReadPictureValue(CTagStream* stream, uint32_t offset, uint32_t length, PictureValue* picture) {
    CId3BodyCursor cursor(stream, offset, length);
    int32_t result = cursor.Start();
    // The fixed head: picture type byte, then the 32-bit image length.
    uint8_t fields[5];
    if (result == tag::kOk) result = cursor.Read(fields, sizeof(fields));
    if (result != tag::kOk) return result;
    char mime[12];
    // "image/jpeg" is 10 units, so it fits 12 bytes with its zero. Longer MIME strings are cut and
    // then forced to terminate below.
    result = ReadTerminated(cursor, mime, sizeof(mime));
    // The description is read only to pass over it.
    if (result == tag::kOk) result = ReadTerminated(cursor, nullptr, 0);  // the description
    if (result != tag::kOk) return result;
    picture->pictureType = fields[0];
    picture->imageSize = Read32(fields + 1);
    // The image must lie inside what is left of the value's length, or the value is malformed.
    if (picture->imageSize > cursor.Remaining()) return tag::kMalformed;
    // After the description, the cursor stands at the first image byte.
    picture->imageOffset = cursor.Position();
    // Needed when the MIME string had 12 or more units, because ReadTerminated then wrote no zero.
    mime[sizeof(mime) - 1] = 0;
    picture->imageFormat = std::strcmp(mime, "image/jpeg") == 0  ? tag::kImageJpeg
                           : std::strcmp(mime, "image/png") == 0 ? tag::kImagePng
                                                                 : tag::kImageOther;
    return tag::kOk;
}

std::vector<uint8_t> PictureValuePrefix(uint8_t pictureType, int32_t imageFormat, uint32_t imageSize) {
    std::vector<uint8_t> prefix(5);
    prefix[0] = pictureType;
    // Bytes 1 to 4 hold the image length, where ReadPictureValue reads it back with Read32.
    Put32(imageSize, &prefix[1]);
    const char* mime = imageFormat == tag::kImageJpeg ? "image/jpeg" : imageFormat == tag::kImagePng ? "image/png" : "";
    const std::vector<uint8_t> mimeUnits = Utf16Le(mime);
    prefix.insert(prefix.end(), mimeUnits.begin(), mimeUnits.end());
    // For a PNG the prefix is 5 + 20 (nine characters and a zero unit) + 2 = 27 bytes.
    prefix.insert(prefix.end(), {0, 0});  // empty description
    return prefix;
}

int32_t LocateMoodValue(CTagStream* stream, uint32_t offset, uint32_t length, uint32_t* payloadOffset,
                        uint32_t* payloadSize) {
    uint32_t tail;
    const int32_t result = id3::LocateMoodPayload(stream, offset, length, &tail);
    // Negative results are errors and pass through. Any other non-OK result means the value has no
    // mood-data head, so the whole value is the payload.
    if (result < 0) return result;
    if (result != tag::kOk) tail = length;
    *payloadOffset = offset + (length - tail);
    *payloadSize = tail;
    return tag::kOk;
}

}  // namespace asf

namespace {

int32_t ReadField(CTagStream* stream, uint32_t* at, uint32_t limit, void* buffer, uint32_t length) {
    // Bounds are checked before the read; the first test keeps limit - *at from wrapping. The
    // stream must already stand at *at, which callers ensure by seeking to offset first.
    if (*at > limit || length > limit - *at) return tag::kMalformed;
    int32_t result = stream->Read(buffer, length);
    // The position moves only on a successful read.
    if (result == tag::kOk) *at += length;
    return result;
}

int32_t ReadName(CTagStream* stream, uint32_t* at, uint32_t limit, uint32_t nameLength, CAsfAttributeHeader* header) {
    // Checked before assign, so a bad length is rejected before any memory is given to it.
    if (*at > limit || nameLength > limit - *at) return tag::kMalformed;
    header->name.assign(nameLength, 0);
    return nameLength ? ReadField(stream, at, limit, header->name.data(), nameLength) : tag::kOk;
}

}  // namespace

// Reads, in this order: name length (2 bytes), name, data type (2), value length (2). The value
// follows and is not read.
int32_t CAsfContentDescriptor::Read(CTagStream* stream, uint32_t offset, uint32_t limit) {
    if (!stream) return tag::kInvalidArgument;
    uint32_t at = offset;
    uint8_t fields[4];
    int32_t result = stream->Seek(offset, kSeekBegin);
    if (result == tag::kOk) result = ReadField(stream, &at, limit, fields, 2);
    if (result == tag::kOk) result = ReadName(stream, &at, limit, asf::Read16(fields), this);
    if (result == tag::kOk) result = ReadField(stream, &at, limit, fields, 4);
    if (result != tag::kOk) return result;
    dataType = asf::Read16(fields);
    valueLength = asf::Read16(fields + 2);
    // The value starts right after the value-length field.
    valueOffset = at;
    // ReadField has kept at within limit, so the subtraction cannot wrap.
    return valueLength <= limit - at ? tag::kOk : tag::kMalformed;
}

int32_t CAsfContentDescriptor::Write(CTagWriteStream* output) const {
    if (!output) return tag::kInvalidArgument;
    // Both length fields are 16 bits wide, so longer names or values are refused rather than cut.
    if (name.size() > 0xFFFF || valueLength > 0xFFFF) return tag::kInvalidArgument;
    uint8_t fields[4];
    asf::Put16(uint16_t(name.size()), fields);
    int32_t result = output->Write(fields, 2);
    if (result == tag::kOk && !name.empty()) result = output->Write(name.data(), uint32_t(name.size()));
    asf::Put16(dataType, fields);
    asf::Put16(uint16_t(valueLength), fields + 2);
    // The value itself is written by the caller, right after these fields.
    return result == tag::kOk ? output->Write(fields, 4) : result;
}

// The 12 fixed bytes come first: language index at 0, stream number at 2, name length at 4, data
// type at 6 and 32-bit value length at 8. The name comes after them.
int32_t CAsfDescriptionRecord::Read(CTagStream* stream, uint32_t offset, uint32_t limit) {
    if (!stream) return tag::kInvalidArgument;
    uint32_t at = offset;
    uint8_t fields[12];
    int32_t result = stream->Seek(offset, kSeekBegin);
    if (result == tag::kOk) result = ReadField(stream, &at, limit, fields, sizeof(fields));
    if (result != tag::kOk) return result;
    languageIndex = asf::Read16(fields);
    streamNumber = asf::Read16(fields + 2);
    dataType = asf::Read16(fields + 6);
    valueLength = asf::Read32(fields + 8);
    // The name length comes from the fixed fields read just before.
    result = ReadName(stream, &at, limit, asf::Read16(fields + 4), this);
    if (result != tag::kOk) return result;
    valueOffset = at;
    return valueLength <= limit - at ? tag::kOk : tag::kMalformed;
}

int32_t CAsfDescriptionRecord::Write(CTagWriteStream* output) const {
    if (!output) return tag::kInvalidArgument;
    // Here only the name length is 16 bits; the value length field is 32 bits.
    if (name.size() > 0xFFFF) return tag::kInvalidArgument;
    uint8_t fields[12];
    asf::Put16(languageIndex, fields);
    asf::Put16(streamNumber, fields + 2);
    asf::Put16(uint16_t(name.size()), fields + 4);
    asf::Put16(dataType, fields + 6);
    asf::Put32(valueLength, fields + 8);
    int32_t result = output->Write(fields, sizeof(fields));
    // The name is written only when the fixed fields were written successfully.
    return result == tag::kOk && !name.empty() ? output->Write(name.data(), uint32_t(name.size())) : result;
}
