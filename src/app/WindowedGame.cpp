// The desktop game loop: SDL2 window, input, the world stepped once per frame at the
// display's refresh rate, drawing, and a clean save when the window closes.
#include "app/WindowedGame.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/GameHost.h"
#include "platform/Log.h"
#include "platform/sdl/FramePacer.h"
#include "platform/sdl/SdlBackend.h"

int RunWindowedGame(const AppOptions& o) {
    const auto launched = std::chrono::steady_clock::now();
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

    SdlBackend backend;
    SdlOptions so;
    so.width = o.width;
    so.height = o.height;
    so.assetsDir = opts.assetsDir;
    if (Status window = backend.Init(so); !window) {
        std::fprintf(stderr, "tapvault: cannot open the window: %s\n", window.error().message.c_str());
        return 1;
    }
    GameHost host;
    if (Status started = host.Init(opts, &backend.Audio()); !started) {
        std::fprintf(stderr, "tapvault: %s\n", started.error().message.c_str());
        return 1;
    }
    World& world = host.world();
    world.platform().displayRefreshRate = backend.DisplayRefreshRate();
    host.SetUrlOpener([&backend](const std::string& url) { backend.OpenURL(url); });
    host.Start();

    FramePacer pacer(world.platform().targetFrameRate);
    DrawList list;
    double dt = 1.0 / FramePacer::kFallbackFrameRate;
    bool quit = false;
    while (true) {
        bool quitNow = false;
        backend.PumpEvents(world, quitNow);
        if (quitNow) quit = true;
        pacer.SetTargetFrameRate(world.platform().targetFrameRate);
        // In the background the game is suspended, as on a phone: no frames run, except
        // the one that delivers the going-away event (and records its moment).
        if (!backend.Paused() || !world.Paused() || quit) {
            host.Step(float(dt));
            world.BuildDrawList(list);
            backend.Render(list);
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
    return 0;
}

HeadlessDriver::Screenshot MakeScreenshotter(const std::string& assetsDir) {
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
