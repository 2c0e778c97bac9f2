// Browser pieces of the game's module: the data folder on IndexedDB, the page's hooks.
//
// The data folder is emscripten's IndexedDB file system: files live in memory and are
// read from IndexedDB at start. Copies back are our own: every file that changed since
// the last copy (by time, size and mode) and every one removed is written in ONE
// IndexedDB transaction, whose requests are all made at once, before this function
// returns. So a copy holds one state of the folder, and a copy made while the page is
// being closed is complete by the time the page is gone.
mergeInto(LibraryManager.library, {
  $TapvaultStorage__deps: ['$FS', '$IDBFS', '$PATH'],
  $TapvaultStorage: {
    path: null,
    db: null,
    // What IndexedDB holds, path -> "time:size:mode", after the last copy that completed.
    stored: {},
    scan: function () {
      var out = {};
      var walk = function (dir) {
        FS.readdir(dir).forEach(function (name) {
          if (name === '.' || name === '..') return;
          var path = PATH.join2(dir, name);
          var st = FS.stat(path);
          out[path] = st.mtime.getTime() + ':' + st.size + ':' + st.mode;
          if (FS.isDir(st.mode)) walk(path);
        });
      };
      walk(TapvaultStorage.path);
      return out;
    },
    // Starts one copy; `done` gets '' or what went wrong, later.
    copy: function (done) {
      var S = TapvaultStorage;
      if (!S.db) return done('no IndexedDB');
      var now, tx;
      try {
        now = S.scan();
        var changed = Object.keys(now).filter(function (p) { return S.stored[p] !== now[p]; }).sort();
        var removed = Object.keys(S.stored).filter(function (p) { return !(p in now); }).sort().reverse();
        if (!changed.length && !removed.length) return done('');
        tx = S.db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
        var store = tx.objectStore(IDBFS.DB_STORE_NAME);
        changed.forEach(function (p) {
          IDBFS.loadLocalEntry(p, function (err, entry) {
            if (err) throw err;
            store.put(entry, p);  // the value is copied here, now
          });
        });
        removed.forEach(function (p) { store.delete(p); });
        // Commit now rather than at the end of this turn: a closing page may not get there.
        if (tx.commit) tx.commit();
      } catch (e) {
        if (tx) try { tx.abort(); } catch (ignored) {}
        return done(String(e && e.message || e));
      }
      var told = false;
      var tell = function (why) { if (!told) { told = true; done(why); } };
      tx.oncomplete = function () { S.stored = now; tell(''); };
      tx.onerror = function (e) { e.preventDefault(); tell(String(tx.error || 'write failed')); };
      tx.onabort = function () { tell(String(tx.error || 'write aborted')); };
    },
  },

  // Mounts the data folder and reads it from IndexedDB; tells the game when done.
  // SDL's sound for the browser calls $autoResumeAudioContext and $dynCall from
  // emscripten's own library; they come in with this function, which every run uses.
  tapvault_storage_open__deps: ['$TapvaultStorage', '$autoResumeAudioContext', '$dynCall'],
  tapvault_storage_open: function (pathPtr) {
    var S = TapvaultStorage;
    S.path = UTF8ToString(pathPtr);
    var told = function (err) {
      if (!err) {
        S.db = IDBFS.dbs[S.path] || null;
        S.stored = S.scan();  // the folder is what IndexedDB holds
      }
      ccall('tapvault_storage_opened', null, ['string'], [err ? String(err.message || err) : '']);
    };
    try {
      FS.mkdir(S.path);
      FS.mount(IDBFS, {}, S.path);
    } catch (e) {
      told(e);
      return;
    }
    FS.syncfs(true, told);
  },
  // One copy of the data folder to IndexedDB; tells the game when it has ended.
  tapvault_storage_save__deps: ['$TapvaultStorage'],
  tapvault_storage_save: function () {
    TapvaultStorage.copy(function (why) {
      ccall('tapvault_storage_saved', null, ['string'], [why]);
    });
  },

  // The page's own hooks (web/page.js): the game runs, or cannot start.
  tapvault_page_started: function () {
    if (Module.tapvaultStarted) Module.tapvaultStarted();
  },
  tapvault_page_first_frame: function () {
    Module.tapvaultFirstFrame = performance.now();
    if (Module.tapvaultShown) setTimeout(Module.tapvaultShown, 0);
  },
  tapvault_page_import_done: function (messagePtr) {
    if (Module.tapvaultImported) Module.tapvaultImported(UTF8ToString(messagePtr));
  },
  tapvault_page_failed: function (whyPtr) {
    if (Module.tapvaultFailed) Module.tapvaultFailed(UTF8ToString(whyPtr));
  },
});
