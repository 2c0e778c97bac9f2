#pragma once
// Memory for the world's objects and components: fixed-size slots carved from large
// blocks, one pool per slot size, freed slots reused. Things made one after another (a
// coin's object, its picture, its body) land next to the others of their size made just
// before, so a frame's passes over them read memory in order instead of hopping between
// scattered heap blocks.
//
// Every slot carries a header, just before the object, holding its generation: freeing
// the slot bumps it. Blocks are never given back, so a handle that remembers the
// generation (Ref) can always read the header and learn that its object is gone, also
// once the slot holds another object. Under AddressSanitizer a free slot is poisoned, each
// slot ends in a poisoned guard, and a freed slot is reused only once the pool's cursor
// comes round to it again, so a read of a freed object is still reported.
#include <cstddef>
#include <cstdint>

namespace slot_pool {

struct alignas(16) Header {
    uint32_t generation = 0;
    bool inUse = false;
};

/// A slot for an object of `size` bytes aligned to `align` (at most 64).
void* Allocate(std::size_t size, std::size_t align);
/// Frees a slot from Allocate with the same size and alignment; its generation moves on.
void Free(void* object, std::size_t size, std::size_t align) noexcept;

inline const Header* HeaderOf(const void* object) { return static_cast<const Header*>(object) - 1; }
inline uint32_t GenerationOf(const void* object) { return HeaderOf(object)->generation; }

}  // namespace slot_pool
