// The desktop game loop: SDL2 window, input, the world stepped once per frame at the
// display's refresh rate, drawing, and a clean save when the window closes. A script
// drives the same loop through the window's own event queue.
#include "app/WindowedGame.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/GameHost.h"
#include "backends/sdl/FramePacer.h"
#include "backends/sdl/SdlBackend.h"
#include "services/DesktopOs.h"
#include "services/Log.h"
#include "services/SettingsStore.h"
#include "services/XdgDirs.h"

namespace {

bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Without a display SDL would fall back to its offscreen driver and the game would
// run where nobody can see it.
bool DisplayMissing(std::string& why) {
#if defined(__linux__) && !defined(__ANDROID__)
    if (Set("SDL_VIDEODRIVER") || Set("DISPLAY") || Set("WAYLAND_DISPLAY")) return false;
    why = "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return true;
#else
    (void)why;
    return false;
#endif
}

bool OffscreenDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// Device-table keys of the window's place and size.
constexpr const char* kWindowX = "windowX";
constexpr const char* kWindowY = "windowY";
constexpr const char* kWindowW = "windowWidth";
constexpr const char* kWindowH = "windowHeight";
constexpr const char* kFullscreen = "fullscreen";

void RestoreGeometry(const SettingsStore& device, SdlOptions& so, bool sizeFromFlag) {
    if (device.HasKey(kWindowX) && device.HasKey(kWindowY)) {
        so.x = device.GetInt(kWindowX, 0);
        so.y = device.GetInt(kWindowY, 0);
    }
    if (!sizeFromFlag && device.HasKey(kWindowW) && device.HasKey(kWindowH)) {
        int w = device.GetInt(kWindowW, so.width), h = device.GetInt(kWindowH, so.height);
        if (w >= 90 && h >= 160 && w <= 16384 && h <= 16384) {
            so.width = w;
            so.height = h;
        }
    }
    so.fullscreen = device.GetInt(kFullscreen, 0) != 0;
}

// A place remembered on a screen that is gone now would open the window out of sight.
void KeepOnScreen(SDL_Window* window) {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    SDL_Rect win{x, y, std::max(1, w), std::max(1, h)};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds, overlap;
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_IntersectRect(&win, &bounds, &overlap) && overlap.w >= 64 &&
            overlap.h >= 64)
            return;
    }
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void SaveGeometry(SettingsStore& device, const SdlBackend& backend) {
    SDL_Rect r = backend.WindowedGeometry();
    if (r.w > 0 && r.h > 0) {
        device.SetInt(kWindowX, r.x);
        device.SetInt(kWindowY, r.y);
        device.SetInt(kWindowW, r.w);
        device.SetInt(kWindowH, r.h);
    }
    device.SetInt(kFullscreen, backend.Fullscreen() ? 1 : 0);
    device.Commit();
}

// The window's frame loop. A player's frames step by the measured frame time; with --dt
// or a script they step by the fixed one (the pacer still holds the rate). A script
// drives it like a player: presses are mouse buttons at the object's place on screen and
// going away is the window event a minimise sends, all through SDL's event queue.
class WindowDriver : public ScriptDriver {
public:
    WindowDriver(GameHost& host, SdlBackend& backend, const AppOptions& o,
                 std::chrono::steady_clock::time_point launched)
        : ScriptDriver(host, o.dt,
                       [&backend](const DrawList& list, const std::string& path) -> Status {
                           if (backend.SaveScreenshot(list, path)) return {};
                           return MakeError("could not write " + path);
                       }),
          backend_(backend),
          fixed_(o.Scripted() || o.dtGiven),
          launched_(launched),
          pacer_(host.world().platform().targetFrameRate) {}

