/*
 * Turns SVG files into textures on demand and remembers what each picture's pixels allow the
 * caller to skip. Get rounds the wanted size to a bucket and returns a held texture, or goes
 * through Rasterise and Load, which read a cached bitmap or render the SVG. Each picture's record
 * lists iterators into one shared recency list, so the record, the list and the byte total have to
 * change together, as Rasterise and EvictOverCap do. BeginFrame has to run before a frame's Get
 * calls, because the time budget counts from it. Reach, Core and Turns serve facts measured from
 * the same surfaces.
 */
#include "backends/sdl/SpriteTextureCache.h"

#include <SDL_image.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "services/Log.h"

namespace {
// FNV-1a: stable across builds and machines, so cached files stay valid.
uint64_t ContentHash(const std::string& data) {
    uint64_t h = 1469598103934665603ULL;
    // Unsigned bytes matter here: a signed char would sign-extend values above 127 and flip the
    // upper bits of the hash, giving other cache file names on platforms where char is signed.
    for (unsigned char c : data) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}
// A picture without any transparent texel (a background) can be drawn without blending,
// which saves a software rasteriser a read of every pixel underneath.
bool FullyOpaque(SDL_Surface* s) {
    if (!s->format->Amask) return true;
    // Other pixel layouts are not examined; answering false merely keeps blending on.
    if (s->format->BytesPerPixel != 4) return false;
    SDL_LockSurface(s);
    bool opaque = true;
    for (int y = 0; y < s->h && opaque; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] & s->format->Amask) != s->format->Amask) {
                opaque = false;
                break;
            }
    }
    SDL_UnlockSurface(s);
    return opaque;
}
// The farthest reach of the surface's visible texels from its centre, with u and v from
// -1 to 1 across it. A texel counts out to half a texel past its edges: filtering blends
// it into the pixels that far away.
float VisibleReach(SDL_Surface* s) {
    // The square root of 2 is the distance from the centre to a corner in these units, so a
    // surface that cannot be examined counts as visible all the way out.
    if (!s->format->Amask || s->format->BytesPerPixel != 4 || s->w <= 0 || s->h <= 0) return 1.41421357f;
    SDL_LockSurface(s);
    const float sx = 2.0f / float(s->w), sy = 2.0f / float(s->h);
    auto far = [](float lo, float hi) { return std::max(std::abs(lo), std::abs(hi)); };
    float best = 0;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        int first = -1, last = -1;
        for (int x = 0; x < s->w; ++x)
            if (row[x] & s->format->Amask) {
                if (first < 0) first = x;
                last = x;
            }
        // A row with no visible texel adds nothing, so a wholly transparent surface ends with a
        // reach of 0.
        if (first < 0) continue;
        // Texel y spans y to y + 1, and half a texel more on both sides gives y - 0.5 to y + 1.5.
        // With a height of 64, row 0 runs from -1.016 to -0.953, so v is 1.016.
        const float v = far((float(y) - 0.5f) * sy - 1, (float(y) + 1.5f) * sy - 1);
        // Only the outermost visible texels of the row need checking, since the distance from the
        // centre is greatest at one of the two ends.
        const float u = std::max(far((float(first) - 0.5f) * sx - 1, (float(first) + 1.5f) * sx - 1),
                                 far((float(last) - 0.5f) * sx - 1, (float(last) + 1.5f) * sx - 1));
        best = std::max(best, std::hypot(u, v));
    }
    SDL_UnlockSurface(s);
    return std::min(best, 1.41421357f);
}
// The largest rectangle about the surface's centre whose texels are all fully opaque,
// as half its width and height over the surface's, one texel in from its edge (a
// filtered edge texel takes some of the transparent one beside it). Rows are checked
// outward from the middle; each narrows the rectangle to its own opaque run.
SDL_FPoint OpaqueMiddle(SDL_Surface* s) {
    if (!s->format->Amask) return {1, 1};
    if (s->format->BytesPerPixel != 4 || s->w < 4 || s->h < 4) return {0, 0};
    SDL_LockSurface(s);
    const int cx = s->w / 2, cy = s->h / 2;
    const uint32_t full = s->format->Amask;
    // Counts the opaque texels that row y has on both sides of the centre column and returns the
    // shorter count, as the rectangle has to stay centred. A centre texel that is not opaque gives
    // 0, which ends the search.
    auto halfRun = [&](int y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        int left = cx, right = cx;
        if ((row[cx] & full) != full) return 0;
        while (left > 0 && (row[left - 1] & full) == full) --left;
        while (right + 1 < s->w && (row[right + 1] & full) == full) ++right;
        return std::min(cx - left, right - cx);
    };
    int narrowest = halfRun(cy), bestHalfW = 0, bestHalfH = 0;
    long long bestArea = 0;
    for (int k = 1; cy - k >= 0 && cy + k < s->h && narrowest > 0; ++k) {
        narrowest = std::min({narrowest, halfRun(cy - k), halfRun(cy + k)});
        // The width can only shrink as k grows, so the best rectangle may come before the last row
        // reached: half sizes of 20 by 10 (200) beat 6 by 30 (180).
        if (long long area = (long long)narrowest * k; area > bestArea) {
            bestArea = area;
            bestHalfW = narrowest;
            bestHalfH = k;
        }
    }
    SDL_UnlockSurface(s);
    if (bestHalfW < 2 || bestHalfH < 2) return {0, 0};
    // The subtraction is the one-texel inset. For a 64 by 64 surface and half sizes of 20 and 10
    // the result is 19/32 and 9/32, about 0.59 and 0.28.
    return {float(bestHalfW - 1) / (float(s->w) * 0.5f), float(bestHalfH - 1) / (float(s->h) * 0.5f)};
}
}  // namespace

