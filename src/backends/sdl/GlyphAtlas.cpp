/*
 * Measures and draws text from glyphs that SDL_ttf renders and that are then kept on texture pages
 * for reuse. One atlas serves one weight, pixel size and outline width; a list holds the atlases
 * with the latest used in front, and an index finds them. Measure walks the UTF-8 text, renders
 * the glyphs it has not met and packs them on the atlas's last page; Draw calls Measure first,
 * then copies the glyphs to the renderer. Measure also drops the oldest atlases once their
 * textures exceed the byte cap. Fonts stay open until destruction, even when their atlas goes.
 */
#include "backends/sdl/GlyphAtlas.h"

#include "backends/sdl/TextureFilter.h"

#include <algorithm>
#include <cmath>

#include "backends/sdl/SystemFonts.h"
#include "services/Log.h"

namespace {
// Opened at a nominal size to find the files; every atlas opens its own size.
constexpr int kNominalPointSize = 32;

// Opens the file instead of just looking for it, so a damaged font is passed over too. The first
// directory that works wins, and `found` stays untouched on failure.
bool FindFont(const std::vector<std::string>& dirs, const char* file, std::string& found) {
    for (const auto& dir : dirs) {
        std::string path = dir + "/" + file;
        if (TTF_Font* font = TTF_OpenFont(path.c_str(), kNominalPointSize)) {
            TTF_CloseFont(font);
            found = path;
            return true;
        }
    }
    return false;
}

// The closest installed font, for a weight whose bundled file is missing.
bool FindSystemFont(bool bold, std::string& found) {
    Result<std::string> path = MatchSystemFont(bold);
    if (!path) {
        Log::Warning("No system font either: " + path.error().message);
        return false;
    }
    TTF_Font* font = TTF_OpenFont(path->c_str(), kNominalPointSize);
    if (!font) {
        Log::Warning("Cannot open the system font " + *path + ": " + TTF_GetError());
        return false;
    }
    TTF_CloseFont(font);
    Log::Warning(std::string("The game's ") + (bold ? "bold" : "regular") + " font is missing; using " + *path);
    found = *path;
    return true;
}

// The next code point of UTF-8 text; a malformed byte reads as U+FFFD and is skipped.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and break
    // the range tests below.
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    // The lead byte's high bits tell how many continuation bytes follow; -1 marks a byte that
    // cannot start a sequence.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    // A sequence cut off by the end of the text counts as malformed, which also keeps the reads
    // below inside `s`.
    if (extra < 0 || i + size_t(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
        ++i;
        return extra == 0 ? c : 0xFFFD;
    }
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes. For C3 A9, 0xC3 gives 3, and (3 << 6) | 0x29 is U+00E9.
    char32_t cp = extra == 0 ? c : char32_t(c & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
        // Skips the lead byte alone, so a good character right after it survives: C3 41 reads as
        // U+FFFD, then 'A'.
        if ((b(i + size_t(k)) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b(i + size_t(k)) & 0x3F);
    }
    i += size_t(extra) + 1;
    return cp;
}

// Powers of two from 128 to 2048: a line height of 40 wants 200 and gets 256. Place doubles the
// result further if a single glyph needs it.
int PageSizeFor(int lineHeight) {
    // Room for about twenty glyphs on a page: most sizes draw digits and a few letters
    // only, and a page is memory whether it is filled or not. More come on new pages.
    int want = lineHeight * 5, size = 128;
    while (size < want && size < 2048) size *= 2;
    return size;
}
}  // namespace

GlyphAtlas::GlyphAtlas(SDL_Renderer* renderer, const std::vector<std::string>& fontDirs, size_t byteCap)
    : renderer_(renderer), byteCap_(byteCap) {
    // The system is asked only when the bundled file cannot be opened. A weight that is still
    // missing leaves its path empty, which FontFor reads as a cue to use the other one.
    bool regular = FindFont(fontDirs, "DejaVuSans.ttf", regularPath_) || FindSystemFont(false, regularPath_);
    bool bold = FindFont(fontDirs, "DejaVuSans-Bold.ttf", boldPath_) || FindSystemFont(true, boldPath_);
    if (!regular && !bold)
        Log::Error(
            "No font found (the game's assets/fonts is missing and fontconfig has none); text will not be drawn");
    else if (!regular || !bold)
        Log::Warning("Only one font weight found; using it for all text");
}

// Must run while the renderer and SDL_ttf are still up: destroying the renderer frees its textures
// as well, and fonts have to be closed before TTF_Quit. Atlases merely borrow their fonts from
// fonts_, so each is closed once, here.
GlyphAtlas::~GlyphAtlas() {
    for (auto& a : atlases_)
        for (auto& p : a.pages) SDL_DestroyTexture(p.texture);
    for (auto& [key, font] : fonts_) TTF_CloseFont(font);
}

size_t GlyphAtlas::Textures() const {
    size_t n = 0;
    for (auto& a : atlases_) n += a.pages.size();
    return n;
}

TTF_Font* GlyphAtlas::FontFor(bool bold, int sizePx, int outlinePx) {
    const std::string& path =
        bold ? (boldPath_.empty() ? regularPath_ : boldPath_) : (regularPath_.empty() ? boldPath_ : regularPath_);
    if (path.empty()) return nullptr;
    // The outline is a setting of the font handle itself, so plain and outlined text of one size
    // need separate handles.
    auto key = std::make_tuple(bold, sizePx, outlinePx);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(path.c_str(), sizePx);
    if (!font) return nullptr;
    TTF_SetFontOutline(font, outlinePx);
    fonts_[key] = font;
    return font;
}

GlyphAtlas::Atlas* GlyphAtlas::AtlasFor(bool bold, int sizePx, int outlinePx) {
    auto key = std::make_tuple(bold, sizePx, outlinePx);
    if (auto it = index_.find(key); it != index_.end()) {
        // Splicing moves the list node without copying it, so the iterator kept in index_ stays
        // valid.
        atlases_.splice(atlases_.begin(), atlases_, it->second);
        it->second->lastUsedFrame = frame_;
        return &*it->second;
    }
    // Metrics and kerning come from the plain font, pixels from the outlined one; without an
    // outline both are the same handle.
    TTF_Font* plain = FontFor(bold, sizePx, 0);
    TTF_Font* font = outlinePx > 0 ? FontFor(bold, sizePx, outlinePx) : plain;
    if (!plain || !font) return nullptr;
    Atlas a;
    a.key = key;
    a.font = font;
    a.plain = plain;
    a.outline = outlinePx;
    a.height = TTF_FontHeight(plain);
    a.lineSkip = TTF_FontLineSkip(plain);
    a.lastUsedFrame = frame_;
    atlases_.push_front(std::move(a));
    index_[key] = atlases_.begin();
    return &atlases_.front();
}

// Fills shelves from left to right and top to bottom, with a texel left free between glyphs so
// that linear filtering does not pick up a neighbour. Just the last page is tried; if the glyph
// does not fit, the first pass adds a page large enough and the second places it there.
bool GlyphAtlas::Place(Atlas& atlas, int w, int h, int& page, SDL_Rect& at) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!atlas.pages.empty()) {
            Page& p = atlas.pages.back();
            if (p.shelfX + w + 1 > p.size) {  // next shelf
                p.shelfY += p.shelfH + 1;
                p.shelfX = 1;
                p.shelfH = 0;
            }
            if (p.shelfX + w + 1 <= p.size && p.shelfY + h + 1 <= p.size) {
                at = {p.shelfX, p.shelfY, w, h};
                p.shelfX += w + 1;
                p.shelfH = std::max(p.shelfH, h);
                page = int(atlas.pages.size()) - 1;
                return true;
            }
        }
        // A new page, big enough for this glyph; its texels start transparent.
        Page p;
        p.size = PageSizeFor(atlas.height + 2 * atlas.outline);
        while (p.size < std::max(w, h) + 2) p.size *= 2;
        p.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, p.size, p.size);
        if (!p.texture) {
            Log::Warning(std::string("Cannot make a glyph atlas texture: ") + SDL_GetError());
            return false;
        }
        // A new texture's contents are undefined, so the gaps between glyphs need this upload to
        // be transparent.
        std::vector<uint32_t> clear(size_t(p.size) * size_t(p.size), 0);
        SDL_UpdateTexture(p.texture, nullptr, clear.data(), p.size * 4);
        SDL_SetTextureBlendMode(p.texture, SDL_BLENDMODE_BLEND);
        const size_t bytes = size_t(p.size) * size_t(p.size) * 4;
        atlas.bytes += bytes;
        bytes_ += bytes;
        atlas.pages.push_back(p);
    }
    return false;
}

