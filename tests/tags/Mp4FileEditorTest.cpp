// The MP4 editor: chunk offsets after the media data moves, brands, the refused operations, and
// edits of each kind read back through the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "library/media/tags/Mp4BoxHeader.h"
#include "library/media/tags/Mp4FileEditor.h"
#include "library/media/tags/Mp4Reader.h"
#include "library/media/tags/TagFactories.h"
#include "library/media/tags/TagMemoryStream.h"
#include "library/media/tags/TagTypes.h"
#include "tests/tags/Mp4TestSupport.h"
#include "tests/tags/TagTextDecode.h"

using namespace mp4test;
using tagtest::TextItem;
using tagtest::ToBytes;

namespace {

// Opens an editor of the given kind over the file, runs the edit on it, saves into a collecting
// stream and returns the bytes written. If no editor can be made, the creation result is reported
// and an empty vector comes back. When the caller passes saved, it receives the Save result
// unchecked, so a test can expect a refusal; otherwise any nonzero result fails the test.
Bytes SaveEdited(const Bytes& file, int32_t kind, const std::function<void(CTagEditor&)>& edit, int32_t* saved = nullptr) {
    int32_t result;
    std::unique_ptr<CTagEditor> editor(Mp4EditorOver(file, kind, &result));
    EXPECT_TRUE(editor) << result;
    if (!editor) return {};
    edit(*editor);
    tagtest::CCollectingWriteStream output;
    result = editor->Save(&output, false);
    if (saved) *saved = result;
    else EXPECT_EQ(0, result);
    return output.bytes;
}

// Sets one item from UTF-8 text, giving its byte length as the size. The result must equal
// expected (0 unless stated), and the item type is printed with a failure.
void SetText(CTagEditor& editor, int32_t itemType, const std::string& text, int32_t expected = 0) {
    EXPECT_EQ(expected, editor.SetItem(itemType, TextStream(text), uint32_t(text.size()), tag::kEncodingUtf8, 0, true))
        << itemType;
}

// Returns the whole first top-level mdat box, header included. Comparing two of these checks the
// media bytes and the box size together. A file with no mdat gives an empty vector.
Bytes MediaOf(const Bytes& file) {
    for (const TopBox& box : TopLevel(file))
        if (box.type == "mdat") return Bytes(file.begin() + box.offset, file.begin() + box.offset + box.size);
    return {};
}

// Adds the signed shift to every chunk offset in unsigned 64-bit arithmetic, so a negative shift
// subtracts. For example, {1000, 1016, 1040} shifted by 4 gives {1004, 1020, 1044}.
std::vector<uint64_t> Shifted(std::vector<uint64_t> entries, int64_t by) {
    for (uint64_t& entry : entries) entry += by;
    return entries;
}


// ---- 3GP frame boxes for the picture numbering

// A description in UTF-16 with a mark of that order, or in single bytes for encoding 0.
Bytes Description(uint8_t encodingByte, const std::string& text, bool littleEndian = false) {
    // Encoding 0 is the text's single bytes followed by one zero byte.
    if (encodingByte == 0) return Cat({ToBytes(text), Bytes{0}});
    // The byte-order mark comes first: FE FF for big-endian, FF FE for little-endian.
    Bytes bytes = littleEndian ? Bytes{0xFF, 0xFE} : Bytes{0xFE, 0xFF};
    // The appended '\0' makes the terminator a full two-byte zero unit. For example, "A"
    // big-endian becomes FE FF 00 41 00 00.
    for (char c : text + '\0') {
        bytes.push_back(littleEndian ? uint8_t(c) : 0);
        bytes.push_back(littleEndian ? 0 : uint8_t(c));
    }
    return bytes;
}

// A frame box is a uuid box with the frame user type. Its body is the body's byte count as a
// big-endian 32-bit value, then the 16-bit kind, then the body. The box is therefore 8 + 16 + 4 +
// 2 = 30 bytes longer than the body, which FrameList checks.
Bytes FrameBox(uint16_t kind, const Bytes& body) {
    return UuidBox(mp4::kFrameBoxUserType, Cat({Be32(uint32_t(body.size())), Be16(kind), body}));
}

// Kind 3 body: encoding byte 1, the MIME text and its zero byte, picture type 3, then the
// description and the image bytes. The description must therefore be built with encoding 1.
Bytes PictureFrame(const Bytes& description, const std::string& image) {
    return FrameBox(3, Cat({Bytes{1}, ToBytes("image/jpeg"), Bytes{0, 3}, description, ToBytes(image)}));
}

// Kind 11 body: the encoding byte, the description with its terminator, then the value with no
// terminator. FrameList reads the value up to the frame's end.
Bytes TextFrame(uint8_t encodingByte, const Bytes& description, const std::string& value) {
    return FrameBox(11, Cat({Bytes{encodingByte}, description, ToBytes(value)}));
}

// Each frame box of the tag container as "kind code+digits value"; a frame size that disagrees
// with its box shows as "bad size".
std::vector<std::string> FrameList(const Bytes& file) {
    // Walks every tag-container uuid box at top level and lists its frame boxes in file order.
    std::vector<std::string> frames;
    for (const TopBox& top : TopLevel(file)) {
        // The container's body starts after the 8-byte box header and the 16-byte user type.
        const uint64_t body = top.offset + 24;
        // The user type sits right after the 8-byte header. Only uuid boxes whose 16 bytes match
        // the tag container type are read.
        if (top.type != "uuid" || !std::equal(mp4::kTagContainerUserType, mp4::kTagContainerUserType + 16,
                                              file.begin() + top.offset + 8))
            continue;
        // The body is copied out so TopLevel can walk the frame boxes inside it as a standalone
        // sequence.
        const Bytes container(file.begin() + body, file.begin() + top.offset + top.size);
        for (const TopBox& box : TopLevel(container)) {
            // Each frame box is taken as a uuid box, so its frame fields start 24 bytes in.
            const uint8_t* at = container.data() + box.offset + 24;
            // The frame size is big-endian. It must equal the box size less the 30 bytes of box
            // header, user type, size and kind.
            const uint32_t frameSize = (at[0] << 24) | (at[1] << 16) | (at[2] << 8) | at[3];
            if (frameSize != box.size - 30) {
                frames.push_back("bad size");
                continue;
            }
            const uint16_t kind = uint16_t((at[4] << 8) | at[5]);
            const uint8_t* frame = at + 6;
            const uint8_t* end = frame + frameSize;
            const uint8_t* text = frame + 1;
            // For a picture, find stops on the MIME text's zero byte, and + 2 steps over that byte
            // and the picture type byte. This lands on the description. For "image/jpeg" 00 03 it
            // moves 12 bytes.
            if (kind == 3) text = std::find(text, end, uint8_t(0)) + 2;
            // The description: units of the encoding up to a zero unit, kept as single letters.
            std::string description;
            // Encoding byte 1 means two-byte units behind a byte-order mark; any other value is
            // read as single bytes.
            const size_t width = frame[0] == 1 ? 2 : 1;
            // A leading FF marks little-endian, and the two mark bytes are skipped before the
            // letters.
            const bool littleEndian = width == 2 && text[0] == 0xFF;
            if (width == 2) text += 2;
            for (; text + width <= end; text += width) {
                // Only the low byte of each unit is kept: the first byte for little-endian, the
                // second for big-endian.
                const uint8_t letter = width == 1 ? text[0] : littleEndian ? text[0] : text[1];
                // In two-byte text only a unit whose two bytes are both zero ends the description.
                if (letter == 0 && (width == 1 || (text[0] | text[1]) == 0)) break;
                description += char(letter);
            }
            // Steps over the terminator unit. What remains up to the frame's end is the image or
            // the text value.
            text += width;
            // Produces, for example, "APIC FAECA1 A" or "TXXX E_FPRCA1 t1".
            frames.push_back((kind == 3 ? "APIC " : "TXXX ") + description + " " + std::string(text, end));
        }
    }
    return frames;
}

}  // namespace

