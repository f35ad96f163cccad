/*
 * Implements the scripted doubles used by the content checks, plus the fixture that wires them
 * into a started manager. The probe and coordinator answer from public fields that a test sets
 * beforehand. They count their calls, so a test can see whether a probe or profile lookup
 * happened. The listener records sync-file notices under its own lock. The fixture's constructor
 * attaches the ledger, coordinator, probe and sink before Start, and its destructor stops the
 * manager before clearing its next handler. WaitAccounted polls until every announced item has
 * either reached the sink or been reported done.
 */
#include "tests/contents/CheckTestSupport.h"

int32_t CScriptedProbe::GetAudioFormatAndDuration(const std::wstring&, int32_t, MediaAudioInfo* info) {
    // The info is written only when the scripted result is 0, so a failing script leaves the
    // caller's struct as it was.
    if (audioResult == 0) *info = audio;
    return audioResult;
}

int32_t CScriptedProbe::GetMovieInfo(const std::wstring&, int32_t, MediaVideoInfo* video, MediaAudioInfo* audio) {
    // Counted before the result check, so failed probes show up in movieProbes too.
    ++movieProbes;
    if (movieResult != 0) return movieResult;
    *video = movieVideo;
    *audio = movieAudio;
    return 0;
}

void CScriptedProbe::ReadTagFields(const std::wstring&, int32_t, MediaTagFields* fields) {
    // An empty string adds no field, so a test that sets neither tag gets the fields map back
    // unchanged.
    if (!tagArtist.empty()) (*fields)[kFieldArtist] = tagArtist;
    if (!tagAlbum.empty()) (*fields)[kFieldAlbum] = tagAlbum;
}

bool CProfileCoordinator::FindPlaybackCapability(std::unique_ptr<CTNDevCapability::CPlaybackCapability>& record,
                                                 const std::wstring& extension, int type, int index, int) {
    ++profileQueries;
    lastExtension = extension;
    // kVideo reads videoProfiles and any other type reads audioProfiles. A negative index, or one
    // past the end of that list, returns false and builds no record.
    const std::vector<PlaybackProfileFixture>& profiles = type == CTNDevCapability::kVideo ? videoProfiles : audioProfiles;
    if (index < 0 || size_t(index) >= profiles.size()) return false;
    const PlaybackProfileFixture& profile = profiles[size_t(index)];
    // Each call builds a fresh record that holds the extension asked for, so every profile matches
    // whatever extension was queried.
    record.reset(new CTNDevCapability::CPlaybackCapability());
    record->extensions.insert(extension);
    for (const std::wstring& codec : profile.codecs) record->codecs.insert(codec);
    if (profile.hasAudio) {
        record->audio.reset(new CTNDevCapability::CAudioCapability());
        // audioLimit goes into audio property 0 as decimal text, so 320 becomes L"320", while -1
        // leaves the property out.
        if (profile.audioLimit >= 0) record->audio->properties[0] = std::to_wstring(profile.audioLimit);
        record->audio->channels.insert(profile.channels.begin(), profile.channels.end());
        record->audio->samplingRates.insert(profile.sampleRates.begin(), profile.sampleRates.end());
    }
    if (profile.hasVideo) {
        record->video.reset(new CTNDevCapability::CVideoCapability());
        for (size_t id = 0; id < profile.videoLimits.size(); ++id) {
            // videoLimits is indexed by property id, so {-1, 640} sets only property 1, to L"640".
            if (profile.videoLimits[id] >= 0) record->video->properties[int(id)] = std::to_wstring(profile.videoLimits[id]);
        }
    }
    return true;
}

int32_t CProfileCoordinator::GetFrameLayout(const std::wstring&, int32_t* width, int32_t* height) {
    *width = pictureWidth;
    *height = pictureHeight;
    return layoutAnswer;
}

void CScriptedListener::OnSyncFileAdded(int32_t listKind, std::wstring path) {
    // The append runs under the lock, so concurrent notices cannot interleave on the vector.
    CScopedLock scoped(lock);
    syncFiles.emplace_back(listKind, std::move(path));
}

void CheckFixture::SetMovieConvertCaution(int value) {
    // The scratch registry is made on first use and kept, so the redirect lasts for the fixture's
    // life and later calls reuse it.
    if (!registry) registry.reset(new CScratchRegistry());
    HKEY key = nullptr;
    // If the key cannot be created or opened, the setting is left untouched and nothing reports
    // the failure.
    if (RegCreateKeyExW(registry->User(), L"Software\\Tavrel Corporation\\Quillbay", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return;
    }
    // A negative value deletes the setting instead of storing it as a DWORD.
    if (value < 0) {
        RegDeleteValueW(key, L"MovieConvertCaution");
    } else {
        const DWORD stored = DWORD(value);
        RegSetValueExW(key, L"MovieConvertCaution", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored),
                       sizeof(stored));
    }
    RegCloseKey(key);
}

CheckFixture::CheckFixture() {
    // Everything is wired before Start, so the manager's first request already sees the ledger,
    // coordinator, probe and sink.
    manager.SetRunLedger(&runs);
    manager.SetCoordinator(&coordinator);
    manager.SetContentProbe(&probe);
    manager.SetNext(&sink);
    manager.Start();
}

CheckFixture::~CheckFixture() {
    manager.Stop();
    manager.SetNext(nullptr);
}

bool CheckFixture::WaitAccounted(DWORD timeoutMs) {
    // Accounted means announced equals sink arrivals plus items the coordinator counted done, for
    // example 4 announced = 3 arrived + 1 done. It returns false on timeout.
    return WaitFor(
        [this] { return manager.GetAnnouncedCount() == int32_t(sink.Count()) + coordinator.itemsDone.load(); },
        timeoutMs);
}