    void Frame() override {
        World& world = host_.world();
        bool quitNow = false;
        backend_.PumpEvents(world, quitNow);
        if (quitNow) quit_ = true;
        if (world.platform().quitRequested && !quit_) {
            // The settings menu's quit button: the same last frame as closing the window.
            world.QueueInput(InputEvent{InputEvent::Kind::Pause, {}, 0});
            quit_ = true;
        }
        pacer_.SetTargetFrameRate(world.platform().targetFrameRate);
        const float dt = fixed_ ? dt_ : float(measured_);
        // In the background the game is suspended, as on a phone: no frames run, except
        // the one that delivers the going-away event (and records its moment).
        if (!backend_.Paused() || !world.Paused() || quit_) {
            host_.Step(dt);
            world.BuildDrawList(list_);
            backend_.Render(list_);
            if (world.FrameCount() % 600 == 0 && Log::Threshold() == LogLevel::Debug) LogTextureMemory();
            if (!firstLogged_) {
                firstLogged_ = true;
                auto ms =
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - launched_);
                Log::Info("First frame drawn " + std::to_string(ms.count()) + " ms after start");
            }
            measured_ = pacer_.EndFrame();
        } else if (!fixed_) {
            SDL_Delay(30);
            measured_ = pacer_.EndFrame();
        }
        // A scripted clock moves with game time, also while the app is away.
        if (auto* c = host_.manualClock()) c->Advance(TimeSpan::FromSeconds(dt));
    }
    bool Ended() const override { return quit_; }

protected:
    void Press(GameObject* o) override { Push(o, true); }
    void Release(GameObject* o) override { Push(o, false); }
    void PressBack() override {
        backend_.PushBackKey(true);
        backend_.PushBackKey(false);
    }
    void SetAway(bool away) override {
        // There may be no window manager to honour a real minimise (a bare X server): send
        // what one would report.
        backend_.PushWindowEvent(away ? SDL_WINDOWEVENT_MINIMIZED : SDL_WINDOWEVENT_RESTORED);
    }
    Status DropFile(const std::string& path) override {
        // Through SDL's queue, as a file a player drags onto the window arrives.
        if (backend_.PushDropFile(path)) return {};
        return MakeError(std::string("SDL refused the dropped file: ") + SDL_GetError());
    }

private:
    void LogTextureMemory() {
        DrawListRenderer* d = backend_.Drawer();
        if (!d) return;
        char line[160];
        std::snprintf(line, sizeof line, "Textures: sprites %.1f MB in %zu, text %.1f MB in %zu",
                      double(d->Sprites().Bytes()) / 1048576.0, d->Sprites().Count(),
                      double(d->Texts().Bytes()) / 1048576.0, d->Texts().Textures());
        Log::Debug(line);
    }
    void Push(GameObject* o, bool down) {
        if (!backend_.PushMouseButton(CanvasPositionOf(host_.world(), o), down))
            Log::Warning(std::string("Scripted mouse button dropped: ") + SDL_GetError());
    }

    SdlBackend& backend_;
    bool fixed_;
    std::chrono::steady_clock::time_point launched_;
    FramePacer pacer_;
    DrawList list_;
    double measured_ = 1.0 / FramePacer::kFallbackFrameRate;
    bool quit_ = false;
    bool firstLogged_ = false;
};

}  // namespace