const GlyphAtlas::Glyph& GlyphAtlas::GlyphFor(Atlas& atlas, char32_t ch) {
    if (auto it = atlas.glyphs.find(ch); it != atlas.glyphs.end()) return it->second;
    // The entry is stored before anything can fail, so a glyph that cannot be rendered is not
    // tried again while this atlas lives.
    Glyph& g = atlas.glyphs[ch];
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(atlas.plain, Uint32(ch), &minx, &maxx, &miny, &maxy, &advance) != 0) return g;
    g.advance = advance;
    // SDL_ttf draws a lone glyph with its pen at max(0, -minx), the outline around it.
    g.offsetX = -std::max(0, -minx) - atlas.outline;
    if (ch == U' ' || ch == U'\t') return g;
    // Rendered white so that Draw can tint the same texels to any colour through the texture's
    // colour and alpha mods.
    static constexpr SDL_Color kWhite{255, 255, 255, 255};
    SDL_Surface* surface = TTF_RenderGlyph32_Blended(atlas.font, Uint32(ch), kWhite);
    if (!surface) return g;
    ++glyphsRendered_;
    SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? surface
                            : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    int page = -1;
    SDL_Rect at;
    if (argb && argb->w > 0 && argb->h > 0 && Place(atlas, argb->w, argb->h, page, at)) {
        SDL_LockSurface(argb);
        if (SDL_UpdateTexture(atlas.pages[size_t(page)].texture, &at, argb->pixels, argb->pitch) == 0) {
            // Set after the upload succeeded, since Draw takes a page of 0 or more to mean there
            // is something to copy.
            g.page = page;
            g.src = at;
        }
        SDL_UnlockSurface(argb);
    }
    // Without a conversion both pointers name one surface, which must be freed once.
    if (argb && argb != surface) SDL_FreeSurface(argb);
    SDL_FreeSurface(surface);
    return g;
}

