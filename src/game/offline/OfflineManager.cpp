#include "game/offline/OfflineManager.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/World.h"
#include "game/boosters/AdsManager.h"
#include "game/boosters/BoosterManager.h"
#include "game/coins/CoinsManager.h"
#include "game/core/GameManager.h"
#include "game/core/Names.h"
#include "game/core/SettingsCodec.h"
#include "game/core/Statistics.h"
#include "game/idle/IdleManager.h"
#include "game/idle/SavingMiniGames.h"
#include "services/OsServices.h"
#include "services/Regional.h"
#include "services/SettingsStore.h"

namespace {

// The exact decimal digits of a whole double (no sign).
std::string ExactDigits(double whole) {
    int exponent = 0;
    const double mantissa = std::frexp(std::fabs(whole), &exponent);  // whole = mantissa * 2^exponent
    BigInteger m = BigInteger(static_cast<long long>(std::ldexp(mantissa, 53)));
    const int shift = exponent - 53;
    if (shift >= 0)
        m <<= shift;
    else
        m >>= -shift;  // only zero bits go: the number is whole
    return bigint::ToText(m);
}

}  // namespace

std::string OfflineManager::WholeNumberText(double whole) {
    if (whole == 0) return "0";
    std::string digits = ExactDigits(whole);
    constexpr size_t kSignificant = 15;
    if (digits.size() > kSignificant) {
        const size_t length = digits.size();
        const bool up = digits[kSignificant] >= '5';
        digits.resize(kSignificant);
        if (up) {
            size_t i = kSignificant;
            while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
            if (i == 0)
                digits.insert(digits.begin(), '1');
            else
                ++digits[i - 1];
        }
        digits.append(length - kSignificant, '0');
    }
    return (whole < 0 ? "-" : "") + digits;
}

namespace {
// Double to float, with values beyond the float range becoming infinite (a plain cast of
// such a value is undefined in C++).
float NarrowToFloat(double v) {
    if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
    if (std::fabs(v) > double(std::numeric_limits<float>::max())) {
        // Values that round to the largest float stay finite, as a rounding conversion would.
        const double edge = double(std::numeric_limits<float>::max()) * (1.0 + std::ldexp(1.0, -25));
        if (std::fabs(v) >= edge)
            return v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
        return v > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
    }
    return static_cast<float>(v);
}
}  // namespace

std::optional<std::string> OfflineManager::AmountText(double hours, float hourly) {
    if (!std::isfinite(hourly)) return std::nullopt;
    // The product is taken in double precision and kept in single precision.
    const float product = NarrowToFloat(hours * static_cast<double>(hourly));
    if (!std::isfinite(product)) return std::nullopt;
    // Nearest whole number, ties to the even neighbour (the default rounding mode).
    const double whole = std::nearbyint(static_cast<double>(product));
    return WholeNumberText(whole);
}

void OfflineManager::Start() {
    World& w = world();
    if (OfflineManager* other = instance.get(); other && other != this) {
        w.Destroy(gameObject());
        return;
    }
    instance = this;
    w.DontDestroyOnLoad(gameObject());
    if (GameManager::WasOffline) DoOfflineThings();
    w.platform().runInBackground = false;
}

void OfflineManager::OnApplicationPause(bool paused) {
    World& w = world();
    GameManager* gm = GameManager::Controller();
    if (paused) {
        if (!EarningsApply()) {
            // Offline earnings do not apply yet, but the state is saved all the same: the
            // return reloads it, and whatever was earned since the last save would be gone.
            // The absence is none to pay for, whatever a load during play brought in.
            GameManager::WasOffline = false;
            if (gm) gm->SaveAllVars();
            return;
        }
        GameManager::WasOffline = true;
        GameManager::NewDate = w.platform().clock->Now();
        IdleManager* idle = IdleManager::Find();
        if (gm) gm->SaveAllVars();
        if (idle) {
            idle->SaveIdleVars();
            SavingMiniGames::SavedMiniGames(idle->MiniGame);
        }
        return;
    }
    if (!gm) return;
    gm->GetAllVars();
    if (!GameManager::WasOffline) {
        // The absence was not paid for (Bronze still worth 1): an ad that caused it has
        // served all the same, and must not cost the next absence its pay.
        if (!GameManager::WasOfflineWithAd) ExplainNoPay();
        GameManager::WasOfflineWithAd = false;
        return;
    }
    if (w.ActiveSceneName() != "GamePlay") {
        // Coins credited between this return and the main scene's load would be loaded
        // away by its start-up: the load saves them first.
        GameManager::SaveStateAtNextLoad();
        gm->GotoGame();
    }
    DoOfflineThings();
}