// Runs all four layouts: moov before or after the media, with 32-bit stco or 64-bit co64 chunk
// offsets.
TEST(Mp4FileEditor, ChunkOffsetsFollowTheMediaData) {
    for (const bool moovFirst : {true, false}) {
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(std::string(moovFirst ? "moov first" : "moov last") + (wide ? ", co64" : ", stco"));
            MovieParts parts;
            // Brands the editor keeps as they are, so only the tags can move the media.
            parts.majorBrand = "M4A ";
            parts.compatibleBrands = "M4A isom";
            parts.moovFirst = moovFirst;
            // The chunk offsets point into the media, wherever it lands.
            auto offsets = [wide](uint64_t start) {
                return wide ? Co64({start, start + 16, start + 40})
                            : Stco({uint32_t(start), uint32_t(start + 16), uint32_t(start + 40)});
            };
            // The movie is built twice. First, placeholder offsets of 0 give the media start. Then
            // the real offsets are filled in. The offset box is the same size either way, so the
            // media start cannot change, as the ASSERT below confirms.
            parts.chunkOffsetBox = offsets(0);
            const uint64_t start = MediaStart(Movie(parts));
            parts.chunkOffsetBox = offsets(start);
            const Bytes file = Movie(parts);
            ASSERT_EQ(start, MediaStart(file));
            // A 20-byte title forces the moov to grow.
            const Bytes saved = SaveEdited(file, kMp4KindAudio, [](CTagEditor& editor) {
                SetText(editor, tag::kItemTitle, std::string(20, 'T'));
            });
            // Positive when the media moved later in the file.
            const int64_t growth = int64_t(MediaStart(saved)) - int64_t(MediaStart(file));
            // With moov first, the media moves by exactly the moov's growth. With moov last,
            // nothing in front of the media changes, so the growth must be 0. The unsigned size
            // difference is positive here, as the next line checks.
            EXPECT_EQ(moovFirst ? int64_t(Payload(saved, "moov").size() - Payload(file, "moov").size()) : 0, growth);
            EXPECT_GT(Payload(saved, "moov").size(), Payload(file, "moov").size());
            // The media itself, header included, must be copied byte for byte.
            EXPECT_EQ(MediaOf(file), MediaOf(saved));
            // Every offset moves by the same growth. For example, a start of 1000 and a growth of
            // 40 turn 1000, 1016 and 1040 into 1040, 1056 and 1080.
            EXPECT_EQ(Shifted(ChunkOffsets(file), growth), ChunkOffsets(saved));
            // The title is read back with a reader of kind 1, over the saved bytes only.
            EXPECT_EQ(std::string(20, 'T'), TextItem(*std::unique_ptr<CTagReader>(Mp4ReaderOver(saved, 1)), tag::kItemTitle));
        }
    }
}

// The media data is copied in one pass of few large reads of the source, not window by window:
// a save of a file with megabytes of media reads each byte of the file about once.
TEST(Mp4FileEditor, MediaDataIsCopiedInOnePassOfLargeReads) {
    MovieParts parts;
    parts.majorBrand = "M4A ";
    parts.compatibleBrands = "M4A isom";
    // The media is 3 * 2^20 + 5 = 3145733 bytes, far larger than the boxes around it.
    parts.media.resize((3u << 20) + 5);
    // The pattern changes with every byte and also with every 64 KiB block, so media copied from
    // the wrong place would not compare equal.
    for (size_t i = 0; i < parts.media.size(); ++i) parts.media[i] = uint8_t(i * 7 + (i >> 16));
    // The same two-step build as above: learn the media start, then point the single chunk at it.
    parts.chunkOffsetBox = Stco({0});
    parts.chunkOffsetBox = Stco({uint32_t(MediaStart(Movie(parts)))});
    const Bytes file = Movie(parts);
    // A stream that records the length of every read made through it.
    auto* source = new tagtest::CFileLikeStream(file.data(), uint32_t(file.size()));
    CTagEditor* created = nullptr;
    ASSERT_EQ(0, CreateMp4FileEditor(source, &created, kMp4KindAudio, true));
    std::unique_ptr<CTagEditor> editor(created);
    SetText(*editor, tag::kItemTitle, "Longer Title");
    // Reads made while opening and editing are excluded; only reads during Save are counted.
    const size_t readsBeforeSave = source->readLengths.size();
    tagtest::CCollectingWriteStream output;
    ASSERT_EQ(0, editor->Save(&output, false));
    const std::vector<uint32_t> saveReads(source->readLengths.begin() + readsBeforeSave, source->readLengths.end());
    uint64_t bytesRead = 0;
    for (uint32_t length : saveReads) bytesRead += length;
    // The reads during Save total at most the file's size, so no byte range is read twice overall.
    EXPECT_LE(bytesRead, file.size());
    // At most 8 reads for the whole save, headers and media together.
    EXPECT_LE(saveReads.size(), 8u);
    EXPECT_EQ(MediaOf(file), MediaOf(output.bytes));
    EXPECT_EQ(Shifted(ChunkOffsets(file), int64_t(MediaStart(output.bytes)) - int64_t(MediaStart(file))),
              ChunkOffsets(output.bytes));
}

