// Rewriting the tags of a 200 MiB MP4 file whose moov stands before mdat, against one plain copy
// of the file (goal: at most 1.2 times the copy), and reading its tags, which must not read any
// byte of the media data. Copy and rewrite take turns in each round (A B B A, after the host has
// written back what the last round left in its cache); round 0 is cold and not counted, and the
// verdict is the median of the other rounds' ratios.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "library/media/tags/Mp4Reader.h"
#include "library/media/tags/TagFactories.h"
#include "library/media/tags/TagMemoryStream.h"
#include "library/media/tags/TagTypes.h"

namespace {

// 200 MiB fits the 32-bit sizes and chunk offsets used below.
constexpr uint32_t kMediaSize = 200u << 20;
// Each chunk spans kMediaSize / kChunks = 209715200 / 20000 = 10485 bytes (rounded down), and the
// stco payload is 4 + 4 + 20000 × 4 = 80008 bytes, so a moov that grows moves 20000 offsets a
// rewrite must update.
constexpr uint32_t kChunks = 20000;
constexpr int kRounds = 9;

// Big-endian, as MP4 stores its integers.
void Put32(std::vector<uint8_t>* out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(value >> shift));
}

// The size field counts the 8 header bytes: the 16-byte ftyp payload gives a size of 24.
void PutBox(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& payload) {
    Put32(out, uint32_t(payload.size() + 8));
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), payload.begin(), payload.end());
}

std::vector<uint8_t> Nest(const char* type, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> box;
    PutBox(&box, type, payload);
    return box;
}

// ftyp, moov (one track with an stco of kChunks entries and an ilst with a title), mdat.
std::vector<uint8_t> Head(uint32_t mediaStart) {
    // 4 zero bytes of version and flags, then the entry count, then one offset per chunk.
    std::vector<uint8_t> stco(4, 0);
    Put32(&stco, kChunks);
    for (uint32_t i = 0; i < kChunks; ++i) Put32(&stco, mediaStart + i * (kMediaSize / kChunks));
    // The data box payload: type 1 (UTF-8 text), 4 zero bytes, then the text "Old".
    std::vector<uint8_t> title{0, 0, 0, 1, 0, 0, 0, 0, 'O', 'l', 'd'};
    // meta begins with 4 zero bytes of version and flags, and hdlr's handler type 'mdir' sits at
    // payload offset 8.
    std::vector<uint8_t> meta(4, 0), hdlr(25, 0);
    hdlr[8] = 'm', hdlr[9] = 'd', hdlr[10] = 'i', hdlr[11] = 'r';
    PutBox(&meta, "hdlr", hdlr);
    PutBox(&meta, "ilst", Nest("\xA9nam", Nest("data", title)));
    std::vector<uint8_t> moovBody = Nest("trak", Nest("mdia", Nest("minf", Nest("stbl", Nest("stco", stco)))));
    PutBox(&moovBody, "udta", Nest("meta", meta));
    std::vector<uint8_t> head;
    PutBox(&head, "ftyp", {'M', '4', 'A', ' ', 0, 0, 0, 0, 'M', '4', 'A', ' ', 'i', 's', 'o', 'm'});
    PutBox(&head, "moov", moovBody);
    // mdat's header is written by hand; its size counts the 8 header bytes, and WriteMovie writes
    // the payload itself.
    Put32(&head, kMediaSize + 8);
    head.insert(head.end(), {'m', 'd', 'a', 't'});
    // The head ends exactly where the media data begins, so its size is the media start.
    return head;
}

bool WriteMovie(const std::wstring& path) {
    // The offsets depend on the head's size, but that size does not depend on their values, so a
    // second build from the first one's size has the same length and correct offsets.
    std::vector<uint8_t> head = Head(0);
    head = Head(uint32_t(head.size()));
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written;
    bool ok = WriteFile(file, head.data(), DWORD(head.size()), &written, nullptr) != 0;
    std::vector<uint8_t> block(1 << 20);
    // 200 whole 1 MiB blocks, so exactly kMediaSize bytes are written.
    for (uint32_t done = 0; ok && done < kMediaSize; done += uint32_t(block.size())) {
        for (size_t i = 0; i < block.size(); i += 4096) block[i] = uint8_t(done >> 20);
        ok = WriteFile(file, block.data(), DWORD(block.size()), &written, nullptr) != 0;
    }
    CloseHandle(file);
    return ok;
}

