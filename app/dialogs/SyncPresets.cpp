/*
 * Maps sync preset ids to their kind, display name id and folder list, with the folder list built
 * from a snapshot of the PC's known media folders. An automatic preset is resolved into a concrete
 * one by checking in a fixed order which folders exist, and a concrete preset whose folders are
 * all gone falls back to the kind's own list. Every resolution is written back with
 * WriteSyncPreset, so later reads see a stored concrete preset. GetEffectiveSyncPreset reads the
 * stored preset and resolves only automatic ones; with no current player, a process-wide cache
 * stands in for storage.
 */
#include "app/dialogs/SyncPresets.h"

#include <windows.h>

#include <map>
#include <mutex>

#include "library/util/FileSystem.h"
#include "library/util/Settings.h"
#include "library/util/ShellFolders.h"

namespace {

// The three automatic presets, one per kind, are the ones resolved against the PC's folders.
bool IsAutomaticPreset(int preset) {
    return preset == kPresetAutoMusic || preset == kPresetAutoMovie || preset == kPresetAutoPodcast;
}

// An empty path is never probed and counts as missing.
bool Exists(const std::wstring& path) { return !path.empty() && PathExists(path); }

// Appends only the candidates that exist, in the order given.
void AddExisting(std::initializer_list<const std::wstring*> candidates, std::vector<std::wstring>* folders) {
    for (const std::wstring* path : candidates) {
        if (Exists(*path)) folders->push_back(*path);
    }
}

bool AnyExists(std::initializer_list<const std::wstring*> candidates) {
    for (const std::wstring* path : candidates) {
        if (Exists(*path)) return true;
    }
    return false;
}

// Major version 6 and above means Vista or later; if the version cannot be read, the newer names
// are used.
bool IsWindowsVistaOrLater() {
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExW(&version)) return true;
#pragma GCC diagnostic pop
    return version.dwMajorVersion >= 6;
}

// Picks the first concrete preset of the kind whose folders exist, in the order written, and falls
// back to the kind's own list when none exist.
int ResolveAutomatic(int preset, const CSyncPresetFolders& s) {
    switch (preset) {
        case kPresetAutoMusic:
            if (Exists(s.iTunesMusic)) return kPresetITunesMusic;
            if (Exists(s.myMusic)) return kPresetMyMusic;
            if (AnyExists({&s.jukebox, &s.mediaPlayer, &s.operatorApp})) return kPresetMediaApps;
            return kPresetOwnMusic;
        case kPresetAutoMovie:
            return Exists(s.myVideos) ? kPresetMyVideos : kPresetOwnMovie;
        default:  // kPresetAutoPodcast
            if (AnyExists({&s.iTunesPodcasts[0], &s.iTunesPodcasts[1], &s.iTunesPodcasts[2]})) {
                return kPresetITunesPodcast;
            }
            if (AnyExists({&s.myMusicRss, &s.myVideosRss, &s.myPodcasts})) return kPresetRssPodcast;
            return kPresetOwnPodcast;
    }
}

}  // namespace

// Every getter is asked anew on each call, so a snapshot goes stale once taken; callers keep one
// when their lookups must agree.
CSyncPresetFolders CSyncPresetFolders::FromSystem() {
    CSyncPresetFolders folders;
    folders.iTunesMusic = GetITunesMusicFolder();
    folders.iTunesMediaMusic = GetITunesMediaMusicFolder();
    folders.jukebox = GetDunmarshJukeboxFolder();
    folders.mediaPlayer = GetBrightwellFolder();
    folders.operatorApp = GetMerrowlynFolder();
    folders.myMusic = GetMyMusicFolder();
    folders.myVideos = GetMyVideosFolder();
    folders.iTunesPodcasts[0] = GetITunesMusicPodcastFolder();
    folders.iTunesPodcasts[1] = GetITunesMusicPodcastsFolder();
    folders.iTunesPodcasts[2] = GetITunesMusicPodcastsRuFolder();
    folders.iTunesPodcasts[3] = GetITunesMediaPodcastFolder();
    folders.iTunesPodcasts[4] = GetITunesMediaPodcastsFolder();
    folders.iTunesPodcasts[5] = GetITunesMediaPodcastsRuFolder();
    folders.myMusicRss = GetMyMusicRssMediaFolder();
    folders.myVideosRss = GetMyVideosRssMediaFolder();
    folders.myPodcasts = GetMyPodcastsFolder();
    return folders;
}

// Takes a fresh snapshot on every call, paying the full folder lookup each time.
void BuildPresetFolderList(int preset, std::vector<std::wstring>* folders) {
    BuildPresetFolderList(preset, CSyncPresetFolders::FromSystem(), folders);
}

