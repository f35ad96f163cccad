// Time to read title, artist, album and mood data from 2,000 tagged MP3 files with a warm cache
// (goal: at most 0.09 ms per file), against a bare open and close of the same files (goal: at
// most 1.15 times as long); how many system reads a file costs; the process's memory before and
// after (it must stay flat); and a save of a large song, whose memory must stay bounded (the
// editor streams the audio).
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "library/media/tags/TagFactories.h"
#include "library/media/tags/TagMemoryStream.h"
#include "library/media/tags/TagTypes.h"

namespace {

PROCESS_MEMORY_COUNTERS Memory() {
    PROCESS_MEMORY_COUNTERS counters = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters;
}

unsigned long CommittedKiB() { return static_cast<unsigned long>(Memory().PagefileUsage / 1024); }
unsigned long PeakWorkingSetKiB() { return static_cast<unsigned long>(Memory().PeakWorkingSetSize / 1024); }

std::string Utf8(const std::wstring& wide) {
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(length > 0 ? length - 1 : 0, '\0');
    if (length > 1) WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &out[0], length, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& utf8) {
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring out(length > 0 ? length - 1 : 0, L'\0');
    if (length > 1) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &out[0], length);
    return out;
}

// A song as the program tags it: text items, a front cover, mood data and a lookup identifier,
// written by our own editor in front of some audio.
bool WriteSong(const std::string& path, int number) {
    std::vector<uint8_t> audio(64 * 1024);
    for (size_t i = 0; i < audio.size(); ++i) audio[i] = uint8_t(i * 31 + number);
    audio[0] = 0xFF, audio[1] = 0xFB, audio[2] = 0x90, audio[3] = 0x64;
    CTagEditor* editor = nullptr;
    if (CreateId3Editor(new CTagMemoryStream(audio.data(), uint32_t(audio.size())), &editor, true) != 0) return false;
    std::unique_ptr<CTagEditor> owned(editor);
    const std::string title = "Title of song " + std::to_string(number), artist = "Some Artist", album = "An Album";
    std::vector<uint8_t> mood(2048, uint8_t(number)), cover(30 * 1024, 0xA5);
    auto stream = [](const void* data, size_t size) { return new CTagMemoryStream(data, uint32_t(size)); };
    editor->SetItem(tag::kItemTitle, stream(title.data(), title.size()), uint32_t(title.size()), 0, 0, true);
    editor->SetItem(tag::kItemArtist, stream(artist.data(), artist.size()), uint32_t(artist.size()), 0, 0, true);
    editor->SetItem(tag::kItemAlbum, stream(album.data(), album.size()), uint32_t(album.size()), 0, 0, true);
    editor->SetPicture(stream(cover.data(), cover.size()), uint32_t(cover.size()), tag::kImageJpeg, 3, 0, 0, true);
    editor->SetMoodData(stream(mood.data(), mood.size()), uint32_t(mood.size()), 0, true);
    return editor->Save(OpenTagWriteStream(path.c_str()), true) == 0;
}

// What the program asks of every song before a transfer.
bool QuerySong(CTagReader* reader, std::vector<uint8_t>* mood) {
    char text[256];
    int32_t encoding;
    for (int32_t item : {tag::kItemTitle, tag::kItemArtist, tag::kItemAlbum}) {
        uint32_t size = sizeof(text);
        if (reader->GetTextItem(item, text, &size, &encoding) != 0) return false;
    }
    uint32_t offset, size;
    if (reader->FindMoodData(0, &offset, &size) != 0) return false;
    mood->resize(size);
    return reader->ReadObjectData(offset, size, 0, mood->data(), size) == 0;
}

bool ReadSong(const std::string& path, std::vector<uint8_t>* mood) {
    std::unique_ptr<CTagReader> reader(OpenTagReaderForPath(path.c_str(), kTagReaderId3));
    return reader && QuerySong(reader.get(), mood);
}

