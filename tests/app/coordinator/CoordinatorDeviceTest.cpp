// The device check's side of the coordinator: file-type masks, kind flags, the device
// description automation receives, and the movie settings a player's document gives.
#include "tests/app/coordinator/CoordinatorTestSupport.h"
#include "tests/app/coordinator/RecordingFrame.h"

#include "library/util/Settings.h"

namespace {

// One row of the mask table: the lists fed into the capability document, the four masks the
// coordinator must derive from them, and the switch string it must report.
struct MaskCase {
    const char* name;
    CapabilityLists lists;
    uint32_t audio;
    uint32_t video;
    uint32_t feedAudio;
    uint32_t feedVideo;
    const wchar_t* switches;  // kinds 0 to 3
};

// Rows run in order against the same coordinator, each connecting and then unplugging. The last
// row follows one with feed lists on, so it shows that feed bits from a previous player do not
// survive into the next one.
const MaskCase kMaskCases[] = {
    {"audio and images only", {"mp3,WMA,aac", "jpg,png", "", "", "", false, "", false},
     0x2 | 0x4 | 0x40 | 0x20000 | 0x100000, 0, 0, 0, L"1|1|0|0"},
    {"every audio extension", {"mp3,wma,mp4,3gp,m4a,aac,wav,zel,zq3", "", "", "", "", false, "", false},
     0x3FE, 0, 0, 0, L"1|0|0|0"},
    {"every image extension", {"mp3", "jpg,jpeg,jpe,png,bmp", "", "", "", false, "", false},
     0x2 | 0x3E0000, 0, 0, 0, L"1|1|0|0"},
    {"video without feed video: feeds take the plain video bits",
     {"mp3", "", "wmv,mp4,mpeg,mp2v,unknown", "mp3", "", false, "", false},
     0x2, 0x8 | 0x2 | 0x10000 | 0x100000, 0x2, 0x8 | 0x2 | 0x10000 | 0x100000, L"1|0|1|1"},
    {"feed video list of its own", {"mp3", "", "wmv,avi", "", "mp4", false, "", false},
     0x2, 0x8 | 0x80, 0, 0x2, L"1|0|1|1"},
    {"feed lists: bit 25 in the video masks, only the low 24 bits copied",
     {"mp3", "", "m4v", "wma", "", true, "", false},
     0x2, 0x4 | 0x2000000, 0x4, 0x2000000 | 0x4, L"1|0|1|1"},
    {"feed lists alone make kind 3", {"mp3", "", "", "", "", true, "", false},
     0x2, 0x2000000, 0, 0x2000000, L"1|0|0|1"},
    {"a player without feeds after one with them", {"mp3", "", "", "", "", false, "", false},
     0x2, 0, 0, 0, L"1|0|0|0"},
};

// Takes ownership of the BSTR and frees it in every case, so the caller must not touch it
// afterwards. The length comes from SysStringLen, not a terminator, so embedded zeros are kept. A
// null BSTR gives an empty string.
std::wstring TakeBstr(BSTR text) {
    std::wstring copy = text != nullptr ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return copy;
}

// Splits on '|' and keeps empty fields. L"0||1" gives {"0", "", "1"}, a trailing bar gives a
// trailing empty field, and an empty text gives one empty field. Without that, position-based
// checks on the description would shift.
std::vector<std::wstring> Fields(const std::wstring& text) {
    std::vector<std::wstring> fields;
    size_t start = 0;
    for (;;) {
        const size_t bar = text.find(L'|', start);
        fields.push_back(text.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start));
        if (bar == std::wstring::npos) return fields;
        start = bar + 1;
    }
}

}  // namespace

