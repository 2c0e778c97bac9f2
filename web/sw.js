// Offline play after the first visit: the game's files are kept in a cache named after
// the build, so a new build replaces them all at once. The page configuration is asked
// from the network first, so a changed address takes effect at the next start.
'use strict';
var BUILD = '@BUILD@';
var CACHE = 'tapvault-' + BUILD;
var FILES = ['./', 'index.html', 'page.js', 'config.js', 'tapvault.js', 'tapvault.wasm', 'tapvault.data',
             'manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) { return cache.addAll(FILES); })
    .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf('tapvault-') === 0 && n !== CACHE; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  var path = new URL(request.url).pathname;
  if (/\/config\.js$/.test(path)) {
    event.respondWith(fetch(request).then(function (answer) {
      var copy = answer.clone();
      caches.open(CACHE).then(function (cache) { cache.put(request, copy); });
      return answer;
    }).catch(function () { return caches.match(request, { ignoreSearch: true }); }));
    return;
  }
  event.respondWith(caches.match(request, { ignoreSearch: true }).then(function (hit) {
    return hit || fetch(request);
  }));
});
