/*
 * Exercises how CMSCDeviceController picks one player among the drives that the facts_ object
 * reports. The tests cover which drive wins, when a rescan is skipped, and how a car-audio unit
 * depends on the device mode. They also cover how snapshots, the capability document and the
 * device icon are read from the chosen drive. Each test prepares drives through the fixture,
 * builds a controller over facts_, and calls FindDevice before any call that needs a root, because
 * root path and device ID stay empty until a player is selected.
 */
#include <gtest/gtest.h>

#include "library/content/TNContent.h"
#include "tests/device/DriveTestSupport.h"

namespace {

// Adds nothing of its own; it only gives these tests their own suite name over the shared drive
// fixture.
class DriveFindTest : public DriveTest {};

TEST_F(DriveFindTest, FollowsPlayersComingAndGoing) {
    // Three letters: two become players, and the third is a USB drive without player files that
    // must never be chosen.
    const wchar_t first = Letter(0), second = Letter(1), plain = Letter(2);
    MakePlayer(first, L"1234_0ab1_A");
    // A USB drive with neither player file is never a player.
    facts_.AddUsbDrive(plain, L"1234_0ab1_PLAIN");
    CMSCDeviceController controller(facts_);

    EXPECT_EQ(controller.FindDevice(), CDeviceControllerBase::kDeviceFound);
    EXPECT_EQ(controller.GetRootPath(), RootOf(first));
    EXPECT_EQ(controller.GetDeviceId(), L"1234_0ab1_A");

    // The second FindDevice sees the same drive set, so it must answer kDeviceKept; the unchanged
    // query counter proves no volume was reopened.
    const int queries = facts_.VolumeQueries();
    EXPECT_EQ(controller.FindDevice(), CDeviceControllerBase::kDeviceKept);
    EXPECT_EQ(facts_.VolumeQueries(), queries) << "an unchanged drive set opens no volume";

    MakePlayer(second, L"1234_0ab1_B");
    // A second player appearing does not move the selection; the controller only reports that
    // others are present.
    EXPECT_EQ(controller.FindDevice(), CDeviceControllerBase::kDeviceKeptOthersPresent);
    EXPECT_EQ(controller.GetRootPath(), RootOf(first));

    facts_.Hide(first);
    // Once the selected drive is gone, the remaining player is taken over and the ID follows it.
    EXPECT_EQ(controller.FindDevice(), CDeviceControllerBase::kDeviceReplaced);
    EXPECT_EQ(controller.GetRootPath(), RootOf(second));
    EXPECT_EQ(controller.GetDeviceId(), L"1234_0ab1_B");

    facts_.Hide(second);
    // With no player left, root and ID are both cleared, and a repeat call stays at kNoDevice
    // rather than turning into a kept result.
    EXPECT_EQ(controller.FindDevice(), CDeviceControllerBase::kNoDevice);
    EXPECT_EQ(controller.GetRootPath(), L"");
    EXPECT_EQ(controller.GetDeviceId(), L"");
    EXPECT_EQ(controller.FindDevice(), CDeviceControllerBase::kNoDevice);
}

TEST_F(DriveFindTest, TheLowerDriveLetterWinsAndNonUsbDrivesAreIgnored) {
    // Players are made in reverse letter order so the choice cannot come from creation order.
    MakePlayer(Letter(1), L"1234_0ab1_B");
    MakePlayer(Letter(0), L"1234_0ab1_A");
    // Removable and carrying the document, but not on USB.
    WriteBytes(RootOf(Letter(2)) + L"capability_00.xml", "<capability/>");
    // Show makes the drive visible without adding it as a USB drive, so the controller must skip
    // it despite the document.
    facts_.Show(Letter(2));
    CMSCDeviceController controller(facts_);
    EXPECT_EQ(controller.FindDevice(), CDeviceControllerBase::kDeviceFound);
    EXPECT_EQ(controller.GetRootPath(), RootOf(Letter(0)));
}

TEST_F(DriveFindTest, CarAudioUnitsNeedTheirModeAndWarnOncePerUnit) {
    const wchar_t unit = Letter(0);
    ASSERT_TRUE(WriteBytes(RootOf(unit) + L"Carvell.dat", ""));
    facts_.AddUsbDrive(unit, L"aaaa_bbbb_CAR");
    CMSCDeviceController controller(facts_);

    // The marker file makes this a car-audio unit; without kCarAudioAllowed it is refused and the
    // warning flag is set.
    EXPECT_EQ(controller.FindDevice(), CDeviceControllerBase::kNoDevice);
    EXPECT_TRUE(controller.GetCarAudioWarning());
    controller.ClearCarAudioWarning();

    // Another scan of the same unit (the drive set changed) raises no second warning.
    facts_.Show(Letter(1));
    EXPECT_EQ(controller.FindDevice(), CDeviceControllerBase::kNoDevice);
    EXPECT_FALSE(controller.GetCarAudioWarning());

    // Allowing car audio and changing the drive set again lets the next scan accept the unit under
    // its own ID.
    controller.SetDeviceMode(CDeviceControllerBase::kCarAudioAllowed);
    facts_.Hide(Letter(1));
    EXPECT_EQ(controller.FindDevice(), CDeviceControllerBase::kDeviceFound);
    EXPECT_EQ(controller.GetDeviceId(), L"aaaa_bbbb_CAR");
}

TEST_F(DriveFindTest, ClearingTheIdForcesANewLookAndAnEmptyRootRefusesWork) {
    MakePlayer(Letter(0), L"1234_0ab1_A");
    CMSCDeviceController controller(facts_);
    ASSERT_EQ(controller.FindDevice(), CDeviceControllerBase::kDeviceFound);

    // ClearDeviceId empties both the root path and the ID.
    controller.ClearDeviceId();
    EXPECT_EQ(controller.GetRootPath(), L"");
    EXPECT_EQ(controller.GetDeviceId(), L"");

    // Nothing is selected now: with the drive set unchanged the answer must not be "kept"; the
    // player is looked for again and found anew.
    EXPECT_EQ(controller.FindDevice(), CDeviceControllerBase::kDeviceFound);
    EXPECT_EQ(controller.GetRootPath(), RootOf(Letter(0)));
    controller.ClearDeviceId();

    // The working directory moves to a scratch folder so that any path built on the empty root
    // would land there; the Exists checks at the end prove nothing was created.
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    const std::wstring scratch = LocalScratchFolder();
    ASSERT_TRUE(SetCurrentDirectoryW(scratch.c_str()));
    const std::wstring source = scratch + L"\\song.mp3";
    ASSERT_TRUE(WriteBytes(source, "abc"));
    CTNContent content(0, CTNContent::kSong);
    content.sourcePath = source;

    // Every file operation must fail or return zero while no root is set.
    EXPECT_EQ(controller.WriteContent(L"MUSIC\\song.mp3", &content), E_FAIL);
    EXPECT_FALSE(controller.CreateFolder(L"MUSIC\\"));
    EXPECT_FALSE(controller.SetKind1Folder(L"VIDEO\\"));
    EXPECT_FALSE(controller.CreateHiddenFolder(L"Tavrel_Automotive\\"));
    bool registered = true;
    EXPECT_EQ(controller.ToggleRegistration(&registered), E_FAIL);
    std::wstring full;
    EXPECT_FALSE(controller.FileExists(L"song.mp3", &full));
    EXPECT_EQ(controller.GetFreeSpace(), 0u);
    EXPECT_EQ(controller.GetTotalSpace(), 0u);
    EXPECT_FALSE(Exists(scratch + L"\\MUSIC"));
    EXPECT_FALSE(Exists(scratch + L"\\Carvell.dat"));
    EXPECT_FALSE(Exists(scratch + L"\\Tavrel_Automotive"));
    // Restores the working directory so later tests run from where they started.
    SetCurrentDirectoryW(current);
}

TEST_F(DriveFindTest, SnapshotsTellArrivalAndRemovalApart) {
    const wchar_t first = Letter(0), second = Letter(1);
    facts_.AddUsbDrive(first, L"1234_0ab1_A");
    CMSCDeviceController controller(facts_);
    // The snapshot records the current USB drives as the baseline for CheckDeviceArrived and
    // CheckDeviceStillPresent.
    controller.SnapshotDevices();

    std::wstring label;
    uint64_t capacity = 0;
    EXPECT_FALSE(controller.CheckDeviceArrived(&label, &capacity)) << "nothing changed";

    // Snapshots need no player files: any removable USB drive counts.
    facts_.AddUsbDrive(second, L"1234_0ab1_B");
    // An arrival selects the new drive and fills in its label and capacity.
    EXPECT_TRUE(controller.CheckDeviceArrived(&label, &capacity));
    EXPECT_EQ(controller.GetRootPath(), RootOf(second));
    EXPECT_EQ(controller.GetDeviceId(), L"1234_0ab1_B");
    EXPECT_FALSE(label.empty());
    EXPECT_GT(capacity, 0u);

    facts_.Hide(first);
    // Only the selected drive is checked, so losing the other drive still answers true.
    EXPECT_TRUE(controller.CheckDeviceStillPresent()) << "another drive left";
    facts_.Hide(second);
    EXPECT_FALSE(controller.CheckDeviceStillPresent());
}

TEST_F(DriveFindTest, CapabilityDocumentIsReadWholeOrNotAtAll) {
    MakePlayer(Letter(0), L"1234_0ab1_A");
    const std::string document = "<capability><format>mp3</format></capability>";
    ASSERT_TRUE(WriteBytes(RootOf(Letter(0)) + L"capability_00.xml", document));
    CMSCDeviceController controller(facts_);
    ASSERT_EQ(controller.FindDevice(), CDeviceControllerBase::kDeviceFound);
    EXPECT_TRUE(controller.HasCapabilityFile());

    const DWORD size = controller.GetCapabilityFileSize();
    // The document is 45 characters, so the reported size is 45.
    ASSERT_EQ(size, document.size());
    std::string buffer(size, '\0');
    DWORD read = size;
    controller.ReadCapabilityFile(&buffer[0], &read);
    EXPECT_EQ(read, size);
    EXPECT_EQ(buffer, document);

    // A buffer one byte short (44 for this document) makes the read report 0 bytes instead of a
    // partial read.
    DWORD tooSmall = size - 1;
    controller.ReadCapabilityFile(&buffer[0], &tooSmall);
    EXPECT_EQ(tooSmall, 0u);

    // A document of 4 GiB or more is too large to read, never "no document" (sparse files: nothing
    // is written).
    for (const LONGLONG hugeSize : {0x100000000LL, 0x100000000LL + 10, 0x7FFFFFFFFFLL}) {
        SCOPED_TRACE(hugeSize);
        // Each size is reached by moving the end of the file, which extends it without writing
        // data.
        HANDLE huge = CreateFileW((RootOf(Letter(0)) + L"capability_00.xml").c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(huge, INVALID_HANDLE_VALUE);
        LARGE_INTEGER end;
        end.QuadPart = hugeSize;
        const bool extended = SetFilePointerEx(huge, end, nullptr, FILE_BEGIN) && SetEndOfFile(huge);
        CloseHandle(huge);
        ASSERT_TRUE(extended);
        // MAXDWORD marks the document as too large, which keeps it apart from 0, meaning no
        // document.
        EXPECT_EQ(controller.GetCapabilityFileSize(), MAXDWORD);
    }

    DeleteFileW((RootOf(Letter(0)) + L"capability_00.xml").c_str());
    EXPECT_FALSE(controller.HasCapabilityFile());
    EXPECT_EQ(controller.GetCapabilityFileSize(), 0u);
    std::wstring icon = LocalScratchFolder() + L"\\icon.fil";
    // With the document gone and no icon found, GetDeviceIcon clears the path it was handed.
    controller.GetDeviceIcon(&icon);
    EXPECT_EQ(icon, L"");
}

}  // namespace

namespace {

TEST_F(DriveFindTest, WinesRealFactsShowNoUsbPlayer) {
    // The drives are removable and carry the document, but Wine reports no USB bus under them.
    for (wchar_t letter : letters_) {
        ASSERT_TRUE(WriteBytes(RootOf(letter) + L"capability_00.xml", "<capability/>"));
    }
    // Without facts_, the controller reads the host's real drive facts, so the fixture drives show
    // no USB bus.
    CMSCDeviceController controller;
    EXPECT_EQ(controller.FindDevice(), CDeviceControllerBase::kNoDevice);
    EXPECT_EQ(controller.GetRootPath(), L"");
}

}  // namespace

namespace {

TEST_F(DriveFindTest, TheDeviceIconComesFromThePlayerOrFromAKnownModel) {
    const std::wstring root = RootOf(Letter(0));
    const std::wstring local = LocalScratchFolder() + L"\\icon.fil";
    struct Case {
        const char* what;
        const wchar_t* deviceId;
        bool iconOnPlayer;
        std::wstring expected;
    };
    // An icon file on the player is copied to the given path. Without one, an ID of a known model
    // yields the ID without its last field, and any other ID yields an empty path.
    const Case cases[] = {
        {"icon on the player", L"9999_0001_S", true, local},
        {"known model without an icon", L"3B7A_0102_S", false, L"3B7A_0102"},
        {"unknown model without an icon", L"9999_0001_S", false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty player root and no local copy, so a file left by an
        // earlier case cannot satisfy the check.
        EmptyFolder(root);
        DeleteFileW(local.c_str());
        MakePlayer(Letter(0), c.deviceId);
        if (c.iconOnPlayer) {
            ASSERT_TRUE(WriteBytes(root + L"DevIcon.fil", "icon"));
        }
        CMSCDeviceController controller(facts_);
        ASSERT_EQ(controller.FindDevice(), CDeviceControllerBase::kDeviceFound);
        std::wstring path = local;
        controller.GetDeviceIcon(&path);
        EXPECT_EQ(path, c.expected);
        if (c.iconOnPlayer) {
            // The local copy must hold exactly the bytes of the player's icon file.
            EXPECT_EQ(ReadBytes(local), "icon");
        }
    }
}

}  // namespace
