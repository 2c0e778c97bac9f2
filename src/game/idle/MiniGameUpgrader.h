#pragma once
// Sits on every mini game tile of the idle scene: remembers which roster entry the tile
// stands for and opens the upgrade dialog for exactly that entry.
#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/UI.h"

class MiniGameUpgrader : public Component {
public:
    /// Upgrade code of the tile's kind: "MG1" (MiniGame1) .. "MG5"; the top kind has
    /// none of these and opens nothing.
    std::string Name;
    /// Index of the tile's entry in the roster.
    int32_t PlaceOfMinigame = 0;
    /// The tile's upgrade button (named "OpenMenu.<roster index>" once placed).
    Ref<Button> OpenMenuButton;

    void OpenMenu();
};
