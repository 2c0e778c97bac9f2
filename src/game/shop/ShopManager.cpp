/*
 * Sells the shop's upgrades and keeps its labels in step with GameManager and the CoinsManager
 * catalogue. Start restores the buy amount, lays out the rows for the level and starts the routine
 * that rewrites the labels. A coin button's code goes through LookUpUpgrade to
 * BuyNewUpgradeInShop, which buys unit by unit and takes everything back if saving fails.
 * QuoteUnits walks the same price steps without spending, so the price factors used for the labels
 * and for the purchases have to stay equal. The catalogue runs in the opposite order to the shop's
 * rows, hence the indices counted from its end.
 */
#include "game/shop/ShopManager.h"

#include <algorithm>
#include <iterator>

#include "game/coins/CoinsManager.h"
#include "game/core/GameManager.h"
#include "game/core/Names.h"
#include "game/core/NumberFormat.h"
#include "game/shop/PrestigeManager.h"
#include "services/SaveCommit.h"
#include "services/SettingsStore.h"

namespace {

std::string ShownAmount(const BigInteger& v) { return GameManager::MakeCommaStellen(bigint::ToText(v)); }

void SetText(const Ref<Label>& l, const std::string& text) {
    if (Label* label = l.get()) label->text = text;
}

// Entry `index` of the catalogue, or nullptr past either end.
CoinBaseRuntime* EntryAt(long index) {
    // The index is signed because callers count back from the end: a row beyond a short catalogue
    // gives a negative index instead of wrapping round.
    if (!CoinsManager::AllCoins || index < 0 || index >= long(CoinsManager::AllCoins->size())) return nullptr;
    return (*CoinsManager::AllCoins)[size_t(index)].get();
}

void PlayBuy() {
    if (auto* gm = GameManager::Controller()) gm->PlayAudioBuy();
}
void PlayCantBuy() {
    if (auto* gm = GameManager::Controller()) gm->PlayAudioCantBuy();
}
void SaveSettings() {
    if (auto* gm = GameManager::ByName()) gm->SaveAllVars();
}

// Units a chance upgrade can still take: it is sold while the chance is below 100.
int ChanceRoom(int64_t chance, int step) { return chance >= 100 ? 0 : int((100 - chance + step - 1) / step); }
// Clamps to 100 before narrowing, so a large value cannot overflow the conversion. The division
// rounds up: chance 97 with step 2 leaves room for (3 + 1) / 2 = 2 units, the last ending at 101.
int ChanceRoom(const BigInteger& chance, int step) {
    return ChanceRoom(chance >= 100 ? 100 : chance.convert_to<int64_t>(), step);
}

// Parallel to kAmounts and BuyAmountButtons: one index has to mean the same choice in all three.
const char* const kAmountNames[] = {"1", "10", "max"};
constexpr int kAmounts[] = {1, 10, ShopManager::kBuyMax};

}  // namespace

const std::vector<std::string>& ShopManager::KindsInShopOrder() {
    // LookUpUpgrade turns button codes into positions in this list, so inserting or moving a name
    // changes what existing buttons buy.
    static const std::vector<std::string> kinds = {
        "Bronze",       "Silver",  "Gold",        "Diamond", "Amethyst", "Opal",   "Sapphire", "Topaz",        "Ruby",
        "Emerald",      "Rainbow", "Galaxy",      "Glitch",  "Electric", "Atomic", "Ancient",  "Purple-Geode", "Lapis",
        "Orange-Geode", "Quarz",   "Green-Geode", "Mummy",   "Oasis",    "Temple", "Cactus",   "Conspiracy"};
    return kinds;
}

