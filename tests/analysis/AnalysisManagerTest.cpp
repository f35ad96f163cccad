#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "library/analysis/AnalysisManagerGroup.h"
#include "tests/analysis/AnalysisTestSupport.h"
#include "tests/support/HangBound.h"
#include "tests/support/ProcessWatch.h"

namespace {

// A hang catcher.
const DWORD kSongTimeoutMs = HangBoundMs(60000);

class AnalysisManagerTest : public CAnalysisSuite {
protected:
    void SetUp() override {
        CAnalysisSuite::SetUp();
        ASSERT_EQ(S_OK, group_.AddManager());
        group_.SetListener(&listener_);
        group_.SetNext(&end_);
        ASSERT_EQ(S_OK, group_.Start());
    }
    void TearDown() override {
        group_.Stop();
        CAnalysisSuite::TearDown();
    }

    // A song record of the media type for `path`.
    static CTNContent* Song(const std::wstring& path, uint32_t mediaType) {
        CTNContent* content = new CTNContent(0, CTNContent::kSong);
        content->sourcePath = path;
        content->fileType = mediaType;
        return content;
    }

    CTNContent* Analyse(CTNContent* content) {
        const size_t before = end_.Count();
        group_.PostContent(content);
        EXPECT_TRUE(end_.WaitFor(before + 1, kSongTimeoutMs));
        return end_.At(before);
    }

    CAnalysisManagerGroup group_;
    CRecordingListener listener_;
    CKeepingEnd end_;
};

// The payload must come from the decoded audio: its byte count is what the engine was fed, and a
// tone is not silent.
void ExpectPayloadFromAudio(const CTNContent* song, const AnalysisStandinSession& session) {
    ASSERT_NE(nullptr, song->byteArray);
    const auto records = PayloadRecords(song->byteArray);
    ASSERT_EQ(2u, records.size()) << "the engine's GMMD record is stripped";
    EXPECT_EQ("STSA", records[0].first);
    const std::vector<uint8_t>& fed = records[0].second;
    const uint32_t bytes = (uint32_t(fed[0]) << 24) | (uint32_t(fed[1]) << 16) | (uint32_t(fed[2]) << 8) | fed[3];
    EXPECT_EQ(static_cast<uint32_t>(session.bytes), bytes);
    EXPECT_EQ("STBF", records[1].first);
    EXPECT_GT(records[1].second[0], 10) << "mean loudness of a tone";
}

}  // namespace

TEST_F(AnalysisManagerTest, DecodedSongsFeedTheEngineAndCarryItsCleanedResult) {
    const struct {
        std::wstring path;
        uint32_t mediaType;
        long channels;
        long rate;
        double seconds;
    } songs[] = {
        {DecodeFixture(L"tone-id3-lame.mp3"), 0, 2, 44100, 3.0},
        {DecodeFixture(L"tone.wma"), 1, 0, 0, 3.0},
        // The MP4 family's decoder is an outside filter; its stand-in decodes the WAV it is given.
        {DecodeFixture(L"tone-mono.wav"), 2, 1, 22050, 2.0},
    };
    for (const auto& s : songs) {
        SCOPED_TRACE(s.path);
        CTNContent* song = Analyse(Song(s.path, s.mediaType));
        ASSERT_NE(nullptr, song);
        const AnalysisStandinSession session = Session();
        EXPECT_EQ(kAnalysisOptionBufferLengthValue, session.option5);
        EXPECT_EQ(1, session.initialized);
        EXPECT_EQ(1, session.endPushes);
        EXPECT_EQ(0, session.badFlags);
        EXPECT_EQ(16, session.bitsPerSample);
        if (s.channels) {
            EXPECT_EQ(s.channels, session.channels);
            EXPECT_EQ(s.rate, session.sampleRate);
        }
        // Most of the song's PCM reached the engine (decoders may pad or trim a little).
        const double expected = s.seconds * session.sampleRate * session.channels * 2;
        EXPECT_GT(static_cast<double>(session.bytes), expected * 0.9);
        EXPECT_LT(static_cast<double>(session.bytes), expected * 1.1);
        ExpectPayloadFromAudio(song, session);
    }
    const auto calls = listener_.Calls();
    ASSERT_EQ(6u, calls.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(static_cast<int>(i % 2), calls[i].state);
        EXPECT_FALSE(calls[i].failed);
    }
}

