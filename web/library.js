// Browser pieces of the game's module: the data folder on IndexedDB.
mergeInto(LibraryManager.library, {
  // Mounts the data folder and reads it from IndexedDB; tells the game when done.
  // SDL's sound for the browser calls $autoResumeAudioContext and $dynCall from
  // emscripten's own library; they come in with this function, which every run uses.
  tapvault_storage_open__deps: ['$FS', '$IDBFS', '$autoResumeAudioContext', '$dynCall'],
  tapvault_storage_open: function (pathPtr) {
    var path = UTF8ToString(pathPtr);
    var told = function (err) {
      var text = err ? String(err.message || err) : '';
      ccall('tapvault_storage_opened', null, ['string'], [text]);
    };
    try {
      FS.mkdir(path);
      FS.mount(IDBFS, {}, path);
    } catch (e) {
      told(e);
      return;
    }
    FS.syncfs(true, told);
  },
  // Copies the data folder to IndexedDB (one transaction); tells the game when done.
  tapvault_storage_save__deps: ['$FS'],
  tapvault_storage_save: function () {
    FS.syncfs(false, function (err) {
      var text = err ? String(err.message || err) : '';
      ccall('tapvault_storage_saved', null, ['string'], [text]);
      if (Module.tapvaultSaved) Module.tapvaultSaved(text);
    });
  },
  // The page's own hooks (web/page.js): the game runs, or cannot start.
  tapvault_page_started: function () {
    if (Module.tapvaultStarted) Module.tapvaultStarted();
  },
  tapvault_page_failed: function (whyPtr) {
    if (Module.tapvaultFailed) Module.tapvaultFailed(UTF8ToString(whyPtr));
  },
});
