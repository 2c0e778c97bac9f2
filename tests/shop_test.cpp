// The coin shop, the click and winged-coin upgrades, the button looks, the long-press
// button, prestige and the level themes, in the running game and through the binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "DriverRun.h"
#include "TestWorld.h"
#include "engine/Audio.h"
#include "engine/UI.h"
#include "game/coins/CoinsManager.h"
#include "game/coins/LongClickButton.h"
#include "game/coins/SavingCoinsData.h"
#include "game/core/GameManager.h"
#include "game/idle/SavingMiniGames.h"
#include "game/shop/BackGroundManager.h"
#include "game/shop/PrestigeButtonEnable.h"
#include "game/shop/PrestigeManager.h"
#include "game/shop/ShopManager.h"
#include "scenes/UiKit.h"
#include "services/SettingsStore.h"

namespace fs = std::filesystem;
using G = GameManager;

namespace {

// Dereferences the parse result without checking it, so it suits only literals and asset strings
// known to hold a whole number.
BigInteger Big(const std::string& s) { return *bigint::Parse(s); }

// The coin definitions as shipped, in asset order.
nlohmann::json AssetKinds() {
    // A missing or malformed file makes parse throw, so a test that relies on the asset fails
    // instead of comparing against an empty list.
    std::ifstream in(TestWorld::AssetsDir() + "/coins.json");
    return nlohmann::json::parse(in)["Coin"];
}

// Shared ground for the in-process tests. googletest builds a new fixture for each test, so each
// one starts with its own TestWorld. The prestige, long-press and theme fixtures derive from it
// and reuse its helpers.
class ShopGame : public ::testing::Test {
protected:
    TestWorld tw;
    World& w() { return tw.world(); }

