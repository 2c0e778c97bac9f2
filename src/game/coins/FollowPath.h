#pragma once
// Moves a tube coin along the scene's tube path (the MovementPath on the object tagged
// "Finish"), one point after the other, at the tube speed CoinSpeedInPipe.
#include <cstdint>
#include <optional>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "game/coins/MovementPath.h"
#include "game/coins/PathPointSequence.h"

enum class MovementType { MoveTowards = 0, LerpTowards = 1 };

class FollowPath : public Component {
public:
    FollowPath();

    MovementType Type = MovementType::MoveTowards;
    Ref<MovementPath> MyPath;
    float Speed = 0;
    float MaxDistanceToGoal = 0.1f;
    int32_t movingTo = 0;
    std::optional<PathPointSequence> pointInPath;

    void Start() override;
    void Update(float dt) override;
    /// The point sequence of this coin on MyPath (not yet advanced).
    PathPointSequence GetNextPathPoint();
    /// The scene's tube path: the MovementPath on the oldest shown object tagged "Finish"
    /// (null when there is none). Every tube coin asks for it, so it is held once found
    /// until its object is gone or hidden; a scene has one.
    static MovementPath* TubePath(World& w);
};