std::string Utf8(const std::wstring& wide) {
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    // The length counts the terminating null, hence length - 1; a failed conversion (0) gives an
    // empty string.
    std::string out(length > 0 ? length - 1 : 0, '\0');
    if (length > 1) WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &out[0], length, nullptr, nullptr);
    return out;
}

// Counts the bytes read from inside the media data.
class CCountingStream : public CTagStream {
public:
    // It owns inner and deletes it in its destructor.
    CCountingStream(CTagStream* inner, uint32_t mediaStart) : m_inner(inner), m_mediaStart(mediaStart) {}
    ~CCountingStream() override { delete m_inner; }
    int32_t Read(void* buffer, uint32_t length) override {
        uint32_t position = 0;
        m_inner->Tell(&position);
        const uint64_t end = uint64_t(position) + length;
        // Counts the part of the requested range at or past m_mediaStart: with the media starting
        // at 1000, a read of 100 bytes at 950 adds 50, and one at 1200 adds 100. It counts the
        // length asked for, not the bytes returned.
        if (end > m_mediaStart) mediaBytes += end - (position > m_mediaStart ? position : m_mediaStart);
        totalBytes += length;
        return m_inner->Read(buffer, length);
    }
    int32_t Seek(int64_t offset, int32_t origin) override { return m_inner->Seek(offset, origin); }
    int32_t Tell(uint32_t* position) override { return m_inner->Tell(position); }
    int32_t GetSize(uint32_t* size) override { return m_inner->GetSize(size); }
    int32_t Close() override { return m_inner->Close(); }
    uint64_t mediaBytes = 0;
    uint64_t totalBytes = 0;

private:
    CTagStream* m_inner;
    uint32_t m_mediaStart;
};

// One plain copy in 64 KiB blocks; the copy is deleted afterwards, untimed.
double TimeCopy(const std::wstring& source, const std::wstring& copy, bool* ok) {
    // The timing covers opening, copying and closing; the deletion after it is left out.
    const double started = bench::Now();
    FILE* in = _wfopen(source.c_str(), L"rb");
    FILE* out = _wfopen(copy.c_str(), L"wb");
    if (in && out) {
        std::vector<char> block(65536);
        size_t got;
        // A short write clears *ok, but the copy goes on to the end.
        while ((got = std::fread(block.data(), 1, block.size(), in)) > 0)
            *ok &= std::fwrite(block.data(), 1, got, out) == got;
    } else {
        *ok = false;
    }
    if (in) std::fclose(in);
    if (out) std::fclose(out);
    const double seconds = bench::Now() - started;
    DeleteFileW(copy.c_str());
    return seconds;
}

// One rewrite with a new title to a new file; keep false deletes that file afterwards, untimed.
double TimeRewrite(const std::wstring& source, const std::wstring& edited, bool keep, bool* ok) {
    const double started = bench::Now();
    std::unique_ptr<CTagEditor> editor(OpenTagEditorByType(Utf8(source).c_str(), kTagReaderMp4Kind1));
    const std::string title = "A new and somewhat longer title";
    // Without an editor the result is kOpenFailed, so the round's ok is cleared.
    int32_t result = editor ? editor->SetItem(tag::kItemTitle, new CTagMemoryStream(title.data(), uint32_t(title.size())),
                                              uint32_t(title.size()), tag::kEncodingUtf8, 0, true)
                            : tag::kOpenFailed;
    // The tags are saved to the separate edited file, so each rewrite starts from the same source.
    if (result == tag::kOk) result = editor->Save(OpenTagWriteStream(Utf8(edited).c_str()), true);
    // The editor is closed before the clock stops, so its closing counts.
    editor.reset();
    const double seconds = bench::Now() - started;
    *ok &= result == tag::kOk;
    if (!keep) DeleteFileW(edited.c_str());
    return seconds;
}

}  // namespace