    void StartAtLevel(int level) {
        // The level goes into the settings before StartGame because the game takes its starting
        // level from there. Writing it afterwards would leave the shop and the theme set up for
        // another level.
        tw.settings().SetInt("CurrentLevel", level);
        tw.StartGame();
        tw.Frames(2);
    }
    // Clicks through to the shop and lets two frames pass before looking for the new scene's
    // objects. It uses EXPECT rather than ASSERT because googletest's ASSERT macros need a
    // function returning void. Callers that use the result should therefore check it for null.
    ShopManager* OpenShop() {
        EXPECT_TRUE(tw.Click("GotoShop"));
        tw.Frames(2);
        EXPECT_EQ(w().ActiveSceneName(), "Shop");
        GameObject* o = w().Find("ShopManager");
        return o ? o->GetComponent<ShopManager>() : nullptr;
    }
    // Hands out the live catalogue entry, not a copy, so a test that writes a price or chance
    // through it changes what the shop sees. An unknown name throws, which googletest reports as a
    // failure of that test.
    static CoinBaseRuntime& Kind(const std::string& name) {
        CoinBaseRuntime* e = CoinsManager::Find(name);
        if (!e) throw std::runtime_error("no kind " + name);
        return *e;
    }
    // Counts starts over the whole life of the test's world and never resets. A test that makes
    // several purchases therefore takes the count before and after and compares the difference.
    size_t Played(const std::string& clip) {
        const auto& s = tw.audio().Started();
        return size_t(std::count(s.begin(), s.end(), clip));
    }
    // The fallback text lets a key that was never written be told apart from one that holds an
    // empty string.
    std::string Stored(const std::string& key) { return tw.settings().GetString(key, "<none>"); }
    Image* ImageOf(const std::string& name) {
        GameObject* o = w().Find(name);
        return o ? o->GetComponent<Image>() : nullptr;
    }
    // A label that went away with its scene reads as "<gone>", so the comparison fails with a
    // clear message instead of following a dead reference.
    std::string Text(const Ref<Label>& l) { return l ? l->text : "<gone>"; }
};

// ------------------------------------------------------------------ coin upgrades

TEST_F(ShopGame, ShopPriceGrowthDropsTheFraction) {
    // Prices are whole numbers and the factor is given as a whole part and hundredths. The product
    // is cut, not rounded: 50 x 1.75 = 87.5 gives 87, and 10 x 2.75 = 27.5 gives 27. The next
    // price grows from the cut value, as the chain 50000, 112500, 253125, 569531 shows.
    struct Case {
        const char* price;
        int whole, hundredths;
        const char* grown;
    } cases[] = {{"50", 1, 75, "87"},         {"1000", 1, 95, "1950"},     {"50000", 2, 25, "112500"},
                 {"112500", 2, 25, "253125"}, {"253125", 2, 25, "569531"}, {"10", 2, 75, "27"},
                 {"10", 4, 15, "41"},         {"2", 2, 75, "5"},           {"2", 4, 15, "8"}};
    for (const Case& c : cases)
        EXPECT_EQ(bigint::ToText(ShopManager::BigIntegerMultiplikator(Big(c.price), c.whole, c.hundredths)), c.grown)
            << c.price << " x " << c.whole << "." << c.hundredths;
}

// Pins the boundary of the affordability check. A balance equal to the price buys and leaves zero,
// while one coin less is refused. The price goes from 50 to 87 because the half coin of 87.5 is
// dropped, and the worth rises by BaseWorth.
TEST_F(ShopGame, ShopWorthUpgradeWithTheExactBalance) {
    StartAtLevel(0);
    OpenShop();
    CoinBaseRuntime& bronze = Kind("Bronze");
    bronze.UpgradeWorth = 50;
    const BigInteger worth = bronze.Worth, base = bronze.BaseWorth;
    G::Coins = 50;
    // Removing the coin file first makes its existence after the click proof that this purchase
    // wrote it, not the start of the game.
    fs::remove(SavingCoinsData::FilePath());
    ASSERT_TRUE(tw.Click("CallUpgrade.0"));
    EXPECT_EQ(G::Coins, 0);
    EXPECT_EQ(bronze.Worth, worth + base);
    EXPECT_EQ(bronze.UpgradeWorth, 87);
    EXPECT_EQ(Played("buy.wav"), 1u);
    EXPECT_TRUE(fs::exists(SavingCoinsData::FilePath())) << "a purchase writes the coin file";

    // One short now: refused, and nothing is written anywhere.
    G::Coins = 86;
    // The successful purchase has just written the file, so it must go again before its absence
    // can show that a refusal writes nothing.
    fs::remove(SavingCoinsData::FilePath());
    // The stored balance is noted before the refused click, while G::Coins is already 86. If the
    // refusal saved the settings, the stored value would be expected to change to 86.
    const std::string storedCoins = Stored("Coins");
    ASSERT_TRUE(tw.Click("CallUpgrade.0"));
    tw.Frames(1);
    EXPECT_EQ(G::Coins, 86);
    EXPECT_EQ(bronze.UpgradeWorth, 87);
    EXPECT_EQ(Played("cantbuy.wav"), 1u);
    EXPECT_FALSE(fs::exists(SavingCoinsData::FilePath()));
    EXPECT_EQ(Stored("Coins"), storedCoins);
}

// A chance grows in steps of 2 and the cap is tested before the purchase, not after. At 99 the
// upgrade is still sold and ends at 101, while at 100 it is refused and costs nothing. With a
// price of 1000 a sale takes the balance from 1000000 to 999000 and the price to 1750.
TEST_F(ShopGame, ShopChanceUpgradeStopsAtAHundred) {
    StartAtLevel(0);
    OpenShop();
    struct Case {
        int before;
        bool bought;
        int after;
    } cases[] = {{98, true, 100}, {99, true, 101}, {100, false, 100}, {0, true, 2}};
    CoinBaseRuntime& silver = Kind("Silver");
    for (const Case& c : cases) {
        // Chance, price and balance are all set again for each case because the click before may
        // have changed them.
        silver.Chance = c.before;
        silver.UpgradeChance = 1000;
        G::Coins = 1000000;
        // The sound counts run on across the cases, so each case compares with the counts taken
        // just before its click.
        const size_t buys = Played("buy.wav"), refusals = Played("cantbuy.wav");
        ASSERT_TRUE(tw.Click("CallUpgrade.2"));
        EXPECT_EQ(silver.Chance, c.after) << c.before;
        EXPECT_EQ(G::Coins, c.bought ? 999000 : 1000000) << c.before;
        EXPECT_EQ(silver.UpgradeChance, c.bought ? 1750 : 1000) << c.before;
        EXPECT_EQ(Played("buy.wav") - buys, c.bought ? 1u : 0u) << c.before;
        EXPECT_EQ(Played("cantbuy.wav") - refusals, c.bought ? 0u : 1u) << c.before;
    }
}

// Every code of the shop's table, clicked on its button at level 2 (all rows shown).
TEST_F(ShopGame, ShopUpgradeCodesBuyTheirKind) {
    // Level 2 matters here: at lower levels the rows of later kinds are hidden and clicks on their
    // buttons would find nothing.
    StartAtLevel(2);
    OpenShop();
    // The codes follow the catalogue order. Bronze has code 0 alone, and the kind at position i
    // after it has 2i-1 for worth and 2i for chance. Galaxy is at position 11, so its codes are 21
    // and 22. A code of -1 means that the kind has no such upgrade.
    struct Row {
        const char* kind;
        int worthCode, chanceCode;
    } table[] = {{"Bronze", 0, -1},        {"Silver", 1, 2},      {"Gold", 3, 4},           {"Diamond", 5, 6},
                 {"Amethyst", 7, 8},       {"Opal", 9, 10},       {"Sapphire", 11, 12},     {"Topaz", 13, 14},
                 {"Ruby", 15, 16},         {"Emerald", 17, 18},   {"Rainbow", 19, 20},      {"Galaxy", 21, 22},
                 {"Glitch", 23, 24},       {"Electric", 25, 26},  {"Atomic", 27, 28},       {"Ancient", 29, 30},
                 {"Purple-Geode", 31, 32}, {"Lapis", 33, 34},     {"Orange-Geode", 35, 36}, {"Quarz", 37, 38},
                 {"Green-Geode", 39, 40},  {"Mummy", 41, 42},     {"Oasis", 43, 44},        {"Temple", 45, 46},
                 {"Cactus", 47, 48},       {"Conspiracy", 49, 50}};
    // Copies the four values an upgrade can touch for each kind. The copies stay as they were when
    // the live entries change, so two snapshots can be compared kind by kind.
    auto snapshot = [] {
        std::vector<std::tuple<BigInteger, int, BigInteger, BigInteger>> s;
        for (auto& e : *CoinsManager::AllCoins) s.emplace_back(e->Worth, e->Chance, e->UpgradeWorth, e->UpgradeChance);
        return s;
    };
    // Collects the codes that were really clicked, so a row lost from the table or a code entered
    // twice shows up in the final count.
    std::set<int> seen;
    for (const Row& r : table)
        for (int code : {r.worthCode, r.chanceCode}) {
            if (code < 0) continue;
            seen.insert(code);
            const bool worth = code == r.worthCode;
            CoinBaseRuntime& e = Kind(r.kind);
            // Both prices start at 1000 so that the growth factor can be read straight from the
            // result: 1750 means x 1.75 and 1950 means x 1.95. The price that was not bought must
            // still be 1000.
            e.UpgradeWorth = 1000;
            e.UpgradeChance = 1000;
            G::Coins = Big("1000000000000000000000000000000000000000000000");
            auto before = snapshot();
            const BigInteger worthBefore = e.Worth;
            const int chanceBefore = e.Chance;
            ASSERT_TRUE(tw.Click("CallUpgrade." + std::to_string(code))) << code;
            // Codes 0 to 4 cover Bronze, Silver and Gold, whose prices grow by 1.75. From code 5,
            // the worth of Diamond, the factor is 1.95.
            const int factor = code <= 4 ? 1750 : 1950;
            EXPECT_EQ(worth ? e.UpgradeWorth : e.UpgradeChance, factor) << code;
            EXPECT_EQ(worth ? e.UpgradeChance : e.UpgradeWorth, 1000) << code;
            EXPECT_EQ(e.Worth, worth ? worthBefore + e.BaseWorth : worthBefore) << code;
            EXPECT_EQ(e.Chance, worth ? chanceBefore : chanceBefore + 2) << code;
            // No other kind moved.
            auto after = snapshot();
            int changed = 0;
            // Each comparison yields 0 or 1, so the sum is the number of kinds that differ.
            // Exactly one may, which catches a code wired to two kinds as well as one wired to the
            // wrong kind.
            for (size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
            EXPECT_EQ(changed, 1) << code;
        }
    // One code for Bronze plus two for each of the other 25 kinds makes 51, numbered 0 to 50.
    EXPECT_EQ(seen.size(), 51u);
    EXPECT_EQ(w().Find("CallUpgrade.-1"), nullptr) << "Bronze has no chance upgrade";

    // Codes outside the table: no purchase, no sound, no save.
    ShopManager* shop = w().Find("ShopManager")->GetComponent<ShopManager>();
    // These codes have no button, so CallUpgrade is called directly. 51 is the first number past
    // the table and -1 the first before it.
    auto before = snapshot();
    const BigInteger coins = G::Coins;
    const size_t sounds = tw.audio().Started().size();
    fs::remove(SavingCoinsData::FilePath());
    for (int code : {51, -1, 1000}) shop->CallUpgrade(code);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(G::Coins, coins);
    EXPECT_EQ(tw.audio().Started().size(), sounds);
    EXPECT_FALSE(fs::exists(SavingCoinsData::FilePath()));
}

// Covers the label texts and how often they refresh. Prices and the balance are shown as they are,
// but worths are shown times G::CoinsAmmount, since that is what a coin credits.
TEST_F(ShopGame, ShopLabelsShowTheCatalogueTenTimesASecond) {
    StartAtLevel(0);
    ShopManager* shop = OpenShop();
    ASSERT_TRUE(shop);
    // Bronze has no chance upgrade, so the chance lists are one shorter than the worth lists.
    // Index i in a chance list belongs to the same kind as index i+1 in a worth list, so Silver is
    // 1 in one and 0 in the other.
    ASSERT_EQ(shop->WorthPriceTexts.size(), 26u);
    ASSERT_EQ(shop->ChancePriceTexts.size(), 25u);
    ASSERT_EQ(shop->CoinWorthCurrent.size(), 26u);
    ASSERT_EQ(shop->CoinChanceCurrent.size(), 25u);
    // Asset order: label 0 is Bronze, chance label 0 is Silver.
    const ShippedCoin bronze = ShippedCoinKind("Bronze"), silver = ShippedCoinKind("Silver");
    // Formats the expected value with the game's own function, so these checks hold if the shipped
    // prices change. The fixed texts elsewhere in this test pin the format itself.
    auto shown = [](const BigInteger& v) { return G::MakeCommaStellen(bigint::ToText(v)); };
    EXPECT_EQ(Text(shop->WorthPriceTexts[0]), shown(bronze.upgradeWorth));
    EXPECT_EQ(Text(shop->ChancePriceTexts[0]), shown(silver.upgradeChance));
    EXPECT_EQ(Text(shop->CoinWorthCurrent[1]), shown(silver.worth));
    EXPECT_EQ(Text(shop->CoinChanceCurrent[1]), "0%") << "Gold has never been upgraded";
    EXPECT_EQ(Text(shop->CoinsPerClickPriceText), "50.00k");
    EXPECT_EQ(Text(shop->CoinsPerClickact), "1");
    EXPECT_EQ(Text(shop->WingCoinChancePrice), "10.00k");
    EXPECT_EQ(Text(shop->WingCoinChanceact), "0%");

    Kind("Silver").UpgradeChance = 1950;
    Kind("Silver").Chance = 4;
    Kind("Bronze").Worth = 7;
    G::CoinsAmmount = 2;  // the double-coins booster doubles what is credited, not the prices
    G::Coins = 123456;
    // Slightly longer than the 0.1 s between refreshes, so at least one pass has seen the new
    // values.
    tw.Run(0.12f);
    EXPECT_EQ(Text(shop->ChancePriceTexts[0]), "1.95k");
    EXPECT_EQ(Text(shop->CoinChanceCurrent[0]), "4%");
    // The worth of 7 appears as 14 because CoinsAmmount is 2. The worth price next to it is
    // unchanged by the booster.
    EXPECT_EQ(Text(shop->CoinWorthCurrent[0]), "14");
    EXPECT_EQ(Text(shop->WorthPriceTexts[0]), shown(bronze.upgradeWorth));
    // The short form cuts digits instead of rounding: 123456 is shown as 123.45k, not 123.46k.
    EXPECT_EQ(Text(shop->MoneyText), "123.45k");

    // Passes come every 0.1 s, not every frame.
    G::Coins = 5;
    int frames = 0;
    // Steps one frame at a time so that the loop ends on the very frame of a refresh. That gives
    // the next check a known starting point, and the limit of 20 frames keeps a broken refresh
    // from hanging the test.
    while (Text(shop->MoneyText) != "5" && frames < 20) {
        tw.Frames(1);
        ++frames;
    }
    // At 60 frames a second 0.1 s is six frames, and the seventh allows for rounding in the summed
    // frame times.
    EXPECT_LE(frames, 7);
    G::Coins = 6;
    tw.Frames(1);
    EXPECT_EQ(Text(shop->MoneyText), "5") << "a pass just ran; the next one is 0.1 s away";
    tw.Run(0.12f);
    EXPECT_EQ(Text(shop->MoneyText), "6");
}

// The level decides which extra coin rows and which prestige panel are active, and how tall the
// scroll content is. Level 0 shows none of the ten extra rows, level 1 the first five and level 2
// all ten.
TEST_F(ShopGame, ShopLayoutFollowsTheLevel) {
    struct Case {
        int level;
        float height;  // 0: as the scene built it
        int levelRowsShown;
        bool panel0, panel1;
    } cases[] = {{0, 0, 0, true, false}, {1, 10227.11f, 5, false, true}, {2, 11887.58f, 10, false, false}};
    // Taken from the level 0 case, which has to stay first. That case can only compare the height
    // with itself, so the two bounds after the loop are what really check it.
    float builtHeight = 0;
    for (const Case& c : cases) {
        // Each case needs a game started from scratch at its own level, so it builds a separate
        // world instead of using the fixture's.
        TestWorld local;
        local.settings().SetInt("CurrentLevel", c.level);
        local.StartGame();
        local.Frames(2);
        ASSERT_TRUE(local.Click("GotoShop"));
        local.Frames(2);
        auto* shop = local.world().Find("ShopManager")->GetComponent<ShopManager>();
        ASSERT_EQ(shop->AllCoinUISForPrestige.size(), 10u);
        ASSERT_EQ(shop->PrestigeBois.size(), 2u);
        const float h = shop->ScrollContent->rect.size.y;
        if (c.level == 0) builtHeight = h;
        EXPECT_FLOAT_EQ(h, c.height == 0 ? builtHeight : c.height) << c.level;
        int shown = 0;
        for (size_t i = 0; i < 10; ++i) {
            const bool on = shop->AllCoinUISForPrestige[i]->ActiveSelf();
            shown += on;
            EXPECT_EQ(on, int(i) < c.levelRowsShown) << "level " << c.level << " row " << i;
        }
        EXPECT_EQ(shown, c.levelRowsShown);
        EXPECT_EQ(shop->PrestigeBois[0]->ActiveSelf(), c.panel0) << c.level;
        EXPECT_EQ(shop->PrestigeBois[1]->ActiveSelf(), c.panel1) << c.level;
        // The vertical position runs from 0 at the foot to 1 at the top, so the list opens at its
        // beginning.
        EXPECT_FLOAT_EQ(shop->scrollRect->normalizedPosition.y, 1.0f);
        // Hidden rows have no clickable buttons; shown ones do.
        EXPECT_EQ(local.world().Find("CallUpgrade.33") != nullptr, c.level >= 1) << c.level;
        // Code 33 is the worth of Lapis, a row that appears from level 1. Code 49 is the worth of
        // Conspiracy, which needs level 2.
        EXPECT_EQ(local.world().Find("CallUpgrade.49") != nullptr, c.level >= 2) << c.level;
        // Every row fits in the content.
        for (auto& row : shop->AllCoinUISForPrestige) {
            if (!row->ActiveSelf()) continue;
            // Positions are row centres measured down from the top of the content, so adding half
            // the height gives the lower edge. An edge beyond the content height could not be
            // scrolled into view.
            EXPECT_LE(row->rect.position.y + row->rect.size.y / 2, h) << c.level;
        }
    }
    EXPECT_GT(builtHeight, 5000.0f);
    EXPECT_LT(builtHeight, 10227.11f);
}

TEST_F(ShopGame, ShopLeavesBySaveAndBackKey) {
    StartAtLevel(0);
    OpenShop();
    G::Coins = 4242;
    ASSERT_TRUE(tw.Click("LeaveShop"));
    // Read before any frame runs, so the save must happen inside the click itself and not with the
    // later scene change.
    EXPECT_EQ(Stored("Coins"), "4242") << "saved at once";
    EXPECT_EQ(Played("back.wav"), 1u);
    tw.Frames(2);
    EXPECT_EQ(w().ActiveSceneName(), "GamePlay");

    OpenShop();
    // The key is set before the frames run, because it counts for one frame only.
    w().PressBackForOneFrame();
    tw.Frames(2);
    EXPECT_EQ(w().ActiveSceneName(), "GamePlay");
}

// ------------------------------------------------------------------ coins per tap, winged coins

TEST_F(ShopGame, ShopClickUpgradePriceSeries) {
    StartAtLevel(0);
    OpenShop();
    G::Coins = 10000000;
    std::vector<std::string> cpc, wcc;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(tw.Click("BuyCPC"));
        cpc.push_back(bigint::ToText(G::UpgradeCPCPrice));
        ASSERT_TRUE(tw.Click("BuyWCC"));
        wcc.push_back(bigint::ToText(G::UpgradeWingCoinChance));
    }
    EXPECT_EQ(cpc, (std::vector<std::string>{"112500", "253125", "569531"}));
    EXPECT_EQ(wcc, (std::vector<std::string>{"42500", "180625", "767656"}));
    // Three purchases add 1 each to the starting single coin per tap, and 4 each to the
    // winged-coin chance, which started at 0.
    EXPECT_EQ(G::CoinsPerClick, 4);
    EXPECT_EQ(G::WingCoinChance, 12);
    // What was paid are the prices before each rise. The last values in the two lists are the next
    // prices and have not been charged: 415625 and 233125 leave 9351250.
    EXPECT_EQ(G::Coins, 10000000 - (50000 + 112500 + 253125) - (10000 + 42500 + 180625));
    EXPECT_EQ(Stored("UpgradeCPCPrice"), "569531");
    EXPECT_EQ(Stored("UpgradeWingCoinChance"), "767656");

    // The exact price buys.
    G::Coins = G::UpgradeCPCPrice;
    ASSERT_TRUE(tw.Click("BuyCPC"));
    EXPECT_EQ(G::Coins, 0);
    EXPECT_EQ(G::CoinsPerClick, 5);
}

// These two buttons differ from the coin upgrades in a way that is easy to lose: a refusal plays
// the refusing sound and still stores the settings. A refused coin upgrade stores nothing.
TEST_F(ShopGame, ShopRefusedClickUpgradesStillSave) {
    StartAtLevel(0);
    OpenShop();
    // One coin below 10000, the cheaper of the two starting prices, so both buttons must refuse.
    G::Coins = 9999;
    EXPECT_EQ(Stored("Coins"), "0");
    ASSERT_TRUE(tw.Click("BuyCPC"));
    EXPECT_EQ(Stored("Coins"), "9999") << "a refused purchase saves all settings";
    EXPECT_EQ(G::CoinsPerClick, 1);
    EXPECT_EQ(G::UpgradeCPCPrice, 50000);
    // A different balance from the one just stored, so that the save made by the second button can
    // be told from the first.
    G::Coins = 9998;
    ASSERT_TRUE(tw.Click("BuyWCC"));
    EXPECT_EQ(Stored("Coins"), "9998");
    EXPECT_EQ(G::WingCoinChance, 0);
    EXPECT_EQ(Played("cantbuy.wav"), 2u);
    EXPECT_EQ(Played("buy.wav"), 0u);

    // Full winged-coin chance: refused with any balance.
    G::WingCoinChance = 96;
    G::Coins = Big("100000000000");
    ASSERT_TRUE(tw.Click("BuyWCC"));
    EXPECT_EQ(G::WingCoinChance, 100);
    const BigInteger left = G::Coins;
    ASSERT_TRUE(tw.Click("BuyWCC"));
    EXPECT_EQ(G::WingCoinChance, 100);
    EXPECT_EQ(G::Coins, left);
    EXPECT_EQ(Played("cantbuy.wav"), 3u);
}

// ------------------------------------------------------------------ button looks

TEST_F(ShopGame, ShopClickUpgradeButtonsRecolourEveryFrame) {
    StartAtLevel(0);
    OpenShop();
    Image* cpc = ImageOf("BuyCPC");
    Image* wcc = ImageOf("BuyWCC");
    ASSERT_TRUE(cpc && wcc);
    G::Coins = 0;
    tw.Frames(1);
    EXPECT_EQ(cpc->sprite, "ui/btn_red.svg");
    EXPECT_EQ(wcc->sprite, "ui/btn_red.svg");
    // Exactly the price of a coin-per-tap upgrade, so a balance equal to the price already counts
    // as affordable. It also covers the winged-coin price of 10000.
    G::Coins = 50000;
    tw.Frames(1);
    EXPECT_EQ(cpc->sprite, "ui/btn_green.svg");
    EXPECT_EQ(wcc->sprite, "ui/btn_green.svg");
    ASSERT_TRUE(tw.Click("BuyCPC"));  // the balance drops below the next price
    tw.Frames(1);
    EXPECT_EQ(cpc->sprite, "ui/btn_red.svg");

    G::Coins = Big("1000000000000000");
    G::WingCoinChance = 100;
    tw.Frames(1);
    EXPECT_EQ(wcc->sprite, "ui/btn_max.svg");
    EXPECT_EQ(cpc->sprite, "ui/btn_green.svg") << "coins per tap has no cap";
    // The capped look must hold for values past 100 too, and with an empty balance, where an
    // affordability check alone would turn the button red.
    G::WingCoinChance = 101;
    G::Coins = 0;
    tw.Frames(1);
    EXPECT_EQ(wcc->sprite, "ui/btn_max.svg") << "above the cap the picture stays";
}

// ------------------------------------------------------------------ buy x1 / x10 / max

TEST_F(ShopGame, ShopBuyAmountBuysWhatIsAffordableWithOneSoundAndOneCommit) {
    StartAtLevel(0);
    ShopManager* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    int commits = 0;
    // Counts real commits of the save store, which shows what the sound counts cannot: whether a
    // batch of units was saved once or once for each unit.
    w().platform().saves->SetCommittedListener([&] { ++commits; });
    CoinBaseRuntime& bronze = Kind("Bronze");
    const BigInteger huge = Big("1000000000000000000000000000000");
    // Bronze's worth prices from 50 by 1.75: 50, 87, 152, 266; 299 pays for three.
    const struct {
        const char* amount;
        const char* coins;
        int units;
    } cases[] = {{"1", "299", 1}, {"10", "299", 3}, {"max", "299", 3}, {"10", "49", 0}, {"10", "1000000000000", 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.amount) + " with " + c.coins);
        ASSERT_TRUE(tw.Click(std::string("SetBuyAmount.") + c.amount));
        bronze.UpgradeWorth = 50;
        const BigInteger worth = bronze.Worth;
        G::Coins = Big(c.coins);
        BigInteger spent = 0, price = 50;
        // Works out the expected cost unit by unit with the fraction cut at each step. Multiplying
        // once by a power of 1.75 would give a different total.
        for (int i = 0; i < c.units; ++i) {
            spent += price;
            price = ShopManager::BigIntegerMultiplikator(price, 1, 75);
        }
        const size_t buys = Played("buy.wav"), refusals = Played("cantbuy.wav");
        // Read after the amount was chosen, so that whatever that click did is not counted against
        // the purchase.
        const int commitsBefore = commits;
        ASSERT_TRUE(tw.Click("CallUpgrade.0"));
        tw.Frames(1);
        // Worth grows evenly, by BaseWorth for each unit, while the price compounds. Three units
        // therefore triple the gain but cost far more than three times 50.
        EXPECT_EQ(bronze.Worth, worth + bronze.BaseWorth * c.units);
        EXPECT_EQ(G::Coins, Big(c.coins) - spent);
        EXPECT_EQ(bronze.UpgradeWorth, price);
        EXPECT_EQ(Played("buy.wav") - buys, c.units > 0 ? 1u : 0u);
        EXPECT_EQ(Played("cantbuy.wav") - refusals, c.units > 0 ? 0u : 1u);
        // A refused purchase must not commit at all.
        EXPECT_EQ(commits - commitsBefore, c.units > 0 ? 1 : 0);
    }

