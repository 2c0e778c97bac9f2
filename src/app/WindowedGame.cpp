// The desktop game loop: SDL2 window, input, the world stepped once per frame at the
// display's refresh rate, drawing, and a clean save when the window closes. A script
// drives the same loop through the window's own event queue.
#include "app/WindowedGame.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/GameHost.h"
#include "platform/Log.h"
#include "platform/sdl/FramePacer.h"
#include "platform/sdl/SdlBackend.h"

namespace {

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
        pacer_.SetTargetFrameRate(world.platform().targetFrameRate);
        const float dt = fixed_ ? dt_ : float(measured_);
        // In the background the game is suspended, as on a phone: no frames run, except
        // the one that delivers the going-away event (and records its moment).
        if (!backend_.Paused() || !world.Paused() || quit_) {
            host_.Step(dt);
            world.BuildDrawList(list_);
            backend_.Render(list_);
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

private:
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
    world.platform().settings->Commit();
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
