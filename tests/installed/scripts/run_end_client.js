// A script client of the running Quillbay.exe (started by the user, not by automation) that
// watches one run: once it listens to the program's events it writes the ready file (the test
// then starts the run), waits for the run's End and listens on for a while, so that a second End
// would be heard too. With "itunes" it holds iTunes open meanwhile, as the user who drags from it
// has it: the stand-in ends as its last client lets go, which iTunes does not, and the program
// connects to it more than once for one drop.
//   cscript run_end_client.js <ready file> <seconds to listen on after the End> [itunes]
// Prints, last, "ended <End events> files <last file count>", or "FAILED: <reason>".
var app = null;

// WScript.Sleep does nothing under Wine: events come in while this thread waits inside a call to
// the server, so the wait is a loop of cheap calls, with a deadline.
function waitFor(condition, what, seconds) {
    var deadline = new Date().getTime() + seconds * 1000;
    while (!condition()) {
        if (new Date().getTime() > deadline) {
            if (what) throw new Error("timed out waiting for " + what);
            return;
        }
        app.GetVersion();
    }
}

try {
    var readyFile = WScript.Arguments.Item(0);
    var listenOn = Number(WScript.Arguments.Item(1));
    var iTunes = WScript.Arguments.length > 2 && WScript.Arguments.Item(2) === "itunes"
        ? new ActiveXObject("iTunes.Application") : null;
    app = new ActiveXObject("TavrelQuillbay.TavrelQuillbayApp");
    var ended = 0, files = "";
    app.listenerEnd = function () { ended++; };
    app.listenerUpdateFileNum = function (text) { files = String(text); };
    // From its Invoke on, the object hears of runs too.
    app.Invoke();
    var ready = new ActiveXObject("Scripting.FileSystemObject").CreateTextFile(readyFile, true, false);
    ready.Write("ready\r\n");
    ready.Close();

    waitFor(function () { return ended > 0; }, "the end of the run", 300);
    waitFor(function () { return false; }, null, listenOn);
    WScript.Echo("ended " + ended + " files " + files);
    iTunes = null;
    app = null;
    CollectGarbage();
} catch (error) {
    WScript.Echo("FAILED: " + error.message + " (0x" + (error.number >>> 0).toString(16) + ")");
}