SDL_FPoint SpriteTextureCache::Core(const std::string& path) const {
    auto it = pictures_.find(path);
    // Once every size has been evicted the answer is none again, although the record still holds
    // the smallest core measured.
    if (it == pictures_.end() || it->second.unusable || it->second.sizes.empty() || it->second.core.x < 0)
        return {0, 0};
    return it->second.core;
}

float SpriteTextureCache::Reach(const std::string& path) const {
    auto it = pictures_.find(path);
    if (it == pictures_.end() || it->second.unusable || it->second.sizes.empty()) return 1.41421357f;
    return it->second.reach;
}

SpriteTextureCache::SpriteTextureCache(SDL_Renderer* renderer, std::string artDir, size_t byteCap, std::string cacheDir)
    : renderer_(renderer), artDir_(std::move(artDir)), byteCap_(byteCap), cacheDir_(std::move(cacheDir)) {}

void SpriteTextureCache::BeginFrame(bool limitRasterisations) {
    madeThisFrame_ = 0;
    frameStart_ = SDL_GetPerformanceCounter();
    limitRasterisations_ = limitRasterisations;
}

bool SpriteTextureCache::OverBudget() const {
    // With nothing made yet this frame the budget never blocks, so at least one waiting picture
    // gets its turn per frame, however slow the frame is.
    if (!limitRasterisations_ || madeThisFrame_ == 0) return false;
    // Wall time since BeginFrame, so whatever else the frame did in between uses up the budget
    // too.
    double spent = double(SDL_GetPerformanceCounter() - frameStart_) / double(SDL_GetPerformanceFrequency());
    return spent > kBudgetSeconds;
}

std::string SpriteTextureCache::CacheFile(const Picture& pic, int bucket) const {
    char name[48];
    std::snprintf(name, sizeof name, "%016llx-%d.bmp", static_cast<unsigned long long>(pic.hash), bucket);
    return cacheDir_ + "/" + name;
}

SpriteTextureCache::~SpriteTextureCache() {
    // The renderer must still exist at this point, because SDL_DestroyRenderer frees its textures
    // itself.
    for (auto& t : lru_) SDL_DestroyTexture(t.texture);
}

int SpriteTextureCache::BucketFor(float pixelSize) {
    // Written as a negated comparison so that NaN also lands here, along with zero and negative
    // sizes.
    if (!(pixelSize > 0)) return kBucketStep;
    // Capping before the conversion keeps huge values within int range. A size of 32 stays in
    // bucket 32, 32.5 becomes 33 and goes to 64, and 5000 ends at 2048.
    int px = int(std::ceil(std::min(pixelSize, float(kMaxBucket))));
    int bucket = (px + kBucketStep - 1) / kBucketStep * kBucketStep;
    return std::clamp(bucket, kBucketStep, kMaxBucket);
}

