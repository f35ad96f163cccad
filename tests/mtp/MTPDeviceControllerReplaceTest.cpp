// Replacements on players that answer one thing and show another: a delete answered done that
// keeps the object, a look after it the player does not answer, a delete refused once, a cable
// pulled and put back between two device checks, two programs replacing one song at once or one
// after the other, an entry the list could not take before the program closed, and a program
// killed in the middle of a replacement.

#include "library/device/LeftoverList.h"
#include "tests/mtp/MtpTestSupport.h"
#include "tests/support/HangBound.h"
#include "tests/support/TestProcess.h"

#include <thread>

namespace {

using FolderContents = std::vector<std::pair<std::wstring, std::string>>;

const std::string kPrevious = "previous";
const std::string kWhole = "whole new copy";

std::wstring BesideThisProgram(const std::wstring& name) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

}  // namespace

// A player that answers a delete done and keeps the object leaves the previous copy beside the new
// one, under the song's name or, when its names are unique in a folder, under the name of ours it
// stepped aside to. The write says it is not done, and the next connection, or the next write,
// clears the previous copy once the player lets it go.
TEST_F(MtpControllerTest, ADeleteAnsweredDoneThatKeepsTheObjectIsClearedAtTheNextConnectionOrWrite) {
    const std::wstring folder = AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    readerDevice_ = L"dev1";
    const CLeftoverList list(data_.Path(), 13, 5);
    for (const bool uniqueNames : {false, true}) {
        for (const bool atConnection : {true, false}) {
            SCOPED_TRACE(testing::Message() << (uniqueNames ? "unique names" : "shared names") << ", cleared at the next "
                                            << (atConnection ? "connection" : "write"));
            auto replacement = WriteSongToReplace(controller_, L"song.mp3", kPrevious, kWhole);
            const std::wstring music = ObjectAt(L"MUSIC");
            // Such a player refuses the first rename, that of the new copy to the name still taken.
            if (uniqueNames) standin_.ArmFault(kWpdFaultRename, 1);
            standin_.ArmFault(kWpdFaultDeleteKept, 1);
            const HRESULT written = controller_.WriteContent(L"MUSIC\\song.mp3", replacement.get());
            standin_.ArmFault(kWpdFaultDeleteKept, 0);
            standin_.ArmFault(kWpdFaultRename, 0);
            EXPECT_NE(S_OK, written) << "the previous copy is still on the player";
            const FolderContents kept = Contents(music);
            ASSERT_EQ(2u, kept.size());
            if (uniqueNames) {
                EXPECT_EQ(FolderContents::value_type(L"song.mp3", kWhole), kept[0]);
                EXPECT_EQ(L"~qbw", kept[1].first.substr(0, 4)) << "stepped aside to a name of ours";
                EXPECT_EQ(kPrevious, kept[1].second);
            } else {
                EXPECT_EQ((FolderContents{{L"song.mp3", kPrevious}, {L"song.mp3", kWhole}}), kept);
            }

            FolderContents expected{{L"song.mp3", kWhole}};
            if (atConnection) {
                ASSERT_EQ(S_OK, standin_.Detach(L"dev1"));
                ASSERT_EQ(0, controller_.FindDevice());
                ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player dev1", folder));
                ASSERT_EQ(1, controller_.FindDevice());
            } else {
                auto other = Song(L"other.mp3", "another song");
                ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\other.mp3", other.get()));
                expected.insert(expected.begin(), {L"other.mp3", "another song"});
            }
            EXPECT_EQ(expected, Contents(music));
            EXPECT_TRUE(list.Read(L"dev1").empty());
            if (!atConnection) {
                ASSERT_EQ(S_OK, DeleteElsewhere(ObjectAt(L"MUSIC\\other.mp3")));
            }
        }
    }
}

