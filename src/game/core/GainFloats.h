#pragma once
// Short floating amounts under the balance: the coins credited in each quarter second,
// summed into one "+N" (never one per coin), a "+N" of its own for a caught winged coin,
// and a "-N" for what a purchase took. Each rises and fades within a second. The layer
// survives scene loads, so a purchase in a shop shows its amount there too; while a menu
// of the main scene is open no new amount is shown.
#include <deque>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "services/BigInt.h"

/// Sums the balance changes of the frames into quarter-second amounts.
class GainTally {
public:
    static constexpr float kWindow = 0.25f;
    /// A frame's change of the balance; `winged` is the part a caught winged coin paid
    /// (shown on its own, so it is left out of the sum). A drop is shown only when a
    /// purchase was made in the frame (a prestige or a reset empties the balance too).
    void Frame(const BigInteger& change, const BigInteger& winged, bool purchase, float dt);
    /// The amounts to show since the last call: at most one credited sum per elapsed
    /// quarter second, then the winged coins, then the purchases (as negative amounts).
    struct Due {
        BigInteger credited = 0;  // 0: nothing to show
        std::vector<BigInteger> winged;
        std::vector<BigInteger> spent;
    };
    Due Take();

private:
    float window_ = 0;
    BigInteger sum_ = 0;
    BigInteger ready_ = 0;
    std::vector<BigInteger> winged_, spent_;
};

class GainFloats : public Component {
public:
    static constexpr const char* kTag = "GainFloats";
    static constexpr float kLife = 0.9f;

    /// A winged coin was caught and paid `worth`.
    static void NoteWingedCoin(const BigInteger& worth);
    /// A purchase went through this frame (its price leaves the balance).
    static void NotePurchase();
    /// True while a menu of the main scene is open: no new amount floats over it.
    static bool MainMenuOpen();
    /// The floats on screen now, newest last (their texts).
    std::vector<std::string> Showing() const;

    void Start() override;
    void Update(float dt) override;
    void OnDestroy() override;

private:
    struct Float {
        Ref<GameObject> object;
        float age = 0;
        float x = 0, y = 0;
    };
    void Spawn(const std::string& text, float x, float y, float size, Color color);
    std::deque<Float> floats_;
    GainTally tally_;
    BigInteger lastCoins_ = 0;
    static inline BigInteger wingedThisFrame_ = 0;
    static inline bool purchasedThisFrame_ = false;
};