SpriteTextureCache::Picture& SpriteTextureCache::Lookup(const std::string& path) {
    auto it = pictures_.find(path);
    if (it != pictures_.end()) return it->second;
    // The record is inserted before the file is read, so a failure is remembered and later calls
    // neither retry nor warn again. References to map elements survive rehashing, which lets
    // callers hold on to the result.
    Picture& pic = pictures_[path];
    std::string file = artDir_ + "/" + path;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        pic.unusable = true;
        Log::Warning("Missing sprite " + file + ", drawing a placeholder");
        return pic;
    }
    std::ostringstream data;
    data << in.rdbuf();
    pic.svg = data.str();
    pic.hash = ContentHash(pic.svg);
    if (pic.svg.empty()) {
        pic.unusable = true;
        Log::Warning("Empty sprite file " + file + ", drawing a placeholder");
    }
    return pic;
}

const SpriteTextureCache::Texture* SpriteTextureCache::Get(const std::string& path, float pixelSize) {
    deferred_ = false;
    standIn_ = false;
    Picture& pic = Lookup(path);
    if (pic.unusable) return nullptr;
    int bucket = BucketFor(pixelSize);
    Lru::iterator best = lru_.end();
    int bestDistance = 0;
    for (auto entry : pic.sizes) {
        if (entry->bucket == bucket) {
            // Splicing relinks the node without copying it, so the iterators in the picture's size
            // list and pointers handed out earlier stay valid.
            lru_.splice(lru_.begin(), lru_, entry);
            return &*entry;
        }
        // Prefer a larger stand-in (downscaling looks better than blowing up).
        int distance = std::abs(entry->bucket - bucket) * (entry->bucket < bucket ? 2 : 1);
        // Smaller sizes count double. For bucket 128, a held 64 scores 128 and a held 224 scores
        // 96, so 224 is chosen.
        if (best == lru_.end() || distance < bestDistance) {
            best = entry;
            bestDistance = distance;
        }
    }
    if (OverBudget()) {
        // Another size stands in meanwhile; with none the sprite waits a frame.
        if (best != lru_.end()) {
            lru_.splice(lru_.begin(), lru_, best);
            standIn_ = true;
            return &*best;
        }
        deferred_ = true;
        return nullptr;
    }
    // Textures keep a pointer to their path, so it has to be the map's own key and not the
    // caller's string, which may be gone by the time of eviction.
    const std::string& key = pictures_.find(path)->first;
    const Texture* made = Rasterise(key, pic, bucket);
    if (made) return made;
    // Rasterise gives null before it touches the list, so this entry has not been evicted.
    if (best != lru_.end()) return &*best;
    return nullptr;
}

// The caller owns the returned surface and has to free it; null means that neither the bitmap nor
// the SVG could be loaded.
SDL_Surface* SpriteTextureCache::Load(Picture& pic, int bucket) {
    SDL_Surface* surface = nullptr;
    const std::string cached = cacheDir_.empty() ? std::string() : CacheFile(pic, bucket);
    if (!cached.empty()) {
        surface = SDL_LoadBMP(cached.c_str());  // null when not cached yet (or unreadable)
        if (surface) ++totalCacheLoads_;
    }
    if (!surface) {
        ++totalRasterised_;
        SDL_RWops* rw = SDL_RWFromConstMem(pic.svg.data(), int(pic.svg.size()));
        // Both sides given: the picture keeps its aspect and its longer side fits the bucket.
        surface = rw ? IMG_LoadSizedSVG_RW(rw, bucket, bucket) : nullptr;
        // The image loader leaves the stream open, so it is closed here whether or not loading
        // worked.
        if (rw) SDL_RWclose(rw);
        if (surface && !cached.empty()) {
            if (!cacheDirReady_) {
                std::error_code ec;
                std::filesystem::create_directories(cacheDir_, ec);
                cacheDirReady_ = true;
            }
            // Written aside and renamed, so another run never reads half a file.
            const std::string part = cached + ".part-" + std::to_string(::getpid());
            // A failed save does not affect the returned surface; it only means this size has to
            // be rasterised again next time.
            if (SDL_SaveBMP(surface, part.c_str()) == 0)
                std::rename(part.c_str(), cached.c_str());
            else
                std::remove(part.c_str());
        }
    }
    return surface;
}

