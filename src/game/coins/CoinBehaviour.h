#pragma once
// A coin on screen (not a winged one): shows its kind's picture, fixes its worth before
// its first frame, and credits that worth to the balance when it is removed: falling out
// of the field, its scene being unloaded, or the end of the app. Tube coins of the main
// scene (MAINPCOIN) leave the tube below a fixed height and fall from there.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/UI.h"
#include "game/coins/CoinKindRef.h"
#include "services/BigInt.h"

class CoinBehaviour : public Component {
public:
    CoinKindRef MyCoinBase;
    float RandomVelocity = 0;
    BigInteger Worth = 0;
    Ref<SpriteRenderer> spriteRenderer;
    bool DDOL = false;
    bool MAINPCOIN = false;
    bool rigisthere = false;

    void Start() override;
    void Update(float dt) override;
    void OnDestroy() override;

    /// Height below which a main-scene tube coin leaves the tube.
    static constexpr double kLeaveTubeBelow = 3.1;
    /// Height below which a coin is out of the field.
    static constexpr float kOutOfFieldBelow = -5.0f;

private:
    friend class CoinFlights;  // flies the coin in runs nobody watches
    void FixWorth();
    void LeaveTube();
    /// The throw out of the tube: draws it, ends the path and returns the velocity the
    /// coin's body starts with. The scale shrinks to half.
    Vec3 ThrowFromTube(bool removePath);
    void Spin(float dt);
    bool worthFixed_ = false;
    // Looks only: the picture turns like a coin spinning about its upright axis.
    float spinPhase_ = 0;
    float spinRate_ = 0;
    float pictureWidth_ = 0;
};
