/*
 * Drives the MTP side of the firmware API against one simulated player added in SetUp. The player
 * is reached through standin_, which records each vendor operation sent to it and can be told to
 * fail or to keep partial data. Tests scan with Count, copy with Copy, and check objects by path
 * through MtpObjectExists and MtpObjectData. Several tests reset standin_ and re-add the player to
 * change its vendor extension, operation list, info reply or free space before scanning.
 */
#include <gtest/gtest.h>

#include "firmware/Gantrel.h"
#include "tests/firmware/FirmwareTestSupport.h"

namespace {

class MtpPlayersTest : public FirmwareTest {
protected:
    void SetUp() override {
        FirmwareTest::SetUp();
        id_ = MtpDeviceId(kMtpProduct, L"USB0001");
        AddMtpPlayer(id_, "MTPSERIAL0000001");
    }
    // Runs a scan, then returns the count; -1 comes first so that a count that is never written
    // fails the comparison.
    int Count() {
        EXPECT_EQ(0, GetDevices());
        int count = -1;
        EXPECT_EQ(0, GetDeviceCount(&count));
        return count;
    }
    // Defaults to the player's own serial and to no folder creation.
    HRESULT Copy(const std::wstring& image, const wchar_t* path, BOOL create = FALSE,
                 const wchar_t* serial = L"MTPSERIAL0000001") {
        return CopyFirmwareBinary(kVendor, kMtpProduct, serial, image.c_str(), path, create);
    }
    std::string ImageBytes(const std::wstring& path) {
        std::string bytes;
        ReadWholeFile(path, &bytes);
        return bytes;
    }

