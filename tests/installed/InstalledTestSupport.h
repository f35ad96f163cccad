#pragma once
// What the whole-program tests share: the installed tree the runner names, settings and files of
// the scratch prefix, and a simulated MTP player (the stand-in the runner registered).

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/HangBound.h"

// Where the simulated MTP player stand-in finds the players it lists.
constexpr wchar_t kPlayersKey[] = L"Software\\Quillbay\\Standins\\WpdPlayers";

// A hang catcher: under i386 emulation on a loaded machine a Wine program takes many seconds to
// start, and a run of the flows' 400 MiB song minutes.
const DWORD kWaitMs = HangBoundMs(180000);
constexpr wchar_t kSettingsKey[] = L"Software\\Tavrel Corporation\\Quillbay";
// Hang catchers with room: a cancel is due within 2 s and an exit within 5 s. With no window
// manager on the test display, Wine waits 2 s for each top-level window it hides, so an exit that
// closes a dialog first spends about 4 s there alone.
constexpr DWORD kCancelCatchMs = 6000;
constexpr DWORD kExitCatchMs = 15000;

// Quillbay's main window and its cancel button, which shows while a run is under way.
constexpr wchar_t kFrameClass[] = L"QUILLBAY_MAIN_FRAME";
constexpr int kCancelButton = 102;

// The installed tree, with a trailing backslash, followed by the file.
std::wstring Installed(const std::wstring& file = L"");
// A file beside this test program (the stand-ins and tools of the build's bin/).
std::wstring BesideThisProgram(const wchar_t* file);
// A fixture of tests/data.
std::wstring TestData(const wchar_t* relative);
// A text of one of the installed language modules.
std::wstring InstalledText(const wchar_t* module, UINT id);

void SetDword(HKEY root, const wchar_t* key, const wchar_t* name, DWORD value);
void SetText(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value);
bool WriteFileText(const std::wstring& path, const std::string& text);
std::string ReadFileText(const std::wstring& path);
// Writes the UI mode file ("2": the car-audio features are on); its path, or empty on failure.
std::wstring WriteUiMode(const char* mode);
// A folder of this test process below the temporary folder, with a trailing backslash.
std::wstring TempFolder(const wchar_t* name);

// How a window's thread fared while the test waited for something it does.
struct AnsweredWait {
    bool done = false;
    DWORD tookMs = 0;
    int unanswered = 0;
};

// A window's thread answers a message within this while the test waits (a hang catcher).
constexpr DWORD kAnswerMs = 5000;

// Waits (up to the bound) until `done` holds, sending the window WM_NULL meanwhile; a round trip
// that takes longer than answerMs counts as unanswered.
AnsweredWait WaitAnswering(HWND window, DWORD boundMs, const std::function<bool()>& done,
                           DWORD answerMs = kAnswerMs);

// Drags the files onto the window with the drop tool (QbDropFiles.exe beside this program); its
// exit code (0 taken, 1 refused), or 98 and 99 when the tool did not end or start.
DWORD DropOnWindow(HWND window, const std::vector<std::wstring>& files, DWORD timeoutMs);
// Whether Quillbay's window shows a run (its cancel button).
bool ShowsRun(HWND frame);

// A visible dialog of the process other than `besides` (a message box on top of it).
HWND OtherDialogOf(DWORD processId, HWND besides);

// Clicks along the first row of another process's tree control (its root item, scrolled to the
// top) from the left, as a user would, until `taken` holds: where the item lies in the row is
// that process's to know. False when no click in the row did it.
bool ClickTreeRootUntil(HWND tree, const std::function<bool()>& taken);

// A simulated MTP player whose storage is a scratch folder holding a capability document that
// takes MP3s; removed from the stand-in's list at the end.
class CSimulatedPlayer {
public:
    explicit CSimulatedPlayer(bool carAudio, const wchar_t* folderName = L"InstalledPlayer", DWORD capacityMiB = 0);
    ~CSimulatedPlayer();
    // The player is plugged in: the stand-in lists it from now on. Another serial number makes it
    // a player the program has never seen.
    void Connect(const std::wstring& serial = L"installed-player");
    // The player is unplugged: the stand-in lists it no more, and a program's calls to it fail.
    void Disconnect();
    // The player, once a program lists it, holds its first write ("write"), delete ("delete") or
    // folder listing ("list") for the time given, setting the named event as the hold begins. With
    // holdsPlayer the player's other calls wait for the held one, as a real driver's do.
    void HoldFirst(const wchar_t* call, DWORD milliseconds, const std::wstring& heldEvent, bool holdsPlayer = false);
    // The storage folder, with a trailing backslash; what the player received lies in ".standin".
    const std::wstring& Folder() const { return folder_; }

private:
    std::wstring folder_;
    DWORD capacityMiB_;
};
