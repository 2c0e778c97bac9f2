/*
 * Turns changes of the coin balance into short-lived labels. Each Update compares the balance with
 * the previous frame's, lets the tally split the difference into ordinary credits, winged coins
 * and purchases, and spawns a label for each amount that is due. NoteWingedCoin and NotePurchase
 * write to class-level marks that hold until the next Update uses and clears them, so they belong
 * to the same balance change they describe.
 */
#include "game/core/GainFloats.h"

#include <algorithm>

#include "engine/UI.h"
#include "engine/World.h"
#include "game/core/GameManager.h"

void GainTally::Frame(const BigInteger& change, const BigInteger& winged, bool purchase, float dt) {
    if (winged > 0) winged_.push_back(winged);
    // A winged coin of 100 and a purchase of 30 in one frame change the balance by 70; the rest is
    // -30, so 30 is listed as spent.
    const BigInteger rest = change - winged;
    if (rest > 0)
        sum_ += rest;
    else if (rest < 0 && purchase)
        spent_.emplace_back(-rest);
    window_ += dt;
    if (window_ >= kWindow) {
        // Starts again from zero without carrying the excess over: one frame of 0.6 seconds closes
        // one window, not two.
        window_ = 0;
        ready_ += sum_;
        sum_ = 0;
    }
}

GainTally::Due GainTally::Take() {
    Due d;
    d.credited = ready_;
    ready_ = 0;
    // Swapping with the new, empty lists hands the amounts over and empties the tally in one step,
    // so nothing is reported twice.
    d.winged.swap(winged_);
    d.spent.swap(spent_);
    return d;
}

void GainFloats::NoteWingedCoin(const BigInteger& worth) { wingedThisFrame_ += worth; }
void GainFloats::NotePurchase() { purchasedThisFrame_ = true; }

std::vector<std::string> GainFloats::Showing() const {
    std::vector<std::string> out;
    for (const Float& f : floats_)
        if (GameObject* o = f.object.get())
            if (auto* l = o->GetComponent<Label>()) out.push_back(l->text);
    return out;
}

void GainFloats::Start() {
    // Starting from the present balance keeps the coins already owned from showing up as a gain.
    lastCoins_ = GameManager::Coins;
    wingedThisFrame_ = 0;
    purchasedThisFrame_ = false;
}

void GainFloats::OnDestroy() {
    // These marks are class-level and outlive the component; left set, they would reach the next
    // one.
    wingedThisFrame_ = 0;
    purchasedThisFrame_ = false;
}

bool GainFloats::MainMenuOpen() {
    const GameManager* gm = GameManager::Controller();
    if (!gm) return false;
    for (const Ref<GameObject>* m : {&gm->SettingsMenu, &gm->BoosterMenu, &gm->CreditsMenu, &gm->RatingUI})
        if (const GameObject* o = m->get(); o && o->ActiveInHierarchy()) return true;
    return false;
}

void GainFloats::Spawn(const std::string& text, float x, float y, float size, Color color) {
    // Few at a time: the oldest goes when a burst of amounts comes in.
    constexpr size_t kMaxFloats = 8;
    if (floats_.size() >= kMaxFloats) {
        // New floats go to the back, so the front is the oldest. Its object may already be gone,
        // but the entry is removed either way.
        if (GameObject* o = floats_.front().object.get()) world().Destroy(o);
        floats_.pop_front();
    }
    UIRect r;
    r.anchor = {0, 0};
    r.position = {x, y};
    r.size = {600, size * 1.3f};
    GameObject* o = world().CreateUIObject("GainFloat", gameObject(), r);
    auto* l = o->AddComponent<Label>();
    l->text = text;
    l->fontSize = size;
    l->color = color;
    floats_.push_back({Ref<GameObject>(o), 0, x, y});
}

void GainFloats::Update(float dt) {
    const BigInteger now = GameManager::Coins;
    tally_.Frame(now - lastCoins_, wingedThisFrame_, purchasedThisFrame_, dt);
    lastCoins_ = now;
    wingedThisFrame_ = 0;
    purchasedThisFrame_ = false;

    // Taken before the menu check, so amounts that fall due under an open menu are dropped rather
    // than shown once it closes.
    GainTally::Due due = tally_.Take();
    // Nothing floats over an open menu of the main scene (the amounts are dropped). With nothing
    // due and nothing floating there is nothing to drop, so the menus are not looked up.
    const bool anything = due.credited > 0 || !due.winged.empty() || !due.spent.empty() || !floats_.empty();
    if (anything && MainMenuOpen()) {
        due = {};
        for (Float& f : floats_)
            if (GameObject* o = f.object.get()) world().Destroy(o);
        floats_.clear();
    }
    auto amount = [](const BigInteger& v) { return GameManager::MakeCommaStellen(bigint::ToText(v)); };
    // Spread the floats a little so amounts of one frame do not sit on each other.
    float nudge = 0;
    if (due.credited > 0) Spawn("+" + amount(due.credited), 540, 560, 60, Color(1, 0.96f, 0.7f));
    for (const BigInteger& v : due.winged) Spawn("+" + amount(v), 700 + (nudge += 30), 610, 72, Color::Hex(0xf2c230));
    // The nudge carries on from the winged coins: with one of each, the coin sits at 730 and the
    // purchase at 320.
    for (const BigInteger& v : due.spent) Spawn("-" + amount(v), 380 - (nudge += 30), 610, 60, Color::Hex(0xff8a80));

    for (auto it = floats_.begin(); it != floats_.end();) {
        it->age += dt;
        GameObject* o = it->object.get();
        if (!o || it->age >= kLife) {
            if (o) world().Destroy(o);
            // Erasing returns the next entry, so the iterator is advanced only for floats that
            // stay.
            it = floats_.erase(it);
            continue;
        }
        const float t = it->age / kLife;
        o->rect.position.y = it->y - 90 * t;  // rises ninety units over its life
        // Fully opaque until t reaches 0.375, about 0.34 seconds in, then fades evenly to nothing.
        if (auto* l = o->GetComponent<Label>()) l->color.a = std::clamp(1.6f * (1 - t), 0.0f, 1.0f);
        ++it;
    }
}
