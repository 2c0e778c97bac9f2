/*
 * Connects the game to SDL: it owns the window, renderer and audio device, turns SDL events into
 * world input, and puts draw lists on screen. Init builds everything in order and Shutdown takes
 * it down in reverse need, also after a failed Init. Events go from PumpEvents through one handler
 * per kind into the world's input queue, with positions converted to canvas units. Render asks
 * damage_ what changed and then skips the frame, draws parts of it or draws it whole; repaint_,
 * set by window events, forces the last. The Push methods feed made-up events through SDL's own
 * queue, so they take the same path as real ones.
 */
#include "backends/sdl/SdlBackend.h"

#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstring>

#include "engine/World.h"
#include "services/DesktopOs.h"
#include "services/Log.h"

namespace {
void Queue(World& world, InputEvent::Kind kind, Vec2 pos = {}, float wheel = 0) {
    InputEvent e{kind, pos, wheel};
    world.QueueInput(e);
}

// Escape stands in for the back key of Android, so both give the same input.
bool IsBackKey(SDL_Scancode code) { return code == SDL_SCANCODE_ESCAPE || code == SDL_SCANCODE_AC_BACK; }

// F11, or Alt with either Enter key.
bool IsFullscreenKey(const SDL_Keysym& k) {
    const bool enter = k.scancode == SDL_SCANCODE_RETURN || k.scancode == SDL_SCANCODE_KP_ENTER;
    return k.scancode == SDL_SCANCODE_F11 || (enter && (k.mod & KMOD_ALT));
}

// Compares the key's symbol and not its position, so it follows the letter Q on the user's
// keyboard layout.
bool IsQuitKey(const SDL_Keysym& k) { return k.sym == SDLK_q && (k.mod & KMOD_CTRL); }
}  // namespace

SdlBackend::SdlBackend() = default;

SdlBackend::~SdlBackend() { Shutdown(); }

namespace {
/// The fastest renderer the system has, else software (with render targets if it can).
SDL_Renderer* CreateRenderer(SDL_Window* window, bool dummy) {
    SDL_Renderer* r = nullptr;
    // The dummy driver shows nothing, so acceleration is not even tried with it.
    if (!dummy) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    // The last attempt gives up render targets; SaveScreenshot has its own way to draw without
    // them.
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    return r;
}
}  // namespace

