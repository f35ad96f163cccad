// A script client of the running Quillbay that connects and then only listens: it hears every
// event the program sends and otherwise makes nothing but cheap calls, until the stop file appears
// (or four minutes pass). It writes the ready file once it listens.
//   cscript listen_client.js <ready file> <stop file> [delete]
// With "delete" it opens the program's delete dialog of music first, for the user to close.
// Prints, last, "listened <events heard>" or "FAILED: <reason>".
var files = new ActiveXObject("Scripting.FileSystemObject");
var heard = 0;
try {
    var readyFile = WScript.Arguments.Item(0);
    var stopFile = WScript.Arguments.Item(1);
    var app = new ActiveXObject("TavrelQuillbay.TavrelQuillbayApp");
    var count = function () { heard++; };
    app.listenerInvoke = count;
    app.listenerStart = count;
    app.listenerEnd = count;
    app.listenerProgress = count;
    app.listenerTransferError = count;
    app.listenerUpdateFileNum = count;
    app.listenerUpdateSyncFolder = count;
    app.listenerUpdateFreeSpace = count;
    app.listenerDeleteDialog = count;
    app.listenerSyncDialog = count;
    app.listenerSettingDialog = count;
    app.Invoke();
    if (WScript.Arguments.length > 2 && WScript.Arguments.Item(2) === "delete") app.OpenDeleteDialog(1);
    files.CreateTextFile(readyFile, true).Close();
    // Events come in while this thread waits inside a call to the program (WScript.Sleep does
    // nothing under Wine): the listen is a loop of cheap calls.
    var deadline = new Date().getTime() + 240000;
    for (var calls = 0; calls % 100 != 0 || !files.FileExists(stopFile); calls++) {
        if (new Date().getTime() > deadline) throw new Error("no stop file");
        app.GetVersion();
    }
    app = null;
    CollectGarbage();
    WScript.Echo("listened " + heard);
} catch (error) {
    WScript.Echo("FAILED: " + error.message + " (0x" + (error.number >>> 0).toString(16) + ")");
}
