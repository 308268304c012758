// Runs before the game's runtime (emscripten's --pre-js): the page's address becomes the game's
// arguments, the saved store comes back from IndexedDB before main, and the store goes back to it
// after each commit.
(function () {
  var params = new URLSearchParams(location.search);
  var args = ["--content", "/content", "--data-dir", "/data"];
  var fetched = []; // [url, file in the game's file system]

  if (params.has("seed")) args.push("--seed", params.get("seed"));
  if (params.has("debug")) args.push("--debug");
  if (params.has("remote-settings")) {
    var source = params.get("remote-settings");
    // A relative address means beside the page; "" means none.
    if (source !== "") source = new URL(source, location.href).href;
    args.push("--remote-settings", source);
  }
  // Where the events go (ClickHouse's HTTP address); without it the build's AnalyticsUrl.
  if (params.has("analytics-url")) args.push("--analytics-url", params.get("analytics-url"));
  // Scripts and ad settings are files beside the page, copied in before the game starts.
  if (params.has("input")) {
    fetched.push([params.get("input"), "/page/input.txt"]);
    args.push("--input", "/page/input.txt");
  }
  if (params.has("ads")) {
    fetched.push([params.get("ads"), "/page/ads.json"]);
    args.push("--ads", "/page/ads.json");
  }
  Module.arguments = args;

  // For bench/web_figures: milliseconds from navigation to the steps of the start, and the last
  // frames' work and the time between them.
  window.arcpark.timing = {};
  Module.arcparkMark = function (name) { window.arcpark.timing[name] = performance.now(); };
  var frameTimes = [], frameGaps = [], lastFrameEnd = 0;
  Module.arcparkFrameDone = function (ms) {
    var now = performance.now();
    if (frameTimes.length === 0) Module.arcparkMark("firstFrame");
    else frameGaps.push(now - lastFrameEnd);
    lastFrameEnd = now;
    frameTimes.push(ms);
    if (frameTimes.length > 2000) { frameTimes.shift(); frameGaps.shift(); }
  };
  window.arcpark.frameTimes = function () { return frameTimes.slice(); };
  window.arcpark.frameGaps = function () { return frameGaps.slice(); };

  Module.arcparkSetStatus = function (status) {
    if (status.indexOf("error: ") === 0) {
      window.arcpark.fail(status.substring(7));
      return;
    }
    window.arcpark.status = status;
    if (status === "running" && Module.arcparkRunning) Module.arcparkRunning();
  };
  Module.onAbort = function (what) { window.arcpark.fail(String(what)); };
  Module.printErr = function (text) { console.error(text); };
  Module.print = function (text) { console.log(text); };

  window.arcpark.dumpPrefs = function () { return UTF8ToString(Module._ArcParkDumpPrefs()); };
  // The analytics file of one sink ("main", "engine", "reporter"), as the game wrote it.
  window.arcpark.analyticsFile = function (sink) {
    var path = "/data/analytics/" + sink + ".jsonl";
    return FS.analyzePath(path).exists ? FS.readFile(path, { encoding: "utf8" }) : "";
  };

  // Copies of the store to IndexedDB: one at a time, half a second after a commit, at once when
  // the page is hidden. A closed tab can lose the commits of its last half second.
  var timer = null, syncing = false, again = false;
  Module.arcparkFlushStore = function () {
    if (timer !== null) { clearTimeout(timer); timer = null; }
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error("arcpark: saving to IndexedDB failed: " + err);
      window.arcpark.lastSave = Date.now();
      if (again) { again = false; Module.arcparkFlushStore(); }
    });
  };
  Module.arcparkStoreCommitted = function () {
    if (timer === null) timer = setTimeout(Module.arcparkFlushStore, 500);
  };
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "hidden") Module.arcparkFlushStore();
  });
  window.addEventListener("pagehide", function () { Module.arcparkFlushStore(); });

  // Browsers keep sound off until a gesture: resume SDL's audio on the first touch or key.
  var resume = function () {
    var sdl = Module["SDL2"];
    if (sdl && sdl.audioContext && sdl.audioContext.state === "suspended") sdl.audioContext.resume();
  };
  ["pointerdown", "touchstart", "keydown"].forEach(function (type) {
    window.addEventListener(type, resume, { capture: true, passive: true });
  });
  Module.canvas.addEventListener("contextmenu", function (e) { e.preventDefault(); });

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    Module.arcparkMark("runtime");
    FS.mkdir("/data");
    FS.mount(IDBFS, {}, "/data");
    addRunDependency("arcpark-store");
    FS.syncfs(true, function (err) {
      // An unreadable IndexedDB starts fresh, like an unusable store on the desktop.
      if (err) console.error("arcpark: the saved game could not be read from IndexedDB: " + err);
      removeRunDependency("arcpark-store");
    });
    if (fetched.length) FS.mkdir("/page");
    fetched.forEach(function (entry) {
      var dep = "arcpark-" + entry[1];
      addRunDependency(dep);
      fetch(entry[0]).then(function (r) {
        if (!r.ok) throw new Error(entry[0] + " answered " + r.status);
        return r.arrayBuffer();
      }).then(function (bytes) {
        FS.writeFile(entry[1], new Uint8Array(bytes));
        removeRunDependency(dep);
      }).catch(function (e) {
        window.arcpark.fail("cannot fetch " + entry[0] + ": " + e.message);
      });
    });
  });
})();