// Code 3 gives row 2, the "Gold" worth, and code 4 the same row's chance, both with factor 1.75;
// code 5 is the "Diamond" worth with 1.95. The upper limit 50 gives row 25, the last of the 26
// kinds.
std::optional<ShopManager::UpgradeCode> ShopManager::LookUpUpgrade(int code) {
    if (code < 0 || code > 50) return std::nullopt;
    // Code 0 is the "Bronze" worth; from 1 on each kind has an odd worth and an even chance code.
    const size_t row = code == 0 ? 0 : size_t((code + 1) / 2);
    const bool worth = code == 0 || code % 2 == 1;
    return UpgradeCode{KindsInShopOrder()[row], worth, code <= 4 ? 75 : 95};
}

BigInteger ShopManager::BigIntegerMultiplikator(const BigInteger& number, int vorkomst, int nachkomst) {
    // The leading :: picks the global function; without it this method would call itself.
    return ::BigIntegerMultiplikator(number, vorkomst, nachkomst);
}

void ShopManager::Start() {
    if (const SettingsStore* device = world().platform().device) {
        const int stored = device->GetInt(kBuyAmountKey, 1);
        // A stored value that is not one of the three choices is dropped and the default of 1
        // stays, because BuyAmount is used directly as a unit count.
        if (std::find(std::begin(kAmounts), std::end(kAmounts), stored) != std::end(kAmounts)) BuyAmount = stored;
    }
    ShowBuyAmount();
    // Level 1 shows five extra rows and swaps panel 0 for panel 1; level 2 shows ten and hides
    // both panels, with -1 for no panel to show. Level 0 keeps the layout as the scene has it.
    if (PrestigeManager::CurrentLevel == 1)
        SetUpgradesAndContent(10227.11f, 5, 1, 1);
    else if (PrestigeManager::CurrentLevel == 2)
        SetUpgradesAndContent(11887.58f, 10, 2, -1);
    StartCoroutine(RenderTextForShop());
    if (ScrollView* sv = scrollRect.get()) sv->normalizedPosition = {0, 1};
}

void ShopManager::Update(float) {
    if (world().BackKeyHeld()) LeaveShop();
}

void ShopManager::SetUpgradesAndContent(float scrollheight, int ammountofnewCoins, int prestMenus, int prestoEnable) {
    if (GameObject* content = ScrollContent.get()) content->rect.size = {kShopContentWidth, scrollheight};
    for (int i = 0; i < ammountofnewCoins && i < int(AllCoinUISForPrestige.size()); ++i)
        if (GameObject* row = AllCoinUISForPrestige[size_t(i)].get()) row->SetActive(true);
    for (int i = 0; i < prestMenus && i < int(PrestigeBois.size()); ++i)
        if (GameObject* panel = PrestigeBois[size_t(i)].get()) panel->SetActive(false);
    if (prestoEnable != -1 && prestoEnable >= 0 && prestoEnable < int(PrestigeBois.size()))
        if (GameObject* panel = PrestigeBois[size_t(prestoEnable)].get()) panel->SetActive(true);
}

void ShopManager::CallUpgrade(int Upgrade) {
    auto code = LookUpUpgrade(Upgrade);
    if (!code) return;
    BuyNewUpgradeInShop(code->kind, code->worth, 1, code->hundredths);
}