Status SdlBackend::Init(const SdlOptions& options) {
    // A second Init starts from nothing, so the flags and pointers below describe this run alone.
    Shutdown();
    options_ = options;
    // These hints are read when the renderer and textures are created, so they must be set before
    // that. With vsync off, presenting does not wait for the display.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // The back key is the game's to handle (it asks before quitting).
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // Hints outlive SDL_Quit: a later on-screen Init must not inherit the dummy driver.
    if (options.offscreen)
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    else
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);

    // Audio is left out here and started separately below, so a machine without sound can still
    // run the game.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        return MakeError(std::string("SDL_Init: ") + SDL_GetError());
    }
    // Each of these flags is set only after its library is up, so that Shutdown undoes just what
    // was done.
    sdlUp_ = true;
    if (TTF_Init() != 0) {
        // The message is taken before Shutdown, whose own SDL calls could replace it.
        Error error = MakeError(std::string("TTF_Init: ") + TTF_GetError());
        Shutdown();
        return error;
    }
    ttfUp_ = true;
    IMG_Init(IMG_INIT_PNG);  // SVG needs no init; PNG saving works without libpng too
    imgUp_ = true;

    // The driver in use is asked for, because the environment can also choose the dummy one
    // without the offscreen option.
    const char* driver = SDL_GetCurrentVideoDriver();
    bool dummy = driver && std::strcmp(driver, "dummy") == 0;
    // Without a given size the window opens at 450x800, which is exactly 9:16 and so has no bars.
    int w = options.width > 0 ? options.width : 450, h = options.height > 0 ? options.height : 800;
    // Hidden until the renderer exists: an OpenGL renderer re-creates the window, which
    // would otherwise flash shown, hidden, shown before the first frame.
    window_ = SDL_CreateWindow("Tapvault", options.x, options.y, w, h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN |
                                   (options.fullscreen && !dummy ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (!window_) {
        Error error = MakeError(std::string("SDL_CreateWindow: ") + SDL_GetError());
        Shutdown();
        return error;
    }
    renderer_ = CreateRenderer(window_, dummy);
    if (!renderer_) {
        Error error = MakeError(std::string("SDL_CreateRenderer: ") + SDL_GetError());
        Shutdown();
        return error;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0)
        Log::Info(std::string("SDL video driver ") + (driver ? driver : "?") + ", renderer " + info.name);
    drawer_ = std::make_unique<DrawListRenderer>(renderer_, options.assetsDir, options.spriteCacheDir);
    // What damage_ gets from the drawer here must be taken back before the drawer is destroyed;
    // Shutdown sets all three to null for that reason.
    damage_.SetReach(drawer_->Reach());
    damage_.SetCore(drawer_->Core());
    // This must come after the renderer is made, since Open checks that its OpenGL context is
    // current and draws to this window.
    if (!options.offscreen && partial_.Open(window_, renderer_)) {
        Log::Debug("Frames are drawn and presented in part where they change");
        damage_.SetTurns(drawer_->Turns());  // wedges of turning pictures are worth it only then
    }
    if (!options.offscreen) SDL_ShowWindow(window_);
    // The requested place and size are kept for a start in full screen, where the real ones would
    // be those of the screen. In a window the real ones replace them, as the window manager may
    // have chosen otherwise.
    windowed_ = {options.x, options.y, w, h};
    if (!options.fullscreen) windowed_ = WindowedGeometry();

    // The device is created even when sound is off; left unopened, it plays silently.
    audio_ = std::make_unique<SdlAudioDevice>(options.assetsDir + "/sounds");
    if (options.audio && !options.offscreen) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            Log::Warning(std::string("No sound (") + SDL_GetError() + "); playing silently");
        else
            audio_->Open();  // warns by itself when it falls back
    }
    // State from an earlier run is cleared. With presented_ false the first Render draws the whole
    // frame, and window events before it do not pause the game.
    paused_ = false;
    presented_ = false;
    fingerActive_ = false;
    damage_.Invalidate();
    repaint_ = false;
    framesPresented_ = 0;
    partialFrames_ = 0;
    drawnPixels_ = windowPixels_ = 0;
    return {};
}

// Can be called at any time and more than once: each step checks whether there is something to
// release. The order matters, since the mixer, textures, renderer and window all have to go before
// SDL itself. The audio device is closed but kept, so Audio() still returns a working, silent
// device afterwards.
void SdlBackend::Shutdown() {
    if (audio_) audio_->Close();
    partial_.Close();
    damage_.SetReach(nullptr);
    damage_.SetCore(nullptr);
    damage_.SetTurns(nullptr);
    drawer_.reset();  // textures before their renderer
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (ttfUp_) TTF_Quit();
    ttfUp_ = false;
    if (imgUp_) IMG_Quit();
    imgUp_ = false;
    if (sdlUp_) {
        Mix_Quit();
        SDL_Quit();
    }
    sdlUp_ = false;
}

// Returns 0 when the rate is unknown, either because SDL is down, the query fails or the display
// reports none. A window whose display cannot be told is taken to be on the first one.
int SdlBackend::DisplayRefreshRate() {
    if (!sdlUp_) return 0;
    int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0) return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

// Without a window the size stays 0x0, and the letterbox then answers with (0, 0).
Vec2 SdlBackend::WindowToCanvas(float x, float y) const {
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    // Window points, not pixels: on a high-density screen the two differ and mouse
    // positions come in points.
    return Letterbox(float(w), float(h)).OutputToCanvas({x, y});
}

