#pragma once
// Pointer and key input of a world: the queue of events a frame takes, the back key, and
// what the pointer holds (the pressed object, a scroll list being dragged). A press goes to
// the topmost UI element under the pointer, else to the topmost world object with a hit
// area (see HitTesting.h); a press that moves far enough inside a scroll list becomes a
// drag of the list.
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"

class World;

struct InputEvent {
    enum class Kind { PointerDown, PointerMove, PointerUp, Wheel, BackDown, BackUp, Pause, Resume };
    Kind kind;
    Vec2 pos;  // canvas units
    float wheel = 0;
};

class PointerInput {
public:
    explicit PointerInput(World& world) : world_(world) {}

    void Queue(const InputEvent& e) { queue_.push_back(e); }
    /// Delivers the queued events. A suspended frame (an ad over the game) takes presses
    /// for its own controls even though the app counts as away.
    void Process(bool suspendedFrame);

    /// Back key: held during this frame. Called once a frame, after Process.
    void LatchBackKey();
    void ClearBackKey() { backThisFrame_ = false; }
    bool BackKeyHeld() const { return backThisFrame_; }
    void PressBackForOneFrame() { backOneFrame_ = true; }

    // Direct delivery to one object (the headless driver's press/release/click).
    void Press(GameObject* obj);
    void Release(GameObject* obj, bool click);
    Vec2 Position() const { return lastPos_; }

private:
    void Deliver(const InputEvent& e);
    /// While the app is away a finger still down lets go without a click.
    void LetGoWhileAway(const InputEvent& e);
    void PointerDown(Vec2 pos);
    void PointerMove(Vec2 pos);
    void PointerUp(Vec2 pos);
    void Wheel(Vec2 pos, float wheel);
    void ForgetPress();
    bool PressKeptWhileMoving() const;
    void ScrollBy(GameObject* viewport, float dy);

    World& world_;
    std::vector<InputEvent> queue_;
    bool backHeld_ = false, backOneFrame_ = false, backThisFrame_ = false;
    Ref<GameObject> pressed_;
    Ref<GameObject> dragScroll_;
    Vec2 pressPos_, lastPos_;
    bool dragging_ = false;
};