TEST_F(AnalysisManagerTest, EndStatusDecidesSuccess) {
    const struct {
        const wchar_t* script;
        bool failed;
    } cases[] = {
        {L"end=0", false}, {L"end=1", false}, {L"end=2", false}, {L"end=3", true}, {L"end=-1", true},
        {L"end=2;events=sync", false}, {L"abortAfter=3", true}, {L"fail=push", true}, {L"fail=format", true},
        {L"fail=initialize", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        SetScript(c.script);
        const size_t calls = listener_.Calls().size();
        CTNContent* song = Analyse(Song(DecodeFixture(L"tone-id3-lame.mp3"), 0));
        ASSERT_NE(nullptr, song);
        EXPECT_EQ(c.failed, song->byteArray == nullptr);
        const auto all = listener_.Calls();
        ASSERT_EQ(calls + 2, all.size());
        EXPECT_EQ(1, all.back().state);
        EXPECT_EQ(c.failed, all.back().failed);
    }
}

// An engine that takes a few seconds to close, as on a busy machine, does not hold a call: the
// next song waits for the close and is analysed.
TEST_F(AnalysisManagerTest, TheNextSongWaitsForAnEngineSlowToClose) {
    SetScript(L"stall=close:2500");
    CTNContent* first = Analyse(Song(DecodeFixture(L"tone-id3-lame.mp3"), 0));
    ASSERT_NE(nullptr, first);
    EXPECT_NE(nullptr, first->byteArray);
    SetScript(L"");
    CTNContent* next = Analyse(Song(DecodeFixture(L"tone-id3-lame.mp3"), 0));
    ASSERT_NE(nullptr, next);
    EXPECT_NE(nullptr, next->byteArray) << "the song after a slow close went on not analysed";
    EXPECT_TRUE(group_.CopyMemberList().empty());
}

TEST_F(AnalysisManagerTest, NothingMeasuredMeansNoPayloadAndNoFailure) {
    SetScript(L"empty=1");
    CTNContent* song = Analyse(Song(DecodeFixture(L"tone-id3-lame.mp3"), 0));
    ASSERT_NE(nullptr, song);
    EXPECT_EQ(nullptr, song->byteArray);
    ASSERT_EQ(2u, listener_.Calls().size());
    EXPECT_FALSE(listener_.Calls().back().failed);
}

TEST_F(AnalysisManagerTest, WithoutAnEngineEverySongStillPasses) {
    SetEngineInstalled(false);
    for (int i = 0; i < 3; ++i) {
        CTNContent* song = Analyse(Song(DecodeFixture(L"tone-id3-lame.mp3"), 0));
        ASSERT_NE(nullptr, song);
        EXPECT_EQ(nullptr, song->byteArray);
    }
    SetEngineInstalled(true);
    const auto calls = listener_.Calls();
    ASSERT_EQ(6u, calls.size());
    EXPECT_TRUE(calls.back().failed);
}

TEST_F(AnalysisManagerTest, OtherRecordsPassUntouchedAndUnannounced) {
    const LONG enginesBefore = Session().engines;
    CTNContent* video = Song(MediaprobeFixture(L"movie.wmv"), 1);
    video->kind = CTNContent::kVideo;
    CTNContent* wav = Song(DecodeFixture(L"tone-mono.wav"), 5);
    CTNContent* analysed = Song(DecodeFixture(L"tone-id3-lame.mp3"), 0);
    analysed->hasMoodData = 1;
    CTNContent* unwanted = Song(DecodeFixture(L"tone-id3-lame.mp3"), 0);
    unwanted->analysisNotWanted = 1;
    for (CTNContent* content : {video, wav, analysed, unwanted}) EXPECT_EQ(content, Analyse(content));
    EXPECT_TRUE(listener_.Calls().empty());
    EXPECT_EQ(enginesBefore, Session().engines);

    group_.SetOption(false);
    Analyse(Song(DecodeFixture(L"tone-id3-lame.mp3"), 0));
    EXPECT_TRUE(listener_.Calls().empty());
}

TEST_F(AnalysisManagerTest, WorkingCopyIsDeletedWhetherTheAnalysisSucceedsOrNot) {
    for (const wchar_t* script : {L"end=0", L"end=3"}) {
        SetScript(script);
        CFixtureCopy copy(DecodeFixture(L"tone-id3-lame.mp3"), L".dat");
        ASSERT_TRUE(copy.Exists());
        CTNContent* content = Song(L"Z:\\no\\such\\source.mp3", 0);
        content->tempPath = copy.Path();
        CTNContent* song = Analyse(content);
        ASSERT_NE(nullptr, song);
        EXPECT_TRUE(song->tempPath.empty());
        EXPECT_FALSE(copy.Exists()) << script;
        // Decoded from the working copy, since the source does not exist.
        EXPECT_EQ(std::wstring(script) == L"end=0", song->byteArray != nullptr);
    }
}

TEST_F(AnalysisManagerTest, ExistingPayloadIsMergedWithTheNewResult) {
    CTNContent* content = Song(DecodeFixture(L"tone-id3-lame.mp3"), 0);
    const uint8_t old[] = {'S', 'T', 'M', 'O', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    CTNByteArray* blob = CTNByteArray::Create(sizeof(old));
    ASSERT_EQ(S_OK, blob->SetData(old, sizeof(old)));
    content->SetByteArray(blob);
    CTNContent* song = Analyse(content);
    const auto records = PayloadRecords(song->byteArray);
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ("STSA", records[0].first);
    EXPECT_EQ("STBF", records[1].first);
    EXPECT_EQ("STMO", records[2].first);
}

TEST_F(AnalysisManagerTest, AbortRacingTheEndEventForwardsEachSongOnce) {
    // Each round is a real decode of a short song; the race is at its end either way. Under
    // emulation on a busy machine a thousand rounds take longer than the whole program may, so
    // they go in batches until a thousand are done or the batches have had their time; every
    // song posted must come through exactly once.
    SetScript(L"race=1;end=0");
    constexpr size_t kRounds = 1000;
    constexpr size_t kBatch = 50;
    constexpr DWORD kBatchesMs = 120000;
    const DWORD start = GetTickCount();
    size_t posted = 0;
    do {
        for (size_t i = 0; i < kBatch; ++i) group_.PostContent(Song(DecodeFixture(L"tone-mono.wav"), 2));
        posted += kBatch;
        ASSERT_TRUE(end_.WaitFor(posted, HangBoundMs(300000))) << end_.Count() << " of " << posted;
    } while (posted < kRounds && GetTickCount() - start < kBatchesMs);
    Sleep(200);
    EXPECT_EQ(posted, end_.Count());
    const auto calls = listener_.Calls();
    EXPECT_EQ(2u * posted, calls.size());
}

TEST_F(AnalysisManagerTest, CancelEndsTheSongInWorkAndTheNextRunWorks) {
    SetScript(L"stallMs=200");
    group_.PostContent(Song(DecodeFixture(L"tone-id3-lame.mp3"), 0));
    const DWORD start = GetTickCount();
    while (listener_.Calls().empty() && GetTickCount() - start < 10000) Sleep(5);
    ASSERT_FALSE(listener_.Calls().empty());
    group_.CancelAll();
    const DWORD cancelled = GetTickCount();
    group_.Reset();
    EXPECT_LT(GetTickCount() - cancelled, 5000u);
    EXPECT_EQ(0u, end_.Count()) << "a cancelled song is dropped";
    SetScript(L"");
    CTNContent* song = Analyse(Song(DecodeFixture(L"tone-id3-lame.mp3"), 0));
    ASSERT_NE(nullptr, song);
    EXPECT_NE(nullptr, song->byteArray);
}

TEST_F(AnalysisManagerTest, AnEngineThatNeverSendsItsEndHoldsNeitherTheSongNorACancel) {
    // The engine takes the end of the data and then never answers.
    SetScript(L"noEnd=1");
    CTNContent* song = Analyse(Song(DecodeFixture(L"tone-mono.wav"), 2));
    ASSERT_NE(nullptr, song) << "the song leaves the stage once the stop time has passed";
    EXPECT_EQ(1, Session().endPushes);
    EXPECT_EQ(nullptr, song->byteArray);
    ASSERT_EQ(2u, listener_.Calls().size());
    EXPECT_TRUE(listener_.Calls()[1].failed);

    // A cancel while the stage waits for that end event ends the song at once; the wait is far
    // shorter than the stop time the stalled song took above.
    group_.PostContent(Song(DecodeFixture(L"tone-mono.wav"), 2));
    const DWORD start = GetTickCount();
    while (Session().endPushes == 0 && GetTickCount() - start < kSongTimeoutMs) Sleep(5);
    ASSERT_EQ(1, Session().endPushes);
    group_.CancelAll();
    const DWORD cancelled = GetTickCount();
    group_.Reset();
    EXPECT_LT(GetTickCount() - cancelled, 10000u);
    EXPECT_EQ(1u, end_.Count()) << "a cancelled song is dropped";

    SetScript(L"");
    song = Analyse(Song(DecodeFixture(L"tone-mono.wav"), 2));
    ASSERT_NE(nullptr, song);
    EXPECT_NE(nullptr, song->byteArray);
}

namespace {

bool PollUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(5);
    }
    return true;
}

// Longer than every bound below, so that each stop and cancel meets the stall still in progress:
// each engine call the stage makes, from the engine's creation to the reading of its result.
// Each song waits for the one before to let go of its engine.
const wchar_t* const kStalls[] = {L"pushStallMs=20000",         L"stallMs=20000",
                                  L"stall=create:20000",        L"stall=initialize:20000",
                                  L"stall=format:20000",        L"stall=result:20000"};

}  // namespace