TEST(Mp4FileEditor, OffsetsThatWouldOverflowAreRefused) {
    MovieParts parts;
    parts.majorBrand = "M4A ";
    // The one chunk offset is 0xFFFFFFF0. Any growth of 16 bytes or more would carry it past
    // 0xFFFFFFFF, which stco cannot hold.
    parts.chunkOffsetBox = Stco({0xFFFFFFF0u});
    const Bytes file = Movie(parts);
    int32_t saved;
    // Passing &saved lets the save fail without SaveEdited failing the test.
    SaveEdited(file, kMp4KindAudio, [](CTagEditor& editor) { SetText(editor, tag::kItemTitle, std::string(40, 'T')); },
               &saved);
    // The save is refused with kMalformed rather than writing wrapped offsets.
    EXPECT_EQ(tag::kMalformed, saved);
}

TEST(Mp4FileEditor, BrandsOfEachKind) {
    // Shows the ftyp as "major|compatible brands". The 4-byte minor version between them (payload
    // bytes 4 to 8) is skipped.
    auto brands = [](const Bytes& file) {
        Bytes payload = Payload(file, "ftyp");
        std::string text(payload.begin(), payload.end());
        return text.substr(0, 4) + "|" + text.substr(8);
    };
    MovieParts parts;
    const Bytes file = Movie(parts);
    // The default movie, before any save.
    EXPECT_EQ("isom|isomiso2mp41", brands(file));
    // The movie kind sets mp42 as major and appends 3gp7. The audio kind sets and appends "M4A ".
    // The 3GP kind sets 3gp6 and leaves the compatible list as it was.
    EXPECT_EQ("mp42|isomiso2mp413gp7", brands(SaveEdited(file, kMp4KindMovie, [](CTagEditor&) {})));
    EXPECT_EQ("M4A |isomiso2mp41M4A ", brands(SaveEdited(file, kMp4KindAudio, [](CTagEditor&) {})));
    EXPECT_EQ("3gp6|isomiso2mp41", brands(SaveEdited(file, kMp4Kind3gp, [](CTagEditor&) {})));
    // A listed brand is not added twice; a zero entry keeps its place behind the new one.
    parts.majorBrand = "mp42";
    // A movie whose major brand is already mp42.
    Bytes zero = Movie(parts);
    const Bytes saved = SaveEdited(zero, kMp4KindMovie, [](CTagEditor&) {});
    EXPECT_EQ("mp42|isomiso2mp413gp7", brands(saved));
    // The brand change moved the media, and the offsets moved with it.
    EXPECT_EQ(Shifted(ChunkOffsets(zero), 4), ChunkOffsets(saved));
}

// Each row names a call that must return its expected code, consume the stream it was given, and
// leave the saved file identical to a save with no edit at all. The kinds 0, 1 and 2 are used as
// the row names label them: MP4, M4A and 3GP.
TEST(Mp4FileEditor, RefusedOperations) {
    const Bytes file = Movie(MovieParts());
    struct Row {
        const char* name;
        int32_t kind;
        std::function<int32_t(CTagEditor&, CTagStream*)> call;
        int32_t expected;
        bool takesStream;
    };
    const Row rows[] = {
        {"M4A SetMoodData", 1, [](CTagEditor& e, CTagStream* s) { return e.SetMoodData(s, 4, 0, true); }, -11, true},
        {"M4A RemoveMoodData", 1, [](CTagEditor& e, CTagStream*) { return e.RemoveMoodData(); }, -11, false},
        {"MP4 SetLookupId", 0, [](CTagEditor& e, CTagStream* s) { return e.SetLookupId(s, 4, 0, true); }, -11, true},
        {"3GP RemoveItem 5", 2, [](CTagEditor& e, CTagStream*) { return e.RemoveItem(5); }, -11, false},
        {"3GP SetItem track", 2, [](CTagEditor& e, CTagStream* s) { return e.SetItem(7, s, 4, 1, 0, true); }, -11, true},
        {"M4A SetItem 5", 1, [](CTagEditor& e, CTagStream* s) { return e.SetItem(5, s, 4, 1, 0, true); }, -11, true},
        {"M4A RemoveItem 5", 1, [](CTagEditor& e, CTagStream*) { return e.RemoveItem(5); }, 0, false},
        {"M4A RemoveItem missing", 1, [](CTagEditor& e, CTagStream*) { return e.RemoveItem(tag::kItemAlbum); }, 0, false},
        {"M4A SetItem UTF-16", 1, [](CTagEditor& e, CTagStream* s) { return e.SetItem(1, s, 4, 3, 0, true); }, -2, true},
        {"M4A SetItem empty", 1, [](CTagEditor& e, CTagStream* s) { return e.SetItem(1, s, 0, 1, 0, true); }, -2, true},
    };
    // Four bytes of content for the rows that take a stream.
    static const uint8_t kData[4] = {'d', 'a', 't', 'a'};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The baseline is a save without edits, since a save can change the file by itself (the
        // brands, for example).
        const Bytes unchanged = SaveEdited(file, row.kind, [](CTagEditor&) {});
        bool deleted = false;
        const Bytes saved = SaveEdited(file, row.kind, [&](CTagEditor& editor) {
            // The tracked stream sets deleted when it is destroyed. The call takes the stream and
            // must delete it, even when it refuses.
            CTagStream* stream = row.takesStream ? new tagtest::CTrackedStream(kData, 4, &deleted) : nullptr;
            EXPECT_EQ(row.expected, row.call(editor, stream));
        });
        // A row without a stream never creates one, so deleted must stay false there.
        EXPECT_EQ(row.takesStream, deleted);
        // The M4A RemoveItem rows return 0 yet change nothing, like the refused calls.
        EXPECT_EQ(unchanged, saved);
    }
}