    std::wstring id_;
};

TEST_F(MtpPlayersTest, PlayerIsReportedWithItsIdentity) {
    ASSERT_EQ(1, Count());
    DEVICE_INFO info;
    ASSERT_EQ(0, GetDeviceInfo(&info, 1));
    EXPECT_EQ(kTransportMtp, info.transport);
    EXPECT_EQ(kVendor, info.vendorId);
    EXPECT_EQ(kMtpProduct, info.productId);
    EXPECT_STREQ(L"MTPSERIAL0000001", info.serial);
    EXPECT_STREQ(L"NW-T200", info.modelName);
    // The key takes the same model_hex form as for mass-storage players.
    EXPECT_STREQ(L"NW-T200_1b2c", info.modelKey);
    EXPECT_STREQ(L"2.05", info.firmwareVersion);
    EXPECT_STREQ(L"0.40", info.secondVersion);
    EXPECT_STREQ(L"PA001", info.productCode);
}

TEST_F(MtpPlayersTest, GetDeviceInfoCarriesTheTwoParameters) {
    Count();
    const auto operations = standin_.Operations(id_);
    // A scan sends a single operation: code 0x9401 with two parameters, the same two that the
    // update command later carries.
    ASSERT_EQ(1u, operations.size());
    EXPECT_EQ(0x9401u, operations[0][0]);
    EXPECT_EQ(0x312E3030u, operations[0][1]);
    EXPECT_EQ(0x64626D6Eu, operations[0][2]);
}

TEST_F(MtpPlayersTest, ModelKeyIsAlignedThenTrimmed) {
    standin_.SetVendor(id_, L"tavrel.com: 1.0", kPlayerOpcodes,
                       MtpDeviceInfo(" T 9 ", "1.00", "1.00", "MTPSERIAL0000001", 0x00, 0x7f));
    ASSERT_EQ(1, Count());
    DEVICE_INFO info;
    GetDeviceInfo(&info, 1);
    EXPECT_STREQ(L"T 9_007f", info.modelKey);
}

TEST_F(MtpPlayersTest, OnlyPlayersWithTheExtensionAndOperationAreListed) {
    // With 21 codes and 0x9401 in 20th place the player is still listed. With 20 other codes
    // before it, 0x9401 in 21st place is not found, so only the first 20 codes are searched.
    std::vector<WORD> manyWithInfoLast(19, 0x9500);
    manyWithInfoLast.push_back(0x9401);
    manyWithInfoLast.push_back(0x9600);
    std::vector<WORD> infoAfterTwenty(20, 0x9500);
    infoAfterTwenty.push_back(0x9401);
    struct Case {
        const char* name;
        std::wstring description;
        std::vector<WORD> opcodes;
        DWORD response;
        bool listed;
        size_t operations;
    };
    // operations counts what was sent. A player without the extension or the operation gets none,
    // while an error response (0x2002 instead of 0x2001) is sent once yet drops the player.
    const Case cases[] = {
        {"player", L"tavrel.com: 1.0", kPlayerOpcodes, 0x2001, true, 1},
        {"no maker extension", L"microsoft.com: 1.0;", kPlayerOpcodes, 0x2001, false, 0},
        {"no Get Device Info", L"tavrel.com: 1.0", {0x9402}, 0x2001, false, 0},
        {"21 codes, Get Device Info 20th", L"tavrel.com: 1.0", manyWithInfoLast, 0x2001, true, 1},
        {"Get Device Info only 21st", L"tavrel.com: 1.0", infoAfterTwenty, 0x2001, false, 0},
        {"Get Device Info answers an error", L"tavrel.com: 1.0", kPlayerOpcodes, 0x2002, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty simulator and re-adds the player before setting its
        // vendor data.
        standin_.Reset();
        AddMtpPlayer(id_, "MTPSERIAL0000001");
        standin_.SetVendor(id_, c.description, c.opcodes, MtpDeviceInfo("M", "1.00", "1.00", "S", 1, 2), c.response);
        EXPECT_EQ(c.listed ? 1 : 0, Count());
        EXPECT_EQ(c.operations, standin_.Operations(id_).size());
    }
}

TEST_F(MtpPlayersTest, ShortOrEmptyReplies) {
    std::vector<BYTE> shortReply = MtpDeviceInfo("SHORTMODEL", "3.00", "0.00", "SHORTSERIAL", 9, 9);
    shortReply.resize(64);  // ends inside the serial
    standin_.SetVendor(id_, L"tavrel.com: 1.0", kPlayerOpcodes, shortReply);
    ASSERT_EQ(1, Count());
    DEVICE_INFO info;
    GetDeviceInfo(&info, 1);
    EXPECT_STREQ(L"SHORTMODEL", info.modelName);
    // Only the serial's first four characters lie inside the 64 bytes; the missing key bytes read
    // as zero, giving "0000".
    EXPECT_STREQ(L"SHOR", info.serial);
    EXPECT_STREQ(L"SHORTMODEL_0000", info.modelKey);

    // An empty reply drops the player from the list.
    standin_.SetVendor(id_, L"tavrel.com: 1.0", kPlayerOpcodes, {});
    EXPECT_EQ(0, Count());

    std::vector<BYTE> oversized(4096, 'Z');
    // A 4096-byte reply still lists the player, with the serial cut to 16 characters.
    standin_.SetVendor(id_, L"tavrel.com: 1.0", kPlayerOpcodes, oversized);
    ASSERT_EQ(1, Count());
    GetDeviceInfo(&info, 1);
    EXPECT_STREQ(L"ZZZZZZZZZZZZZZZZ", info.serial);
}

TEST_F(MtpPlayersTest, CopyLandsAndASecondCopyReplacesIt) {
    const std::wstring image = Image(L"fw.bin", 70000);
    ASSERT_EQ(0, Copy(image, L"\\fw.bin"));
    EXPECT_EQ(ImageBytes(image), MtpObjectData(id_, L"\\fw.bin"));
    const std::wstring newer = Image(L"fw2.bin", 123);
    // A second copy to the same path replaces the first object instead of adding another.
    ASSERT_EQ(0, Copy(newer, L"\\fw.bin"));
    EXPECT_EQ(ImageBytes(newer), MtpObjectData(id_, L"\\fw.bin"));
    // Checks the trace log for CopyFirmwareBinary's exit line.
    EXPECT_TRUE(Traced(L"Leaving CopyFirmwareBinary()\r\n"));
}

TEST_F(MtpPlayersTest, FailedTransferIsReportedAndLeavesNoImage) {
    struct Case {
        const char* name;
        WpdStandinFault fault;
        LONG nthCall;
        HRESULT failure;
        bool playerKeepsPartial;
    };
    const Case cases[] = {
        {"second write fails", kWpdFaultWrite, 2, E_UNEXPECTED, false},
        {"second write fails, player keeps what came", kWpdFaultWrite, 2, E_UNEXPECTED, true},
        {"commit fails", kWpdFaultCommit, 1, E_FAIL, false},
        {"commit fails, player keeps the object", kWpdFaultCommit, 1, E_FAIL, true},
    };
    // Larger than one of the player's blocks, so that the copy takes several writes.
    const std::wstring image = Image(L"fw.bin", 700000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first puts an old image at the path, so a failed copy must leave neither the
        // old object nor a partial one.
        ASSERT_EQ(0, Copy(Image(L"old.bin", 99), L"\\fw.bin"));
        if (c.playerKeepsPartial) standin_.ArmFault(kWpdFaultKeepPartial, 1, S_OK);
        // nthCall picks which call fails: with kWpdFaultWrite and 2, the first block goes through
        // and the second write fails.
        standin_.ArmFault(c.fault, c.nthCall, c.failure);
        EXPECT_EQ(E_FAIL, Copy(image, L"\\fw.bin"));
        EXPECT_FALSE(MtpObjectExists(id_, L"\\fw.bin"));
        // Disarms keep-partial so it cannot carry into the next case.
        standin_.ArmFault(kWpdFaultKeepPartial, 0, S_OK);
    }
    // With no fault armed, the same image copies whole.
    ASSERT_EQ(0, Copy(image, L"\\fw.bin"));
    EXPECT_EQ(ImageBytes(image), MtpObjectData(id_, L"\\fw.bin"));
}

TEST_F(MtpPlayersTest, RootPathTakesTheImagesOwnName) {
    const std::wstring image = Image(L"TN_FW_100.bin", 10);
    // Both "\" and "" put the image at the root under its own file name.
    ASSERT_EQ(0, Copy(image, L"\\"));
    EXPECT_EQ(ImageBytes(image), MtpObjectData(id_, L"\\TN_FW_100.bin"));
    const std::wstring other = Image(L"other.bin", 20);
    ASSERT_EQ(0, Copy(other, L""));
    EXPECT_EQ(ImageBytes(other), MtpObjectData(id_, L"\\other.bin"));
}

TEST_F(MtpPlayersTest, ImageAsLargeAsTheFreeSpaceIsRefused) {
    standin_.Reset();
    AddMtpPlayer(id_, "MTPSERIAL0000001", 5000);
    // With 5000 free bytes, a 5000-byte image is refused with E_OUTOFMEMORY and 4999 bytes are
    // accepted, so the image must be strictly smaller than the free space.
    EXPECT_EQ(E_OUTOFMEMORY, Copy(Image(L"big.bin", 5000), L"\\fw.bin"));
    EXPECT_FALSE(MtpObjectExists(id_, L"\\fw.bin"));
    EXPECT_EQ(0, Copy(Image(L"fits.bin", 4999), L"\\fw.bin"));
}

TEST_F(MtpPlayersTest, UnknownPlayerGivesOne) {
    const std::wstring image = Image(L"fw.bin", 10);
    // An unknown serial or product id gives 1 and writes nothing.
    EXPECT_EQ(1, Copy(image, L"\\fw.bin", FALSE, L"NOSUCHSERIAL"));
    EXPECT_EQ(1, CopyFirmwareBinary(kVendor, 0x0fff, L"MTPSERIAL0000001", image.c_str(), L"\\fw.bin", FALSE));
    EXPECT_FALSE(MtpObjectExists(id_, L"\\fw.bin"));
}

TEST_F(MtpPlayersTest, MissingMiddleFolderIsNotTheRoot) {
    const std::wstring image = Image(L"fw.bin", 10);
    ASSERT_EQ(0, Copy(image, L"\\fw.bin"));
    // "\A\fw.bin" without A: nothing of the root may be taken for it.
    EXPECT_EQ(E_FAIL, Copy(Image(L"fw3.bin", 30), L"\\A\\fw.bin"));
    EXPECT_EQ(ImageBytes(image), MtpObjectData(id_, L"\\fw.bin"));
    // Deleting through the missing folder returns 0 and leaves the root's fw.bin alone.
    EXPECT_EQ(0, DeleteFirmwareBinary(kVendor, kMtpProduct, L"MTPSERIAL0000001", L"\\A\\fw.bin"));
    EXPECT_EQ(ImageBytes(image), MtpObjectData(id_, L"\\fw.bin"));
}

TEST_F(MtpPlayersTest, CreateFoldersBuildsThePath) {
    const std::wstring image = Image(L"fw.bin", 10);
    ASSERT_EQ(0, Copy(image, L"\\A\\B\\fw.bin", TRUE));
    EXPECT_EQ(ImageBytes(image), MtpObjectData(id_, L"\\A\\B\\fw.bin"));
    // The folders are created down the path, and nothing lands at the root.
    EXPECT_FALSE(MtpObjectExists(id_, L"\\fw.bin"));
    // A second copy without create succeeds because both folders now exist.
    ASSERT_EQ(0, Copy(image, L"\\A\\B\\fw.bin", FALSE));
}

TEST_F(MtpPlayersTest, DeleteRemovesOnlyTheNamedImage) {
    const std::wstring image = Image(L"fw.bin", 10);
    ASSERT_EQ(0, Copy(image, L"\\fw.bin"));
    ASSERT_EQ(0, Copy(image, L"\\keep.bin"));
    // A missing path and an unknown serial both return 0 and remove nothing.
    EXPECT_EQ(0, DeleteFirmwareBinary(kVendor, kMtpProduct, L"MTPSERIAL0000001", L"\\missing.bin"));
    EXPECT_TRUE(MtpObjectExists(id_, L"\\fw.bin"));
    EXPECT_EQ(0, DeleteFirmwareBinary(kVendor, kMtpProduct, L"OTHER", L"\\fw.bin"));
    EXPECT_TRUE(MtpObjectExists(id_, L"\\fw.bin"));
    EXPECT_EQ(0, DeleteFirmwareBinary(kVendor, kMtpProduct, L"MTPSERIAL0000001", L"\\fw.bin"));
    EXPECT_FALSE(MtpObjectExists(id_, L"\\fw.bin"));
    EXPECT_TRUE(MtpObjectExists(id_, L"\\keep.bin"));
    // An empty path also returns 0 and deletes nothing.
    EXPECT_EQ(0, DeleteFirmwareBinary(kVendor, kMtpProduct, L"MTPSERIAL0000001", L""));
    EXPECT_TRUE(MtpObjectExists(id_, L"\\keep.bin"));
}

TEST_F(MtpPlayersTest, UpdateCommandReachesTheNamedPlayer) {
    Count();
    // An unknown serial returns 0 and sends nothing; the one recorded operation is the scan's.
    EXPECT_EQ(0, SendUpdateCommand(kVendor, kMtpProduct, L"OTHER"));
    EXPECT_EQ(1u, standin_.Operations(id_).size());
    EXPECT_EQ(0, SendUpdateCommand(kVendor, kMtpProduct, L"MTPSERIAL0000001"));
    const auto operations = standin_.Operations(id_);
    ASSERT_EQ(2u, operations.size());
    // The update is code 0x9402, with the same two parameters as Get Device Info.
    EXPECT_EQ(0x9402u, operations[1][0]);
    EXPECT_EQ(0x312E3030u, operations[1][1]);
    EXPECT_EQ(0x64626D6Eu, operations[1][2]);
    // The command's transaction is closed: the rescans that watch the player still reach it.
    EXPECT_EQ(1, Count());
    ASSERT_EQ(3u, standin_.Operations(id_).size());
    EXPECT_EQ(0x9401u, standin_.Operations(id_)[2][0]);
    // A player gone since the scan cannot take the command.
    standin_.Detach(id_);
    // After Detach the player is gone, and the command returns E_FAIL.
    EXPECT_EQ(E_FAIL, SendUpdateCommand(kVendor, kMtpProduct, L"MTPSERIAL0000001"));
}

}  // namespace