// A player that answers a delete done, keeps the object and then does not answer the look for it
// (busy, timed out, gone from the bus): the delete is not known, so the delete dialog is told it
// failed, and a replacement fails with its entry kept, to be settled once the player answers. Only
// the player's word that the object is not there counts as deleted.
TEST_F(MtpControllerTest, ADeleteCountsOnlyWhenThePlayerSaysTheObjectIsNotThere) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    readerDevice_ = L"dev1";
    const CLeftoverList list(data_.Path(), 13, 5);
    struct Case {
        const char* what;
        HRESULT look;
        bool notThere;
    };
    const Case cases[] = {
        {"busy", HRESULT_FROM_WIN32(ERROR_BUSY), false},
        {"timed out", HRESULT_FROM_WIN32(ERROR_SEM_TIMEOUT), false},
        {"gone from the bus", HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED), false},
        {"not found", HRESULT_FROM_WIN32(ERROR_NOT_FOUND), true},
        {"no such file", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto keptOrDisarm = [&](bool arm) {
            standin_.ArmFault(kWpdFaultDeleteKept, arm ? 1 : 0);
            standin_.ArmFault(kWpdFaultLookAfterDelete, arm ? 1 : 0, c.look);
        };

        // The delete dialog's delete.
        auto single = Song(L"single.mp3", "single");
        ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\single.mp3", single.get()));
        const std::wstring singleId = ObjectAt(L"MUSIC\\single.mp3");
        keptOrDisarm(true);
        EXPECT_EQ(c.notThere, controller_.DeleteContent(singleId) != FALSE);
        keptOrDisarm(false);
        EXPECT_EQ(singleId, ObjectAt(L"MUSIC\\single.mp3")) << "the player still shows it";
        EXPECT_TRUE(controller_.DeleteContent(singleId)) << "the player answers again";

        // A replacement whose previous copy the player keeps.
        auto replacement = WriteSongToReplace(controller_, L"song.mp3", kPrevious, kWhole);
        const std::wstring music = ObjectAt(L"MUSIC");
        keptOrDisarm(true);
        const HRESULT written = controller_.WriteContent(L"MUSIC\\song.mp3", replacement.get());
        keptOrDisarm(false);
        if (c.notThere) {
            EXPECT_EQ(S_OK, written);
            EXPECT_TRUE(list.Read(L"dev1").empty());
            // The player keeps what it said is gone: out of this test's way.
            for (const std::wstring& id : Children(music)) ASSERT_EQ(S_OK, DeleteElsewhere(id));
            continue;
        }
        EXPECT_NE(S_OK, written) << "the previous copy may still be on the player";
        EXPECT_EQ(1u, list.Read(L"dev1").size()) << "the entry stays for a later look";
        EXPECT_EQ((FolderContents{{L"song.mp3", kPrevious}, {L"song.mp3", kWhole}}), Contents(music));

        // The player answers at the next write, which settles the entry first.
        auto other = Song(L"other.mp3", "another song");
        ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\other.mp3", other.get()));
        EXPECT_EQ((FolderContents{{L"other.mp3", "another song"}, {L"song.mp3", kWhole}}), Contents(music));
        EXPECT_TRUE(list.Read(L"dev1").empty());
        for (const std::wstring& id : Children(music)) ASSERT_EQ(S_OK, DeleteElsewhere(id));
    }
}

// A delete of the previous copy that the player refuses once and does when asked again: the
// replacement is done, and the song goes to its playlist.
TEST_F(MtpControllerTest, AReplacementWhoseDeleteIsDoneOnTheSecondTryIsWrittenWithItsPlaylist) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    for (const bool uniqueNames : {false, true}) {
        SCOPED_TRACE(uniqueNames ? "unique names" : "shared names");
        const std::wstring playlistName = uniqueNames ? L"Unique" : L"Shared";
        auto original = Song(L"song.mp3", kPrevious);
        ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\song.mp3", original.get()));
        auto replacement = Song(L"song.mp3", kWhole);
        replacement->replaceExisting = 1;
        replacement->playlistKey = playlistName;
        replacement->playlistName = playlistName;
        replacement->playlistMemberCount = 1;
        if (uniqueNames) standin_.ArmFault(kWpdFaultRename, 1);
        standin_.ArmFault(kWpdFaultDeleteRefused, 1, E_ACCESSDENIED);
        EXPECT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\song.mp3", replacement.get()));
        standin_.ArmFault(kWpdFaultDeleteRefused, 0);
        standin_.ArmFault(kWpdFaultRename, 0);

        EXPECT_EQ((FolderContents{{L"song.mp3", kWhole}}), Contents(ObjectAt(L"MUSIC")));
        const std::wstring playlist = ObjectAt(L"Playlists\\" + playlistName + L".pla");
        ASSERT_FALSE(playlist.empty()) << "the playlist step ran";
        CScopedComPtr<IPortableDeviceValues> values = Properties(playlist);
        CScopedComPtr<IPortableDevicePropVariantCollection> references;
        ASSERT_EQ(S_OK, values->GetIPortableDevicePropVariantCollectionValue(WPD_OBJECT_REFERENCES, references.Receive()));
        DWORD count = 0;
        references->GetCount(&count);
        ASSERT_EQ(1u, count);
        PROPVARIANT member;
        PropVariantInit(&member);
        references->GetAt(0, &member);
        EXPECT_EQ(ObjectAt(L"MUSIC\\song.mp3"), member.pwszVal);
        PropVariantClear(&member);
    }
}

