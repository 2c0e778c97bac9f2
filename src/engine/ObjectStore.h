#pragma once
// The world's objects in creation order (oldest first), and finding them by tag or name.
// The store owns them; a removed object is freed when the store drops it at the end of
// the frame.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"

class ObjectStore {
public:
    GameObject* Create(World& world, const std::string& name);
    const std::vector<std::unique_ptr<GameObject>>& All() const { return objects_; }
    size_t Count() const { return objects_.size(); }
    /// Frees the objects the frame removed (`removed`, in creation order: all of them).
    void DropRemoved(const std::vector<GameObject*>& removed);
    void Clear() { objects_.clear(); }

    /// Active objects with the tag, oldest first.
    std::vector<GameObject*> WithTag(const std::string& tag) const;
    GameObject* FirstWithTag(const std::string& tag) const;
    /// The oldest active object of that name.
    GameObject* Named(const std::string& name) const;
    /// Any object not being removed (also hidden ones) of that name.
    GameObject* NamedIncludingInactive(const std::string& name) const;

private:
    std::vector<std::unique_ptr<GameObject>> objects_;
    uint64_t nextSerial_ = 1;
};
