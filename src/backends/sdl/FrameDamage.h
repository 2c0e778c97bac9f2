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
#include "backends/sdl/TurnProfile.h"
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
/// Where a picture changes when it turns (null: anywhere), drawn `pixelSize` pixels
/// across.
using PictureTurns = std::function<const TurnProfile*(const std::string& sprite, float pixelSize)>;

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
    /// Where a picture that only turned changed: thin wedges around the edges of its rays
    /// (see TurnProfile), as triangles (three points each) in output pixels, to be drawn
    /// in full (every command under and over them) like the parts. They never overlap
    /// one another, and no text or panel reaches them.
    const std::vector<SDL_FPoint>& Sweeps() const { return sweeps_; }
    /// The bounds of Sweeps() (w == 0 when there are none).
    const SDL_Rect& SweepBounds() const { return sweepBounds_; }
    /// The next Update returns the whole frame (the kept frame was lost, or drawing it
    /// left something out).
    void Invalidate() { valid_ = false; }
    /// Where turned pictures show, for tighter bounds (without it: their corners' circle).
    void SetReach(PictureReach reach) { reach_ = std::move(reach); }
    /// Opaque middles of pictures: a change hidden under an unchanged opaque picture
    /// drawn after it changes nothing on screen (without it: every change counts).
    void SetCore(PictureCore core) { core_ = std::move(core); }
    /// Turn profiles of pictures: a picture that only turned changes only around its
    /// edges (without it: its whole circle).
    void SetTurns(PictureTurns turns) { turns_ = std::move(turns); }

private:
    struct Cover {
        size_t index;  // the command's place in the list
        SDL_Rect rect;
    };
    void Add(const SDL_Rect& r);
    /// Adds the rectangle less what covers drawn after command `index` hide of it.
    void AddUncovered(const SDL_Rect& r, size_t index);
    void FindCovers(const DrawList& list, const Letterbox& box, const SDL_Rect& area, size_t common);
    /// The wedges a sprite that only turned (from `before`) swept, when its profile allows.
    bool AddSweep(const DrawCommand& now, float before, size_t index, const Letterbox& box, const SDL_Rect& area);
    /// The wedges of a profile's channels turned from angle `lo` to `hi` (radians on
    /// screen) at `half` pixels per half side, in strips_; false when they grow too wide.
    bool BuildStrips(const TurnProfile& profile, float half, float lo, float hi);
    bool MergeStrips(const TurnProfile& profile, float half);
    void MergeNeighbours();
    /// strips_ over fewer, longer bands (coarse_, at coarseRadii_ pixels).
    void Coarsen();
    void CoarsenBy(size_t step);
    /// coarse_'s quads as sweeps (or parts where texts reach); their bounds.
    SDL_Rect AddQuads(Vec2 centre, size_t index);
    void AddChanged(const std::vector<DrawCommand>& now, const std::vector<DrawCommand>& before, size_t common,
                    const Letterbox& box, const SDL_Rect& area);
    /// A point hidden under a cover drawn after command `index`.
    bool Covered(SDL_FPoint p, size_t index) const;
    /// Texts and panels cannot be drawn in wedges: where one reaches, a wedge's bounds are
    /// a part instead.
    void FindBlockers(const DrawList& list, const Letterbox& box, const SDL_Rect& area);
    bool Blocked(const SDL_Rect& quad) const;
    PictureReach reach_;
    PictureCore core_;
    PictureTurns turns_;
    std::vector<SDL_FPoint> sweeps_;
    SDL_Rect sweepBounds_{0, 0, 0, 0};
    std::vector<SDL_Rect> blockers_;  // bounds of this frame's texts and panels
    struct Strip {
        std::vector<float> left, right;  // angles at each boundary
    };
    /// Strip i stays half a pixel clear of the next (round the circle) at every boundary
    /// from `from` on, at `radii` pixels.
    static bool Apart(const std::vector<Strip>& strips, size_t i, const std::vector<float>& radii, size_t from);
    std::vector<Strip> strips_;
    std::vector<float> stripRadii_;
    std::vector<size_t> coarseAt_;
    std::vector<Strip> coarse_;
    std::vector<float> coarseRadii_;
    size_t firstBoundary_ = 0;  // of strips_: inside it the middle's square is drawn instead
    std::vector<Cover> covers_;
    std::vector<SDL_Rect> pieces_, next_;
    std::vector<SDL_Rect> parts_;
    DrawList last_;
    std::vector<std::string> lastStrings_;  // the pictures and texts last_ points at
    int width_ = 0, height_ = 0;
    bool valid_ = false;
};
