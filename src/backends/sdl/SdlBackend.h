#pragma once
// The desktop (and phone) face of the game on SDL2: a resizable window with the 9:16
// play area letterboxed in it, input turned into the world's canvas-space events,
// drawing of each frame's DrawList, PNG screenshots (also headless, on SDL's dummy
// video driver) and sound through SDL2_mixer. The engine never sees SDL.
#include <SDL.h>

#include <memory>
#include <string>

#include <optional>
#include "backends/sdl/DrawListRenderer.h"
#include "backends/sdl/FrameDamage.h"
#include "backends/sdl/PartialPresent.h"
#include "backends/sdl/SdlAudioDevice.h"
#include "engine/Math.h"
#include "engine/Render.h"

#include "services/AudioDevice.h"
#include "services/Result.h"

class World;

struct SdlOptions {
    int width = 450, height = 800;
    // Where the window opens (the last run's place); centred by default.
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    bool fullscreen = false;
    /// Rasterised sprites are kept here across runs (empty: not kept).
    std::string spriteCacheDir;
    std::string assetsDir;
    /// SDL's "dummy" video driver and no sound device: headless screenshots in CI
    /// without a display.
    bool offscreen = false;
    bool audio = true;
};

class SdlBackend {
public:
    SdlBackend();
    ~SdlBackend();
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    /// Opens the window and renderer. Sound problems never fail it (see Audio()).
    Status Init(const SdlOptions& options);
    void Shutdown();
    bool Initialised() const { return renderer_ != nullptr; }

    /// The display's refresh rate in Hz, 0 when unknown.
    int DisplayRefreshRate();

    /// Turns pending SDL events into world input. On a quit request it queues a Pause
    /// (unless already paused) and sets `quit`: run one more frame so the game can save.
    void PumpEvents(World& world, bool& quit);
    /// True while the app is in the background or minimised, as last told to the world.
    bool Paused() const { return paused_; }
    /// True once a frame has been presented; window events before it are ignored.
    bool Presented() const { return presented_; }

    // Scripted input through SDL's own event queue, handled by PumpEvents like a player's:
    // a left mouse button at a canvas position, a window event (a minimise, a restore),
    // the back key, a file dropped on the window. False when SDL refused the event.
    bool PushMouseButton(Vec2 canvas, bool down);
    bool PushWindowEvent(Uint8 event);
    bool PushBackKey(bool down);
    bool PushDropFile(const std::string& path);
    /// Window position (points) of a canvas position.
    Vec2 CanvasToWindow(Vec2 canvas) const;

    /// Draws the list's frame and presents it, unless it shows exactly what the window
    /// shows already and the window system has not asked for a repaint (exposed,
    /// resized, render targets lost).
    void Render(const DrawList& list);
    /// Frames drawn and presented since Init.
    long long FramesPresented() const { return framesPresented_; }
    /// Frames drawn only in part (the rest kept on screen from before) since Init.
    long long PartialFrames() const { return partialFrames_; }
    /// The share of the window's pixels drawn, over the frames drawn since Init.
    double DrawnShare() const { return windowPixels_ > 0 ? double(drawnPixels_) / double(windowPixels_) : 0; }
    /// Draws the list at width x height and writes it as a PNG.
    bool SaveScreenshot(const DrawList& list, const std::string& pngPath, int width = 540, int height = 960);

    /// Sound through the mixer, or state-only playback when no sound device opened.
    IAudioDevice& Audio();
    void OpenURL(const std::string& url);
    bool SetClipboardText(const std::string& text);
    std::optional<std::string> ClipboardText();
    void SetTitle(const std::string& title);
    /// F11 and Alt+Enter: the window fills the screen, or comes back.
    void ToggleFullscreen();
    bool Fullscreen() const;
    /// The window's place and size when not full screen, to open there next time.
    SDL_Rect WindowedGeometry() const;

    SDL_Window* Window() const { return window_; }
    SDL_Renderer* Renderer() const { return renderer_; }
    /// Null before Init.
    DrawListRenderer* Drawer() const { return drawer_.get(); }

private:
    void SetPaused(World& world, bool paused);
    void SetIcon();
    Vec2 WindowToCanvas(float x, float y) const;
    void HandleFinger(World& world, const SDL_TouchFingerEvent& finger, Uint32 type);
    void HandleEvent(World& world, const SDL_Event& e, bool& quit);
    void HandleWindowEvent(World& world, const SDL_WindowEvent& window, bool quit);
    /// Mouse buttons, motion and the wheel.
    void HandleMouse(World& world, const SDL_Event& e);
    void HandleKey(World& world, const SDL_KeyboardEvent& key, bool& quit);

    SdlOptions options_;
    bool sdlUp_ = false;
    bool ttfUp_ = false, imgUp_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<DrawListRenderer> drawer_;
    std::unique_ptr<SdlAudioDevice> audio_;
    SilentAudioDevice silentBeforeInit_;
    bool paused_ = false;
    SDL_Rect windowed_{0, 0, 0, 0};  // last place and size outside full screen
    bool presented_ = false;
    // What the window shows, to tell whether a new frame changes it.
    FrameDamage damage_;
    // Drawing and presenting only the changed part, where the driver allows it.
    PartialPresent partial_;
    bool repaint_ = false;  // the window system lost the window's pixels: draw again
    long long framesPresented_ = 0;
    long long partialFrames_ = 0;
    long long drawnPixels_ = 0, windowPixels_ = 0;
    // Touch: one finger drives the pointer; a new finger lifts the previous one first,
    // so quick taps with several fingers each count as a tap.
    bool fingerActive_ = false;
    SDL_FingerID finger_ = 0;
    Vec2 fingerLast_;
};