    // Max buys until the next unit is beyond the balance; a chance stops at its top.
    ASSERT_TRUE(tw.Click("SetBuyAmount.max"));
    bronze.UpgradeWorth = 50;
    G::Coins = huge;
    const BigInteger worthBefore = bronze.Worth;
    ASSERT_TRUE(tw.Click("CallUpgrade.0"));
    EXPECT_LT(G::Coins, bronze.UpgradeWorth);
    // More than ten units were bought, so max is bounded by the balance and not by the x10 amount.
    EXPECT_GT(bronze.Worth, worthBefore + bronze.BaseWorth * 10);
    CoinBaseRuntime& silver = Kind("Silver");
    // From 91 the steps are 93, 95, 97, 99 and 101. The unit bought at 99 is still allowed because
    // the cap is checked before each unit, and at 101 the batch ends with money left over.
    silver.Chance = 91;
    G::Coins = huge;
    ASSERT_TRUE(tw.Click("CallUpgrade.2"));
    EXPECT_EQ(silver.Chance, 101);
    G::CoinsPerClick = 1;
    G::WingCoinChance = 0;
    ASSERT_TRUE(tw.Click("SetBuyAmount.10"));
    ASSERT_TRUE(tw.Click("BuyCPC"));
    ASSERT_TRUE(tw.Click("BuyWCC"));
    // The chosen amount applies to these upgrades too: 1 + 10 coins per tap, and ten steps of 4 %
    // for the winged coins.
    EXPECT_EQ(G::CoinsPerClick, 11);
    EXPECT_EQ(G::WingCoinChance, 40);