// Queues an event only when the state changes. A window that reports both minimised and hidden
// pauses the world once, and one later resume is enough to undo it.
void SdlBackend::SetPaused(World& world, bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    Queue(world, paused ? InputEvent::Kind::Pause : InputEvent::Kind::Resume);
}

// Reduces many fingers to one pointer, the finger that came down last. SDL gives finger positions
// as fractions of the window, so they are scaled to window points first: 0.5 across a window 450
// wide is 225.
void SdlBackend::HandleFinger(World& world, const SDL_TouchFingerEvent& finger, Uint32 type) {
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    Vec2 pos = WindowToCanvas(finger.x * float(w), finger.y * float(h));
    switch (type) {
        case SDL_FINGERDOWN:
            // The world must see the first press end before another begins. If finger 1 was last
            // at B when finger 2 lands at C, it gets PointerUp at B and then PointerDown at C, and
            // later events from finger 1 are ignored.
            if (fingerActive_) Queue(world, InputEvent::Kind::PointerUp, fingerLast_);
            fingerActive_ = true;
            finger_ = finger.fingerId;
            fingerLast_ = pos;
            Queue(world, InputEvent::Kind::PointerDown, pos);
            break;
        case SDL_FINGERMOTION:
            if (!fingerActive_ || finger.fingerId != finger_) break;
            fingerLast_ = pos;
            Queue(world, InputEvent::Kind::PointerMove, pos);
            break;
        case SDL_FINGERUP:
            if (!fingerActive_ || finger.fingerId != finger_) break;
            fingerActive_ = false;
            Queue(world, InputEvent::Kind::PointerUp, pos);
            break;
        default:
            break;
    }
}

void SdlBackend::PumpEvents(World& world, bool& quit) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(world, e, quit);
}

// Quit is only ever set to true here, never cleared, so one request among many events in a pump is
// not lost.
void SdlBackend::HandleEvent(World& world, const SDL_Event& e, bool& quit) {
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            // Pausing first lets the world receive a Pause event ahead of the exit.
            SetPaused(world, true);
            quit = true;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            SetPaused(world, true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            SetPaused(world, false);
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            repaint_ = true;  // the window's pixels are gone
            break;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(world, e.window, quit);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEWHEEL:
            HandleMouse(world, e);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            HandleFinger(world, e.tfinger, e.type);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            HandleKey(world, e.key, quit);
            break;
        case SDL_DROPFILE:
            // The event owns the file name, so it is freed here whether or not the platform takes
            // dropped files.
            if (e.drop.file) {
                if (auto* os = dynamic_cast<DesktopOs*>(world.platform().os)) os->DropFile(e.drop.file);
                SDL_free(e.drop.file);
            }
            break;
        default:
            break;
    }
}

