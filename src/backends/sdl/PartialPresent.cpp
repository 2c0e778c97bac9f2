/*
 * Finds the driver's call for copying a rectangle of the back buffer to the window, and uses it in
 * place of a swap. Open tests each condition in turn and leaves the copy pointer null if one
 * fails; Present then does nothing, so callers ask Available first and swap the whole frame
 * themselves.
 */
#include "backends/sdl/PartialPresent.h"

#include <SDL_syswm.h>

#include <cstring>
#include <string_view>

namespace {
#if defined(SDL_VIDEO_DRIVER_X11)
using QueryExtensions = const char* (*)(Display*, int);
using CurrentDrawable = unsigned long (*)();

// Matches whole words only, so a longer extension name that merely contains the word does not
// count. A null list is taken as empty.
bool HasWord(const char* list, std::string_view word) {
    std::string_view all = list ? list : "";
    for (size_t at = all.find(word); at != std::string_view::npos; at = all.find(word, at + 1)) {
        const bool startOk = at == 0 || all[at - 1] == ' ';
        const bool endOk = at + word.size() == all.size() || all[at + word.size()] == ' ';
        if (startOk && endOk) return true;
    }
    return false;
}
#endif
}  // namespace

bool PartialPresent::Open(SDL_Window* window, SDL_Renderer* renderer) {
    // Reset first, so that a failed second Open cannot leave a pointer from an earlier window in
    // use.
    copy_ = nullptr;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_RendererInfo info;
    if (!window || !renderer || SDL_GetRendererInfo(renderer, &info) != 0 || std::strcmp(info.name, "opengl") != 0)
        return false;
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return false;
    auto query = reinterpret_cast<QueryExtensions>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    if (!query || !HasWord(query(wm.info.x11.display, DefaultScreen(wm.info.x11.display)), "GLX_MESA_copy_sub_buffer"))
        return false;
    // The renderer's context must be a GLX one drawing to this window (SDL may use EGL).
    auto current = reinterpret_cast<CurrentDrawable>(SDL_GL_GetProcAddress("glXGetCurrentDrawable"));
    if (!current || current() != wm.info.x11.window) return false;
    copy_ = reinterpret_cast<CopySubBuffer>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
    display_ = wm.info.x11.display;
    drawable_ = wm.info.x11.window;
    return copy_ != nullptr;
#else
    (void)window;
    (void)renderer;
    return false;
#endif
}

void PartialPresent::Present(SDL_Renderer* renderer, const SDL_Rect& rect, int outputHeight) const {
    if (!copy_) return;
    SDL_RenderFlush(renderer);  // the renderer's queued drawing reaches the back buffer
    // OpenGL counts rows from the bottom; the copy flushes the drawing itself.
    copy_(display_, drawable_, rect.x, outputHeight - (rect.y + rect.h), rect.w, rect.h);
}
