// The player's statistics: what the game records, the table a prestige and a reset leave
// alone, damaged values, the played-time text and the screen opened from Options.
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "engine/UI.h"
#include "game/core/GameManager.h"
#include "game/core/Statistics.h"
#include "game/shop/PrestigeManager.h"
#include "game/shop/ShopManager.h"

using G = GameManager;

namespace {

// The component sits on the controller's own game object, so call this only once the game has been
// started.
Statistics* Stats() { return G::Controller()->gameObject()->GetComponent<Statistics>(); }

// Credits a coin of the first kind as a falling coin does: taps release them.
void TapTimes(TestWorld& tw, int n) {
    // A failed ASSERT in a helper leaves only the helper: the calling test carries on with fewer
    // taps.
    for (int i = 0; i < n; ++i) ASSERT_TRUE(tw.Click("Block"));
    tw.Run(3);  // the coins fall out of the field and are credited
}

}  // namespace

TEST(Statistics, PlayIsCountedAndOutlivesAResetAPrestigeAndARestart) {
    TestWorld tw;
    tw.StartGame();
    tw.Frames(2);
    // Two coins a tap keep the two counts apart: three taps must give 3 taps but 6 coins.
    G::CoinsPerClick = 2;
    TapTimes(tw, 3);
    G::Controller()->SpawnWingCoin();
    tw.Frames(2);
    auto winged = tw.world().FindGameObjectsWithTag("WC");
    ASSERT_EQ(winged.size(), 1u);
    tw.world().PressObject(winged[0]);
    tw.Run(2);
    // Nothing is bought in this test, so the balance equals everything earned so far, the wing
    // coin's pay included.
    const BigInteger earned = G::Coins;
    ASSERT_GT(earned, 0);

    // Read looks at the store, so the figures recorded in memory have to be saved first.
    Stats()->SaveNow();
    Statistics::Totals t = Statistics::Read(tw.statistics());
    EXPECT_EQ(t.taps, 3);
    EXPECT_EQ(t.wingCoins, 1);
    EXPECT_EQ(t.earned, earned);
    BigInteger coins = 0;
    // The wing coin has its own counter and adds nothing here, which is why the sum stays at 6.
    for (const auto& [kind, n] : t.perKind) coins += n;
    EXPECT_EQ(coins, 6) << "two coins a tap";
    // Three seconds in TapTimes and two after the wing coin make five. The four single frames add
    // only a fraction, which whole seconds leave out.
    EXPECT_EQ(t.secondsPlayed, 5) << "five seconds and four frames were played";
    EXPECT_GT(t.bestPerSecond, 0);
    EXPECT_EQ(t.prestiges, 0);

    // The reset comes first and the prestige second, yet the count below is 1: a reset is not
    // counted as a prestige.
    G::Controller()->ResetAllGameData();
    tw.Frames(2);
    PrestigeManager::PrestigeGameToNextLevel();
    tw.Frames(2);
    Stats()->SaveNow();
    tw.Restart();
    tw.StartGame();
    tw.Frames(1);
    t = Statistics::Read(tw.statistics());
    EXPECT_EQ(t.taps, 3);
    EXPECT_EQ(t.wingCoins, 1);
    EXPECT_EQ(t.earned, earned);
    EXPECT_EQ(t.prestiges, 1);
}

TEST(Statistics, FlushAddsToTheStoreAndKeepsTheBestSecond) {
    SettingsStore s("statistics");
    // Recorded figures are static and outlive a test, so whatever an earlier one left unflushed
    // would be added to this store.
    Statistics::DiscardRecorded();
    // Twenty nines are past the 64-bit range, so the one tap must carry through every digit to
    // give a 21-digit number.
    s.SetString(Statistics::kTapsKey, "99999999999999999999");
    s.SetString(Statistics::kBestPerSecondKey, "500");
    Statistics::Tapped();
    Statistics::SecondMeasured(400);
    Statistics::SecondMeasured(450);
    // The flush stores the 2 whole seconds and keeps 0.75 pending. The later 0.5 makes that 1.25,
    // so one more second is stored, giving 3, and 0.25 stays pending.
    Statistics::Played(2.75);
    Statistics::Flush(s);
    EXPECT_EQ(s.GetString(Statistics::kTapsKey, ""), "100000000000000000000");
    EXPECT_EQ(s.GetString(Statistics::kBestPerSecondKey, ""), "500") << "a slower second keeps the best";
    EXPECT_EQ(s.GetInt(Statistics::kSecondsPlayedKey, 0), 2);
    Statistics::SecondMeasured(501);
    Statistics::Played(0.5);  // with the quarter second left over: one more whole second
    Statistics::Flush(s);
    EXPECT_EQ(s.GetString(Statistics::kBestPerSecondKey, ""), "501");
    EXPECT_EQ(s.GetInt(Statistics::kSecondsPlayedKey, 0), 3);
    Statistics::Flush(s);  // nothing new recorded: nothing changes
    EXPECT_EQ(s.GetString(Statistics::kTapsKey, ""), "100000000000000000000");
    EXPECT_EQ(s.GetInt(Statistics::kSecondsPlayedKey, 0), 3);
}

