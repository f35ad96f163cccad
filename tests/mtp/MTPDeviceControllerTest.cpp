/*
 * Exercises the MTP device controller against a simulated portable-device layer. The tests attach
 * scratch folders as players through standin_, drive controller_ through search, write, delete,
 * enumeration, registration and copy calls, and then read the player's objects back with the
 * fixture's helpers (ObjectAt, Children, Data, Text, Properties). Faults armed on standin_ fail or
 * cut a chosen occurrence of an open, write, commit, rename or delete, or pull the cable at a
 * chosen change, so the tests can check what a failed or interrupted write leaves behind. The
 * later tests start new CMTPDeviceController instances on the same data folder. They check that
 * the per-player list of copies a cut replacement left is cleared only at that player's next
 * connection, and only for objects the controller itself wrote.
 */
#include "library/device/LeftoverList.h"
#include "tests/mtp/MtpTestSupport.h"
#include "tests/device/HostileDestinations.h"

#include <oleauto.h>

#include <algorithm>
#include <map>

namespace {

// The result the tests expect whenever the player runs out of room, whether the controller's own
// size check finds it or the player reports it with any of its codes.
const HRESULT kDiskFull = HRESULT_FROM_WIN32(ERROR_DISK_FULL);

// The player is attached first and the simulated classes are unregistered after it. A search then
// finds nothing, and a search that finds nothing leaves the device id empty and the total space at
// zero.
TEST_F(MtpControllerTest, WithoutTheRegisteredClassesNoPlayerIsFound) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(S_OK, standin_.Unregister());
    EXPECT_EQ(0, controller_.FindDevice());
    EXPECT_TRUE(controller_.GetDeviceId().empty());
    EXPECT_EQ(0u, controller_.GetTotalSpace());
}

// The search's return tells what changed, as these steps show. It is 0 with no player and 1 when
// one is first found. It is 4 when the chosen player is still there, 3 when another appears while
// the chosen one stays, and 2 when the chosen one went and another took its place. Losing the last
// player clears the id and the space.
TEST_F(MtpControllerTest, SearchFollowsPlayersAsTheyComeAndGo) {
    EXPECT_EQ(0, controller_.FindDevice());
    AttachPlayer(L"dev1", 5000000);
    EXPECT_EQ(1, controller_.FindDevice());
    EXPECT_EQ(L"dev1", controller_.GetDeviceId());
    EXPECT_EQ(5000000u, controller_.GetTotalSpace());
    EXPECT_EQ(L"Player dev1\\Internal Storage\\", controller_.GetRootPath());
    EXPECT_EQ(L"Simulated player", controller_.GetVolumeLabel());
    EXPECT_EQ(4, controller_.FindDevice());
    AttachPlayer(L"dev2");
    EXPECT_EQ(3, controller_.FindDevice());
    EXPECT_EQ(L"dev1", controller_.GetDeviceId());
    ASSERT_EQ(S_OK, standin_.Detach(L"dev1"));
    EXPECT_EQ(2, controller_.FindDevice());
    EXPECT_EQ(L"dev2", controller_.GetDeviceId());
    ASSERT_EQ(S_OK, standin_.Detach(L"dev2"));
    EXPECT_EQ(0, controller_.FindDevice());
    EXPECT_TRUE(controller_.GetDeviceId().empty());
    EXPECT_EQ(0u, controller_.GetTotalSpace());
}

// A swap between two searches, with no empty search in between, is the replaced case 2. The root
// path follows the new player's name.
TEST_F(MtpControllerTest, PlayerSwappedForAnotherIsReportedAsReplaced) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    ASSERT_EQ(S_OK, standin_.Detach(L"dev1"));
    AttachPlayer(L"dev2");
    EXPECT_EQ(2, controller_.FindDevice());
    EXPECT_EQ(L"dev2", controller_.GetDeviceId());
    EXPECT_EQ(L"Player dev2\\Internal Storage\\", controller_.GetRootPath());
}

// A player is found only when capability_00.xml sits at its storage root in exactly that case. The
// camera has the right file but reports another protocol string, the second has the name in upper
// case, and the third has it one folder down. None of them counts until a real player is attached.
TEST_F(MtpControllerTest, OnlyMtpDevicesWithTheExactCapabilityNameArePlayers) {
    CScratchFolder camera, upperCase, nested;
    camera.WriteFile(L"capability_00.xml", capability_);
    upperCase.WriteFile(L"CAPABILITY_00.XML", capability_);
    nested.WriteFile(L"SYSTEM\\capability_00.xml", capability_);
    ASSERT_EQ(S_OK, standin_.Attach(L"camera", L"Camera", camera.Path(), 1 << 20, L"PTP: 1.0"));
    ASSERT_EQ(S_OK, standin_.Attach(L"upper", L"Upper", upperCase.Path()));
    ASSERT_EQ(S_OK, standin_.Attach(L"nested", L"Nested", nested.Path()));
    EXPECT_EQ(0, controller_.FindDevice());
    AttachPlayer(L"player");
    EXPECT_EQ(1, controller_.FindDevice());
    EXPECT_EQ(L"player", controller_.GetDeviceId());
}

// The player in use, tested when it was opened, is not opened again by a search (a player does one
// call at a time, and may be busy with a write): any open would fail here. Once marked changed, it
// is tested again and reopened.
TEST_F(MtpControllerTest, SetModifiedReopensTheConnectionOnTheNextSearch) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    // Arms a failure of the first open. The search still returns 4 with the space intact, which
    // shows the chosen player was not opened again.
    standin_.ArmFault(kWpdFaultOpen, 1);
    EXPECT_EQ(4, controller_.FindDevice());
    EXPECT_NE(0u, controller_.GetTotalSpace());
    // The test opens it first; a reopen would be the second open.
    standin_.ArmFault(kWpdFaultOpen, 2);
    // Marked changed, the chosen player is tested again. This time the armed second open fails, so
    // the space reads zero.
    controller_.SetModified();
    EXPECT_EQ(4, controller_.FindDevice());
    EXPECT_EQ(0u, controller_.GetTotalSpace());
    // Without a new mark the search does not try again, and the space stays at zero.
    EXPECT_EQ(4, controller_.FindDevice());
    EXPECT_EQ(0u, controller_.GetTotalSpace());
    controller_.SetModified();
    // The second mark reopens with no fault left, and the space comes back.
    EXPECT_EQ(4, controller_.FindDevice());
    EXPECT_NE(0u, controller_.GetTotalSpace());
}

// The capability file reads back only into a buffer that holds all of it, and reports its exact
// byte count.
TEST_F(MtpControllerTest, CapabilityIsReadOnlyWithItsExactSize) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    const DWORD size = controller_.GetCapabilityFileSize();
    ASSERT_EQ(capability_.size(), size);
    std::string buffer(size + 1, '\0');
    // One byte short: the read writes nothing and sets the length to 0, so buffer[0] keeps its
    // '\0'.
    DWORD smaller = size - 1;
    controller_.ReadCapabilityFile(&buffer[0], &smaller);
    EXPECT_EQ(0u, smaller);
    EXPECT_EQ('\0', buffer[0]);
    // Exactly the file's size is enough, and the length returned equals it.
    DWORD exact = size;
    controller_.ReadCapabilityFile(&buffer[0], &exact);
    EXPECT_EQ(size, exact);
    EXPECT_EQ(capability_, buffer.substr(0, size));
    EXPECT_TRUE(controller_.HasCapabilityFile());
}

// Writes one song with every tag filled, checks that each WPD property comes back with its variant
// type, then checks the converted values themselves.
TEST_F(MtpControllerTest, SongReadsBackWithEveryPropertyAtItsType) {
    std::wstring folder = AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    // The existing MUSIC folder becomes the media root that the song's path is written under.
    ASSERT_TRUE(controller_.CreateFolder(L"MUSIC\\"));
    EXPECT_EQ(L"MUSIC\\", controller_.GetMediaRootFolder());
    std::string bytes;
    // 700000 bytes whose value changes with position (i * 7, plus one more every 512 bytes), so
    // bytes that were moved or repeated would not compare equal.
    for (int i = 0; i < 700000; ++i) bytes.push_back(static_cast<char>(i * 7 + (i >> 9)));
    auto song = Song(L"song.mp3", bytes);
    song->title = L"Title";
    song->artist = L"Artist";
    song->genre = L"Genre";
    song->album = L"Album";
    song->albumArtist = L"Album Artist";
    song->yearText = L"1999-05";
    song->trackText = L"7/12";
    song->sampleRate = 44100;
    song->audioBitrate = 192000;
    song->channelCount = 2;
    song->duration = 1234567;
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\Artist\\song.mp3", song.get()));

    std::wstring id = ObjectAt(L"MUSIC\\Artist\\song.mp3");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(bytes, Data(id));
    CScopedComPtr<IPortableDeviceValues> values = Properties(id);
    struct Expected {
        PROPERTYKEY key;
        VARTYPE type;
    };
    // Of the numbers only the channel count is a float (R4). The track, sample rate and bitrate
    // are I4, and the duration and size are UI8. The release date and both object dates are DATE
    // values.
    const Expected types[] = {
        {WPD_MEDIA_TITLE, VT_LPWSTR},      {WPD_MEDIA_ARTIST, VT_LPWSTR},        {WPD_MEDIA_GENRE, VT_LPWSTR},
        {WPD_MUSIC_ALBUM, VT_LPWSTR},      {WPD_MEDIA_ALBUM_ARTIST, VT_LPWSTR},  {WPD_MEDIA_RELEASE_DATE, VT_DATE},
        {WPD_MUSIC_TRACK, VT_I4},          {WPD_MEDIA_SAMPLE_RATE, VT_I4},       {WPD_AUDIO_BITRATE, VT_I4},
        {WPD_AUDIO_CHANNEL_COUNT, VT_R4},  {WPD_MEDIA_DURATION, VT_UI8},         {WPD_OBJECT_SIZE, VT_UI8},
        {WPD_OBJECT_FORMAT, VT_CLSID},     {WPD_OBJECT_CONTENT_TYPE, VT_CLSID},  {WPD_OBJECT_DATE_CREATED, VT_DATE},
        {WPD_OBJECT_DATE_MODIFIED, VT_DATE},
    };
    for (const Expected& expected : types) {
        PROPVARIANT value;
        PropVariantInit(&value);
        // The pid streamed with a failure names which property is missing or has the wrong type.
        EXPECT_EQ(S_OK, values->GetValue(expected.key, &value)) << expected.key.pid;
        EXPECT_EQ(expected.type, value.vt) << expected.key.pid;
        PropVariantClear(&value);
    }
    // The object name comes from the title, while the original file name keeps the name the song
    // was written with.
    EXPECT_EQ(L"Title", Text(id, WPD_OBJECT_NAME));
    EXPECT_EQ(L"song.mp3", Text(id, WPD_OBJECT_ORIGINAL_FILE_NAME));
    EXPECT_EQ(L"Album Artist", Text(id, WPD_MEDIA_ALBUM_ARTIST));
    // The track text "7/12" yields 7: the total after the slash is dropped.
    LONG track = 0, rate = 0;
    values->GetSignedIntegerValue(WPD_MUSIC_TRACK, &track);
    values->GetSignedIntegerValue(WPD_MEDIA_SAMPLE_RATE, &rate);
    EXPECT_EQ(7, track);
    EXPECT_EQ(44100, rate);
    FLOAT channels = 0;
    values->GetFloatValue(WPD_AUDIO_CHANNEL_COUNT, &channels);
    EXPECT_EQ(2.0f, channels);
    GUID format = GUID_NULL, type = GUID_NULL;
    values->GetGuidValue(WPD_OBJECT_FORMAT, &format);
    values->GetGuidValue(WPD_OBJECT_CONTENT_TYPE, &type);
    EXPECT_TRUE(IsEqualGUID(WPD_OBJECT_FORMAT_MP3, format));
    EXPECT_TRUE(IsEqualGUID(WPD_CONTENT_TYPE_AUDIO, type));
    // The year text "1999-05" gives the year only. The date is January 1 1999 at midnight, and the
    // month part is ignored.
    PROPVARIANT date;
    PropVariantInit(&date);
    values->GetValue(WPD_MEDIA_RELEASE_DATE, &date);
    SYSTEMTIME released = {};
    VariantTimeToSystemTime(date.date, &released);
    EXPECT_EQ(1999, released.wYear);
    EXPECT_EQ(1, released.wMonth);
    EXPECT_EQ(1, released.wDay);
    EXPECT_EQ(0, released.wHour);
    // The new folder went below the existing one.
    EXPECT_EQ(1u, Children(ObjectAt(L"MUSIC")).size());
}

