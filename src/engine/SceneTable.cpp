/*
 * Keeps scene definitions, one pending build index and two handler lists. A new request overwrites
 * the one still waiting, and TakePending empties that slot, giving -1 if nothing waited. Handlers
 * are called in registration order, passing over owners already removed. Owners are raw pointers
 * that get dereferenced, so DropHandlersOf must run while the object's components still exist.
 */
#include "engine/SceneTable.h"

#include <algorithm>

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace {
bool OwnerThere(const Component* owner) { return !owner->Removed() && !owner->gameObject()->Destroyed(); }
}  // namespace

const SceneDef* SceneTable::Find(int buildIndex) const {
    const SceneDef* def = nullptr;
    for (const auto& s : scenes_)
        if (s.buildIndex == buildIndex) def = &s;
    return def;
}

int SceneTable::TakePending() {
    const int s = pending_;
    pending_ = -1;
    return s;
}

void SceneTable::SetActive(const SceneDef& def) {
    activeIndex_ = def.buildIndex;
    activeName_ = def.name;
}

void SceneTable::OnLoaded(Component* owner, std::function<void(const std::string&)> handler) {
    loaded_.push_back({owner, std::move(handler)});
}

void SceneTable::OnUnload(Component* owner, std::function<void(bool)> handler) {
    unload_.push_back({owner, std::move(handler)});
}

void SceneTable::CallUnload(bool unloaded) const {
    // Loops over a copy, since a handler that registers another may reallocate the list; the new
    // one first hears the next call.
    const auto handlers = unload_;
    for (const auto& h : handlers)
        if (OwnerThere(h.owner)) h.fn(unloaded);
}

void SceneTable::CallLoaded() const {
    const auto handlers = loaded_;
    const std::string name = activeName_;
    for (const auto& h : handlers)
        if (OwnerThere(h.owner)) h.fn(name);
}

void SceneTable::DropHandlersOf(const GameObject* obj) {
    auto ownedByObj = [obj](const auto& h) { return h.owner->gameObject() == obj; };
    loaded_.erase(std::remove_if(loaded_.begin(), loaded_.end(), ownedByObj), loaded_.end());
    unload_.erase(std::remove_if(unload_.begin(), unload_.end(), ownedByObj), unload_.end());
}