int RunWindowedGame(const AppOptions& o) {
    const auto launched = std::chrono::steady_clock::now();
    std::string noDisplay;
    if (DisplayMissing(noDisplay)) {
        std::fprintf(stderr,
                     "tapvault: %s. Start it from a desktop session, set SDL_VIDEODRIVER to choose a video "
                     "driver, or use --headless.\n",
                     noDisplay.c_str());
        return 1;
    }
    // The data folder is checked and locked before any window opens; a second copy on
    // the same folder says so and leaves everything as it was.
    std::string dataDir = o.dataDir.empty() ? GameHost::DefaultDataDir() : o.dataDir;
    auto lock = GameHost::LockDataFolder(dataDir);
    if (!lock) {
        const std::string& why = lock.error().message;
        std::fprintf(stderr, "tapvault: %s\n", why.c_str());
        if (lock.error().kind == ErrorKind::Busy)
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Tapvault is already running", why.c_str(), nullptr);
        return 1;
    }
    AppOptions opts = o;
    opts.dataDir = dataDir;
    opts.assetsDir = GameHost::FindAssets(o.assetsDir);
    if (opts.assetsDir.empty()) {
        std::fprintf(stderr, "tapvault: %s\n", GameHost::MissingAssetsMessage(o.assetsDir).c_str());
        return 1;
    }
    // A scripted run (tests, investigations) keeps to stderr.
    if (std::string state = XdgStateHome(); !state.empty() && !o.Scripted()) {
        auto file = Log::OpenFile(state + "/tapvault");
        if (!file) Log::Warning("No log file: " + file.error().message);
    }

    // The backend outlives the host: the world's removal hooks still reach its sound.
    SdlBackend backend;
    GameHost host;
    host.AdoptLock(std::move(*lock));
    SettingsStore& device = host.OpenDevice(dataDir);
    SdlOptions so;
    so.width = o.width;
    so.height = o.height;
    RestoreGeometry(device, so, o.sizeGiven);
    so.assetsDir = opts.assetsDir;
    if (std::string cache = XdgCacheHome(); !cache.empty()) so.spriteCacheDir = cache + "/tapvault/sprites";
    if (Status window = backend.Init(so); !window) {
        std::fprintf(stderr, "tapvault: cannot open the window: %s\n", window.error().message.c_str());
        return 1;
    }
    if (OffscreenDriver() && !Set("SDL_VIDEODRIVER")) {
        std::fprintf(stderr,
                     "tapvault: no display could be opened (SDL chose its offscreen driver). Check DISPLAY or "
                     "WAYLAND_DISPLAY, or use --headless.\n");
        return 1;
    }
    KeepOnScreen(backend.Window());
    auto sinceStart = [&launched] {
        return std::to_string(
                   std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - launched)
                       .count()) +
               " ms";
    };
    Log::Debug("Window and renderer ready " + sinceStart() + " after start");
    if (Status started = host.Init(opts, &backend.Audio()); !started) {
        std::fprintf(stderr, "tapvault: %s\n", started.error().message.c_str());
        return 1;
    }
    World& world = host.world();
    world.platform().displayRefreshRate = backend.DisplayRefreshRate();
    host.SetUrlOpener([&backend](const std::string& url) { backend.OpenURL(url); });
    // A script keeps its clipboard to itself unless told otherwise; a player's game uses
    // the desktop's.
    if (opts.script.empty() || opts.desktopClipboard)
        if (auto* os = dynamic_cast<DesktopOs*>(host.os()))
            os->SetClipboardBridge([&backend](const std::string& t) { return backend.SetClipboardText(t); },
                                   [&backend] { return backend.ClipboardText(); });
    host.Start();
    Log::Debug("Main scene built " + sinceStart() + " after start");

    WindowDriver driver(host, backend, opts, launched);
    int rc = 0;
    if (!opts.script.empty()) {
        // As headless: the script, then --frames, then the state; the window closes.
        std::istringstream in(opts.scriptText);
        rc = driver.RunScript(in, std::cout, std::cerr);
        if (rc == 0) {
            driver.RunFrames(opts.frames);
            driver.Dump(std::cout);
        }
    } else {
        while (!driver.Ended()) driver.Frame();  // the frame that handled the quit has run and saved
    }
    Log::Debug("Frames: " + std::to_string(world.FrameCount()) + " stepped, " +
               std::to_string(backend.FramesPresented()) + " drawn and presented, " +
               std::to_string(backend.PartialFrames()) + " of them in part (" +
               std::to_string(int(std::lround(backend.DrawnShare() * 100))) + " % of the pixels drawn)");
    world.platform().settings->Commit();
    SaveGeometry(device, backend);
    Log::CloseFile();
    return rc;
}

ScriptDriver::Screenshot MakeScreenshotter(const std::string& assetsDir) {
    // The renderer is opened on SDL's offscreen driver at the first screenshot.
    auto backend = std::make_shared<std::unique_ptr<SdlBackend>>();
    return [backend, assetsDir](const DrawList& list, const std::string& path) -> Status {
        if (!*backend) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
            auto b = std::make_unique<SdlBackend>();
            SdlOptions so;
            so.assetsDir = assetsDir;
            so.offscreen = true;
            so.audio = false;
            if (Status opened = b->Init(so); !opened) return opened;
            *backend = std::move(b);
        }
        if (!(*backend)->SaveScreenshot(list, path)) return MakeError("could not write " + path);
        return {};
    };
}
