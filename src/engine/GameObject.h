#pragma once
// A scene object: name, tag, shown-or-hidden flag, transform (position, rotation about
// the axis into the screen, scale, parent and children), an optional UI rectangle, and
// its components. Objects are owned by the world. A pointer the world hands out is good
// until the end of the frame (removals happen there); hold an object or a component across
// frames through Ref, which turns null once it is gone.
#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Math.h"
#include "engine/SlotPool.h"

class World;
class Component;

/// Placement of a UI object inside its parent (canvas units, y down). The object's
/// centre sits at parent top-left + anchor * parent size + position + (0.5 - pivot) * size.
struct UIRect {
    Vec2 anchor{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0, 0};
    Vec2 size{100, 100};
    bool stretch = false;  // fill the parent (size is then a margin added to it)
};

class alignas(64) GameObject {
    // What a frame reads of every object comes first, in one cache line: the transform,
    // the parent and the flags.
public:
    // --- transform (world units) ---
    Vec3 localPosition{0, 0, 0};
    float localRotation = 0;  // degrees about the axis into the screen
    Vec3 localScale{1, 1, 1};
    bool isUI = false;  // placed by `rect` (see UI below)

private:
    bool active_ = true;
    bool destroyPending_ = false;
    bool destroyed_ = false;
    bool dontDestroyOnLoad_ = false;
    // One bit per engine kind (Component::Kind) of the components ever attached: looking
    // for a kind the object never had costs no walk over its components.
    uint8_t kinds_ = 0;
    GameObject* parent_ = nullptr;
    World* world_;
    uint64_t serial_;

public:
    GameObject(World& world, std::string name, uint64_t serial);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    // Objects live in the slots of a pool (see SlotPool.h), next to the ones made before.
    static void* operator new(std::size_t size) { return slot_pool::Allocate(size, alignof(GameObject)); }
    static void operator delete(void* p, std::size_t size) { slot_pool::Free(p, size, alignof(GameObject)); }

    std::string name;
    std::string tag;

    // Objects without a parent (most of the world's, and every coin) answer in place.
    Vec3 Position() const { return parent_ ? PositionUnderParent() : localPosition; }
    void SetPosition(Vec3 worldPos) {
        if (parent_)
            SetPositionUnderParent(worldPos);
        else
            localPosition = worldPos;
    }
    float Rotation() const { return parent_ ? parent_->Rotation() + localRotation : localRotation; }
    Vec3 LossyScale() const { return parent_ ? ScaleUnderParent() : localScale; }
    /// The object's up and right directions in world space (unit vectors).
    Vec3 Up() const;
    Vec3 Right() const;
    /// Moves by `delta` in the object's own frame (rotation applied).
    void Translate(Vec3 delta);

    // --- hierarchy ---
    GameObject* Parent() const { return parent_; }
    const std::vector<GameObject*>& Children() const { return children_; }
    GameObject* Child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    /// Re-parents. With worldPositionStays false the local placement is kept as it is.
    void SetParent(GameObject* parent, bool worldPositionStays = false);

    // --- UI ---
    UIRect rect;

    // --- shown or hidden ---
    bool ActiveSelf() const { return active_; }
    bool ActiveInHierarchy() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (!o->active_) return false;
        return true;
    }
    void SetActive(bool on);

    // --- components ---
    template <class T, class... A>
    T* AddComponent(A&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren() const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    World& world() const { return *world_; }
    uint64_t Serial() const { return serial_; }
    /// True once Destroy was called (the object still exists until the frame ends).
    bool DestroyPending() const { return destroyPending_; }
    /// True while the end of the frame removes it. A removed object is freed: hold a Ref
    /// to learn afterwards that it is gone.
    bool Destroyed() const { return destroyed_; }
    bool SurvivesSceneLoad() const;

private:
    friend class World;
    template <class T>
    friend class Ref;
    Vec3 PositionUnderParent() const;
    void SetPositionUnderParent(Vec3 worldPos);
    Vec3 ScaleUnderParent() const;
    Component* AttachComponent(std::unique_ptr<Component> c);

    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

/// A reference to an object or a component that turns null once it is gone (its object
/// removed, or the component removed on its own). It keeps the generation of the pool
/// slot it points at: reading it compares that with the slot's and checks the removal
/// flag, no lock, no count to keep.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p);  // NOLINT: implicit on purpose, like assigning a scene reference
    T* get() const;
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }

private:
    T* ptr_ = nullptr;
    uint32_t generation_ = 0;
};

#include "engine/Component.h"

namespace component_traits {
/// True when no class from Component down to T declares an Update: such a component never
/// joins the list of components a frame updates. (A class that declares one, or more than
/// one, or hides it, counts as having its own.)
template <class T>
constexpr bool KeepsDefaultUpdate() {
    if constexpr (requires { &T::Update; })
        return std::is_same_v<decltype(&T::Update), void (Component::*)(float)>;
    else
        return false;
}
/// Likewise for Draw: such a component adds nothing to a drawing.
template <class T>
constexpr bool KeepsDefaultDraw() {
    if constexpr (requires { &T::Draw; })
        return std::is_same_v<decltype(&T::Draw), void (Component::*)(DrawContext&) const>;
    else
        return false;
}
}  // namespace component_traits

template <class T, class... A>
T* GameObject::AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    if constexpr (component_traits::KeepsDefaultUpdate<T>()) c->keepsDefaultUpdate_ = true;
    if constexpr (component_traits::KeepsDefaultDraw<T>()) c->keepsDefaultDraw_ = true;
    return static_cast<T*>(AttachComponent(std::move(c)));
}

template <class T>
T* GameObject::GetComponent() const {
    if constexpr (requires { T::kKind; }) {
        static_assert(std::is_final_v<T>, "a kind names its class only if nothing derives from it");
        if (!(kinds_ & (1u << unsigned(T::kKind)))) return nullptr;
        for (auto& c : components_)
            if (!c->removed_ && c->kind_ == T::kKind) return static_cast<T*>(c.get());
    } else {
        for (auto& c : components_)
            if (!c->removed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (!c->removed_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (auto* ch : children_)
        if (auto* t = ch->GetComponentInChildren<T>()) return t;
    return nullptr;
}

template <class T>
Ref<T>::Ref(T* p) : ptr_(p), generation_(p ? slot_pool::GenerationOf(p) : 0) {}

template <class T>
T* Ref<T>::get() const {
    if (!ptr_ || slot_pool::GenerationOf(ptr_) != generation_) return nullptr;
    if constexpr (std::is_base_of_v<GameObject, T>) {
        if (ptr_->destroyed_) return nullptr;
    } else {
        // Its object is marked before any of its components' removal hooks run.
        if (ptr_->removed_ || ptr_->object_->destroyed_) return nullptr;
    }
    return ptr_;
}
