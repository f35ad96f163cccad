// A script client of the running Quillbay.exe that counts the run ends it is told of. It does its
// actions in order, "sync" (a sync), "send" (a transfer of the song) and "cancel", waiting after
// each for the end it brings. Then it listens a while longer for more ends, and writes
// "ended <count>" or "FAILED: <reason>" into the result file.
//   cscript end_count_client.js <result file> <song> sync|send|cancel...
var app = null;

// WScript.Sleep does nothing under Wine: events come in while this thread waits inside a call to
// the server, so a wait is a loop of cheap calls.
function waitFor(condition, seconds) {
    var deadline = new Date().getTime() + seconds * 1000;
    while (!condition()) {
        if (new Date().getTime() > deadline) return false;
        app.GetVersion();
    }
    return true;
}

var files = new ActiveXObject("Scripting.FileSystemObject");
var result = "FAILED: no result";
try {
    var song = WScript.Arguments.Item(1);
    app = new ActiveXObject("TavrelQuillbay.TavrelQuillbayApp");
    var ended = 0;
    app.listenerEnd = function () { ended++; };
    // Until its Invoke an object hears of devices only.
    app.Invoke();
    for (var i = 2; i < WScript.Arguments.length; i++) {
        var action = WScript.Arguments.Item(i);
        var before = ended;
        if (action === "sync") {
            app.StartSync();
        } else if (action === "send") {
            // Announced first, then handed over with the length of its folder's path.
            app.Transfer("", 2, 1);
            app.Transfer(song, 1, song.lastIndexOf("\\") + 1);
        } else if (action === "cancel") {
            app.CancelTransfer();
        } else {
            throw new Error("unknown action " + action);
        }
        if (!waitFor(function () { return ended > before; }, 300)) throw new Error("no end of the " + action);
    }
    // A second end of the same run would follow at once: listen well beyond that.
    waitFor(function () { return false; }, 10);
    result = "ended " + ended;
    app = null;
    CollectGarbage();
} catch (error) {
    result = "FAILED: " + error.message + " (0x" + (error.number >>> 0).toString(16) + ")";
}
var out = files.CreateTextFile(WScript.Arguments.Item(0), true, false);
out.WriteLine(result);
out.Close();
