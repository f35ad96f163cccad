/*
 * Tests the ID3 tag reader by building tag bytes in memory, or by loading sample files, and
 * opening them through ReaderOver or EditorOver. The readers are queried through TextItem,
 * DecodedTextItem, GetPictureInfo, CountPictures and FindLookupId, and their results are compared
 * with expected strings, offsets and result codes. Offsets returned by the reader index into the
 * same byte buffer the test built, so image and lookup bytes are checked by slicing that buffer.
 * The string "<-5>" is what these tests expect from TextItem and DecodedTextItem when an item is
 * not present.
 */
#include <gtest/gtest.h>

#include <memory>

#include "library/media/tags/Id3FrameFields.h"
#include "library/media/tags/Id3TagHeader.h"
#include "library/media/tags/TagFactories.h"
#include "library/media/tags/TagTypes.h"
#include "tests/tags/TagTestSupport.h"
#include "tests/tags/TagTextDecode.h"

using namespace tagtest;

// Each version carries the same six text items under its own frame IDs: three-letter IDs for
// 0x0200 and four-letter IDs for 0x0300, 0x0301 and 0x0400. This shows the reader maps both ID
// families onto the same item constants.
TEST(Id3Reader, ReadsTheItemsOfEveryVersion) {
    struct Case {
        uint16_t version;
        std::vector<Frame> frames;
    } cases[] = {
        {0x0200, {{"TT2", TextBody(0, ToBytes("Title"))}, {"TP1", TextBody(0, ToBytes("Artist"))},
                  {"TAL", TextBody(0, ToBytes("Album"))}, {"TCO", TextBody(0, ToBytes("Genre"))},
                  {"TYE", TextBody(0, ToBytes("Year"))}, {"TRK", TextBody(0, ToBytes("Track"))}}},
        {0x0300, {{"TIT2", TextBody(0, ToBytes("Title"))}, {"TPE1", TextBody(0, ToBytes("Artist"))},
                  {"TALB", TextBody(0, ToBytes("Album"))}, {"TCON", TextBody(0, ToBytes("Genre"))},
                  {"TYER", TextBody(0, ToBytes("Year"))}, {"TRCK", TextBody(0, ToBytes("Track"))}}},
        {0x0301, {{"TIT2", TextBody(0, ToBytes("Title"))}, {"TPE1", TextBody(0, ToBytes("Artist"))},
                  {"TALB", TextBody(0, ToBytes("Album"))}, {"TCON", TextBody(0, ToBytes("Genre"))},
                  {"TYER", TextBody(0, ToBytes("Year"))}, {"TRCK", TextBody(0, ToBytes("Track"))}}},
        {0x0400, {{"TIT2", TextBody(0, ToBytes("Title"))}, {"TPE1", TextBody(0, ToBytes("Artist"))},
                  {"TALB", TextBody(0, ToBytes("Album"))}, {"TCON", TextBody(0, ToBytes("Genre"))},
                  {"TYER", TextBody(0, ToBytes("Year"))}, {"TRCK", TextBody(0, ToBytes("Track"))}}},
    };
    for (const Case& c : cases) {
        // The version is traced in hex, so a failure names the case as, for example, 301.
        SCOPED_TRACE(testing::Message() << std::hex << c.version);
        Bytes file = BuildTag(c.version, c.frames, 20, FakeAudio());
        std::unique_ptr<CTagReader> reader(ReaderOver(file));
        ASSERT_TRUE(reader);
        EXPECT_EQ("Title", TextItem(*reader, tag::kItemTitle));
        EXPECT_EQ("Artist", TextItem(*reader, tag::kItemArtist));
        EXPECT_EQ("Album", TextItem(*reader, tag::kItemAlbum));
        EXPECT_EQ("Genre", TextItem(*reader, tag::kItemGenre));
        EXPECT_EQ("Year", TextItem(*reader, tag::kItemYear));
        EXPECT_EQ("Track", TextItem(*reader, tag::kItemTrack));
        // No frame for the album artist was written, so this item must come back as absent.
        EXPECT_EQ("<-5>", TextItem(*reader, tag::kItemAlbumArtist));
    }
    // A tag whose major version is 5 gives no reader at all, even with an empty frame list.
    std::unique_ptr<CTagReader> reader(ReaderOver(BuildTag(0x0500, {}, 10)));
    EXPECT_FALSE(reader);
}

