#pragma once
// The Best Coin row tells the booster's ten seconds of effect apart from the wait for
// the next one: while it works it counts the effect down, afterwards the bar and
// countdown of the row are the cooldown only. Refreshed every frame.
#include <string>

#include "engine/Component.h"
#include "engine/UI.h"

class BestCoinEffectText : public Component {
public:
    Ref<Label> Text;

    void Update(float dt) override;
    /// The label's text: the effect's seconds left (rounded up) while it works, else the
    /// cooldown's caption while the row's timer runs, else nothing.
    static std::string TextFor(bool effect, float effectLeft, bool coolingDown);
};
