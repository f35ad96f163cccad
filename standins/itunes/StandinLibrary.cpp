#include "StandinLibrary.h"

#include "library/util/TextConversion.h"
#include "platform/com/CLocalServer.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <fstream>
#include <sstream>

namespace {

const wchar_t kKey[] = L"Software\\Quillbay\\Standins\\iTunes";
// A stalled call gives up after this, so a server nobody ends does not stay forever.
const DWORD kStallLimitMs = 120000;

// Lowers each character with towlower. Search lowers the wanted text once, and Contains lowers the
// field on every call.
std::wstring Lower(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return wchar_t(std::towlower(c)); });
    return text;
}

bool Contains(const std::wstring& field, const std::wstring& lowerText) {
    return Lower(field).find(lowerText) != std::wstring::npos;
}

// Empty fields are kept, and the loop runs while start <= size, so the result always has at least
// one field. For example, "" gives {""}, "a\t" gives {"a", ""}, and "url\tA" gives {"url", "A"}.
// Parse relies on this when it reads fields[0] for every line.
std::vector<std::wstring> Fields(const std::string& line) {
    std::vector<std::wstring> fields;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find('\t', start);
        if (end == std::string::npos) end = line.size();
        fields.push_back(Utf8ToWideLenient(line.data() + start, end - start));
        start = end + 1;
    }
    return fields;
}

// bytes starts as the buffer size in bytes, as RegGetValueW expects. A missing value, or one
// longer than MAX_PATH characters, makes the call fail and yields empty text, which gives a
// library with only the default version and the empty "Library" playlist.
std::string FixtureText() {
    wchar_t path[MAX_PATH];
    DWORD bytes = sizeof(path);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kKey, L"Library", RRF_RT_REG_SZ, nullptr, path, &bytes) != ERROR_SUCCESS) {
        return std::string();
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

// The fixture is read anew on every call, so a test that rewrites it affects only application
// objects created afterwards.
std::shared_ptr<const CStandinLibrary> CStandinLibrary::Load() {
    auto library = std::make_shared<CStandinLibrary>();
    library->Parse(FixtureText());
    return library;
}

void CStandinLibrary::Parse(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    size_t current = 0;  // 0: no playlist started yet (playlist 0 is the library)
    while (std::getline(lines, line)) {
        // Strips the CR of CRLF lines. Without this, the last field would keep the '\r', so a
        // podcast flag of "1\r" would not equal "1".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::wstring> fields = Fields(line);
        // A renumbered track is a file track whose objects answer through other member ids.
        const bool renumbered = fields[0] == L"renumbered";
        const std::wstring tag = renumbered ? std::wstring(L"file") : fields[0];
        // "version refuse" needs only two fields, whereas the numeric form needs three. _wtol
        // turns non-numeric text into 0.
        if (tag == L"version" && fields.size() >= 2 && fields[1] == L"refuse") {
            refusesVersion = true;
        } else if (tag == L"version" && fields.size() >= 3) {
            majorVersion = _wtol(fields[1].c_str());
            minorVersion = _wtol(fields[2].c_str());
        } else if (tag == L"playlist" && fields.size() >= 2) {
            playlists.push_back(StandinPlaylist{fields[1], {}});
            // current now points at this playlist, so the track lines that follow join it.
            current = playlists.size() - 1;
        } else if (tag == L"selection") {
            playlists.push_back(StandinPlaylist{std::wstring(), {}});
            current = playlists.size() - 1;
            // A second selection line starts another unnamed playlist and moves selection to it.
            selection = current;
        } else if (tag == L"delay" && fields.size() >= 2) {
            itemDelayMs = std::wcstoul(fields[1].c_str(), nullptr, 10);
        } else if (tag == L"log" && fields.size() >= 2) {
            logPath = fields[1];
        } else if ((tag == L"file" && fields.size() >= 6) || (tag == L"url" && fields.size() >= 2) ||
                   (tag == L"broken" && fields.size() >= 2) || (tag == L"stall" && fields.size() >= 2) ||
                   (tag == L"hold" && fields.size() >= 3)) {
            StandinTrack track;
            // A broken track counts as a file track whose name fails. Stall and hold tracks are
            // not file tracks.
            track.isFile = tag == L"file" || tag == L"broken";
            track.nameFails = tag == L"broken";
            track.stalls = tag == L"stall";
            track.renumbered = renumbered;
            // Each stall or hold line overwrites the library-wide event names, so the last such
            // line's names serve all of them.
            if (track.stalls) stallEvent = fields[1];
            track.holds = tag == L"hold";
            if (track.holds) {
                holdReleaseEvent = fields[1];
                holdHeldEvent = fields[2];
            }
            // A file line carries its name in field 2. Every other kind uses field 1, so for
            // broken, stall and hold tracks the "name" is the location or event name.
            track.name = tag == L"file" ? fields[2] : fields[1];
            if (tag == L"broken") track.location = fields[1];
            if (tag == L"file") {
                track.location = fields[1];
                track.artist = fields[3];
                track.album = fields[4];
                track.isPodcast = fields[5] == L"1";
                if (fields.size() >= 7) track.artworkFormat = _wtol(fields[6].c_str());
            }
            tracks.push_back(track);
            // Every track joins the library playlist, and also the current playlist when one has
            // been started; current 0 means the library only.
            playlists[0].tracks.push_back(tracks.size() - 1);
            if (current != 0) playlists[current].tracks.push_back(tracks.size() - 1);
        }
    }
}

// The release event is created if no one has made it, so a test can set it before or after the
// hold begins. The held event is signalled only if a test already created it. If the release event
// cannot be made, the call sleeps the full limit. Either way it returns, and get_Kind then fails.
void CStandinLibrary::Hold() const {
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, holdReleaseEvent.c_str());
    HANDLE held = OpenEventW(EVENT_MODIFY_STATE, FALSE, holdHeldEvent.c_str());
    if (held) {
        SetEvent(held);
        CloseHandle(held);
    }
    if (release) {
        WaitForSingleObject(release, kStallLimitMs);
        CloseHandle(release);
    } else {
        Sleep(kStallLimitMs);
    }
}