void ShopManager::BuyNewUpgradeInShop(const std::string& coin, bool type, int mult1, int mult2) {
    using G = GameManager;
    CoinBaseRuntime* e = CoinsManager::Find(coin);
    if (!e) {  // a kind the catalogue lacks cannot be bought
        PlayCantBuy();
        return;
    }
    // Reads the entry and the balance afresh at each call, so the loop below sees the raised price
    // after every unit. Worth has no upper limit, while chance stops selling at 100.
    auto affordable = [&] {
        return type ? G::Coins >= e->UpgradeWorth : G::Coins >= e->UpgradeChance && e->Chance < 100;
    };
    if (!affordable()) {
        PlayCantBuy();
        return;
    }
    SaveBatch batch(world().platform().saves);
    // The staged state, the entry (copied by value) and the balance are all taken before the first
    // change; the way back at the end depends on them.
    const SaveCommit::Staged stagedBefore = G::StagedBeforePurchase();
    const CoinBaseRuntime entryBefore = *e;
    const BigInteger coinsBefore = G::Coins;
    PlayBuy();  // once, however many units the press buys
    // The chosen amount, one unit after another by the same rule, while affordable.
    for (int unit = 0; unit < UnitsWanted() && affordable(); ++unit) {
        if (type) {
            // The current price is paid before it is raised for the next unit. Worth grows by a
            // fixed BaseWorth each time, while the price is multiplied.
            G::Coins -= e->UpgradeWorth;
            e->Worth += e->BaseWorth;
            e->UpgradeWorth = BigIntegerMultiplikator(e->UpgradeWorth, mult1, mult2);
        } else {
            G::Coins -= e->UpgradeChance;
            e->Chance += 2;
            e->UpgradeChance = BigIntegerMultiplikator(e->UpgradeChance, mult1, mult2);
        }
    }
    // The coin file and the lowered balance are saved together, at once: a file saved
    // without the balance would hand out the upgrade for free after a crash.
    if (auto* gm = G::ByName()) gm->SaveAllVars();
    CoinsManager* cm = CoinsManager::OnController();
    if (cm) cm->SaveAllCoinData();
    // The built-in stand-in catalogue is never written; the balance goes with the frame.
    if (!cm || CoinsManager::UsingStandInCatalogue()) return;
    // The order matters: the purchase is committed only after the coin file was saved, and a
    // failure of either one falls through to the restore.
    if (CoinsManager::LastSaveSucceeded() && G::CommitPurchase(stagedBefore)) return;
    // Not saved (a full disk): the player keeps the coins and the catalogue its entry.
    G::Coins = coinsBefore;
    *e = entryBefore;
    // Runs after the entry is put back, so the conversion starts from the old values.
    if (cm) cm->ConvertToSaveData();
    G::PurchaseTakenBack();
}

// The coin rows' buttons: the units the chosen amount buys, their price and what they give.
void ShopManager::RefreshKindButtons() {
    using G = GameManager;
    const long n = CoinsManager::AllCoins ? long(CoinsManager::AllCoins->size()) : 0;
    // Takes the factor from the same table as the purchase, so the label's price steps match those
    // of the press.
    auto hundredths = [](int code) {
        const auto c = LookUpUpgrade(code);
        return c ? c->hundredths : 95;
    };
    // With 16 entries, worth label 0 ("Bronze") reads entry 15 and label 1 entry 14.
    for (size_t k = 0; k < WorthPriceTexts.size(); ++k) {
        CoinBaseRuntime* e = EntryAt(n - 1 - long(k));
        if (!e) continue;
        const Quote q = Shown(e->UpgradeWorth, 1, hundredths(WorthCodeOf(k)), kMostUnitsAPress);
        SetText(WorthPriceTexts[k], ShownAmount(q.price));
        // A kind still at 0 % never drops, so its worth pays nothing until its chance is bought.
        if (k < WorthGainTexts.size())
            SetText(WorthGainTexts[k],
                    e->Chance <= 0 ? "Locked" : "+" + ShownAmount(e->BaseWorth * G::CoinsAmmount * q.units) + " worth");
    }
    // Chance labels begin at the second row, so label k belongs to row k + 1: with 16 entries,
    // label 0 reads entry 14 and uses code 2. At a full chance the cap is 0 and the quote holds no
    // units and no price.
    for (size_t k = 0; k < ChancePriceTexts.size(); ++k) {
        CoinBaseRuntime* e = EntryAt(n - 2 - long(k));
        if (!e) continue;
        const Quote q = Shown(e->UpgradeChance, 1, hundredths(ChanceCodeOf(k + 1)), ChanceRoom(int64_t(e->Chance), 2));
        SetText(ChancePriceTexts[k], ShownAmount(q.price));
        if (k < ChanceGainTexts.size()) SetText(ChanceGainTexts[k], "+" + std::to_string(2 * q.units) + " %");
    }
}

