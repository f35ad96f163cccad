// A script client of the running Quillbay that keeps calling into it without a pause: methods,
// property puts and its listener's own calls back in. Once it has made its first rounds it writes
// the calling file; it goes on until a call fails (the program has gone) or four minutes pass.
//   cscript busy_calls_client.js <song> <calling file>
// The last line printed says how the client ended.
var calling = WScript.Arguments.Item(1);
var files = new ActiveXObject("Scripting.FileSystemObject");
var rounds = 0;
try {
    var app = new ActiveXObject("TavrelQuillbay.TavrelQuillbayApp");
    var heard = function () { app.GetVersion(); };
    app.Invoke();
    var deadline = new Date().getTime() + 240000;
    while (new Date().getTime() < deadline) {
        app.GetVersion();
        app.GetResource(101);
        app.GetHelpFile();
        app.listenerEnd = heard;
        app.listenerUpdateFreeSpace = heard;
        app.FireSpace();
        app.CancelTransfer();
        if (++rounds == 5) files.CreateTextFile(calling, true).Close();
    }
    WScript.Echo("FAILED: the program still runs");
} catch (error) {
    WScript.Echo((rounds >= 5 ? "calls failed after " + rounds + " rounds: " : "FAILED: ") + error.message);
}