// Besides adding up advances and kerning, this renders the line's missing glyphs through GlyphFor.
// Draw must step its pen in the same way, or centring would be off.
int GlyphAtlas::LineWidth(Atlas& atlas, std::string_view line) {
    int pen = 0;
    char32_t prev = 0;
    for (size_t i = 0; i < line.size();) {
        char32_t ch = NextCodePoint(line, i);
        if (prev) pen += TTF_GetFontKerningSizeGlyphs32(atlas.plain, Uint32(prev), Uint32(ch));
        pen += GlyphFor(atlas, ch).advance;
        prev = ch;
    }
    return pen;
}

bool GlyphAtlas::Measure(std::string_view text, int sizePx, bool bold, int outlinePx, Extent& out) {
    if (text.empty() || sizePx <= 0) return false;
    Atlas* atlas = AtlasFor(bold, sizePx, outlinePx);
    if (!atlas) return false;
    int width = 0, lines = 0;
    // With `<=`, a trailing newline counts as one more empty line: "a\n" has two.
    for (size_t start = 0; start <= text.size(); ++lines) {
        size_t end = std::min(text.find('\n', start), text.size());
        width = std::max(width, LineWidth(*atlas, text.substr(start, end - start)));
        start = end + 1;
    }
    out.width = width + 2 * atlas->outline;
    // With height 20, line skip 24, outline 2 and three lines: 20 + 2 * 24 + 4 = 72.
    out.height = atlas->height + (lines - 1) * atlas->lineSkip + 2 * atlas->outline;
    EvictOverCap();
    return true;
}

