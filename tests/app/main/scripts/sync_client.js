// A script client of Quillbay.exe that syncs the player it finds: once the program reports the
// player, the client chooses an own list of sync folders for its music (the settings values and
// the SyncPath list file the sync selection dialog saves), starts a sync and waits for its end.
//   cscript sync_client.js <folder>...
// Without folders the stored selection is kept. Prints "connected", "player <id>" and, last,
// "synced <files ended> ended <runs>", or "FAILED: <reason>".
var app = null;

function check(condition, what) {
    if (!condition) throw new Error(what);
}

// WScript.Sleep does nothing under Wine: events come in while this thread waits inside a call to
// the server, so the wait is a loop of cheap calls, with a deadline.
function waitFor(condition, what) {
    var deadline = new Date().getTime() + 300000;
    while (!condition()) {
        if (new Date().getTime() > deadline) throw new Error("timed out waiting for " + what);
        app.GetVersion();
    }
}

// The sync selection as the dialog stores it: the music preset "own list" (3) for the player,
// the music switch on, and the folders as UTF-8 lines ended by CR LF (ASCII paths here).
function chooseFolders(shell, id, folders) {
    var key = "HKCU\\Software\\Tavrel Corporation\\Quillbay\\";
    shell.RegWrite(key + id + "_SyncPresetMusic", 3, "REG_DWORD");
    shell.RegWrite(key + id + "_SyncMusic", 1, "REG_DWORD");
    var files = new ActiveXObject("Scripting.FileSystemObject");
    // Wine's ExpandEnvironmentStrings keeps the terminating NUL in its answer.
    var appData = shell.Environment("PROCESS").Item("APPDATA");
    var folder = appData + "\\Tavrel Corporation\\Quillbay\\" + id;
    if (!files.FolderExists(folder)) files.CreateFolder(folder);
    var list = files.CreateTextFile(folder + "\\SyncPathMusic.dat", true, false);
    for (var i = 0; i < folders.length; i++) list.Write(folders[i] + "\r\n");
    list.Close();
}

try {
    var folders = [];
    for (var i = 0; i < WScript.Arguments.length; i++) folders.push(WScript.Arguments.Item(i));
    var shell = new ActiveXObject("WScript.Shell");
    app = new ActiveXObject("TavrelQuillbay.TavrelQuillbayApp");
    WScript.Echo("connected");
    var devices = [], ended = 0, files = "";
    app.listenerInvoke = function (text) { devices.push(String(text)); };
    app.listenerEnd = function () { ended++; };
    app.listenerUpdateFileNum = function (text) { files = String(text); };
    app.Invoke();

    // The device description's first field is 1 once the player has been checked.
    waitFor(function () {
        return devices.length > 0 && devices[devices.length - 1].split("|")[0] === "1";
    }, "the player");
    var id = shell.RegRead("HKCU\\Software\\Tavrel Corporation\\Quillbay\\CurrentDevId");
    check(id !== "", "no current player id");
    WScript.Echo("player " + id);
    if (folders.length > 0) chooseFolders(shell, id, folders);

    app.StartSync();
    waitFor(function () { return ended > 0; }, "the end of the sync");
    WScript.Echo("synced " + files + " ended " + ended);
    app = null;
    CollectGarbage();
} catch (error) {
    WScript.Echo("FAILED: " + error.message + " (0x" + (error.number >>> 0).toString(16) + ")");
}
