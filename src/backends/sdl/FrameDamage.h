#pragma once
// Which part of the window a new frame changes against the frame on screen. The window
// neither draws nor presents a frame that changes nothing there.
//
// A pixel's colour depends only on the clear colour and, in order, the commands whose
// bounds cover it; when those are the same as last frame, so is the pixel. Commands are
// paired by their place in the list, so an inserted command makes everything after it
// count as changed: never wrong, only larger than needed.
#include <SDL.h>

#include <string>
#include <vector>

#include "backends/sdl/Letterbox.h"
#include "engine/Render.h"

/// The output pixels a command can touch (with a margin for filtering and glyphs that
/// reach past their advance), its clip and `area` applied; w == 0 when none.
SDL_Rect CommandBounds(const DrawCommand& cmd, const Letterbox& box, const SDL_Rect& area);

/// Every field that changes what a command draws.
bool SameCommand(const DrawCommand& a, const DrawCommand& b);

/// The play area of an output size: the letterboxed canvas in whole pixels.
SDL_Rect PlayArea(const Letterbox& box);

class FrameDamage {
public:
    /// The part of an outputWidth x outputHeight frame that `list` changes against the
    /// list of the last call, which it then remembers. The whole frame at the first call,
    /// after Invalidate(), and when the size or the clear colour changed; w == 0 when
    /// nothing changed.
    SDL_Rect Update(const DrawList& list, int outputWidth, int outputHeight);
    /// The next Update returns the whole frame (the kept frame was lost, or drawing it
    /// left something out).
    void Invalidate() { valid_ = false; }

private:
    DrawList last_;
    std::vector<std::string> lastStrings_;  // the pictures and texts last_ points at
    int width_ = 0, height_ = 0;
    bool valid_ = false;
};