// A stalled engine call cannot be interrupted, but nothing waits for it: a cancel drops the song in
// work within the cancel's 2 s and a stop ends within the exit's 5 s (the bounds here are three
// times those, for a loaded machine). The song left behind is neither passed on nor counted a
// success, the working copy goes once the stalled call has returned and the decoder has let go of
// it, and the next song is analysed at once.
TEST_F(AnalysisManagerTest, AStalledEngineHoldsNeitherTheCancelNorTheStop) {
    std::vector<std::unique_ptr<CFixtureCopy>> copies;
    for (const wchar_t* stall : kStalls) {
        SCOPED_TRACE(testing::Message() << "engine script " << std::string(stall, stall + wcslen(stall)));
        SetScript(stall);
        copies.push_back(std::make_unique<CFixtureCopy>(DecodeFixture(L"tone-mono.wav"), L".wav"));
        CTNContent* song = Song(DecodeFixture(L"tone-mono.wav"), 2);
        song->tempPath = copies.back()->Path();
        const size_t callsBefore = listener_.Calls().size();
        const LONG stallsBefore = Session().stallsEntered;
        group_.PostContent(song);
        ASSERT_TRUE(PollUntil([&] { return Session().stallsEntered > stallsBefore; }, kSongTimeoutMs))
            << "the song's engine never stalled";

        group_.CancelAll();
        DWORD start = GetTickCount();
        group_.Reset();
        EXPECT_LT(GetTickCount() - start, 6000u) << "the cancel waited for the engine";
        EXPECT_EQ(0u, end_.Count()) << "a song left behind is passed on";
        // Its start is told only when the stall came after it; its end is told once, last, and
        // as a failure.
        const auto calls = listener_.Calls();
        ASSERT_GT(calls.size(), callsBefore);
        ASSERT_LE(calls.size(), callsBefore + 2);
        if (calls.size() == callsBefore + 2) {
            EXPECT_EQ(0, calls[callsBefore].state);
        }
        EXPECT_EQ(1, calls.back().state);
        EXPECT_TRUE(calls.back().failed) << "a song left behind counts as analysed";

        start = GetTickCount();
        EXPECT_EQ(S_OK, group_.Stop());
        EXPECT_LT(GetTickCount() - start, 15000u) << "the stop waited for the engine";
        ASSERT_EQ(S_OK, group_.Start());
        EXPECT_TRUE(copies.back()->Exists()) << "the working copy went while the decoder may still read it";
        // The engine is asked nothing for the next song until the stalled call has returned and
        // the song's tear-down, which deletes the working copy last, is over.
        EXPECT_TRUE(PollUntil([&] { return !copies.back()->Exists(); }, kSongTimeoutMs))
            << "the working copy was never deleted";
    }

    SetScript(L"");
    const DWORD start = GetTickCount();
    CTNContent* next = Analyse(Song(DecodeFixture(L"tone-mono.wav"), 2));
    ASSERT_NE(nullptr, next);
    EXPECT_NE(nullptr, next->byteArray);
    EXPECT_LT(GetTickCount() - start, 15000u) << "the next song waited for the stalled one's decoder";
    EXPECT_EQ(1u, end_.Count());
}