void BuildPresetFolderList(int preset, const CSyncPresetFolders& s, std::vector<std::wstring>* folders) {
    // Own-list and automatic presets fall to the default case and leave the list empty.
    folders->clear();
    switch (preset) {
        case kPresetITunesMusic: AddExisting({&s.iTunesMusic, &s.iTunesMediaMusic}, folders); break;
        case kPresetMediaApps: AddExisting({&s.jukebox, &s.mediaPlayer, &s.operatorApp}, folders); break;
        case kPresetMyMusic: AddExisting({&s.myMusic}, folders); break;
        case kPresetMyVideos: AddExisting({&s.myVideos}, folders); break;
        case kPresetITunesPodcast:
            for (const std::wstring& path : s.iTunesPodcasts) AddExisting({&path}, folders);
            break;
        case kPresetRssPodcast: AddExisting({&s.myMusicRss, &s.myVideosRss, &s.myPodcasts}, folders); break;
        default: break;
    }
}

// Resolves against a fresh snapshot of the PC's folders.
int ResolveSyncPreset(int preset) { return ResolveSyncPreset(preset, CSyncPresetFolders::FromSystem()); }

int ResolveSyncPreset(int preset, const CSyncPresetFolders& sources) {
    // Negative, out-of-range and own-list presets come back unchanged and nothing is written.
    if (preset < 0 || preset > kPresetAutoPodcast || IsOwnListPreset(preset)) return preset;
    int resolved = preset;
    if (IsAutomaticPreset(preset)) {
        resolved = ResolveAutomatic(preset, sources);
    } else {
        std::vector<std::wstring> folders;
        BuildPresetFolderList(preset, sources, &folders);
        // For example, a stored kPresetMyVideos whose folder no longer exists becomes
        // kPresetOwnMovie.
        if (folders.empty()) resolved = GetOwnListPreset(GetPresetKind(preset));
    }
    // The write happens even when resolution kept the preset, so the stored value is always the
    // concrete one.
    WriteSyncPreset(GetPresetKind(preset), static_cast<DWORD>(resolved));
    return resolved;
}

namespace {

// Without a player a resolved preset has nowhere to be stored: it is kept here for the program's
// life instead, as a player's is stored for good. The device check resolves it on its own thread,
// so the window showing or describing no player looks through no folders.
int ResolvedWithoutPlayer(int kind, int preset) {
    // Maps kind to resolved preset, filled once per kind for the process's life.
    static std::mutex lock;
    static std::map<int, int> resolved;
    {
        std::lock_guard<std::mutex> held(lock);
        auto found = resolved.find(kind);
        if (found != resolved.end()) return found->second;
    }
    // Resolved outside the lock so the slow folder lookup blocks no other kind's reader.
    const int value = ResolveSyncPreset(preset);
    std::lock_guard<std::mutex> held(lock);
    // When two threads both miss, both resolve, but emplace keeps the first value stored, so every
    // caller gets the same answer.
    return resolved.emplace(kind, value).first->second;
}

}  // namespace

int GetEffectiveSyncPreset(int kind) {
    const int preset = static_cast<int>(ReadSyncPreset(kind));
    // The PC's folders are looked up only for a preset still to be resolved: that look asks every
    // media program's settings and folders, which costs the window's thread a visible pause each
    // time a player is shown or described, while a resolved preset is stored for good.
    if (!IsAutomaticPreset(preset)) return preset;
    // A stored concrete preset is returned at once; only an automatic one pays for the folder
    // lookup.
    return GetCurrentDevId().empty() ? ResolvedWithoutPlayer(kind, preset) : ResolveSyncPreset(preset);
}

// Always resolves an automatic preset against the given snapshot and skips the no-player cache.
int GetEffectiveSyncPreset(int kind, const CSyncPresetFolders& sources) {
    const int preset = static_cast<int>(ReadSyncPreset(kind));
    return IsAutomaticPreset(preset) ? ResolveSyncPreset(preset, sources) : preset;
}

int GetSyncPresetName(int preset) { return GetSyncPresetName(preset, IsWindowsVistaOrLater()); }

// Maps a preset to a string resource id; presets with no name give -1.
int GetSyncPresetName(int preset, bool vistaOrLater) {
    switch (preset) {
        case kPresetITunesMusic: return 210;
        case kPresetMediaApps: return 212;
        // Two presets use a different name id from Vista on.
        case kPresetMyMusic: return vistaOrLater ? 233 : 211;
        case kPresetMyVideos: return vistaOrLater ? 234 : 213;
        case kPresetITunesPodcast: return 210;
        case kPresetRssPodcast: return 214;
        case kPresetOwnMusic:
        case kPresetOwnMovie:
        case kPresetOwnPodcast: return 215;
        default: return -1;
    }
}

bool IsOwnListPreset(int preset) {
    return preset == kPresetOwnMusic || preset == kPresetOwnMovie || preset == kPresetOwnPodcast;
}

// Each kind owns one contiguous range of ids, ending with its automatic preset; ids outside every
// range give -1.
int GetPresetKind(int preset) {
    if (preset >= 0 && preset <= kPresetAutoMusic) return 0;
    if (preset >= kPresetMyVideos && preset <= kPresetAutoMovie) return 2;
    if (preset >= kPresetITunesPodcast && preset <= kPresetAutoPodcast) return 3;
    return -1;
}

// Any kind other than 2 or 3 gets the music own-list preset.
int GetOwnListPreset(int kind) {
    switch (kind) {
        case 2: return kPresetOwnMovie;
        case 3: return kPresetOwnPodcast;
        default: return kPresetOwnMusic;
    }
}
