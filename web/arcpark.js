// Runs before the game's runtime (emscripten's --pre-js): the page's address becomes the game's
// arguments, the saved store comes back from IndexedDB before main and goes back to it right
// after each commit, touches and sound follow what a phone does, and the page tells tests what
// is on screen.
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
  // Where the events go; without it the build's AnalyticsUrl.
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
  // For bench/web_figures: each frame waits until it is drawn.
  Module.arcparkFinishFrames = params.has("finish-frames");

  // For bench/web_figures: milliseconds from navigation to the steps of the start, and the last
  // frames' work and the time between them.
  window.arcpark.timing = window.arcpark.timing || {};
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

  var running = false;
  Module.arcparkSetStatus = function (status) {
    if (status.indexOf("error: ") === 0) {
      window.arcpark.fail(status.substring(7));
      return;
    }
    window.arcpark.status = status;
    if (status === "running") {
      running = true;
      // The game's own context (asking again gives the same one), for ?finish-frames.
      if (Module.arcparkFinishFrames) Module.arcparkGL = Module.canvas.getContext("webgl2");
      if (Module.arcparkRunning) Module.arcparkRunning();
      followShape();
    }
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
  // What is on screen: the controls that take a press now (label and rectangle in CSS pixels of
  // the page), the banner's rectangle or null, the safe-area insets in use and the game's column.
  // While the page asks to turn the phone, nothing takes a press.
  window.arcpark.layout = function () {
    var layout = JSON.parse(UTF8ToString(Module._ArcParkLayout()));
    layout.rotate = !!window.arcpark.rotating;
    if (layout.rotate) layout.buttons = [];
    return layout;
  };

  // Touches the system took (a gesture, a call) are told to the game apart from lifted ones:
  // SDL reports both as a finger up, under the touch's identifier.
  Module.arcparkCancelledTouches = new Set();
  window.addEventListener("touchcancel", function (e) {
    for (var i = 0; i < e.changedTouches.length; ++i)
      Module.arcparkCancelledTouches.add(e.changedTouches[i].identifier);
  }, { capture: true, passive: true });
  // SDL takes a mouse button's place from the last mouse move, and a click may come without one
  // (a tap a browser turns into a click, an assistive tool's click): the press would land where
  // the pointer was before. Such a press first moves the pointer to its own place.
  var mouseAt = { x: NaN, y: NaN };
  window.addEventListener("mousemove", function (e) {
    mouseAt.x = e.clientX;
    mouseAt.y = e.clientY;
  }, { capture: true, passive: true });
  ["mousedown", "mouseup"].forEach(function (type) {
    window.addEventListener(type, function (e) {
      if (e.target !== Module.canvas || (e.clientX === mouseAt.x && e.clientY === mouseAt.y)) return;
      Module.canvas.dispatchEvent(new MouseEvent("mousemove", {
        bubbles: true, clientX: e.clientX, clientY: e.clientY, screenX: e.screenX, screenY: e.screenY,
        buttons: e.buttons }));
    }, { capture: true, passive: true });
  });
  var losePointer = function () { Module.arcparkPointerLost = true; };
  window.addEventListener("blur", losePointer);
  window.addEventListener("pagehide", losePointer);

  // The store goes to IndexedDB as soon as a commit is over: one write of the file into the
  // store's own database, issued before the page can go on, so a reload right after a change
  // keeps it. The rest of the data folder (analytics, cached settings) follows half a second later
  // and when the page is hidden or left.
  var kStore = "/data/prefs.db";
  var putStore = function () {
    var db = IDBFS.dbs["/data"];
    if (!db || !FS.analyzePath(kStore).exists) return;
    try {
      var stat = FS.stat(kStore);
      var tx = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
      tx.objectStore(IDBFS.DB_STORE_NAME).put({ timestamp: stat.mtime, mode: stat.mode, contents: FS.readFile(kStore) }, kStore);
      tx.oncomplete = function () { window.arcpark.lastSave = Date.now(); };
      tx.onerror = function () { console.error("arcpark: saving to IndexedDB failed: " + tx.error); };
    } catch (e) {
      console.error("arcpark: saving to IndexedDB failed: " + e);
    }
  };
  var timer = null, syncing = false, again = false, storeDue = false;
  Module.arcparkFlushStore = function () {
    putStore();
    if (timer !== null) { clearTimeout(timer); timer = null; }
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error("arcpark: saving to IndexedDB failed: " + err);
      if (again) { again = false; Module.arcparkFlushStore(); }
    });
  };
  Module.arcparkStoreCommitted = function () {
    // Called inside the commit: the file is whole once the frame's code has returned.
    if (!storeDue) {
      storeDue = true;
      Promise.resolve().then(function () { storeDue = false; putStore(); });
    }
    if (timer === null) timer = setTimeout(Module.arcparkFlushStore, 500);
  };
  window.addEventListener("pagehide", function () { Module.arcparkFlushStore(); });
  window.addEventListener("beforeunload", function () { Module.arcparkFlushStore(); });

  // Browsers let sound start on a release (touchend, pointerup, click) or a key, not on a press:
  // the first tap resumes it. It is off while the page is hidden or asks to turn the phone.
  var soundAllowed = false;
  var audio = function () {
    var sdl = Module["SDL2"];
    return sdl && sdl.audioContext;
  };
  var wantsSound = function () { return soundAllowed && !document.hidden && !window.arcpark.rotating; };
  var followSound = function () {
    var ctx = audio();
    if (!ctx) return;
    if (wantsSound() && ctx.state === "suspended") ctx.resume();
    else if (!wantsSound() && ctx.state === "running") ctx.suspend();
  };
  ["touchend", "pointerup", "click", "keydown"].forEach(function (type) {
    window.addEventListener(type, function () {
      soundAllowed = true;
      followSound();
    }, { capture: true, passive: true });
  });

  // Hidden, or held sideways: the game waits (no frames), the sound is off and a press held then
  // is let go without a shot.
  var paused = false;
  var followShape = function () {
    followSound();
    if (!running) return;
    var pause = !!window.arcpark.rotating;
    if (pause === paused) return;
    paused = pause;
    if (pause) {
      losePointer();
      Module.pauseMainLoop();
    } else {
      Module.resumeMainLoop();
    }
  };
  Module.arcparkShapeChanged = followShape;
  document.addEventListener("visibilitychange", function () {
    if (document.hidden) {
      losePointer();
      Module.arcparkFlushStore();
    }
    followSound();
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
