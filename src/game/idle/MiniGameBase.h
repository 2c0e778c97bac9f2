#pragma once
// Data carried by a mini game object in the scene: what it is and what it is rated at.
// Only for the scene's own use; production always comes from the kind table in
// IdleManager.
#include <cstdint>
#include <string>

#include "engine/Component.h"

class MiniGameBase : public Component {
public:
    int32_t CoinsPerSecond = 0;
    std::string MiniGameType;
};