// Each case writes a song with only its year and track text set. The date property exists only for
// "2003"; "A1999", "1800" and an empty year leave it out. The track property is always present: 0
// for empty or "x7" text, and the leading number for "12" and "03 of 9".
TEST_F(MtpControllerTest, YearTrackAndTitleFallbacks) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    struct Case {
        const wchar_t* year;
        const wchar_t* track;
        bool dated;
        LONG expectedTrack;
    };
    const Case cases[] = {
        {L"2003", L"", true, 0},
        {L"A1999", L"x7", false, 0},
        {L"1800", L"12", false, 12},
        {L"", L"03 of 9", false, 3},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::wstring name = L"file" + std::to_wstring(n++) + L".mp3";
        auto song = Song(name, "data");
        song->yearText = c.year;
        song->trackText = c.track;
        // Each case gets its own file name, so no write replaces an earlier case's song.
        ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\" + name, song.get()));
        std::wstring id = ObjectAt(L"MUSIC\\" + name);
        CScopedComPtr<IPortableDeviceValues> values = Properties(id);
        PROPVARIANT date;
        PropVariantInit(&date);
        EXPECT_EQ(c.dated, SUCCEEDED(values->GetValue(WPD_MEDIA_RELEASE_DATE, &date))) << c.year;
        PropVariantClear(&date);
        LONG track = -1;
        EXPECT_EQ(S_OK, values->GetSignedIntegerValue(WPD_MUSIC_TRACK, &track));
        EXPECT_EQ(c.expectedTrack, track) << c.track;
        // With no title the object name is the file name without .mp3. n was already incremented
        // when the name was built, hence n - 1.
        EXPECT_EQ(L"file" + std::to_wstring(n - 1), Text(id, WPD_OBJECT_NAME));
    }
}

// A video whose file type has no MTP format is refused with E_FAIL before anything is sent. No
// object appears and the listener gets no progress call.
TEST_F(MtpControllerTest, VideoWithoutMtpFormatIsRefusedBeforeAnyData) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    auto video = Song(L"clip.avi", "video");
    video->kind = CTNContent::kVideo;
    video->fileType = 7;
    EXPECT_EQ(E_FAIL, controller_.WriteContent(L"VIDEO\\clip.avi", video.get()));
    EXPECT_TRUE(ObjectAt(L"VIDEO\\clip.avi").empty());
    EXPECT_EQ(0, listener_.progressCalls);
}

// Three songs of one playlist are written, in two rounds. The playlist appears only once its last
// member is written, lists the members in write order, and the second round replaces it in place
// of adding another.
TEST_F(MtpControllerTest, ThreeSongPlaylistListsItsMembersInWriteOrderAndIsReplaced) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    // The test expects PrepareFolder to report false on the fresh player, before any playlist has
    // been written.
    EXPECT_FALSE(controller_.PrepareFolder(L"Playlists"));
    for (int round = 0; round < 2; ++round) {
        std::vector<std::wstring> written;
        for (int i = 0; i < 3; ++i) {
            std::wstring name = L"r" + std::to_wstring(round) + L"s" + std::to_wstring(i) + L".mp3";
            auto song = Song(name, "song");
            song->playlistKey = L"key";
            song->playlistName = L"Road: Mix";
            // playlistMemberCount 3 tells the controller how many members to wait for, and
            // playlistMemberIndex gives each one's place.
            song->playlistMemberCount = 3;
            song->playlistMemberIndex = i;
            ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\" + name, song.get()));
            written.push_back(ObjectAt(L"MUSIC\\" + name));
            // In the first round the playlist must not exist until all three members are written.
            // In the second round the first round's playlist is still present, so the check is
            // skipped.
            if (round == 0 && i < 2) {
                EXPECT_TRUE(ObjectAt(L"Playlists\\Road_ Mix.pla").empty());
            }
        }
        // The colon in "Road: Mix" is not kept. The playlist is stored as "Road_ Mix.pla" and
        // named "Road_ Mix".
        std::wstring playlist = ObjectAt(L"Playlists\\Road_ Mix.pla");
        ASSERT_FALSE(playlist.empty());
        // Still one child after the second round: the rewritten playlist replaced the first rather
        // than joining it.
        EXPECT_EQ(1u, Children(ObjectAt(L"Playlists")).size());
        EXPECT_EQ(L"Road_ Mix", Text(playlist, WPD_OBJECT_NAME));
        CScopedComPtr<IPortableDeviceValues> values = Properties(playlist);
        CScopedComPtr<IPortableDevicePropVariantCollection> references;
        ASSERT_EQ(S_OK, values->GetIPortableDevicePropVariantCollectionValue(WPD_OBJECT_REFERENCES, references.Receive()));
        DWORD count = 0;
        references->GetCount(&count);
        ASSERT_EQ(3u, count);
        // References keep write order, s0, s1, s2, matching the ids gathered in written.
        for (DWORD i = 0; i < count; ++i) {
            PROPVARIANT member;
            PropVariantInit(&member);
            references->GetAt(i, &member);
            EXPECT_EQ(written[i], member.pwszVal);
            PropVariantClear(&member);
        }
        // Called between rounds, so the second round's playlist is built from that round's three
        // writes.
        controller_.ClearPending();
    }
}

// A stop raised during a replace returns 1. The old object stays alone under its name with its old
// data until writes are allowed again.
TEST_F(MtpControllerTest, StoppedUploadLeavesNoObjectAndTheOldOneIntact) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    auto original = Song(L"song.mp3", "old contents");
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\song.mp3", original.get()));
    std::wstring oldId = ObjectAt(L"MUSIC\\song.mp3");

    auto replacement = Song(L"new.mp3", std::string(600000, 'n'));
    replacement->replaceExisting = 1;
    listener_.onProgress = [&](uint32_t written, uint32_t) {
        // Clearing the transfer flag once bytes have started to flow stops the upload part way
        // through.
        if (written > 0) controller_.SetTransferring(false);
    };
    EXPECT_EQ(1, controller_.WriteContent(L"MUSIC\\song.mp3", replacement.get()));
    std::vector<std::wstring> left = Children(ObjectAt(L"MUSIC"));
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ(oldId, left[0]);
    EXPECT_EQ(L"song.mp3", Text(oldId, WPD_OBJECT_ORIGINAL_FILE_NAME));
    EXPECT_EQ("old contents", Data(oldId));

    // The stop holds until the owner allows writes again.
    listener_.onProgress = nullptr;
    // The callback is gone but the flag is still false, so the write stops again. Only
    // SetTransferring(true) lets it through.
    EXPECT_EQ(1, controller_.WriteContent(L"MUSIC\\song.mp3", replacement.get()));
    controller_.SetTransferring(true);
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\song.mp3", replacement.get()));
    left = Children(ObjectAt(L"MUSIC"));
    ASSERT_EQ(1u, left.size());
    // The finished replace leaves a new object id in place of the old one, with all 600000 bytes.
    EXPECT_NE(oldId, left[0]);
    EXPECT_EQ(std::string(600000, 'n'), Data(left[0]));
}

