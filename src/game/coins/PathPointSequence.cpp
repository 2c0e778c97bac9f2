/*
 * Steps a coin's index along the path and holds the point it names. Once the walk has ended it
 * stays ended, and the current point is null.
 */
#include "game/coins/PathPointSequence.h"

bool PathPointSequence::Advance() {
    if (ended_) return false;
    MovementPath* path = path_.get();
    const auto finish = [this] {
        ended_ = true;
        current_ = nullptr;
        return false;
    };
    if (!path || !movingTo_ || path->PathSequence.empty()) return finish();
    int32_t& movingTo = *movingTo_;
    const int32_t n = int32_t(path->PathSequence.size());
    // The first call and a path of one point take no step.
    if (begun_ && n > 1) {
        // The turn is made before the step, so with four points the index runs 0, 1, 2, 3, 2, 1,
        // 0, 1.
        if (path->PathType == PathTypes::linear) {
            if (movingTo <= 0)
                path->movementDirection = 1;
            else if (movingTo >= n - 1)
                path->movementDirection = -1;
        }
        movingTo += path->movementDirection;
        if (path->PathType == PathTypes::loop) {
            if (movingTo >= n)
                movingTo = 0;
            else if (movingTo < 0)
                movingTo = n - 1;
        }
    }
    begun_ = true;
    // A start index or a step from the scene that leaves the list ends the walk.
    if (movingTo < 0 || movingTo >= n) return finish();
    current_ = path->PathSequence[size_t(movingTo)];
    return true;
}