// Each row connects a player built from its lists, checks the masks and switches, then unplugs.
// The unplug makes the next row's document read by a new device check rather than merged into the
// old one.
TEST_F(CoordinatorTest, FileTypeMasksFollowTheCapabilityDocument) {
    for (const MaskCase& test : kMaskCases) {
        SCOPED_TRACE(test.name);
        ConnectPlayer(CapabilityDocument(test.lists));
        // ASSERT stops the remaining rows too: masks read from a failed connection would make
        // every later comparison meaningless.
        ASSERT_EQ(CTransferManager::kStateFound, coordinator_->GetLastDeviceState());
        const CQBCommonManager::FileTypeMasks masks = coordinator_->GetFileTypeMasks();
        EXPECT_EQ(test.audio, masks.audio);
        EXPECT_EQ(test.video, masks.video);
        EXPECT_EQ(test.feedAudio, masks.feedAudio);
        EXPECT_EQ(test.feedVideo, masks.feedVideo);
        BSTR switches = nullptr;
        coordinator_->GetSyncSwitches(&switches);
        // The switch string holds kinds 0 to 3 as single digits between bars, so character 6 is
        // kind 3. In L"1|0|1|1" it is '1', and the contents stage must then accept podcasts.
        EXPECT_EQ(test.switches, TakeBstr(switches));
        // The contents stage is told as the wizard's is whether the player takes podcasts (kind 3).
        EXPECT_EQ(test.switches[6] == L'1', coordinator_->ContentsStage().AcceptsPodcasts());
        // Kind 4: the MTP controller is the active one.
        EXPECT_TRUE(coordinator_->GetSyncSwitch(4));
        // Kinds outside 0 to 4, above or below, report off rather than failing.
        EXPECT_FALSE(coordinator_->GetSyncSwitch(5));
        EXPECT_FALSE(coordinator_->GetSyncSwitch(-1));
        // Unplug so that the next document is read by a fresh check.
        RunDeviceCheck(*coordinator_);
        // The no-player state must be reached before the next row, or its ConnectPlayer would not
        // start from an empty device.
        ASSERT_EQ(CTransferManager::kStateNoPlayer, coordinator_->GetLastDeviceState());
    }
}

TEST_F(CoordinatorTest, MassStoragePlayerLeavesKindFourClear) {
    // As the test's name says, the false argument gives a mass-storage player. Kind 0 still
    // follows the audio list while kind 4 stays off.
    ConnectPlayer(CapabilityDocument({"mp3", "", "", "", "", false, "", false}), false);
    ASSERT_EQ(CTransferManager::kStateFound, coordinator_->GetLastDeviceState());
    EXPECT_TRUE(coordinator_->GetSyncSwitch(0));
    EXPECT_FALSE(coordinator_->GetSyncSwitch(4));
}

TEST_F(CoordinatorTest, DeviceDescriptionWithoutPlayer) {
    // No player is connected, so the description carries defaults. Field 19 is "1" here with the
    // second argument 1, and "0" in the connected test below where that argument is 0.
    coordinator_->BuildDeviceDescription(0, 1);
    const std::vector<std::wstring> texts = events_.Texts(IAutomationEvents::kInvoke);
    ASSERT_EQ(1u, texts.size());
    // connected|icon|volume|free KiB|kinds (5)|device text|presets (3)|sync flags (3)|autoexec|
    // analysis|UI mode|extra
    const std::vector<std::wstring> expected = {L"0", L"", L"", L"0", L"0", L"0", L"0", L"0", L"1", L"",
                                                L"", L"", L"", L"0", L"0", L"0", L"0", L"0", L"0", L"1"};
    // Twenty fields in the order of the comment above. Comparing the whole vector also checks that
    // no field is dropped or added.
    EXPECT_EQ(expected, Fields(texts[0]));
}

