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
    // What each upgrade button gives, shown over its price ("+10 worth", "+2 %"), in the
    // order of the price labels above.
    std::vector<Ref<Label>> WorthGainTexts;
    std::vector<Ref<Label>> ChanceGainTexts;
    Ref<Label> CoinsPerClickGain, WingCoinChanceGain;
    /// The buy x1 / x10 / max buttons' pictures, in that order (the chosen one is marked).
    std::vector<Ref<Image>> BuyAmountButtons;

    /// How many units one press of an upgrade button buys: 1, 10 or kBuyMax (as many as
    /// the balance pays for). This machine's choice, kept in the device table.
    static constexpr const char* kBuyAmountKey = "shopBuyAmount";
    static constexpr int kBuyMax = 0;
    /// The most units one press buys, whatever the balance.
    static constexpr int kMostUnitsAPress = 1000;
    int BuyAmount = 1;
    /// Chooses the amount: "1", "10" or "max" (anything else is ignored).
    void SetBuyAmount(const std::string& amount);

    /// Units bought one after another at a price raised by 1.<mult2> (times mult1) after
    /// each: `units` of them (at most `want` and `cap`) for `price` in all. With
    /// `affordableOnly`, only as many as `coins` pay for.
    struct Quote {
        int units = 0;
        BigInteger price = 0;
    };
    static Quote QuoteUnits(const BigInteger& firstPrice, int mult1, int mult2, int want, int cap,
                            const BigInteger& coins, bool affordableOnly);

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
    void RefreshKindButtons();
    int UnitsWanted() const { return BuyAmount == kBuyMax ? kMostUnitsAPress : BuyAmount; }
    /// What the buttons show: the units the chosen amount buys (for max, what is
    /// affordable, at least one) and their total price.
    Quote Shown(const BigInteger& firstPrice, int mult1, int mult2, int cap) const;
    void ShowBuyAmount();
};