// A result read that does not come back within the stop time-out (15 s) is not waited for either,
// cancel or not: the song goes on without a payload and counts as failed, and the result the
// stalled call returns later reaches no record.
TEST_F(AnalysisManagerTest, AResultReadThatStallsPassesTheSongOnWithoutAPayload) {
    SetScript(L"stall=result:40000");
    const DWORD start = GetTickCount();
    CTNContent* song = Analyse(Song(DecodeFixture(L"tone-mono.wav"), 2));
    EXPECT_LT(GetTickCount() - start, 35000u) << "the stage waited for the stalled result read";
    ASSERT_NE(nullptr, song);
    EXPECT_EQ(nullptr, song->byteArray);
    const auto calls = listener_.Calls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_FALSE(calls[0].failed);
    EXPECT_TRUE(calls[1].failed) << "a song without its result counts as analysed";
}

// The stage itself may go while a call it left behind is stalled: the call's late return reaches
// only what the song keeps alive for it.
TEST_F(AnalysisManagerTest, AStageDestroyedDuringAStallOutlivesTheStallsReturn) {
    SetScript(L"pushStallMs=3000");
    CFixtureCopy copy(DecodeFixture(L"tone-mono.wav"), L".wav");
    {
        auto stage = std::make_unique<CAnalysisManagerGroup>();
        ASSERT_EQ(S_OK, stage->AddManager());
        stage->SetListener(&listener_);
        stage->SetNext(&end_);
        ASSERT_EQ(S_OK, stage->Start());
        CTNContent* song = Song(DecodeFixture(L"tone-mono.wav"), 2);
        song->tempPath = copy.Path();
        const LONG engines = Session().engines;
        stage->PostContent(song);
        // The song's own engine (one made after those counted before) entered its stall.
        ASSERT_TRUE(PollUntil([&] { return Session().engines > engines && Session().stalls > 0; }, kSongTimeoutMs))
            << "the song's engine never stalled";
        const DWORD start = GetTickCount();
        stage.reset();
        EXPECT_LT(GetTickCount() - start, 9000u) << "the stage's end waited for the engine";
    }
    // The stalled call has returned and the song was torn down after it.
    EXPECT_TRUE(PollUntil([&] { return !copy.Exists(); }, kSongTimeoutMs));
    EXPECT_EQ(0u, end_.Count());
}

