#pragma once
// Appends copies of a mini game template to a list, one below the other, growing the
// list's content as it goes. A scene button may call it; the game's own lists are built
// by ScrollViewHandler instead.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/World.h"

class AddMinigame : public Component {
public:
    /// The list's content, whose size (relative to its anchors) follows newy.
    Ref<GameObject> content;
    Template MiniGame;
    /// Running vertical offset of the next copy (world-style: negative is down).
    float newy = 0;

    static constexpr float kStep = -303.1169f;

    /// Moves newy one step down, resizes the content and adds a copy at the new offset.
    GameObject* CreateNewElement();
};