// Commit, write and disk-full failures each return their own error and leave only the first song.
// That includes two failures on a replace of it.
TEST_F(MtpControllerTest, FailedUploadsReportAndLeaveNothingHalfWritten) {
    AttachPlayer(L"dev1", 1000000);
    ASSERT_EQ(1, controller_.FindDevice());
    const uint64_t freeBefore = controller_.GetFreeSpace();
    auto original = Song(L"keep.mp3", "keep");
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\keep.mp3", original.get()));
    std::wstring keptId = ObjectAt(L"MUSIC\\keep.mp3");

    auto song = Song(L"keep2.mp3", std::string(300000, 'x'));
    song->replaceExisting = 1;
    // A failing commit, then a failing write, each report the error the player gave, not a generic
    // one.
    standin_.ArmFault(kWpdFaultCommit, 1, E_FAIL);
    EXPECT_EQ(E_FAIL, controller_.WriteContent(L"MUSIC\\keep.mp3", song.get()));
    standin_.ArmFault(kWpdFaultWrite, 1, E_UNEXPECTED);
    EXPECT_EQ(E_UNEXPECTED, controller_.WriteContent(L"MUSIC\\keep.mp3", song.get()));
    auto huge = Song(L"huge.mp3", std::string(2000000, 'h'));
    // The 2000000 bytes exceed the 1000000-byte storage, so the write reports disk full without
    // any armed fault.
    EXPECT_EQ(kDiskFull, controller_.WriteContent(L"MUSIC\\huge.mp3", huge.get()));
    // A player that says full on its own is reported the same way, for a new name too.
    standin_.ArmFault(kWpdFaultDiskFull, 1);
    EXPECT_EQ(kDiskFull, controller_.WriteContent(L"MUSIC\\other.mp3", song.get()));

    std::vector<std::wstring> left = Children(ObjectAt(L"MUSIC"));
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ(keptId, left[0]);
    EXPECT_EQ(L"keep.mp3", Text(keptId, WPD_OBJECT_ORIGINAL_FILE_NAME));
    // 0 disarms the fault before free space is read. The only data that remains is the 4 bytes of
    // "keep", so free space is freeBefore - 4.
    standin_.ArmFault(kWpdFaultDiskFull, 0);
    EXPECT_EQ(freeBefore - 4, controller_.GetFreeSpace());
}

// Folders an earlier write made or used can vanish, whether another program deleted them or the
// controller itself did. The next write to the same path then makes them again instead of writing
// into ids that no longer exist.
TEST_F(MtpControllerTest, WritesFollowFoldersRemovedSinceTheLastWrite) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    auto first = Song(L"a.mp3", "first");
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\Artist\\a.mp3", first.get()));
    const std::wstring oldMusic = ObjectAt(L"MUSIC");
    ASSERT_EQ(S_OK, DeleteElsewhere(oldMusic));

    // The folders the earlier write went to are gone: the next write makes them again.
    auto second = Song(L"b.mp3", "second");
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\Artist\\b.mp3", second.get()));
    const std::wstring newMusic = ObjectAt(L"MUSIC");
    // MUSIC came back with a new id, and the first song went with the deleted folder.
    EXPECT_NE(oldMusic, newMusic);
    EXPECT_EQ("second", Data(ObjectAt(L"MUSIC\\Artist\\b.mp3")));
    EXPECT_EQ(L"", ObjectAt(L"MUSIC\\Artist\\a.mp3"));

    // The new MUSIC holds only the remade Artist folder.
    EXPECT_EQ(1u, Children(newMusic).size());

    // So do folders the controller deleted itself.
    const std::wstring artist = ObjectAt(L"MUSIC\\Artist");
    // The song goes first because a folder delete is not recursive (see the folder tree test).
    ASSERT_TRUE(controller_.DeleteContent(ObjectAt(L"MUSIC\\Artist\\b.mp3")));
    ASSERT_TRUE(controller_.DeleteContent(artist));
    auto third = Song(L"c.mp3", "third");
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\Artist\\c.mp3", third.get()));
    EXPECT_NE(artist, ObjectAt(L"MUSIC\\Artist"));
    EXPECT_EQ("third", Data(ObjectAt(L"MUSIC\\Artist\\c.mp3")));
}

// Free space starts at the total minus the capability file. It falls by exactly the 1000 bytes
// written and returns when they are deleted. An empty id deletes nothing and answers false.
TEST_F(MtpControllerTest, FreeSpaceFollowsWritesAndDeletes) {
    AttachPlayer(L"dev1", 1000000);
    ASSERT_EQ(1, controller_.FindDevice());
    const uint64_t start = controller_.GetFreeSpace();
    EXPECT_EQ(1000000u - capability_.size(), start);
    auto song = Song(L"a.mp3", std::string(1000, 'a'));
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\a.mp3", song.get()));
    EXPECT_EQ(start - 1000, controller_.GetFreeSpace());
    EXPECT_TRUE(controller_.DeleteContent(ObjectAt(L"MUSIC\\a.mp3")));
    EXPECT_EQ(start, controller_.GetFreeSpace());
    EXPECT_EQ(1000000u, controller_.GetTotalSpace());
    EXPECT_FALSE(controller_.DeleteContent(L""));
}

// Builds the folder tree before and after writing three songs, checks its node count and order,
// then deletes through the tree's paths.
TEST_F(MtpControllerTest, FolderTreeCountsEveryNodeAndDeletionFollows) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    int count = -1;
    // With no media folder the tree is null, yet the listener is still told once, with null.
    EXPECT_EQ(nullptr, controller_.BuildFolderTree(0, &count, true));
    EXPECT_EQ(1, listener_.trees);
    EXPECT_EQ(nullptr, listener_.lastTree);
    ASSERT_TRUE(controller_.CreateFolder(L"MUSIC\\"));
    // CheckFolder1 answers true for the empty MUSIC folder and false once songs are in it.
    EXPECT_TRUE(controller_.CheckFolder1());
    // Two songs go into A and one directly into MUSIC, each 5 bytes.
    for (const wchar_t* path : {L"MUSIC\\A\\x.mp3", L"MUSIC\\A\\y.mp3", L"MUSIC\\z.mp3"}) {
        auto song = Song(L"s.mp3", "12345");
        song->relativePath = path;
        ASSERT_EQ(S_OK, controller_.WriteContent(path, song.get()));
    }
    EXPECT_FALSE(controller_.CheckFolder1());
    controller_.BeginTreeOperation();
    // The build runs inside a Begin/EndTreeOperation pair. The count is 5: MUSIC, A, x.mp3, y.mp3
    // and z.mp3, the root included.
    std::unique_ptr<CQBTreeNode> tree(controller_.BuildFolderTree(0, &count, true));
    controller_.EndTreeOperation();
    ASSERT_NE(nullptr, tree);
    EXPECT_EQ(5, count);
    EXPECT_EQ(tree.get(), listener_.lastTree);
    EXPECT_EQ(L"MUSIC", tree->GetName());
    // MUSIC has two children, A and z.mp3, with folder A listed first.
    ASSERT_EQ(2u, tree->GetChildCount());
    CQBTreeNode* folderA = tree->GetChildren()[0];
    EXPECT_FALSE(folderA->IsFile());
    ASSERT_EQ(2u, folderA->GetChildCount());
    EXPECT_EQ(5u, folderA->GetChildren()[0]->GetSize());

    EXPECT_FALSE(controller_.DeleteContent(folderA->GetPath()));  // not empty: no recursion
    // Emptying A first lets the folder delete succeed, and z.mp3 beside it stays.
    for (CQBTreeNode* file : folderA->GetChildren()) EXPECT_TRUE(controller_.DeleteContent(file->GetPath()));
    EXPECT_TRUE(controller_.DeleteContent(folderA->GetPath()));
    EXPECT_TRUE(ObjectAt(L"MUSIC\\A").empty());
    EXPECT_FALSE(ObjectAt(L"MUSIC\\z.mp3").empty());
}

// A player that answers done to a delete and keeps the object: the delete dialog is told the
// delete failed, for a file, an emptied folder and a folder directly under the storage, and a
// later delete that takes it is done.
TEST_F(MtpControllerTest, ADeleteThePlayerAnswersDoneButKeepsIsAFailure) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    auto song = Song(L"a.mp3", "song");
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\Album\\a.mp3", song.get()));
    auto other = Song(L"b.mp3", "other");
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\Album\\b.mp3", other.get()));
    // With b deleted, Album holds only a. Each step of the loop then deletes the last item of its
    // folder: the file, then Album, then MUSIC at the storage root.
    ASSERT_TRUE(controller_.DeleteContent(ObjectAt(L"MUSIC\\Album\\b.mp3")));
    for (const wchar_t* path : {L"MUSIC\\Album\\a.mp3", L"MUSIC\\Album", L"MUSIC"}) {
        SCOPED_TRACE(testing::Message() << path);
        const std::wstring id = ObjectAt(path);
        ASSERT_FALSE(id.empty());
        // Armed for one delete, the player answers success but keeps the object, and the
        // controller must answer false.
        standin_.ArmFault(kWpdFaultDeleteKept, 1);
        EXPECT_FALSE(controller_.DeleteContent(id));
        standin_.ArmFault(kWpdFaultDeleteKept, 0);
        // The failed delete left the object where it was, and the unarmed delete that follows
        // removes it.
        EXPECT_EQ(id, ObjectAt(path)) << "the player still shows it";
        EXPECT_TRUE(controller_.DeleteContent(id));
        EXPECT_TRUE(ObjectAt(path).empty());
    }
}

// Writing a playlist again over an older one the player keeps leaves that one as the only playlist
// of its name, at every write, rather than one more each time.
TEST_F(MtpControllerTest, AnOlderPlaylistThePlayerKeepsStaysTheOnlyOneOfItsName) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    std::wstring first;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "write " << round);
        const std::wstring name = L"s" + std::to_wstring(round) + L".mp3";
        auto song = Song(name, "song");
        song->playlistKey = L"key";
        song->playlistName = L"Road";
        song->playlistMemberCount = 1;
        // From the second write on, the player keeps the old playlist when asked to delete it. The
        // write still returns S_OK.
        if (round > 0) standin_.ArmFault(kWpdFaultDeleteKept, 1);
        ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\" + name, song.get()));
        standin_.ArmFault(kWpdFaultDeleteKept, 0);
        controller_.ClearPending();
        const std::wstring playlist = ObjectAt(L"Playlists\\Road.pla");
        ASSERT_FALSE(playlist.empty());
        if (round == 0) first = playlist;
        // The first round's id every time, and one child in the folder: no second playlist of the
        // same name appears.
        EXPECT_EQ(first, playlist);
        EXPECT_EQ(1u, Children(ObjectAt(L"Playlists")).size());
    }
}

// Object lookups match names exactly, without a leading backslash, while the media-folder setters
// accept the device folders in any case.
TEST_F(MtpControllerTest, NameLookupsAreExactExceptForTheDeviceFolders) {
    std::wstring folder = AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    ASSERT_TRUE(controller_.CreateFolder(L"Music\\"));
    // A second create in another case adds nothing. MUSIC is not found afterwards, and the media
    // root keeps the first spelling.
    ASSERT_TRUE(controller_.CreateFolder(L"MUSIC\\"));
    EXPECT_EQ(L"Music\\", controller_.GetMediaRootFolder());
    EXPECT_FALSE(ObjectAt(L"Music").empty());
    EXPECT_TRUE(ObjectAt(L"MUSIC").empty());
    EXPECT_TRUE(ObjectAt(L"\\Music").empty());
    // The capability file is found only under its lower-case name.
    EXPECT_TRUE(ObjectAt(L"CAPABILITY_00.XML").empty());
    // No VIDEO folder exists, so that setter fails, while "music\\" matches Music despite the
    // case.
    EXPECT_FALSE(controller_.SetKind1Folder(L"VIDEO\\"));
    EXPECT_TRUE(controller_.SetKind2Folder(L"music\\"));
}

