#pragma once
// Textures of the game's SVG pictures, rasterised at the size they are shown. Sizes
// are rounded up to a bucket (multiples of 32 px) so a coin that pulses in size does
// not rasterise every frame; the cache keeps the most recently drawn textures up to a
// memory cap and drops the oldest. A missing or broken file is reported once and
// then answered with null (the caller draws a placeholder).
//
// Pictures are rasterised when first drawn, within a time budget per frame: a sprite
// whose turn has not come is left out of that frame (or drawn from another size) and
// appears a frame or two later, so the first frame does not wait for every picture.
// Each rasterised size is also kept as an uncompressed bitmap in a cache folder (named
// after the picture's contents and the size), so later runs load it instead of
// rasterising; reading it back is a copy, where a PNG of the background took 5 ms to
// inflate on the first frame.
#include <SDL.h>

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "backends/sdl/TurnProfile.h"

class SpriteTextureCache {
public:
    struct Texture {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        int bucket = 0;
        size_t bytes = 0;
        bool opaque = false;                // every texel fully opaque: may be drawn without blending
        const std::string* path = nullptr;  // key in the path table (stable)
    };

    static constexpr int kBucketStep = 32;
    static constexpr int kMaxBucket = 2048;
    // Time per frame for making new textures; the first one of a frame always goes.
    static constexpr double kBudgetSeconds = 0.004;
    // Pictures drawn smaller than this have no turn profile.
    static constexpr float kMinTurnProfileSize = 96;

    /// `cacheDir` (may be empty: no disk cache) keeps rasterised sizes across runs.
    SpriteTextureCache(SDL_Renderer* renderer, std::string artDir, size_t byteCap, std::string cacheDir = "");
    ~SpriteTextureCache();
    SpriteTextureCache(const SpriteTextureCache&) = delete;
    SpriteTextureCache& operator=(const SpriteTextureCache&) = delete;

    static int BucketFor(float pixelSize);

    /// Starts a frame's rasterisation budget; a screenshot wants exact sizes at once
    /// and lifts it.
    void BeginFrame(bool limitRasterisations = true);
    /// The picture at `path` (under the art folder) for drawing `pixelSize` pixels on
    /// its longer side, or null if it cannot be had (see Deferred()).
    const Texture* Get(const std::string& path, float pixelSize);
    /// The last Get returned null only because this frame's budget is spent.
    bool Deferred() const { return deferred_; }
    /// The last Get returned another size of the picture, this frame's budget being spent.
    bool StandIn() const { return standIn_; }

    /// How far from its centre the picture has visible texels, as FrameDamage's
    /// PictureReach counts it: the largest of its sizes made so far, sqrt(2) (its
    /// corners) before any or when it cannot be drawn.
    float Reach(const std::string& path) const;
    /// The picture's fully opaque middle as FrameDamage's PictureCore counts it: the
    /// smallest of its sizes made so far, none before any.
    SDL_FPoint Core(const std::string& path) const;

    /// Where the picture changes when it turns, drawn `pixelSize` pixels across (null when
    /// it changes nearly everywhere, or cannot be read). Worked out on the first call for
    /// a size, from the cached bitmap or a new rasterisation.
    const TurnProfile* Turns(const std::string& path, float pixelSize);

    size_t Bytes() const { return bytes_; }
    size_t Count() const { return lru_.size(); }
    size_t TotalRasterisations() const { return totalRasterised_; }
    /// Textures made from the disk cache instead of rasterising.
    size_t TotalCacheLoads() const { return totalCacheLoads_; }

private:
    using Lru = std::list<Texture>;
    struct Picture {
        std::string svg;    // file contents, read once
        uint64_t hash = 0;  // of the contents: names its cached sizes
        bool unusable = false;
        float reach = 0;          // of every size made so far
        SDL_FPoint core{-1, -1};  // the smallest of every size made so far (-1: none made)
        std::vector<Lru::iterator> sizes;
        std::vector<std::pair<int, TurnProfile>> turns;  // by bucket
    };
    /// The picture at one bucket as a surface: the cached bitmap, or rasterised (and cached).
    SDL_Surface* Load(Picture& pic, int bucket);

    Picture& Lookup(const std::string& path);
    const Texture* Rasterise(const std::string& key, Picture& pic, int bucket);
    std::string CacheFile(const Picture& pic, int bucket) const;
    bool OverBudget() const;
    void EvictOverCap(const Texture* keep);

    SDL_Renderer* renderer_;
    std::string artDir_;
    size_t byteCap_;
    size_t bytes_ = 0;
    std::string cacheDir_;
    bool cacheDirReady_ = false;
    int madeThisFrame_ = 0;
    uint64_t frameStart_ = 0;
    bool limitRasterisations_ = true;
    bool deferred_ = false;
    bool standIn_ = false;
    size_t totalRasterised_ = 0;
    size_t totalCacheLoads_ = 0;
    std::unordered_map<std::string, Picture> pictures_;
    Lru lru_;  // most recently used first
};