int main() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    // The process id keeps the names of runs that overlap apart.
    const std::wstring stem = std::wstring(base) + L"qb_mp4_bench_" + std::to_wstring(GetCurrentProcessId());
    const std::wstring source = stem + L".m4a", copy = stem + L"-copy.m4a", edited = stem + L"-edited.m4a";
    if (!WriteMovie(source)) {
        std::printf("could not write the source file\n");
        return 1;
    }
    std::vector<double> copySeconds, rewriteSeconds;
    bool ok = true;
    for (int round = 0; round <= kRounds; ++round) {
        bench::WaitForHostWriteBack();
        // A B B A: each operation runs twice and the halves add to their mean, so drift within a
        // round weighs on both alike; copies of 1.0 and 1.2 s give 1.1 s.
        double copied = TimeCopy(source, copy, &ok) / 2;
        double rewritten = TimeRewrite(source, edited, false, &ok) / 2;
        // Only the last round's second rewrite keeps the edited file, for the tag read below.
        rewritten += TimeRewrite(source, edited, round == kRounds, &ok) / 2;
        copied += TimeCopy(source, copy, &ok) / 2;
        std::printf("round %d%s: rewrite %.3f s, one copy %.3f s, ratio %.2f\n", round,
                    round == 0 ? " (cold, not counted)" : "", rewritten, copied, rewritten / copied);
        std::fflush(stdout);
        // Round 0 is printed but not counted.
        if (round == 0) continue;
        copySeconds.push_back(copied);
        rewriteSeconds.push_back(rewritten);
    }
    // Each round's rewrite / copy ratio, then the median of those ratios.
    const double ratio = bench::MedianOfRatios(rewriteSeconds, copySeconds);
    std::printf("rewrite of a %u MiB MP4 (moov before mdat): %.3f s, one copy %.3f s (medians of %d rounds)%s\n",
                kMediaSize >> 20, bench::Median(rewriteSeconds), bench::Median(copySeconds), kRounds,
                ok ? "" : ", some copies or rewrites failed");

    // Reading the tags: every query parses the file once.
    // The edited file's media data starts later by the growth of its moov.
    WIN32_FILE_ATTRIBUTE_DATA sourceData, editedData;
    GetFileAttributesExW(source.c_str(), GetFileExInfoStandard, &sourceData);
    GetFileAttributesExW(edited.c_str(), GetFileExInfoStandard, &editedData);
    // Only moov changes in size, so the edited media data starts after the source's head,
    // Head(0).size(), plus the growth in file size: a file 20 bytes larger starts its media 20
    // bytes later. Only the low 32 bits of the sizes are used, which hold these files whole.
    const uint32_t mediaStart = uint32_t(Head(0).size()) + (editedData.nFileSizeLow - sourceData.nFileSizeLow);
    CCountingStream* counting = new CCountingStream(OpenTagReadStream(Utf8(edited).c_str()), mediaStart);
    CTagParser* parser = nullptr;
    if (CreateMp4Reader(counting, &parser, kMp4KindAudio, false) != 0) return 1;
    std::unique_ptr<CTagReader> reader(new CTagReader(parser, true));
    char text[64];
    // Holds the buffer's capacity on entry and the length found on return, which the %.*s below
    // prints.
    uint32_t size = sizeof(text);
    int32_t encoding;
    const int32_t found = reader->GetTextItem(tag::kItemTitle, text, &size, &encoding);
    uint32_t pictures = 0;
    // A second query, which must also be answered without touching the media data.
    reader->CountPictures(tag::kPictureAnyType, &pictures);
    // The reader is done before its counters are read.
    reader.reset();
    std::printf("reading the tags: title %s (%.*s), %llu bytes read, of them %llu inside the media data (goal 0)\n",
                found == 0 ? "found" : "missing", int(size), text, (unsigned long long)counting->totalBytes,
                (unsigned long long)counting->mediaBytes);
    // A single byte read from inside the media data fails the run.
    const bool mediaRead = counting->mediaBytes != 0;
    delete counting;
    DeleteFileW(source.c_str());
    DeleteFileW(edited.c_str());
    bench::PrintVerdict("MP4 rewrite / one copy, median of the rounds' ratios", ratio, 1.2, true);
    // The exit code ignores the ratio verdict: it is 0 only when every copy and rewrite worked,
    // the title was found and no media byte was read.
    return ok && found == 0 && !mediaRead ? 0 : 1;
}
