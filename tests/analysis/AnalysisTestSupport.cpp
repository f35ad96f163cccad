/*
 * Provides the shared fixture and helpers for the analysis tests. Once per suite, it loads the
 * engine and decoder modules that sit beside the test program, registers them and starts the media
 * framework. Each test then initializes COM, creates the transcode single-mode event and clears
 * the engine script; teardown undoes these steps in reverse. The recording listener and the
 * keeping end collect progress calls and posted contents under a lock, so the test thread can poll
 * them. The fixture copy gives a test a temporary file that is deleted with it, and PayloadRecords
 * splits a payload into tag and data pairs.
 */
#include "tests/analysis/AnalysisTestSupport.h"

#include "library/media/decode/AudioFormatProbe.h"
#include "library/media/decode/ITranscode2.h"
#include "tests/decode/DecodeTestSupport.h"
#include "tests/support/ServerModule.h"

namespace {

// Matches the module's AnalysisStandinGetSession export, which fills a session struct that the
// caller owns.
typedef void(WINAPI* SessionEntry)(AnalysisStandinSession*);

// The process's first decoder graph of each kind starts the platform's media framework; under i386
// emulation on a busy machine that alone can outlast the stage's bound on one engine call, and the
// song would count as failed. Started once here, unbounded, the tests' engine calls carry only the
// work of their own songs.
void StartMediaFramework() {
    const struct {
        const wchar_t* fixture;
        int32_t mediaType;
    } kinds[] = {{L"tone-id3-lame.mp3", 0}, {L"tone.wma", 1}, {L"tone-mono.wav", 2}};
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // Decoder graphs are built only while the single-mode event exists, and the event is closed
    // again before COM is uninitialized.
    if (CreateTranscodeSingleModeEvent() == S_OK) {
        for (const auto& kind : kinds) {
            int32_t sourceKind = 0;
            GetTranscodeSourceKind(kind.mediaType, &sourceKind);
            std::unique_ptr<ITranscode2> graph(CreateTranscode2(nullptr));
            if (!graph) continue;
            graph->SetFile(DecodeFixture(kind.fixture).c_str(), sourceKind);
            graph->Release();
        }
        CloseTranscodeSingleModeEvent();
    }
    CoUninitialize();
}

}  // namespace

HMODULE CAnalysisSuite::engine_ = nullptr;
HMODULE CAnalysisSuite::decoders_ = nullptr;

void CAnalysisSuite::SetUpTestSuite() {
    engine_ = LoadBesideTestProgram(L"QbStandinAnalysis.dll");
    decoders_ = LoadBesideTestProgram(L"QbStandinDecoders.ax");
    ASSERT_NE(nullptr, engine_);
    ASSERT_NE(nullptr, decoders_);
    // Fatal assertions end the suite setup if either module fails to load or register, so the
    // tests never run against a missing engine.
    ASSERT_EQ(S_OK, CallServerEntry(engine_, "DllRegisterServer"));
    ASSERT_EQ(S_OK, CallServerEntry(decoders_, "DllRegisterServer"));
    StartMediaFramework();
}

void CAnalysisSuite::TearDownTestSuite() {
    // Only a module that loaded is unregistered.
    if (engine_) CallServerEntry(engine_, "DllUnregisterServer");
    if (decoders_) CallServerEntry(decoders_, "DllUnregisterServer");
}

void CAnalysisSuite::SetUp() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_EQ(S_OK, CreateTranscodeSingleModeEvent());
    // Clearing the script at the start and at the end keeps one test's engine script from reaching
    // the next test.
    SetScript(L"");
}

void CAnalysisSuite::TearDown() {
    SetScript(L"");
    CloseTranscodeSingleModeEvent();
    CoUninitialize();
}

void CAnalysisSuite::SetScript(const wchar_t* script) { SetEnvironmentVariableW(L"QB_ANALYSIS_STANDIN", script); }