// Each of these files must be refused when the editor is created: no editor, and kMalformed.
TEST(Mp4FileEditor, FilesThatCannotBeRewrittenSafely) {
    MovieParts parts;
    const Bytes movie = Movie(parts);
    Bytes wide = movie;
    // MediaStart less 8 is the start of the mdat header, and + 3 is the low byte of its 32-bit
    // size field.
    wide[MediaStart(movie) - 8 + 3] = 1;  // mdat with a 64-bit size
    MovieParts fragmented;
    // A moof with its mfhd, followed by a second mdat, makes the file fragmented.
    fragmented.trailer = Cat({Box("moof", FullBox("mfhd", Be32(1))), Box("mdat", Bytes(8, 1))});
    struct Row {
        const char* name;
        Bytes file;
    };
    const Row rows[] = {
        {"64-bit size", wide},
        {"fragmented", Movie(fragmented)},
        {"truncated", Bytes(movie.begin(), movie.end() - 3)},
        {"no mdat", Payload(movie, "moov").empty() ? Bytes() : Box("moov", Payload(movie, "moov"))},
        {"stco longer than its box", Cat({Box("moov", Box("trak", Box("mdia", Box("minf", Box("stbl",
                                          FullBox("stco", Be32(1000))))))), Box("mdat", Bytes(4, 0))})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int32_t result;
        std::unique_ptr<CTagEditor> editor(Mp4EditorOver(row.file, kMp4KindAudio, &result));
        EXPECT_FALSE(editor);
        EXPECT_EQ(tag::kMalformed, result);
    }
}

TEST(Mp4FileEditor, M4aItemsPicturesAndLookupIdReadBack) {
    const Bytes file = Movie(MovieParts());
    static const uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2};
    static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', 3};
    const Bytes saved = SaveEdited(file, kMp4KindAudio, [](CTagEditor& editor) {
        SetText(editor, tag::kItemArtist, "Artist");
        // The second title replaces the first, so only "Title" is read back.
        SetText(editor, tag::kItemTitle, "Old");
        SetText(editor, tag::kItemTitle, "Title");
        SetText(editor, tag::kItemGenre, "Jazz");
        SetText(editor, tag::kItemAlbum, "Album");
        SetText(editor, tag::kItemAlbumArtist, "Composer");
        SetText(editor, tag::kItemYear, "2010");
        SetText(editor, tag::kItemTrack, "4/9");
        // Type 3 pictures at positions 0 and 1, so the PNG is second.
        EXPECT_EQ(0, editor.SetPicture(new CTagMemoryStream(kJpeg, 6), 6, tag::kImageJpeg, 3, 0, 0, true));
        EXPECT_EQ(0, editor.SetPicture(new CTagMemoryStream(kPng, 5), 5, tag::kImagePng, 3, 1, 0, true));
        EXPECT_EQ(0, editor.SetLookupId(TextStream("OLD"), 3, 0, true));
        // The second lookup id replaces the first.
        EXPECT_EQ(0, editor.SetLookupId(TextStream("ID-42"), 5, 0, true));
    });
    std::unique_ptr<CTagReader> reader(Mp4ReaderOver(saved, kMp4KindAudio));
    ASSERT_TRUE(reader);
    // Item types given as numbers. 5 is left out; the M4A editor refuses it in RefusedOperations.
    const std::pair<int32_t, std::string> expected[] = {{0, "Artist"}, {1, "Title"}, {2, "Jazz"}, {3, "Album"},
                                                         {4, "Composer"}, {6, "2010"}, {7, "4/9"}};
    for (const auto& item : expected) EXPECT_EQ(item.second, TextItem(*reader, item.first)) << item.first;
    uint32_t count, offset, size;
    ASSERT_EQ(0, reader->CountPictures(tag::kPictureAnyType, &count));
    EXPECT_EQ(2u, count);
    uint8_t type;
    int32_t format;
    // Index 1 is the second picture, the PNG.
    ASSERT_EQ(0, reader->GetPictureInfo(tag::kPictureAnyType, 1, &offset, &size, &type, &format));
    EXPECT_EQ(tag::kImagePng, format);
    // The reader's offset and size are absolute positions in the saved file, so the picture bytes
    // can be cut from it directly.
    EXPECT_EQ(Bytes(kPng, kPng + 5), Bytes(saved.begin() + offset, saved.begin() + offset + size));
    ASSERT_EQ(0, reader->FindLookupId(&offset, &size));
    EXPECT_EQ(ToBytes("ID-42"), Bytes(saved.begin() + offset, saved.begin() + offset + size));
    // The 24-byte "data" of "trkn" has data type 0, and the new "meta" says what it holds.
    const Bytes trkn = Payload(saved, "moov/udta/meta/ilst/trkn");
    // After size and "data" come the type (0) and locale (0) words. Then track 4 and total 9 from
    // "4/9", each 16-bit, between two zero 16-bit fields.
    EXPECT_EQ(Cat({Be32(24), ToBytes("data"), Be32(0), Be32(0), Be16(0), Be16(4), Be16(9), Be16(0)}), trkn);
    const Bytes meta = Payload(saved, "moov/udta/meta");
    ASSERT_GE(meta.size(), 20u);
    // Within the payload Payload returns for meta, the handler box type is at byte 4 and its
    // handler type at byte 16.
    EXPECT_EQ("hdlr", std::string(meta.begin() + 4, meta.begin() + 8));
    EXPECT_EQ("mdir", std::string(meta.begin() + 16, meta.begin() + 20));

    // Position 0 replaces the first picture and keeps the second; position 2 appends a third.
    const Bytes replaced = SaveEdited(saved, kMp4KindAudio, [](CTagEditor& editor) {
        // PNG at position 0 replaces the JPEG there; JPEG at position 2 comes after the two
        // existing pictures.
        EXPECT_EQ(0, editor.SetPicture(new CTagMemoryStream(kPng, 5), 5, tag::kImagePng, 3, 0, 0, true));
        EXPECT_EQ(0, editor.SetPicture(new CTagMemoryStream(kJpeg, 6), 6, tag::kImageJpeg, 3, 2, 0, true));
    });
    reader.reset(Mp4ReaderOver(replaced, kMp4KindAudio));
    int32_t formats[3];
    for (int32_t index = 0; index < 3; ++index)
        ASSERT_EQ(0, reader->GetPictureInfo(tag::kPictureAnyType, index, &offset, &size, &type, &formats[index]));
    EXPECT_EQ(tag::kImagePng, formats[0]);
    EXPECT_EQ(tag::kImagePng, formats[1]);
    EXPECT_EQ(tag::kImageJpeg, formats[2]);
    const Bytes removed = SaveEdited(replaced, kMp4KindAudio, [](CTagEditor& editor) {
        // Removes the first type 3 picture, leaving two of the three.
        EXPECT_EQ(0, editor.RemovePicture(3, 0));
        EXPECT_EQ(0, editor.RemoveItem(tag::kItemArtist));
        EXPECT_EQ(0, editor.RemoveItem(tag::kItemTrack));
    });
    reader.reset(Mp4ReaderOver(removed, kMp4KindAudio));
    ASSERT_EQ(0, reader->CountPictures(tag::kPictureAnyType, &count));
    EXPECT_EQ(2u, count);
    // Removed items read back as "<-5>", while the untouched title stays.
    EXPECT_EQ("<-5>", TextItem(*reader, tag::kItemArtist));
    EXPECT_EQ("<-5>", TextItem(*reader, tag::kItemTrack));
    EXPECT_EQ("Title", TextItem(*reader, tag::kItemTitle));
}

