#pragma once
// The tube's path: an ordered list of points in the scene, walked back and forth
// (linear) or round (loop). The step direction is one value for the whole path, so a
// coin that turns at an end turns every coin on the path.
#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"

enum class PathTypes { linear = 0, loop = 1 };

class MovementPath : public Component {
public:
    PathTypes PathType = PathTypes::linear;
    int32_t movementDirection = 1;
    std::vector<Ref<GameObject>> PathSequence;
};