// Counts what a reader asks of the file stream below it.
class CCountingStream : public CTagStream {
public:
    explicit CCountingStream(CTagStream* inner) : m_inner(inner) {}
    int32_t Read(void* buffer, uint32_t length) override {
        ++reads;
        bytes += length;
        return m_inner->Read(buffer, length);
    }
    int32_t Seek(int64_t offset, int32_t origin) override { return m_inner->Seek(offset, origin); }
    int32_t Tell(uint32_t* position) override { return m_inner->Tell(position); }
    int32_t GetSize(uint32_t* size) override { return m_inner->GetSize(size); }
    int32_t Close() override { return m_inner->Close(); }

    uint32_t reads = 0;
    uint64_t bytes = 0;

private:
    std::unique_ptr<CTagStream> m_inner;
};

// Appends size bytes of filler audio to a file, a block at a time.
bool AppendAudio(const std::string& path, uint64_t size) {
    HANDLE file = CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::vector<uint8_t> block(1 << 20, 0x5A);
    bool ok = true;
    for (uint64_t done = 0; ok && done < size; done += block.size()) {
        DWORD written = 0;
        ok = WriteFile(file, block.data(), DWORD(block.size()), &written, nullptr) && written == block.size();
    }
    CloseHandle(file);
    return ok;
}

// A save of a song with a large audio part: the time, and how far the peak working set grows
// (the editor copies the audio through bounded buffers, so far less than the song's size).
void ReportLargeSave(const std::string& folder) {
    const uint64_t kAudioSize = 64u << 20;
    const std::string source = folder + "\\large.mp3", saved = folder + "\\large-saved.mp3";
    if (!WriteSong(source, 1) || !AppendAudio(source, kAudioSize)) {
        std::printf("could not write %s\n", source.c_str());
        return;
    }
    const unsigned long peakBefore = PeakWorkingSetKiB();
    const double started = bench::Now();
    std::unique_ptr<CTagEditor> editor(OpenTagEditorByType(source.c_str(), kTagReaderId3));
    const std::string title = "A new title";
    int32_t result = editor ? editor->SetItem(tag::kItemTitle, new CTagMemoryStream(title.data(), uint32_t(title.size())),
                                              uint32_t(title.size()), 0, 0, true)
                            : tag::kOpenFailed;
    if (result == tag::kOk) result = editor->Save(OpenTagWriteStream(saved.c_str()), true);
    editor.reset();
    const double seconds = bench::Now() - started;
    std::printf("save of a song with %u MiB of audio to a new file: %.1f ms, result %d; peak working set grew by "
                "%lu KiB\n",
                unsigned(kAudioSize >> 20), seconds * 1000.0, int(result), PeakWorkingSetKiB() - peakBefore);
}

}  // namespace