// If the export cannot be found, the zero-initialized session is returned unchanged.
AnalysisStandinSession CAnalysisSuite::Session() {
    AnalysisStandinSession session{};
    auto entry = reinterpret_cast<SessionEntry>(
        reinterpret_cast<void*>(GetProcAddress(engine_, "AnalysisStandinGetSession")));
    if (entry) entry(&session);
    return session;
}

// Makes the engine unavailable or available again by unregistering or re-registering its module.
void CAnalysisSuite::SetEngineInstalled(bool installed) {
    CallServerEntry(engine_, installed ? "DllRegisterServer" : "DllUnregisterServer");
}

// Only the state and the failure flag are kept; the two middle arguments are ignored.
void CRecordingListener::OnAnalysisProgress(int state, int, int, bool failed) {
    CScopedLock lock(lock_);
    calls_.push_back({state, failed});
}

std::vector<CRecordingListener::Call> CRecordingListener::Calls() {
    CScopedLock lock(lock_);
    return calls_;
}

// The end owns every content posted to it, so pointers returned by At stay valid until the end is
// destroyed.
CKeepingEnd::~CKeepingEnd() {
    for (CTNContent* content : contents_) delete content;
}

void CKeepingEnd::PostContent(CTNContent* content) {
    CScopedLock lock(lock_);
    contents_.push_back(content);
}

size_t CKeepingEnd::Count() {
    CScopedLock lock(lock_);
    return contents_.size();
}

CTNContent* CKeepingEnd::At(size_t index) {
    CScopedLock lock(lock_);
    return index < contents_.size() ? contents_[index] : nullptr;
}

// The check polls every 5 ms. Unsigned subtraction survives a tick-count wrap: a start of
// 0xFFFFFFF0 and a current tick of 0x10 give 32 ms.
bool CKeepingEnd::WaitFor(size_t count, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (Count() < count) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(5);
    }
    return true;
}

CFixtureCopy::CFixtureCopy(const std::wstring& fixture, const wchar_t* extension) {
    wchar_t temp[MAX_PATH] = {};
    wchar_t file[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // GetTempFileNameW with 0 creates a unique empty file. That file is deleted and the extension
    // is appended, so the copy gets a fresh name ending in the requested extension.
    GetTempFileNameW(temp, L"qba", 0, file);
    DeleteFileW(file);
    path_ = std::wstring(file) + extension;
    CopyFileW(fixture.c_str(), path_.c_str(), FALSE);
}

CFixtureCopy::~CFixtureCopy() { DeleteFileW(path_.c_str()); }

bool CFixtureCopy::Exists() const { return GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring MediaprobeFixture(const wchar_t* name) {
    // The path is widened byte by byte, which keeps only ASCII characters intact.
    const std::string dir = QB_TEST_DATA_DIR "/mediaprobe/";
    return std::wstring(dir.begin(), dir.end()) + name;
}

std::wstring DecodeFixture(const wchar_t* name) { return FixturePath(name); }

std::vector<std::pair<std::string, std::vector<uint8_t>>> PayloadRecords(const CTNByteArray* payload) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> records;
    if (!payload) return records;
    uint32_t at = 0;
    // Each record needs a full 20-byte header, so fewer than 20 trailing bytes end the loop and
    // are not returned.
    while (payload->length - at >= 20) {
        const uint8_t* header = payload->data + at;
        const uint32_t length = (uint32_t(header[16]) << 24) | (uint32_t(header[17]) << 16) |
                                (uint32_t(header[18]) << 8) | header[19];
        // A length that runs past the payload makes the whole result empty. For example, a 24-byte
        // payload whose length field says 8 has only 4 data bytes, so the function returns {}.
        if (length > payload->length - at - 20) return {};
        records.emplace_back(std::string(reinterpret_cast<const char*>(header), 4),
                             std::vector<uint8_t>(header + 20, header + 20 + length));
        at += 20 + length;
    }
    return records;
}