TEST(Mp4FileEditor, MovieTagGoesIntoAnId3TagInId32) {
    const Bytes file = Movie(MovieParts());
    static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', 3};
    static const uint8_t kMood[] = {1, 2, 3, 4, 5, 6, 7};
    // With the movie kind, items, the picture and the mood data all go into one ID3 tag.
    const Bytes saved = SaveEdited(file, kMp4KindMovie, [](CTagEditor& editor) {
        SetText(editor, tag::kItemTitle, "Movie Title");
        SetText(editor, tag::kItemArtist, "Movie Artist");
        EXPECT_EQ(0, editor.SetPicture(new CTagMemoryStream(kPng, 5), 5, tag::kImagePng, 3, 0, 0, true));
        EXPECT_EQ(0, editor.SetMoodData(new CTagMemoryStream(kMood, 7), 7, 0, true));
    });
    std::unique_ptr<CTagReader> reader(Mp4ReaderOver(saved, kMp4KindMovie));
    ASSERT_TRUE(reader);
    EXPECT_EQ("Movie Title", TextItem(*reader, tag::kItemTitle));
    EXPECT_EQ("Movie Artist", TextItem(*reader, tag::kItemArtist));
    EXPECT_EQ(Bytes(kMood, kMood + 7), tagtest::MoodPayload(*reader));
    uint32_t offset, size;
    uint8_t type;
    int32_t format;
    // Type 3, index 0, as it was set.
    ASSERT_EQ(0, reader->GetPictureInfo(3, 0, &offset, &size, &type, &format));
    EXPECT_EQ(Bytes(kPng, kPng + 5), Bytes(saved.begin() + offset, saved.begin() + offset + size));
    // A new "meta" carries a handler box; the "ID32" box has the language "und".
    const Bytes meta = Payload(saved, "moov/meta");
    ASSERT_GE(meta.size(), 20u);
    EXPECT_EQ("hdlr", std::string(meta.begin() + 4, meta.begin() + 8));
    const Bytes id32 = Payload(saved, "moov/meta/ID32");
    ASSERT_GE(id32.size(), 9u);
    // The ID32 payload starts with four zero bytes, then the 16-bit language, then the ID3 tag
    // from byte 6.
    EXPECT_EQ(Cat({Be32(0), Be16(0x55C4), ToBytes("ID3")}), Bytes(id32.begin(), id32.begin() + 9));
    // Edited again, the loaded tag keeps what it had.
    const Bytes again = SaveEdited(saved, kMp4KindMovie, [](CTagEditor& editor) {
        // Only the artist and the mood data are removed; the title loaded from the saved tag must
        // survive.
        EXPECT_EQ(0, editor.RemoveItem(tag::kItemArtist));
        EXPECT_EQ(0, editor.RemoveMoodData());
    });
    reader.reset(Mp4ReaderOver(again, kMp4KindMovie));
    EXPECT_EQ("Movie Title", TextItem(*reader, tag::kItemTitle));
    EXPECT_EQ("<-5>", TextItem(*reader, tag::kItemArtist));
    EXPECT_TRUE(tagtest::MoodPayload(*reader).empty());
    // The ID3 tag changed size, and the chunk offsets moved with the media.
    EXPECT_EQ(Shifted(ChunkOffsets(saved), int64_t(MediaStart(again)) - int64_t(MediaStart(saved))),
              ChunkOffsets(again));
}