// Each case pairs the encoding byte at the start of a text frame, and the bytes that follow it,
// with the encoding constant the reader should report.
TEST(Id3Reader, MapsTextEncodings) {
    struct Case {
        uint8_t encodingByte;
        Bytes data;
        int32_t encoding;
    } cases[] = {
        {0, {'a', 'b'}, tag::kEncodingAnsi},
        {3, {0xC3, 0xA4}, tag::kEncodingUtf8},
        {2, {0, 'a'}, tag::kEncodingUtf16BeNoMark},
        {1, {0xFE, 0xFF, 0, 'a'}, tag::kEncodingUtf16BeMarked},
        {1, {0xFF, 0xFE, 'a', 0}, tag::kEncodingUtf16LeMarked},
        {1, {0, 'a'}, tag::kEncodingUtf16BeNoMark},
        {1, {'a'}, tag::kEncodingUtf16BeNoMark},
        {7, {'a'}, tag::kEncodingUndefined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.encodingByte));
        Bytes file = BuildTag(0x0300, {{"TPE1", TextBody(c.encodingByte, c.data)}});
        std::unique_ptr<CTagReader> reader(ReaderOver(file));
        ASSERT_TRUE(reader);
        // The value 99 is not one of the expected constants, so the check below fails if the
        // reader never writes the encoding.
        int32_t encoding = 99;
        // The text comes back as the stored bytes without conversion. A byte-order mark stays in
        // place and is only reflected in the reported encoding.
        EXPECT_EQ(std::string(c.data.begin(), c.data.end()), TextItem(*reader, tag::kItemArtist, &encoding));
        EXPECT_EQ(c.encoding, encoding);
    }
}

// The tag is placed after 100000 zero bytes to show that the header search does not read them one
// at a time.
TEST(Id3Reader, ALongRunOfZeroBytesBeforeTheTagIsSkippedInBlocks) {
    const Bytes tagged = BuildTag(0x0300, {{"TIT2", TextBody(0, ToBytes("far in"))}});
    Bytes file(100000, 0);
    file.insert(file.end(), tagged.begin(), tagged.end());
    CFileLikeStream stream(file.data(), uint32_t(file.size()));
    CId3TagHeader header;
    ASSERT_EQ(tag::kOk, header.Read(&stream));
    EXPECT_TRUE(header.present);
    // The tag body starts after the 100000 zeros plus the 10-byte tag header, which gives 100010.
    EXPECT_EQ(100010u, header.bodyStart);
    // Byte by byte, the zeros alone took a hundred thousand reads.
    EXPECT_LT(stream.readLengths.size(), 100u);

    // Zeros with no tag after them end in kShortRead with present cleared, and this search must
    // also read in blocks.
    const Bytes zeros(100000, 0);
    CFileLikeStream nothing(zeros.data(), uint32_t(zeros.size()));
    CId3TagHeader none;
    EXPECT_EQ(tag::kShortRead, none.Read(&nothing));
    EXPECT_FALSE(none.present);
    EXPECT_LT(nothing.readLengths.size(), 100u);
}