void ShopManager::RefreshLabels() {
    using G = GameManager;
    RefreshKindButtons();
    const long n = CoinsManager::AllCoins ? long(CoinsManager::AllCoins->size()) : 0;
    // Worth is multiplied by CoinsAmmount for display only, as the gain label is, so the two can
    // be compared directly.
    for (size_t k = 0; k < CoinWorthCurrent.size(); ++k)
        if (auto* e = EntryAt(n - 1 - long(k))) SetText(CoinWorthCurrent[k], ShownAmount(e->Worth * G::CoinsAmmount));
    for (size_t k = 0; k < CoinChanceCurrent.size(); ++k)
        if (auto* e = EntryAt(n - 2 - long(k)))
            SetText(CoinChanceCurrent[k], G::MakeCommaStellen(std::to_string(e->Chance)) + "%");
    // The factors 2, 25 here and 4, 25 below have to equal those in BuyCPC and BuyWCC, or the
    // labels would promise another price than the press takes.
    const Quote cpc = Shown(G::UpgradeCPCPrice, 2, 25, kMostUnitsAPress);
    SetText(CoinsPerClickPriceText, ShownAmount(cpc.price));
    SetText(CoinsPerClickGain, "+" + G::MakeCommaStellen(std::to_string(cpc.units)) + " a tap");
    SetText(CoinsPerClickact, ShownAmount(G::CoinsPerClick));
    const Quote wcc = Shown(G::UpgradeWingCoinChance, 4, 25, ChanceRoom(G::WingCoinChance, 4));
    SetText(WingCoinChancePrice, ShownAmount(wcc.price));
    SetText(WingCoinChanceGain, "+" + std::to_string(4 * wcc.units) + " %");
    SetText(WingCoinChanceact, ShownAmount(G::WingCoinChance) + "%");
    SetText(MoneyText, ShownAmount(G::Coins));
}

Routine ShopManager::RenderTextForShop() {
    for (;;) {
        RefreshLabels();
        co_await WaitForSeconds{0.1f};
    }
}

void ShopManager::LeaveShop() {
    if (auto* gm = GameManager::ByName()) {
        gm->GotoGame();
        gm->SaveAllVars();
    }
    if (auto* gm = GameManager::Controller()) gm->PlayAudioNavigaetBack();
}

// The first test picks the sound once per press; the loop then tests again at each raised price.
// With 10 chosen and money for three units, it buys three instead of refusing.
void ShopManager::BuyCPC() {
    using G = GameManager;
    if (G::Coins >= G::UpgradeCPCPrice) {
        PlayBuy();
        for (int unit = 0; unit < UnitsWanted() && G::Coins >= G::UpgradeCPCPrice; ++unit) {
            G::CoinsPerClick += 1;
            G::Coins -= G::UpgradeCPCPrice;
            G::UpgradeCPCPrice = BigIntegerMultiplikator(G::UpgradeCPCPrice, 2, 25);
        }
    } else {
        PlayCantBuy();
    }
    SaveSettings();
}

void ShopManager::BuyWCC() {
    using G = GameManager;
    // Each unit adds 4, so a chance of 96 becomes 100 and ends the loop even if the balance would
    // cover more.
    auto affordable = [] { return G::Coins >= G::UpgradeWingCoinChance && G::WingCoinChance < 100; };
    if (affordable()) {
        PlayBuy();
        for (int unit = 0; unit < UnitsWanted() && affordable(); ++unit) {
            G::WingCoinChance += 4;
            G::Coins -= G::UpgradeWingCoinChance;
            G::UpgradeWingCoinChance = BigIntegerMultiplikator(G::UpgradeWingCoinChance, 4, 25);
        }
    } else {
        PlayCantBuy();
    }
    SaveSettings();
}

// LVL is the level being left: 0 asks for a "Galaxy" chance of 2, 1 for a "Lapis" chance of 4.
// Other values do nothing.
void ShopManager::CallPrestige(int LVL) {
    if (LVL == 1)
        Prestige("Lapis", 4);
    else if (LVL == 0)
        Prestige("Galaxy", 2);
}