void SdlBackend::HandleWindowEvent(World& world, const SDL_WindowEvent& window, bool quit) {
    // Noted before the early return below, because a repaint is needed in any phase of the
    // window's life.
    if (window.event == SDL_WINDOWEVENT_EXPOSED || window.event == SDL_WINDOWEVENT_SIZE_CHANGED) repaint_ = true;
    // Until the first frame is on screen the window is still being set up (shown,
    // re-created): that is neither leaving nor coming back. Focus changes never are.
    if (!presented_) return;
    switch (window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            SetPaused(world, true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:  // what a restore of a maximised window reports
            // Once quitting, the world stays paused even if a show or restore event is still
            // waiting in the queue.
            if (!quit) SetPaused(world, false);
            break;
        default:
            break;
    }
}

void SdlBackend::HandleMouse(World& world, const SDL_Event& e) {
    // Touches arrive on their own as finger events.
    if (e.type == SDL_MOUSEMOTION) {
        // SDL can also report a touch as a mouse event. Those are dropped in all three branches,
        // or one tap would press twice.
        if (e.motion.which != SDL_TOUCH_MOUSEID)
            Queue(world, InputEvent::Kind::PointerMove, WindowToCanvas(float(e.motion.x), float(e.motion.y)));
        return;
    }
    if (e.type == SDL_MOUSEWHEEL) {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
        float notches = e.wheel.preciseY;
        // With flipped scrolling the sign is turned back, so the same sign means the same
        // direction on every system.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        if (notches == 0) return;
        Queue(world, InputEvent::Kind::Wheel, WindowToCanvas(float(e.wheel.mouseX), float(e.wheel.mouseY)), notches);
        return;
    }
    if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
    Queue(world, e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp,
          WindowToCanvas(float(e.button.x), float(e.button.y)));
}

// Back sends both its press and its release, so the world can tell how long it is held. The other
// keys act on the press alone.
void SdlBackend::HandleKey(World& world, const SDL_KeyboardEvent& key, bool& quit) {
    if (key.type == SDL_KEYUP) {
        if (IsBackKey(key.keysym.scancode)) Queue(world, InputEvent::Kind::BackUp);
        return;
    }
    // A held key repeats its press; without this, holding F11 would keep switching full screen on
    // and off.
    if (key.repeat) return;
    if (IsBackKey(key.keysym.scancode)) {
        Queue(world, InputEvent::Kind::BackDown);
    } else if (IsFullscreenKey(key.keysym)) {
        ToggleFullscreen();
    } else if (IsQuitKey(key.keysym)) {
        SetPaused(world, true);
        quit = true;
    }
}

namespace {
// Takes each three points as one triangle and halves the summed cross products: (0,0), (4,0),
// (0,3) gives 12 and so 6 pixels. Taking the absolute value makes the winding irrelevant. Points
// left over after the last full triple are ignored, and overlapping triangles count twice.
long long TriangleArea(const std::vector<SDL_FPoint>& t) {
    double area = 0;
    for (size_t i = 0; i + 2 < t.size(); i += 3)
        area += std::abs((t[i + 1].x - t[i].x) * (t[i + 2].y - t[i].y) - (t[i + 2].x - t[i].x) * (t[i + 1].y - t[i].y));
    return (long long)std::lround(area * 0.5);
}
}  // namespace

// Draws the list if something changed and brings it to the window. Without a renderer it does
// nothing.
void SdlBackend::Render(const DrawList& list) {
    if (!renderer_) return;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    // A frame that changes nothing on screen is neither drawn nor presented: an idle
    // scene with nothing moving costs no drawing at all. When the window system asks for
    // the window to be painted again, the same list is drawn whole again.
    const SDL_Rect dirty = damage_.Update(list, w, h);
    if (dirty.w <= 0 && !repaint_ && presented_) return;
    // The first frame and a requested repaint have no usable picture on screen to build on, so
    // they are drawn whole, as is a change that covers the full output.
    const bool whole = repaint_ || !presented_ || dirty.w <= 0 || (dirty.w == w && dirty.h == h);
    windowPixels_ += (long long)w * h;
    // A picture still being rasterised was left out or shown from another size: the frame
    // is drawn again once it is there.
    bool again = false;
    // Must run after every draw call, because it reads the drawer's report on the latest one; a
    // single incomplete part is enough to ask for another frame.
    auto drew = [&]() { again = again || drawer_->LastFrame().deferred > 0 || drawer_->LastFrame().standIns > 0; };
    if (partial_.Available() && !whole) {
        // The back buffer still holds the frame on screen: only the changed part is drawn
        // and copied to the window.
        for (const SDL_Rect& part : damage_.Parts()) {
            drawer_->DrawPart(list, w, h, part);
            drew();
            drawnPixels_ += (long long)part.w * part.h;
        }
        if (!damage_.Sweeps().empty()) {
            drawer_->DrawSweeps(list, w, h, damage_.Sweeps(), damage_.SweepBounds());
            drew();
            drawnPixels_ += TriangleArea(damage_.Sweeps());
        }
        // Copying starts only after all parts and sweeps are drawn, so overlapping areas reach the
        // window finished. A sweep is drawn as triangles but copied as its bounding rectangle; the
        // pixels around the triangles still match the screen.
        for (const SDL_Rect& part : damage_.Parts()) partial_.Present(renderer_, part, h);
        if (!damage_.Sweeps().empty()) partial_.Present(renderer_, damage_.SweepBounds(), h);
        ++partialFrames_;
    } else {
        drawer_->Draw(list, w, h);
        drew();
        // Even a whole frame is copied and not swapped here: after a swap the back buffer's
        // contents are undefined, and the next partial frame relies on them.
        if (partial_.Available())
            partial_.Present(renderer_, {0, 0, w, h}, h);
        else
            SDL_RenderPresent(renderer_);
        drawnPixels_ += (long long)w * h;
    }
    if (again) damage_.Invalidate();
    ++framesPresented_;
    repaint_ = false;
    if (!presented_) SetIcon();  // after the first frame: nothing on screen waits for it
    presented_ = true;
}

void SdlBackend::SetIcon() {
    // The app icon, rasterised from its picture for the window manager's task bar.
    if (SDL_RWops* rw = SDL_RWFromFile((options_.assetsDir + "/art/icon.svg").c_str(), "rb")) {
        // The loader leaves the stream open, so it is closed below in either case. SDL copies the
        // icon, which lets the surface be freed right away. A missing or unreadable picture just
        // leaves the default icon.
        if (SDL_Surface* icon = IMG_LoadSizedSVG_RW(rw, 128, 128)) {
            SDL_SetWindowIcon(window_, icon);
            SDL_FreeSurface(icon);
        }
        SDL_RWclose(rw);
    }
}

Vec2 SdlBackend::CanvasToWindow(Vec2 canvas) const {
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    return Letterbox(float(w), float(h)).CanvasToOutput(canvas);
}

// The canvas position is turned into whole window points, as in a real event, so the world may see
// it slightly rounded. True means the event was queued, not yet handled; PumpEvents does that.
bool SdlBackend::PushMouseButton(Vec2 canvas, bool down) {
    Vec2 at = CanvasToWindow(canvas);
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.timestamp = SDL_GetTicks();
    e.button.windowID = window_ ? SDL_GetWindowID(window_) : 0;
    // Any device other than SDL_TOUCH_MOUSEID will do; HandleMouse would drop that one.
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = int(std::lround(at.x));
    e.button.y = int(std::lround(at.y));
    return SDL_PushEvent(&e) == 1;
}

// Lets a caller play through minimising or restoring without the window manager; the window itself
// does not change.
bool SdlBackend::PushWindowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.timestamp = SDL_GetTicks();
    e.window.windowID = window_ ? SDL_GetWindowID(window_) : 0;
    e.window.event = event;
    return SDL_PushEvent(&e) == 1;
}

