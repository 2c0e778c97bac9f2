#pragma once
// Puts only the changed part of a frame on screen. Where the OpenGL driver can copy a
// rectangle of the back buffer to the window (GLX_MESA_copy_sub_buffer under X11, as
// Mesa's drivers offer), the back buffer is never swapped: it keeps the last frame, a new
// frame draws its changed rectangle into it, and only that rectangle is copied to the
// window. Elsewhere this is not available and frames are drawn whole and swapped.
#include <SDL.h>

class PartialPresent {
public:
    /// Looks for the driver's copy of a rectangle; false (and Available() false) when the
    /// renderer is not OpenGL under X11 or the driver has none.
    bool Open(SDL_Window* window, SDL_Renderer* renderer);
    void Close() { copy_ = nullptr; }
    bool Available() const { return copy_ != nullptr; }
    /// Finishes the renderer's drawing and copies `rect` (output pixels, y down) of the
    /// back buffer to the window, whose output height is `outputHeight`.
    void Present(SDL_Renderer* renderer, const SDL_Rect& rect, int outputHeight) const;

private:
    using CopySubBuffer = void (*)(void* display, unsigned long drawable, int x, int y, int w, int h);
    CopySubBuffer copy_ = nullptr;
    void* display_ = nullptr;
    unsigned long drawable_ = 0;
};