TEST_F(CoordinatorTest, DeviceDescriptionOfAConnectedPlayer) {
    ASSERT_TRUE(SetCurrentDevId(L"dev1"));
    ASSERT_TRUE(data_.WriteFile(L"icon-source.ico", "not really an icon"));
    mtp_.iconSource = data_.Join(L"icon-source.ico");
    ConnectPlayer(CapabilityDocument({"mp3", "", "wmv", "", "", false, "", false}));
    // Writes happen before events_.Clear, so the loop only sees Invoke events from the
    // descriptions themselves.
    ASSERT_TRUE(WriteSyncEnabled(2, true));
    ASSERT_TRUE(WriteSyncAutoexec(false));
    events_.Clear();
    // Each state is checked against the last Invoke event only. State 3 describes no connected
    // player and an empty volume even though one is attached; the other states describe it fully.
    for (int state : {1, 2, 4, 3}) {
        SCOPED_TRACE(state);
        coordinator_->BuildDeviceDescription(state, 0);
        const std::vector<std::wstring> texts = events_.Texts(IAutomationEvents::kInvoke);
        ASSERT_FALSE(texts.empty());
        const std::vector<std::wstring> fields = Fields(texts.back());
        ASSERT_EQ(20u, fields.size());
        if (state == 3) {
            EXPECT_EQ(L"0", fields[0]);
            EXPECT_EQ(L"", fields[2]);
            continue;
        }
        EXPECT_EQ(L"1", fields[0]);
        EXPECT_EQ(coordinator_->TransferStage().GetDeviceIconPath(), fields[1]);
        EXPECT_FALSE(fields[1].empty());
        EXPECT_EQ(L"FAKE", fields[2]);             // volume name
        EXPECT_EQ(L"1", fields[3]);                // 1000 bytes free, rounded up
        // Kind flags in fields 4 to 8: the mp3 and wmv lists turn on kinds 0 and 2, and the MTP
        // controller turns on kind 4.
        EXPECT_EQ((std::vector<std::wstring>{L"1", L"0", L"1", L"0", L"1"}),
                  std::vector<std::wstring>(fields.begin() + 4, fields.begin() + 9));
        // Sync flags in fields 13 to 15: after WriteSyncEnabled(2, true), only the middle flag is
        // on.
        EXPECT_EQ((std::vector<std::wstring>{L"0", L"1", L"0"}),
                  std::vector<std::wstring>(fields.begin() + 13, fields.begin() + 16));
        EXPECT_EQ(L"0", fields[16]);  // automatic sync
        EXPECT_EQ(L"0", fields[17]);  // ordinary player: no forced analysis
        EXPECT_EQ(L"0", fields[19]);
    }
}

TEST_F(CoordinatorTest, WmvFormatTakesTheDocumentsFiguresWithTheirKnownSlips) {
    struct Case {
        const char* videoRate;
        const char* audioRate;
        bool withAudio;
        uint32_t expectedVideo;
        uint32_t expectedAudio;
    };
    // Bit rates pass through except two exact figures. 25000000 becomes 2500000 and 28800 becomes
    // 288000, while 25000001 and 28801, one higher, stay as written. Without an audio element the
    // audio rate is 0.
    const Case cases[] = {
        {"25000000", "28800", true, 2500000, 288000},
        {"768000", "128000", true, 768000, 128000},
        {"2500000", "288000", true, 2500000, 288000},
        {"25000001", "28801", true, 25000001, 28801},
        {"25000000", "", false, 2500000, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.videoRate);
        std::string audio = test.withAudio ? std::string("<AudioCapability><MaxBitrate>") + test.audioRate +
                                                 "</MaxBitrate></AudioCapability>"
                                           : std::string();
        CapabilityLists lists{"mp3", "", "", "", "", false, "", false};
        // The extra text is inserted into the document as a raw Video element, giving a 480 x 272
        // wmv entry with the case's rates.
        lists.extra = std::string("<Video><Format><Extension>wmv</Extension></Format><VideoCapability><MaxBitrate>") +
                      test.videoRate +
                      "</MaxBitrate><MaxDimension><Height>272</Height><Width>480</Width></MaxDimension>"
                      "</VideoCapability>" +
                      audio + "</Video>";
        ConnectPlayer(CapabilityDocument(lists));
        const CQBCommonManager::WmvFormat format = coordinator_->GetWmvVideoFormat();
        EXPECT_EQ(480u, format.width);
        EXPECT_EQ(272u, format.height);
        EXPECT_EQ(test.expectedVideo, format.videoBitRate);
        EXPECT_EQ(test.expectedAudio, format.audioBitRate);
        // Unplug between cases so each case's document is read by its own check.
        RunDeviceCheck(*coordinator_);
    }
}

// With no player ever connected, the format falls back to 320 x 240.
TEST_F(CoordinatorTest, WmvFormatDefaultsWithoutAnEntry) {
    const CQBCommonManager::WmvFormat format = coordinator_->GetWmvVideoFormat();
    EXPECT_EQ(320u, format.width);
    EXPECT_EQ(240u, format.height);
}

