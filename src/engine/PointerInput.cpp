#include "engine/PointerInput.h"

#include <cmath>

#include "engine/HitTesting.h"
#include "engine/UI.h"
#include "engine/UILayout.h"
#include "engine/World.h"

namespace {
constexpr float kDragThreshold = 24.0f;  // canvas units before a press becomes a scroll
constexpr float kWheelStep = 120.0f;     // canvas units per wheel notch

GameObject* ScrollViewAround(GameObject* obj) {
    for (GameObject* p = obj; p; p = p->Parent())
        if (p->GetComponent<ScrollView>()) return p;
    return nullptr;
}

bool IsAppState(InputEvent::Kind k) { return k == InputEvent::Kind::Pause || k == InputEvent::Kind::Resume; }
}  // namespace

void PointerInput::Process(bool suspendedFrame) {
    auto events = std::move(queue_);
    queue_.clear();
    for (const auto& e : events) {
        // While the app is away the game gets no presses (under an ad only the suspended
        // frame's own controls do).
        if (world_.Paused() && !suspendedFrame && !IsAppState(e.kind))
            LetGoWhileAway(e);
        else
            Deliver(e);
    }
}

void PointerInput::LetGoWhileAway(const InputEvent& e) {
    if (e.kind != InputEvent::Kind::PointerUp) return;
    if (GameObject* p = pressed_.get()) Release(p, false);
    ForgetPress();
}

void PointerInput::ForgetPress() {
    pressed_ = nullptr;
    dragging_ = false;
    dragScroll_ = nullptr;
}

void PointerInput::Deliver(const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Kind::BackDown:
            backHeld_ = true;
            backOneFrame_ = true;  // a tap shorter than a frame still counts
            break;
        case InputEvent::Kind::BackUp:
            backHeld_ = false;
            break;
        case InputEvent::Kind::Pause:
            world_.SendApplicationPause(true);
            break;
        case InputEvent::Kind::Resume:
            world_.SendApplicationPause(false);
            break;
        case InputEvent::Kind::PointerDown:
            PointerDown(e.pos);
            break;
        case InputEvent::Kind::PointerMove:
            PointerMove(e.pos);
            break;
        case InputEvent::Kind::PointerUp:
            PointerUp(e.pos);
            break;
        case InputEvent::Kind::Wheel:
            Wheel(e.pos, e.wheel);
            break;
    }
}

void PointerInput::LatchBackKey() {
    backThisFrame_ = backHeld_ || backOneFrame_;
    backOneFrame_ = false;
}

void PointerInput::PointerDown(Vec2 pos) {
    pressPos_ = lastPos_ = pos;
    GameObject* hit = HitTest(world_, pos);
    // A press inside a scroll view may turn into a drag of the list.
    dragScroll_ = ScrollViewAround(hit);
    if (hit) Press(hit);
}

void PointerInput::PointerMove(Vec2 pos) {
    float dy = pos.y - lastPos_.y;
    lastPos_ = pos;
    GameObject* sv = dragScroll_.get();
    if (!sv) return;
    if (!dragging_ && PressKeptWhileMoving()) return;
    if (!dragging_ && std::abs(pos.y - pressPos_.y) > kDragThreshold) {
        dragging_ = true;
        dy = pos.y - pressPos_.y;
        // The press becomes a drag: the button under it lets go without a click.
        if (GameObject* p = pressed_.get()) Release(p, false);
    }
    if (dragging_) ScrollBy(sv, dy);
}

void PointerInput::PointerUp(Vec2 pos) {
    GameObject* p = pressed_.get();
    const bool wasDrag = dragging_;
    ForgetPress();
    if (!p || wasDrag) return;
    // Release clears the press (a click may change it, or the scene).
    Release(p, HitTest(world_, pos) == p);
}

void PointerInput::Wheel(Vec2 pos, float wheel) {
    // The wheel pushed away shows what lies above.
    if (GameObject* sv = ScrollViewAround(HitTest(world_, pos))) ScrollBy(sv, wheel * kWheelStep);
}

void PointerInput::Press(GameObject* obj) {
    if (!obj) return;
    pressed_ = obj;
    dragging_ = false;
    const auto& comps = obj->Components();
    for (size_t k = 0; k < comps.size(); ++k)
        if (comps[k]->Live()) comps[k]->OnPointerDown();
}

void PointerInput::Release(GameObject* obj, bool click) {
    pressed_ = nullptr;
    if (!obj || obj->Destroyed()) return;
    const auto& comps = obj->Components();
    for (size_t k = 0; k < comps.size(); ++k)
        if (comps[k]->Live()) comps[k]->OnPointerUp();
    if (!click || obj->DestroyPending() || !obj->ActiveInHierarchy()) return;
    for (size_t k = 0; k < comps.size(); ++k)
        if (comps[k]->Live()) comps[k]->OnPointerClick();
}

bool PointerInput::PressKeptWhileMoving() const {
    const GameObject* p = pressed_.get();
    if (!p) return false;
    for (auto& c : p->Components())
        if (!c->Removed() && c->KeepsPressWhileMoving()) return true;
    return false;
}

void PointerInput::ScrollBy(GameObject* viewport, float dy) {
    auto* sv = viewport->GetComponent<ScrollView>();
    if (!sv) return;
    // Dragging the finger up (negative dy) moves the content up.
    sv->ScrollByUnits(-dy, UIRectOf(viewport).h);
}
