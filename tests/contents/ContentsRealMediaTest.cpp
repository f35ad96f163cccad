#include <gtest/gtest.h>

#include "library/media/decode/ITranscode2.h"
#include "library/util/ScopedWin.h"
#include "tests/contents/CheckTestSupport.h"

namespace {

std::wstring Fixture(const char* relative) {
    const std::string path = std::string(QB_TEST_DATA_DIR "/") + relative;
    return std::wstring(path.begin(), path.end());
}

uint64_t Bit(int bit) { return uint64_t(1) << bit; }

// The checks with the media probes themselves, on files made by the fixture scripts.
class RealMedia : public testing::Test {
protected:
    void SetUp() override { fixture_.manager.SetContentProbe(nullptr); }
    CheckFixture fixture_;
};

TEST_F(RealMedia, ClassificationReadsTheTracks) {
    struct Case {
        const char* file;
        uint64_t mask;
        uint32_t kind;
        uint32_t code;
    };
    const Case cases[] = {
        {"mediaprobe/h264-main.mp4", Bit(33), 3, 4},  {"mediaprobe/mpeg4-visual.mp4", Bit(33), 3, 4},
        {"mediaprobe/no-profile.mp4", Bit(33), 3, 4}, {"mediaprobe/tagged.3gp", Bit(36), 3, 3},
        {"mediaprobe/tagged.m4a", Bit(5), 0, 2},      {"mediaprobe/alac.m4a", Bit(5), 0, 2},
        {"mediaprobe/tagged.mp3", Bit(1), 0, 0},      {"mediaprobe/tagged.wma", Bit(2), 0, 1},
        {"decode/tone-mono.wav", Bit(7), 0, 5},       {"mediaprobe/movie.wmv", Bit(35), 3, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fixture_.manager.SetFileTypeMasks(c.mask, 0);
        CTNContent content(0, 0);
        EXPECT_TRUE(fixture_.manager.IsTransferableFile(false, Fixture(c.file), &content));
        EXPECT_EQ(c.kind, content.kind);
        EXPECT_EQ(c.code, content.fileType);
    }
    // A movie is refused on the audio bits of its container.
    fixture_.manager.SetFileTypeMasks(Bit(3) | Bit(4) | Bit(5), 0);
    CTNContent movie(0, 0);
    EXPECT_FALSE(fixture_.manager.IsTransferableFile(false, Fixture("mediaprobe/h264-main.mp4"), &movie));
    CTNContent phoneMovie(0, 0);
    EXPECT_FALSE(fixture_.manager.IsTransferableFile(false, Fixture("mediaprobe/tagged.3gp"), &phoneMovie));
}

bool RunningUnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST_F(RealMedia, AudioFormatAgainstTheProfiles) {
    struct Case {
        const char* file;
        uint32_t code;
        int limit;
        int32_t result;
        bool formatRead;
    };
    // Known Wine gaps: its graphs show neither the compressed WMA input nor our MP4-family audio
    // decoder, so those formats are not read and the files pass on the unread-format rule.
    const bool wine = RunningUnderWine();
    const Case cases[] = {
        {"mediaprobe/alac.m4a", 2, 0, 1, false},
        {"mediaprobe/tagged.m4a", 2, 320000, 0, !wine},
        {"mediaprobe/tagged.m4a", 2, 32000, wine ? 0 : 1, false},
        {"mediaprobe/tagged.wma", 1, 32000, wine ? 0 : 1, false},
        {"mediaprobe/tagged.mp3", 0, 128000, 0, true},
        {"mediaprobe/tagged.mp3", 0, 96000, 1, false},
        {"mediaprobe/plain.mp3", 0, 64000, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " limit " << c.limit);
        PlaybackProfileFixture profile;
        profile.audioLimit = c.limit;
        fixture_.coordinator.audioProfiles = {profile};
        CTNContent content(0, CTNContent::kSong);
        content.fileType = c.code;
        content.sourcePath = Fixture(c.file);
        EXPECT_EQ(c.result, fixture_.manager.CheckMovieFormat(&content, false, false));
        if (c.formatRead) {
            EXPECT_GT(content.audioBitrate, 0);
            EXPECT_GT(content.sampleRate, 0);
            EXPECT_NEAR(1000.0, double(content.duration), 150.0);
        }
    }
}

// The MP4 boxes give the codecs and the picture size but no rates, so a movie whose codecs suit
// is "values unknown" (sent unconverted when not converted) and one whose codecs do not is
// converted.
TEST_F(RealMedia, MoviesAgainstTheProfiles) {
    struct Case {
        const char* file;
        const wchar_t* videoCodec;
        bool converts;
        int32_t result;
        uint8_t marked;
        int32_t passUnconverted;
    };
    const Case cases[] = {
        {"mediaprobe/mpeg4-visual.mp4", L"MPEG4SP", true, 0, 1, 1},
        {"mediaprobe/mpeg4-visual.mp4", L"AVCBL", true, 0, 1, 0},
        {"mediaprobe/h264-main.mp4", L"AVCBL", true, 0, 1, 1},
        {"mediaprobe/mpeg4-visual.mp4", L"MPEG4SP", false, 0, 0, 1},
        {"mediaprobe/mpeg4-visual.mp4", L"AVCBL", false, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " converts " << c.converts);
        PlaybackProfileFixture profile;
        profile.hasVideo = true;
        profile.codecs = {L"AAC_LC", c.videoCodec};
        fixture_.coordinator.videoProfiles = {profile};
        fixture_.manager.SetFileTypeMasks(c.converts ? Bit(35) : 0, 0);
        fixture_.manager.SetMovieCautionFlag(true);
        CTNContent movie(0, CTNContent::kVideo);
        movie.fileType = 4;
        movie.sourcePath = Fixture(c.file);
        EXPECT_EQ(c.result, fixture_.manager.CheckMovieFormat(&movie, false, false));
        EXPECT_EQ(c.marked, movie.skip);
        EXPECT_EQ(c.passUnconverted, movie.passUnconverted);
    }
}

TEST_F(RealMedia, OwnDropsOfSongsArePlacedByTheirTags) {
    fixture_.manager.SetFileTypeMasks(Bit(1) | Bit(5), 0);
    const std::wstring mp3 = Fixture("mediaprobe/tagged.mp3");
    const std::wstring m4a = Fixture("mediaprobe/tagged.m4a");
    const int32_t prefix = int32_t(Fixture("mediaprobe/").size());
    fixture_.manager.AddTransferRequest(2, L"", 2);
    fixture_.manager.AddTransferRequest(9, mp3, prefix);
    fixture_.manager.AddTransferRequest(9, m4a, prefix);
    ASSERT_TRUE(fixture_.WaitAccounted(60000));
    std::set<std::wstring> relative;
    for (const auto& arrival : fixture_.sink.Arrivals()) relative.insert(arrival.relativePath);
    EXPECT_EQ((std::set<std::wstring>{L"Mp3 Artist\\Mp3 Album\\tagged.mp3", L"M4a Artist\\M4a Album\\tagged.m4a"}),
              relative);
}

// Holds the single-decode token the way another song's decoder does, until destroyed.
class CHeldDecodeToken {
public:
    CHeldDecodeToken() {
        created_ = SUCCEEDED(CreateTranscodeSingleModeEvent());
        token_.Reset(OpenEventW(EVENT_ALL_ACCESS, FALSE, L"TranscodeSingleModeEvent"));
        held_ = token_.IsValid() && WaitForSingleObject(token_.Get(), 10000) == WAIT_OBJECT_0;
    }
    ~CHeldDecodeToken() {
        if (held_) SetEvent(token_.Get());
        if (created_) CloseTranscodeSingleModeEvent();
    }
    bool IsHeld() const { return held_; }

private:
    bool created_ = false;
    CScopedHandle token_;
    bool held_ = false;
};

// Another decoder holds the single-decode token, as a song does whose analysis the engine holds:
// the format probe of an m4a waits for the token, but only while the manager still wants its
// answer. The cancel ends that wait at once, and the next run's song is checked and handed on
// while the token is still held.
TEST_F(RealMedia, ACancelEndsTheFormatProbesWaitForTheDecodeToken) {
    CHeldDecodeToken token;
    ASSERT_TRUE(token.IsHeld());
    CScopedHandle asked(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const std::wstring m4a = Fixture("mediaprobe/tagged.m4a");
    const std::wstring mp3 = Fixture("mediaprobe/tagged.mp3");
    fixture_.coordinator.onDeviceRequest = [&] { SetEvent(asked.Get()); };
    fixture_.manager.SetFileTypeMasks(Bit(1) | Bit(5), 0);
    const int32_t prefix = int32_t(Fixture("mediaprobe/").size());

    fixture_.manager.AddTransferRequest(9, m4a, prefix);
    // The probe follows the question whether the song is on the player, and then waits.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(asked.Get(), 20000)) << "the m4a was never checked";
    Sleep(500);
    fixture_.manager.Cancel();
    fixture_.manager.Reset();
    ASSERT_TRUE(fixture_.manager.IsAccepting());

    fixture_.manager.AddTransferRequest(9, mp3, prefix);
    EXPECT_TRUE(WaitFor([&] { return fixture_.sink.Count() > 0; }, 20000))
        << "the next song waited behind the probe's wait for the token";
    for (const auto& arrival : fixture_.sink.Arrivals()) EXPECT_NE(m4a, arrival.sourcePath) << "the cancelled song went on";
}

}  // namespace
