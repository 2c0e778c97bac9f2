// Tapvault in the browser. The page (web/index.html) starts it once it holds the game's
// lock, with the page configuration as flags. The data folder lives in memory on the
// browser's IndexedDB file system: it is read from IndexedDB before the game starts and
// copied back after each commit, one copy at a time, with no commit while one runs.
// Frames come from the browser (requestAnimationFrame); a hidden tab gets none, so the
// page's visibility event runs the going-away frame itself, and closing the page runs
// the last one.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "app/GameHost.h"
#include "app/SaveRestore.h"
#include "app/ScriptDriver.h"
#include "app/StateJson.h"
#include "backends/sdl/SdlBackend.h"
#include "backends/web/FolderSync.h"
#include "engine/World.h"
#include "game/core/GameManager.h"
#include "game/core/Statistics.h"
#include "services/Clock.h"
#include "services/Log.h"
#include "services/SaveCode.h"
#include "services/SaveCommit.h"
#include "services/SaveDocument.h"
#include "services/SettingsStore.h"

extern "C" {
// web/library.js
void tapvault_storage_open(const char* path);
void tapvault_storage_save();
void tapvault_page_started();
void tapvault_page_failed(const char* why);
void tapvault_page_first_frame();
void tapvault_page_import_done(const char* message);
}

namespace {

constexpr const char* kDataDir = "/data";
constexpr const char* kAssetsDir = "/assets";
// A frame after a long stall (the tab was hidden, the machine slept) steps at most this.
constexpr double kLongestStep = 0.25;

struct WebGame {
    AppOptions options;
    SdlBackend backend;  // outlives the host: the world's removal hooks still reach its sound
    GameHost host;
    FolderSync sync{[] { tapvault_storage_save(); }};
    DrawList list;
    double lastMs = 0;
    // What the browser's frame callbacks cost, since the last reading.
    int frames = 0;
    double frameCostMs = 0, frameCostMaxMs = 0;
    bool firstFrameTold = false;
    bool away = false;
    bool closing = false;  // the last frame commits whatever a copy in flight
    bool closed = false;
};

WebGame* game = nullptr;

void RunFrame(double dt) {
    WebGame& g = *game;
    World& world = g.host.world();
    bool quitNow = false;
    g.backend.PumpEvents(world, quitNow);
    world.platform().quitRequested = false;  // a page is closed by its browser
    // Away, the game is suspended as on a phone: no frames run but the one that delivers
    // the going-away event (a browser that still sends frames to a hidden page).
    if (g.backend.Paused() && world.Paused()) return;
    g.host.Step(float(dt));
    world.BuildDrawList(g.list);
    g.backend.Render(g.list);
}

void BrowserFrame() {
    WebGame& g = *game;
    if (g.closed) return;
    const double now = emscripten_get_now();
    const double dt = g.lastMs > 0 ? std::clamp((now - g.lastMs) / 1000.0, 0.0, kLongestStep) : 1.0 / 60;
    g.lastMs = now;
    RunFrame(dt);
    const double cost = emscripten_get_now() - now;
    if (!g.firstFrameTold) {
        g.firstFrameTold = true;
        tapvault_page_first_frame();
    }
    ++g.frames;
    g.frameCostMs += cost;
    g.frameCostMaxMs = std::max(g.frameCostMaxMs, cost);
}

// What the page shows in place of the game when it cannot start.
void Fail(const std::string& why) {
    Log::Error(why);
    tapvault_page_failed(why.c_str());
}

// A save the player chose on the previous page (a pasted code or an uploaded file) waits
// in this file; it replaces the save before the game opens it, as `tapvault save import`
// does on the desktop with the game closed. The page is told how it went.
constexpr const char* kPendingImport = "/import-pending";

// What importing `text` (a code or a document) did, in the player's words.
std::string ImportText(const std::string& text) {
    Result<savedoc::Rules> rules = savedoc::RulesFromAssets(kAssetsDir);
    if (!rules) return "Import failed: " + rules.error().message;
    Result<std::string> document =
        savecode::LooksLikeCode(text) ? savecode::Decode(text, savedoc::kMaxDocumentBytes) : Result<std::string>(text);
    if (!document) return "Import refused: " + document.error().message + "; nothing was changed";
    Result<savedoc::SaveContent> content = savedoc::Parse(*document, *rules);
    if (!content) return "Import refused: " + content.error().message + "; nothing was changed";
    std::string keptAs;
    if (Status done = ReplaceSave(kDataDir, *content, true, &keptAs); !done)
        return "Import failed: " + done.error().message + "; nothing was changed";
    return "Imported the save: balance " + savedoc::Balance(*content) + ", level " +
           std::to_string(savedoc::Level(*content));
}

void ImportPending() {
    std::FILE* f = std::fopen(kPendingImport, "rb");
    if (!f) return;
    std::string text;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
        text.append(buf, n);
        if (text.size() > savedoc::kMaxDocumentBytes * 2) break;
    }
    std::fclose(f);
    std::remove(kPendingImport);
    const std::string message = ImportText(text);
    Log::Info(message);
    tapvault_page_import_done(message.c_str());
}