void ShopManager::Prestige(const std::string& Coin, int ChanceReq) {
    // Decide before the prestige: it rebuilds the catalogue, so the entry does not outlive it.
    const CoinBaseRuntime* e = CoinsManager::Find(Coin);
    // A kind absent from the catalogue counts as not reached.
    const bool reached = e && e->Chance >= ChanceReq;
    if (reached) PrestigeManager::PrestigeGameToNextLevel();
    SaveSettings();
}

void ShopManager::OpenInfoForPrestige(int infoContents) {
    if (auto* gm = GameManager::Controller()) gm->PlayAudioTapvault();
    // Hides all pages before showing the chosen one, so no earlier page stays visible; an index
    // out of range opens the window without a page.
    for (auto& page : InfoMenuContents)
        if (GameObject* p = page.get()) p->SetActive(false);
    if (GameObject* menu = InfoMenu.get()) menu->SetActive(true);
    if (infoContents >= 0 && infoContents < int(InfoMenuContents.size()))
        if (GameObject* p = InfoMenuContents[size_t(infoContents)].get()) p->SetActive(true);
    const int level = PrestigeManager::CurrentLevel;
    if (GameObject* frame = InfoMenuFrame.get())
        if (auto* im = frame->GetComponent<Image>(); im && level >= 0 && level < int(InfoBorders.size()))
            im->sprite = InfoBorders[size_t(level)];
}

void ShopManager::CloseInfoPrestige() {
    if (auto* gm = GameManager::Controller()) gm->PlayAudioNavigaetBack();
    if (GameObject* menu = InfoMenu.get()) menu->SetActive(false);
}

// Adds up unit prices until `want`, `cap` or, with `affordableOnly`, the money runs out. If prices
// run 100, 175, 306 and the balance is 275, two units cost 275 in all: an exact balance still pays
// for the second, and nothing is left for the third.
ShopManager::Quote ShopManager::QuoteUnits(const BigInteger& firstPrice, int mult1, int mult2, int want, int cap,
                                           const BigInteger& coins, bool affordableOnly) {
    Quote q;
    BigInteger price = firstPrice, left = coins;
    while (q.units < want && q.units < cap) {
        if (affordableOnly && left < price) break;
        q.price += price;
        // Without `affordableOnly` this remainder is never tested, which is why Shown can pass 0
        // coins.
        left -= price;
        price = BigIntegerMultiplikator(price, mult1, mult2);
        ++q.units;
    }
    return q;
}

ShopManager::Quote ShopManager::Shown(const BigInteger& firstPrice, int mult1, int mult2, int cap) const {
    if (BuyAmount == kBuyMax) {
        Quote q = QuoteUnits(firstPrice, mult1, mult2, kMostUnitsAPress, cap, GameManager::Coins, true);
        // When not even one unit is affordable, the single-unit quote below shows the price to
        // save for. A fixed amount is quoted in full even if the balance covers only part of it.
        if (q.units > 0) return q;
        return QuoteUnits(firstPrice, mult1, mult2, 1, cap, 0, false);
    }
    return QuoteUnits(firstPrice, mult1, mult2, BuyAmount, cap, 0, false);
}

void ShopManager::SetBuyAmount(const std::string& amount) {
    for (size_t i = 0; i < std::size(kAmountNames); ++i)
        if (amount == kAmountNames[i]) {
            BuyAmount = kAmounts[i];
            if (SettingsStore* device = world().platform().device) device->SetInt(kBuyAmountKey, BuyAmount);
            ShowBuyAmount();
            // Prices and gains depend on the amount, so they are rewritten at once instead of at
            // the routine's next turn.
            RefreshLabels();
        }
}

void ShopManager::ShowBuyAmount() {
    for (size_t i = 0; i < BuyAmountButtons.size() && i < std::size(kAmounts); ++i)
        if (Image* im = BuyAmountButtons[i].get())
            im->sprite = kAmounts[i] == BuyAmount ? "ui/btn_blue.svg" : "ui/btn_grey.svg";
}