// The event starts zeroed, so repeat is 0 and HandleKey does not discard the press.
bool SdlBackend::PushBackKey(bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.timestamp = SDL_GetTicks();
    e.key.windowID = window_ ? SDL_GetWindowID(window_) : 0;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    e.key.keysym.sym = SDLK_ESCAPE;
    return SDL_PushEvent(&e) == 1;
}

bool SdlBackend::PushDropFile(const std::string& path) {
    // As SDL's own drop: the file name is SDL's to free once the event is handled.
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.timestamp = SDL_GetTicks();
    e.drop.windowID = window_ ? SDL_GetWindowID(window_) : 0;
    e.drop.file = SDL_strdup(path.c_str());
    if (!e.drop.file) return false;
    // The name changes owner only when the event was queued. If it was refused, no handler will
    // ever free it, so that happens here.
    if (SDL_PushEvent(&e) == 1) return true;
    SDL_free(e.drop.file);
    return false;
}

// Draws the list at any size, independent of the window, first into a texture and, if that fails,
// in software. The image surface receives the pixels either way. The window's own frame and its
// damage tracking are not touched.
bool SdlBackend::SaveScreenshot(const DrawList& list, const std::string& pngPath, int width, int height) {
    if (!renderer_ || width <= 0 || height <= 0) {
        Log::Warning("Screenshot skipped: no renderer or empty size");
        return false;
    }
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!image) {
        Log::Warning(std::string("Screenshot: ") + SDL_GetError());
        return false;
    }
    bool drawn = false;
    SDL_Texture* target =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (target && SDL_SetRenderTarget(renderer_, target) == 0) {
        drawer_->Draw(list, width, height, true);
        // The pixels are read while the texture is still the target; after the reset the call
        // would read the window's buffer.
        drawn = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, image->pixels, image->pitch) == 0;
        SDL_SetRenderTarget(renderer_, nullptr);
    }
    if (target) SDL_DestroyTexture(target);
    if (!drawn) {
        // No render targets here: draw with a software renderer straight into the image.
        if (SDL_Renderer* soft = SDL_CreateSoftwareRenderer(image)) {
            // The temporary drawer is destroyed at the end of this statement, so its textures are
            // gone before the software renderer is.
            DrawListRenderer(soft, options_.assetsDir).Draw(list, width, height, true);
            SDL_RenderPresent(soft);
            SDL_DestroyRenderer(soft);
            drawn = true;
        }
    }
    bool saved = drawn && IMG_SavePNG(image, pngPath.c_str()) == 0;
    if (!saved) Log::Warning("Cannot write screenshot " + pngPath + ": " + (drawn ? IMG_GetError() : SDL_GetError()));
    SDL_FreeSurface(image);
    return saved;
}