    // The choice is this machine's: kept in the device table, read by the next shop.
    ASSERT_TRUE(tw.Click("SetBuyAmount.max"));
    tw.Frames(1);
    EXPECT_EQ(tw.device().GetInt(ShopManager::kBuyAmountKey, -1), ShopManager::kBuyMax);
    ASSERT_TRUE(tw.Click("LeaveShop"));
    tw.Frames(2);
    // The shop is opened anew, so the pointer has to be fetched again; the earlier one belonged to
    // the scene that was left.
    shop = OpenShop();
    EXPECT_EQ(shop->BuyAmount, ShopManager::kBuyMax);
    EXPECT_EQ(ImageOf("SetBuyAmount.max")->sprite, "ui/btn_blue.svg");
    EXPECT_EQ(ImageOf("SetBuyAmount.1")->sprite, "ui/btn_grey.svg");
}

// Covers the gain text, the price text and the affordability mark on the buttons, and how all
// three follow the chosen amount and the chance cap.
TEST_F(ShopGame, ShopButtonsSayWhatTheyGiveAndShowAffordabilityByShape) {
    StartAtLevel(0);
    ShopManager* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    CoinBaseRuntime& bronze = Kind("Bronze");
    CoinBaseRuntime& silver = Kind("Silver");
    bronze.UpgradeWorth = 50;
    silver.Chance = 0;
    silver.UpgradeChance = 1000;
    G::Coins = 0;
    tw.Run(0.3f);
    // The gain is given in credited coins, so it includes the CoinsAmmount factor, while the price
    // on the same button does not.
    EXPECT_EQ(Text(shop->WorthGainTexts[0]), "+" + bigint::ToText(bronze.BaseWorth * G::CoinsAmmount) + " worth");
    EXPECT_EQ(Text(shop->WorthPriceTexts[0]), "50");
    // Worth label 1 is Silver. Its text depends on the chance alone: as long as that is 0, a
    // higher worth would bring nothing, and the label says so instead of promising a gain.
    EXPECT_EQ(Text(shop->WorthGainTexts[1]), "Locked") << "Silver never drops at 0 %";
    EXPECT_EQ(Text(shop->ChanceGainTexts[0]), "+2 %");
    EXPECT_EQ(Text(shop->CoinsPerClickGain), "+1 a tap");
    EXPECT_EQ(Text(shop->WingCoinChanceGain), "+4 %");

    // x10 shows ten units and their summed price.
    ASSERT_TRUE(tw.Click("SetBuyAmount.10"));
    // Read straight after the click with no frame in between, so choosing an amount has to refresh
    // the labels at once. The balance is 0 here, which shows that x10 quotes all ten units even
    // when none can be paid for.
    EXPECT_EQ(Text(shop->WorthGainTexts[0]), "+" + bigint::ToText(bronze.BaseWorth * G::CoinsAmmount * 10) + " worth");
    // The same sum the shop has to show: 50, 87, 152 and so on up to 7619, together 17716.
    BigInteger sum = 0, price = 50;
    for (int i = 0; i < 10; ++i) {
        sum += price;
        price = ShopManager::BigIntegerMultiplikator(price, 1, 75);
    }
    EXPECT_EQ(Text(shop->WorthPriceTexts[0]), G::MakeCommaStellen(bigint::ToText(sum)));
    EXPECT_EQ(Text(shop->ChanceGainTexts[0]), "+20 %");
    silver.Chance = 96;  // two units left before the top
    tw.Run(0.2f);
    // From 96 two steps reach the cap of 100, so the label offers 4 % and not the 20 % of ten full
    // steps.
    EXPECT_EQ(Text(shop->ChanceGainTexts[0]), "+4 %");
    EXPECT_NE(Text(shop->WorthGainTexts[1]), "Locked");

    // Next to the colour, a shape: a ticked disc when affordable, a crossed square when not.
    auto markOf = [&](const std::string& button) -> Image* {
        for (GameObject* c : w().Find(button)->Children())
            if (c->name == "AffordMark") return c->GetComponent<Image>();
        return nullptr;
    };
    Image* mark = markOf("CallUpgrade.0");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->sprite, "ui/mark_no.svg");
    // x10 is still chosen and ten units cost 17716, yet 1000 coins turn the button green. The look
    // says that at least one unit can be bought, not the whole amount.
    G::Coins = 1000;
    tw.Run(0.3f);
    EXPECT_EQ(ImageOf("CallUpgrade.0")->sprite, "ui/btn_green.svg");
    EXPECT_EQ(mark->sprite, "ui/mark_yes.svg");
    EXPECT_TRUE(mark->enabled);
    silver.Chance = 100;
    tw.Run(0.5f);
    Image* chanceMark = markOf("CallUpgrade.2");
    ASSERT_NE(chanceMark, nullptr);
    EXPECT_EQ(ImageOf("CallUpgrade.2")->sprite, "ui/btn_max.svg");
    EXPECT_FALSE(chanceMark->enabled) << "a full chance shows neither";
}

// The order is read from the vertical centres, which grow downwards. Ancient is the last kind
// shown at level 0 and Green-Geode the last at level 1, so the upgrades must start below a
// different row at each level.
TEST_F(ShopGame, ShopListsTheCoinRowsThenTheUpgradesThenThePrestige) {
    for (int level : {0, 1}) {
        TestWorld local;
        local.settings().SetInt("CurrentLevel", level);
        local.StartGame();
        local.Frames(2);
        ASSERT_TRUE(local.Click("GotoShop"));
        local.Frames(2);
        auto y = [&](const std::string& name) {
            GameObject* o = local.world().Find(name);
            return o ? o->rect.position.y : -1.0f;
        };
        const std::string lastRow = level == 0 ? "Row.Ancient" : "Row.Green-Geode";
        EXPECT_LT(y("Row.Bronze"), y(lastRow)) << level;
        EXPECT_LT(y(lastRow), y("Panel.BuyCPC")) << level;
        EXPECT_LT(y("Panel.BuyCPC"), y("Panel.BuyWCC")) << level;
        EXPECT_LT(y("Panel.BuyWCC"), y("PrestigePanel." + std::to_string(level))) << level;
        auto* shop = local.world().Find("ShopManager")->GetComponent<ShopManager>();
        GameObject* prestige = local.world().Find("PrestigePanel." + std::to_string(level));
        // The prestige panel is the last entry, so its lower edge is what decides whether the
        // content is tall enough to scroll to it.
        EXPECT_LE(prestige->rect.position.y + prestige->rect.size.y / 2, shop->ScrollContent->rect.size.y);
    }
}

