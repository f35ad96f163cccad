// A script client of the running Quillbay that opens its delete dialog of music and lets go.
//   cscript open_delete_dialog.js
var app = new ActiveXObject("TavrelQuillbay.TavrelQuillbayApp");
app.OpenDeleteDialog(1);