// A cable pulled at any change of a replacement, cut before the player did it or after it did with
// its answer lost, and put back before any device check saw it: the write done again settles what
// the pulled one left before it looks at the folder, so the song is there once with nothing of
// ours beside it, and a later run's connection finds nothing left to change.
TEST_F(MtpControllerTest, APullAndReplugThatNoDeviceCheckSawLeavesTheSongOnceAfterTheRetry) {
    const std::wstring folder = AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    readerDevice_ = L"dev1";
    const CLeftoverList list(data_.Path(), 13, 5);
    for (const bool uniqueNames : {false, true}) {
        for (const bool afterAnswer : {false, true}) {
            for (LONG moment = 1;; ++moment) {
                SCOPED_TRACE(testing::Message() << (uniqueNames ? "unique names" : "shared names") << ", pulled "
                                                << (afterAnswer ? "after" : "before") << " change " << moment);
                ASSERT_LT(moment, 20) << "the replacement never ended";
                auto replacement = WriteSongToReplace(controller_, L"song.mp3", kPrevious, kWhole);
                const std::wstring music = ObjectAt(L"MUSIC");
                if (uniqueNames) standin_.ArmFault(kWpdFaultRename, 1);
                standin_.ArmFault(afterAnswer ? kWpdFaultPullAfterAnswer : kWpdFaultPull, moment);
                const HRESULT written = controller_.WriteContent(L"MUSIC\\song.mp3", replacement.get());
                standin_.ArmFault(kWpdFaultPull, 0);
                standin_.ArmFault(kWpdFaultPullAfterAnswer, 0);
                standin_.ArmFault(kWpdFaultRename, 0);
                if (written == S_OK) {
                    EXPECT_EQ((FolderContents{{L"song.mp3", kWhole}}), Contents(music));
                    break;
                }
                // Put back at once: the controller still holds its connection and was told nothing.
                ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player dev1", folder));
                ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\song.mp3", replacement.get()));
                EXPECT_EQ((FolderContents{{L"song.mp3", kWhole}}), Contents(music));
                EXPECT_TRUE(list.Read(L"dev1").empty());

                CMTPDeviceController later;
                ASSERT_TRUE(SUCCEEDED(later.InitializeCom()));
                later.SetLocalDataFolder(data_.Path());
                ASSERT_EQ(1, later.FindDevice());
                EXPECT_EQ((FolderContents{{L"song.mp3", kWhole}}), Contents(music));
                reader_.Reset();
                later.UninitializeCom();
            }
        }
    }
}

// Quillbay and the setup wizard replacing one song at the same moment: the one that comes second
// waits for the other's write and then replaces that copy, so the song is on the player once.
TEST_F(MtpControllerTest, TwoProgramsReplacingOneSongAtOnceLeaveItOnce) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    readerDevice_ = L"dev1";
    auto original = Song(L"song.mp3", kPrevious);
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\song.mp3", original.get()));
    const std::wstring music = ObjectAt(L"MUSIC");
    const std::wstring previousId = ObjectAt(L"MUSIC\\song.mp3");
    // Two sources of one song, as each program made its own.
    auto programs = Song(L"program.mp3", "the program's copy");
    auto wizards = Song(L"wizard.mp3", "the wizard's copy");
    for (CTNContent* content : {programs.get(), wizards.get()}) {
        content->relativePath = L"MUSIC\\song.mp3";
        content->replaceExisting = 1;
        content->deviceObjectId = previousId;
    }

    // The program's write is held in its first block while the wizard starts its own.
    const LONG held = standin_.HeldCalls();
    standin_.Stall(kWpdStallWrite, 1, 3000);
    HRESULT programResult = E_PENDING;
    HRESULT wizardResult = E_PENDING;
    int wizardFound = -1;
    std::thread program([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        programResult = controller_.WriteContent(L"MUSIC\\song.mp3", programs.get());
        CoUninitialize();
    });
    for (int i = 0; i < 1000 && standin_.HeldCalls() <= held; ++i) Sleep(10);
    EXPECT_GT(standin_.HeldCalls(), held) << "the program's write was never held";
    CMTPDeviceController wizard;
    wizard.SetLocalDataFolder(data_.Path());
    std::thread setup([&] {
        if (FAILED(wizard.InitializeCom())) return;
        wizardFound = wizard.FindDevice();
        wizardResult = wizard.WriteContent(L"MUSIC\\song.mp3", wizards.get());
        wizard.UninitializeCom();
    });
    program.join();
    setup.join();

    EXPECT_EQ(1, wizardFound);
    EXPECT_EQ(S_OK, programResult);
    EXPECT_EQ(S_OK, wizardResult);
    EXPECT_EQ((FolderContents{{L"song.mp3", "the wizard's copy"}}), Contents(music));
}

