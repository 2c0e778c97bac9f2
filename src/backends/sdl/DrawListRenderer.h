#pragma once
// Draws one frame's DrawList with an SDL renderer into whatever target is current
// (the window or a screenshot texture): dark bars around the letterboxed 9:16 play
// area, then sprites, rounded panels and text in list order, each clipped to its clip
// rect and always to the play area. Textures are cached across frames; after warm-up
// drawing a command allocates nothing.
#include <SDL.h>

#include <string>
#include <vector>

#include "backends/sdl/FrameDamage.h"
#include "backends/sdl/GlyphAtlas.h"
#include "backends/sdl/Letterbox.h"
#include "backends/sdl/SpriteTextureCache.h"
#include "engine/Render.h"

/// A corner of a triangle clipped to a picture: on screen, and in the picture's own
/// unturned frame.
struct ClipPoint {
    SDL_FPoint screen, local;
};

class DrawListRenderer {
public:
    struct FrameStats {
        int sprites = 0, placeholders = 0, panels = 0, texts = 0, clipped = 0;
        int deferred = 0;  // sprites left for a later frame (rasterisation budget spent)
        int standIns = 0;  // sprites drawn from another size meanwhile
    };

    static constexpr size_t kSpriteCacheBytes = 96u << 20;
    static constexpr size_t kTextCacheBytes = 32u << 20;
    // Outline ring width as a share of the font's pixel size.
    static constexpr float kTextOutlineRatio = 0.07f;
    static constexpr SDL_Color kBarColor{10, 10, 14, 255};
    static constexpr SDL_Color kPlaceholderColor{255, 0, 255, 255};

    /// `assetsDir` holds art/ (and may hold fonts/, searched before the system fonts);
    /// rasterised sprites are kept in `spriteCacheDir` across runs (empty: not kept).
    DrawListRenderer(SDL_Renderer* renderer, const std::string& assetsDir, const std::string& spriteCacheDir = "");

    /// Draws the list into the current target, `outputWidth` x `outputHeight` pixels.
    /// Does not present. `exactSprites` rasterises every new sprite size at once
    /// instead of spreading the work over frames (screenshots).
    void Draw(const DrawList& list, int outputWidth, int outputHeight, bool exactSprites = false);
    /// Draws only the part `only` of the frame (inside the play area) over what the
    /// target holds: the clear colour there, then every command that reaches into it,
    /// clipped to it. The pixels come out as a whole frame's would.
    void DrawPart(const DrawList& list, int outputWidth, int outputHeight, const SDL_Rect& only);
    /// Draws only inside `triangles` (three points each, output pixels, none overlapping)
    /// within `bounds`: the clear colour there, then every picture that reaches into
    /// them, clipped to them (FrameDamage::Sweeps: no text or panel reaches there).
    void DrawSweeps(const DrawList& list, int outputWidth, int outputHeight, const std::vector<SDL_FPoint>& triangles,
                    const SDL_Rect& bounds);
    /// Turn profiles of the pictures (FrameDamage).
    PictureTurns Turns() {
        return [this](const std::string& sprite, float pixelSize) { return sprites_.Turns(sprite, pixelSize); };
    }
    /// Where the pictures show, for the bounds of turned ones (FrameDamage).
    PictureReach Reach() {
        return [this](const std::string& sprite) { return sprites_.Reach(sprite); };
    }
    /// The pictures' opaque middles (FrameDamage).
    PictureCore Core() {
        return [this](const std::string& sprite) { return sprites_.Core(sprite); };
    }
    /// Around the 9:16 picture: dark bars (the desktop window), or the scene's own
    /// background colour (the page, which fills a phone's screen).
    void SetThemeAround(bool on) { themeAround_ = on; }

    const FrameStats& LastFrame() const { return stats_; }
    const Letterbox& Box() const { return box_; }
    SpriteTextureCache& Sprites() { return sprites_; }
    GlyphAtlas& Texts() { return texts_; }

private:
    bool themeAround_ = false;
    /// Sets the clip for a command; false when nothing of it can show.
    bool ApplyClip(const ClipRect& clip);
    void StartFrame(int outputWidth, int outputHeight, bool exactSprites);
    void DrawCommands(const DrawList& list, const SDL_Rect* only);
    void DrawSprite(const DrawCommand& cmd);
    /// The first picture drawn inside limit_ is opaque and covers it all.
    bool OpaqueUnder(const DrawList& list);
    /// Draws the picture's quad (dst turned about `centre`) only inside region_.
    void DrawInRegion(const SpriteTextureCache::Texture& tex, const SDL_Rect& src, const SDL_FRect& dst, Vec2 centre,
                      float rotation, bool flipX, SDL_Color tint);
    void DrawTurnedQuad(const SpriteTextureCache::Texture& tex, const SDL_Rect& src, Vec2 centre, float w, float h,
                        float shownW, float rotation, bool flipX, SDL_Color tint);
    void DrawPanel(const DrawCommand& cmd);
    void DrawText(const DrawCommand& cmd);
    /// Fills a rounded rectangle (half sizes and radius in pixels) rotated about `centre`;
    /// `shiftX` moves it along its own x axis first.
    void FillRounded(Vec2 centre, float halfW, float halfH, float radius, float rotation, float shiftX,
                     SDL_Color color);
    void FillRing(Vec2 centre, float halfW, float halfH, float radius, float width, float rotation, SDL_Color color);
    /// Corner arcs of a rounded rectangle around the origin, clockwise from the top right.
    void BuildOutline(std::vector<SDL_FPoint>& out, float halfW, float halfH, float radius, int segments) const;
    static int CornerSegments(float radiusPx);
    void BeginTriangles(SDL_Color color);
    int AddVertex(SDL_FPoint p, SDL_Color color);
    void AddTriangle(int a, int b, int c);
    void FlushTriangles();

    SDL_Renderer* renderer_;
    bool useGeometryForTurns_ = false;
    SpriteTextureCache sprites_;
    GlyphAtlas texts_;
    Letterbox box_;
    SDL_Rect area_{0, 0, 0, 0};
    SDL_Rect limit_{0, 0, 0, 0};  // where this frame draws: the play area, or the part asked for
    SDL_Rect currentClip_{0, 0, 0, 0};
    const std::vector<SDL_FPoint>* region_ = nullptr;  // DrawSweeps' triangles while it draws
    FrameStats stats_;
    // Scratch buffers reused by every panel.
    std::vector<SDL_FPoint> outer_, inner_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<ClipPoint> clipPoly_, clipSpare_;
};