TEST_F(CoordinatorTest, UnpluggedPlayerClearsMasksAndDescribesNoDevice) {
    ConnectPlayer(CapabilityDocument({"mp3", "jpg", "wmv", "", "", false, "", false}));
    // Cleared so the counts below cover only the unplugging check.
    events_.Clear();
    RunDeviceCheck(*coordinator_);
    EXPECT_EQ(CTransferManager::kStateNoPlayer, coordinator_->GetLastDeviceState());
    const std::vector<std::wstring> texts = events_.Texts(IAutomationEvents::kInvoke);
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ(L"0", Fields(texts[0])[0]);
    EXPECT_EQ(1, events_.Count(IAutomationEvents::kEnd));  // the cancel of the run
}

TEST_F(CoordinatorTest, ChecksThatFindNoPlayerWhereThereWasNoneTellScriptsOfNoEnd) {
    // Started by a script, with no player: the start's check and the Invoke's land while the
    // script listens, and neither ends a run, as none was on.
    coordinator_->SetStartedByAutomation(true);
    RunDeviceCheck(*coordinator_);
    int32_t result = 0;
    // A result of 1 is required before waiting: the Invoke's own check is the second Invoke event
    // awaited next.
    coordinator_->OnInvoke(&result);
    ASSERT_EQ(1, result);
    ASSERT_TRUE(events_.WaitFor(IAutomationEvents::kInvoke, 2));
    RunDeviceCheck(*coordinator_);
    // Neither check ends a run, because none was running.
    EXPECT_EQ(0, events_.Count(IAutomationEvents::kEnd));
    // A player that goes is told, with or without a run.
    ConnectPlayer(CapabilityDocument({"mp3", "", "", "", "", false, "", false}));
    RunDeviceCheck(*coordinator_);
    // The check after ConnectPlayer finds the player gone, and that alone raises one End event.
    EXPECT_EQ(1, events_.Count(IAutomationEvents::kEnd));
}

TEST_F(CoordinatorTest, AnalysisModeFollowsTheSettingAndTheDocument) {
    struct Case {
        int mode;  // -1: missing
        bool ravelin;
        bool expected;
    };
    // The setting is written but never removed, so the missing case must come first. From the
    // cases: missing gives off; 0 gives on only when the document offers ravelin; 1 gives on
    // regardless; 2 and 7 give off.
    const Case cases[] = {{-1, true, false}, {0, true, true}, {0, false, false}, {1, false, true}, {2, true, false},
                          {7, true, false}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mode);
        if (test.mode >= 0) SetSetting(L"AnalysisMode", static_cast<DWORD>(test.mode));
        CapabilityLists lists{"mp3", "", "", "", "", false, "", test.ravelin};
        ConnectPlayer(CapabilityDocument(lists));
        EXPECT_EQ(test.ravelin, coordinator_->IsRavelinSupported());
        EXPECT_EQ(test.expected, coordinator_->AnalysisModeOn());
        RunDeviceCheck(*coordinator_);
    }
}