// ID3v2 tags in "ID32" that need a clean copy are written back clean, the header flags saying
// only what holds for the bytes written (no unsynchronisation, extended header or footer).
TEST(Mp4FileEditor, MovieTagsAreWrittenBackClean) {
    // The image holds FF E0 and FF 00 and ends in FF. These are sequences that ID3
    // unsynchronisation rewrites, so finding them unchanged in the file shows it was not applied.
    const Bytes image = {0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0x00, 1, 0xFF};
    // The mood data holds FF FB and FF 00, which unsynchronisation would also rewrite.
    const Bytes mood = {0xFF, 0xFB, 0xFF, 0x00, 7};
    // Each variant puts the same content into an ID3 tag built another way.
    for (const Id3Variant& variant : Id3Variants(image, mood)) {
        SCOPED_TRACE(variant.name);
        const Bytes file = MovieWithId3Tag(variant.tag);
        const Bytes saved = SaveEdited(file, kMp4KindMovie, [](CTagEditor& editor) {
            EXPECT_EQ(0, editor.SetItem(tag::kItemArtist, TextStream("Edited"), 6, tag::kEncodingAnsi, 0, true));
        });
        const Bytes id32 = Payload(saved, "moov/meta/ID32");
        ASSERT_GE(id32.size(), 16u);
        // The ID3 header starts after the six bytes of the ID32 fields.
        EXPECT_EQ(ToBytes("ID3"), Bytes(id32.begin() + 6, id32.begin() + 9));
        // Byte 5 of the ID3 header holds the flags, and all must be clear.
        EXPECT_EQ(0, id32[6 + 5]) << "tag header flags";
        // The tag fills the box exactly: no footer is announced or left behind.
        const uint32_t tagSize = (id32[12] << 21) | (id32[13] << 14) | (id32[14] << 7) | id32[15];
        // 6 bytes of ID32 fields, a 10-byte header, then the tag body and nothing else.
        EXPECT_EQ(id32.size(), 6 + 10 + size_t(tagSize));
        // The image is stored as it is, no longer unsynchronised.
        EXPECT_NE(saved.end(), std::search(saved.begin(), saved.end(), image.begin(), image.end()));
        std::unique_ptr<CTagReader> reader(Mp4ReaderOver(saved, kMp4KindMovie));
        ASSERT_TRUE(reader);
        // "Clean Title" comes from the variant's tag and survives the rewrite.
        EXPECT_EQ("Clean Title", TextItem(*reader, tag::kItemTitle));
        EXPECT_EQ("Edited", TextItem(*reader, tag::kItemArtist));
        EXPECT_EQ(mood, tagtest::MoodPayload(*reader));
        uint32_t offset = 0, size = 0;
        uint8_t type;
        int32_t format;
        ASSERT_EQ(0, reader->GetPictureInfo(3, 0, &offset, &size, &type, &format));
        // The picture's range is bounds-checked before the bytes are sliced.
        ASSERT_LE(uint64_t(offset) + size, saved.size());
        EXPECT_EQ(image, Bytes(saved.begin() + offset, saved.begin() + offset + size));
        EXPECT_EQ(Shifted(ChunkOffsets(file), int64_t(MediaStart(saved)) - int64_t(MediaStart(file))),
                  ChunkOffsets(saved));
        // The saved tag loads again: its header places its end where the box ends.
        const Bytes again = SaveEdited(saved, kMp4KindMovie, [](CTagEditor& editor) {
            EXPECT_EQ(0, editor.RemovePicture(3, 0));
        });
        reader.reset(Mp4ReaderOver(again, kMp4KindMovie));
        ASSERT_TRUE(reader);
        EXPECT_EQ("Edited", TextItem(*reader, tag::kItemArtist));
        // Set to 9 first, so a call that never writes count cannot pass.
        uint32_t count = 9;
        EXPECT_EQ(0, reader->CountPictures(tag::kPictureAnyType, &count));
        EXPECT_EQ(0u, count);
    }
}

TEST(Mp4FileEditor, ThirdGenerationAssetsAndFrameBoxes) {
    const Bytes file = Movie(MovieParts());
    static const uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF, 7};
    static const uint8_t kMood[] = {9, 8, 7};
    const Bytes saved = SaveEdited(file, kMp4Kind3gp, [](CTagEditor& editor) {
        SetText(editor, tag::kItemAlbum, "Greatest");
        SetText(editor, tag::kItemTitle, "Song");
        // Only the leading digits "2008" are kept, and they are stored as a 16-bit number in yrrc.
        SetText(editor, tag::kItemYear, "2008abc");
        EXPECT_EQ(0, editor.SetMoodData(new CTagMemoryStream(kMood, 3), 3, 0, true));
        // The second mood data (2 bytes) replaces the first, and no second entry appears at index
        // 1.
        EXPECT_EQ(0, editor.SetMoodData(new CTagMemoryStream(kMood, 2), 2, 0, true));
        EXPECT_EQ(0, editor.SetPicture(new CTagMemoryStream(kJpeg, 4), 4, tag::kImageJpeg, 3, 0, 0, true));
        // Type 128 pictures are counted apart from type 3, one of each.
        EXPECT_EQ(0, editor.SetPicture(new CTagMemoryStream(kJpeg, 4), 4, tag::kImageJpeg, 128, 0, 0, true));
        EXPECT_EQ(0, editor.SetLookupId(TextStream("GN-1"), 4, 0, true));
    });
    std::unique_ptr<CTagReader> reader(Mp4ReaderOver(saved, kMp4Kind3gp));
    ASSERT_TRUE(reader);
    // The album is written with its terminator, so its last letter is no track number.
    EXPECT_EQ("Greatest", TextItem(*reader, tag::kItemAlbum));
    // No track number was set, so none is read.
    EXPECT_EQ("<-5>", TextItem(*reader, tag::kItemTrack));
    EXPECT_EQ("Song", TextItem(*reader, tag::kItemTitle));
    EXPECT_EQ("2008", TextItem(*reader, tag::kItemYear));
    EXPECT_EQ(Bytes(kMood, kMood + 2), tagtest::MoodPayload(*reader));
    EXPECT_TRUE(tagtest::MoodPayload(*reader, 1).empty());
    uint32_t count, offset, size;
    ASSERT_EQ(0, reader->CountPictures(3, &count));
    EXPECT_EQ(1u, count);
    ASSERT_EQ(0, reader->CountPictures(128, &count));
    EXPECT_EQ(1u, count);
    ASSERT_EQ(0, reader->FindLookupId(&offset, &size));
    EXPECT_EQ(ToBytes("GN-1"), Bytes(saved.begin() + offset, saved.begin() + offset + size));
    // Four zero bytes, the 16-bit language, the album and its terminator, with no track byte after
    // it.
    EXPECT_EQ(Cat({Be32(0), Be16(0x15C7), ToBytes("Greatest"), Bytes{0}}), Payload(saved, "moov/udta/albm"));
    // Four zero bytes, then 2008 as a big-endian 16-bit value.
    EXPECT_EQ(Cat({Be32(0), Be16(2008)}), Payload(saved, "moov/udta/yrrc"));
    // The tag container goes behind the media; only the assets in moov move it.
    EXPECT_EQ("uuid", TopLevel(saved).back().type);
    // The media moved only by the growth of the moov, since the tag container lies behind it.
    const int64_t assetGrowth = int64_t(MediaStart(saved)) - int64_t(MediaStart(file));
    EXPECT_EQ(int64_t(Payload(saved, "moov").size() - Payload(file, "moov").size()), assetGrowth);
    EXPECT_EQ(Shifted(ChunkOffsets(file), assetGrowth), ChunkOffsets(saved));

    const Bytes removed = SaveEdited(saved, kMp4Kind3gp, [](CTagEditor& editor) {
        EXPECT_EQ(0, editor.RemovePicture(128, 0));
        EXPECT_EQ(0, editor.RemoveMoodData());
        EXPECT_EQ(0, editor.RemoveItem(tag::kItemAlbum));
        // RemoveLookupId is called through CMp4FileEditor, so the cast relies on the editor made
        // by SaveEdited being of that type.
        EXPECT_EQ(0, static_cast<CMp4FileEditor&>(editor).RemoveLookupId());
    });
    reader.reset(Mp4ReaderOver(removed, kMp4Kind3gp));
    ASSERT_EQ(0, reader->CountPictures(tag::kPictureAnyType, &count));
    EXPECT_EQ(1u, count);
    EXPECT_TRUE(tagtest::MoodPayload(*reader).empty());
    EXPECT_EQ("<-5>", TextItem(*reader, tag::kItemAlbum));
    // Once removed, the lookup id is no longer found.
    EXPECT_EQ(tag::kNotFound, reader->FindLookupId(&offset, &size));
}