// Pins the rhythm of the coin buttons. How long a button waits before its next check depends on
// the colour it has just taken, so a change of balance can show with a delay of up to 0.2 s.
TEST_F(ShopGame, ShopCoinButtonsCheckOnTheirOwnRoutine) {
    StartAtLevel(0);
    OpenShop();
    Image* worth = ImageOf("CallUpgrade.0");
    ASSERT_TRUE(worth);
    G::Coins = 0;
    tw.Run(0.3f);
    EXPECT_EQ(worth->sprite, "ui/btn_red.svg");

    // Red to green within a check interval; after turning green the next check waits 0.2 s.
    G::Coins = 1000;
    int frames = 0;
    // Stops on the frame of the switch to green, which is the moment the 0.2 s wait begins. The
    // timing checks that follow count from here.
    while (worth->sprite != "ui/btn_green.svg" && frames < 30) {
        tw.Frames(1);
        ++frames;
    }
    EXPECT_LE(frames, 8);
    G::Coins = 0;
    tw.Run(0.15f);
    EXPECT_EQ(worth->sprite, "ui/btn_green.svg") << "still waiting after the switch to green";
    frames = 0;
    while (worth->sprite != "ui/btn_red.svg" && frames < 30) {
        tw.Frames(1);
        ++frames;
    }
    // 0.15 s of the wait has already passed, so 0.05 s is left, about three frames at 60 a second
    // with a little slack.
    EXPECT_LE(frames, 5) << "red by 0.2 s after the switch";
    // After a switch to red the next check follows 0.1 s later.
    G::Coins = 1000;
    // The two runs fall on either side of the 0.1 s wait: at 0.05 s the button is still red, at
    // 0.12 s it has turned.
    tw.Run(0.05f);
    EXPECT_EQ(worth->sprite, "ui/btn_red.svg");
    tw.Run(0.07f);
    EXPECT_EQ(worth->sprite, "ui/btn_green.svg");

    // A chance button shows max at 100 whatever the balance; a worth button never does.
    Image* chance = ImageOf("CallUpgrade.2");
    ASSERT_TRUE(chance);
    CoinBaseRuntime& silver = Kind("Silver");
    // One step below the cap with a price well within the balance, so the button is green first
    // and the change to the max picture comes from the purchase.
    silver.Chance = 98;
    silver.UpgradeChance = 10;
    G::Coins = 100;
    tw.Run(0.45f);
    EXPECT_EQ(chance->sprite, "ui/btn_green.svg");
    ASSERT_TRUE(tw.Click("CallUpgrade.2"));
    EXPECT_EQ(silver.Chance, 100);
    tw.Run(0.25f);
    EXPECT_EQ(chance->sprite, "ui/btn_max.svg");
    G::Coins = 0;
    tw.Run(0.45f);
    EXPECT_EQ(chance->sprite, "ui/btn_max.svg");
    Image* silverWorth = ImageOf("CallUpgrade.1");
    // A free upgrade with a balance of 0 is still affordable, since equal is enough. Silver's
    // chance is at 100 here, and its worth button must not take the max picture from that.
    silver.UpgradeWorth = 0;
    tw.Run(0.45f);
    EXPECT_EQ(silverWorth->sprite, "ui/btn_green.svg");
}

// ------------------------------------------------------------------ long press

class LongPress : public ShopGame {
protected:
    LongClickButton* button = nullptr;
    Image* fill = nullptr;
    GameObject* obj = nullptr;
    int fired = 0, clicks = 0;

    void SetUp() override {
        tw.StartGame();
        tw.Frames(2);
        obj = w().CreateUIObject("HoldMe", w().Find("MainCanvas"), ui::At(540, 900, 400, 200));
        fill = obj->AddComponent<Image>();
        fill->sprite = "ui/bar.svg";
        fill->fillAmount = 0;
        button = obj->AddComponent<LongClickButton>();
        button->requiredHoldTime = 2;
        button->fillImage = fill;
        // The long press and the ordinary click have separate callback lists. Counting both shows
        // that a release still counts as a click whether or not the hold completed.
        button->onLongClick.emplace_back([this] { ++fired; });
        button->onClick.emplace_back([this] { ++clicks; });
        // Binds the sound operation as a second click callback. It stays silent while the button
        // is interactable and plays the refusing sound when it is not.
        button->onClick.emplace_back([this] { button->MakeCorrectSound(); });
        tw.Frames(1);
    }
    // The controller's effects source, which plays the rising sound of a hold. It tells whether
    // that sound is still running, which a count of started clips cannot.
    AudioSource* Effects() { return G::Controller()->Sounds.get(); }
};

// Letting go early must undo the hold completely: the fill returns to zero, the rising sound is
// cut and the long-press callback stays silent. The fill is the share of the hold time, so 1.5 s
// of 2 s gives 0.75.
TEST_F(LongPress, LongPressShortHoldOnlyFills) {
    w().PressObject(obj);
    tw.Run(1.5f);
    EXPECT_NEAR(fill->fillAmount, 0.75f, 0.01f);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(Played("rise.wav"), 1u);
    ASSERT_TRUE(Effects()->IsPlaying());
    w().ReleaseObject(obj, true);
    EXPECT_EQ(fill->fillAmount, 0.0f);
    EXPECT_FALSE(Effects()->IsPlaying()) << "the unfinished rise stops";
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Played("cantbuy.wav"), 0u);
}

TEST_F(LongPress, LongPressFiresOnceWhenTheHoldPassesTheTime) {
    w().PressObject(obj);
    float held = 0;
    const float dt = 1.0f / 60;
    // Advances frame by frame to find the exact moment of firing, and gives up at 3 s so that a
    // button that never fires ends in a failure and not in an endless loop.
    while (fired == 0 && held < 3) {
        tw.Frames(1, dt);
        held += dt;
    }
    EXPECT_EQ(fired, 1);
    // The small margins absorb the rounding error of adding 1/60 as a float more than a hundred
    // times.
    EXPECT_GT(held, 2.0f - 1e-4f);
    EXPECT_LT(held, 2.0f + dt + 1e-4f) << "in the first frame past 2 s";
    EXPECT_EQ(fill->fillAmount, 0.0f);
    tw.Run(1.0f);  // keeping the finger down does not repeat
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(fill->fillAmount, 0.0f);
    w().ReleaseObject(obj, true);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(clicks, 1);
}

// A disabled button ignores the hold but still answers the press with the refusing sound.
// Disabling it during a hold pauses the timer and does not reset it.
TEST_F(LongPress, LongPressNotInteractable) {
    button->Interactable = false;
    w().PressObject(obj);
    tw.Run(2.5f);
    EXPECT_EQ(fill->fillAmount, 0.0f);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(Played("rise.wav"), 0u);
    w().ReleaseObject(obj, true);
    EXPECT_EQ(Played("cantbuy.wav"), 1u) << "the bound press operation refuses";

    // Switched off mid-hold the timer stops, switched on it goes on.
    button->Interactable = true;
    w().PressObject(obj);
    tw.Run(1.0f);
    // About 1 s has been held. The timer must keep this value while the button is off and then
    // continue from it to about 1.5 s, which is still short of the 2 s, so nothing fires.
    const float t = button->pointerDownTimer;
    button->Interactable = false;
    tw.Run(1.0f);
    EXPECT_FLOAT_EQ(button->pointerDownTimer, t);
    button->Interactable = true;
    tw.Run(0.5f);
    EXPECT_NEAR(button->pointerDownTimer, t + 0.5f, 0.02f);
    EXPECT_EQ(fired, 0);
}

// ------------------------------------------------------------------ prestige

class PrestigeGame : public ShopGame {
protected:
    // A map sorts by name and loses the asset order, which decides which kinds a prestige scales.
    // The separate list of names keeps that order.
    std::map<std::string, nlohmann::json> asset;
    std::vector<std::string> order;
    void SetUp() override {
        for (auto& c : AssetKinds()) {
            asset[c["Name"]] = c;
            order.push_back(c["Name"]);
        }
        ASSERT_GE(order.size(), 26u);
    }
    // Checks every kind against the asset, with the first `scaled` kinds' BaseWorth grown.
    void ExpectCatalogue(size_t scaled, int whole, int hundredths) {
        // A failed ASSERT in a helper leaves only the helper, not the test that called it. It
        // stops here so that the loop does not look up kinds in a catalogue of the wrong size.
        ASSERT_EQ(CoinsManager::AllCoins->size(), order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            const auto& a = asset[order[i]];
            CoinBaseRuntime& e = Kind(order[i]);
            BigInteger base = Big(a["BaseWorth"].get<std::string>());
            // Bronze, the first kind, scales from 2 and not from its asset value. With 2.75 that
            // gives 5 and with 4.15 it gives 8.
            if (i == 0) base = 2;
            // The factor applies to the asset value, not to the result of an earlier prestige.
            // Silver goes from 10 to 27 at the first step and to 41 at the second; compounding
            // would have given 112.
            if (i < scaled) base = ShopManager::BigIntegerMultiplikator(base, whole, hundredths);
            EXPECT_EQ(e.BaseWorth, base) << order[i];
            EXPECT_EQ(bigint::ToText(e.Worth), a["Worth"].get<std::string>()) << order[i];
            EXPECT_EQ(e.Chance, a["Chance"].get<int>()) << order[i];
            EXPECT_EQ(bigint::ToText(e.UpgradeWorth), a["UpgradeWorth"].get<std::string>()) << order[i];
            EXPECT_EQ(bigint::ToText(e.UpgradeChance), a["UpgradeChance"].get<std::string>()) << order[i];
        }
    }
    // Returns null when the panel does not exist or is hidden at the current level.
    PrestigeButtonEnable* Enabler(int panel) {
        GameObject* o = w().Find("CallPrestige." + std::to_string(panel));
        return o ? o->GetComponent<PrestigeButtonEnable>() : nullptr;
    }
};