// The file is opened and closed for each line, in append mode. A line that cannot be converted to
// UTF-8 is dropped silently.
void CStandinLibrary::Log(const std::wstring& line) const {
    if (logPath.empty()) return;
    std::string text;
    if (!WideToUtf8(line, &text)) return;
    std::ofstream file(logPath.c_str(), std::ios::binary | std::ios::app);
    file << text << "\n";
}

// Returns library track indexes in the playlist's order. An out-of-range playlist or empty text
// yields nothing, and field 4 or any other unknown field matches nothing. For example, "BEA" with
// field 2 matches the artist "The Beatles", since both are lowered before comparing.
std::vector<size_t> CStandinLibrary::Search(size_t playlist, const std::wstring& text, long field) const {
    std::vector<size_t> found;
    if (playlist >= playlists.size() || text.empty()) return found;
    const std::wstring wanted = Lower(text);
    for (size_t index : playlists[playlist].tracks) {
        const StandinTrack& track = tracks[index];
        bool match = false;
        switch (field) {
            case 1: match = Contains(track.name, wanted) || Contains(track.artist, wanted) ||
                            Contains(track.album, wanted); break;
            case 2: match = Contains(track.artist, wanted); break;
            case 3: match = Contains(track.album, wanted); break;
            case 5: match = Contains(track.name, wanted); break;
            default: break;  // the fixture knows no composers
        }
        if (match) found.push_back(index);
    }
    return found;
}

// The process id is recorded before the stall event is set, so a test woken by the event can
// already read ServerProcess. The class objects are withdrawn first, so no new client reaches this
// server while it sleeps.
void CStandinLibrary::Stall() const {
    CLocalServer::RevokeClassObjects();
    const DWORD process = GetCurrentProcessId();
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, kKey, L"ServerProcess", REG_DWORD, &process, sizeof(process));
    HANDLE stalled = OpenEventW(EVENT_MODIFY_STATE, FALSE, stallEvent.c_str());
    if (stalled) {
        SetEvent(stalled);
        CloseHandle(stalled);
    }
    Sleep(kStallLimitMs);
}