void OfflineManager::DoOfflineThings() {
    GameManager::WasOffline = false;
    // The return is handled once: at once the store no longer holds the absence, but this
    // moment as the last one the game was seen (MarkSeen; "False" where offline earnings do
    // not apply), so a later start pays only for what follows.
    settings_codec::SetBool(*world().platform().settings, "WasOFF", false);
    MarkSeen(world());
    if (GameManager::WasOfflineWithAd) {
        GameManager::WasOfflineWithAd = false;
        return;
    }
    if (CalculateOfflineCash() && GameManager::MoneytoAdd > 0)
        SetOfflineMenu(true);
    else
        ExplainNoPay();
}

bool OfflineManager::EarningsApply() {
    CoinBaseRuntime* bronze = CoinsManager::Find("Bronze");
    return bronze && bronze->Worth > 1;
}

// The moment the game was last seen, for a game that stops without going to the background
// first: killed, the power gone, a run that simply ends. Every save made while the game is
// on screen (the timed save every few seconds of play, a purchase, a scene change) writes
// the moment of saving under "OffDate" and, once offline earnings apply, "True" under
// "WasOFF", the pair that going to the background writes. So the store always tells the
// next start what to pay should the game stop right now:
// - after a kill during play, the time from the last save that reached the disk to the
//   next start is paid as time away (the game was closed for it); the time played before
//   that save is never paid, and the few seconds played between it and the kill, whose
//   coins were lost with the process, count as away;
// - after a kill in the background, the moment it left stands (no save runs while away);
// - a return handled at start-up or from the background writes its own moment at once,
//   so it is paid once, and a kill right after it still pays the time that follows.
// The fields in memory are left alone: they describe the last trip to the background.
void OfflineManager::MarkSeen(World& w) {
    if (w.Paused() || !w.platform().settings || !w.platform().clock || !EarningsApply()) return;
    SettingsStore& s = *w.platform().settings;
    s.SetString("OffDate", w.platform().clock->Now().ToIso8601());
    settings_codec::SetBool(s, "WasOFF", true);
}

void OfflineManager::ExplainNoPay() {
    // Time away pays only what the mini games make; without one the player is told why
    // nothing came, rather than left with an empty return.
    if (GameManager::CoinsPerSecond > 0) return;
    if (IOsServices* os = world().platform().os) os->ShowToast(kNoMiniGameToast);
}

bool OfflineManager::CalculateOfflineCash() {
    const DateTime now = world().platform().clock->Now();
    double hours = (now - GameManager::OldDate).TotalHours();
    const float hourly = NarrowToFloat(bigint::ToDouble(CoinsManager::CreateOfflineCash()));
    // Two decimals with halves rounded away from zero (450 s away reads 0.13h, not 0.12h),
    // with the player's decimal separator.
    if (Label* l = TextOfflineTime.get()) l->text = regional::Fixed(std::round(hours * 100.0) / 100.0, 2) + "h";
    if (Label* l = TextTimeofCollection.get()) l->text = std::to_string(GameManager::HoursForCollection) + "h";
    if (hours > GameManager::HoursForCollection) hours = GameManager::HoursForCollection;
    std::optional<std::string> amount = AmountText(hours, hourly);
    if (!amount) return false;
    GameManager::MoneytoAdd = *bigint::Parse(*amount);
    if (Label* l = TextOfflineCash.get())
        l->text = GameManager::MakeCommaStellen(bigint::ToText(GameManager::MoneytoAdd));
    return true;
}

void OfflineManager::SetOfflineMenu(bool yesno) {
    if (GameObject* m = OfflineCashUI.get()) m->SetActive(yesno);
}

void OfflineManager::StartOfflineCashAd() {
    GameManager* gm = GameManager::Controller();
    AdsManager::ShowSpecificAd(placement::OfflineMenu);
    if (gm) gm->AdShown = placement::OfflineMenu;
}

void OfflineManager::GiveMoney() {
    GameManager* gm = GameManager::Controller();
    GameManager::Coins = GameManager::Coins + GameManager::MoneytoAdd;
    Statistics::Earned(GameManager::MoneytoAdd);
    if (gm) gm->CoinExplosion(20);
    GameManager::HoursForCollection = 4;
    SettingsStore& s = *world().platform().settings;
    settings_codec::SetBig(s, "Coins", GameManager::Coins);
    s.SetInt("HoursForCollection", 4);
    BoosterManager::LoadOfflineTime();
    GameManager::MoneytoAdd = 0;
    GameManager::HoursForCollection = 4;
}
