#include "engine/SlotPool.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <map>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TAPVAULT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAPVAULT_ASAN 1
#endif
#endif

#ifdef TAPVAULT_ASAN
#include <sanitizer/asan_interface.h>
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace slot_pool {
namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr std::size_t kMinSlotsPerBlock = 16;
#ifdef TAPVAULT_ASAN
constexpr std::size_t kGuardBytes = 32;  // poisoned tail of every slot
#else
constexpr std::size_t kGuardBytes = 0;
#endif

constexpr std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// Slots are taken in address order, wrapping around: the cursor moves on to the next free
// slot after the one it gave last. Things that are removed in about the order they were
// made (coins falling out) leave free slots right where the cursor comes next, so what is
// made later also lies later in memory, and a freed slot waits a whole turn before reuse.
class Pool {
public:
    void Init(std::size_t stride, std::size_t offset) {
        stride_ = stride;
        offset_ = offset;
        perBlock_ = std::max(kBlockBytes, RoundUp(stride_ * kMinSlotsPerBlock, 64)) / stride_;
    }

    void* Take(std::size_t size) {
        Header* h = (free_ == 0 || free_ * kSparse < carved_) ? Carve() : NextFree();
        h->inUse = true;
        void* object = h + 1;
        POOL_UNPOISON(object, size);
        return object;
    }

    void Give(void* object, std::size_t size) {
        Header* h = static_cast<Header*>(object) - 1;
        ++h->generation;
        h->inUse = false;
        POOL_POISON(object, size);
        ++free_;
    }

private:
    // With fewer than one slot in this many free, new ones are carved instead of searched.
    static constexpr std::size_t kSparse = 8;

    Header* At(std::size_t i) const {
        char* slot = blocks_[i / perBlock_] + (i % perBlock_) * stride_;
        return reinterpret_cast<Header*>(slot + offset_ - sizeof(Header));
    }

    Header* NextFree() {
        for (;;) {
            if (cursor_ >= carved_) cursor_ = 0;
            Header* h = At(cursor_++);
            if (!h->inUse) {
                --free_;
                return h;
            }
        }
    }

    Header* Carve() {
        if (carved_ == blocks_.size() * perBlock_) {
            // Never freed: a handle may read a header long after its object went.
            auto* block = static_cast<char*>(::operator new (perBlock_* stride_, std::align_val_t{64}));
            POOL_POISON(block, perBlock_ * stride_);
            blocks_.push_back(block);
        }
        Header* h = At(carved_++);
        POOL_UNPOISON(h, sizeof(Header));
        return new (h) Header{};
    }

    std::size_t stride_ = 0;
    std::size_t offset_ = 0;  // of the object from the slot's start
    std::size_t perBlock_ = 0;
    std::vector<char*> blocks_;
    std::size_t carved_ = 0;  // slots handed out at least once
    std::size_t cursor_ = 0;
    std::size_t free_ = 0;
};

// Slots of alignment 16 up to this stride are found by index; the rest by a map.
constexpr std::size_t kIndexedStride = 4096;

struct Pools {
    std::mutex lock;  // a world lives on one thread, but tests run worlds on others
    std::array<Pool, kIndexedStride / kGrain + 1> indexed;
    std::array<bool, kIndexedStride / kGrain + 1> ready{};
    std::map<std::pair<std::size_t, std::size_t>, Pool> other;

    Pool& For(std::size_t size, std::size_t align) {
        const std::size_t a = std::max(align, kGrain);
        const std::size_t offset = RoundUp(sizeof(Header), a);
        const std::size_t stride = RoundUp(offset + size + kGuardBytes, a);
        if (a == kGrain && stride <= kIndexedStride) {
            const std::size_t i = stride / kGrain;
            if (!ready[i]) {
                indexed[i].Init(stride, offset);
                ready[i] = true;
            }
            return indexed[i];
        }
        auto [it, fresh] = other.try_emplace({stride, a});
        if (fresh) it->second.Init(stride, offset);
        return it->second;
    }
};

Pools& ThePools() {
    // Left alive at exit: objects of static owners may still be freed after main returns.
    static Pools* pools = new Pools;
    return *pools;
}

}  // namespace

void* Allocate(std::size_t size, std::size_t align) {
    assert(align <= 64);
    Pools& p = ThePools();
    std::lock_guard<std::mutex> hold(p.lock);
    return p.For(size, align).Take(size);
}

void Free(void* object, std::size_t size, std::size_t align) noexcept {
    if (!object) return;
    Pools& p = ThePools();
    std::lock_guard<std::mutex> hold(p.lock);
    p.For(size, align).Give(object, size);
}

}  // namespace slot_pool