// The enumeration fills the listener's array. Index 0 holds the 300 bytes of music, 1 holds 0, 4
// the one playlist, 5 the free space and 6 the 1000000-byte total.
TEST_F(MtpControllerTest, EnumerationReportsFolderSizesAndPlaylistCount) {
    AttachPlayer(L"dev1", 1000000);
    ASSERT_EQ(1, controller_.FindDevice());
    ASSERT_TRUE(controller_.CreateFolder(L"MUSIC\\"));
    auto song = Song(L"a.mp3", std::string(300, 'a'));
    song->playlistKey = L"k";
    song->playlistName = L"One";
    song->playlistMemberCount = 1;
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\Sub\\a.mp3", song.get()));
    // Outside a Begin/EndEnumeration pair the call reports nothing to the listener.
    controller_.EnumerateContents(false);
    EXPECT_EQ(0, listener_.enumerations);
    controller_.BeginEnumeration();
    controller_.EnumerateContents(false);
    controller_.EndEnumeration();
    ASSERT_EQ(1, listener_.enumerations);
    EXPECT_EQ(300u, listener_.enumerated[0]);
    EXPECT_EQ(0u, listener_.enumerated[1]);
    EXPECT_EQ(1u, listener_.enumerated[4]);
    EXPECT_EQ(controller_.GetFreeSpace(), listener_.enumerated[5]);
    EXPECT_EQ(1000000u, listener_.enumerated[6]);
}

// Registering writes a hidden marker at the storage root and creates the car-audio folder with HVC
// and HVM below it, with no progress reports. Toggling again removes the marker and the whole
// folder.
TEST_F(MtpControllerTest, RegistrationToggledTwiceLeavesNoMarkerAndNoCarAudioFolder) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    CScratchFolder local;
    controller_.SetLocalDataFolder(local.Path());
    bool registered = false;
    ASSERT_EQ(S_OK, controller_.ToggleRegistration(&registered));
    EXPECT_TRUE(registered);
    std::wstring marker = ObjectAt(L"Carvell.dat");
    ASSERT_FALSE(marker.empty());
    PROPVARIANT hidden;
    PropVariantInit(&hidden);
    Properties(marker)->GetValue(WPD_OBJECT_ISHIDDEN, &hidden);
    // The hidden flag is stored as a VT_BOOL property.
    EXPECT_EQ(VT_BOOL, hidden.vt);
    EXPECT_FALSE(ObjectAt(L"Tavrel_Automotive\\HVC").empty());
    EXPECT_FALSE(ObjectAt(L"Tavrel_Automotive\\HVM").empty());
    EXPECT_EQ(0, listener_.progressCalls);

    ASSERT_EQ(S_OK, controller_.ToggleRegistration(&registered));
    EXPECT_FALSE(registered);
    EXPECT_TRUE(ObjectAt(L"Carvell.dat").empty());
    EXPECT_TRUE(ObjectAt(L"Tavrel_Automotive").empty());
}

// A player that answers the marker's delete with done and keeps it is still a car-audio unit.
TEST_F(MtpControllerTest, AMarkerThePlayerKeepsLeavesItRegistered) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    CScratchFolder local;
    controller_.SetLocalDataFolder(local.Path());
    bool registered = false;
    ASSERT_EQ(S_OK, controller_.ToggleRegistration(&registered));
    ASSERT_TRUE(registered);

    // The marker's delete is answered as done but the object stays, so the toggle fails and the
    // flag stays true.
    standin_.ArmFault(kWpdFaultDeleteKept, 1);
    EXPECT_TRUE(FAILED(controller_.ToggleRegistration(&registered)));
    standin_.ArmFault(kWpdFaultDeleteKept, 0);
    EXPECT_TRUE(registered);
    EXPECT_FALSE(ObjectAt(L"Carvell.dat").empty());
    EXPECT_FALSE(ObjectAt(L"Tavrel_Automotive\\HVC").empty());

    // Once deletes work again, the next toggle unregisters and removes both the marker and the
    // folder.
    ASSERT_EQ(S_OK, controller_.ToggleRegistration(&registered));
    EXPECT_FALSE(registered);
    EXPECT_TRUE(ObjectAt(L"Carvell.dat").empty());
    EXPECT_TRUE(ObjectAt(L"Tavrel_Automotive").empty());
}

// Copying the car-audio tree to the local data folder takes the channel file from HVC and the mood
// file from HVM, but not notes.txt.
TEST_F(MtpControllerTest, CarAudioFilesCopyToTheLocalDataFolder) {
    std::wstring folder = AttachPlayer(L"dev1");
    CScratchFolder playerFiles;
    std::wstring player = players_.back()->Path();
    players_.back()->WriteFile(L"Tavrel_Automotive\\HVC\\CID001.ZEP", "channel");
    players_.back()->WriteFile(L"Tavrel_Automotive\\HVC\\notes.txt", "other");
    players_.back()->WriteFile(L"Tavrel_Automotive\\HVM\\MOOD03.dat", "mood");
    standin_.Reset();
    ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player", player));
    ASSERT_EQ(1, controller_.FindDevice());
    CScratchFolder local;
    controller_.SetLocalDataFolder(local.Path());
    // The hidden car-audio folder is prepared on the player before the copy runs.
    ASSERT_TRUE(controller_.CreateHiddenFolder(L"Tavrel_Automotive\\"));
    controller_.CopyFolderTree();
    std::string channel, mood;
    EXPECT_TRUE(ReadWholeFile(local.Join(L"Tavrel_Automotive\\HVC\\CID001.ZEP"), &channel));
    EXPECT_TRUE(ReadWholeFile(local.Join(L"Tavrel_Automotive\\HVM\\MOOD03.dat"), &mood));
    EXPECT_EQ("channel", channel);
    EXPECT_EQ("mood", mood);
    EXPECT_FALSE(PathExists(local.Path() + L"\\Tavrel_Automotive\\HVC\\notes.txt"));
}

// The mood cache rebuild skips names that another program gave: one that climbs with .., a device
// name such as NUL, and a folder named ... Only plain.mp3 reaches HVX_Cache, and nothing lands
// outside the data folder.
TEST_F(MtpControllerTest, MoodCacheRebuildSkipsPlayerNamesThatClimbOut) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    ASSERT_TRUE(controller_.CreateFolder(L"MUSIC\\"));
    for (const wchar_t* name : {L"plain.mp3", L"climb.mp3", L"device.mp3"}) {
        auto song = Song(name, "song");
        ASSERT_EQ(S_OK, controller_.WriteContent(std::wstring(L"MUSIC\\Album\\") + name, song.get()));
    }
    auto folderSong = Song(L"inside.mp3", "below a climbing folder");
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\Up\\inside.mp3", folderSong.get()));
    // Another program gives the objects names no file system would hold.
    ASSERT_EQ(S_OK, RenameElsewhere(ObjectAt(L"MUSIC\\Album\\climb.mp3"), L"..\\..\\..\\..\\escaped.mp3"));
    ASSERT_EQ(S_OK, RenameElsewhere(ObjectAt(L"MUSIC\\Album\\device.mp3"), L"NUL.mp3"));
    ASSERT_EQ(S_OK, RenameElsewhere(ObjectAt(L"MUSIC\\Up"), L".."));

    controller_.BeginTreeOperation();
    std::unique_ptr<CQBTreeNode> tree(controller_.BuildFolderTree(0, nullptr, false));
    controller_.EndTreeOperation();
    ASSERT_NE(nullptr, tree);

    CScratchFolder outer;
    // The data folder sits two levels inside outer, so a name that climbed out of the cache would
    // land in one of the places checked below.
    const std::wstring local = outer.Join(L"data\\user");
    controller_.SetLocalDataFolder(local);
    controller_.ResetCancel();
    // The rebuild still returns true although three names were skipped.
    ASSERT_TRUE(controller_.RebuildMoodCache(tree.get()));

    std::string copied;
    EXPECT_TRUE(ReadWholeFile(local + L"\\HVX_Cache\\MUSIC\\Album\\plain.mp3", &copied));
    EXPECT_EQ("song", copied);
    EXPECT_EQ(1, listener_.moodSteps) << "only the plain name is copied";
    for (const wchar_t* outside : {L"escaped.mp3", L"data\\escaped.mp3", L"data\\user\\escaped.mp3",
                                   L"data\\user\\HVX_Cache\\escaped.mp3", L"data\\user\\HVX_Cache\\inside.mp3",
                                   L"data\\user\\inside.mp3"}) {
        EXPECT_FALSE(PathExists(outer.Join(outside))) << testing::PrintToString(std::wstring(outside));
    }
    // Only data may sit at the top of outer: a file that climbed out would show up here under
    // another name.
    WIN32_FIND_DATAW entry = {};
    HANDLE find = FindFirstFileW((outer.Path() + L"\\*").c_str(), &entry);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    std::vector<std::wstring> top;
    do {
        if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0) top.push_back(entry.cFileName);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    EXPECT_EQ(std::vector<std::wstring>{L"data"}, top);
}

// Every destination from HostileDestinations is refused with E_INVALIDARG in both write modes. The
// tree below the storage, names and data, stays as it was listed before.
TEST_F(MtpControllerTest, HostileDestinationsAreRefusedAndNothingOnThePlayerChanges) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    auto existing = Song(L"song.mp3", "previous");
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\song.mp3", existing.get()));
    const int progressBefore = listener_.progressCalls;
    // The first child of the device object is the storage the walk starts from.
    const std::wstring storage = Children(WPD_DEVICE_OBJECT_ID).at(0);
    // Every object below the storage with its name and data.
    auto listing = [&] {
        std::vector<std::wstring> names;
        std::vector<std::wstring> pending{storage};
        while (!pending.empty()) {
            const std::wstring id = pending.back();
            pending.pop_back();
            for (const std::wstring& child : Children(id)) {
                const std::string data = Data(child);
                names.push_back(Text(child, WPD_OBJECT_ORIGINAL_FILE_NAME) + L"=" +
                                std::wstring(data.begin(), data.end()));
                pending.push_back(child);
            }
        }
        return names;
    };
    const std::vector<std::wstring> before = listing();
    for (const std::wstring& destination : HostileDestinations()) {
        SCOPED_TRACE(testing::PrintToString(destination));
        for (bool replace : {false, true}) {
            auto song = Song(L"hostile.mp3", "abc");
            song->replaceExisting = replace ? 1 : 0;
            EXPECT_EQ(E_INVALIDARG, controller_.WriteContent(destination, song.get()));
        }
        EXPECT_EQ(before, listing());
    }
    // Every refusal came before any data was sent, so the progress count is unchanged.
    EXPECT_EQ(progressBefore, listener_.progressCalls);
}