int main(int argc, char** argv) {
    const int kFiles = argc > 1 ? std::atoi(argv[1]) : 2000;
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    std::wstring folder = std::wstring(base) + L"qb_tags_bench_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i) {
        paths.push_back(Utf8(folder + L"\\song" + std::to_wstring(i) + L".mp3"));
        if (!WriteSong(paths.back(), i)) {
            std::printf("could not write %s\n", paths.back().c_str());
            return 1;
        }
    }
    std::vector<std::wstring> widePaths;
    for (const std::string& path : paths) widePaths.push_back(Wide(path));
    std::vector<uint8_t> mood;
    for (const std::string& path : paths) ReadSong(path, &mood);  // warm the cache
    // Taken once the benchmark's own lists are built: the difference is the reads' alone.
    const unsigned long beforeKiB = CommittedKiB();

    // The full read, the tag library's own open and close, and a bare open and close of the same
    // files, interleaved round by round so all see the same load; round 0 is cold and not counted,
    // and the verdict is the median of the other rounds' ratios.
    // The bare read (open, one read of the tag's first block, close) is the platform's own floor for
    // any read: under Wine the first use of a handle costs a trip to the server for its descriptor.
    enum Pass { kFullRead, kStreamOpen, kBareOpen, kBareRead, kPassCount };
    int failures = 0;
    char block[4096];
    auto timePerFile = [&](Pass pass) {
        const double started = bench::Now();
        for (size_t i = 0; i < paths.size(); ++i) {
            const std::string& path = paths[i];
            if (pass == kBareOpen || pass == kBareRead) {
                HANDLE file = CreateFileW(widePaths[i].c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
                if (file == INVALID_HANDLE_VALUE) continue;
                DWORD got = 0;
                if (pass == kBareRead) ReadFile(file, block, sizeof(block), &got, nullptr);
                CloseHandle(file);
            } else if (pass == kStreamOpen) {
                delete OpenTagReadStream(path.c_str());
            } else {
                failures += ReadSong(path, &mood) ? 0 : 1;
            }
        }
        return 1000.0 * (bench::Now() - started) / kFiles;
    };
    constexpr int kRounds = 7;
    std::vector<double> ms[kPassCount];
    for (int round = 0; round <= kRounds; ++round) {
        for (int pass = 0; pass < kPassCount; ++pass) ms[pass].push_back(timePerFile(Pass(pass)));
        std::printf("round %d%s: read %.4f ms, stream open+close %.4f ms, bare open+close %.4f ms, bare "
                    "open+read+close %.4f ms per file: read / bare %.2f\n",
                    round, round == 0 ? " (cold, not counted)" : "", ms[kFullRead].back(), ms[kStreamOpen].back(),
                    ms[kBareOpen].back(), ms[kBareRead].back(), ms[kFullRead].back() / ms[kBareOpen].back());
    }
    for (std::vector<double>& pass : ms) pass.erase(pass.begin());
    const double readMs = bench::Median(ms[kFullRead]), bareMs = bench::Median(ms[kBareOpen]);
    const double readToBare = bench::MedianOfRatios(ms[kFullRead], ms[kBareOpen]);
    std::printf("read title, artist, album and mood data: %.4f ms per file (median of %d rounds, best %.4f) over %d "
                "files (goal <= 0.09 ms), %d failures\n",
                readMs, kRounds, *std::min_element(ms[kFullRead].begin(), ms[kFullRead].end()), kFiles, failures);
    std::printf("the tag library's open and close alone: %.4f ms per file; a bare open and close: %.4f ms; ratio "
                "of the medians, read / bare %.2f\n",
                bench::Median(ms[kStreamOpen]), bareMs, readMs / bareMs);
    // The library's open already uses the file (it asks its size): under Wine that first use
    // fetches the Unix descriptor from the server, a trip the bare open and close never makes.
    std::printf("median of the rounds' ratios: read / the tag library's open and close %.2f, its open and close / "
                "bare %.2f\n",
                bench::MedianOfRatios(ms[kFullRead], ms[kStreamOpen]), bench::MedianOfRatios(ms[kStreamOpen], ms[kBareOpen]));
    std::printf("the platform's own figure: a bare open, one read and close / a bare open and close %.2f; our read "
                "/ that bare read %.2f (median of the rounds' ratios)\n",
                bench::MedianOfRatios(ms[kBareRead], ms[kBareOpen]), bench::MedianOfRatios(ms[kFullRead], ms[kBareRead]));
    std::printf("committed memory before the timed reads: %lu KiB, after: %lu KiB\n", beforeKiB, CommittedKiB());

    CTagStream* file = OpenTagReadStream(paths[0].c_str());
    if (file) {
        uint32_t fileSize = 0;
        file->GetSize(&fileSize);
        CCountingStream counted(file);
        CTagParser* parser = nullptr;
        if (CreateId3Reader(&counted, &parser, false) == tag::kOk) {
            CTagReader reader(parser, true);
            QuerySong(&reader, &mood);
        }
        std::printf("reads of the file stream for one song's queries: %u, %llu bytes (the file has %u)\n", counted.reads,
                    static_cast<unsigned long long>(counted.bytes), fileSize);
    }

    ReportLargeSave(Utf8(folder));

    bench::RemoveFiles(folder);
    bench::PrintVerdict("tag read / bare open+close per file, median of the rounds' ratios", readToBare, 1.15, true);
    return failures ? 1 : 0;
}
