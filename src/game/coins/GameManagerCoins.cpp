// The controller's coin burst and its winged-coin spawns.
#include "engine/Physics.h"
#include "game/coins/CoinBehaviour.h"
#include "game/coins/CoinsManager.h"
#include "game/coins/WingCoin.h"
#include "game/core/GameManager.h"
#include "services/Random.h"

// The controller's scale stretches the throw: at scale 2, a = 10 and r = 3 give speeds of 20 along
// the coin's up axis and 6 along its right axis. A count of zero or less, or an unset template,
// makes nothing.
void GameManager::CoinExplosion(int32_t ammount) {
    if (ammount <= 0 || !Coin) return;
    World& w = world();
    IRandom* random = w.platform().random;
    const Vec3 scale = gameObject()->localScale;
    for (int32_t i = 0; i < ammount; ++i) {
        const int a = random ? random->Range(-25, 25) : 0;
        const float r = random ? random->RangeFloat(-10, 10) : 0;
        GameObject* c = w.Instantiate(Coin, {0, 0, 0}, 0);
        // A failed copy ends the whole burst; coins already made keep flying.
        if (!c) return;
        const Vec3 v = c->Up() * (scale.y * float(a)) + c->Right() * (r * scale.x);
        if (auto* body = c->GetComponent<Rigidbody2D>()) body->velocity = {v.x, v.y};
        if (auto* coin = c->GetComponent<CoinBehaviour>()) coin->MyCoinBase = CoinsManager::KindForNewCoin();
    }
}

// The kind is drawn first and handed to the copy after it is made, so the coin must not need it
// while being instantiated.
void GameManager::SpawnWingCoin() {
    CoinBaseRuntime* kind = CoinsManager::KindForNewCoin();
    if (!WingCoin) return;
    // The copy keeps the template's own position; the coin places itself on its first frame.
    GameObject* o = world().Instantiate(WingCoin);
    if (!o) return;
    if (auto* wing = o->GetComponent<::WingCoin>()) wing->MyCoinBase = kind;
}