// The setup wizard's replacement that the player answered done and kept, left after Quillbay's
// connection last found nothing to settle: Quillbay's next write settles it before it writes.
TEST_F(MtpControllerTest, WhatAnotherProgramLeftIsSettledBeforeThisConnectionsNextWrite) {
    AttachPlayer(L"dev1");
    ASSERT_EQ(1, controller_.FindDevice());
    readerDevice_ = L"dev1";
    const CLeftoverList list(data_.Path(), 13, 5);
    auto first = Song(L"first.mp3", "first");
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\first.mp3", first.get()));
    const std::wstring music = ObjectAt(L"MUSIC");

    CMTPDeviceController wizard;
    wizard.SetLocalDataFolder(data_.Path());
    ASSERT_EQ(1, wizard.FindDevice());
    auto replacement = WriteSongToReplace(wizard, L"song.mp3", kPrevious, kWhole);
    standin_.ArmFault(kWpdFaultDeleteKept, 1);
    EXPECT_NE(S_OK, wizard.WriteContent(L"MUSIC\\song.mp3", replacement.get()));
    standin_.ArmFault(kWpdFaultDeleteKept, 0);
    ASSERT_EQ(1u, list.Read(L"dev1").size());

    auto second = Song(L"second.mp3", "second");
    ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\second.mp3", second.get()));
    EXPECT_EQ((FolderContents{{L"first.mp3", "first"}, {L"second.mp3", "second"}, {L"song.mp3", kWhole}}),
              Contents(music));
    EXPECT_TRUE(list.Read(L"dev1").empty());
}

// A write that left its copy when the list was full (another program's entries for the player
// filled it), and the program closed after the other program had settled those: the entry is
// stored as the program closes, and the next run's connection clears the copy.
TEST_F(MtpControllerTest, AnEntryTheFullListCouldNotTakeIsStoredAsTheProgramCloses) {
    const std::wstring folder = AttachPlayer(L"dev1");
    readerDevice_ = L"dev1";
    const CLeftoverList list(data_.Path(), 13, 5);
    std::wstring music;
    {
        CMTPDeviceController program;
        ASSERT_TRUE(SUCCEEDED(program.InitializeCom()));
        program.SetLocalDataFolder(data_.Path());
        ASSERT_EQ(1, program.FindDevice());
        // The other program's replacements, in a folder this connection does not find: kept.
        std::vector<CLeftoverList::Entry> others;
        for (size_t i = 0; i < CLeftoverList::kMaxEntries; ++i) {
            others.push_back({L"o1", L"o2", L"song.mp3", L"o3", L"song.mp3", L"elsewhere " + std::to_wstring(i), L"",
                              L"", L"8", L"", L"~qbw0000ABCD.tmp", L"9", L""});
        }
        ASSERT_TRUE(list.Write(L"dev1", others));
        std::wstring previousId;
        EXPECT_NE(S_OK, ReplaceWithPull(program, L"song.mp3", 3, kPrevious, kWhole, &music, &previousId));
        EXPECT_EQ(others, list.Read(L"dev1")) << "the list had no room";
        // The other program settles its entries at its own connection.
        ASSERT_TRUE(list.Write(L"dev1", {}));
        program.UninitializeCom();
        EXPECT_EQ(1u, list.Read(L"dev1").size()) << "stored as the program closed";
    }

    ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player dev1", folder));
    EXPECT_EQ(2u, Contents(music).size()) << "the song and the copy the pull left";
    CMTPDeviceController later;
    ASSERT_TRUE(SUCCEEDED(later.InitializeCom()));
    later.SetLocalDataFolder(data_.Path());
    ASSERT_EQ(1, later.FindDevice());
    EXPECT_EQ((FolderContents{{L"song.mp3", kPrevious}}), Contents(music));
    EXPECT_TRUE(list.Read(L"dev1").empty());
    reader_.Reset();
    later.UninitializeCom();
}