// M4A items and 3GP assets hold UTF-8: 8-bit text is converted on the way in (Windows-1252 here),
// never stored as bytes that are not UTF-8.
TEST(Mp4FileEditor, AnsiTextIsStoredAsUtf8) {
    struct Row {
        const char* fixture;
        int32_t kind;
        const char* path;
        uint32_t fieldsSize;  // in front of the text: the "data" box's or the asset's fields
        size_t terminatorSize;
    };
    // For M4A the text follows the data box's 8 bytes of type and locale, with no terminator. For
    // the 3GP title it follows 6 bytes of fields and ends with one zero byte.
    const Row rows[] = {
        {"mp4/atomicparsley.m4a", kMp4KindAudio, "moov/udta/meta/ilst/\xA9nam/data", 8, 0},
        {"mp4/atomicparsley.3gp", kMp4Kind3gp, "moov/udta/titl", 6, 1},
    };
    // 8 bytes. E9 and 80 are the letters outside ASCII.
    const std::string ansi = "Caf\xE9 \x80 5";
    // E9 becomes C3 A9 and 80 becomes E2 82 AC, so the 8 bytes turn into 11.
    const std::string utf8 = "Caf\xC3\xA9 \xE2\x82\xAC 5";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fixture);
        const Bytes file = tagtest::ReadFileBytes(tagtest::FixturePath(row.fixture));
        const Bytes saved = SaveEdited(file, row.kind, [&](CTagEditor& editor) {
            EXPECT_EQ(0, editor.SetItem(tag::kItemTitle, TextStream(ansi), uint32_t(ansi.size()), tag::kEncodingAnsi,
                                        0, true));
        });
        std::unique_ptr<CTagReader> reader(Mp4ReaderOver(saved, row.kind));
        ASSERT_TRUE(reader);
        // Starts at -1 so a TextItem that never reports an encoding fails the check.
        int32_t encoding = -1;
        EXPECT_EQ(utf8, TextItem(*reader, tag::kItemTitle, &encoding));
        EXPECT_EQ(tag::kEncodingUtf8, encoding);
        const Bytes payload = Payload(saved, row.path);
        ASSERT_GE(payload.size(), row.fieldsSize);
        // The stored bytes must be exactly the UTF-8 text plus its terminator, if any.
        EXPECT_EQ(utf8 + std::string(row.terminatorSize, '\0'), std::string(payload.begin() + row.fieldsSize, payload.end()));
    }
}

