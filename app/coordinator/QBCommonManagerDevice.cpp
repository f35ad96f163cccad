// A player comes or goes: what it can take, how the window and automation see it, and the
// analysis and movie settings that follow from it.
#include "app/coordinator/QBCommonManager.h"

#include <algorithm>
#include <cwctype>

#include "app/coordinator/AutomationEventText.h"
#include "app/coordinator/QBCommonManagerInternal.h"
#include "library/util/SettingNames.h"
#include "library/util/Settings.h"
#include "library/util/UIModeFile.h"

using namespace coordinator;

namespace {

// Pairs a lower-case file extension with the bit it sets in a file-type mask.
struct ExtensionBit {
    const wchar_t* extension;
    uint32_t bit;
};

constexpr ExtensionBit kAudioBits[] = {
    {L"mp3", 0x2},   {L"wma", 0x4},   {L"mp4", 0x8},    {L"3gp", 0x10},  {L"m4a", 0x20},
    {L"aac", 0x40},  {L"wav", 0x80},  {L"zel", 0x100},  {L"zq3", 0x200},
};
// Image bits start at 0x20000, above every audio bit, so the image mask is ORed into the audio
// mask without any overlap.
constexpr ExtensionBit kImageBits[] = {
    {L"jpg", 0x20000}, {L"jpeg", 0x40000}, {L"jpe", 0x80000}, {L"png", 0x100000}, {L"bmp", 0x200000},
};
constexpr ExtensionBit kVideoBits[] = {
    {L"mp4", 0x2},       {L"m4v", 0x4},       {L"wmv", 0x8},       {L"3gp", 0x10},     {L"mpg", 0x20},
    {L"mov", 0x40},      {L"avi", 0x80},      {L"flv", 0x100},     {L"rm", 0x200},     {L"qt", 0x400},
    {L"divx", 0x800},    {L"xvid", 0x1000},   {L"m2ts", 0x2000},   {L"m2t", 0x4000},   {L"mts", 0x8000},
    {L"mpeg", 0x10000},  {L"mpe", 0x20000},   {L"m2v", 0x40000},   {L"mpv2", 0x80000}, {L"mp2v", 0x100000},
};
// Sits above the 0xFFFFFF range of the video extension bits, so the fallback in BuildFileTypeTable
// copies plain video bits into the feed-video mask but never this bit.
constexpr uint32_t kFeedListBit = 0x2000000;

// Matching is case-insensitive, so a listed "MP3" still finds the "mp3" entry.
std::wstring Lower(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

// Each listed extension is lower-cased and compared with every table entry, and each match ORs in
// that entry's bit. Unknown extensions add nothing and duplicates change nothing. For example,
// {"MP3", "m4a"} against kAudioBits gives 0x2 | 0x20 = 0x22, and an empty list gives 0.
template <size_t N>
uint32_t MaskOf(const std::vector<std::wstring>& extensions, const ExtensionBit (&table)[N]) {
    uint32_t mask = 0;
    for (const std::wstring& listed : extensions) {
        const std::wstring extension = Lower(listed);
        for (const ExtensionBit& entry : table) {
            if (extension == entry.extension) mask |= entry.bit;
        }
    }
    return mask;
}

const wchar_t* Flag(bool on) { return on ? L"1" : L"0"; }

}  // namespace

// Turns the player's capability extensions into masks for the content lists, then into the
// per-kind switches that the window's layout and the automation texts use.
void CQBCommonManager::BuildFileTypeTable() {
    std::vector<std::wstring> audio, image, video;
    transfer_.GetCapabilityExtensions(audio, CTNDevCapability::kAudio, CTNDevCapability::kDeviceFormats);
    transfer_.GetCapabilityExtensions(image, CTNDevCapability::kImage, CTNDevCapability::kDeviceFormats);
    transfer_.GetCapabilityExtensions(video, CTNDevCapability::kVideo, CTNDevCapability::kDeviceFormats);
    FileTypeMasks masks;
    masks.audio = MaskOf(audio, kAudioBits) | MaskOf(image, kImageBits);
    masks.video = MaskOf(video, kVideoBits);

    // An opml feed format is known only as a file capability, so it is checked on its own and
    // counts as video.
    const bool feedLists =
        transfer_.IsCapabilityExtensionPlayable(L"opml", CTNDevCapability::kFile, CTNDevCapability::kFeedFormats);
    if (feedLists) {
        masks.video |= kFeedListBit;
        masks.feedVideo = kFeedListBit;
    }
    std::vector<std::wstring> feedAudio, feedImage, feedVideo;
    transfer_.GetCapabilityExtensions(feedAudio, CTNDevCapability::kAudio, CTNDevCapability::kFeedFormats);
    transfer_.GetCapabilityExtensions(feedImage, CTNDevCapability::kImage, CTNDevCapability::kFeedFormats);
    transfer_.GetCapabilityExtensions(feedVideo, CTNDevCapability::kVideo, CTNDevCapability::kFeedFormats);
    masks.feedAudio = MaskOf(feedAudio, kAudioBits) | MaskOf(feedImage, kImageBits);
    masks.feedVideo |= MaskOf(feedVideo, kVideoBits);
    // Without video feed formats, feed videos go where plain videos go (the extension bits only).
    if (feedVideo.empty()) masks.feedVideo |= masks.video & 0xFFFFFF;

    // A kind is on only when the player lists at least one extension for it. The MTP kind follows
    // the active controller type instead.
    bool kinds[kKindCount];
    kinds[kKindAudio] = !audio.empty();
    kinds[kKindImage] = !image.empty();
    kinds[kKindVideo] = !video.empty();
    kinds[kKindFeeds] = !feedAudio.empty() || !feedImage.empty() || !feedVideo.empty() || feedLists;
    kinds[kKindMtp] = transfer_.GetActiveControllerType() == CTransferManager::kMtpController;

    masks_ = masks;
    // Packs both masks into one 64-bit value, with audio in the low 32 bits and video in the high
    // 32 bits. For example, audio 0x22 and video 0x2 give 0x0000000200000022.
    contents_.SetFileTypeMasks(masks.audio | (static_cast<uint64_t>(masks.video) << 32),
                               masks.feedAudio | (static_cast<uint64_t>(masks.feedVideo) << 32));
    contents_.SetPodcastSupport(kinds[kKindFeeds]);
    {
        // kinds_ is read under lock_ by GetSyncSwitches and DescribeDevice, so it is copied under
        // the same lock.
        CScopedLock lock(lock_);
        std::copy(kinds, kinds + kKindCount, kinds_);
    }
    if (frame_ != nullptr) frame_->LayoutPanels(kinds);
}

bool CQBCommonManager::IsRavelinSupported() {
    return transfer_.GetCapabilityBool(CTNDevCapability::kPropRavelinEnable, false);
}

// A car audio unit always turns analysis on. Otherwise the stored mode decides: 0 follows the
// player's capability, 1 turns it on, and any other value turns it off. The result then goes to
// the checker, the two groups and the window.
void CQBCommonManager::ApplyAnalysisMode() {
    bool on = false;
    if (transfer_.GetMode() == CTransferManager::kCarAudioUnit) {
        on = true;
    } else {
        // Starts at 2, so if ReadSetting does not fill the value, analysis stays off.
        DWORD mode = 2;
        ReadSetting(settings::kAnalysisMode, &mode);
        on = mode == 0 ? IsRavelinSupported() : mode == 1;
    }
    analysisOn_ = on;
    checker_.SetEnabled(on);
    lookupGroup_.SetOptionA(on);
    analysisGroup_.SetOption(on);
    if (frame_ != nullptr) frame_->SetAnalysisMode(on);
}

// Returns a default WmvFormat when the player has no wmv playback record or the record has no
// video part.
CQBCommonManager::WmvFormat CQBCommonManager::GetWmvVideoFormat() {
    WmvFormat format;
    std::unique_ptr<CTNDevCapability::CPlaybackCapability> record;
    if (!FindPlaybackCapabilityFor(record, L"wmv", CTNDevCapability::kVideo, CTNDevCapability::kDeviceFormats) ||
        !record || !record->video) {
        return format;
    }
    const CapabilityPropertyMap& video = record->video->properties;
    const int width = GetMapValueInt(video, CTNDevCapability::kVideoMaxWidth, 0);
    const int height = GetMapValueInt(video, CTNDevCapability::kVideoMaxHeight, 0);
    // The size is taken only when both dimensions are positive; a single missing dimension keeps
    // the default size.
    if (width > 0 && height > 0) {
        format.width = static_cast<uint32_t>(width);
        format.height = static_cast<uint32_t>(height);
    }
    const int videoRate = GetMapValueInt(video, CTNDevCapability::kVideoMaxBitrate, 0);
    // Documents in the field carry these two rates with a digit too many or too few.
    format.videoBitRate = videoRate == 25000000 ? 2500000u : static_cast<uint32_t>(videoRate > 0 ? videoRate : 0);
    if (record->audio) {
        const int audioRate = GetMapValueInt(record->audio->properties, CTNDevCapability::kAudioMaxBitrate, 0);
        format.audioBitRate = audioRate == 28800 ? 288000u : static_cast<uint32_t>(audioRate > 0 ? audioRate : 0);
    }
    return format;
}

void CQBCommonManager::SetMovieOutputSize() {
    const WmvFormat format = GetWmvVideoFormat();
    movieConvert_.SetOutputSize(format.width, format.height);
}

// With a capability document, the caution flag is set before the output size so that both reflect
// the same player.
void CQBCommonManager::ApplyMovieConvertSetting() {
    // Without a capability document nothing says what the player plays: convert nothing.
    if (!transfer_.HasCapability()) {
        contents_.SetMovieCautionFlag(false);
        return;
    }
    contents_.SetMovieCautionFlag(IsMovieConvertEnabled());
    SetMovieOutputSize();
}

// Acts only when the UI mode file reads 1 and the player is a car audio unit. When withWindow is
// false, the window is left alone but the UI mode is still written, so a later call finds a mode
// other than 1 and does nothing.
void CQBCommonManager::RaiseUIMode(bool carAudio, bool withWindow) {
    if (ReadUIMode() != 1 || !carAudio) return;
    if (withWindow && frame_ != nullptr) {
        frame_->SetUIMode(2);
        if (frame_->LanguageCode() != L"JPN") frame_->ShowCarAudioControl();
    }
    WriteUIMode();
}

// Produces one field for each of sync kinds 0, 2 and 3. Missing dialogs or a negative name id
// leave that field empty, so there are always three fields.
std::wstring CQBCommonManager::SyncPresetText() {
    std::vector<std::wstring> names;
    for (int kind : {0, 2, 3}) {
        std::wstring name;
        if (dialogs_ != nullptr) {
            const int id = dialogs_->GetSyncPresetName(dialogs_->GetEffectiveSyncPreset(kind));
            if (id >= 0) name = LoadResourceText(resourceModule_, static_cast<UINT>(id));
        }
        names.push_back(name);
    }
    return JoinEventFields(names);
}

// The player is asked for its volume name and free space only in the connected states 1, 2 and 4.
// In any other state the description is built with empty values.
void CQBCommonManager::BuildDeviceDescription(int state, int32_t extra) {
    const bool connected = state == 1 || state == 2 || state == 4;
    if (!connected) {
        DescribeDevice(state, extra, std::wstring(), 0);
        return;
    }
    DescribeDevice(state, extra, transfer_.GetVolumeInfo(), FreeSpaceKib());
}

// The player's volume name and free space are asked of it beforehand: the window's thread, which
// describes the player after a check, asks no player.
void CQBCommonManager::DescribeDevice(int state, int32_t extra, const std::wstring& volumeName, int32_t freeKiB) {
    const bool connected = state == 1 || state == 2 || state == 4;
    const int uiMode = ReadUIMode();
    // These are the kinds reported when no player is connected.
    std::wstring icon, volume, kinds = L"0|0|0|0|1";
    if (connected) {
        icon = transfer_.GetDeviceIconPath();
        // The fallback icon name applies only when the player gives no icon, the UI mode is
        // nonzero and there is no capability document.
        if (icon.empty() && uiMode != 0 && !transfer_.HasCapability()) icon = L"USB_MEM";
        volume = volumeName;
        CScopedLock lock(lock_);
        kinds = JoinEventFields({Flag(kinds_[0]), Flag(kinds_[1]), Flag(kinds_[2]), Flag(kinds_[3]), Flag(kinds_[4])});
    }
    const std::wstring syncEnabled =
        JoinEventFields({Flag(ReadSyncEnabled(0)), Flag(ReadSyncEnabled(2)), Flag(ReadSyncEnabled(3))});
    // The field order is the layout that automation clients read. Free space is reported as 0
    // unless the player is connected.
    const std::vector<std::wstring> fields = {
        Flag(connected),
        icon,
        volume,
        std::to_wstring(connected ? freeKiB : 0),
        kinds,
        deviceText_,
        SyncPresetText(),
        syncEnabled,
        Flag(ReadSyncAutoexec()),
        Flag(transfer_.GetMode() == CTransferManager::kCarAudioUnit),
        std::to_wstring(uiMode),
        Flag(extra != 0),
    };
    PostText(IAutomationEvents::kInvoke, JoinEventFields(fields));
}