// Leading zeros before a tag are skipped. When there is no tag, the first bytes decide whether the
// stream is accepted as audio without tags or refused.
TEST(Id3Reader, FindsTheTagOrRecognisesAudio) {
    Bytes tagged = BuildTag(0x0300, {{"TIT2", TextBody(0, ToBytes("after zeros"))}});
    // Thirty-seven zeros come before the header, so the tag does not start on any round boundary.
    Bytes zeros(37, 0);
    zeros.insert(zeros.end(), tagged.begin(), tagged.end());
    std::unique_ptr<CTagReader> reader(ReaderOver(zeros));
    ASSERT_TRUE(reader);
    EXPECT_EQ("after zeros", TextItem(*reader, tag::kItemTitle));

    // A result of 0 means a reader was made, -3 means the start was refused, and -8 is expected
    // for the four-byte inputs. This case list keeps those outcomes distinct.
    struct Case {
        Bytes start;
        int32_t result;
    } cases[] = {
        {{0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0, 0, 0, 0}, 0},  // MPEG-1 layer III
        {{0xFF, 0xE3, 0x90, 0x64, 0, 0, 0, 0, 0, 0, 0}, 0},  // MPEG-2.5
        {{0xFF, 0xF1, 0x50, 0x80, 0, 0, 0, 0, 0, 0, 0}, -3},  // ADTS: layer bits clear
        {{'I', 'D', '4', 3, 0, 0, 0, 0, 0, 0, 0}, -3},
        {{'e', 'a', '3', 3, 0, 0, 0, 0, 0, 0, 0}, 0},
        {{'e', 'x', '3', 3, 0, 0, 0, 0, 0, 0, 0}, -3},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0, 0}, -3},
        {{0, 0, 0, 0}, -8},
        {{'I', 'D', '3', 3}, -8},
    };
    for (const Case& c : cases) {
        int32_t result = 99;
        // Only the start of a stream is given, so a reader can be built, or refused, from these
        // few bytes alone.
        std::unique_ptr<CTagReader> r(ReaderOver(c.start, &result));
        EXPECT_EQ(c.result, result) << int(c.start[0]) << " " << int(c.start[1]);
        if (r) {
            // A reader accepted from audio or from an "ea3" start holds no items, so even the
            // title is absent.
            EXPECT_EQ("<-5>", TextItem(*r, tag::kItemTitle));
        }
    }
}

// The text is 5000 bytes cycling through a to z, so any cut point shows up as a distinct prefix.
TEST(Id3Reader, ReportsTheFirst1024BytesOfALongText) {
    Bytes text(5000);
    for (size_t i = 0; i < text.size(); ++i) text[i] = uint8_t('a' + i % 26);
    Bytes file = BuildTag(0x0400, {{"TALB", TextBody(0, text)}});
    std::unique_ptr<CTagReader> reader(ReaderOver(file));
    ASSERT_TRUE(reader);
    // Only the first 1024 bytes of the frame's text are returned, with no error for the rest.
    EXPECT_EQ(std::string(text.begin(), text.begin() + 1024), TextItem(*reader, tag::kItemAlbum));
}

TEST(Id3Reader, PictureHeaders) {
    Bytes v22Body = {0, 'P', 'N', 'G', 128, 'd', 'e', 's', 'c', 0, 'I', 'M', 'G'};
    Bytes utf16Description = {1, 'i', 'm', 'a', 'g', 'e', '/', 'j', 'p', 'e', 'g', 0, 3, 0xFF, 0xFE, 'x', 0, 0, 0, 'J'};
    Bytes utf8Description = {3, 'i', 'm', 'a', 'g', 'e', '/', 'p', 'n', 'g', 0, 3, 0xC3, 0xA4, 0, 'P'};
    struct Case {
        uint16_t version;
        Frame frame;
        int32_t result;
        Bytes image;
        uint8_t type;
        int32_t format;
    } cases[] = {
        {0x0200, {"PIC", v22Body}, 0, ToBytes("IMG"), 128, tag::kImagePng},
        {0x0300, {"APIC", utf16Description}, 0, ToBytes("J"), 3, tag::kImageJpeg},
        {0x0400, {"APIC", utf8Description}, 0, ToBytes("P"), 3, tag::kImagePng},
        {0x0300, {"APIC", ApicBody("IMAGE/JPEG", 4, ToBytes("x"))}, 0, ToBytes("x"), 4, tag::kImageOther},
        {0x0300, {"APIC", ApicBody(std::string(31, 'm'), 4, ToBytes("x"))}, 0, ToBytes("x"), 4, tag::kImageOther},
        {0x0300, {"APIC", ApicBody(std::string(32, 'm'), 4, ToBytes("x"))}, -3, {}, 0, 0},
        {0x0300, {"APIC", {0, 'i', 'm', 'a', 'g', 'e', 0, 3, 'n', 'o', 'e', 'n', 'd'}}, -3, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame.body.size());
        // The 50 bytes of fake audio after the tag show that the image slice ends at the frame and
        // does not reach into the audio.
        Bytes file = BuildTag(c.version, {c.frame}, 0, FakeAudio(50));
        std::unique_ptr<CTagReader> reader(ReaderOver(file));
        ASSERT_TRUE(reader);
        uint32_t offset, size;
        uint8_t type;
        int32_t format;
        ASSERT_EQ(c.result, reader->GetPictureInfo(255, 0, &offset, &size, &type, &format));
        if (c.result != 0) continue;
        // The returned offset and size address the image bytes inside the whole file buffer, after
        // the description's terminator. In the UTF-16 case that terminator is the two zero bytes.
        EXPECT_EQ(c.image, Bytes(file.begin() + offset, file.begin() + offset + size));
        EXPECT_EQ(c.type, type);
        EXPECT_EQ(c.format, format);
    }
}