namespace {

// An engine held in one of its calls until the test lets it go: the stand-in's hold=NAME.
struct CEngineHold {
    explicit CEngineHold(const std::wstring& name)
        : release(CreateEventW(nullptr, TRUE, FALSE, name.c_str())),
          held(CreateEventW(nullptr, TRUE, FALSE, (name + L".held").c_str())) {}
    ~CEngineHold() { SetEvent(release.Get()); }
    CScopedHandle release;
    CScopedHandle held;
};

struct HeldCall {
    const char* name;
    const wchar_t* holdAt;
};

const HeldCall kHeldCalls[] = {
    // On the stage's engine thread, inside the song's start.
    {"Initialize", L"initialize"},
    // On the decoder's streaming thread, while the song runs.
    {"Push", L"push"},
};

int Threads() { return ThreadCountOf(GetCurrentProcessId()); }

}  // namespace

class AnalysisHeldEngineTest : public AnalysisManagerTest, public ::testing::WithParamInterface<HeldCall> {};

// While a song's call into the engine is held, the stage asks the engine nothing for the songs
// after it: they pass on at once as not analysed (both listener calls, failed, and listed for the
// run's report), the first of them too, which does not wait for the cancelled song to let go of
// its engine; no other call enters the engine and no threads pile up. Once the held call returns,
// the next song is analysed again, and the threads are back where they were.
TEST_P(AnalysisHeldEngineTest, AHeldCallKeepsTheEngineFromTheNextSongsUntilItReturns) {
    const std::wstring name = L"QbAnalysisHeld" + std::to_wstring(GetCurrentProcessId()) +
                              std::wstring(GetParam().holdAt);
    CEngineHold hold(name);
    SetScript((L"holdAt=" + std::wstring(GetParam().holdAt) + L";hold=" + name).c_str());
    // A song analysed first: the stage's own threads are there.
    SetEvent(hold.release.Get());
    ASSERT_NE(nullptr, Analyse(Song(DecodeFixture(L"tone-mono.wav"), 2)));
    ResetEvent(hold.release.Get());
    ResetEvent(hold.held.Get());
    const int threadsBefore = Threads();
    const size_t passedBefore = end_.Count();

    group_.PostContent(Song(DecodeFixture(L"tone-mono.wav"), 2));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hold.held.Get(), kSongTimeoutMs)) << "the engine never held the call";
    group_.CancelAll();
    group_.Reset();
    ResetEvent(hold.held.Get());
    const LONG held = Session().heldCalls;
    const LONG engines = Session().engines;
    const size_t calls = listener_.Calls().size();
    group_.ClearReportLists();

    // Not even the first song waits for the stop time (15 s) that a song let go may take to close
    // its engine: this one will not close while its call is held. The bound leaves room for a
    // loaded machine, far below the stop time.
    constexpr size_t kSongs = 5;
    std::vector<std::unique_ptr<CFixtureCopy>> songs;
    const DWORD start = GetTickCount();
    for (size_t i = 0; i < kSongs; ++i) {
        songs.push_back(std::make_unique<CFixtureCopy>(DecodeFixture(L"tone-mono.wav"), L".wav"));
        group_.PostContent(Song(songs.back()->Path(), 2));
    }
    ASSERT_TRUE(end_.WaitFor(passedBefore + kSongs, kSongTimeoutMs)) << "songs waited for the held engine";
    EXPECT_LT(GetTickCount() - start, 10000u) << "a song waited for the cancelled one to let go of the held engine";
    std::vector<std::wstring> notAnalysed;
    for (const auto& song : songs) notAnalysed.push_back(song->Path());
    EXPECT_EQ(notAnalysed, group_.CopyMemberList()) << "the songs the held engine kept from analysis are not listed";
    EXPECT_NE(WAIT_OBJECT_0, WaitForSingleObject(hold.held.Get(), 0)) << "another call entered the held engine";
    EXPECT_EQ(held, Session().heldCalls);
    EXPECT_EQ(engines, Session().engines) << "engines were made while one was held";
    for (size_t i = passedBefore; i < end_.Count(); ++i) EXPECT_EQ(nullptr, end_.At(i)->byteArray);
    const auto after = listener_.Calls();
    ASSERT_EQ(calls + 2 * kSongs, after.size());
    for (size_t i = calls; i < after.size(); ++i) {
        EXPECT_EQ(static_cast<int>((i - calls) % 2), after[i].state);
        EXPECT_TRUE(after[i].failed) << "a song the engine was not asked about counts as analysed";
    }
    EXPECT_LE(Threads(), threadsBefore + 6) << "threads piled up while the engine held its call";

    // The held call returns, and the song's tear-down follows it: the next song waits for that
    // and is analysed. It comes once the tear-down has reached the engine's Close: until the
    // held call has returned to the stage, a song passes on unanalysed, as above.
    const LONG closed = Session().closed;
    SetEvent(hold.release.Get());
    ASSERT_TRUE(PollUntil([&] { return Session().closed > closed; }, kSongTimeoutMs))
        << "the song let go never closed its engine";
    SetScript(L"");
    CTNContent* next = Analyse(Song(DecodeFixture(L"tone-mono.wav"), 2));
    ASSERT_NE(nullptr, next);
    EXPECT_NE(nullptr, next->byteArray) << "the song after the held call returned was not analysed";
    EXPECT_TRUE(PollUntil([&] { return Threads() <= threadsBefore + 1; }, kSongTimeoutMs))
        << Threads() << " threads, " << threadsBefore << " before the hold";
}

