// A script client of the running Quillbay whose listener for the start of a run does not return:
// it transfers a song (no player is attached, so the run starts and waits), and once its start
// listener is called it writes the holding file and stays in that call until the release file
// appears or two minutes pass.
//   cscript hold_start_callback.js <song> <holding file> <release file>
// The last line printed says how the client ended.
var song = WScript.Arguments.Item(0);
var holding = WScript.Arguments.Item(1);
var release = WScript.Arguments.Item(2);
var files = new ActiveXObject("Scripting.FileSystemObject");
var started = 0;
try {
    var app = new ActiveXObject("TavrelQuillbay.TavrelQuillbayApp");
    app.listenerStart = function () {
        started++;
        files.CreateTextFile(holding, true).Close();
        var deadline = new Date().getTime() + 120000;
        while (!files.FileExists(release) && new Date().getTime() < deadline) {}
    };
    app.Invoke();
    if (app.Transfer(song, 1, song.lastIndexOf("\\") + 1) !== 0) throw new Error("Transfer was refused");
    // Events come in while this thread waits inside a call to the program (WScript.Sleep does
    // nothing under Wine); the calls fail once the program has ended.
    var deadline = new Date().getTime() + 240000;
    while (new Date().getTime() < deadline) app.GetVersion();
    WScript.Echo("FAILED: the program still runs");
} catch (error) {
    WScript.Echo((started ? "held the start, then: " : "FAILED: ") + error.message);
}
