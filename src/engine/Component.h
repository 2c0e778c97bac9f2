#pragma once
// Base of every piece of behaviour. The world calls the hooks in a fixed order:
// Awake when the component is created (for a scene or a template copy: once the whole
// batch is built, so fields wired by the builder are set), Start once before its first
// frame, Update every frame with the frame time, OnDestroy when it is removed (also when
// its scene is unloaded), OnApplicationPause on going to the background (true) and
// coming back (false), and the pointer hooks for presses on its object.
#include <cstddef>
#include <cstdint>

#include "engine/Routine.h"
#include "engine/SlotPool.h"

class GameObject;
class World;
struct DrawList;
struct DrawContext;

class Component {
public:
    virtual ~Component() = default;
    // Components live in the slots of a pool (see SlotPool.h); the sized delete of the
    // virtual destructor hands back the size of the class that was made.
    static void* operator new(std::size_t size) { return slot_pool::Allocate(size, alignof(std::max_align_t)); }
    static void operator delete(void* p, std::size_t size) { slot_pool::Free(p, size, alignof(std::max_align_t)); }

    virtual void Awake() {}
    virtual void Start() {}
    /// Every frame. The world stops calling a component whose class keeps this default, so
    /// an override must not call Component::Update.
    virtual void Update(float /*dt*/) { keepsDefaultUpdate_ = true; }
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnPointerDown() {}
    virtual void OnPointerUp() {}
    virtual void OnPointerClick() {}
    /// UI components that take presses (buttons, scroll views) say so here, so a press
    /// on a picture inside a button reaches the button.
    virtual bool HandlesPointer() const { return false; }
    /// A press on it stays a press even if the finger moves (long-press buttons inside
    /// a scroll list): the list does not take it over as a drag.
    virtual bool KeepsPressWhileMoving() const { return false; }
    /// Runs its Update while the world is suspended (the overlay of an ad covering the game).
    virtual bool RunsWhileSuspended() const { return false; }
    /// Renderers add their drawing here. Must not change state.
    virtual void Draw(DrawContext& /*ctx*/) const {}
    /// False for a component whose class keeps the empty Draw.
    bool DrawsSomething() const { return !keepsDefaultDraw_; }
    /// A press on its rectangle stops here instead of reaching what lies behind (UI).
    virtual bool BlocksPointer() const { return HandlesPointer(); }

    GameObject* gameObject() const { return object_; }
    World& world() const;
    template <class T>
    T* GetComponent() const;

    bool enabled = true;

    /// Runs a routine owned by this component (its first pass has already run).
    void StartCoroutine(Routine r);
    void StopAllCoroutines();

    bool Awoken() const { return awoken_; }
    bool Started() const { return started_; }
    bool Removed() const { return removed_; }
    /// Takes pointer hooks and app-state hooks now.
    bool Live() const { return awoken_ && enabled && !removed_; }

    /// The engine's own classes the world looks for often (to draw, to place, to press),
    /// known without a type lookup: each sets its kind in its constructor, and as none is
    /// derived from (they are final) the kind names the class. kOther for every other.
    enum class Kind : uint8_t { kOther, kSprite, kCanvas, kCollider, kCamera, kButton, kScrollView };
    Kind kind() const { return kind_; }

protected:
    Kind kind_ = Kind::kOther;

private:
    friend class GameObject;
    friend class World;
    friend class ComponentLists;
    template <class T>
    friend class Ref;
    GameObject* object_ = nullptr;
    bool awoken_ = false;
    bool started_ = false;
    bool removed_ = false;
    bool keepsDefaultUpdate_ = false;
    // The world's bookkeeping: attach order, and where the component sits in the lists
    // of its kind (see ComponentLists).
    uint64_t attachOrder_ = 0;
    uint32_t kindSlot_ = UINT32_MAX;
    uint32_t updateSlot_ = UINT32_MAX;
    int32_t kindGroup_ = 0;  // pictures: the sorting order of their group
    uint8_t listKind_ = 0;
    bool startQueued_ = false;
    bool ownsRoutines_ = false;
    bool keepsDefaultDraw_ = false;  // its class draws nothing: drawing skips it
};

#include "engine/GameObject.h"

template <class T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}