// The goal is guarded twice: the enabler keeps the button from firing, and CallPrestige checks
// again when called directly. A prestige wipes the run, so neither guard should be dropped on the
// strength of the other.
TEST_F(PrestigeGame, PrestigeNeedsItsKindsChance) {
    StartAtLevel(0);
    ShopManager* shop = OpenShop();
    auto* enable = Enabler(0);
    ASSERT_TRUE(enable);
    EXPECT_EQ(enable->Coin, "Galaxy");
    EXPECT_EQ(enable->ChanceRequiered, 2);
    LongClickButton* hold = enable->MeButton.get();
    EXPECT_FALSE(hold->Interactable);
    EXPECT_EQ(enable->MeImage->sprite, "ui/prestige_red.svg");

    // Held too short of the goal: nothing fires, and the press says no.
    w().PressObject(enable->gameObject());
    // Longer than the 2 s a usable button needs, so it is the disabled state that stops the
    // prestige and not a short hold.
    tw.Run(2.5f);
    w().ReleaseObject(enable->gameObject(), true);
    EXPECT_EQ(PrestigeManager::CurrentLevel, 0);
    EXPECT_EQ(Played("cantbuy.wav"), 1u);

    // Asked directly below the goal: only the settings are saved.
    G::Coins = 777;
    shop->CallPrestige(0);
    // The call below the goal still saves the settings, so the stored balance becomes 777 although
    // the level stays.
    EXPECT_EQ(Stored("Coins"), "777");
    EXPECT_EQ(PrestigeManager::CurrentLevel, 0);
    tw.Frames(2);
    EXPECT_EQ(w().ActiveSceneName(), "Shop");

    // Any other panel number does nothing at all, not even a save.
    G::Coins = 778;
    shop->CallPrestige(2);
    shop->CallPrestige(-1);
    EXPECT_EQ(Stored("Coins"), "777");
    EXPECT_EQ(PrestigeManager::CurrentLevel, 0);

    Kind("Galaxy").Chance = 2;
    // Gives the enabler time for its next check. It follows the chance in both directions, so a
    // kind that falls below the goal locks the button again.
    tw.Run(0.12f);
    EXPECT_EQ(enable->MeImage->sprite, "ui/prestige_green.svg");
    EXPECT_TRUE(hold->Interactable);
    Kind("Galaxy").Chance = 0;
    tw.Run(0.12f);
    EXPECT_EQ(enable->MeImage->sprite, "ui/prestige_red.svg");
    EXPECT_FALSE(hold->Interactable);
}

TEST_F(PrestigeGame, ThePrestigeButtonFiresAfterATwoSecondHold) {
    StartAtLevel(0);
    ASSERT_TRUE(OpenShop());
    Kind("Galaxy").Chance = 2;
    tw.Run(0.12f);
    auto* enable = Enabler(0);
    ASSERT_TRUE(enable);
    ASSERT_TRUE(enable->MeButton->Interactable);
    w().PressObject(enable->gameObject());
    tw.Run(1.9f);
    EXPECT_EQ(PrestigeManager::CurrentLevel, 0) << "1.9 s is not yet long enough";
    tw.Run(0.2f);
    EXPECT_EQ(PrestigeManager::CurrentLevel, 1);
}

// Follows a whole career: a run with progress, the first prestige, a restart, the second prestige
// and the shop at the last level. It checks what is reset, what is deleted and what survives.
TEST_F(PrestigeGame, PrestigeTwiceThroughTheLongPressButtons) {
    StartAtLevel(0);
    OpenShop();
    // A run with progress everywhere.
    G::Coins = Big("123456789012345678901234567890");
    G::CoinsPerClick = 9;
    G::WingCoinChance = 40;
    G::UpgradeWingCoinChance = 999;
    G::CoinsAmmount = 2;
    G::CoinsInQ = 55;
    G::MusicOn = false;
    Kind("Bronze").Worth = 500;
    Kind("Galaxy").Chance = 2;
    tw.settings().SetString("SomeoneElsesKey", "x");
    tw.settings().SetInt("HoursForCollection", 8);
    ASSERT_TRUE(SavingMiniGames::SavedMiniGames({"MiniGame1", "MiniGame3"}));
    // Confirms that the mini-game file is there, otherwise its absence after the prestige would
    // prove nothing.
    ASSERT_TRUE(fs::exists(SavingMiniGames::FilePath()));
    GameObject* wing = w().CreateObject("Wing");
    wing->tag = "WC";
    GameObject* cloud = w().CreateObject("Cloud");
    cloud->tag = "CLOUD";
    // Objects marked this way survive a scene change, so if they are gone afterwards the prestige
    // itself must have removed them.
    w().DontDestroyOnLoad(wing);
    w().DontDestroyOnLoad(cloud);
    // These references turn false once their object is destroyed, so they can be tested afterwards
    // where plain pointers could not.
    Ref<GameObject> wingRef = wing, cloudRef = cloud;
    tw.Run(0.12f);

    GameObject* button = w().Find("CallPrestige.0");
    ASSERT_TRUE(button);
    w().PressObject(button);
    // Runs one frame at a time to stop right after the prestige. Running on would let the main
    // scene load and write keys, and the checks of the bare settings would no longer show what the
    // prestige left.
    for (int i = 0; i < 200 && PrestigeManager::CurrentLevel == 0; ++i) tw.Frames(1);
    ASSERT_EQ(PrestigeManager::CurrentLevel, 1);
    // Straight after the prestige, before the main scene adds its own keys.
    EXPECT_FALSE(tw.settings().HasKey("SomeoneElsesKey"));
    EXPECT_EQ(Stored("Coins"), "0");
    EXPECT_EQ(Stored("CoinsPerClick"), "1");
    EXPECT_EQ(Stored("UpgradeCPCPrice"), "50000");
    EXPECT_EQ(Stored("WingCoinChance"), "0");
    EXPECT_EQ(Stored("UpgradeWingCoinChance"), "10000");
    EXPECT_EQ(Stored("MusicOn"), "True");
    EXPECT_EQ(Stored("CoinsAmmount"), "1");
    EXPECT_EQ(tw.settings().GetInt("HoursForCollection", -1), 4);
    EXPECT_EQ(tw.settings().GetInt("CurrentLevel", -1), 1);
    EXPECT_EQ(G::CoinsInQ, 0);
    EXPECT_EQ(G::Coins, 0);
    EXPECT_FALSE(fs::exists(SavingMiniGames::FilePath()));
    EXPECT_TRUE(fs::exists(SavingCoinsData::FilePath()));
    // The first step scales the 16 kinds from Bronze to Ancient by 2.75. All later kinds keep
    // their asset values.
    ExpectCatalogue(16, 2, 75);
    EXPECT_EQ(Kind("Bronze").BaseWorth, 5);
    EXPECT_EQ(Kind("Silver").BaseWorth, 27);
    tw.Frames(2);
    EXPECT_FALSE(wingRef) << "winged coins vanish";
    EXPECT_FALSE(cloudRef) << "clouds vanish";
    EXPECT_EQ(w().ActiveSceneName(), "GamePlay");
    // The simulated finger is still down and its button went with the shop scene. Lifting it
    // without a target clears the press before the next part.
    w().ReleaseObject(nullptr, false);

    // The scaled catalogue is what a restart finds.
    tw.Restart();
    tw.StartGame();
    tw.Frames(2);
    EXPECT_EQ(PrestigeManager::CurrentLevel, 1);
    EXPECT_EQ(Kind("Silver").BaseWorth, 27);

    // The second step, from the cave.
    OpenShop();
    EXPECT_EQ(w().Find("CallPrestige.0"), nullptr);
    auto* enable = Enabler(1);
    ASSERT_TRUE(enable);
    EXPECT_EQ(enable->Coin, "Lapis");
    EXPECT_EQ(enable->ChanceRequiered, 4);
    // Half of the 4 % needed, to show that this panel has its own goal and does not reuse the 2 %
    // of the first one.
    Kind("Lapis").Chance = 2;
    tw.Run(0.12f);
    EXPECT_FALSE(enable->MeButton->Interactable);
    Kind("Lapis").Chance = 4;
    tw.Run(0.12f);
    EXPECT_TRUE(enable->MeButton->Interactable);
    w().PressObject(enable->gameObject());
    for (int i = 0; i < 200 && PrestigeManager::CurrentLevel == 1; ++i) tw.Frames(1);
    ASSERT_EQ(PrestigeManager::CurrentLevel, 2);
    // The second step scales 21 kinds, now including the five that appeared with level 1, by 4.15
    // of their asset values.
    ExpectCatalogue(21, 4, 15);
    EXPECT_EQ(Kind("Bronze").BaseWorth, 8);
    EXPECT_EQ(Kind("Silver").BaseWorth, 41);
    tw.Frames(2);
    EXPECT_EQ(w().ActiveSceneName(), "GamePlay");
    GameObject* holder = w().FindWithTag("BGS");
    ASSERT_TRUE(holder);
    // The holder's children stand in level order, so child 2 is the backdrop of level 2.
    EXPECT_TRUE(holder->Child(2)->ActiveSelf());
    EXPECT_FALSE(holder->Child(0)->ActiveSelf());
    EXPECT_FALSE(holder->Child(1)->ActiveSelf());

    // Level 2 is the last: no prestige panel in the shop.
    OpenShop();
    EXPECT_EQ(w().Find("CallPrestige.0"), nullptr);
    EXPECT_EQ(w().Find("CallPrestige.1"), nullptr);
}