const TurnProfile* SpriteTextureCache::Turns(const std::string& path, float pixelSize) {
    // Small pictures have little to gain.
    if (pixelSize < kMinTurnProfileSize) return nullptr;
    Picture& pic = Lookup(path);
    if (pic.unusable) return nullptr;
    const int bucket = BucketFor(pixelSize);
    auto found = std::find_if(pic.turns.begin(), pic.turns.end(), [&](const auto& t) { return t.first == bucket; });
    if (found == pic.turns.end()) {
        SDL_Surface* surface = Load(pic, bucket);
        // An entry is stored even when loading failed, so the work is done once per bucket. This
        // path makes no texture and does not consult the frame budget. Adding an entry may move
        // the others, so a profile pointer obtained earlier for the same picture should not be
        // kept across calls.
        pic.turns.emplace_back(bucket, surface ? AnalyseTurns(surface) : TurnProfile{});
        if (surface) SDL_FreeSurface(surface);
        found = std::prev(pic.turns.end());
    }
    return found->second.Usable() ? &found->second : nullptr;
}

const SpriteTextureCache::Texture* SpriteTextureCache::Rasterise(const std::string& key, Picture& pic, int bucket) {
    ++madeThisFrame_;
    SDL_Surface* surface = Load(pic, bucket);
    if (!surface) {
        Log::Warning("Cannot read sprite " + artDir_ + "/" + key + " (" + IMG_GetError() + "), drawing a placeholder");
        // An unreadable picture is given up for good, unlike a failed texture below, which leaves
        // the record usable.
        pic.unusable = true;
        return nullptr;
    }
    const bool opaque = FullyOpaque(surface);
    const float reach = opaque ? 1.41421357f : VisibleReach(surface);
    const SDL_FPoint core = opaque ? SDL_FPoint{1, 1} : OpaqueMiddle(surface);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    int w = surface->w, h = surface->h;
    SDL_FreeSurface(surface);
    if (!texture) {
        // Out of texture memory is not the file's fault: try again on a later frame.
        Log::Warning(std::string("Cannot make a texture for sprite ") + key + ": " + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    Texture t;
    t.texture = texture;
    t.width = w;
    t.height = h;
    t.bucket = bucket;
    // Counted as four bytes per texel: 64 by 32 makes 8192.
    t.bytes = size_t(w) * size_t(h) * 4;
    t.opaque = opaque;
    t.path = &key;
    lru_.push_front(t);
    pic.sizes.push_back(lru_.begin());
    pic.reach = std::max(pic.reach, reach);
    // The first measurement replaces the -1 marker; after that each axis keeps its own minimum, so
    // the core holds for every size made.
    pic.core = pic.core.x < 0 ? core : SDL_FPoint{std::min(pic.core.x, core.x), std::min(pic.core.y, core.y)};
    bytes_ += t.bytes;
    EvictOverCap(&lru_.front());
    return &lru_.front();
}

void SpriteTextureCache::EvictOverCap(const Texture* keep) {
    // The new texture sits at the front, so it is reached only when it is the last one left. A
    // 2048 by 2048 texture takes 16 MiB and stays even under a smaller cap.
    while (bytes_ > byteCap_ && !lru_.empty() && &lru_.back() != keep) {
        auto victim = std::prev(lru_.end());
        auto& sizes = pictures_.find(*victim->path)->second.sizes;
        // The picture's iterator has to go before the list node is erased, or the size list would
        // keep a dangling entry that Get would follow.
        sizes.erase(std::find(sizes.begin(), sizes.end(), victim));
        bytes_ -= victim->bytes;
        SDL_DestroyTexture(victim->texture);
        lru_.erase(victim);
    }
}
