/*
 * Flies a coin across the screen and pays the player who presses it. Start picks the side, height
 * and speed, Update bobs the coin, moves it sideways and removes it past the exit, and
 * OnPointerDown pays and removes it. Start and the press both go through FixWorth, so the amount
 * is settled by whichever comes first.
 */
#include "game/coins/WingCoin.h"

#include <cmath>

#include "engine/World.h"
#include "game/core/GainFloats.h"
#include "game/core/GameManager.h"
#include "game/core/Statistics.h"
#include "services/Random.h"

// The worth is computed once, so later changes to CoinsAmmount do not touch a coin in flight. A
// kind worth 10 with CoinsAmmount 3 pays 3000; a coin without a kind pays 0.
void WingCoin::FixWorth() {
    if (worthFixed_) return;
    worthFixed_ = true;
    Worth = MyCoinBase ? MyCoinBase->Worth * GameManager::CoinsAmmount * 100 : BigInteger(0);
}

void WingCoin::Start() {
    World& w = world();
    GameObject* o = gameObject();
    IRandom* r = w.platform().random;
    speed = r ? r->Range(2, 5) : 3;
    // A draw of 2 or 3 starts the coin at x = 3 flying left; otherwise it starts at -3 and flies
    // right.
    if (const int side = r ? r->Range(0, 4) : 0; side == 2 || side == 3) direction = true;
    const float y = r ? r->RangeFloat(-3, 3) : 0;
    o->SetPosition({direction ? 3.0f : -3.0f, y, 0});
    max = y + 0.75f;
    min = y - 0.75f;
    if (DDOL) w.DontDestroyOnLoad(o);
    spriteRenderer = GetComponent<SpriteRenderer>();
    if (auto* sr = spriteRenderer.get(); sr && MyCoinBase) sr->sprite = MyCoinBase->CoinDesign;
    FixWorth();

    auto renderers = o->GetComponents<SpriteRenderer>();
    // The second renderer is taken as the wings; with only one, nothing flaps.
    if (renderers.size() > 1) {
        wings_ = renderers[1];
        wingHeight_ = renderers[1]->size.y;
        renderers[1]->flipX = direction;  // wings sweep back from the flight
    }
}

void WingCoin::Update(float dt) {
    GameObject* o = gameObject();
    // Bobs within about 0.75 of the starting height. On reaching the top this check clears
    // ydirection, and the next one already moves the coin down in the same frame.
    if (o->Position().y < max && ydirection)
        o->Translate({0, 5 * dt, 0});
    else
        ydirection = false;
    if (o->Position().y > min && !ydirection)
        o->Translate({0, -5 * dt, 0});
    else
        ydirection = true;
    const float step = float(speed) * dt;
    o->Translate({direction ? -step : step, 0, 0});
    const float x = o->Position().x;
    if ((x < -kExitX || x > kExitX) && !o->DestroyPending()) world().Destroy(o);

    if (auto* wings = wings_.get()) {
        flapPhase_ += 14 * dt;
        // The sine swings the wing height between 0.6 and 1.0 of its original size.
        wings->size.y = wingHeight_ * (0.8f + 0.2f * std::sin(flapPhase_));
    }
}

void WingCoin::OnPointerDown() {
    GameObject* o = gameObject();
    if (o->DestroyPending()) return;  // a second press in the same frame pays nothing
    FixWorth();                       // pressed before its first frame: still worth its kind
    GameManager::Coins += Worth;
    GameManager::CPS += Worth;
    GainFloats::NoteWingedCoin(Worth);
    Statistics::WingCoinCaught(Worth);
    world().Destroy(o);
}
