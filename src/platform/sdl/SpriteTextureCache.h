#pragma once
// Textures of the game's SVG pictures, rasterised at the size they are shown. Sizes
// are rounded up to a bucket (multiples of 32 px) so a coin that pulses in size does
// not rasterise every frame; the cache keeps the most recently drawn textures up to a
// memory cap and drops the oldest. A missing or broken file is reported once and
// then answered with null (the caller draws a placeholder).
#include <SDL.h>

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

class SpriteTextureCache {
public:
    struct Texture {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        int bucket = 0;
        size_t bytes = 0;
        const std::string* path = nullptr;  // key in the path table (stable)
    };

    static constexpr int kBucketStep = 32;
    static constexpr int kMaxBucket = 2048;
    // New rasterisations per frame once a picture has some texture: later sizes wait
    // for the next frames and the nearest cached size fills in meanwhile.
    static constexpr int kRasterisationsPerFrame = 8;

    SpriteTextureCache(SDL_Renderer* renderer, std::string artDir, size_t byteCap);
    ~SpriteTextureCache();
    SpriteTextureCache(const SpriteTextureCache&) = delete;
    SpriteTextureCache& operator=(const SpriteTextureCache&) = delete;

    static int BucketFor(float pixelSize);

    /// Starts a frame's rasterisation budget; a screenshot wants exact sizes at once
    /// and lifts it.
    void BeginFrame(bool limitRasterisations = true) {
        rasterisedThisFrame_ = 0;
        limitRasterisations_ = limitRasterisations;
    }
    /// The picture at `path` (under the art folder) for drawing `pixelSize` pixels on
    /// its longer side, or null if it cannot be had.
    const Texture* Get(const std::string& path, float pixelSize);

    size_t Bytes() const { return bytes_; }
    size_t Count() const { return lru_.size(); }
    size_t TotalRasterisations() const { return totalRasterised_; }

private:
    using Lru = std::list<Texture>;
    struct Picture {
        std::string svg;  // file contents, read once
        bool unusable = false;
        std::vector<Lru::iterator> sizes;
    };

    Picture& Lookup(const std::string& path);
    const Texture* Rasterise(const std::string& key, Picture& pic, int bucket);
    void EvictOverCap(const Texture* keep);

    SDL_Renderer* renderer_;
    std::string artDir_;
    size_t byteCap_;
    size_t bytes_ = 0;
    int rasterisedThisFrame_ = 0;
    bool limitRasterisations_ = true;
    size_t totalRasterised_ = 0;
    std::unordered_map<std::string, Picture> pictures_;
    Lru lru_;  // most recently used first
};
