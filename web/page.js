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
    // The service worker's first visit copies every file of the game: it waits until the
    // game is on screen, so the copies do not slow the start.
    tapvaultShown: function () { registerWorker(); },
    onAbort: function (what) { show('Tapvault stopped: ' + what); },
    tapvaultImported: function (text) { setTimeout(function () { alert(text); }, 0); },
    // A save chosen on the previous page goes where the game looks for it at start.
    preRun: [function () {
      var pending = sessionStorage.getItem('tapvault-import');
      if (pending === null) return;
      sessionStorage.removeItem('tapvault-import');
      Module.FS.writeFile('/import-pending', pending);
    }],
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

  // Moving the save: export as a code (clipboard) or a file (download); import either.
  // An import replaces the save when the game starts next, so the page reloads for it.
  // The export is of the game as it is now: it is saved first, which waits while a copy
  // to the browser's storage runs (a few milliseconds). Gives '' when it cannot be read.
  function exportSave(code) {
    return new Promise(function (done) {
      var tries = 0;
      (function attempt() {
        var saved = Module._tapvault_save_now();
        if (saved === 0 && ++tries < 100) return setTimeout(attempt, 20);
        done(saved === 1 ? Module.ccall('tapvault_export', 'string', ['number'], [code ? 1 : 0]) : '');
      })();
    });
  }
  function importSave(text) {
    if (!text || !confirm('Replace the saved game here with this one? The current one is kept as a backup.')) return;
    sessionStorage.setItem('tapvault-import', text);
    location.reload();
  }
  var menu = document.getElementById('save-menu');
  var actions = {
    'copy-code': function () {
      exportSave(true).then(function (code) {
        if (!code) return alert('The save cannot be read now.');
        navigator.clipboard.writeText(code).then(function () { alert('The save code is on the clipboard.'); },
          function () { prompt('Copy the save code:', code); });
      });
    },
    'download': function () {
      exportSave(false).then(function (text) {
        if (!text) return alert('The save cannot be read now.');
        var a = document.createElement('a');
        a.href = URL.createObjectURL(new Blob([text], { type: 'application/json' }));
        a.download = 'tapvault-save.json';
        document.body.appendChild(a);
        a.click();
        setTimeout(function () { URL.revokeObjectURL(a.href); a.remove(); }, 1000);
      });
    },
    'paste-code': function () {
      importSave(prompt('Paste a save code (TV1:…):') || '');
    },
    'upload': function () {
      var input = document.getElementById('save-file');
      input.onchange = function () {
        var file = input.files && input.files[0];
        input.value = '';
        if (file) file.text().then(importSave);
      };
      input.click();
    },
  };
  if (menu) {
    document.getElementById('save-button').addEventListener('click', function () { menu.hidden = !menu.hidden; });
    menu.addEventListener('click', function (e) {
      var act = e.target && e.target.dataset && e.target.dataset.act;
      if (act && started) { menu.hidden = true; actions[act](); }
    });
  }
  window.tapvaultSave = { exportSave: exportSave, importSave: importSave };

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

  function registerWorker() {
    if (!('serviceWorker' in navigator) || location.protocol === 'file:') return;
    navigator.serviceWorker.register('sw.js').catch(function (e) {
      console.warn('No offline play: ' + e);
    });
  }
})();
