/*
 * Works out an object's world placement from its chain of parents, changes that chain, and wakes
 * components. Position, scale and rotation are recomputed through the parents on each call, so a
 * moved parent shows at once in its children. A component wakes in AttachComponent if its object
 * is shown, otherwise in SetActive when it is first shown. While the world is in a batch, neither
 * wakes anything directly.
 */
#include "engine/GameObject.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/World.h"

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
// Positive angles turn x towards y: (1, 0) at 90 degrees becomes (0, 1). z passes through.
Vec3 RotateZ(Vec3 v, float deg) {
    if (deg == 0) return v;
    float c = std::cos(deg * kDegToRad), s = std::sin(deg * kDegToRad);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
}  // namespace

GameObject::GameObject(World& world, std::string n, uint64_t serial)
    : world_(&world), serial_(serial), name(std::move(n)) {}

GameObject::~GameObject() = default;

Vec3 GameObject::PositionUnderParent() const {
    Vec3 ps = parent_->LossyScale();
    Vec3 scaled{localPosition.x * ps.x, localPosition.y * ps.y, localPosition.z * ps.z};
    return parent_->Position() + RotateZ(scaled, parent_->Rotation());
}

// Undoes PositionUnderParent in reverse: offset, rotation, then scale. With the parent at (10, 0),
// turned 90 degrees and scaled by 2, world (10, 4) gives local (2, 0).
void GameObject::SetPositionUnderParent(Vec3 p) {
    Vec3 rel = RotateZ(p - parent_->Position(), -parent_->Rotation());
    Vec3 ps = parent_->LossyScale();
    // A zero scale can't be divided out: x and y fall to 0, z keeps its unscaled offset.
    localPosition = {ps.x != 0 ? rel.x / ps.x : 0, ps.y != 0 ? rel.y / ps.y : 0, ps.z != 0 ? rel.z / ps.z : rel.z};
}

Vec3 GameObject::ScaleUnderParent() const {
    Vec3 p = parent_->LossyScale();
    return {p.x * localScale.x, p.y * localScale.y, p.z * localScale.z};
}

Vec3 GameObject::Up() const { return RotateZ({0, 1, 0}, Rotation()); }
Vec3 GameObject::Right() const { return RotateZ({1, 0, 0}, Rotation()); }

void GameObject::Translate(Vec3 d) { SetPosition(Position() + RotateZ(d, Rotation())); }

void GameObject::SetParent(GameObject* p, bool worldPositionStays) {
    // Read before the links change, since Position() goes through the old parent.
    Vec3 wp = Position();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = p;
    // Goes in last, so a UI child is drawn above its siblings, even when the parent is unchanged.
    if (p) p->children_.push_back(this);
    // Only the position is restored; rotation and scale now combine with the new parent's.
    if (worldPositionStays) SetPosition(wp);
}

void GameObject::SetActive(bool on) {
    if (active_ == on) return;
    active_ = on;
    // Components of objects that were hidden since creation wake up when first shown.
    if (on && ActiveInHierarchy() && !world_->InBatch()) {
        std::vector<GameObject*> stack{this};
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            // A child hidden by its own flag keeps its whole subtree asleep until it is shown
            // itself.
            if (!o->active_) continue;
            // Indexed, with the size read again each time, so components attached during a wake-up
            // are reached too.
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component* c = o->components_[i].get();
                if (!c->awoken_ && !c->removed_) world_->RunAwake(c);
            }
            for (auto* ch : o->children_) stack.push_back(ch);
        }
    }
}

bool GameObject::SurvivesSceneLoad() const {
    const GameObject* root = this;
    while (root->parent_) root = root->parent_;
    // Only the root's flag counts; one set on a child has no effect.
    return root->dontDestroyOnLoad_;
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> c) {
    // A Ref finds the slot's header from the component's address: Component must start the
    // object (its first base).
    assert(dynamic_cast<void*>(c.get()) == static_cast<void*>(c.get()));
    c->object_ = this;
    // The bit stays set after a removal, so GetComponent uses it only to rule a kind out. Kinds
    // must stay below 8 to fit.
    kinds_ |= uint8_t(1u << unsigned(c->kind()));
    Component* raw = c.get();
    if (components_.empty()) components_.reserve(4);  // most objects get a few, at once
    components_.push_back(std::move(c));
    world_->NoteAttached(raw);
    if (world_->InBatch())
        world_->NoteDeferredAwake(this);
    else if (ActiveInHierarchy())
        world_->RunAwake(raw);
    return raw;
}
