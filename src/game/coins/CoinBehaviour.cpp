#include "game/coins/CoinBehaviour.h"

#include <cmath>

#include "engine/Physics.h"
#include "engine/World.h"
#include "game/coins/CoinFlights.h"
#include "game/coins/FollowPath.h"
#include "game/core/GameManager.h"
#include "game/core/Statistics.h"
#include "services/Random.h"

void CoinBehaviour::FixWorth() {
    if (worthFixed_) return;
    worthFixed_ = true;
    Worth = MyCoinBase ? MyCoinBase->Worth * GameManager::CoinsAmmount : BigInteger(0);
}

void CoinBehaviour::Start() {
    World& w = world();
    if (DDOL) w.DontDestroyOnLoad(gameObject());
    spriteRenderer = GetComponent<SpriteRenderer>();
    if (auto* sr = spriteRenderer.get()) {
        if (MyCoinBase) sr->sprite = MyCoinBase->CoinDesign;
        pictureWidth_ = sr->size.x;
    }
    FixWorth();
    if (IRandom* r = w.platform().random) {
        spinPhase_ = r->RangeFloat(0, 6.2832f);
        spinRate_ = r->RangeFloat(4, 9);
    }
    // Nobody sees where it is: its flight is worked out once and waited for.
    if (w.platform().unwatched) CoinFlights::Take(*this);
}

Vec3 CoinBehaviour::ThrowFromTube(bool removePath) {
    World& w = world();
    GameObject* o = gameObject();
    IRandom* r = w.platform().random;
    // The bounds go in reversed, so the draw lands in -24..-20: thrown downward.
    const int a = r ? r->Range(-20, -25) : -22;
    RandomVelocity = r ? r->RangeFloat(-5, 5) : 0;
    if (removePath)
        if (auto* path = GetComponent<FollowPath>()) w.Destroy(path);
    const Vec3 scale = o->localScale;
    const Vec3 velocity = o->Up() * (scale.y * float(a)) + o->Right() * (RandomVelocity * scale.x);
    o->localScale = {0.5f, 0.5f, 0};
    rigisthere = true;
    return velocity;
}

void CoinBehaviour::LeaveTube() {
    const Vec3 velocity = ThrowFromTube(true);
    gameObject()->AddComponent<Rigidbody>()->velocity = velocity;
}

void CoinBehaviour::Update(float dt) {
    GameObject* o = gameObject();
    if (MAINPCOIN && !rigisthere && double(o->Position().y) < kLeaveTubeBelow) LeaveTube();
    if (o->Position().y < kOutOfFieldBelow && !o->DestroyPending()) world().Destroy(o);

    if (spinRate_ != 0) Spin(dt);
}

void CoinBehaviour::Spin(float dt) {
    spinPhase_ += spinRate_ * dt;
    // The picture's width is looks only: a run nobody watches keeps just the phase.
    if (world().platform().unwatched) return;
    if (auto* sr = spriteRenderer.get()) {
        const float c = std::cos(spinPhase_);
        sr->size.x = pictureWidth_ * (0.3f + 0.7f * std::abs(c));
        sr->flipX = c < 0;
    }
}

void CoinBehaviour::OnDestroy() {
    // A coin removed before its first frame is still worth what it was released as.
    FixWorth();
    GameManager::Coins += Worth;
    GameManager::CPS += Worth;
    if (MyCoinBase) Statistics::CoinCredited(MyCoinBase->Name, Worth);
}
