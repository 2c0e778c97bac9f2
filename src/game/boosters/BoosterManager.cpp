/*
 * Runs the booster panel. Flags and timers are static, so awards can start a booster without a
 * panel; the widgets are reached through bmg and skipped when it is null. A Start call sets flag
 * and timer and swaps button for progress group, Update counts down and redraws, and the matching
 * Stop swaps them back. After a scene load, Start sets bmg and the Load calls bring the widgets in
 * line with the static state.
 */
#include "game/boosters/BoosterManager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/World.h"
#include "game/core/GameManager.h"
#include "game/core/Names.h"
#include "game/core/StateTable.h"

namespace {

void Show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->SetActive(on);
}

// The widgets of one timed booster.
struct TimedWidgets {
    // Pointers into the panel's own fields, so a set must not be kept longer than its
    // BoosterManager.
    Ref<GameObject>* button;
    Ref<GameObject>* progress;
    Ref<GameObject>* timer;
    Ref<GameObject>* bar;
    Ref<GameObject>* barImage;
};

TimedWidgets InstWidgets(BoosterManager& b) {
    return {&b.InstCoinButton, &b.InstCoinProgress, &b.InstCoinProgressTimer, &b.InstCoinProgressImage, &b.InstImage};
}
TimedWidgets DblWidgets(BoosterManager& b) {
    return {&b.DblCoinButton, &b.DblCoinProgress, &b.DblCoinProgressTimer, &b.DblCoinProgressImage, &b.DblImage};
}
TimedWidgets WCWidgets(BoosterManager& b) {
    return {&b.WCCoinButton, &b.WCCoinProgress, &b.WCCoinProgressTimer, &b.WCCoinProgressImage, &b.WCImage};
}
TimedWidgets BCWidgets(BoosterManager& b) {
    return {&b.BCoinButton, &b.BCoinProgress, &b.BCoinProgressTimer, &b.BCCoinProgressImage, &b.BCImage};
}

// Running: progress group and countdown shown, button hidden. Idle: the reverse.
void ShowRunning(TimedWidgets (*widgets)(BoosterManager&), bool running) {
    // No panel means nothing to redraw; the caller's flag and timer still stand, and Start shows
    // them later.
    BoosterManager* b = BoosterManager::bmg;
    if (!b) return;
    TimedWidgets w = widgets(*b);
    Show(*w.progress, running);
    Show(*w.timer, running);
    Show(*w.button, !running);
}

void Refresh(BoosterManager& b, TimedWidgets w, float timer, float full) {
    if (GameObject* t = w.timer->get())
        if (auto* l = t->GetComponent<Label>()) l->text = BoosterManager::CountdownText(timer);
    // With 30 of 60 s left the share is 0.5, so the bar is 533.5 wide at the default maxPixel of
    // 1067. The same share picks the colour.
    const float share = timer / full;
    if (GameObject* bar = w.bar->get()) bar->rect.size = {share * float(b.maxPixel), 100.0f};
    if (GameObject* im = w.barImage->get())
        if (auto* i = im->GetComponent<Image>()) i->color = b.Colors.Evaluate(share);
}

}  // namespace

void BoosterManager::ResetClassState() { GameState::ResetTable("BoosterManager"); }  // boosters/BoostersState.cpp

std::string BoosterManager::CountdownText(float seconds) {
    // Rounded to the millisecond, half away from zero, as a time span from seconds is.
    // Only the time within the hour is shown, so the count is taken modulo an hour first:
    // a timer beyond the 64-bit range (or infinite, or not a number) stays defined.
    if (!std::isfinite(seconds)) return "00:00";
    const double ms = std::fmod(std::fabs(double(seconds)) * 1000.0, 3600000.0);
    // Rounding comes before the split, so 59.9996 s becomes 60000 ms and reads "01:00". 3725 s is
    // cut to 125000 ms and reads "02:05".
    const long long total = std::llround(ms);
    const long long minutes = (total / 60000) % 60;
    const long long secs = (total / 1000) % 60;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", minutes, secs);
    return buf;
}

