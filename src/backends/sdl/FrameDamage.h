#pragma once
// Which part of the window a new frame changes against the frame on screen. The window
// neither draws nor presents a frame that changes nothing there.
//
// A pixel's colour depends only on the clear colour and, in order, the commands whose
// bounds cover it; when those are the same as last frame, so is the pixel. Commands are
// paired by their place in the list, so an inserted command makes everything after it
// count as changed: never wrong, only larger than needed.
#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "backends/sdl/Letterbox.h"
#include "engine/Render.h"

/// How far from its centre a picture has anything to show: the largest sqrt(u*u + v*v)
/// of its visible texels at (u, v), with u and v running from -1 to 1 across it (so
/// sqrt(2), its corners, when nothing better is known). A turned picture touches only the
/// circle of that radius times its longer half side.
using PictureReach = std::function<float(const std::string& sprite)>;
inline constexpr float kCornerReach = 1.41421357f;
/// The fully opaque middle of a picture: half its width and height as shares of the
/// picture's (0 when it has none). What is drawn under it does not show.
using PictureCore = std::function<SDL_FPoint(const std::string& sprite)>;

/// The output pixels a command can touch (with a margin for filtering and glyphs that
/// reach past their advance), its clip and `area` applied; w == 0 when none.
SDL_Rect CommandBounds(const DrawCommand& cmd, const Letterbox& box, const SDL_Rect& area,
                       const PictureReach* reach = nullptr);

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
    /// The same changed pixels as the last Update's rectangle, in a few rectangles that
    /// leave out the unchanged stretches between far-apart changes (a drifting cloud and
    /// the turning glow); they may overlap. Empty when nothing changed.
    const std::vector<SDL_Rect>& Parts() const { return parts_; }
    static constexpr size_t kMaxParts = 10;
    static constexpr size_t kMaxCovers = 8;
    /// The next Update returns the whole frame (the kept frame was lost, or drawing it
    /// left something out).
    void Invalidate() { valid_ = false; }
    /// Where turned pictures show, for tighter bounds (without it: their corners' circle).
    void SetReach(PictureReach reach) { reach_ = std::move(reach); }
    /// Opaque middles of pictures: a change hidden under an unchanged opaque picture
    /// drawn after it changes nothing on screen (without it: every change counts).
    void SetCore(PictureCore core) { core_ = std::move(core); }

private:
    struct Cover {
        size_t index;  // the command's place in the list
        SDL_Rect rect;
    };
    void Add(const SDL_Rect& r);
    /// Adds the rectangle less what covers drawn after command `index` hide of it.
    void AddUncovered(const SDL_Rect& r, size_t index);
    void FindCovers(const DrawList& list, const Letterbox& box, const SDL_Rect& area, size_t common);
    PictureReach reach_;
    PictureCore core_;
    std::vector<Cover> covers_;
    std::vector<SDL_Rect> pieces_, next_;
    std::vector<SDL_Rect> parts_;
    DrawList last_;
    std::vector<std::string> lastStrings_;  // the pictures and texts last_ points at
    int width_ = 0, height_ = 0;
    bool valid_ = false;
};
