#pragma once
// What the main screen tells the player at a glance, refreshed ten times a second:
// a dot on the shop and idle buttons while something there is affordable (a round
// badge with a "!" in it, so it does not rest on colour), small chips of the running
// boosters with their countdowns, and until the block is first tapped a hint to tap
// it. That first tap is remembered in this machine's table, so neither a prestige nor
// a reset brings the hint back.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/UI.h"

class SettingsStore;

class MainScreenCues : public Component {
public:
    static constexpr const char* kTapHintSeenKey = "tapHintSeen";
    static constexpr int kChipCount = 3;

    Ref<GameObject> ShopDot, IdleDot, TapHint;
    Ref<GameObject> Chips[kChipCount];
    Ref<Label> ChipTexts[kChipCount];

    void Start() override;
    void Update(float dt) override;

    /// A running booster as its chip shows it.
    struct Chip {
        std::string name;  // short name: "x2", "Cash", "Wings", "Best"
        float seconds = 0;
    };
    /// The running timed boosters in the order of the booster menu.
    static std::vector<Chip> RunningBoosters();
    /// The chip's caption: name and "mm:ss" countdown.
    static std::string ChipText(const Chip& c);
    /// True while the coin shop has a useful purchase the balance covers.
    static bool ShopHasAffordable();
    /// True while the idle shops have a mini game (with room for it) or the next tube
    /// the balance covers; `ownedMiniGames` is how many run now.
    static bool IdleHasAffordable(size_t ownedMiniGames);
    /// The block was tapped: the hint goes away for good on this machine.
    static void NoteBlockTap(World& w);
    static bool TapHintSeen(const SettingsStore* device);

private:
    void Refresh();
    float untilRefresh_ = 0;
};