void GlyphAtlas::Draw(std::string_view text, int sizePx, bool bold, int outlinePx, float x, float y, float scale,
                      SDL_Color tint, float degrees, SDL_FPoint pivot) {
    Extent whole;
    // Measuring first puts the text's glyphs on their pages, so the loop below tints and filters
    // all the pages this text uses. The eviction inside it spares this atlas, which was just
    // marked as used in this frame.
    if (!Measure(text, sizePx, bold, outlinePx, whole)) return;
    Atlas* atlas = AtlasFor(bold, sizePx, outlinePx);
    if (!atlas) return;
    // Unscaled and upright, glyphs land texel for pixel: no filtering needed.
    const bool exact = scale == 1 && degrees == 0 && x == std::floor(x) && y == std::floor(y);
    for (auto& p : atlas->pages) {
        SDL_SetTextureColorMod(p.texture, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(p.texture, tint.a);
        SetTextureFilter(renderer_, p.texture, exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    }
    int lineTop = 0;
    for (size_t start = 0; start <= text.size();) {
        size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        // Lines are centred on the widest one; the outline ring is outline wider per side.
        int pen = (whole.width - 2 * atlas->outline - LineWidth(*atlas, line)) / 2 + atlas->outline;
        char32_t prev = 0;
        for (size_t i = 0; i < line.size();) {
            char32_t ch = NextCodePoint(line, i);
            if (prev) pen += TTF_GetFontKerningSizeGlyphs32(atlas->plain, Uint32(prev), Uint32(ch));
            const Glyph& g = GlyphFor(*atlas, ch);
            if (g.page >= 0) {
                // The pen starts past the outline and offsetX steps back over it, so the widest
                // line's first glyph begins at x, or left of it when its minx is negative.
                SDL_FRect dst{x + float(pen + g.offsetX) * scale, y + float(lineTop) * scale, float(g.src.w) * scale,
                              float(g.src.h) * scale};
                SDL_Texture* tex = atlas->pages[size_t(g.page)].texture;
                if (degrees == 0) {
                    SDL_RenderCopyF(renderer_, tex, &g.src, &dst);
                } else {
                    // SDL wants the centre relative to the destination's corner. Converting the
                    // shared pivot for each glyph makes the text turn as one piece; the angle is
                    // negated because SDL turns clockwise.
                    SDL_FPoint around{pivot.x - dst.x, pivot.y - dst.y};
                    SDL_RenderCopyExF(renderer_, tex, &g.src, &dst, -double(degrees), &around, SDL_FLIP_NONE);
                }
            }
            pen += g.advance;
            prev = ch;
        }
        lineTop += atlas->lineSkip;
        start = end + 1;
    }
}

// Drops atlases from the least recently used end. In frame 9 an atlas last used in frame 7 may go,
// while one from frame 8 stays, so memory can remain above the cap.
void GlyphAtlas::EvictOverCap() {
    // What the last frame drew is kept too: its texts come again this frame, most of them
    // after this call, and dropping them would render their glyphs again every frame
    // whenever one frame's texts need more than the cap (large sizes at a high density).
    while (bytes_ > byteCap_ && !atlases_.empty() && atlases_.back().lastUsedFrame + 1 < frame_) {
        Atlas& victim = atlases_.back();
        for (auto& p : victim.pages) SDL_DestroyTexture(p.texture);
        bytes_ -= victim.bytes;
        // The index entry goes first: `victim` refers into the list node that pop_back destroys.
        index_.erase(victim.key);
        atlases_.pop_back();
    }
}
