// Starts the game once this tab holds the game's lock (one tab plays; another says so
// instead of overwriting the saves), passes the page configuration, relays visibility and
// closing to the game, resumes sound on the first touch and registers the service worker.
(function () {
  'use strict';
  var config = window.tapvaultConfig || {};
  var message = document.getElementById('message');
  var canvas = document.getElementById('canvas');
  var started = false;

  function show(text) {
    message.textContent = text;
    message.hidden = false;
  }

  var args = [];
  var usage = new URLSearchParams(location.search).get('usage-server');
  if (usage === null && typeof config.usageServer === 'string') usage = config.usageServer;
  if (usage !== null) args.push('--usage-server', usage === '' ? 'off' : usage);

  var Module = window.Module = {
    canvas: canvas,
    arguments: args,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    tapvaultFailed: function (why) { show('Tapvault cannot start: ' + why); },
    tapvaultStarted: function () {
      started = true;
      message.hidden = true;
      canvas.focus();
    },
    onAbort: function (what) { show('Tapvault stopped: ' + what); },
  };

  function call(name, value) {
    if (started && Module['_' + name]) Module['_' + name](value);
  }
  document.addEventListener('visibilitychange', function () {
    call('tapvault_visibility', document.hidden ? 1 : 0);
  });
  // The last frame and save; pagehide also covers pages a phone discards.
  window.addEventListener('beforeunload', function () { call('tapvault_close', 0); });
  window.addEventListener('pagehide', function () { call('tapvault_close', 0); });

  // Browsers start sound only after a gesture; a touch's end is one, its start is not.
  function resumeSound() {
    var sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') sdl.audioContext.resume();
  }
  ['pointerup', 'touchend', 'mousedown', 'keydown'].forEach(function (type) {
    document.addEventListener(type, resumeSound, true);
  });

  function load() {
    show('Loading Tapvault…');
    var script = document.createElement('script');
    script.src = 'tapvault.js';
    script.onerror = function () { show('Tapvault could not be loaded. Check the connection and reload.'); };
    document.body.appendChild(script);
  }

  if (navigator.locks && navigator.locks.request) {
    navigator.locks.request('tapvault-game', { ifAvailable: true }, function (lock) {
      if (lock) {
        load();
        return new Promise(function () {});  // held while the page lives
      }
      show('Tapvault is already open in another tab or window. Close it there to play here.');
      // Plays here as soon as the other page has gone.
      navigator.locks.request('tapvault-game', function () {
        load();
        return new Promise(function () {});
      });
      return undefined;
    });
  } else {
    load();
  }

  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch(function (e) {
      console.warn('No offline play: ' + e);
    });
  }
})();