// A lookup ID is taken only from a UFID frame whose owner exactly equals one of the two owner
// constants.
TEST(Id3Reader, LookupIdOnlyFromTheServiceOwners) {
    struct Case {
        std::string owner;
        bool found;
    } cases[] = {{id3::kLookupOwner, true}, {id3::kLookupOwnerOld, true}, {"supermihi@web.de", false},
                 {std::string(id3::kLookupOwner) + "x", false}};
    for (const Case& c : cases) {
        // A UFID frame with another owner comes first, so the search must skip past it rather than
        // stop at the first UFID frame.
        Bytes file = BuildTag(0x0300, {{"UFID", UfidBody("other", ToBytes("no"))}, {"UFID", UfidBody(c.owner, ToBytes("ID"))}});
        std::unique_ptr<CTagReader> reader(ReaderOver(file));
        ASSERT_TRUE(reader);
        uint32_t offset, size;
        EXPECT_EQ(c.found ? 0 : tag::kNotFound, reader->FindLookupId(&offset, &size)) << c.owner;
        if (c.found) {
            EXPECT_EQ(ToBytes("ID"), Bytes(file.begin() + offset, file.begin() + offset + size));
        }
    }
    // An owner string of 2000 bytes with no terminator gives kMalformed, not kNotFound.
    Bytes unterminated = BuildTag(0x0300, {{"UFID", Bytes(2000, 'o')}});
    std::unique_ptr<CTagReader> reader(ReaderOver(unterminated));
    uint32_t offset, size;
    EXPECT_EQ(tag::kMalformed, reader->FindLookupId(&offset, &size));
}

// Frames that run past the tag, or a tag that claims more than the file holds, end the walk
// without reading past what is there.
TEST(Id3Reader, StopsAtFramesThatOverrunTheTag) {
    Bytes file = BuildTag(0x0300, {{"TIT2", TextBody(0, ToBytes("kept"))}, {"TPE1", TextBody(0, ToBytes("cut"))}});
    file[10 + 11 + 7] = 0x7F;  // TPE1's size: far beyond the tag
    std::unique_ptr<CTagReader> reader(ReaderOver(file));
    ASSERT_TRUE(reader);
    EXPECT_EQ("kept", TextItem(*reader, tag::kItemTitle));
    EXPECT_EQ("<-5>", TextItem(*reader, tag::kItemArtist));

    // The tag is built with 500 as its third argument and then cut to 40 bytes.
    Bytes truncated = BuildTag(0x0400, {{"TIT2", TextBody(0, ToBytes("whole"))}}, 500);
    truncated.resize(40);
    reader.reset(ReaderOver(truncated));
    ASSERT_TRUE(reader);
    EXPECT_EQ("whole", TextItem(*reader, tag::kItemTitle));
}