// A playlist named like the reserved device name CON is stored as _CON.pla instead.
TEST_F(MtpControllerTest, PlaylistsNamedLikeDevicesGetAPlainName) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    auto song = Song(L"a.mp3", "song");
    song->playlistKey = L"key";
    song->playlistName = L"CON";
    song->playlistMemberCount = 1;
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\a.mp3", song.get()));
    EXPECT_TRUE(ObjectAt(L"Playlists\\CON.pla").empty());
    EXPECT_FALSE(ObjectAt(L"Playlists\\_CON.pla").empty());
}

TEST_F(MtpControllerTest, AStopBeforeTheWriteStartsHoldsUntilWritesAreAllowedAgain) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    auto existing = Song(L"song.mp3", "previous");
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\song.mp3", existing.get()));
    const std::wstring existingId = ObjectAt(L"MUSIC\\song.mp3");
    const int progressBefore = listener_.progressCalls;

    // The owner's cancel came after it decided to write and before the controller was called.
    controller_.SetTransferring(false);
    // Four writes: plain, replace, an empty replace, and one into folders that do not exist yet.
    // Each returns kWriteStopped while the flag is false.
    struct Case {
        const wchar_t* destination;
        bool replace;
        const char* bytes;
    };
    for (const Case& c : {Case{L"MUSIC\\song.mp3", false, "new"}, Case{L"MUSIC\\song.mp3", true, "new"},
                          Case{L"MUSIC\\song.mp3", true, ""}, Case{L"NEW\\Deep\\song.mp3", false, "new"}}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.destination)));
        auto song = Song(L"new.mp3", c.bytes);
        song->replaceExisting = c.replace ? 1 : 0;
        EXPECT_EQ(CDeviceControllerBase::kWriteStopped, controller_.WriteContent(c.destination, song.get()));
    }
    EXPECT_EQ(L"", ObjectAt(L"NEW")) << "the folder walk made nothing";
    EXPECT_EQ(std::vector<std::wstring>{existingId}, Children(ObjectAt(L"MUSIC")));
    EXPECT_EQ("previous", Data(existingId));
    EXPECT_EQ(L"song.mp3", Text(existingId, WPD_OBJECT_ORIGINAL_FILE_NAME));
    EXPECT_EQ(progressBefore, listener_.progressCalls);

    // Allowed again, the same kind of path writes and makes NEW and Deep.
    controller_.SetTransferring(true);
    auto next = Song(L"next.mp3", "next");
    ASSERT_EQ(S_OK, controller_.WriteContent(L"NEW\\Deep\\next.mp3", next.get()));
    EXPECT_EQ("next", Data(ObjectAt(L"NEW\\Deep\\next.mp3")));
}

// STG_E_MEDIUMFULL, ERROR_HANDLE_DISK_FULL and ERROR_DISK_FULL from a player all come back as
// kDiskFull, with no object left under the name.
TEST_F(MtpControllerTest, EveryWayAPlayerSaysFullBecomesDiskFull) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    for (HRESULT full : {STG_E_MEDIUMFULL, HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL), kDiskFull}) {
        SCOPED_TRACE(full);
        auto song = Song(L"song.mp3", std::string(300000, 's'));
        // The second write occurrence fails, after the first part of the 300000 bytes has gone.
        standin_.ArmFault(kWpdFaultWrite, 2, full);
        EXPECT_EQ(kDiskFull, controller_.WriteContent(L"MUSIC\\song.mp3", song.get()));
        EXPECT_EQ(L"", ObjectAt(L"MUSIC\\song.mp3"));
    }
}

// A replace aimed at a path that is a folder is refused with E_FAIL. The folder keeps its name and
// contents, and nothing joins it in MUSIC.
TEST_F(MtpControllerTest, AFolderNamedLikeTheTargetIsNeverRenamedAside) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    auto inside = Song(L"a.mp3", "a");
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\Album\\a.mp3", inside.get()));
    const std::wstring album = ObjectAt(L"MUSIC\\Album");
    auto song = Song(L"new.mp3", "new");
    song->replaceExisting = 1;
    song->relativePath.clear();
    EXPECT_EQ(E_FAIL, controller_.WriteContent(L"MUSIC\\Album", song.get()));
    EXPECT_EQ(L"Album", Text(album, WPD_OBJECT_ORIGINAL_FILE_NAME));
    EXPECT_EQ("a", Data(ObjectAt(L"MUSIC\\Album\\a.mp3")));
    EXPECT_EQ(std::vector<std::wstring>{album}, Children(ObjectAt(L"MUSIC")));
}

// After the folders the last write used are renamed by another program, writes to the old path
// make those folders again rather than going into the renamed ones.
TEST_F(MtpControllerTest, WritesDoNotFollowFoldersRenamedSinceTheLastWrite) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    auto first = Song(L"a.mp3", "first");
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\Artist\\a.mp3", first.get()));
    const std::wstring artist = ObjectAt(L"MUSIC\\Artist");
    const std::wstring music = ObjectAt(L"MUSIC");
    struct Case {
        const wchar_t* what;
        std::wstring renamed;
        const wchar_t* name;
        const wchar_t* written;
    };
    // The leaf folder renamed, then its parent.
    for (const Case& c : {Case{L"leaf", artist, L"Renamed", L"MUSIC\\Artist\\b.mp3"},
                          Case{L"parent", music, L"OTHER", L"MUSIC\\Renamed\\c.mp3"}}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.what)));
        // In the parent case the written path uses the leaf's new name, Renamed, which now lives
        // under the renamed MUSIC. The write must not find it there either.
        ASSERT_EQ(S_OK, RenameElsewhere(c.renamed, c.name));
        auto song = Song(L"s.mp3", "second");
        song->relativePath = c.written;
        ASSERT_EQ(S_OK, controller_.WriteContent(c.written, song.get()));
        EXPECT_EQ("second", Data(ObjectAt(c.written)));
    }
    // Nothing new went into the renamed folders: the writes made their folders again.
    EXPECT_EQ(1u, Children(artist).size());
    // The old MUSIC, now OTHER, holds Renamed (the old Artist, still holding only a.mp3) and the
    // Artist that the first case's write made again.
    EXPECT_EQ(2u, Children(music).size()) << "the renamed folder and the leaf made again";
    EXPECT_NE(music, ObjectAt(L"MUSIC"));
}

}  // namespace

// A player detached mid-replace has the old song alone under its name once it is found again, and
// the same write then replaces it normally.
TEST_F(MtpControllerTest, APlayerPulledOutMidReplaceGetsItsSongBackWhenPluggedIn) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    auto original = Song(L"song.mp3", "old contents");
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\song.mp3", original.get()));
    const std::wstring oldId = ObjectAt(L"MUSIC\\song.mp3");

    auto replacement = Song(L"new.mp3", std::string(600000, 'n'));
    replacement->replaceExisting = 1;
    listener_.onProgress = [&](uint32_t written, uint32_t) {
        // Detaching once bytes are flowing cuts the replacement after it started sending.
        if (written > 0) standin_.Detach(L"dev1");
    };
    EXPECT_NE(S_OK, controller_.WriteContent(L"MUSIC\\song.mp3", replacement.get()));
    listener_.onProgress = nullptr;
    // The search sees no player, so the controller drops the one it had.
    EXPECT_EQ(0, controller_.FindDevice());

    // Plugged back in: the song is under its own name, byte for byte, and alone in its folder.
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    // Reset so the helper reads the reattached player's current objects.
    reader_.Reset();
    const std::vector<std::wstring> left = Children(ObjectAt(L"MUSIC"));
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ(oldId, left[0]);
    EXPECT_EQ(L"song.mp3", Text(oldId, WPD_OBJECT_ORIGINAL_FILE_NAME));
    EXPECT_EQ("old contents", Data(oldId));

    // The write done again now replaces it as usual.
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\song.mp3", replacement.get()));
    const std::vector<std::wstring> after = Children(ObjectAt(L"MUSIC"));
    ASSERT_EQ(1u, after.size());
    EXPECT_EQ(std::string(600000, 'n'), Data(after[0]));
}

// Each pass writes song.mp3 and then writes it again, first with replaceExisting 0 and then with
// 1. Both leave one object of that name holding the second write's data.
TEST_F(MtpControllerTest, AWriteOverAnExistingNameReplacesItInEveryMode) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    // A scripted write whose replace flag the mood-data check cleared arrives in the plain mode.
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        const std::string bytes = replace ? "second contents" : "first contents";
        auto original = Song(L"song.mp3", "old contents");
        ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\song.mp3", original.get()));
        auto again = Song(L"song.mp3", bytes);
        again->replaceExisting = replace ? 1 : 0;
        ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\song.mp3", again.get()));
        const std::vector<std::wstring> left = Children(ObjectAt(L"MUSIC"));
        ASSERT_EQ(1u, left.size()) << "one object per name";
        EXPECT_EQ(L"song.mp3", Text(left[0], WPD_OBJECT_ORIGINAL_FILE_NAME));
        EXPECT_EQ(bytes, Data(left[0]));
    }
}

