/*
 * Builds the idle scene's list from IdleManager's roster and carries the scroll position across
 * the reload that follows an upgrade. Start places the tiles, grows the content and then restores
 * the position, which BuyUpgrade had saved before the reload. Position and flag pass through the
 * settings store, and restoring reads them from there. The roster index ties it together: it sets
 * a tile's place and tells its upgrader which entry to replace.
 */
#include "game/idle/ScrollViewHandler.h"

#include "game/core/Names.h"
#include "game/core/SettingsCodec.h"
#include "game/idle/IdleManager.h"
#include "game/idle/MiniGameUpgrader.h"
#include "services/SettingsStore.h"

void ScrollViewHandler::Start() {
    IdleManger = IdleManager::Find();
    size_t n = 0;
    if (IdleManager* im = IdleManger.get()) {
        // Copy: building tiles must not depend on the roster staying put meanwhile.
        const std::vector<std::string> roster = im->MiniGame;
        for (size_t i = 0; i < roster.size(); ++i) GenerateItem(roster[i], int(i));
        n = roster.size();
    }
    // Every entry takes its place, also one that got no tile, so indexes stay aligned.
    if (GameObject* c = ScrollContent.get()) c->rect.size.y += float(n) * kTileHeight;
    if (GameObject* hint = EmptyHint.get()) hint->SetActive(n == 0);
    SetScrollHeightForUpgrade();
}

GameObject* ScrollViewHandler::GenerateItem(const std::string& MiniGameToAdd, int id) {
    const Template* t = nullptr;
    if (MiniGameToAdd == "MiniGame1")
        t = &MiniGame1;
    else if (MiniGameToAdd == "MiniGame2")
        t = &MiniGame2;
    else if (MiniGameToAdd == "MiniGame3")
        t = &MiniGame3;
    else if (MiniGameToAdd == "MiniGame4")
        t = &MiniGame4;
    else if (MiniGameToAdd == "MiniGame5")
        t = &MiniGame5;
    else if (MiniGameToAdd == "MiniGame6")
        t = &MiniGame6;
    GameObject* content = ScrollContent.get();
    // An unknown kind, an unset template or missing content gives no tile. Start ignores the
    // result and still reserves the entry's space.
    if (!t || !*t || !content) return nullptr;
    GameObject* tile = world().Instantiate(*t, content);
    if (!tile) return nullptr;
    // The content has no layout of its own: each entry sits one tile height below the
    // one before it, counted by roster index.
    tile->rect.position.y += float(id) * kTileHeight;
    if (auto* up = tile->GetComponent<MiniGameUpgrader>()) {
        // BuyUpgrade replaces the roster entry at this index, so it must match the entry the tile
        // was built from. The button's name carries the same number: the third entry gets
        // "OpenMenu.2".
        up->PlaceOfMinigame = id;
        if (Button* b = up->OpenMenuButton.get()) b->gameObject()->name = "OpenMenu." + std::to_string(id);
    }
    return tile;
}

void ScrollViewHandler::SaveScrollHeightForUpgrade() {
    World& w = World::Current();
    // If no ScrollView is found, the last known scrollHeight is kept and stored again.
    if (GameObject* o = w.FindWithTag(tag::ScrollViewHandler))
        if (auto* sv = o->GetComponent<ScrollView>()) scrollHeight = sv->normalizedPosition.y;
    didUpgrade = true;
    SettingsStore& s = *w.platform().settings;
    s.SetFloat("scrollHeight", scrollHeight);
    settings_codec::SetBool(s, "didUpgrade", didUpgrade);
}

void ScrollViewHandler::SetScrollHeightForUpgrade() {
    World& w = World::Current();
    SettingsStore& s = *w.platform().settings;
    didUpgrade = settings_codec::GetBool(s, "didUpgrade", "False");
    // Without a recorded upgrade the list keeps the position the scene gave it.
    if (!didUpgrade) return;
    GameObject* o = w.FindWithTag(tag::ScrollViewHandler);
    scrollHeight = s.GetFloat("scrollHeight", 0);
    // Only the vertical position was saved, so the horizontal one is set to 0.
    if (auto* sv = o ? o->GetComponent<ScrollView>() : nullptr) sv->normalizedPosition = Vec2(0, scrollHeight);
}
