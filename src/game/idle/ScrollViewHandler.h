#pragma once
// Builds the idle scene's list of owned mini games: one tile per roster entry, and the
// list opens where it was when the player last bought an upgrade (an upgrade reloads
// the scene, and the player should not lose their place in a long list).
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/UI.h"
#include "engine/World.h"

class IdleManager;

class ScrollViewHandler : public Component {
public:
    Ref<ScrollView> scrollView;
    /// The content object the tiles are attached to.
    Ref<GameObject> ScrollContent;
    /// Tile templates of the six kinds.
    Template MiniGame1, MiniGame2, MiniGame3, MiniGame4, MiniGame5, MiniGame6;
    Ref<IdleManager> IdleManger;
    /// Shown while the roster is empty: tells a new player where mini games come from.
    Ref<GameObject> EmptyHint;

    /// In-memory copies of the settings "scrollHeight" and "didUpgrade".
    static inline float scrollHeight = 0;
    static inline bool didUpgrade = false;
    /// Height each roster entry adds to the content.
    static constexpr float kTileHeight = 337.5f;

    void Start() override;
    /// The tile of one roster entry (nullptr for a name outside the six kinds).
    GameObject* GenerateItem(const std::string& MiniGameToAdd, int id);

    static void SaveScrollHeightForUpgrade();
    static void SetScrollHeightForUpgrade();
};