// What a cable pulled at each change of a replacement leaves, cut before the player did the change
// or after it did, with its answer lost: the write reports failure; under the song's name the
// previous song or the whole new one, before the program connects to the player again, and after
// that connection the one song alone, with nothing of the write's own beside it; and the write
// done again sends the song once. A player that keeps names unique in a folder has the new copy
// take the name only after the previous one stepped aside, and only there, between the two
// renames, may the name stand free until the next connection.
TEST_F(MtpControllerTest, APullAtAnyMomentOfAReplaceLeavesAWholeSongUnderItsName) {
    const std::wstring folder = AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    readerDevice_ = L"dev1";
    const std::string previous = "old contents";
    const std::string whole(600000, 'n');
    auto first = Song(L"song.mp3", previous);
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\song.mp3", first.get()));
    const std::wstring music = ObjectAt(L"MUSIC");
    // The names and data of the folder's objects, as another program on the computer sees them.
    auto objects = [&] {
        reader_.Reset();
        std::vector<std::pair<std::wstring, std::string>> found;
        for (const std::wstring& id : Children(music)) found.emplace_back(Text(id, WPD_OBJECT_ORIGINAL_FILE_NAME), Data(id));
        std::sort(found.begin(), found.end());
        return found;
    };
    // Runs the four pairings of player kind and pull timing. Within each, moment counts which
    // change of the replace the pull cuts, rising until a moment falls past the last change.
    for (const bool uniqueNames : {false, true}) {
        for (const bool afterAnswer : {false, true}) {
            bool pulled = true;
            for (LONG moment = 1; pulled; ++moment) {
                SCOPED_TRACE(testing::Message() << (uniqueNames ? "unique names" : "shared names") << ", pulled "
                                                << (afterAnswer ? "after" : "before") << " change " << moment);
                // A guard: reaching 20 changes means the replace never ends, and without it the
                // loop would not stop.
                ASSERT_LT(moment, 20) << "the replacement never ended";
                auto original = Song(L"song.mp3", previous);
                ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\song.mp3", original.get()));
                auto replacement = Song(L"song.mp3", whole);
                replacement->replaceExisting = 1;
                // The record carries the id of the song being replaced.
                replacement->deviceObjectId = ObjectAt(L"MUSIC\\song.mp3");
                // Such a player refuses the first rename, that of the new copy to the name still taken.
                if (uniqueNames) standin_.ArmFault(kWpdFaultRename, 1);
                standin_.ArmFault(afterAnswer ? kWpdFaultPullAfterAnswer : kWpdFaultPull, moment);
                const HRESULT written = controller_.WriteContent(L"MUSIC\\song.mp3", replacement.get());
                // All three faults are disarmed before the search, so only the armed moment was
                // cut.
                standin_.ArmFault(kWpdFaultPull, 0);
                standin_.ArmFault(kWpdFaultPullAfterAnswer, 0);
                standin_.ArmFault(kWpdFaultRename, 0);
                // A search that finds nothing means the pull happened. A found player means the
                // moment lay past the last change, so the write succeeded with the new song alone,
                // and the loop ends.
                pulled = controller_.FindDevice() == 0;
                if (!pulled) {
                    EXPECT_EQ(S_OK, written);
                    EXPECT_EQ((std::vector<std::pair<std::wstring, std::string>>{{L"song.mp3", whole}}), objects());
                    break;
                }
                EXPECT_NE(S_OK, written) << "a write the pull cut is no write done";

                // Reattached but not yet searched, objects() shows what another program sees
                // before the controller connects again.
                ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player dev1", folder));
                bool songUnderItsName = false;
                bool previousAside = false;
                for (const auto& object : objects()) {
                    if (object.first == L"song.mp3") {
                        // Only the previous song or the complete new one stands under the name,
                        // never a partial copy.
                        EXPECT_TRUE(object.second == previous || object.second == whole);
                        songUnderItsName = true;
                    } else if (object.second == previous) {
                        previousAside = true;
                    }
                }
                // Only between the two renames of a player with unique names is the name free.
                if (!songUnderItsName) {
                    // A free name is allowed only on a player with unique names, and only with the
                    // previous song set aside under another name.
                    EXPECT_TRUE(uniqueNames && previousAside) << "no song under its name";
                }

                // Connecting again clears the write's leftovers: one object, named song.mp3, with
                // either content.
                ASSERT_EQ(1, controller_.FindDevice());
                const auto left = objects();
                EXPECT_EQ(1u, left.size()) << "nothing of the write's own beside the song";
                for (const auto& object : left) {
                    EXPECT_EQ(L"song.mp3", object.first);
                    EXPECT_TRUE(object.second == previous || object.second == whole);
                }

                // Done again, the write sends the song once.
                replacement->deviceObjectId = ObjectAt(L"MUSIC\\song.mp3");
                ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\song.mp3", replacement.get()));
                EXPECT_EQ((std::vector<std::pair<std::wstring, std::string>>{{L"song.mp3", whole}}), objects());
            }
        }
    }
}

// Only what a replacement of its own left is cleared at the next connection: a user's object whose
// name has the same form stays, and so does a copy that another program renamed meanwhile.
TEST_F(MtpControllerTest, TheNextConnectionClearsOnlyWhatAReplacementLeft) {
    const std::wstring folder = AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    readerDevice_ = L"dev1";
    // Written through the controller but never recorded as a replacement's copy, so every clearing
    // must leave it.
    auto users = Song(L"~qbw0000ABCD.tmp", "the user's");
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\~qbw0000ABCD.tmp", users.get()));
    const std::wstring music = ObjectAt(L"MUSIC");
    for (const bool renamedElsewhere : {false, true}) {
        SCOPED_TRACE(renamedElsewhere);
        // Leaves a cut replacement behind. After reattaching, the whole new copy sits under a name
        // of its own beside song.mp3.
        LeaveReplacementCopy();
        ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player dev1", folder));
        reader_.Reset();
        std::wstring copy;
        for (const std::wstring& id : Children(music)) {
            const std::wstring name = Text(id, WPD_OBJECT_ORIGINAL_FILE_NAME);
            if (name != L"song.mp3" && name != L"~qbw0000ABCD.tmp") copy = id;
        }
        ASSERT_FALSE(copy.empty()) << "the whole new copy under a name of its own";
        EXPECT_EQ("whole new", Data(copy));
        if (renamedElsewhere) {
            // In the second pass another program renames the copy first, so the clearing must keep
            // it.
            ASSERT_EQ(S_OK, RenameElsewhere(copy, L"kept.mp3"));
        }

        // The reconnect removes an unrenamed copy, and song.mp3 keeps its previous data.
        ASSERT_EQ(1, controller_.FindDevice());
        reader_.Reset();
        std::vector<std::wstring> names;
        for (const std::wstring& id : Children(ObjectAt(L"MUSIC"))) names.push_back(Text(id, WPD_OBJECT_ORIGINAL_FILE_NAME));
        std::sort(names.begin(), names.end());
        std::vector<std::wstring> expected{L"song.mp3", L"~qbw0000ABCD.tmp"};
        if (renamedElsewhere) expected.insert(expected.begin(), L"kept.mp3");
        EXPECT_EQ(expected, names);
        EXPECT_EQ("previous", Data(ObjectAt(L"MUSIC\\song.mp3")));
        // The kept copy is removed by hand, so the next pass starts from the same folder.
        if (renamedElsewhere) DeleteElsewhere(ObjectAt(L"MUSIC\\kept.mp3"));
    }
}

// A pull that left the whole new copy under a name of ours, and the program closed before the
// player came back: the next run clears the copy at its first connection to that player, and
// leaves another player's copy for that player's own connection.
TEST_F(MtpControllerTest, WhatAReplacementLeftIsClearedAtTheNextRunsConnectionToItsOwnPlayer) {
    // The song's folder on the player, and the names in it as another program sees them.
    std::map<std::wstring, std::wstring> musicOf;
    auto namesOn = [&](const std::wstring& player) {
        readerDevice_ = player;
        reader_.Reset();
        std::vector<std::wstring> names;
        for (const std::wstring& id : Children(musicOf[player])) names.push_back(Text(id, WPD_OBJECT_ORIGINAL_FILE_NAME));
        std::sort(names.begin(), names.end());
        return names;
    };
    std::map<std::wstring, std::wstring> folders;
    // Each player in turn is found, left with a cut replacement's copy, checked to hold both
    // names, and detached.
    for (const std::wstring player : {L"dev1", L"dev2"}) {
        SCOPED_TRACE(testing::PrintToString(player));
        folders[player] = AttachPlayer(player);
        ASSERT_NE(0, controller_.FindDevice());
        ASSERT_EQ(player, controller_.GetDeviceId());
        musicOf[player] = LeaveReplacementCopy();
        ASSERT_EQ(S_OK, standin_.Attach(player, L"Player " + player, folders[player]));
        ASSERT_EQ(2u, namesOn(player).size()) << "the song and the copy the pull left";
        ASSERT_EQ(S_OK, standin_.Detach(player));
    }

    // A new controller on the same data folder stands for the next run of the program.
    CMTPDeviceController restarted;
    ASSERT_TRUE(SUCCEEDED(restarted.InitializeCom()));
    restarted.SetLocalDataFolder(data_.Path());
    ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player dev1", folders[L"dev1"]));
    ASSERT_EQ(1, restarted.FindDevice());
    ASSERT_EQ(S_OK, standin_.Attach(L"dev2", L"Player dev2", folders[L"dev2"]));
    // Attaching dev2 returns 3: dev1 stays chosen, and only dev1's copy is cleared.
    EXPECT_EQ(3, restarted.FindDevice()) << "the first player stays chosen";
    EXPECT_EQ(std::vector<std::wstring>{L"song.mp3"}, namesOn(L"dev1"));
    EXPECT_EQ(2u, namesOn(L"dev2").size()) << "another player's copy waits for that player";

    ASSERT_EQ(S_OK, standin_.Detach(L"dev1"));
    // Once dev1 goes, the search switches to dev2 (2) and that connection clears dev2's copy.
    ASSERT_EQ(2, restarted.FindDevice());
    EXPECT_EQ(std::vector<std::wstring>{L"song.mp3"}, namesOn(L"dev2"));
    reader_.Reset();
    restarted.UninitializeCom();
}

