// The main screen's feedback: the floating amounts (summed per quarter second), the
// affordable badges, the booster chips, the first tap hint, Best Coin's effect text
// and the shake of a refused purchase.
#include <gtest/gtest.h>

#include <algorithm>

#include "TestWorld.h"
#include "engine/UI.h"
#include "game/boosters/BestCoinEffectText.h"
#include "game/boosters/BoosterManager.h"
#include "game/coins/CoinsManager.h"
#include "game/core/ButtonShake.h"
#include "game/core/GainFloats.h"
#include "game/core/GameManager.h"
#include "game/shop/MainScreenCues.h"
#include "game/shop/PrestigeManager.h"

using G = GameManager;

namespace {

// A name that is not in the world counts as inactive, so a false result does not prove that the
// object exists. Where that matters, a test also expects true for the same name at some point.
bool ActiveObject(World& w, const std::string& name) {
    GameObject* o = w.Find(name);
    return o && o->ActiveInHierarchy();
}

// Null if no object carries the tag or the tagged object lacks the component, so callers assert on
// the result before using it.
GainFloats* Floats(World& w) {
    GameObject* layer = w.FindWithTag(GainFloats::kTag);
    return layer ? layer->GetComponent<GainFloats>() : nullptr;
}

// Compares whole strings: "+3" is not found in a list that holds just "+45".
bool Has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

// ------------------------------------------------------------------ floating amounts

TEST(GainTally, SumsEachQuarterSecondAndKeepsWingedCoinsAndPurchasesApart) {
    struct Step {
        // `change` is the frame's whole balance change with the winged part included: 110 with 100
        // winged leaves 10 for the sum.
        int change, winged;
        float dt;
        bool purchase = false;
    };
    struct Case {
        const char* what;
        std::vector<Step> frames;
        int credited;
        std::vector<int> winged, spent;
    };
    // The steps are eighths and quarters of a second, which floats hold exactly, so two eighths
    // land right on the window's end. In the purchase case the second frame closes the window: 7
    // is credited, and the 50 is listed as a positive amount instead of being taken off the 7. In
    // the last case 4 fills its window alone, while the 9 has had just an eighth and is still held
    // back.
    const Case cases[] = {
        {"two eighths make one sum", {{10, 0, 0.125f}, {20, 0, 0.125f}}, 30, {}, {}},
        {"not yet a quarter second", {{10, 0, 0.125f}}, 0, {}, {}},
        {"a winged coin is left out of the sum", {{110, 100, 0.125f}, {5, 0, 0.125f}}, 15, {100}, {}},
        {"a purchase is its own amount", {{7, 0, 0.125f}, {-50, 0, 0.125f, true}}, 7, {}, {50}},
        {"a drop without a purchase (a prestige, a reset) shows nothing", {{-50, 0, 0.25f}}, 0, {}, {}},
        {"after the window the sum starts again", {{4, 0, 0.25f}, {9, 0, 0.125f}}, 4, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GainTally t;
        for (const Step& s : c.frames) t.Frame(s.change, s.winged, s.purchase, s.dt);
        // Taken once after the last frame, so a sum whose window closed earlier must have waited
        // until now.
        GainTally::Due d = t.Take();
        EXPECT_EQ(d.credited, c.credited);
        std::vector<BigInteger> winged(c.winged.begin(), c.winged.end()), spent(c.spent.begin(), c.spent.end());
        EXPECT_EQ(d.winged, winged);
        EXPECT_EQ(d.spent, spent);
        EXPECT_EQ(t.Take().credited, 0) << "an amount is shown once";
    }
}

TEST(GainFloats, MainScreenShowsOneSumPerQuarterSecondAndACaughtWingedCoinApart) {
    TestWorld tw;
    tw.StartGame();
    tw.Frames(2);
    GainFloats* floats = Floats(tw.world());
    ASSERT_NE(floats, nullptr);
    // Coins credited in small steps come out as one amount per quarter second (15 or 16
    // frames at 60 a second, as the frame times add up).
    for (int i = 0; i < 32; ++i) {
        // One credit per frame, so the layer sees 32 separate changes of 3. They last a little
        // over half a second, enough for two full windows of 15 * 3 = 45 or 16 * 3 = 48.
        G::Coins += 3;
        tw.Frames(1);
    }
    const std::vector<std::string> shown = floats->Showing();
    EXPECT_TRUE(Has(shown, "+45") || Has(shown, "+48")) << testing::PrintToString(shown);
    EXPECT_LE(shown.size(), 3u) << testing::PrintToString(shown);
    EXPECT_FALSE(Has(shown, "+3")) << "not one float per coin";

    G::Controller()->SpawnWingCoin();
    tw.Frames(1);
    GameObject* wing = tw.world().FindWithTag("WC");
    ASSERT_NE(wing, nullptr);
    const BigInteger before = G::Coins;
    tw.world().PressObject(wing);
    tw.Frames(1);
    // The payout is measured as the difference in balance, so the test need not know what a winged
    // coin is worth.
    const BigInteger paid = G::Coins - before;
    ASSERT_GT(paid, 0);
    EXPECT_TRUE(Has(floats->Showing(), "+" + G::MakeCommaStellen(bigint::ToText(paid))));

    // Long enough for the sums still pending from the loop to come out and fade too, so the checks
    // below start from an empty list.
    tw.Run(1.5f);
    EXPECT_TRUE(floats->Showing().empty()) << "the floats fade away";
    G::Coins -= 20;  // a drop that is no purchase
    tw.Frames(1);
    EXPECT_TRUE(floats->Showing().empty());
    G::Coins -= 20;  // what a purchase takes
    // The one difference from the drop above: the buy sound is what marks the fall in coins as a
    // purchase. It has to come before the frame runs, so that the frame sees the drop and the mark
    // together.
    G::Controller()->PlayAudioBuy();
    tw.Frames(1);
    EXPECT_TRUE(Has(floats->Showing(), "-20"));
    G::Coins += 5;
    // Longer than one window, so there is a float on screen for the menu to clear.
    tw.Run(0.3f);
    ASSERT_FALSE(floats->Showing().empty());
    ASSERT_TRUE(tw.Click("SetSettingsMenu.true"));
    tw.Frames(1);
    EXPECT_TRUE(floats->Showing().empty()) << "an opened menu clears the floats";
    G::Coins += 5;
    // Twice the window's length: with the menu closed, these 5 coins would have come out by now.
    tw.Run(0.5f);
    EXPECT_TRUE(floats->Showing().empty()) << "nothing floats over an open menu";
    ASSERT_TRUE(tw.Click("SetSettingsMenu.false"));
    // The layer is built once and survives a trip to the shop and back.
    G::Controller()->GotoShop();
    tw.Frames(2);
    G::Controller()->GotoGame();
    tw.Frames(2);
    EXPECT_EQ(tw.world().FindGameObjectsWithTag(GainFloats::kTag).size(), 1u);
}

// ------------------------------------------------------------------ first tap hint

TEST(TapHint, ShownUntilTheFirstTapAndNeverAgainOnThisMachine) {
    TestWorld tw;
    tw.StartGame();
    tw.Frames(2);
    EXPECT_TRUE(ActiveObject(tw.world(), "TapHint"));
    ASSERT_TRUE(tw.Click("Block"));
    tw.Run(0.2f);
    EXPECT_FALSE(ActiveObject(tw.world(), "TapHint"));

    // Neither a prestige nor a reset (both delete the game's keys) nor a restart brings it back.
    G::Coins = 0;
    PrestigeManager::PrestigeGameToNextLevel();
    tw.Frames(3);
    EXPECT_FALSE(ActiveObject(tw.world(), "TapHint"));
    G::Controller()->ResetAllGameData();
    tw.Frames(3);
    tw.Restart();
    tw.StartGame();
    tw.Frames(3);
    EXPECT_FALSE(ActiveObject(tw.world(), "TapHint"));
    // The mark is read from the device's store, not from the game's keys, which is why the reset
    // above leaves it alone. The default of 0 means that a 1 was really stored.
    EXPECT_EQ(tw.device().GetInt(MainScreenCues::kTapHintSeenKey, 0), 1);
}

// ------------------------------------------------------------------ affordable badges

TEST(AffordableBadge, ShopBadgeFollowsTheCheapestUsefulPurchase) {
    TestWorld tw;
    tw.StartGame();
    tw.Frames(2);
    ASSERT_TRUE(CoinsManager::AllCoins);
    // The cheapest useful purchase: tap upgrade, winged-coin chance, worth of a kind that
    // drops, chance of a kind not yet full.
    BigInteger cheapest = G::UpgradeCPCPrice;
    cheapest = std::min(cheapest, G::UpgradeWingCoinChance);
    for (const auto& e : *CoinsManager::AllCoins) {
        // A kind at 0 % adds just its chance price, one at 100 % just its worth price, and one in
        // between adds both.
        if (e->Chance > 0) cheapest = std::min(cheapest, e->UpgradeWorth);
        if (e->Chance < 100) cheapest = std::min(cheapest, e->UpgradeChance);
    }
    // Keeps the balance of one coin too few above zero, so the hidden badge is down to the price
    // and not to an empty purse.
    ASSERT_GT(cheapest, 1);
    G::Coins = cheapest - 1;
    tw.Run(0.2f);
    EXPECT_FALSE(ActiveObject(tw.world(), "ShopAffordable"));
    G::Coins = cheapest;
    tw.Run(0.2f);
    EXPECT_TRUE(ActiveObject(tw.world(), "ShopAffordable"));
    EXPECT_EQ(tw.world().Find("ShopAffordable")->GetComponent<SpriteRenderer>()->sprite, "ui/badge_affordable.svg");
}

TEST(AffordableBadge, IdleBadgeNeedsRoomForAMiniGameOrTheNextTube) {
    TestWorld tw;
    tw.StartGame();
    tw.Frames(2);
    struct Case {
        const char* what;
        int maxMiniGames, tubeType;
        long long coins, miniPrice, tubeOne, tubeTwo;
        bool shown;
    };
    // The tube type picks which tube price counts: with 899 coins and type 1 the price is 900 and
    // the badge stays hidden, though the second tube costs 50. With type 2 the same coins are
    // enough. The mini game cases price both tubes at 900, out of reach, so that a tube cannot
    // light the badge.
    const Case cases[] = {
        {"a mini game with room", 5, 1, 100, 100, 900, 900, true},
        {"one coin short", 5, 1, 99, 100, 900, 900, false},
        {"no room for a mini game", 0, 1, 100, 100, 900, 900, false},
        {"the next tube", 0, 1, 900, 100, 900, 50, true},
        {"a later tube does not count", 0, 1, 899, 100, 900, 50, false},
        {"the second tube once the first is owned", 0, 2, 899, 100, 900, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one world, so each round sets every value again and nothing carries over
        // from the case before.
        G::MaxMiniGames = c.maxMiniGames;
        G::Röhrentype = c.tubeType;
        G::Coins = c.coins;
        // All six mini games get the same price, so it does not matter which of them the badge
        // looks at.
        G::MiniGameOnePrice = G::MiniGameTwoPrice = G::MiniGameThreePrice = c.miniPrice;
        G::MiniGameFourPrice = G::MiniGameFivePrice = G::MiniGameSixPrice = c.miniPrice;
        G::TubeOnePrice = c.tubeOne;
        G::TubeTwoPrice = c.tubeTwo;
        tw.Run(0.2f);
        EXPECT_EQ(ActiveObject(tw.world(), "IdleAffordable"), c.shown);
    }
}

// ------------------------------------------------------------------ booster chips

TEST(BoosterChips, RunningBoostersCountDownAndGoAway) {
    TestWorld tw;
    tw.StartGame();
    tw.Frames(2);
    EXPECT_FALSE(ActiveObject(tw.world(), "BoosterChip0"));
    G::StartBC();  // Best Coin: ten seconds of effect
    BoosterManager::StartDoubleMoney();
    // The half second keeps the checks away from whole-second borders. The time left is rounded
    // up: 119.5 s reads 02:00 and 9.5 s reads 00:10, and five seconds later 114.5 s reads 01:55
    // and 4.5 s reads 00:05.
    tw.Run(0.5f);
    ASSERT_TRUE(ActiveObject(tw.world(), "BoosterChip0"));
    ASSERT_TRUE(ActiveObject(tw.world(), "BoosterChip1"));
    auto chipText = [&](int i) {
        return tw.world().Find("BoosterChip" + std::to_string(i))->GetComponentInChildren<Label>()->text;
    };
    // Double Coins has the first chip although Best Coin was started before it, so the chips do
    // not follow the order of starting.
    EXPECT_EQ(chipText(0), "x2 02:00");
    EXPECT_EQ(chipText(1), "Best 00:10");
    tw.Run(5.0f);
    EXPECT_EQ(chipText(0), "x2 01:55");
    EXPECT_EQ(chipText(1), "Best 00:05");
    tw.Run(5.0f);  // Best Coin's effect is over, Double Coins goes on
    EXPECT_EQ(chipText(0), "x2 01:50");
    EXPECT_FALSE(ActiveObject(tw.world(), "BoosterChip1"));
}

// ------------------------------------------------------------------ Best Coin's effect

TEST(BestCoinEffect, EffectIsToldApartFromTheCooldown) {
    struct Case {
        bool effect;
        float left;
        bool cooling;
        const char* text;
    };
    // Time left is rounded up, so 0.2 s still reads 1 s. The effect needs both its flag and time
    // left: 3 s without the flag, or the flag with 0 s, falls through to the cooldown, and without
    // a cooldown the text is empty.
    const Case cases[] = {
        {true, 10, true, "Working: 10 s"},
        {true, 0.2f, true, "Working: 1 s"},
        {false, 3, true, "Cooldown"},
        {true, 0, true, "Cooldown"},
        {false, 0, false, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(BestCoinEffectText::TextFor(c.effect, c.left, c.cooling), c.text) << c.left;

    TestWorld tw;
    tw.StartGame();
    tw.Frames(2);
    G::StartBC();
    BoosterManager::StartBestCoin();
    tw.Run(4.0f);
    ASSERT_TRUE(tw.Click("SetBoosterMenu.true"));
    GameObject* row = tw.world().Find("RowBestCoin");
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->GetComponent<BestCoinEffectText>(), nullptr);
    Label* effect = row->GetComponent<BestCoinEffectText>()->Text.get();
    ASSERT_NE(effect, nullptr);
    tw.Frames(1);
    // Four of the ten seconds and a frame or so are gone; the little under six that is left rounds
    // up to 6.
    EXPECT_EQ(effect->text, "Working: 6 s");
    tw.Run(7.0f);
    EXPECT_EQ(effect->text, "Cooldown") << "the bar's minute goes on after the ten seconds";
}

// ------------------------------------------------------------------ refusal shake

TEST(RefusalShake, ARefusedPurchaseShakesItsButtonAndPutsItBack) {
    // The offset is zero at both ends, so a shake starts and finishes with the button in its
    // place.
    EXPECT_EQ(ButtonShake::Offset(0), 0);
    EXPECT_EQ(ButtonShake::Offset(ButtonShake::kDuration), 0);
    EXPECT_GT(std::abs(ButtonShake::Offset(ButtonShake::kDuration / 16)), 1);

    TestWorld tw;
    tw.StartGame();
    tw.Frames(2);
    G::Controller()->GotoShop();
    tw.Frames(3);
    G::Coins = 0;
    GameObject* button = tw.world().Find("BuyCPC");
    ASSERT_NE(button, nullptr);
    // Read before the click, since a position taken during the shake would be off by the current
    // offset.
    const float rest = button->rect.position.x;
    ASSERT_TRUE(tw.Click("BuyCPC"));
    // Looked up after the click, so the test holds whether the button has the component from the
    // start or gets it with the refusal.
    auto* shake = button->GetComponent<ButtonShake>();
    ASSERT_NE(shake, nullptr);
    EXPECT_TRUE(shake->Running());
    tw.Frames(3);
    EXPECT_NE(button->rect.position.x, rest);
    tw.Run(0.5f);
    EXPECT_FALSE(shake->Running());
    // An exact comparison of floats: the button must get its old position back, not one that has
    // drifted by rounding.
    EXPECT_EQ(button->rect.position.x, rest);

    // A purchase that goes through does not shake.
    G::Coins = G::UpgradeCPCPrice;
    ASSERT_TRUE(tw.Click("BuyCPC"));
    // Checked straight after the click with no frame in between, the same moment at which the
    // refused click was already shaking. Coins equal to the price are enough to buy.
    EXPECT_FALSE(shake->Running());
}
