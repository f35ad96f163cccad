/*
 * Tests the error log in three parts: how TrimLogFile cuts an oversized file down to whole
 * trailing lines, how COutputLogSystem formats records and trims before it appends, and how the
 * opLogSys folder lookups behave when the application data folder cannot be reached. Each test
 * works in its own CScratchFolder, and each log system gets a name from UniqueLogName. The folder
 * test points HKEY_CURRENT_USER at a scratch key only for the two lookups.
 */
#include <gtest/gtest.h>

#include <string>

#include "library/util/ScopedWin.h"
#include "tests/updater/oplogsys/LogTestSupport.h"
#include "updater/oplogsys/ErrorLogIO.h"
#include "updater/oplogsys/LogPaths.h"

using namespace oplogtest;
using opLogSys::COutputLogSystem;

namespace {

// Numbered lines of 70 bytes with CR LF.
std::string NumberedLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        char line[80];
        // "line " is 5 bytes, then five digits, a space, 57 zeros and CR LF, which makes 70 bytes;
        // the 80-byte buffer holds that line and its terminator, and a count past 99999 would
        // widen the line.
        snprintf(line, sizeof(line), "line %05d %057d\r\n", i, 0);
        text += line;
    }
    return text;
}

// Writes the content to a fresh file, trims that file in place to the limit and returns what is
// left.
std::string TrimmedContent(const std::string& content, DWORD limit) {
    CScratchFolder folder;
    EXPECT_TRUE(folder.WriteFile(L"log.txt", content));
    {
        // Share mode 0 opens the file exclusively, so the handle is closed at the end of this
        // block, before the read below opens the file again.
        CScopedHandle file(CreateFileW(folder.Join(L"log.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
        EXPECT_TRUE(opLogSys::TrimLogFile(file.Get(), limit));
    }
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(folder.Join(L"log.txt"), &bytes));
    return bytes;
}

}  // namespace

TEST(ErrorLogTest, TrimKeepsWholeLinesWithinTheLimit) {
    const struct {
        std::string content;
        DWORD limit;
        std::string kept;
    } cases[] = {
        {"abc\r\ndef\r\n", 100, "abc\r\ndef\r\n"},           // small enough: untouched
        {"abcdef\r\nghijk\r\n", 8, "ghijk\r\n"},             // dropped from the front
        {"abcdef\r\nghijklm\r\n", 9, "ghijklm\r\n"},         // exactly the limit after the cut
        {"abcdef\r\nghijklmnop", 8, ""},                     // no line start fits: emptied
        {"abcdefghij\r\nab\r\n", 5, ""},                     // 4 bytes or fewer remain: emptied
        {"abcdefghij\r\nabc\r\n", 5, "abc\r\n"},             // 5 bytes are kept
    };
    for (const auto& c : cases) {
        // The content is streamed into the failure message so that a failing case can be told
        // apart.
        EXPECT_EQ(TrimmedContent(c.content, c.limit), c.kept) << c.content;
    }
}

TEST(ErrorLogTest, SeventyThousandBytesAreCutAtALineBoundaryWhenTheNextRecordCloses) {
    CScratchFolder folder;
    // The 70,000 bytes exceed the 65536-byte bound that the checks below expect, so writing one
    // record must trim the file first.
    const std::string old = NumberedLines(1000);  // 70,000 bytes
    ASSERT_EQ(old.size(), 70000u);
    ASSERT_TRUE(folder.WriteFile(L"errors.log", old));
    const std::wstring path = folder.Join(L"errors.log");
    CScopedComPtr<opLogSys::CLogSysInfo> info(new opLogSys::CLogSysInfo());
    COutputLogSystem system(UniqueLogName().c_str(), info.Get(), path.c_str());
    system.ErrorWrite(7, 0, L"Source.cpp", L"the newest record");

    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, &bytes));
    EXPECT_LE(bytes.size(), 65536u);
    // The lower bound keeps the cut from dropping more than a few lines beyond what the new record
    // needs.
    EXPECT_GT(bytes.size(), 65536u - 200u);
    // Starting with "line " shows that the cut fell on a line boundary, not partway through an old
    // line.
    EXPECT_EQ(bytes.compare(0, 5, "line "), 0);  // starts with a whole old line
    const std::vector<std::string> lines = ReadLines(path);
    ASSERT_FALSE(lines.empty());
    // The first "] " closes the "[time][process] " prefix, because the time's "]" is followed by
    // "["; after it come the code as five digits, the source in brackets and the text.
    EXPECT_EQ(lines.back().substr(lines.back().find("] ") + 2), "00007:[Source.cpp] the newest record");
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
}

