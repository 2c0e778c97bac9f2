#pragma once
// Passes over thousands of components wait mostly on memory: each component and its object
// sit somewhere else on the heap. A pass asks for what it reaches a few steps later, so the
// memory arrives while it works on the current one.
#include <cstddef>
#include <vector>

#include "engine/Component.h"

namespace prefetch {

/// The first two cache lines of `p` (a component or an object: the hooks' fields).
inline void Lines(const void* p) {
    if (!p) return;
    __builtin_prefetch(p);
    __builtin_prefetch(static_cast<const char*>(p) + 64);
}

/// Before working on `items[i]`: the component eight steps on, and the object of the one
/// four steps on (whose own memory the earlier call asked for).
template <class T>
void Ahead(const std::vector<T*>& items, size_t i) {
    constexpr size_t kComponent = 8, kObject = 4;
    if (i + kComponent < items.size()) Lines(items[i + kComponent]);
    if (i + kObject < items.size())
        if (const Component* c = items[i + kObject]) Lines(c->gameObject());
}

}  // namespace prefetch