// The 2.3 frame with flag 0x0080 and the 2.4 frame with flag 0x0004 are skipped.
TEST(Id3Reader, SkipsCompressedAndEncryptedFrames) {
    // The compressed title is skipped and the later plain TIT2 frame supplies the title. The
    // reader does not stop at the first frame with a matching ID.
    Bytes file = BuildTag(0x0300, {{"TIT2", TextBody(0, ToBytes("zlib")), 0x0080}, {"TIT2", TextBody(0, ToBytes("plain"))}});
    std::unique_ptr<CTagReader> reader(ReaderOver(file));
    ASSERT_TRUE(reader);
    EXPECT_EQ("plain", TextItem(*reader, tag::kItemTitle));
    file = BuildTag(0x0400, {{"TIT2", TextBody(0, ToBytes("crypt")), 0x0004}});
    reader.reset(ReaderOver(file));
    // When the only title frame is skipped, the title is reported as absent.
    EXPECT_EQ("<-5>", TextItem(*reader, tag::kItemTitle));
}

TEST(Id3Reader, UndoesUnsynchronisationAndSkipsExtendedHeaders) {
    // ID3v2.3: the whole tag, extended header included, is unsynchronised.
    Bytes body = {0, 0, 0, 6, 0, 0, 0, 0, 0, 0,  // extended header: 6 bytes after its size
                  'T', 'I', 'T', '2', 0, 0, 0, 5, 0, 0, 1, 0xFF, 0x00, 0xFE, 'A', 0};  // 5 bytes once undone
    // The flags byte 0xC0 sets both the unsynchronisation and extended-header bits of ID3v2.3. The
    // body is 26 bytes, which fits in the last size byte.
    Bytes file = {'I', 'D', '3', 3, 0, 0xC0, 0, 0, 0, uint8_t(body.size())};
    file.insert(file.end(), body.begin(), body.end());
    std::unique_ptr<CTagReader> reader(ReaderOver(file));
    ASSERT_TRUE(reader);
    int32_t encoding;
    // Undoing unsynchronisation turns FF 00 FE into FF FE, which leaves a UTF-16 little-endian
    // byte-order mark before 'A' and a zero byte.
    EXPECT_EQ(std::string("\xFF\xFE" "A\0", 4), TextItem(*reader, tag::kItemTitle, &encoding));
    EXPECT_EQ(tag::kEncodingUtf16LeMarked, encoding);

    // ID3v2.4: per frame, with a data-length indicator, beside a frame that is left alone.
    Bytes frames = BuildTag(0x0400, {{"TIT2", {0, 0, 0, 7, 1, 0xFF, 0x00, 0xFE, 'B', 0}, 0x0003},
                                     {"TPE1", TextBody(0, {0xFF, 0x00, 'C'})}});
    // Flag 0x0003 marks only the title frame as unsynchronised with a data-length indicator. The
    // artist frame has no flags, so its FF 00 bytes must survive as stored.
    reader.reset(ReaderOver(frames));
    ASSERT_TRUE(reader);
    EXPECT_EQ(std::string("\xFF\xFE" "B\0", 4), TextItem(*reader, tag::kItemTitle));
    EXPECT_EQ(std::string("\xFF\0C", 3), TextItem(*reader, tag::kItemArtist));
}

