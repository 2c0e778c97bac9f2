/*
 * Turns strings into cached textures that stay until the memory cap pushes them out. The
 * constructor settles which file serves each weight; FontFor opens that file again for each size
 * and outline, and RenderLines draws with the result. In Get, a hit moves its entry to the front
 * of lru_, while a miss renders, uploads and adds one there, then evicts from the back. index_
 * holds iterators into lru_, so the two must change together, and bytes_ must match the entries in
 * the list.
 */
#include "platform/sdl/TextTextureCache.h"

#include <algorithm>
#include <functional>

#include "platform/Log.h"
#include "platform/sdl/SystemFonts.h"

namespace {
// Opened at a nominal size; every render sets the size it needs.
constexpr int kNominalPointSize = 32;

// Leaves `found` untouched when no directory has a usable font; FontFor takes an empty path to
// mean no font.
TTF_Font* OpenFirst(const std::vector<std::string>& dirs, const char* file, std::string& found) {
    for (const auto& dir : dirs) {
        std::string path = dir + "/" + file;
        if (TTF_Font* font = TTF_OpenFont(path.c_str(), kNominalPointSize)) {
            found = path;
            return font;
        }
    }
    return nullptr;
}

// The closest installed font, for a weight whose bundled file is missing.
TTF_Font* OpenSystemFont(bool bold, std::string& found) {
    Result<std::string> path = MatchSystemFont(bold);
    if (!path) {
        Log::Warning("No system font either: " + path.error().message);
        return nullptr;
    }
    TTF_Font* font = TTF_OpenFont(path->c_str(), kNominalPointSize);
    if (!font) {
        Log::Warning("Cannot open the system font " + *path + ": " + TTF_GetError());
        return nullptr;
    }
    Log::Warning(std::string("The game's ") + (bold ? "bold" : "regular") + " font is missing; using " + *path);
    found = *path;
    return font;
}
}  // namespace

size_t TextTextureCache::KeyHash::operator()(const KeyView& k) const {
    size_t h = std::hash<std::string_view>{}(k.text);
    // Shifts keep the numbers apart at usual sizes: 32 px, outline 2, bold gives 33554432 ^ 32 ^ 1
    // = 33554465.
    size_t extra = (size_t(k.sizePx) << 20) ^ (size_t(k.outlinePx) << 4) ^ size_t(k.bold);
    return h ^ (extra + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

bool TextTextureCache::KeyEqual::operator()(const KeyView& a, const KeyView& b) const {
    return a.sizePx == b.sizePx && a.outlinePx == b.outlinePx && a.bold == b.bold && a.text == b.text;
}

TextTextureCache::TextTextureCache(SDL_Renderer* renderer, const std::vector<std::string>& fontDirs, size_t byteCap)
    : renderer_(renderer), byteCap_(byteCap) {
    regular_ = OpenFirst(fontDirs, "DejaVuSans.ttf", regularPath_);
    bold_ = OpenFirst(fontDirs, "DejaVuSans-Bold.ttf", boldPath_);
    if (!regular_) regular_ = OpenSystemFont(false, regularPath_);
    if (!bold_) bold_ = OpenSystemFont(true, boldPath_);
    if (!regular_ && !bold_)
        Log::Error(
            "No font found (the game's assets/fonts is missing and fontconfig has none); text will not be drawn");
    else if (!regular_ || !bold_)
        Log::Warning("Only one font weight found; using it for all text");
}

// Must run while the renderer and SDL_ttf are still alive, since it hands textures and fonts back
// to them.
TextTextureCache::~TextTextureCache() {
    for (auto& e : lru_) SDL_DestroyTexture(e.texture.texture);
    for (auto& [key, font] : sized_) TTF_CloseFont(font);
    if (regular_) TTF_CloseFont(regular_);
    if (bold_) TTF_CloseFont(bold_);
}

TTF_Font* TextTextureCache::FontFor(bool bold, int sizePx, int outlinePx) {
    // A weight without a font borrows the other's file; with neither, the path is empty.
    const std::string& path = bold ? (bold_ ? boldPath_ : regularPath_) : (regular_ ? regularPath_ : boldPath_);
    if (path.empty()) return nullptr;
    auto key = std::make_tuple(bold, sizePx, outlinePx);
    if (auto it = sized_.find(key); it != sized_.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(path.c_str(), sizePx);
    if (!font) return nullptr;
    // The outline is part of the key, so it is set once here and never changes on a cached font.
    TTF_SetFontOutline(font, outlinePx);
    sized_[key] = font;
    return font;
}

SDL_Surface* TextTextureCache::RenderLines(TTF_Font* font, std::string_view text) {
    static constexpr SDL_Color kWhite{255, 255, 255, 255};
    scratch_.assign(text);
    if (scratch_.find('\n') == std::string::npos) return TTF_RenderUTF8_Blended(font, scratch_.c_str(), kWhite);
    TTF_SetFontWrappedAlign(font, TTF_WRAPPED_ALIGN_CENTER);
    // Wrap length 0 breaks lines at newlines only, not at a width.
    return TTF_RenderUTF8_Blended_Wrapped(font, scratch_.c_str(), kWhite, 0);
}

const TextTextureCache::Texture* TextTextureCache::Get(std::string_view text, int sizePx, bool bold, int outlinePx) {
    if (text.empty() || sizePx <= 0) return nullptr;
    auto found = index_.find(KeyView{text, sizePx, outlinePx, bold});
    if (found != index_.end()) {
        // Splicing moves the list node without invalidating iterators, so index_ needs no update.
        lru_.splice(lru_.begin(), lru_, found->second);
        found->second->lastUsedFrame = frame_;
        return &found->second->texture;
    }
    TTF_Font* font = FontFor(bold, sizePx, outlinePx);
    if (!font) return nullptr;
    ++totalRenders_;
    SDL_Surface* surface = RenderLines(font, text);
    if (!surface) return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    Entry entry{Key{std::string(text), sizePx, outlinePx, bold}, {}, frame_};
    entry.texture.texture = texture;
    entry.texture.width = surface->w;
    entry.texture.height = surface->h;
    entry.texture.bytes = size_t(surface->w) * size_t(surface->h) * 4;
    // Freed only after its size is read, and before the null check so that a failed upload does
    // not leak it.
    SDL_FreeSurface(surface);
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);

    lru_.push_front(std::move(entry));
    index_.emplace(lru_.front().key, lru_.begin());
    bytes_ += lru_.front().texture.bytes;
    // The list is in order of use, so once the back was used this frame, the rest were too. The
    // new entry carries frame_ itself, so the loop stops before emptying the list.
    while (bytes_ > byteCap_ && lru_.back().lastUsedFrame != frame_) {
        auto victim = std::prev(lru_.end());
        bytes_ -= victim->texture.bytes;
        SDL_DestroyTexture(victim->texture.texture);
        index_.erase(victim->key);
        lru_.erase(victim);
    }
    return &lru_.front().texture;
}
