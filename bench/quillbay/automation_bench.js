// One measured script client: "quillbay" times the automation server's cold start to its first event,
// then the round trip of one call to it and to the minimal local server, in alternating rounds
// (a first round of each warms up and is not counted); "baseline" times one call to a built-in
// automation object.
//   cscript automation_bench.js quillbay|baseline <calls per round> [rounds]
// Each counted round ends with a line "ROUND <minimal ms per call> <Quillbay ms per call>".
var mode = WScript.Arguments.Item(0);
var calls = parseInt(WScript.Arguments.Item(1), 10);
var rounds = WScript.Arguments.length > 2 ? parseInt(WScript.Arguments.Item(2), 10) : 5;
function now() { return new Date().getTime(); }
function msPerCall(object) {
    var start = now();
    for (var index = 0; index < calls; index++) object.GetVersion();
    return (now() - start) / calls;
}
try {
    if (mode === "baseline") {
        var dictionary = new ActiveXObject("Scripting.Dictionary");
        dictionary.Add("key", 1);
        var start = now();
        for (var index = 0; index < calls; index++) dictionary.Exists("key");
        WScript.Echo("baseline Scripting.Dictionary call: " + ((now() - start) / calls).toFixed(3) + " ms");
    } else {
        var coldStart = now();
        var app = new ActiveXObject("TavrelQuillbay.TavrelQuillbayApp");
        var heard = false;
        app.listenerUpdateSyncFolder = function () { heard = true; };
        app.Invoke();
        // The scripted coordinator answers a setting with an event.
        app.UpdateSetting("bench");
        var deadline = now() + 120000;
        while (!heard && now() < deadline) app.GetVersion();
        if (!heard) throw new Error("no event within two minutes");
        WScript.Echo("cold start to first event: " + (now() - coldStart) + " ms");
        var minimalStart = now();
        var minimal = new ActiveXObject("QuillbayBench.Minimal");
        minimal.GetVersion();
        WScript.Echo("minimal server's cold start to its first answer: " + (now() - minimalStart) + " ms");
        for (var round = 0; round <= rounds; round++) {
            var minimalMs = msPerCall(minimal);
            var quillbayMs = msPerCall(app);
            WScript.Echo("round " + round + (round === 0 ? " (warm-up, not counted)" : "") + ": minimal server " +
                         minimalMs.toFixed(3) + " ms, Quillbay " + quillbayMs.toFixed(3) + " ms per call");
            if (round > 0) WScript.Echo("ROUND " + minimalMs + " " + quillbayMs);
        }
        minimal = null;
        app.listenerUpdateSyncFolder = null;
        app = null;
        CollectGarbage();
    }
} catch (error) {
    WScript.Echo("FAILED: " + error.message);
}