// "MovieConvert" decides, at each device check and each change of the settings, whether a video
// the player cannot play is converted; the user has answered the conversion question before.
TEST_F(CoordinatorTest, MovieConvertSettingDecidesWhetherAVideoIsConverted) {
    const std::string document = CapabilityDocument({"mp3", "", "wmv", "", "", false, "", false});
    // The AVI is accepted only when it is to be converted, and acceptance must agree with the
    // content being marked skip == 1.
    auto converted = [this] {
        CTNContent content(0, CTNContent::kSong);
        const bool accepted = coordinator_->ContentsStage().IsTransferableFile(false, L"C:\\Movies\\clip.avi", &content);
        EXPECT_EQ(accepted, content.skip == 1);
        return accepted;
    };
    // Marks the conversion question as already answered, so the setting alone decides.
    SetSetting(L"MovieConvertCaution", 1);
    const struct {
        int setting;  // -1: missing
        bool converted;
    } kCases[] = {{-1, true}, {1, true}, {0, false}, {1, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.setting);
        if (c.setting >= 0) SetSetting(L"MovieConvert", static_cast<DWORD>(c.setting));
        ConnectPlayer(document);
        ASSERT_EQ(CTransferManager::kStateFound, coordinator_->GetLastDeviceState());
        EXPECT_EQ(c.converted, converted());
        // Unplugged, nothing is converted.
        RunDeviceCheck(*coordinator_);
        ASSERT_EQ(CTransferManager::kStateNoPlayer, coordinator_->GetLastDeviceState());
        // Unplugging clears the caution flag, so a later player without a conversion decision
        // starts with it off.
        EXPECT_FALSE(coordinator_->ContentsStage().MovieCautionFlag());
    }

    // The settings sheet's change takes effect for the connected player at once.
    ConnectPlayer(document);
    SetSetting(L"MovieConvert", 0);
    // OnSettingsChanged applies the new value to the connected player without another device
    // check.
    coordinator_->OnSettingsChanged();
    EXPECT_FALSE(converted());
    SetSetting(L"MovieConvert", 1);
    coordinator_->OnSettingsChanged();
    EXPECT_TRUE(converted());
}

// The window learns the model of each player for its built-in pictures, and a player's icon file,
// fetched into the data folder, goes with the player.
TEST_F(CoordinatorTest, EachPlayerBringsItsModelAndItsIconGoesWithIt) {
    CRecordingFrame frame;
    coordinator_->SetMainFrame(&frame);
    frame.SetCoordinator(coordinator_.get());
    // A 1 x 1 icon of 32 bits with its image bytes: a directory of one entry, then the image.
    std::string icon("\0\0\1\0\1\0", 6);
    const std::string image(48, '\x7f');
    std::string entry("\1\1\0\0\1\0\x20\0", 8);
    entry += std::string("\x30\0\0\0\x16\0\0\0", 8);
    icon += entry + image;
    ASSERT_TRUE(data_.WriteFile(L"icon-source.ico", icon));
    const std::wstring cached = data_.Join(L"DevIcon.fil");
    const std::string document = CapabilityDocument({"mp3", "", "", "", "", false, "", false});

    mtp_.deviceId = L"0e8d_7102_FIRST";
    mtp_.iconSource = data_.Join(L"icon-source.ico");
    ConnectPlayer(document);
    ASSERT_EQ(CTransferManager::kStateFound, coordinator_->GetLastDeviceState());
    // The shown model is the device id without its trailing "_FIRST" part.
    EXPECT_EQ(L"0e8d_7102", frame.shownModelId);
    // The reported icon size equals the 48 image bytes built above.
    EXPECT_EQ(48u, frame.shownIconSize);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(cached.c_str()));

    // Another player without an icon replaces the first: its own model, no picture, no icon file.
    mtp_.deviceId = L"0e8d_7104_SECOND";
    mtp_.iconSource.clear();
    // The queued find result makes the next check report a replaced player, giving kStateChanged
    // instead of an unplug.
    mtp_.findResults = {CDeviceControllerBase::kDeviceReplaced};
    RunDeviceCheck(*coordinator_);
    ASSERT_EQ(CTransferManager::kStateChanged, coordinator_->GetLastDeviceState());
    EXPECT_EQ(L"0e8d_7104", frame.shownModelId);
    EXPECT_EQ(0u, frame.shownIconSize);
    // A replacing player without an icon removes the cached icon file left by the previous one.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(cached.c_str()));

    mtp_.iconSource = data_.Join(L"icon-source.ico");
    mtp_.findResults = {CDeviceControllerBase::kDeviceReplaced};
    RunDeviceCheck(*coordinator_);
    // The same replacement with an icon source fetches the icon file into the cache again.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(cached.c_str()));
    // Unplugged: the icon file goes too.
    RunDeviceCheck(*coordinator_);
    ASSERT_EQ(CTransferManager::kStateNoPlayer, coordinator_->GetLastDeviceState());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(cached.c_str()));
    // The frame is a local of this test, so it is detached before it goes out of scope.
    coordinator_->SetMainFrame(nullptr);
}
