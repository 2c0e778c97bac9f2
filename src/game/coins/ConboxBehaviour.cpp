/*
 * Turns presses on the block into coins and keeps the menu buttons out of the way meanwhile.
 * OnPointerDown enlarges the block and restarts a countdown, OnPointerUp throws the coins and
 * shrinks the block again, and Update runs the countdown and calls the buttons back. The flag
 * toggleButtons ties them together: it is true from the first press until the countdown runs out,
 * so a series of quick taps moves the buttons away once and back once.
 */
#include "game/coins/ConboxBehaviour.h"

#include "engine/Physics.h"
#include "game/coins/ButtonsMove.h"
#include "game/coins/CoinBehaviour.h"
#include "game/coins/CoinsManager.h"
#include "game/core/GameManager.h"
#include "game/core/Statistics.h"
#include "game/shop/MainScreenCues.h"
#include "services/Random.h"

// Each button uses the same speed both ways; one that is unset or has no ButtonsMove is skipped.
void ConboxBehaviour::MoveButtons(bool away) {
    const std::pair<GameObject*, float> buttons[] = {
        {ButtonShop.get(), 2.0f}, {ButtonIdle.get(), 3.0f}, {ButtonBoost.get(), 4.0f}, {ButtonSettings.get(), 5.0f}};
    for (auto [button, speed] : buttons) {
        ButtonsMove* move = button ? button->GetComponent<ButtonsMove>() : nullptr;
        if (!move) continue;
        if (away)
            move->MoveButton(speed);
        else
            move->MoveBack(speed);
    }
}

void ConboxBehaviour::OnPointerDown() {
    gameObject()->localScale = {kPressedScale, kPressedScale, 0};
    // Set on every press, outside the check below: presses at 0 and 0.3 seconds bring the buttons
    // back just after 0.8.
    TweenButtons = kButtonsAwayFor;
    if (!toggleButtons) {
        MoveButtons(true);
        toggleButtons = true;
    }
}

void ConboxBehaviour::OnPointerUp() {
    Statistics::Tapped();
    World& w = world();
    IRandom* random = w.platform().random;
    // Read before the block shrinks below, so the throw uses the pressed size: at 0.4, a = 20
    // gives an upward speed of 8, where the resting 0.35 would give 7.
    const Vec3 blockScale = gameObject()->localScale;
    if (Coin) {
        for (BigInteger counter = 0; counter < GameManager::CoinsPerClick; ++counter) {
            const int a = random ? random->Range(20, 25) : 22;
            RandomVelocity = random ? random->RangeFloat(-5, 5) : 0;
            GameObject* c = w.Instantiate(Coin, {0, 0, 0}, 0);
            // A failed copy ends the throwing only; the block still shrinks and the sound still
            // plays.
            if (!c) break;
            clone = c;
            const Vec3 v = c->Up() * (blockScale.y * float(a)) + c->Right() * (RandomVelocity * blockScale.x);
            if (auto* body = c->GetComponent<Rigidbody2D>()) body->velocity = {v.x, v.y};
            if (auto* coin = c->GetComponent<CoinBehaviour>()) coin->MyCoinBase = CoinsManager::KindForNewCoin();
        }
    }
    gameObject()->localScale = {kRestingScale, kRestingScale, 0};
    if (GameManager* gm = GameManager::Controller()) gm->PlayAudioTapvault(true);
    MainScreenCues::NoteBlockTap(w);
}

void ConboxBehaviour::Update(float dt) {
    if (!toggleButtons) return;
    TweenButtons -= dt;
    if (TweenButtons < 0) {
        toggleButtons = false;
        MoveButtons(false);
    }
}