INSTANTIATE_TEST_SUITE_P(Held, AnalysisHeldEngineTest, ::testing::ValuesIn(kHeldCalls),
                         [](const ::testing::TestParamInfo<HeldCall>& info) { return std::string(info.param.name); });

// The engine holds a data push and nobody cancels: once the call has been held for the stage's
// bound (its stop time, 15 s) the song is let go as a cancel lets it go, but passes on without a
// payload, counts as failed and is listed for the run's report. The song after it finds the engine
// still held and passes at once the same way; once the engine lets go, songs are analysed again.
TEST_F(AnalysisManagerTest, APushHeldWithoutACancelLetsTheSongGoAfterTheBound) {
    const std::wstring name = L"QbAnalysisHeldPush" + std::to_wstring(GetCurrentProcessId());
    CEngineHold hold(name);
    SetScript((L"hold=" + name).c_str());
    CFixtureCopy held(DecodeFixture(L"tone-mono.wav"), L".wav");
    CFixtureCopy next(DecodeFixture(L"tone-mono.wav"), L".wav");

    group_.PostContent(Song(held.Path(), 2));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hold.held.Get(), kSongTimeoutMs)) << "the engine never held the push";
    const DWORD heldAt = GetTickCount();
    // The simulated engine holds a push for two minutes at most: a stage without a bound of its own
    // passes the song on only then.
    ASSERT_TRUE(end_.WaitFor(1, kSongTimeoutMs)) << "the song waited for the held push";
    EXPECT_GE(GetTickCount() - heldAt, 14000u) << "the push was given up before its bound";
    EXPECT_EQ(nullptr, end_.At(0)->byteArray);
    ASSERT_EQ(2u, listener_.Calls().size());
    EXPECT_TRUE(listener_.Calls()[1].failed) << "the song the engine held counts as analysed";
    EXPECT_EQ(std::vector<std::wstring>{held.Path()}, group_.CopyMemberList());

    ResetEvent(hold.held.Get());
    const DWORD start = GetTickCount();
    CTNContent* after = Analyse(Song(next.Path(), 2));
    ASSERT_NE(nullptr, after);
    EXPECT_LT(GetTickCount() - start, 10000u) << "the next song waited for the held song to let go";
    EXPECT_EQ(nullptr, after->byteArray);
    EXPECT_NE(WAIT_OBJECT_0, WaitForSingleObject(hold.held.Get(), 0)) << "another call entered the held engine";
    EXPECT_EQ((std::vector<std::wstring>{held.Path(), next.Path()}), group_.CopyMemberList());

    // The push returns, the held song's tear-down follows, and the next song waits for it and is
    // analysed.
    SetEvent(hold.release.Get());
    SetScript(L"");
    CTNContent* song = Analyse(Song(DecodeFixture(L"tone-mono.wav"), 2));
    ASSERT_NE(nullptr, song);
    EXPECT_NE(nullptr, song->byteArray) << "the engine was not asked again after the held push returned";
}

