/*
 * Provides file and drive helpers for the device tests. Test drive letters come from environment
 * variables, drives and scratch folders are emptied recursively, and files are written and read
 * byte for byte. DriveTest skips unless at least three letters are mapped, and empties every drive
 * before and after each test and the scratch folder before it. DrivePlayerTest then turns the
 * first letter into a USB player, requires the controller to find it, and only afterwards attaches
 * the recording listener.
 */
#include "tests/device/DriveTestSupport.h"

#include <cstdlib>

namespace {
// When the buffer is too small, GetEnvironmentVariableW returns the size needed, which is 64 or
// more. That case and 0 (not set) both give an empty string.
std::wstring FromEnvironment(const wchar_t* name) {
    wchar_t value[64] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, 64);
    return length > 0 && length < 64 ? std::wstring(value, length) : std::wstring();
}
}  // namespace

std::wstring TestDriveLetters() { return FromEnvironment(L"QB_DEVICE_TEST_DRIVES"); }
std::wstring FullDriveLetter() { return FromEnvironment(L"QB_DEVICE_TEST_FULL_DRIVE"); }

std::wstring RootOf(wchar_t letter) { return std::wstring(1, letter) + L":\\"; }

// A trailing backslash is dropped so that "E:\" and "E:" both search "E:\*". Attributes are reset
// to normal first so that read-only or hidden entries can be deleted. Subfolders are emptied
// before RemoveDirectoryW, which removes only empty folders.
void EmptyFolder(const std::wstring& folder) {
    std::wstring base = folder;
    if (!base.empty() && base.back() == L'\\') base.pop_back();
    WIN32_FIND_DATAW entry = {};
    HANDLE find = FindFirstFileW((base + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = base + L"\\" + name;
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            EmptyFolder(path);
            RemoveDirectoryW(path.c_str());
        } else {
            DeleteFileW(path.c_str());
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

// With empty bytes, no write is made, but CREATE_ALWAYS still leaves an empty file of zero length.
bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                                                &written, nullptr) &&
                                      written == bytes.size());
    CloseHandle(file);
    return ok;
}

// "<missing>" sets a file that cannot be opened apart from an empty one. Reading goes in 64 KiB
// chunks until a read returns 0 bytes.
std::string ReadBytes(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        bytes.append(buffer, read);
    }
    CloseHandle(file);
    return bytes;
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsHiddenPath(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

// GetTempPathW's result already ends with a backslash. CreateDirectoryW failing because the folder
// exists is ignored.
std::wstring LocalScratchFolder() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"qb_device_tests";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

std::wstring EmptyScratchFolder(const std::wstring& name) {
    const std::wstring folder = LocalScratchFolder() + L"\\" + name + L"\\";
    EmptyFolder(folder);
    return folder;
}

void DriveTest::SetUp() {
    letters_ = TestDriveLetters();
    // Three letters is the least these fixtures need; with fewer, the test is skipped.
    if (letters_.size() < 3) {
        GTEST_SKIP() << "no removable test drives (run through run_with_drives.sh)";
    }
    for (wchar_t letter : letters_) EmptyFolder(RootOf(letter));
    EmptyFolder(LocalScratchFolder());
}

void DriveTest::TearDown() {
    for (wchar_t letter : letters_) EmptyFolder(RootOf(letter));
}

void DriveTest::MakePlayer(wchar_t letter, const std::wstring& deviceId) {
    ASSERT_TRUE(WriteBytes(RootOf(letter) + L"capability_00.xml", "<capability/>"));
    facts_.AddUsbDrive(letter, deviceId);
}

void DrivePlayerTest::SetUp() {
    DriveTest::SetUp();
    if (IsSkipped()) return;
    MakePlayer(Letter(0), L"1234_0ab1_A");
    dataFolder_ = LocalScratchFolder() + L"\\data\\";
    controller_.SetLocalDataFolder(dataFolder_);
    // The listener is attached only after the find, so listener_ records nothing from the find
    // itself.
    ASSERT_EQ(controller_.FindDevice(), CDeviceControllerBase::kDeviceFound);
    controller_.SetListener(&listener_);
    root_ = RootOf(Letter(0));
}