// What the data folder says was left is read like any file: a list that is too large, another
// player's, or names anything but an object of ours removes and renames nothing.
TEST_F(MtpControllerTest, AListOfLeftoversThatCannotBeTrustedChangesNothing) {
    const std::wstring folder = AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    auto song = Song(L"song.mp3", "the user's song");
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\song.mp3", song.get()));
    const std::wstring music = ObjectAt(L"MUSIC");
    const std::wstring songId = ObjectAt(L"MUSIC\\song.mp3");
    // Narrows each character by truncation; ASCII text passes through unchanged.
    auto narrow = [](const std::wstring& text) { return std::string(text.begin(), text.end()); };
    // Each list starts with a format line, the player's id and the folder's object id. Each case
    // supplies the rest of the entry.
    const std::string header = "Quillbay leftovers 1\ndev1\n" + narrow(music) + "\t";
    struct Case {
        const char* what;
        std::string entry;  // after the folder; <copy> stands for the copy's object id
        bool copyGoes;
    };
    // The fields after the folder: previous copy, its name, new copy, song name, the persistent ids of
    // folder, previous and new copy, the previous copy's size and date, the new copy's name and
    // size, the aside name. The user's song has 15 bytes, the copy 6.
    const std::string program = "<song>\tsong.mp3\t<copy>\tsong.mp3\t<music:p>\t<song:p>\t<copy:p>\t15\t\t~qbw0000BEEF.tmp\t6\t";
    std::string oversized = program;
    while (oversized.size() <= 64 * 1024) oversized += "\n" + narrow(music) + "\t" + program;
    // Only the first case, written exactly as the controller writes it, clears the copy. Each
    // other case breaks one rule: an oversized list, missing size fields, a size of 5 where "a
    // copy" has 6 bytes, a copy name of another form, or a song name that climbs with ... The rest
    // are a missing field, the song named as its own copy, or a size with text after the number.
    const Case cases[] = {
        {"a list as the program writes it", program, true},
        {"too large", oversized, false},
        {"an earlier version's entry, without sizes", "<copy>\t~qbw0000BEEF.tmp\t\t", false},
        {"a copy larger than the bytes sent",
         "<song>\tsong.mp3\t<copy>\tsong.mp3\t<music:p>\t<song:p>\t<copy:p>\t15\t\t~qbw0000BEEF.tmp\t5\t", false},
        {"a new copy's name not of ours",
         "<song>\tsong.mp3\t<copy>\tsong.mp3\t<music:p>\t<song:p>\t<copy:p>\t15\t\tcopy.mp3\t6\t", false},
        {"a song name that climbs",
         "<song>\tsong.mp3\t<copy>\t..\\song.mp3\t<music:p>\t<song:p>\t<copy:p>\t15\t\t~qbw0000BEEF.tmp\t6\t", false},
        {"a field short", "<copy>\t~qbw0000BEEF.tmp\t", false},
        {"the song as its own new copy",
         "<song>\tsong.mp3\t<song>\tsong.mp3\t<music:p>\t<song:p>\t<song:p>\t15\t\t~qbw0000BEEF.tmp\t15\t", false},
        {"a size that is no number",
         "<song>\tsong.mp3\t<copy>\tsong.mp3\t<music:p>\t<song:p>\t<copy:p>\t15\t\t~qbw0000BEEF.tmp\t6 bytes\t", false},
    };
    readerDevice_ = L"dev1";
    // Used only for PathFor, so the test writes its list where the controller reads it.
    CLeftoverList list(data_.Path(), 13, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto copy = Song(L"~qbw0000BEEF.tmp", "a copy");
        // A fresh copy object for each case, since a case that clears it leaves none for the next.
        ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\~qbw0000BEEF.tmp", copy.get()));
        std::string entry = c.entry;
        const std::wstring copyId = ObjectAt(L"MUSIC\\~qbw0000BEEF.tmp");
        reader_.Reset();
        const std::pair<std::string, std::wstring> placeholders[] = {
            {"<copy>", copyId},
            {"<song>", songId},
            {"<copy:p>", Text(copyId, WPD_OBJECT_PERSISTENT_UNIQUE_ID)},
            {"<song:p>", Text(songId, WPD_OBJECT_PERSISTENT_UNIQUE_ID)},
            {"<music:p>", Text(music, WPD_OBJECT_PERSISTENT_UNIQUE_ID)},
        };
        for (const auto& placeholder : placeholders) {
            ASSERT_FALSE(placeholder.second.empty()) << placeholder.first;
            // Replaces every occurrence, since <song> and <copy> can appear more than once in an
            // entry.
            for (size_t at; (at = entry.find(placeholder.first)) != std::string::npos;) {
                entry.replace(at, placeholder.first.size(), narrow(placeholder.second));
            }
        }
        // PathFor gives a full path. The data folder's path and the separator after it are cut off
        // because WriteFile takes a path inside that folder.
        ASSERT_TRUE(data_.WriteFile(list.PathFor(L"dev1").substr(data_.Path().size() + 1), header + entry));
        // Detaching and searching makes controller_ drop the player before a new controller
        // connects to it.
        ASSERT_EQ(S_OK, standin_.Detach(L"dev1"));
        ASSERT_EQ(0, controller_.FindDevice());
        ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player dev1", folder));

        CMTPDeviceController restarted;
        ASSERT_TRUE(SUCCEEDED(restarted.InitializeCom()));
        restarted.SetLocalDataFolder(data_.Path());
        // The new controller reads the list at its first connection to dev1 and acts on it there.
        ASSERT_EQ(1, restarted.FindDevice());
        restarted.UninitializeCom();
        // controller_ connects again only so the reads see the result. The user's song must be
        // unchanged in every case.
        ASSERT_EQ(1, controller_.FindDevice());
        reader_.Reset();
        std::vector<std::wstring> names;
        for (const std::wstring& id : Children(music)) names.push_back(Text(id, WPD_OBJECT_ORIGINAL_FILE_NAME));
        std::sort(names.begin(), names.end());
        std::vector<std::wstring> expected{L"song.mp3"};
        if (!c.copyGoes) expected.push_back(L"~qbw0000BEEF.tmp");
        EXPECT_EQ(expected, names);
        EXPECT_EQ("the user's song", Data(ObjectAt(L"MUSIC\\song.mp3")));
    }
}

// A rewrite handed the object it replaces by id, by a path (as an older caller does), by a stale id,
// or by nothing at all, replaces the song under the name and leaves it alone there.
TEST_F(MtpControllerTest, AReplaceFindsItsObjectWhateverTheRecordCarries) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    // "<id>" stands for the song's real id. The others are a path, an id no object has, and
    // nothing.
    for (const std::wstring carried : {L"<id>", L"MUSIC\\song.mp3", L"o7777", L""}) {
        SCOPED_TRACE(testing::PrintToString(carried));
        auto original = Song(L"song.mp3", "previous");
        ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\song.mp3", original.get()));
        auto again = Song(L"song.mp3", "rewritten");
        again->replaceExisting = 1;
        again->deviceObjectId = carried == L"<id>" ? ObjectAt(L"MUSIC\\song.mp3") : carried;
        ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\song.mp3", again.get()));
        const std::vector<std::wstring> left = Children(ObjectAt(L"MUSIC"));
        ASSERT_EQ(1u, left.size());
        EXPECT_EQ(L"song.mp3", Text(left[0], WPD_OBJECT_ORIGINAL_FILE_NAME));
        EXPECT_EQ("rewritten", Data(left[0]));
    }
}

