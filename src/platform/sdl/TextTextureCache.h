#pragma once
#include <map>
#include <tuple>
// Rendered text lines as textures, keyed by (text, pixel size, bold, outline width).
// Text is rendered in white and tinted when drawn, so fades and colour changes reuse
// the same texture; most labels change rarely, so nearly every frame is a lookup.
// The most recently used textures are kept up to a memory cap.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TextTextureCache {
public:
    struct Texture {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        size_t bytes = 0;
    };

    /// Looks for DejaVu Sans (regular and bold) in `fontDirs`, first match wins; a weight
    /// found in none of them comes from fontconfig's closest installed font.
    TextTextureCache(SDL_Renderer* renderer, const std::vector<std::string>& fontDirs, size_t byteCap);
    ~TextTextureCache();
    TextTextureCache(const TextTextureCache&) = delete;
    TextTextureCache& operator=(const TextTextureCache&) = delete;

    bool HasFonts() const { return regular_ || bold_; }
    const std::string& FontFile(bool bold) const { return bold ? boldPath_ : regularPath_; }
    /// Textures used since the last call are kept even over the cap, so a caller may
    /// hold a fill and an outline texture of the same label at once.
    void BeginFrame() { ++frame_; }
    /// The text rendered white at `sizePx`; with outlinePx > 0 the outline ring alone,
    /// which is outlinePx larger on every side. Lines of a multi-line text are centred
    /// on each other. Null for empty text or no font.
    const Texture* Get(std::string_view text, int sizePx, bool bold, int outlinePx);

    size_t Bytes() const { return bytes_; }
    size_t Count() const { return lru_.size(); }
    size_t TotalRenders() const { return totalRenders_; }

private:
    struct Key {
        std::string text;
        int sizePx;
        int outlinePx;
        bool bold;
    };
    struct KeyView {
        std::string_view text;
        int sizePx;
        int outlinePx;
        bool bold;
    };
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(const KeyView& k) const;
        size_t operator()(const Key& k) const { return (*this)(View(k)); }
    };
    struct KeyEqual {
        using is_transparent = void;
        bool operator()(const KeyView& a, const KeyView& b) const;
        bool operator()(const Key& a, const Key& b) const { return (*this)(View(a), View(b)); }
        bool operator()(const KeyView& a, const Key& b) const { return (*this)(a, View(b)); }
        bool operator()(const Key& a, const KeyView& b) const { return (*this)(View(a), b); }
    };
    static KeyView View(const Key& k) { return {k.text, k.sizePx, k.outlinePx, k.bold}; }

    struct Entry {
        Key key;
        Texture texture;
        uint64_t lastUsedFrame = 0;
    };
    using Lru = std::list<Entry>;

    TTF_Font* FontFor(bool bold, int sizePx, int outlinePx);
    SDL_Surface* RenderLines(TTF_Font* font, std::string_view text);

    SDL_Renderer* renderer_;
    size_t byteCap_;
    size_t bytes_ = 0;
    size_t totalRenders_ = 0;
    uint64_t frame_ = 0;
    TTF_Font* regular_ = nullptr;
    TTF_Font* bold_ = nullptr;
    std::string regularPath_, boldPath_;
    // One font per (weight, pixel size, outline): resizing a shared font with
    // TTF_SetFontSize corrupts SDL_ttf 2.20's shaping state and crashes when closed.
    std::map<std::tuple<bool, int, int>, TTF_Font*> sized_;
    std::string scratch_;  // text copied for SDL_ttf, which wants a terminated string
    Lru lru_;
    std::unordered_map<Key, Lru::iterator, KeyHash, KeyEqual> index_;
};