// A program killed in the middle of a replacement, once the new copy has the song's name, before
// or after it deleted the previous copy (on a player that takes two objects of one name, and on
// one that keeps names unique, where the previous copy stepped aside to a name of ours): the next
// connection leaves the song once, the new copy, with nothing of ours beside it, and a later run
// finds it so.
TEST_F(MtpControllerTest, AProgramKilledInTheMiddleOfAReplacementLeavesTheSongOnceAtTheNextConnection) {
    const CLeftoverList list(data_.Path(), 13, 5);
    sources_.WriteFile(L"whole.mp3", kWhole);
    int round = 0;
    for (const bool uniqueNames : {false, true}) {
        for (const wchar_t* step : {L"delete", L"deleted"}) {
            SCOPED_TRACE(testing::Message() << (uniqueNames ? "unique names" : "shared names") << ", killed "
                                            << (std::wstring(step) == L"delete" ? "before" : "after")
                                            << " the previous copy's delete");
            // A player of its own for each round.
            const std::wstring player = L"dev" + std::to_wstring(++round);
            const std::wstring folder = AttachPlayer(player);
            ASSERT_EQ(1, controller_.FindDevice());
            readerDevice_ = player;
            auto original = Song(L"song.mp3", kPrevious);
            ASSERT_EQ(S_OK, controller_.WriteContent(L"MUSIC\\song.mp3", original.get()));
            // The player goes to the other program.
            reader_.Reset();
            ASSERT_EQ(S_OK, standin_.Detach(player));
            ASSERT_EQ(0, controller_.FindDevice());

            const std::wstring heldName =
                L"QbReplaceHeld" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(round);
            CScopedHandle held(CreateEventW(nullptr, TRUE, FALSE, heldName.c_str()));
            ASSERT_TRUE(held.IsValid());
            CTestProcess other;
            ASSERT_TRUE(other.Start(BesideThisProgram(L"mtp_replace_writer.exe"),
                                    player + L" " + Quoted(folder) + L" " + Quoted(data_.Path()) + L" " +
                                        Quoted(sources_.Join(L"whole.mp3")) + L" " +
                                        (uniqueNames ? L"unique " : L"shared ") + step + L" " + heldName,
                                    sources_.Join(L"writer.txt")));
            DWORD exitCode = 0;
            const DWORD start = GetTickCount();
            while (WaitForSingleObject(held.Get(), 50) == WAIT_TIMEOUT && !other.Wait(0, &exitCode) &&
                   GetTickCount() - start < HangBoundMs(30000)) {
            }
            std::string said;
            ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(held.Get(), 0))
                << "the other program was not held (" << exitCode
                << "): " << (ReadWholeFile(sources_.Join(L"writer.txt"), &said) ? said : std::string());
            CScopedHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, other.Id()));
            ASSERT_TRUE(process.IsValid());
            ASSERT_TRUE(TerminateProcess(process.Get(), 9));
            ASSERT_TRUE(other.Wait(HangBoundMs(10000)));

            // The player comes back as the other program left it.
            standin_.Reset();
            ASSERT_EQ(S_OK, standin_.Attach(player, L"Player " + player, folder));
            ASSERT_EQ(1, controller_.FindDevice());
            const std::wstring music = ObjectAt(L"MUSIC");
            EXPECT_EQ((FolderContents{{L"song.mp3", kWhole}}), Contents(music));
            EXPECT_TRUE(list.Read(player).empty());

            CMTPDeviceController later;
            ASSERT_TRUE(SUCCEEDED(later.InitializeCom()));
            later.SetLocalDataFolder(data_.Path());
            ASSERT_EQ(1, later.FindDevice());
            EXPECT_EQ((FolderContents{{L"song.mp3", kWhole}}), Contents(music));
            reader_.Reset();
            later.UninitializeCom();
            ASSERT_EQ(S_OK, standin_.Detach(player));
            ASSERT_EQ(0, controller_.FindDevice());
        }
    }
}
