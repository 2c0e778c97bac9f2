#pragma once
// Controller of the idle scene: shows the balance and how full the roster and the queue
// are, runs the upgrade dialog that turns one owned mini game into the next kind, and
// leads back to the main scene or on to the two idle shops.
#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/UI.h"
#include "services/BigInt.h"

class IdleManager;
class MiniGameUpgrader;

class IdleSceneManager : public Component {
public:
    Ref<Label> MoneyText;
    /// Queue fill ("queue / capacity") and roster fill ("count / limit").
    Ref<Label> CoinsText;
    Ref<Label> MiniGamesText;
    Gradient ColorGradient;
    /// The bars' rectangles (their width shows the fraction) and their images.
    Ref<GameObject> ProgressbarMiniGames;
    Ref<GameObject> ProgressbarCoinsinQ;
    Ref<Image> pbarMiniGames;
    Ref<Image> pbarCoins;
    static constexpr int32_t MaxWidth = 553;
    static constexpr float kBarHeight = 100;
    Ref<IdleManager> Idlemgr;

    // The upgrade dialog.
    Ref<GameObject> UpgradeMenu;
    Ref<Button> UpgraderBuyButton;
    std::string MG1Prev, MG2Prev, MG3Prev, MG4Prev, MG5Prev, MG6Prev;
    Ref<Image> FromMiniGame;
    Ref<Image> ToMiniGame;
    Ref<Label> PriceText;
    /// Looks of the buy button while it can and cannot be used.
    std::string BuyUsableSprite = "ui/btn_green.svg";
    std::string BuyUnusableSprite = "ui/btn_grey.svg";

    /// Set when the dialog opens, read by the purchase.
    static inline std::string MiniGameToUpgrade;
    static inline BigInteger UpgradeMiniGamePrice = 0;
    static inline Ref<MiniGameUpgrader> currentUpgradeMiniGame;

    void Start() override;
    void Update(float dt) override;

    void OpenMiniGameUpgrader();
    void CloseUpgrader();
    void BuyUpgrade();
    void LeaveIdle();
    void OpenIdleShop();
    void OpenTubeShop();

    /// The kind an upgrade code turns into ("MG1" -> "MiniGame2" ...), empty for none.
    static std::string UpgradeTarget(const std::string& code);
};