void StartGame() {
    WebGame& g = *game;
    AppOptions& o = g.options;
    o.dataDir = kDataDir;
    o.assetsDir = kAssetsDir;
    ImportPending();
    SettingsStore& device = g.host.OpenDevice(o.dataDir);
    (void)device;
    SdlOptions so;
    so.assetsDir = o.assetsDir;
    if (Status window = g.backend.Init(so); !window) return Fail("cannot open the canvas: " + window.error().message);
    g.backend.Drawer()->SetThemeAround(true);  // the page fills the screen in the scene's colour
    if (Status started = g.host.Init(o, &g.backend.Audio()); !started) return Fail(started.error().message);
    World& world = g.host.world();
    world.platform().desktopWindow = false;   // no quit button: the browser closes pages
    world.platform().displayRefreshRate = 0;  // the browser paces the frames
    g.host.SetUrlOpener([&g](const std::string& url) { g.backend.OpenURL(url); });
    if (SaveCommit* saves = world.platform().saves)
        saves->SetCommitGate([&g] { return g.sync.Busy() && !g.closing; }, [&g] { g.sync.Request(); });
    g.host.Start();
    // The first save of a new player (or the recovery of an unfinished commit) is copied.
    g.sync.Request();
    tapvault_page_started();
    emscripten_set_main_loop(BrowserFrame, 0, false);
}

}  // namespace