// On a player that lets two objects share a name, a cable pulled just after the new copy took the
// song's name leaves the previous copy beside it under that name. At a later run's connection, in
// a new session of the player whose object ids have all moved, exactly that previous copy goes,
// and only while the two still stand side by side under the song's name.
TEST_F(MtpControllerTest, APreviousCopyLeftUnderTheSongsNameGoesAtALaterRunsConnection) {
    // Each case uses its own player id, so its leftover list is kept apart from the other cases'.
    struct Case {
        const char* what;
        const wchar_t* player;
        // What another program did on the player before the later run connected.
        std::function<void(const std::wstring& previousId, const std::wstring& newId)> meanwhile;
        std::vector<std::pair<std::wstring, std::string>> expected;  // names and data, sorted by name
    };
    const std::string previous = "previous";
    const std::string whole = "whole new";
    const std::string users = "a user's song";
    const Case cases[] = {
        {"left as the pull left it", L"dev1", nullptr, {{L"other.mp3", users}, {L"song.mp3", whole}}},
        {"the new copy deleted", L"dev2",
         [&](const std::wstring&, const std::wstring& newId) { ASSERT_EQ(S_OK, DeleteElsewhere(newId)); },
         {{L"other.mp3", users}, {L"song.mp3", previous}}},
        {"the new copy renamed", L"dev3",
         [&](const std::wstring&, const std::wstring& newId) { ASSERT_EQ(S_OK, RenameElsewhere(newId, L"mine.mp3")); },
         {{L"mine.mp3", whole}, {L"other.mp3", users}, {L"song.mp3", previous}}},
        {"the previous copy renamed", L"dev4",
         [&](const std::wstring& previousId, const std::wstring&) {
             ASSERT_EQ(S_OK, RenameElsewhere(previousId, L"kept.mp3"));
         },
         {{L"kept.mp3", previous}, {L"other.mp3", users}, {L"song.mp3", whole}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring folder = AttachPlayer(c.player);
        ASSERT_NE(0, controller_.FindDevice());
        ASSERT_EQ(c.player, controller_.GetDeviceId());
        readerDevice_ = c.player;
        reader_.Reset();
        // An object made and deleted first: the player's next session numbers its objects anew.
        auto gone = Song(L"gone.mp3", "gone");
        ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\gone.mp3", gone.get()));
        ASSERT_TRUE(controller_.DeleteContent(ObjectAt(L"MUSIC\\gone.mp3")));
        auto other = Song(L"other.mp3", users);
        ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\other.mp3", other.get()));
        // Pulled at the delete that follows the new copy's rename: block, commit, rename, delete.
        std::wstring oldMusicId, oldPreviousId;
        // Cut at change 4. The earlier session's ids of MUSIC and the previous copy come back for
        // comparison with the next session's.
        EXPECT_NE(S_OK, ReplaceWithPull(controller_, L"song.mp3", 4, previous, whole, &oldMusicId, &oldPreviousId));

        // The player's next session: another program finds the song twice.
        reader_.Reset();
        // Reset, then attached again: a new session whose object ids are assigned anew.
        standin_.Reset();
        ASSERT_EQ(S_OK, standin_.Attach(c.player, std::wstring(L"Player ") + c.player, folder));
        // The song's folder as another program finds it; the controller has no player now.
        auto musicFolder = [&] {
            for (const std::wstring& storage : Children(WPD_DEVICE_OBJECT_ID)) {
                for (const std::wstring& id : Children(storage)) {
                    if (Text(id, WPD_OBJECT_ORIGINAL_FILE_NAME) == L"MUSIC") return id;
                }
            }
            return std::wstring();
        };
        const std::wstring music = musicFolder();
        std::wstring previousId, newId;
        // Splits the two song.mp3 objects by content into the previous copy and the new one.
        for (const std::wstring& id : Children(music)) {
            if (Text(id, WPD_OBJECT_ORIGINAL_FILE_NAME) != L"song.mp3") continue;
            (Data(id) == previous ? previousId : newId) = id;
        }
        ASSERT_FALSE(previousId.empty());
        ASSERT_FALSE(newId.empty());
        ASSERT_NE(oldPreviousId, previousId) << "the object ids of the earlier session no longer hold";
        if (c.meanwhile) c.meanwhile(previousId, newId);

        // The later run deletes the previous copy only while both copies still carry the song's
        // name. Deleting the new copy keeps the previous one, and renaming either copy keeps both.
        CMTPDeviceController later;
        ASSERT_TRUE(SUCCEEDED(later.InitializeCom()));
        later.SetLocalDataFolder(data_.Path());
        ASSERT_EQ(1, later.FindDevice());
        reader_.Reset();
        std::vector<std::pair<std::wstring, std::string>> left;
        for (const std::wstring& id : Children(musicFolder())) {
            left.emplace_back(Text(id, WPD_OBJECT_ORIGINAL_FILE_NAME), Data(id));
        }
        std::sort(left.begin(), left.end());
        EXPECT_EQ(c.expected, left);
        reader_.Reset();
        later.UninitializeCom();
        ASSERT_EQ(S_OK, standin_.Detach(c.player));
    }
}

// A cable pulled just before the delete of the previous copy leaves it beside the new one under
// the song's name, remembered by the persistent ids of both. At a later run's connection, ids that
// now name other objects delete nothing the program did not write: a user's file put back at the
// previous copy's path (whose persistent id is its path), also one of the same size on this player
// that gives no dates, the two ids swapped as a player that renumbers its objects leaves them, and
// an entry forged to name another song of the user's, also one of the same size.
TEST_F(MtpControllerTest, ReusedRenumberedOrForgedIdsDeleteNothingThatIsNotOurs) {
    const std::string previous = "previous";
    const std::string whole = "whole new";
    const std::string users = "a user's song";
    const std::string sameSize = "PREVIOUS";
    // Points the entry's previous-copy fields at the user's other song: its object id, the name
    // other.mp3 and its persistent id.
    const auto forgeToOther = [](CLeftoverList::Entry* entry, const std::wstring& otherId, const std::wstring& otherPid) {
        (*entry)[1] = otherId;
        (*entry)[2] = L"other.mp3";
        (*entry)[6] = otherPid;
    };
    struct Case {
        const char* what;
        const wchar_t* player;
        // What the user puts at the previous copy's path before the later run; nothing when empty.
        std::string putBack;
        // The user's other song beside it.
        std::string other;
        // Changes the stored entry; the object and persistent ids of the user's other song given.
        std::function<void(CLeftoverList::Entry* entry, const std::wstring& otherId, const std::wstring& otherPid)> forge;
        std::vector<std::pair<std::wstring, std::string>> expected;  // names and data, sorted
    };
    // In every case both song.mp3 objects and the other song remain: ids that no longer match what
    // the pull left delete nothing.
    const Case cases[] = {
        {"a user's file put back at the previous copy's path", L"dev5", "the user's own song", users, nullptr,
         {{L"other.mp3", users}, {L"song.mp3", "the user's own song"}, {L"song.mp3", whole}}},
        {"a user's file of the same size put back", L"dev8", sameSize, users, nullptr,
         {{L"other.mp3", users}, {L"song.mp3", sameSize}, {L"song.mp3", whole}}},
        {"the ids swapped as a renumbering player leaves them", L"dev6", "", users,
         [](CLeftoverList::Entry* entry, const std::wstring&, const std::wstring&) { std::swap((*entry)[6], (*entry)[7]); },
         {{L"other.mp3", users}, {L"song.mp3", previous}, {L"song.mp3", whole}}},
        {"an entry forged to name another song", L"dev7", "", users, forgeToOther,
         {{L"other.mp3", users}, {L"song.mp3", previous}, {L"song.mp3", whole}}},
        {"an entry forged to name another song of the same size", L"dev9", "", sameSize, forgeToOther,
         {{L"other.mp3", sameSize}, {L"song.mp3", previous}, {L"song.mp3", whole}}},
    };
    const CLeftoverList list(data_.Path(), 13, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds its player folder by hand, with the previous song and the user's other
        // song already on it.
        players_.push_back(std::make_unique<CScratchFolder>());
        const CScratchFolder& folder = *players_.back();
        ASSERT_TRUE(folder.WriteFile(L"capability_00.xml", capability_));
        ASSERT_TRUE(folder.WriteFile(L"MUSIC\\song.mp3", previous));
        ASSERT_TRUE(folder.WriteFile(L"MUSIC\\other.mp3", c.other));
        ASSERT_EQ(S_OK, standin_.Attach(c.player, L"Player", folder.Path()));
        ASSERT_NE(0, controller_.FindDevice());
        ASSERT_EQ(c.player, controller_.GetDeviceId());
        readerDevice_ = c.player;
        reader_.Reset();
        const std::wstring otherId = ObjectAt(L"MUSIC\\other.mp3");
        const std::wstring otherPid = Text(otherId, WPD_OBJECT_PERSISTENT_UNIQUE_ID);
        auto replacement = Song(L"song.mp3", whole);
        replacement->replaceExisting = 1;
        // Block, commit, rename, then the delete, which finds the cable pulled.
        standin_.ArmFault(kWpdFaultPull, 4);
        EXPECT_NE(S_OK, controller_.WriteContent(L"MUSIC\\song.mp3", replacement.get()));
        standin_.ArmFault(kWpdFaultPull, 0);
        EXPECT_EQ(0, controller_.FindDevice());
        // The pull left exactly one entry in this player's list. The forged cases rewrite it
        // before the later run reads it.
        std::vector<CLeftoverList::Entry> entries = list.Read(c.player);
        ASSERT_EQ(1u, entries.size());
        if (c.forge) {
            c.forge(&entries[0], otherId, otherPid);
            ASSERT_TRUE(list.Write(c.player, entries));
        }

        // The player's next session, in which its object ids have all moved.
        reader_.Reset();
        standin_.Reset();
        // Writing song.mp3 again puts the user's file at the previous copy's path, where a
        // path-based persistent id points at it.
        if (!c.putBack.empty()) {
            ASSERT_TRUE(folder.WriteFile(L"MUSIC\\song.mp3", c.putBack));
        }
        ASSERT_EQ(S_OK, standin_.Attach(c.player, L"Player", folder.Path()));
        CMTPDeviceController later;
        ASSERT_TRUE(SUCCEEDED(later.InitializeCom()));
        later.SetLocalDataFolder(data_.Path());
        ASSERT_EQ(1, later.FindDevice());
        reader_.Reset();
        std::wstring music;
        for (const std::wstring& storage : Children(WPD_DEVICE_OBJECT_ID)) {
            for (const std::wstring& id : Children(storage)) {
                if (Text(id, WPD_OBJECT_ORIGINAL_FILE_NAME) == L"MUSIC") music = id;
            }
        }
        std::vector<std::pair<std::wstring, std::string>> left;
        for (const std::wstring& id : Children(music)) left.emplace_back(Text(id, WPD_OBJECT_ORIGINAL_FILE_NAME), Data(id));
        std::sort(left.begin(), left.end());
        EXPECT_EQ(c.expected, left);
        reader_.Reset();
        later.UninitializeCom();
        ASSERT_EQ(S_OK, standin_.Detach(c.player));
    }
}

// Two programs connected to one player, as Quillbay and the setup wizard may be, each leave a
// replacement's copy on it: the data folder's list keeps both, and the next run's connection
// clears both. The player keeps what is deleted while the wizard writes, so the wizard's writes
// cannot settle the program's copy before they leave their own.
TEST_F(MtpControllerTest, TwoProgramsLeavingCopiesOnOnePlayerKeepEachOthersInTheList) {
    const std::wstring folder = AttachPlayer(L"dev1");
    // A second controller on the same data folder stands for the other program connected to the
    // same player.
    CMTPDeviceController wizard;
    ASSERT_TRUE(SUCCEEDED(wizard.InitializeCom()));
    wizard.SetLocalDataFolder(data_.Path());
    ASSERT_EQ(1, controller_.FindDevice());
    ASSERT_EQ(1, wizard.FindDevice());
    readerDevice_ = L"dev1";
    const std::wstring music = LeaveReplacementCopy();
    ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player dev1", folder));
    // The wizard's connection outlives the pull; it has not searched again since.
    std::wstring wizardMusic, otherId;
    // The player keeps what is deleted while the wizard writes, so the wizard's delete of the
    // program's copy leaves that copy in place.
    standin_.ArmFault(kWpdFaultDeleteKept, 1);
    // Pulled before the rename, as the program's: its first change is the delete of the program's copy.
    EXPECT_NE(S_OK, ReplaceWithPull(wizard, L"other.mp3", 4, "previous", "whole new", &wizardMusic, &otherId));
    standin_.ArmFault(kWpdFaultDeleteKept, 0);
    // The wizard's replacement went into the same MUSIC folder as the program's.
    EXPECT_EQ(music, wizardMusic);
    wizard.UninitializeCom();
    ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player dev1", folder));

    auto names = [&] {
        reader_.Reset();
        std::vector<std::wstring> found;
        for (const std::wstring& id : Children(music)) found.push_back(Text(id, WPD_OBJECT_ORIGINAL_FILE_NAME));
        std::sort(found.begin(), found.end());
        return found;
    };
    ASSERT_EQ(4u, names().size()) << "both songs and both copies the pulls left";
    // The list for dev1 holds both entries, one for each program's cut replacement.
    EXPECT_EQ(2u, CLeftoverList(data_.Path(), 13, 5).Read(L"dev1").size());

    CMTPDeviceController later;
    ASSERT_TRUE(SUCCEEDED(later.InitializeCom()));
    later.SetLocalDataFolder(data_.Path());
    // One connection by a later run clears both copies and empties the list.
    ASSERT_EQ(1, later.FindDevice());
    EXPECT_EQ((std::vector<std::wstring>{L"other.mp3", L"song.mp3"}), names());
    EXPECT_TRUE(CLeftoverList(data_.Path(), 13, 5).Read(L"dev1").empty());
    reader_.Reset();
    later.UninitializeCom();
}