// Real sample files are checked through DecodedTextItem, together with the count of pictures in
// each file.
TEST(Id3Reader, SampleFiles) {
    struct Case {
        const char* file;
        const char* title;
        const char* artist;
        const char* album;
        const char* genre;
        const char* track;
        uint32_t pictures;
    } cases[] = {
        // Its picture frame's size is a plain 32-bit number, not synchsafe as ID3v2.4 wants.
        {"005411.id3", "Sunshine Superman", "Donovan", "Sunshine Superman", "(80)", "1", 1},
        {"itunes10.mp3", "iTunes10MP3", "Artist", "Album", "Heavy Metal", "1/10", 1},
        {"id3v22-tda.mp3", "<-5>", "<-5>", "<-5>", "<-5>", "1", 0},
        {"ape-id3v2.mp3", "Title", "<-5>", "<-5>", "<-5>", "<-5>", 0},
        {"lame_cbr.mp3", "<-5>", "<-5>", "<-5>", "<-5>", "<-5>", 0},
        {"rare_frames.mp3", "<-5>", "<-5>", "<-5>", "13", "<-5>", 0},  // numeric genres stay as stored
        {"unsynch.id3", "My babe just cares for me", "Nina Simone", "100% Jazz", "<-5>", "03", 0},
        {"unsynch24.id3", "Hi", "<-5>", "<-5>", "<-5>", "<-5>", 0},
        {"extended-header.mp3", "Druids", "Excelsis", "Vo Chrieger U Drache", "Folk/Power Metal", "03", 0},  // cut short
        {"duplicate_id3v2.mp3", "TitleXXXX", "ArtistXXXX", "AlbumXXXX", "<-5>", "<-5>", 0},
        {"broken-tenc.id3", "Take On Me", "A Ha", "1985", "80s", "1", 0},
        {"xing.mp3", "<-5>", "<-5>", "<-5>", "<-5>", "<-5>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Bytes file = ReadFileBytes(FixturePath(c.file));
        std::unique_ptr<CTagReader> reader(ReaderOver(file));
        ASSERT_TRUE(reader);
        EXPECT_EQ(c.title, DecodedTextItem(*reader, tag::kItemTitle));
        EXPECT_EQ(c.artist, DecodedTextItem(*reader, tag::kItemArtist));
        EXPECT_EQ(c.album, DecodedTextItem(*reader, tag::kItemAlbum));
        EXPECT_EQ(c.genre, DecodedTextItem(*reader, tag::kItemGenre));
        EXPECT_EQ(c.track, DecodedTextItem(*reader, tag::kItemTrack));
        // The value 99 makes a missing write visible, and every sample file must return 0 from
        // CountPictures.
        uint32_t pictures = 99;
        EXPECT_EQ(0, reader->CountPictures(255, &pictures));
        EXPECT_EQ(c.pictures, pictures);
    }
}

// Broken and unusual sample files: the reader reads what is readable, the editor refuses a tag it
// could not write back whole, and nothing reads out of bounds (the native build checks that).
TEST(Id3Reader, BrokenSampleFilesGiveResultCodes) {
    // Each case gives the result expected from opening a reader and, separately, from opening an
    // editor on the same bytes.
    struct Case {
        const char* file;
        int32_t reader;
        int32_t editor;
    } cases[] = {
        {"compressed_id3_frame.mp3", 0, -3},          // tag size beyond the file
        {"compressed_id3_frame_invalid.mp3", 0, -3},
        {"excessive_alloc.mp3", 0, -3},
        {"w000.mp3", 0, -3},
        {"garbage.mp3", -3, -3},                      // neither a tag nor an MPEG frame
        {"invalid-frames1.mp3", -3, -3},
        {"invalid-frames2.mp3", -3, -3},
        {"invalid-frames3.mp3", -3, -3},
        {"toc_many_children.mp3", 0, 0},
        {"mpeg2.mp3", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Bytes file = ReadFileBytes(FixturePath(c.file));
        int32_t result = 99;
        // A reader with result 0 may still come from a damaged tag. The calls below then must not
        // fail in any way beyond their result codes.
        std::unique_ptr<CTagReader> reader(ReaderOver(file, &result));
        EXPECT_EQ(c.reader, result);
        if (reader) {
            uint32_t count, offset, size;
            EXPECT_LE(0, reader->CountPictures(255, &count));
            // No sample here holds mood data, so FindMoodData must never report success.
            EXPECT_NE(0, reader->FindMoodData(0, &offset, &size));
            DecodedTextItem(*reader, tag::kItemTitle);
        }
        std::unique_ptr<CTagEditor> editor(EditorOver(file, &result));
        EXPECT_EQ(c.editor, result);
        if (editor) {
            // Whatever an accepted editor saves must open again as a reader.
            Bytes saved = Save(*editor);
            std::unique_ptr<CTagReader> again(ReaderOver(saved));
            EXPECT_TRUE(again);
        }
    }
}
