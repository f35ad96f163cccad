// A script client of the running Quillbay that opens the log dialog and then starts a run while
// the user has not closed the dialog: the call must return at once, and the run's start event must
// reach the client all the same.
//   cscript open_log_then_transfer.js <song> <opened file> <started file>
// The opened file receives how many milliseconds OpenLogFile took; the started file is written
// when the start listener is called; the client then lets go of the program and ends. The last
// line printed says how it ended.
var song = WScript.Arguments.Item(0);
var opened = WScript.Arguments.Item(1);
var startedFile = WScript.Arguments.Item(2);
var files = new ActiveXObject("Scripting.FileSystemObject");
var started = 0;
try {
    var app = new ActiveXObject("TavrelQuillbay.TavrelQuillbayApp");
    app.listenerStart = function () {
        if (started++ === 0) files.CreateTextFile(startedFile, true).Close();
    };
    app.Invoke();
    var before = new Date().getTime();
    app.OpenLogFile();
    var took = new Date().getTime() - before;
    var text = files.CreateTextFile(opened, true);
    text.Write(String(took));
    text.Close();
    if (app.Transfer(song, 1, song.lastIndexOf("\\") + 1) !== 0) throw new Error("Transfer was refused");
    // Events come in while this thread waits inside a call to the program (WScript.Sleep does
    // nothing under Wine).
    var deadline = new Date().getTime() + 240000;
    while (!started && new Date().getTime() < deadline) app.GetVersion();
    if (!started) throw new Error("no start event");
    app = null;
    CollectGarbage();
    WScript.Echo("started");
} catch (error) {
    WScript.Echo("FAILED: " + error.message);
}