namespace {

// Takes the single-decode token the way another program's decoder holds it, until destroyed.
class CTakenDecodeToken {
public:
    CTakenDecodeToken() : token_(OpenEventW(EVENT_ALL_ACCESS, FALSE, L"TranscodeSingleModeEvent")) {
        taken_ = token_.IsValid() && WaitForSingleObject(token_.Get(), 10000) == WAIT_OBJECT_0;
    }
    ~CTakenDecodeToken() { GiveBack(); }
    bool IsTaken() const { return taken_; }
    void GiveBack() {
        if (taken_) SetEvent(token_.Get());
        taken_ = false;
    }

private:
    CScopedHandle token_;
    bool taken_ = false;
};

}  // namespace

// Another program holds the single-decode token: the song's decoder waits for it, but only while
// the song is wanted. A cancel or a stop ends that wait, so the engine is free for the next song
// at once (its own engine is made), and once the token comes back that song is analysed.
TEST_F(AnalysisManagerTest, TheWaitForTheDecodeTokenEndsAtACancelOrAStop) {
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancel" : "stop");
        CTakenDecodeToken token;
        ASSERT_TRUE(token.IsTaken());
        const LONG made = Session().engines;
        group_.PostContent(Song(DecodeFixture(L"tone-mono.wav"), 2));
        // The engine is made and readied first; then the decoder waits for the token.
        ASSERT_TRUE(PollUntil([&] { return Session().engines > made; }, kSongTimeoutMs));
        Sleep(1000);
        if (cancel) {
            group_.CancelAll();
            group_.Reset();
        } else {
            ASSERT_EQ(S_OK, group_.Stop());
            ASSERT_EQ(S_OK, group_.Start());
        }
        const size_t passed = end_.Count();
        const LONG engines = Session().engines;
        group_.PostContent(Song(DecodeFixture(L"tone-mono.wav"), 2));
        EXPECT_TRUE(PollUntil([&] { return Session().engines > engines; }, 5000))
            << "the next song waited for the song whose decoder waited for the token";
        token.GiveBack();
        ASSERT_TRUE(end_.WaitFor(passed + 1, kSongTimeoutMs));
        EXPECT_NE(nullptr, end_.At(passed)->byteArray) << "the next song was not analysed";
    }
}