void BoosterManager::StartInstantCash() {
    isInstCash = true;
    // Equals the default maxINSTtime, so the bar starts full; change both together. The cash is
    // paid once by GiveInstantCash, and this timer only holds the button back.
    InstCashTimer = 60;
    ShowRunning(InstWidgets, true);
}
void BoosterManager::StartDoubleMoney() {
    isDblCash = true;
    // Here the timer is also the length of the effect: StopDoubleMoney ends the doubling when it
    // runs out.
    DblCashTimer = 120;
    ShowRunning(DblWidgets, true);
}
void BoosterManager::StartWingCoinMayhem() {
    isWCCash = true;
    WCCashTimer = 60;
    ShowRunning(WCWidgets, true);
}
void BoosterManager::StartBestCoin() {
    isBCash = true;
    // Longer than the 10 s effect set by GameManager::StartBC; the rest is cooldown.
    BCashTimer = 60;
    ShowRunning(BCWidgets, true);
}

// Has no timer or flag here, only widgets; the state itself is GameManager::HoursForCollection.
void BoosterManager::StartEightHOffline() {
    BoosterManager* b = bmg;
    if (!b) return;
    Show(b->EightHOfflineAdButton, false);
    Show(b->LabelForText, true);
    Show(b->TextInLabel, true);
    if (GameObject* t = b->TextInLabel.get())
        if (auto* l = t->GetComponent<Label>()) l->text = "CURRENTLY ACTIVE";
}

void BoosterManager::StopInstantCash() {
    isInstCash = false;
    ShowRunning(InstWidgets, false);
}
void BoosterManager::StopDoubleMoney() {
    isDblCash = false;
    ShowRunning(DblWidgets, false);
    // Undoes the factor 2 set by GameManager::DoubleLeMoney, then saves so that the doubling does
    // not return with the next load.
    GameManager::CoinsAmmount = 1;
    if (GameManager* gm = GameManager::Controller()) gm->SaveAllVars();
}
void BoosterManager::StopWingCoinMayhem() {
    isWCCash = false;
    ShowRunning(WCWidgets, false);
}
void BoosterManager::StopBestCoin() {
    isBCash = false;
    ShowRunning(BCWidgets, false);
}

// Only redraws a booster that is already running and leaves its timer alone, so a scene load does
// not restart the countdown.
void BoosterManager::LoadInstCash() {
    if (isInstCash) ShowRunning(InstWidgets, true);
}
void BoosterManager::LoadDblCash() {
    if (isDblCash) ShowRunning(DblWidgets, true);
}
void BoosterManager::LoadWingCoinMayhem() {
    if (isWCCash) ShowRunning(WCWidgets, true);
}
void BoosterManager::LoadBestCoin() {
    if (isBCash) ShowRunning(BCWidgets, true);
}

void BoosterManager::LoadOfflineTime() {
    // 8 is the value setEightHOffline stores; with any other value the ad button is offered again.
    if (GameManager::HoursForCollection == 8) {
        StartEightHOffline();
        return;
    }
    BoosterManager* b = bmg;
    if (!b) return;
    Show(b->EightHOfflineAdButton, true);
    Show(b->LabelForText, false);
    Show(b->TextInLabel, false);
}

void BoosterManager::Start() {
    GameObject* o = world().FindWithTag(tag::BoosterManager);
    // Must come before the Load calls, which reach the widgets through bmg.
    bmg = o ? o->GetComponent<BoosterManager>() : nullptr;
    LoadInstCash();
    LoadDblCash();
    LoadOfflineTime();
    LoadWingCoinMayhem();
    LoadBestCoin();
}

void BoosterManager::Update(float dt) {
    if (isInstCash) {
        InstCashTimer -= dt;
        // Drawn before the end check, so the last pass may have a timer just below zero;
        // CountdownText drops the sign and the Stop call then hides the group.
        Refresh(*this, InstWidgets(*this), InstCashTimer, maxINSTtime);
        if (InstCashTimer < 0) StopInstantCash();
    }
    if (isDblCash) {
        DblCashTimer -= dt;
        Refresh(*this, DblWidgets(*this), DblCashTimer, maxDbltime);
        // Strictly below zero: a timer at exactly 0 runs one more frame.
        if (DblCashTimer < 0) StopDoubleMoney();
    }
    if (isWCCash) {
        WCCashTimer -= dt;
        Refresh(*this, WCWidgets(*this), WCCashTimer, maxWCtime);
        if (WCCashTimer < 0) StopWingCoinMayhem();
    }
    if (isBCash) {
        BCashTimer -= dt;
        Refresh(*this, BCWidgets(*this), BCashTimer, maxBCtime);
        if (BCashTimer < 0) StopBestCoin();
    }
}

void BoosterManager::OnDestroy() {
    // The class-level operations reach the panel through bmg; it must not outlive it.
    if (bmg == this) bmg = nullptr;
}
