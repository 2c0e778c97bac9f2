#pragma once
// The endless sequence of target points one coin visits on a MovementPath. The index
// belongs to the coin; the step direction belongs to the path and is shared.
#include <cstdint>

#include "engine/GameObject.h"
#include "game/coins/MovementPath.h"

class PathPointSequence {
public:
    PathPointSequence() = default;
    /// `movingTo` is the coin's index into the path (its first target is that point).
    PathPointSequence(MovementPath* path, int32_t* movingTo) : path_(path), movingTo_(movingTo) {}

    /// Moves to the next point. The first call yields the starting point; false once
    /// the sequence has ended (no path, or no points).
    bool Advance();
    /// The point aimed at, or nullptr when there is none.
    GameObject* Current() const { return current_.get(); }

private:
    Ref<MovementPath> path_;
    int32_t* movingTo_ = nullptr;
    bool begun_ = false;
    bool ended_ = false;
    Ref<GameObject> current_;
};
