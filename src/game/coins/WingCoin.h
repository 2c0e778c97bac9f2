#pragma once
// The winged bonus coin: crosses the screen sideways while bobbing up and down; a tap
// credits a hundred times its kind's worth at once, and one that leaves the screen
// untapped is lost. Its object carries the coin picture (first renderer), the wings
// behind it, and a hit area.
#include <cstdint>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/UI.h"
#include "game/coins/CoinKindRef.h"
#include "services/BigInt.h"

class WingCoin : public Component {
public:
    CoinKindRef MyCoinBase;
    BigInteger Worth = 0;
    Ref<SpriteRenderer> spriteRenderer;
    bool DDOL = false;
    bool direction = false;
    bool ydirection = false;
    int32_t speed = 0;
    float max = 0;
    float min = 0;

    void Start() override;
    void Update(float dt) override;
    void OnPointerDown() override;

    /// Sideways distance from the centre at which an untapped coin is gone.
    static constexpr float kExitX = 4.0f;

private:
    void FixWorth();
    bool worthFixed_ = false;
    // Looks only: the wings beat.
    Ref<SpriteRenderer> wings_;
    float wingHeight_ = 0;
    float flapPhase_ = 0;
};
