#pragma once
// Text drawn glyph by glyph from atlases: one per (weight, pixel size, outline width),
// each a few textures that glyphs are packed into the first time they are drawn. A new
// balance every frame draws from digits already there, so changing text makes no new
// textures and memory stays flat. Glyphs are rendered white and tinted when drawn, so
// fades and colour changes cost nothing. Atlases not drawn for a while are dropped when
// the total goes over a memory cap.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

class GlyphAtlas {
public:
    /// The size of a text as drawn at scale 1, in pixels.
    struct Extent {
        int width = 0, height = 0;
    };

    /// Looks for DejaVu Sans (regular and bold) in `fontDirs`, first match wins; a weight
    /// found in none of them comes from fontconfig's closest installed font.
    GlyphAtlas(SDL_Renderer* renderer, const std::vector<std::string>& fontDirs, size_t byteCap);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    bool HasFonts() const { return !regularPath_.empty() || !boldPath_.empty(); }
    const std::string& FontFile(bool bold) const { return bold ? boldPath_ : regularPath_; }
    /// Atlases drawn since the last call or in the frame before are kept even over the cap.
    void BeginFrame() { ++frame_; }

    /// The text's extent at `sizePx`; with outlinePx > 0 that of its outline ring,
    /// outlinePx larger on every side. Lines of a multi-line text are centred on each
    /// other. False for empty text or no font.
    bool Measure(std::string_view text, int sizePx, bool bold, int outlinePx, Extent& out);
    /// Draws the text (or its outline ring) with its top left at (x, y), every pixel
    /// `scale` times its size, tinted, turned `degrees` counter-clockwise about `pivot`.
    void Draw(std::string_view text, int sizePx, bool bold, int outlinePx, float x, float y, float scale,
              SDL_Color tint, float degrees, SDL_FPoint pivot);

    size_t Bytes() const { return bytes_; }
    /// Atlas textures alive now.
    size_t Textures() const;
    /// Glyphs rendered into atlases so far.
    size_t GlyphsRendered() const { return glyphsRendered_; }

private:
    struct Glyph {
        int page = -1;  // -1: nothing to draw (space, missing glyph)
        SDL_Rect src{0, 0, 0, 0};
        int offsetX = 0;  // bitmap's left edge relative to the pen
        int advance = 0;
    };
    struct Page {
        SDL_Texture* texture = nullptr;
        int size = 0;
        int shelfX = 1, shelfY = 1, shelfH = 0;
    };
    struct Atlas {
        std::tuple<bool, int, int> key;
        TTF_Font* font = nullptr;   // renders the bitmaps (with the outline, if any)
        TTF_Font* plain = nullptr;  // places them: advances and kerning without outline
        int outline = 0;
        int height = 0, lineSkip = 0;
        std::vector<Page> pages;
        std::unordered_map<char32_t, Glyph> glyphs;
        size_t bytes = 0;
        uint64_t lastUsedFrame = 0;
    };

    Atlas* AtlasFor(bool bold, int sizePx, int outlinePx);
    TTF_Font* FontFor(bool bold, int sizePx, int outlinePx);
    const Glyph& GlyphFor(Atlas& atlas, char32_t ch);
    bool Place(Atlas& atlas, int w, int h, int& page, SDL_Rect& at);
    /// Pen width of one line (advances and kerning).
    int LineWidth(Atlas& atlas, std::string_view line);
    void EvictOverCap();

    SDL_Renderer* renderer_;
    size_t byteCap_;
    size_t bytes_ = 0;
    size_t glyphsRendered_ = 0;
    uint64_t frame_ = 0;
    std::string regularPath_, boldPath_;
    // One font per (weight, pixel size, outline): resizing a shared font with
    // TTF_SetFontSize corrupts SDL_ttf 2.20's shaping state and crashes when closed.
    std::map<std::tuple<bool, int, int>, TTF_Font*> fonts_;
    std::list<Atlas> atlases_;
    std::map<std::tuple<bool, int, int>, std::list<Atlas>::iterator> index_;
};