extern "C" {

// The data folder has been read from IndexedDB (`error` empty) or could not be.
EMSCRIPTEN_KEEPALIVE void tapvault_storage_opened(const char* error) {
    if (error && *error) {
        // Play goes on in memory only; the copy after the first commit tries again.
        Log::Warning(std::string("Saves could not be read from the browser's storage: ") + error);
    }
    StartGame();
}

EMSCRIPTEN_KEEPALIVE void tapvault_storage_saved(const char* error) {
    if (game) game->sync.Done(error ? error : "");
}

// The page's visibility event. Hidden: the going-away frame runs now, since a hidden
// page gets no more animation frames; what it saves is copied. Shown again: the next
// animation frame delivers the coming back.
EMSCRIPTEN_KEEPALIVE void tapvault_visibility(int hidden) {
    if (!game || game->closed) return;
    WebGame& g = *game;
    if (hidden && !g.away) {
        g.away = true;
        // SDL hears of it too, but its listener may come after the page's: the event is
        // sent here, so this frame delivers it (a second one changes nothing).
        g.backend.PushWindowEvent(SDL_WINDOWEVENT_HIDDEN);
        RunFrame(1.0 / 60);
        if (g.sync.Owed() && !g.sync.Busy()) g.sync.Request();
    } else if (!hidden) {
        g.away = false;
        g.lastMs = 0;
    }
}

// The page is being closed or reloaded: the last frame, a final commit and a copy whose
// writes are all handed to IndexedDB before this returns (the page gets no later turn).
// A copy still in flight does not hold the commit back: IndexedDB runs the two in order.
EMSCRIPTEN_KEEPALIVE void tapvault_close() {
    if (!game || game->closed) return;
    WebGame& g = *game;
    g.closing = true;
    if (!g.away) {
        g.away = true;
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
        RunFrame(1.0 / 60);
    }
    g.closed = true;
    emscripten_cancel_main_loop();
    if (SaveCommit* saves = g.host.world().platform().saves; saves && saves->Pending()) (void)saves->Commit();
    g.host.world().platform().settings->Commit();
    if (SettingsStore* device = g.host.device()) device->Commit();
    tapvault_storage_save();
}

// For the page's own checks and the tests: the game state as JSON, where an object is
// on the page (CSS pixels, "x,y"; empty when there is no such object), whether every
// commit has been copied, and what the last frame cost.
EMSCRIPTEN_KEEPALIVE const char* tapvault_state() {
    static std::string text;
    text = game && !game->closed ? GameStateJson(game->host.world()).dump() : "{}";
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* tapvault_locate(const char* name) {
    static std::string text;
    text.clear();
    if (!game || game->closed) return text.c_str();
    World& world = game->host.world();
    GameObject* o = world.Find(name);
    if (!o || !o->ActiveInHierarchy()) return text.c_str();
    Vec2 at = game->backend.CanvasToWindow(CanvasPositionOf(world, o));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f,%.1f", double(at.x), double(at.y));
    text = buf;
    return text.c_str();
}

// Before an export: the game's state as it is now is saved and committed, so the export
// holds the balance on screen, not the one of the last save. 1 when done; 0 while a copy
// to the browser's storage holds commits back (ask again shortly); -1 when the commit failed.
EMSCRIPTEN_KEEPALIVE int tapvault_save_now() {
    if (!game || game->closed) return -1;
    SaveCommit* saves = game->host.world().platform().saves;
    if (!saves) return 1;
    if (saves->Held()) return 0;
    if (GameManager* gm = GameManager::Controller()) {
        gm->SaveAllVars();
        if (auto* stats = gm->GetComponent<Statistics>()) stats->SaveNow();
    }
    Status done = saves->Commit();
    if (!done && done.error().kind == ErrorKind::Busy) return 0;
    if (!done) Log::Warning("Cannot save before the export: " + done.error().message);
    return done ? 1 : -1;
}

// The committed save as the export document (`code` 0) or as a TV1: code (1); empty
// when it cannot be read (the reason is logged).
EMSCRIPTEN_KEEPALIVE const char* tapvault_export(int code) {
    static std::string text;
    text.clear();
    Result<savedoc::SaveContent> content = savedoc::ReadCommitted(kDataDir);
    if (!content) {
        Log::Warning("Cannot export the save: " + content.error().message);
        return text.c_str();
    }
    const std::string document = savedoc::ToJson(*content, SystemClock().Now().ToIso8601())
                                     .dump(2, ' ', false, nlohmann::json::error_handler_t::replace) +
                                 "\n";
    text = code ? savecode::Encode(document) : document;
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE int tapvault_saved() {
    if (!game) return 0;
    SaveCommit* saves = game->host.world().platform().saves;
    return !game->sync.Busy() && !game->sync.Owed() && game->sync.LastError().empty() && !(saves && saves->Pending());
}

// "frames,mean ms,longest ms" of the frame callbacks since the last call.
EMSCRIPTEN_KEEPALIVE const char* tapvault_frame_costs() {
    static std::string text;
    if (!game) return "";
    WebGame& g = *game;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d,%.3f,%.3f", g.frames, g.frames ? g.frameCostMs / g.frames : 0.0,
                  g.frameCostMaxMs);
    g.frames = 0;
    g.frameCostMs = 0;
    g.frameCostMaxMs = 0;
    text = buf;
    return text.c_str();
}

}  // extern "C"

int main(int argc, char** argv) {
    Log::ThresholdFromEnvironment();
    Result<AppOptions> opts = ParseOptions(argc, argv);
    if (!opts) {
        Fail(opts.error().message);
        return 1;
    }
    game = new WebGame();  // lives as long as the page
    game->options = std::move(*opts);
    tapvault_storage_open(kDataDir);
    return 0;
}
