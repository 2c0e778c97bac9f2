#pragma once
// The coin shop's scene controller: lays the rows out for the current level, sells
// the worth and chance upgrades of every coin kind and the coins-per-tap and
// winged-coin upgrades, refreshes every label ten times a second, requests prestige
// and shows its info window, and leaves for the main scene.
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/UI.h"
#include "services/BigInt.h"

class ShopManager : public Component {
public:
    // Labels, one per coin kind in asset order ("Bronze" first); the chance lists
    // start at the second kind, since "Bronze" has no chance upgrade.
    std::vector<Ref<Label>> WorthPriceTexts;
    std::vector<Ref<Label>> ChancePriceTexts;
    std::vector<Ref<Label>> CoinWorthCurrent;
    std::vector<Ref<Label>> CoinChanceCurrent;
    /// Rows of the level kinds: the first five join at level 1, the next five at level 2.
    std::vector<Ref<GameObject>> AllCoinUISForPrestige;
    /// Prestige panels; entry L leaves level L.
    std::vector<Ref<GameObject>> PrestigeBois;
    std::vector<Ref<GameObject>> InfoMenuContents;
    /// Frame picture of the info window, one per level.
    std::vector<std::string> InfoBorders;
    Ref<GameObject> ScrollContent;
    Ref<ScrollView> scrollRect;
    Ref<Label> CoinsPerClickPriceText, CoinsPerClickact;
    Ref<Label> WingCoinChancePrice, WingCoinChanceact;
    Ref<GameObject> InfoMenu, InfoMenuFrame;
    Ref<Label> MoneyText;

    void Start() override;
    void Update(float dt) override;

    void SetUpgradesAndContent(float scrollheight, int ammountofnewCoins, int prestMenus, int prestoEnable);
    void CallUpgrade(int Upgrade);
    void BuyNewUpgradeInShop(const std::string& coin, bool type, int mult1, int mult2);
    Routine RenderTextForShop();
    void LeaveShop();

    void BuyCPC();
    void BuyWCC();

    void CallPrestige(int LVL);
    void Prestige(const std::string& Coin, int ChanceReq);
    void OpenInfoForPrestige(int infoContents);
    void CloseInfoPrestige();

    static BigInteger BigIntegerMultiplikator(const BigInteger& number, int vorkomst, int nachkomst);

    /// What an upgrade button's code buys.
    struct UpgradeCode {
        std::string kind;
        bool worth;      // false: the chance upgrade
        int hundredths;  // price factor 1.<hundredths>
    };
    /// The code's purchase, or none for a code outside 0 to 50.
    static std::optional<UpgradeCode> LookUpUpgrade(int code);
    /// The 26 kinds in the order of the shop's rows (asset order).
    static const std::vector<std::string>& KindsInShopOrder();
    /// Codes of a kind's two buttons (chance -1 for "Bronze").
    static int WorthCodeOf(size_t row) { return row == 0 ? 0 : int(2 * row - 1); }
    static int ChanceCodeOf(size_t row) { return row == 0 ? -1 : int(2 * row); }

private:
    void RefreshLabels();
};
