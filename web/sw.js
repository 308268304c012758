// Keeps one build of the game for play without a network, and never mixes two. The build's
// files carry its name and never change, so they come from the kept copy; the page comes from
// the network when it answers within a few seconds (and is kept), else from the kept copy. A new
// page names a new build, whose files the network brings whole.
var BUILD = "{{BUILD}}";
var CACHE = "arcpark-" + BUILD;
var FILES = {{FILES}};
var PAGE_WAIT_MS = 3000;

// The page put the build's files in the cache as it downloaded them; only what is missing comes
// from the network now.
self.addEventListener("install", function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return Promise.all(FILES.concat(["./"]).map(function (file) {
      return cache.match(file).then(function (kept) { return kept || cache.add(file); });
    }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener("activate", function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf("arcpark") === 0 && name !== CACHE;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

var isPage = function (request, url) {
  return request.mode === "navigate" || url.pathname.endsWith("/") || url.pathname.endsWith("/index.html");
};
var isBuildFile = function (url) {
  return /\/arcpark-[0-9a-f]+\.(js|wasm|data)$/.test(url.pathname);
};

// The page from the network, past any HTTP cache, kept for the next start; the kept one when the
// network fails or is slower than PAGE_WAIT_MS (the network's answer still refreshes the kept
// copy when it comes).
var page = function (request) {
  var answered = false;
  var network = fetch(request, { cache: "no-cache" }).then(function (response) {
    answered = true;
    if (!response.ok) throw new Error("the page answered " + response.status);
    var copy = response.clone();
    caches.open(CACHE).then(function (cache) { cache.put("./", copy); });
    return response;
  });
  var kept = function () {
    return caches.open(CACHE).then(function (cache) { return cache.match("./"); });
  };
  var slow = new Promise(function (resolve) { setTimeout(resolve, PAGE_WAIT_MS); }).then(function () {
    return answered ? null : kept();
  });
  return Promise.race([network, slow]).then(function (response) {
    return response || network; // nothing kept yet: wait for the network after all
  }).catch(function () {
    return kept().then(function (response) { return response || Response.error(); });
  });
};

var buildFile = function (request) {
  return caches.match(request, { ignoreSearch: true }).then(function (kept) {
    return kept || fetch(request).then(function (response) {
      if (response.ok) {
        var copy = response.clone();
        caches.open(CACHE).then(function (cache) { cache.put(request, copy); });
      }
      return response;
    });
  });
};

self.addEventListener("fetch", function (event) {
  var request = event.request;
  var url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== location.origin) return;
  if (isPage(request, url)) {
    event.respondWith(page(request));
  } else if (isBuildFile(url)) {
    event.respondWith(buildFile(request));
  } else if (FILES.indexOf(url.pathname.split("/").pop()) >= 0) {
    // The manifest and the icons: the network when it answers, else the kept copy.
    event.respondWith(fetch(request).catch(function () {
      return caches.match(request, { ignoreSearch: true }).then(function (kept) { return kept || Response.error(); });
    }));
  }
});