// Init replaces the device, so a reference obtained earlier should be fetched again after it.
// Before the first Init callers get a silent one.
IAudioDevice& SdlBackend::Audio() {
    if (audio_) return *audio_;
    return silentBeforeInit_;
}

bool SdlBackend::SetClipboardText(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) == 0) return true;
    Log::Warning(std::string("Cannot put the text on the clipboard: ") + SDL_GetError());
    return false;
}

// SDL hands over its own copy of the text, which is freed once it is in the string. No text on the
// clipboard gives nullopt.
std::optional<std::string> SdlBackend::ClipboardText() {
    if (!SDL_HasClipboardText()) return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (!text) return std::nullopt;
    std::string out = text;
    SDL_free(text);
    return out;
}

void SdlBackend::OpenURL(const std::string& url) {
    if (url.empty()) return;
    if (SDL_OpenURL(url.c_str()) != 0) Log::Warning("Cannot open " + url + ": " + SDL_GetError());
}

bool SdlBackend::Fullscreen() const {
    // The desktop full screen value has more than one bit and shares one with plain full screen,
    // so all of them must be compared.
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void SdlBackend::ToggleFullscreen() {
    if (!window_) return;
    const bool on = !Fullscreen();
    // Saved before the switch, while the window still has its own place and size.
    if (on) windowed_ = WindowedGeometry();
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        Log::Warning(std::string("Cannot switch full screen: ") + SDL_GetError());
    else
        Log::Info(on ? "Full screen" : "Back in a window");
}

// In full screen, or without a window, this is the geometry last remembered, so a caller can store
// it at any time and later reopen the window where it was.
SDL_Rect SdlBackend::WindowedGeometry() const {
    if (!window_ || Fullscreen()) return windowed_;
    SDL_Rect r{0, 0, 0, 0};
    SDL_GetWindowPosition(window_, &r.x, &r.y);
    SDL_GetWindowSize(window_, &r.w, &r.h);
    return r;
}

void SdlBackend::SetTitle(const std::string& title) {
    if (window_) SDL_SetWindowTitle(window_, title.c_str());
}