TEST(Statistics, DamagedFiguresReadAsZeroAndAreCountedFromThere) {
    const struct {
        const char* stored;
        // A stored figure counts only if the whole text is plain digits. "1e3" and " 7" are not
        // read in part as 1 or 7: they become 0, and the tap makes 1.
        const char* afterATap;
    } cases[] = {{"12", "13"}, {"", "1"}, {"abc", "1"}, {"-5", "1"}, {"1e3", "1"}, {" 7", "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        SettingsStore s("statistics");
        Statistics::DiscardRecorded();
        s.SetString(Statistics::kTapsKey, c.stored);
        Statistics::Tapped();
        Statistics::Flush(s);
        EXPECT_EQ(s.GetString(Statistics::kTapsKey, ""), c.afterATap);
    }
    SettingsStore s("statistics");
    // The prestige count is stored as an integer, and a negative one also reads as zero, here
    // without any flush.
    s.SetInt(Statistics::kPrestigesKey, -3);
    EXPECT_EQ(Statistics::Read(s).prestiges, 0);
}

TEST(Statistics, PlayedTimeText) {
    // Below an hour the text shows minutes and seconds, from an hour on hours and minutes, with
    // the smaller unit padded to two digits. 90061 is 25 hours and 61 seconds: the hours do not
    // roll over into days, and the odd second is dropped. A negative time is shown as zero.
    const struct {
        int64_t seconds;
        const char* text;
    } cases[] = {
        {0, "0 s"},           {59, "59 s"},           {60, "1 min 00 s"}, {605, "10 min 05 s"}, {3599, "59 min 59 s"},
        {3600, "1 h 00 min"}, {90061, "25 h 01 min"}, {-4, "0 s"}};
    for (const auto& c : cases) EXPECT_EQ(Statistics::PlayedText(c.seconds), c.text) << c.seconds;
}

TEST(Statistics, TheScreenFromOptionsShowsTheFiguresInTheChosenNotation) {
    TestWorld tw;
    tw.statistics().SetString(Statistics::kTotalEarnedKey, "1234567");
    tw.statistics().SetString(Statistics::kTapsKey, "42");
    // Silver is stored before Bronze, so the order on the screen cannot come from the order of
    // writing.
    tw.statistics().SetString(std::string(Statistics::kKindPrefix) + "Silver", "3000");
    tw.statistics().SetString(std::string(Statistics::kKindPrefix) + "Bronze", "7");
    tw.StartGame();
    tw.Frames(2);
    ASSERT_TRUE(tw.Click("SetSettingsMenu.true"));
    ASSERT_TRUE(tw.Click("SetDeviceMenu.true"));
    ASSERT_TRUE(tw.Click("SetStatisticsMenu.true"));
    tw.Frames(1);
    Statistics* st = Stats();
    ASSERT_TRUE(st->StatisticsMenu.get()->ActiveSelf());
    auto text = [](const std::vector<Ref<Label>>& labels, size_t i) {
        return i < labels.size() && labels[i] ? labels[i]->text : "<none>";
    };
    EXPECT_EQ(text(st->ValueTexts, 0), "1.23M");
    EXPECT_EQ(text(st->ValueTexts, 1), "42");
    EXPECT_EQ(text(st->KindTexts, 0), "Bronze: 7") << "the shop's order: Bronze first";
    EXPECT_EQ(text(st->KindTexts, 1), "Silver: 3.00k");
    // A kind without a recorded coin keeps its label but leaves it empty, so there are as many
    // labels as kinds.
    EXPECT_EQ(text(st->KindTexts, 2), "");
    EXPECT_EQ(st->KindTexts.size(), ShopManager::KindsInShopOrder().size()) << "a line for every kind";

    ASSERT_TRUE(tw.Click("ToggleNotation"));
    tw.Run(1.1f);  // the open screen refreshes once a second
    EXPECT_EQ(text(st->ValueTexts, 0), "1.23e6");

    ASSERT_TRUE(tw.Click("SetStatisticsMenu.false"));
    EXPECT_FALSE(st->StatisticsMenu.get()->ActiveSelf());
    // The screen was just closed by its own button, so it has to be open again before closing the
    // settings can prove anything.
    ASSERT_TRUE(tw.Click("SetStatisticsMenu.true"));
    ASSERT_TRUE(tw.Click("SetSettingsMenu.false"));
    tw.Frames(1);
    EXPECT_FALSE(st->StatisticsMenu.get()->ActiveSelf()) << "closing the settings closes it too";
}
