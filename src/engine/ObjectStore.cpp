#include "engine/ObjectStore.h"

#include <algorithm>

GameObject* ObjectStore::Create(World& world, const std::string& name) {
    objects_.push_back(std::make_unique<GameObject>(world, name, nextSerial_++));
    return objects_.back().get();
}

void ObjectStore::DropRemoved() {
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [](const std::unique_ptr<GameObject>& o) { return o->Destroyed(); }),
                   objects_.end());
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

GameObject* ObjectStore::NamedIncludingInactive(const std::string& name) const {
    for (auto& o : objects_)
        if (!o->Destroyed() && !o->DestroyPending() && o->name == name) return o.get();
    return nullptr;
}