TEST_F(PrestigeGame, PrestigeInfoWindowUsesTheLevelsFrame) {
    StartAtLevel(1);
    ShopManager* shop = OpenShop();
    ASSERT_TRUE(shop);
    ASSERT_EQ(shop->InfoMenuContents.size(), 2u);
    EXPECT_FALSE(shop->InfoMenu->ActiveSelf());
    ASSERT_TRUE(tw.Click("OpenInfoForPrestige.1"));
    EXPECT_TRUE(shop->InfoMenu->ActiveSelf());
    EXPECT_FALSE(shop->InfoMenuContents[0]->ActiveSelf());
    EXPECT_TRUE(shop->InfoMenuContents[1]->ActiveSelf());
    EXPECT_EQ(shop->InfoMenuFrame->GetComponent<Image>()->sprite, "ui/info_frame1.svg");
    EXPECT_EQ(Played("tap.wav"), 1u);
    // Called directly because the button for page 0 belongs to the level 0 panel, which is hidden
    // here. It comes after the count of the tap sound, so that count covers the click alone.
    shop->OpenInfoForPrestige(0);  // pages swap: only one shows
    EXPECT_TRUE(shop->InfoMenuContents[0]->ActiveSelf());
    EXPECT_FALSE(shop->InfoMenuContents[1]->ActiveSelf());
    ASSERT_TRUE(tw.Click("CloseInfoPrestige"));
    EXPECT_FALSE(shop->InfoMenu->ActiveSelf());
    EXPECT_EQ(Played("back.wav"), 1u);
}

// ------------------------------------------------------------------ level themes

class ThemeGame : public ShopGame {};

// Starts a game at each level and checks that camera colour, backdrop, block, topper and the four
// menu buttons all belong to the same theme.
TEST_F(ThemeGame, ThemeFollowsTheLevel) {
    struct Case {
        int level;
        const char* theme;
        uint32_t colour;
    } cases[] = {{0, "plains", 0x7ec8f0}, {1, "cave", 0x2b2540}, {2, "desert", 0xf39c4a}};
    for (const Case& c : cases) {
        TestWorld local;
        local.settings().SetInt("CurrentLevel", c.level);
        local.StartGame();
        local.Frames(1);
        World& lw = local.world();
        const std::string t = c.theme;
        Color cam = lw.FindWithTag("MainCamera")->GetComponent<Camera>()->backgroundColor;
        Color want = Color::Hex(c.colour);
        // Colours are stored as fractions, so they are compared with a tolerance smaller than one
        // step of an 8-bit channel, which is about 0.004.
        EXPECT_NEAR(cam.r, want.r, 1e-3) << t;
        EXPECT_NEAR(cam.g, want.g, 1e-3) << t;
        EXPECT_NEAR(cam.b, want.b, 1e-3) << t;
        GameObject* holder = lw.FindWithTag("BGS");
        ASSERT_TRUE(holder);
        ASSERT_EQ(holder->Children().size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(holder->Child(size_t(i))->ActiveSelf(), i == c.level) << t << " set " << i;
        EXPECT_EQ(holder->Child(size_t(c.level))->GetComponent<SpriteRenderer>()->sprite, "bg/" + t + ".svg");
        EXPECT_EQ(lw.Find("Block")->GetComponent<SpriteRenderer>()->sprite, "block/" + t + ".svg");
        EXPECT_EQ(lw.Find("Topper")->GetComponent<Image>()->sprite, "topper/" + t + ".svg");
        const std::pair<const char*, const char*> buttons[] = {{"SetSettingsMenu.true", "settings"},
                                                               {"SetBoosterMenu.true", "booster"},
                                                               {"GotoIdle", "idle"},
                                                               {"GotoShop", "shop"}};
        for (auto& [name, pic] : buttons)
            EXPECT_EQ(lw.Find(name)->GetComponent<SpriteRenderer>()->sprite, "buttons/" + t + "/" + pic + ".svg")
                << t << " " << name;
    }
}

// A level outside 0 to 2 matches no theme. All backdrops are then hidden, but the block, topper,
// button and camera keep the look set last.
TEST_F(ThemeGame, ThemeOutsideTheLevelsHidesTheBackdropsOnly) {
    StartAtLevel(1);
    auto* bg = G::Controller()->GetComponent<BackGroundManager>();
    ASSERT_TRUE(bg);
    GameObject* holder = w().FindWithTag("BGS");
    // Shows all three sets first, so the call has to hide two of them and cannot pass by leaving
    // things as they were.
    for (GameObject* set : holder->Children()) set->SetActive(true);
    bg->SetBackGround();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(holder->Child(size_t(i))->ActiveSelf(), i == 1) << "only one set shows";

    // Copies of the cave look, taken before the level is changed, to compare with after the calls
    // that match no theme.
    const std::string block = bg->Tapvault->sprite, topper = bg->TopperObj->sprite, shop = bg->ButtonShop->sprite;
    const Color cam = bg->MainCam->backgroundColor;
    for (int level : {3, -1}) {
        PrestigeManager::CurrentLevel = level;
        bg->SetBackGround();
        for (GameObject* set : holder->Children()) EXPECT_FALSE(set->ActiveSelf()) << level;
        EXPECT_EQ(bg->Tapvault->sprite, block);
        EXPECT_EQ(bg->TopperObj->sprite, topper);
        EXPECT_EQ(bg->ButtonShop->sprite, shop);
        EXPECT_EQ(bg->MainCam->backgroundColor.r, cam.r);
        EXPECT_EQ(bg->MainCam->backgroundColor.b, cam.b);
    }
}

// The backdrop holder outlives the scene change. Coming back to the main scene must therefore end
// with the first holder and not with a second one beside it, or the backdrops would pile up with
// each visit to the shop.
TEST_F(ThemeGame, ThemeKeepsTheFirstBackgroundHolder) {
    StartAtLevel(0);
    GameObject* first = w().FindWithTag("BGS");
    ASSERT_TRUE(first);
    // Serial and position together identify the object. A new holder in its place would differ in
    // the serial, and one that was rebuilt would have lost the shifted position.
    const uint64_t serial = first->Serial();
    first->localPosition.x = 0.25f;  // some state of its own
    OpenShop();
    EXPECT_EQ(w().FindWithTag("BGS"), first) << "the holder lives on in the shop";
    ASSERT_TRUE(tw.Click("LeaveShop"));
    tw.Frames(3);
    std::vector<GameObject*> holders;  // shown or hidden: the copy must be gone, not just hidden
    // Walks the full object list because a search by tag returns a single object and could hide a
    // duplicate. Objects already marked as destroyed may still be listed and are left out.
    for (auto& o : w().Objects())
        if (o->tag == "BGS" && !o->Destroyed()) holders.push_back(o.get());
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0]->Serial(), serial);
    EXPECT_EQ(holders[0]->localPosition.x, 0.25f);
    EXPECT_TRUE(holders[0]->Child(0)->ActiveSelf());
}

// ------------------------------------------------------------------ end to end, through the binary

class ShopDriver : public ::testing::Test {
protected:
    TestWorld tw{false};  // only for its temporary folder
    std::string Dir() { return tw.dataDir() + "/data"; }
    // Writes the balance before the program starts, and the local store is gone again by the time
    // it runs. Other keys in the file are left alone, so a second call refills the purse between
    // two runs and keeps the level reached.
    void Seed(const std::string& coins) {
        fs::create_directories(Dir());
        SettingsStore s;
        ASSERT_TRUE(s.Open(Dir() + "/settings.sqlite3"));
        s.SetString("Coins", coins);
        ASSERT_TRUE(s.Commit());
    }
    // A dump is one line that begins with a brace, so other output of the program is skipped.
    static std::vector<nlohmann::json> Dumps(const std::string& out) {
        std::vector<nlohmann::json> v;
        std::istringstream ss(out);
        for (std::string line; std::getline(ss, line);)
            if (!line.empty() && line[0] == '{') v.push_back(nlohmann::json::parse(line));
        return v;
    }
    // Returns a reference into the given dump, so the dump must outlive it. A missing kind throws
    // and fails the test.
    static const nlohmann::json& KindIn(const nlohmann::json& j, const std::string& name) {
        for (auto& c : j["AllCoins"])
            if (c["Name"] == name) return c;
        throw std::runtime_error("no kind " + name);
    }
    // Shots go beside the build when screenshots are available; a build without them says so.
    std::string Shot(const std::string& name) {
        fs::path dir = fs::path(TAPVAULT_BINARY).parent_path() / "shots";
        fs::create_directories(dir);
        return (dir / name).string();
    }
    // Finds out by trying: the program is asked for one picture and a failing exit code means that
    // it cannot take any. The trial has a data folder of its own, so it does not touch the seeded
    // balance.
    bool ShotsAvailable() {
        auto r = RunDriver(tw.dataDir() + "/probe", "screenshot " + Shot("probe.png") + "\n");
        return r.exitCode == 0;
    }
};

