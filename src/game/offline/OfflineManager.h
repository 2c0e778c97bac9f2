#pragma once
// Offline earnings: pays for the time the app spent in the background or closed. Going
// to the background (once "Bronze" is worth more than 1) records the moment and saves;
// coming back computes the hours away, capped, times the hourly offline value, and
// shows the offline menu, where the player collects the amount plainly or, after an
// ad, twice. One instance lives for the whole process (tag "OfflineManager").
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/UI.h"

class World;

class OfflineManager : public Component {
public:
    /// Told on a return that paid nothing because no mini game works while away.
    static constexpr const char* kNoMiniGameToast = "Buy a mini game to earn while away";
    static inline Ref<OfflineManager> instance;
    static OfflineManager* Instance() { return instance.get(); }

    Ref<GameObject> OfflineCashUI;
    Ref<Label> TextOfflineCash;
    Ref<Label> TextOfflineTime;
    Ref<Label> TextTimeofCollection;

    void Start() override;
    void OnApplicationPause(bool paused) override;

    void DoOfflineThings();
    /// Records in the store that the game is seen running now (see the .cpp): nothing while
    /// the app is away, whose own save records the moment it left.
    static void MarkSeen(World& w);
    /// Offline earnings apply once "Bronze" is worth more than 1.
    static bool EarningsApply();
    /// Computes MoneytoAdd and fills the labels; false when no amount results (the
    /// hourly value or the product is beyond single precision), MoneytoAdd untouched.
    bool CalculateOfflineCash();
    void SetOfflineMenu(bool yesno);
    /// On a return that paid nothing: says why when no mini game is owned.
    void ExplainNoPay();
    void StartOfflineCashAd();
    void GiveMoney();

    /// A whole number as the payout's decimal text: at most 15 significant digits (the
    /// 15th rounded half up), the rest written as zeros; "-" in front of negatives.
    static std::string WholeNumberText(double whole);
    /// The amount for `hours` away at `hourly` coins an hour, with the payout's single
    /// precision and rounding; nullopt beyond the single-precision range.
    static std::optional<std::string> AmountText(double hours, float hourly);
};
