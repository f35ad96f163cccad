// A script client of the running Quillbay that opens its delete dialog of music and lets go.
// Its exit code is 1, with the reason printed, when the call fails.
//   cscript open_delete_dialog.js
try {
    var app = new ActiveXObject("TavrelQuillbay.TavrelQuillbayApp");
    app.OpenDeleteDialog(1);
} catch (error) {
    WScript.Echo("FAILED: " + error.message);
    WScript.Quit(1);
}