TEST(ErrorLogTest, RecordsCarryTimeAndProcessAndTheFirstRecordHasAHeader) {
    CScratchFolder folder;
    const std::wstring path = folder.Join(L"fresh.log");
    CScopedComPtr<opLogSys::CLogSysInfo> info(new opLogSys::CLogSysInfo());
    COutputLogSystem system(UniqueLogName().c_str(), info.Get(), path.c_str());
    system.ErrorWrite(L"first");
    system.ErrorPrintf(L"second %d", 2);
    const std::vector<std::string> lines = ReadLines(path);
    // At least two lines are required because the first record may be preceded by a header.
    ASSERT_GE(lines.size(), 2u);
    char pid[16];
    // The process id appears in uppercase hexadecimal between brackets, right after the time.
    snprintf(pid, sizeof(pid), "][%lX] ", GetCurrentProcessId());
    EXPECT_NE(lines.back().find(pid), std::string::npos);
    EXPECT_EQ(lines.back().substr(lines.back().size() - 8), "second 2");
    EXPECT_EQ(lines[lines.size() - 2].substr(lines[lines.size() - 2].size() - 5), "first");
    EXPECT_EQ(lines.back()[0], '[');
    // Index 20 is the 21st character, the bracket that closes the 21-character time stamp.
    EXPECT_EQ(lines.back()[20], ']');  // "[yyyy/mm/dd hh:mm:ss]"
}

TEST(ErrorLogTest, EmptyPathWritesNothing) {
    CScratchFolder folder;
    CScopedComPtr<opLogSys::CLogSysInfo> info(new opLogSys::CLogSysInfo());
    COutputLogSystem system(UniqueLogName().c_str(), info.Get(), L"");
    system.ErrorWrite(L"nowhere");
    // Only the scratch folder is inspected, and it must stay empty.
    EXPECT_TRUE(FilesIn(folder.Path()).empty());
}

// The user's application data folder is where a file stands in the way: the error log has no
// folder, and nothing may go to the current folder instead.
TEST(ErrorLogTest, NoApplicationDataFolderMeansNoErrorLog) {
    CScratchFolder folder;
    // A plain file named blocker makes it impossible to create any folder below it.
    ASSERT_TRUE(folder.WriteFile(L"blocker", "x"));
    const std::wstring unreachable = folder.Join(L"blocker\\AppData");
    // The process id in the key's name keeps separate test processes from sharing one scratch key.
    const std::wstring scratchKey = L"Software\\Quillbay\\Tests\\oplogsys-" + std::to_wstring(GetCurrentProcessId());
    HKEY user = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, scratchKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &user, nullptr));
    // The AppData value is written under both shell folder keys, so either lookup finds the
    // unreachable path.
    for (const wchar_t* shellFolders : {L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                                        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"}) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExW(user, shellFolders, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
        // The size is given in bytes and includes the terminating NUL.
        RegSetValueExW(key, L"AppData", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(unreachable.c_str()),
                       static_cast<DWORD>((unreachable.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    // This process's HKEY_CURRENT_USER is the scratch key for the look-ups below.
    ASSERT_EQ(ERROR_SUCCESS, RegOverridePredefKey(HKEY_CURRENT_USER, user));
    const std::wstring logFolder = opLogSys::GetLogFolder();
    const std::wstring errorLog = opLogSys::GetErrorLogPath();
    // The override is undone right after the two lookups and before any check, so the calls below
    // see the real user key again.
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(user);
    RegDeleteTreeW(HKEY_CURRENT_USER, scratchKey.c_str());

    EXPECT_EQ(L"", logFolder);
    EXPECT_EQ(L"", errorLog);
    // With the folder back, the error log is a full path in it.
    const std::wstring restored = opLogSys::GetErrorLogPath();
    EXPECT_EQ(0u, restored.find(opLogSys::GetLogFolder())) << restored;
    // A colon as the second character means an absolute path with a drive letter, not one relative
    // to the current folder.
    EXPECT_EQ(L':', restored.size() > 1 ? restored[1] : 0) << restored;
}