// Buys in the shop, then taps in the main scene, and checks that the new worths and the second
// coin per tap reach the balance.
TEST_F(ShopDriver, ShopPurchasesShowInTheNextTaps) {
    Seed("1000000");
    const bool shots = ShotsAvailable();
    std::string script =
        "frames 3\n"
        "click GotoShop\n"
        "frames 2\n"
        "click CallUpgrade.0\nclick CallUpgrade.0\nclick CallUpgrade.0\n"
        "click CallUpgrade.1\n"
        "click CallUpgrade.2\nclick CallUpgrade.2\n"
        "click BuyCPC\n"
        "wait 0.3\n";
    if (shots) script += "screenshot " + Shot("shop_level0.png") + "\n";
    script +=
        "dump\n"
        "click LeaveShop\n"
        "frames 2\n"
        "dump\n"
        "tap\nwait 4\ntap\nwait 4\ntap\nwait 4\n"
        "dump\n";
    // A fixed seed makes the random choice of coins repeatable from run to run.
    auto r = RunDriver(Dir(), script, "--seed 11");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto d = Dumps(r.out);
    ASSERT_EQ(d.size(), 4u);  // ours, and the driver's own at the end
    const auto& inShop = d[0];
    EXPECT_EQ(inShop["scene"], "Shop");
    // Prices as the asset ships them, each raised by 75 % per purchase.
    const ShippedCoin bronze = ShippedCoinKind("Bronze"), silver = ShippedCoinKind("Silver");
    // The literal results further down, 4 and 20 for the worths, hold only for these shipped
    // values. If the asset changes, the test stops here with a clear reason.
    ASSERT_EQ(bronze.worth, 1);
    ASSERT_EQ(bronze.baseWorth, 1);
    ASSERT_EQ(silver.worth, 10);
    ASSERT_EQ(silver.baseWorth, 10);
    BigInteger bronzePrice = bronze.upgradeWorth, spent = 0;
    // The comma keeps the order that matters: the current price is added to the sum first and
    // raised afterwards.
    for (int i = 0; i < 3; ++i) spent += bronzePrice, bronzePrice = RaisedPrice(bronzePrice, 75);
    const BigInteger silverChance2 = RaisedPrice(silver.upgradeChance, 75);
    // One worth and two chance purchases for Silver, then 50000, the starting price of the
    // coins-per-tap upgrade.
    spent += silver.upgradeWorth + silver.upgradeChance + silverChance2 + 50000;
    EXPECT_EQ(KindIn(inShop, "Bronze")["Worth"], "4");
    EXPECT_EQ(KindIn(inShop, "Bronze")["UpgradeWorth"], bigint::ToText(bronzePrice));
    EXPECT_EQ(KindIn(inShop, "Silver")["Worth"], "20");
    EXPECT_EQ(KindIn(inShop, "Silver")["Chance"], 4);
    EXPECT_EQ(KindIn(inShop, "Silver")["UpgradeChance"], bigint::ToText(RaisedPrice(silverChance2, 75)));
    EXPECT_EQ(KindIn(inShop, "Silver")["UpgradeWorth"], bigint::ToText(RaisedPrice(silver.upgradeWorth, 75)));
    EXPECT_EQ(inShop["CoinsPerClick"], "2");
    EXPECT_EQ(inShop["Coins"], bigint::ToText(1000000 - spent));

    const auto& back = d[1];
    EXPECT_EQ(back["scene"], "GamePlay");
    EXPECT_EQ(back["Coins"], bigint::ToText(1000000 - spent)) << "nothing credited yet";
    // Three taps of two coins each, every coin a Bronze (4) or a Silver (20) at the new worths.
    const long before = std::stol(back["Coins"].get<std::string>());
    const long after = std::stol(d[2]["Coins"].get<std::string>());
    const long credited = after - before;
    EXPECT_GE(credited, 6 * 4);
    EXPECT_LE(credited, 6 * 20);
    // Six Bronze coins give 24, and each Silver in place of a Bronze adds 20 - 4 = 16. Whatever
    // the draw, the credit must be 24 plus a multiple of 16, which an unapplied upgrade would
    // break.
    EXPECT_EQ((credited - 6 * 4) % 16, 0) << credited;
    // The waits of 4 s after each tap are there for this: a coin still in flight has not been
    // credited, and the sum would fall short.
    EXPECT_EQ(d[2]["live"]["coins"], 0) << "every coin has landed";
    if (!shots) GTEST_LOG_(INFO) << "screenshots are not available in this build";
}

// Plays both prestiges in two separate runs of the program, so the second run also proves that the
// level and the scaled catalogue were saved by the first.
TEST_F(ShopDriver, PrestigeTwiceEndsInTheDesert) {
    Seed("1000000000000000000000000000000000");
    const bool shots = ShotsAvailable();
    // Gives an empty string when pictures are unavailable, so the rest of the script stays the
    // same with or without them.
    auto shot = [&](const std::string& name) { return shots ? "screenshot " + Shot(name) + "\n" : std::string(); };
    // From the plains: Galaxy to 2 %, then hold the prestige button.
    std::string first = "frames 3\n" + shot("main_level0.png") +
                        "click GotoShop\nframes 2\n"
                        "click CallUpgrade.22\n"
                        "wait 0.3\n" +
                        shot("shop_level0.png") +
                        "dump\n"
                        "press CallPrestige.0\nwait 2.3\nframes 3\n" +
                        shot("main_level1.png") + "dump\n";
    // Code 22 in the script is Galaxy's chance. One purchase gives the 2 % that the first panel
    // asks for, and the hold of 2.3 s covers the 2 s needed.
    auto r = RunDriver(Dir(), first, "--seed 3");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto d = Dumps(r.out);
    ASSERT_EQ(d.size(), 3u);  // ours, and the driver's own at the end
    EXPECT_EQ(KindIn(d[0], "Galaxy")["Chance"], 2);
    EXPECT_EQ(d[1]["CurrentLevel"], 1);
    EXPECT_EQ(d[1]["scene"], "GamePlay");
    EXPECT_EQ(d[1]["Coins"], "0");
    EXPECT_EQ(d[1]["Theme"]["background"], "BackGround.cave");
    EXPECT_EQ(d[1]["Theme"]["cameraColor"], "#2b2540");
    EXPECT_EQ(KindIn(d[1], "Bronze")["BaseWorth"], "5");
    EXPECT_EQ(KindIn(d[1], "Silver")["BaseWorth"], "27");

    // A new balance for the cave run, then Lapis to 4 % and the second prestige.
    Seed("1000000000000000000000000000000000");
    std::string second =
        "frames 3\nclick GotoShop\nframes 2\n"
        "click CallUpgrade.34\nclick CallUpgrade.34\n"
        "wait 0.3\n" +
        shot("shop_level1.png") + "click OpenInfoForPrestige.1\n" + shot("shop_info_level1.png") +
        "click CloseInfoPrestige\n"
        "press CallPrestige.1\nwait 2.3\nframes 3\n" +
        shot("main_level2.png") + "dump\nclick GotoShop\nframes 2\n" + shot("shop_level2.png") + "dump\n";
    // Code 34 is the chance of Lapis, bought twice to reach the 4 % goal of the second panel.
    r = RunDriver(Dir(), second, "--seed 4");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    d = Dumps(r.out);
    ASSERT_EQ(d.size(), 3u);  // ours, and the driver's own at the end
    EXPECT_EQ(d[0]["CurrentLevel"], 2);
    EXPECT_EQ(d[0]["scene"], "GamePlay");
    EXPECT_EQ(d[0]["Theme"]["background"], "BackGround.desert");
    EXPECT_EQ(d[0]["Theme"]["cameraColor"], "#f39c4a");
    EXPECT_EQ(d[0]["Theme"]["block"], "block/desert.svg");
    EXPECT_EQ(d[0]["Theme"]["shopButton"], "buttons/desert/shop.svg");
    EXPECT_EQ(KindIn(d[0], "Bronze")["BaseWorth"], "8");
    EXPECT_EQ(KindIn(d[0], "Silver")["BaseWorth"], "41");
    EXPECT_EQ(KindIn(d[0], "Lapis")["Chance"], 0) << "the catalogue starts afresh";
    EXPECT_EQ(d[1]["scene"], "Shop");
    EXPECT_EQ(d[1]["CurrentLevel"], 2);
    if (!shots) GTEST_LOG_(INFO) << "screenshots are not available in this build";
}

}  // namespace

// Sends real pointer events through the input queue instead of pressing the object directly, so
// the scroll list gets its chance to take the movement as a drag. The hold must still complete.
TEST_F(PrestigeGame, AHoldSurvivesAFingerDriftingInsideTheList) {
    StartAtLevel(0);
    ShopManager* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    Kind("Galaxy").Chance = 2;
    tw.Run(0.3f);                                   // the button notices and becomes usable
    shop->scrollRect->normalizedPosition = {0, 0};  // bring the prestige panel (at the foot) into view
    GameObject* button = w().Find("CallPrestige.0");
    ASSERT_NE(button, nullptr);
    float cx, cy, bw, bh;
    // Asked for after scrolling, since the button's place depends on the scroll position. The
    // centre is used as the press point.
    w().UIRectOf(button, cx, cy, bw, bh);
    w().QueueInput({InputEvent::Kind::PointerDown, {cx, cy}});
    tw.Frames(2);
    w().QueueInput({InputEvent::Kind::PointerMove, {cx, cy + 40}});  // more than a drag's threshold
    // With the two frames before the move, the finger is down for more than the 2 s needed, and
    // the drift happens early in that time.
    tw.Run(2.3f);
    w().QueueInput({InputEvent::Kind::PointerUp, {cx, cy + 40}});
    tw.Frames(3);
    EXPECT_EQ(PrestigeManager::CurrentLevel, 1);
}
