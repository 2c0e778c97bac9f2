/*
 * Owns the objects in one vector sorted by serial, because Create appends with a rising number.
 * DropRemoved relies on that order and preserves it. The lookups scan from the front, so the
 * oldest match wins.
 */
#include "engine/ObjectStore.h"

#include <algorithm>
#include <cassert>

GameObject* ObjectStore::Create(World& world, const std::string& name) {
    objects_.push_back(std::make_unique<GameObject>(world, name, nextSerial_++));
    return objects_.back().get();
}

// `removed` must be in creation order, without repeats, and hold only objects of this store;
// otherwise the single cursor k misses entries.
void ObjectStore::DropRemoved(const std::vector<GameObject*>& removed) {
    if (removed.empty()) return;
    // The store is in creation order too: from the oldest removed one on, the gaps close
    // without reading the objects that stay.
    const uint64_t oldest = removed.front()->Serial();
    auto it = std::lower_bound(objects_.begin(), objects_.end(), oldest,
                               [](const std::unique_ptr<GameObject>& o, uint64_t s) { return o->Serial() < s; });
    // Of serials 1 to 5 with 2 and 4 removed, 3 moves into the slot of 2 and 5 into the one 3
    // left.
    auto out = it;
    size_t k = 0;
    for (; it != objects_.end(); ++it) {
        if (k < removed.size() && it->get() == removed[k]) {
            ++k;
            continue;
        }
        if (out != it) *out = std::move(*it);  // frees the removed object it replaces
        ++out;
    }
    assert(k == removed.size());
    // Frees the removed objects still in the tail; the other slots there are already empty.
    objects_.erase(out, objects_.end());
}

std::vector<GameObject*> ObjectStore::WithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->Destroyed() && o->tag == tag && o->ActiveInHierarchy()) out.push_back(o.get());
    return out;
}

GameObject* ObjectStore::FirstWithTag(const std::string& tag) const {
    for (auto& o : objects_)
        if (!o->Destroyed() && o->tag == tag && o->ActiveInHierarchy()) return o.get();
    return nullptr;
}

GameObject* ObjectStore::Named(const std::string& name) const {
    for (auto& o : objects_)
        if (!o->Destroyed() && o->name == name && o->ActiveInHierarchy()) return o.get();
    return nullptr;
}

// Unlike Named, finds hidden objects and skips those already waiting to be destroyed.
GameObject* ObjectStore::NamedIncludingInactive(const std::string& name) const {
    for (auto& o : objects_)
        if (!o->Destroyed() && !o->DestroyPending() && o->name == name) return o.get();
    return nullptr;
}
