// The desktop game loop: SDL2 window, input, the world stepped once per frame at the
// display's refresh rate, drawing, and a clean save when the window closes.
#include "app/WindowedGame.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/GameHost.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "platform/XdgDirs.h"
#include "platform/sdl/FramePacer.h"
#include "platform/sdl/SdlBackend.h"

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

}  // namespace

int RunWindowedGame(const AppOptions& o) {
    const auto launched = std::chrono::steady_clock::now();
    std::string why;
    if (DisplayMissing(why)) {
        std::fprintf(stderr,
                     "tapvault: %s. Start it from a desktop session, set SDL_VIDEODRIVER to choose a video "
                     "driver, or use --headless.\n",
                     why.c_str());
        return 1;
    }
    // The data folder is checked before any window opens.
    std::string dataDir = o.dataDir.empty() ? GameHost::DefaultDataDir() : o.dataDir;
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec || !std::filesystem::is_directory(dataDir)) {
        std::fprintf(stderr, "tapvault: cannot create the data folder %s: %s\n", dataDir.c_str(),
                     ec ? ec.message().c_str() : "not a folder");
        return 1;
    }
    AppOptions opts = o;
    opts.dataDir = dataDir;
    opts.assetsDir = GameHost::FindAssets(o.assetsDir);
    if (opts.assetsDir.empty()) {
        std::fprintf(stderr, "tapvault: %s\n", GameHost::MissingAssetsMessage(o.assetsDir).c_str());
        return 1;
    }
    if (std::string state = XdgStateHome(); !state.empty()) {
        auto file = Log::OpenFile(state + "/tapvault");
        if (!file) Log::Warning("No log file: " + file.error().message);
    }

    // The backend outlives the host: the world's removal hooks still reach its sound.
    SdlBackend backend;
    GameHost host;
    SettingsStore& device = host.OpenDevice(dataDir);
    SdlOptions so;
    so.width = o.width;
    so.height = o.height;
    RestoreGeometry(device, so, o.sizeGiven);
    so.assetsDir = opts.assetsDir;
    if (std::string cache = XdgCacheHome(); !cache.empty()) so.spriteCacheDir = cache + "/tapvault/sprites";
    std::string error;
    if (!backend.Init(so, &error)) {
        std::fprintf(stderr, "tapvault: cannot open the window: %s\n", error.c_str());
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
    if (!host.Init(opts, &backend.Audio(), error)) {
        std::fprintf(stderr, "tapvault: %s\n", error.c_str());
        return 1;
    }
    World& world = host.world();
    world.platform().displayRefreshRate = backend.DisplayRefreshRate();
    host.SetUrlOpener([&backend](const std::string& url) { backend.OpenURL(url); });
    host.Start();
    Log::Debug("Main scene built " + sinceStart() + " after start");

    FramePacer pacer(world.platform().targetFrameRate);
    DrawList list;
    double dt = 1.0 / FramePacer::kFallbackFrameRate;
    bool quit = false;
    while (true) {
        bool quitNow = false;
        backend.PumpEvents(world, quitNow);
        if (quitNow) quit = true;
        if (world.platform().quitRequested && !quit) {
            // The settings menu's quit button: the same last frame as closing the window.
            world.QueueInput(InputEvent{InputEvent::Kind::Pause, {}, 0});
            quit = true;
        }
        pacer.SetTargetFrameRate(world.platform().targetFrameRate);
        // In the background the game is suspended, as on a phone: no frames run, except
        // the one that delivers the going-away event (and records its moment).
        if (!backend.Paused() || !world.Paused() || quit) {
            host.Step(float(dt));
            world.BuildDrawList(list);
            backend.Render(list);
            if (world.FrameCount() % 600 == 0 && Log::Threshold() == LogLevel::Debug && backend.Drawer()) {
                auto* d = backend.Drawer();
                char line[160];
                std::snprintf(line, sizeof line, "Textures: sprites %.1f MB in %zu, text %.1f MB in %zu",
                              double(d->Sprites().Bytes()) / 1048576.0, d->Sprites().Count(),
                              double(d->Texts().Bytes()) / 1048576.0, d->Texts().Textures());
                Log::Debug(line);
            }
            if (world.FrameCount() == 1) {
                auto ms =
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - launched);
                Log::Info("First frame drawn " + std::to_string(ms.count()) + " ms after start");
            }
        } else {
            SDL_Delay(30);
        }
        if (quit) break;  // the frame that handled the pause has run and saved
        dt = pacer.EndFrame();
    }
    world.platform().settings->Commit();
    SaveGeometry(device, backend);
    Log::CloseFile();
    return 0;
}

HeadlessDriver::Screenshot MakeScreenshotter(const std::string& assetsDir) {
    // The renderer is opened on SDL's offscreen driver at the first screenshot.
    auto backend = std::make_shared<std::unique_ptr<SdlBackend>>();
    return [backend, assetsDir](const DrawList& list, const std::string& path, std::string& error) {
        if (!*backend) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
            auto b = std::make_unique<SdlBackend>();
            SdlOptions so;
            so.assetsDir = assetsDir;
            so.offscreen = true;
            so.audio = false;
            if (!b->Init(so, &error)) return false;
            *backend = std::move(b);
        }
        if (!(*backend)->SaveScreenshot(list, path)) {
            error = "could not write " + path;
            return false;
        }
        return true;
    };
}