// A 3GP track number is the byte behind the album's terminator: replacing the album keeps it,
// even when the album is replaced twice before a save; removing the album takes it along.
TEST(Mp4FileEditor, ThirdGenerationAlbumKeepsItsTrackNumber) {
    const Bytes file = tagtest::ReadFileBytes(tagtest::FixturePath("mp4/atomicparsley.3gp"));
    {
        // First confirms the fixture: album "Greatest" and track 7, behind the album's terminator.
        std::unique_ptr<CTagReader> reader(Mp4ReaderOver(file, kMp4Kind3gp));
        ASSERT_TRUE(reader);
        ASSERT_EQ("Greatest", TextItem(*reader, tag::kItemAlbum));
        ASSERT_EQ("7", tagtest::DecodedTextItem(*reader, tag::kItemTrack));
    }
    struct Case {
        const char* name;
        std::function<void(CTagEditor&)> edit;
        const char* album;
        const char* track;
    };
    // Each case gives the album and the track expected after the save.
    const Case cases[] = {
        {"replaced", [](CTagEditor& editor) { SetText(editor, tag::kItemAlbum, "New Album"); }, "New Album", "7"},
        {"replaced twice",
         [](CTagEditor& editor) {
             SetText(editor, tag::kItemAlbum, "First");
             SetText(editor, tag::kItemAlbum, "Second");
         },
         "Second", "7"},
        {"removed", [](CTagEditor& editor) { EXPECT_EQ(0, editor.RemoveItem(tag::kItemAlbum)); }, "<-5>", "<-5>"},
        {"removed, then set",
         [](CTagEditor& editor) {
             EXPECT_EQ(0, editor.RemoveItem(tag::kItemAlbum));
             SetText(editor, tag::kItemAlbum, "Fresh");
         },
         "Fresh", "<-5>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits a fresh copy of the fixture.
        const Bytes saved = SaveEdited(file, kMp4Kind3gp, c.edit);
        std::unique_ptr<CTagReader> reader(Mp4ReaderOver(saved, kMp4Kind3gp));
        ASSERT_TRUE(reader);
        EXPECT_EQ(c.album, TextItem(*reader, tag::kItemAlbum));
        EXPECT_EQ(c.track, tagtest::DecodedTextItem(*reader, tag::kItemTrack));
        // The fixture's title is also "Greatest"; it must be untouched by any album edit.
        EXPECT_EQ("Greatest", TextItem(*reader, tag::kItemTitle));
    }
    const Bytes saved = SaveEdited(file, kMp4Kind3gp, cases[0].edit);
    // The new album, its terminator, then the fixture's track byte 7.
    EXPECT_EQ(Cat({Be32(0), Be16(0x15C7), ToBytes("New Album"), Bytes{0, 7}}), Payload(saved, "moov/udta/albm"));
}

// 3GP pictures are numbered from 1 within their kind; adding or removing one renumbers the
// others of that kind and the user texts that name them, whatever encoding their description has.
TEST(Mp4FileEditor, ThirdGenerationPicturesAreRenumbered) {
    MovieParts parts;
    // Three pictures (two of type 3, one of type 128) and five user texts. The descriptions mix
    // big- and little-endian UTF-16 with single bytes.
    parts.trailer = UuidBox(mp4::kTagContainerUserType,
                            Cat({PictureFrame(Description(1, "FAECA1"), "A"), PictureFrame(Description(1, "FAECA2", true), "B"),
                                 PictureFrame(Description(1, "LYRIC1"), "L"), TextFrame(1, Description(1, "E_FPRCA1"), "t1"),
                                 TextFrame(0, Description(0, "E_FCRCA2"), "t2"),
                                 TextFrame(1, Description(1, "E_FPRCA9", true), "t9"),
                                 TextFrame(1, Description(1, "E_FPRLR1"), "l1"), TextFrame(0, Description(0, "OTHER1"), "o")}));
    const Bytes file = Movie(parts);
    // All eight frames must parse with matching sizes before the edits are tested.
    ASSERT_EQ(8u, FrameList(file).size());
    static const uint8_t kNew[] = {'N'};
    struct Row {
        const char* name;
        std::function<void(CTagEditor&)> edit;
        std::vector<std::string> frames;
    };
    const Row rows[] = {
        {"add at the front",
         [](CTagEditor& editor) {
             EXPECT_EQ(0, editor.SetPicture(new CTagMemoryStream(kNew, 1), 1, tag::kImageJpeg, 3, 0, 0, true));
         },
         {"APIC FAECA2 A", "APIC FAECA3 B", "APIC LYRIC1 L", "TXXX E_FPRCA2 t1", "TXXX E_FCRCA3 t2",
          "TXXX E_FPRCA10 t9", "TXXX E_FPRLR1 l1", "TXXX OTHER1 o", "APIC FAECA1 N"}},
        {"remove the first",
         [](CTagEditor& editor) { EXPECT_EQ(0, editor.RemovePicture(3, 0)); },
         {"APIC FAECA1 B", "APIC LYRIC1 L", "TXXX E_FCRCA1 t2", "TXXX E_FPRCA8 t9", "TXXX E_FPRLR1 l1",
          "TXXX OTHER1 o"}},
        {"add in the middle, then remove the first",
         [](CTagEditor& editor) {
             EXPECT_EQ(0, editor.SetPicture(new CTagMemoryStream(kNew, 1), 1, tag::kImageJpeg, 3, 1, 0, true));
             EXPECT_EQ(0, editor.RemovePicture(3, 0));
         },
         {"APIC FAECA2 B", "APIC LYRIC1 L", "TXXX E_FCRCA2 t2", "TXXX E_FPRCA9 t9", "TXXX E_FPRLR1 l1",
          "TXXX OTHER1 o", "APIC FAECA1 N"}},
        {"remove a lyrics picture",
         [](CTagEditor& editor) { EXPECT_EQ(0, editor.RemovePicture(128, 0)); },
         {"APIC FAECA1 A", "APIC FAECA2 B", "TXXX E_FPRCA1 t1", "TXXX E_FCRCA2 t2", "TXXX E_FPRCA9 t9",
          "TXXX OTHER1 o"}},
        {"remove a number nobody has",
         [](CTagEditor& editor) { EXPECT_EQ(0, editor.RemovePicture(129, 4)); },
         FrameList(file)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes saved = SaveEdited(file, kMp4Kind3gp, row.edit);
        EXPECT_EQ(row.frames, FrameList(saved));
        // The renumbered descriptions still read as pictures of their kind.
        std::unique_ptr<CTagReader> reader(Mp4ReaderOver(saved, kMp4Kind3gp));
        ASSERT_TRUE(reader);
        uint32_t count = 0;
        // Only that counting succeeds is checked, not the count.
        EXPECT_EQ(0, reader->CountPictures(3, &count));
    }

    // A picture whose description cannot be read stops the edit before any number changes.
    parts.trailer = UuidBox(mp4::kTagContainerUserType,
                            Cat({PictureFrame(Description(1, "FAECA1"), "A"), PictureFrame(Description(1, "WHAT?1"), "W")}));
    const Bytes broken = Movie(parts);
    const Bytes unchanged = SaveEdited(broken, kMp4Kind3gp, [](CTagEditor&) {});
    // Both calls return kMalformed, and the saved bytes equal a save without edits.
    EXPECT_EQ(unchanged, SaveEdited(broken, kMp4Kind3gp, [](CTagEditor& editor) {
        EXPECT_EQ(tag::kMalformed,
                  editor.SetPicture(new CTagMemoryStream(kNew, 1), 1, tag::kImageJpeg, 3, 0, 0, true));
        EXPECT_EQ(tag::kMalformed, editor.RemovePicture(3, 0));
    }));
}
