// Offline earnings and return reminders: the amount with its single precision and
// rounding, the background and return handling, the offline menu, and the reminder
// scheduled for a day later.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "TestWorld.h"
#include "engine/UI.h"
#include "game/boosters/BoosterManager.h"
#include "game/coins/CoinsManager.h"
#include "game/core/GameManager.h"
#include "game/idle/IdleManager.h"
#include "game/idle/SavingMiniGames.h"
#include "game/offline/MobileNotManager.h"
#include "game/offline/OfflineManager.h"
#include "scenes/AdOverlay.h"
#include "services/AtomicFile.h"
#include "services/DesktopNotifications.h"
#include "services/DesktopOs.h"
#include "services/Log.h"
#include "services/ScriptedAds.h"
#include "services/SettingsStore.h"
#include "services/nrbf/CoinFileFormat.h"
#include "services/nrbf/RosterFileFormat.h"

using G = GameManager;
namespace fs = std::filesystem;

namespace {

// The game with scripted ads and file-backed notifications on the test's clock; the
// services outlive the world.
struct Game {
    ScriptedAds ads;
    DesktopOs os;
    std::unique_ptr<DesktopNotifications> notes;
    TestWorld tw;

    Game() {
        notes = std::make_unique<DesktopNotifications>(tw.dataDir(), [this] { return tw.clock().Now(); });
        Wire();
        tw.StartGame();
        Frames(2);
    }
    void Wire() {
        Platform& p = tw.world().platform();
        p.ads = &ads;
        p.os = &os;
        p.notifications = notes.get();
    }
    void Restart() {
        tw.Restart();
        Wire();
        tw.StartGame();
        Frames(2);
    }
    void RestartAfterKill() {
        tw.RestartAfterKill();
        Wire();
        tw.StartGame();
        Frames(2);
    }
    // Frames as the game runs them: the world, then the notifications.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            tw.Frames(1);
            notes->Tick();
        }
    }
    World& w() { return tw.world(); }
    OfflineManager& om() { return *OfflineManager::Instance(); }
    bool MenuShown() { return om().OfflineCashUI->ActiveInHierarchy(); }
    std::string Text(const Ref<Label>& l) { return l->text; }

    // Only "Bronze" counts, worth `bronze`; with `perSecond` the hourly offline value is
    // 10 * bronze * perSecond.
    void SetHourly(const BigInteger& bronze, int perSecond) {
        for (auto& c : *CoinsManager::AllCoins) c->Chance = c->Name == "Bronze" ? 100 : 0;
        CoinsManager::Find("Bronze")->Worth = bronze;
        G::CoinsPerSecond = perSecond;
    }
    void Leave() {
        w().SendApplicationPause(true);
        Frames(1);
    }
    void Return(double hoursLater) {
        tw.clock().Advance(TimeSpan::FromHours(hoursLater));
        w().SendApplicationPause(false);
        Frames(1);
    }
};

}  // namespace

TEST(OfflineAmount, SinglePrecisionAndTiesToEven) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        double hours;
        float hourly;
        std::optional<std::string> text;
    } cases[] = {
        {0.5, 1000, "500"},
        {4, 1000, "4000"},
        {2.5, 1, "2"},
        {3.5, 1, "4"},
        {0.5, 1, "0"},
        {1.5, 1, "2"},
        {1, 123456789.0f, "123456792"},
        {1, 16777217.0f, "16777216"},
        {-2, 1000, "-2000"},
        {0, 1000, "0"},
        // A product of 2^60 in single precision, then fifteen significant digits.
        {1, 1152921504606846976.0f, "1152921504606850000"},
        {4, 3e38f, std::nullopt},
        {1, inf, std::nullopt},
        {0, inf, std::nullopt},
        {1e10, 1e30f, std::nullopt},
    };
    for (auto& c : cases)
        EXPECT_EQ(OfflineManager::AmountText(c.hours, c.hourly), c.text) << c.hours << " x " << c.hourly;
}

TEST(OfflineAmount, FifteenSignificantDigitsRoundedHalfUp) {
    struct Case {
        double whole;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {123456792, "123456792"},
        {999999999999999, "999999999999999"},
        {1e15, "1000000000000000"},
        {123456789012345680.0, "123456789012346000"},
        {99999999999999983616.0, "100000000000000000000"},
        {99999999999999950848.0, "100000000000000000000"},
        {1152921504606846976.0, "1152921504606850000"},
        {-1152921504606846976.0, "-1152921504606850000"},
        {3.4028234663852886e38, "340282346638529000000000000000000000000"},
    };
    for (auto& c : cases) EXPECT_EQ(OfflineManager::WholeNumberText(c.whole), c.text) << c.text;
}

TEST(OfflineEarnings, HalfAnHourAtAThousandPaysFiveHundred) {
    Game g;
    g.SetHourly(100, 1);
    g.Leave();
    EXPECT_TRUE(G::WasOffline);
    EXPECT_EQ(g.tw.settings().GetString("WasOFF", ""), "True");
    g.Return(0.5);
    EXPECT_FALSE(G::WasOffline);
    // Handled once: should the game stop now, the store pays only for what follows.
    EXPECT_EQ(g.tw.settings().GetString("OffDate", ""), g.tw.clock().Now().ToIso8601());
    EXPECT_EQ(g.tw.settings().GetString("WasOFF", ""), "True");
    EXPECT_TRUE(g.MenuShown());
    EXPECT_EQ(G::MoneytoAdd, 500);
    EXPECT_EQ(g.Text(g.om().TextOfflineTime), "0.50h");
    EXPECT_EQ(g.Text(g.om().TextTimeofCollection), "4h");
    EXPECT_EQ(g.Text(g.om().TextOfflineCash), "500");

    const BigInteger before = G::Coins;
    ASSERT_TRUE(g.tw.Click("GiveMoney"));
    g.Frames(1);
    EXPECT_EQ(G::Coins, before + 500);
    EXPECT_EQ(g.tw.settings().GetString("Coins", ""), bigint::ToText(before + 500));
    EXPECT_EQ(G::MoneytoAdd, 0);
    EXPECT_EQ(G::HoursForCollection, 4);
    EXPECT_FALSE(g.MenuShown());
}

TEST(OfflineEarnings, CapLimitsThePayButNotTheTimeLabel) {
    Game g;
    g.SetHourly(100, 1);
    g.Leave();
    g.Return(10);
    EXPECT_EQ(G::MoneytoAdd, 4000);
    EXPECT_EQ(g.Text(g.om().TextOfflineTime), "10.00h");
    EXPECT_EQ(g.Text(g.om().TextTimeofCollection), "4h");
    EXPECT_EQ(g.Text(g.om().TextOfflineCash), "4.00k");
}

TEST(OfflineEarnings, AReturnWithoutAMiniGameSaysWhyNothingCame) {
    struct Case {
        int bronze, perSecond;
        bool menu, told;
    } cases[] = {{100, 0, false, true}, {1, 0, false, true}, {100, 1, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bronze) + " " + std::to_string(c.perSecond));
        Game g;
        g.SetHourly(c.bronze, c.perSecond);
        g.Leave();
        g.Return(1);
        EXPECT_EQ(g.MenuShown(), c.menu);
        // The overlay has taken the toast to show it.
        const AdOverlay* overlay = nullptr;
        for (const auto& o : g.w().Objects())
            if (auto* found = o->GetComponent<AdOverlay>()) overlay = found;
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->CurrentToast(), c.told ? OfflineManager::kNoMiniGameToast : std::string());
    }
}

TEST(OfflineEarnings, FourHoursAndAMinuteMorePayTheSame) {
    struct Case {
        double hours;
        int pay;
    } cases[] = {{4 - 1.0 / 60, 3983}, {4, 4000}, {4 + 1.0 / 60, 4000}, {5, 4000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hours);
        Game g;
        g.SetHourly(100, 1);
        g.Leave();
        g.Return(c.hours);
        EXPECT_EQ(G::MoneytoAdd, c.pay);
    }
}

TEST(OfflineEarnings, EightHourAwardCountsForOneCollectionOnly) {
    Game g;
    g.SetHourly(100, 1);
    G::Controller()->AdShown = "EightHOffline";
    G::ResolveAward("EightHOffline");
    ASSERT_EQ(G::HoursForCollection, 8);
    g.Leave();
    g.Return(10);
    EXPECT_EQ(G::MoneytoAdd, 8000);
    EXPECT_EQ(g.Text(g.om().TextTimeofCollection), "8h");
    ASSERT_TRUE(g.tw.Click("GiveMoney"));
    EXPECT_EQ(G::HoursForCollection, 4);
    EXPECT_EQ(g.tw.settings().GetInt("HoursForCollection", 0), 4);
    // The booster's button is offered again.
    EXPECT_TRUE(BoosterManager::bmg->EightHOfflineAdButton->ActiveSelf());
    EXPECT_FALSE(BoosterManager::bmg->LabelForText->ActiveSelf());
    g.Frames(1);
    g.Leave();
    g.Return(10);
    EXPECT_EQ(G::MoneytoAdd, 4000);
}

TEST(OfflineEarnings, ClockSetBackOrNothingToPayKeepsTheMenuHidden) {
    {
        Game g;
        g.SetHourly(100, 1);
        g.Leave();
        g.Return(-2);
        EXPECT_EQ(G::MoneytoAdd, -2000);
        EXPECT_EQ(g.Text(g.om().TextOfflineTime), "-2.00h");
        EXPECT_FALSE(g.MenuShown());
        EXPECT_FALSE(G::WasOffline);
    }
    {
        Game g;
        g.SetHourly(100, 0);
        g.Leave();
        g.Return(3);
        EXPECT_EQ(G::MoneytoAdd, 0);
        EXPECT_FALSE(g.MenuShown());
    }
}

TEST(OfflineEarnings, BeyondSinglePrecisionPaysNothing) {
    struct Case {
        BigInteger bronze;
        double hours;
    } cases[] = {{*bigint::Parse("1" + std::string(40, '0')), 1},  // the hourly value itself
                 {BigInteger(1) << 124, 4}};                       // only the product
    for (auto& c : cases) {
        Game g;
        g.SetHourly(c.bronze, 1);
        g.Leave();
        g.Return(c.hours);
        EXPECT_FALSE(g.MenuShown());
        EXPECT_EQ(G::MoneytoAdd, 0);
        EXPECT_FALSE(G::WasOffline);
        EXPECT_EQ(g.Text(g.om().TextTimeofCollection), "4h");
        char hours[16];
        std::snprintf(hours, sizeof hours, "%.2fh", c.hours);
        EXPECT_EQ(g.Text(g.om().TextOfflineTime), hours);
    }
}

TEST(OfflineEarnings, AnAbsenceForAnAdPaysNothingOnce) {
    Game g;
    g.SetHourly(100, 1);
    ASSERT_TRUE(g.tw.Click("SetBoosterMenu.true"));
    g.Frames(1);
    ASSERT_TRUE(g.tw.Click("StartInstCashAd"));  // the ad sends the app away
    EXPECT_TRUE(G::WasOfflineWithAd);
    g.tw.clock().Advance(TimeSpan::FromHours(1));
    ASSERT_TRUE(g.ads.AnswerPending(ShowResult::Skipped));
    g.Frames(1);
    EXPECT_FALSE(G::WasOfflineWithAd);
    EXPECT_FALSE(G::WasOffline);
    EXPECT_FALSE(g.MenuShown());
    g.Leave();
    g.Return(1);
    EXPECT_TRUE(g.MenuShown());
    EXPECT_EQ(G::MoneytoAdd, 1000);
}

TEST(OfflineEarnings, AnAdWhileBronzeIsWorthOneDoesNotCostTheNextAbsence) {
    Game g;
    g.SetHourly(1, 1);  // offline earnings do not apply yet
    ASSERT_TRUE(g.tw.Click("SetBoosterMenu.true"));
    g.Frames(1);
    ASSERT_TRUE(g.tw.Click("StartInstCashAd"));
    ASSERT_TRUE(G::WasOfflineWithAd);
    ASSERT_TRUE(g.ads.AnswerPending(ShowResult::Skipped));
    g.Frames(1);
    EXPECT_FALSE(G::WasOfflineWithAd) << "the return from the ad has served it";
    // Later Bronze is worth more, and the next absence pays.
    g.SetHourly(100, 1);
    g.Leave();
    g.Return(1);
    EXPECT_TRUE(g.MenuShown());
    EXPECT_EQ(G::MoneytoAdd, 1000);
}

TEST(OfflineEarnings, BronzeWorthOneChangesNothing) {
    Game g;
    g.SetHourly(1, 1);
    G::Coins = 777;  // earned since the last save
    g.Leave();
    EXPECT_FALSE(G::WasOffline);
    EXPECT_NE(g.tw.settings().GetString("WasOFF", ""), "True");
    g.Return(5);
    EXPECT_FALSE(g.MenuShown());
    EXPECT_EQ(G::MoneytoAdd, 0);
    // No offline pay yet, but the return's reload does not take the balance away.
    EXPECT_EQ(G::Coins, 777);
}

TEST(OfflineEarnings, ReturnInAnotherSceneLoadsTheMainScene) {
    Game g;
    g.SetHourly(100, 1);
    ASSERT_TRUE(g.tw.Click("GotoShop"));
    g.Frames(2);
    ASSERT_EQ(g.w().ActiveSceneName(), "Shop");
    g.Leave();
    g.Return(1);
    g.Frames(2);
    EXPECT_EQ(g.w().ActiveSceneName(), "GamePlay");
    EXPECT_TRUE(g.MenuShown());
    EXPECT_EQ(G::MoneytoAdd, 1000);
    // The main scene brought a second manager; it went and the first one stayed.
    EXPECT_EQ(g.w().FindGameObjectsWithTag("OfflineManager").size(), 1u);
    EXPECT_EQ(OfflineManager::Instance(), g.w().FindWithTag("OfflineManager")->GetComponent<OfflineManager>());
}

TEST(OfflineEarnings, CoinsCreditedBeforeTheReturnLoadsTheMainSceneAreKept) {
    struct Case {
        const char* scene;
        int index;
    } cases[] = {{"Shop", 1}, {"Idle", 2}};
    for (auto& c : cases) {
        Game g;
        g.w().LoadScene(c.index);
        g.Frames(2);
        ASSERT_EQ(g.w().ActiveSceneName(), c.scene);
        g.SetHourly(100, 1);
        g.Leave();
        g.tw.clock().Advance(TimeSpan::FromHours(1));
        g.w().SendApplicationPause(false);
        const BigInteger back = G::Coins;
        G::Coins += 5;  // a coin that lands in the frame of the return, before the main scene loads
        g.Frames(2);
        EXPECT_EQ(g.w().ActiveSceneName(), "GamePlay") << c.scene;
        EXPECT_TRUE(g.MenuShown()) << c.scene;
        EXPECT_GE(G::Coins, back + 5) << c.scene;
    }
}

TEST(OfflineEarnings, CollectingTwiceAfterTheAd) {
    Game g;
    g.SetHourly(100, 1);
    g.Leave();
    g.Return(0.5);
    ASSERT_TRUE(g.MenuShown());
    const BigInteger before = G::Coins;
    ASSERT_TRUE(g.tw.Click("StartOfflineCashAd"));
    EXPECT_EQ(G::Controller()->AdShown, "rewardedVideo");
    EXPECT_EQ(g.ads.Pending(), std::optional<std::string>("rewardedVideo"));
    ASSERT_TRUE(g.ads.AnswerPending(ShowResult::Finished));
    g.Frames(1);
    EXPECT_EQ(G::Coins, before + 1000);
    EXPECT_EQ(g.tw.settings().GetString("Coins", ""), bigint::ToText(before + 1000));
    EXPECT_EQ(G::MoneytoAdd, 0);
    EXPECT_EQ(G::HoursForCollection, 4);
    EXPECT_FALSE(g.MenuShown());
    EXPECT_FALSE(G::WasOfflineWithAd);
    EXPECT_EQ(G::Controller()->AdShown, "");
}

TEST(OfflineEarnings, ClosedWhileAwayPaysAtTheNextStart) {
    Game g;
    g.SetHourly(100, 0);
    IdleManager::Find()->MiniGame = {"MiniGame1"};  // 2 coins a second
    G::CoinsPerSecond = 2;
    CoinsManager::OnController()->SaveAllCoinData();
    g.Leave();
    EXPECT_TRUE(fs::exists(SavingMiniGames::FilePath()));
    g.tw.clock().Advance(TimeSpan::FromHours(2));
    g.Restart();
    ASSERT_EQ(CoinsManager::Find("Bronze")->Worth, 100);
    ASSERT_EQ(G::CoinsPerSecond, 2);
    EXPECT_TRUE(g.MenuShown());
    EXPECT_EQ(G::MoneytoAdd, 4000);
    EXPECT_EQ(g.tw.settings().GetString("OffDate", ""), g.tw.clock().Now().ToIso8601());
}

namespace {
// The timed save's wall clock, moved by the test alone.
struct FakeWall {
    static inline G::WallTime now{};
    FakeWall() {
        now = G::WallTime{std::chrono::hours(1)};
        G::wallNow = [] { return now; };
    }
    ~FakeWall() { G::wallNow = &std::chrono::steady_clock::now; }
    FakeWall(const FakeWall&) = delete;
    FakeWall& operator=(const FakeWall&) = delete;
    void Advance(std::chrono::seconds s) { now += s; }
};

// What a start would find in the settings file now.
std::string OnDisk(const TestWorld& tw, const std::string& key) {
    SettingsStore s;
    s.Open(tw.dataDir() + "/settings.sqlite3");
    return s.GetString(key, "(none)");
}

// A game whose offline earnings apply and pay 2000 an hour ("Bronze" worth 100, one
// MiniGame1 making 2 coins a second), saved in its files.
void EarnWhileAway(Game& g) {
    g.SetHourly(100, 0);
    IdleManager::Find()->MiniGame = {"MiniGame1"};
    G::CoinsPerSecond = 2;
    CoinsManager::OnController()->SaveAllCoinData();
    SavingMiniGames::SavedMiniGames(IdleManager::Find()->MiniGame);
}
}  // namespace

TEST(TimedSave, ChangesReachTheDiskEveryFewSecondsOfWallClockNotOfGameTime) {
    using namespace std::chrono_literals;
    FakeWall wall;
    int commits = 0;  // before the game: its teardown still commits, and the listener counts it
    Game g;
    g.w().platform().saves->SetCommittedListener([&] { ++commits; });
    const std::string saved = OnDisk(g.tw, "Coins");
    G::Coins += 4321;  // earned while playing
    // A run faster than real time: a thousand seconds of play in four of the wall clock.
    wall.Advance(4s);
    g.tw.Run(1000, 0.25f);
    EXPECT_EQ(OnDisk(g.tw, "Coins"), saved);
    EXPECT_EQ(commits, 0);
    wall.Advance(1s);
    g.Frames(1);
    EXPECT_EQ(OnDisk(g.tw, "Coins"), bigint::ToText(G::Coins));
    EXPECT_EQ(commits, 1);
    // With nothing changed nothing is written, however long the game stays open ("Bronze"
    // is worth 1: offline earnings do not apply, so not even the moment last seen).
    for (int i = 0; i < 30; ++i) {
        wall.Advance(5s);
        g.Frames(1);
    }
    EXPECT_EQ(commits, 1);
    // Once they apply, the moment last seen is written now and then all the same.
    g.SetHourly(100, 1);
    wall.Advance(G::kSeenEvery);
    g.Frames(1);
    EXPECT_EQ(commits, 2);
    EXPECT_EQ(OnDisk(g.tw, "OffDate"), g.tw.clock().Now().ToIso8601());
    EXPECT_EQ(OnDisk(g.tw, "WasOFF"), "True");
}

// A game killed while played (SIGKILL, the power gone) keeps the balance of its last timed
// save, and the next start pays the time from that save on: the hour played is no time
// away, the two hours closed are.
TEST(KilledWhilePlaying, KeepsTheBalanceAndPaysOnlyTheTimeClosed) {
    using namespace std::chrono_literals;
    FakeWall wall;
    Game g;
    EarnWhileAway(g);
    for (int minute = 0; minute < 60; ++minute) {
        g.tw.clock().Advance(TimeSpan::FromSeconds(60));
        wall.Advance(60s);
        G::Coins += 100;
        g.Frames(1);
    }
    const BigInteger saved = G::Coins;
    // Coins of the last seconds, before the next timed save, go with the process.
    g.tw.clock().Advance(TimeSpan::FromSeconds(3));
    wall.Advance(3s);
    G::Coins += 7;
    g.Frames(1);
    g.tw.clock().Advance(TimeSpan::FromHours(2));
    g.RestartAfterKill();
    EXPECT_EQ(G::Coins, saved);
    EXPECT_TRUE(g.MenuShown());
    // Two hours and three seconds at 2000 an hour.
    EXPECT_EQ(G::MoneytoAdd, 4002);
}

// Killed right after a return, with the offline menu still open: that absence is not
// paid again (its amount went with the process, as an uncollected one does), the time
// after the kill is.
TEST(KilledWhilePlaying, RightAfterAReturnPaysTheAbsenceOnceAndTheTimeClosed) {
    FakeWall wall;
    Game g;
    EarnWhileAway(g);
    g.Leave();
    g.Return(3);
    ASSERT_EQ(G::MoneytoAdd, 6000);
    g.tw.clock().Advance(TimeSpan::FromHours(1));
    g.RestartAfterKill();
    EXPECT_TRUE(g.MenuShown());
    EXPECT_EQ(G::MoneytoAdd, 2000);
}

TEST(RemindersSchedule, EmptyRosterSchedulesNothing) {
    Game g;
    g.SetHourly(100, 1);
    ASSERT_TRUE(IdleManager::Find()->MiniGame.empty());
    g.Leave();
    EXPECT_TRUE(g.notes->Pending().empty());
    EXPECT_TRUE(g.notes->Channels().empty());
}

TEST(RemindersSchedule, OneReminderADayAheadThatAReturnCancels) {
    Game g;
    IdleManager::Find()->MiniGame = {"MiniGame2"};
    const DateTime left = g.tw.clock().Now();
    g.Leave();
    auto pending = g.notes->Pending();
    ASSERT_EQ(pending.size(), 1u);
    const Notification& n = pending[0].notification;
    EXPECT_EQ(pending[0].channel, "default_channel");
    EXPECT_EQ(n.Title, "Your offline Cash is wating!");
    EXPECT_EQ(n.Text, "Hey Come Play again we havent seen you in a while!");
    EXPECT_EQ(n.SmallIcon, "app_icon_small");
    EXPECT_EQ(n.LargeIcon, "app_icon_large");
    EXPECT_EQ(n.FireTime, left + TimeSpan::FromHours(24));
    EXPECT_FALSE(n.RepeatInterval.has_value());
    EXPECT_FALSE(n.ShouldAutoCancel);
    const NotificationChannel& c = g.notes->Channels().at("default_channel");
    EXPECT_EQ(c.Name, "Default Channel");
    EXPECT_EQ(c.Description, "For Notifications");
    EXPECT_EQ(c.Importance, 3);
    EXPECT_EQ(c.LockScreenVisibility, 0);
    EXPECT_FALSE(c.CanBypassDnd || c.CanShowBadge || c.EnableLights || c.EnableVibration);

    // The file keeps it for the next run.
    DesktopNotifications reread(g.tw.dataDir(), [] { return DateTime{}; });
    ASSERT_EQ(reread.Pending().size(), 1u);
    EXPECT_EQ(reread.Pending()[0].notification.FireTime, n.FireTime);

    g.Return(3);
    EXPECT_TRUE(g.notes->Entries().empty());
    EXPECT_TRUE(DesktopNotifications(g.tw.dataDir()).Entries().empty());
}

TEST(RemindersSchedule, ReminderFallingDueWhileRunningReachesTheHandler) {
    Game g;
    IdleManager::Find()->MiniGame = {"MiniGame1"};
    g.Leave();
    LogCapture log;
    g.tw.clock().Advance(TimeSpan::FromHours(23.9));
    g.Frames(1);
    EXPECT_FALSE(log.Contains("Notification recieved"));
    g.tw.clock().Advance(TimeSpan::FromHours(0.2));
    g.Frames(2);
    const int id = g.notes->Entries().at(0).id;
    EXPECT_EQ(log.Count("Notification recieved : " + std::to_string(id) +
                        "\n\n Notification recieved: \n .Title: Your offline Cash is wating!\n .Body: Hey Come Play "
                        "again we havent seen you in a while!\n .Channel: default_channel"),
              1);
    EXPECT_TRUE(g.notes->Pending().empty());
    // Coming back clears the shown one too.
    g.Return(0);
    EXPECT_TRUE(g.notes->Entries().empty());
}

TEST(RemindersSchedule, StartCancelsWhatAnEarlierRunLeft) {
    Game g;
    IdleManager::Find()->MiniGame = {"MiniGame1"};
    g.Leave();
    ASSERT_EQ(g.notes->Pending().size(), 1u);
    // A new run on the same folder: the reminder is still on file until the main scene
    // starts, which cancels it.
    g.notes = std::make_unique<DesktopNotifications>(g.tw.dataDir(), [&g] { return g.tw.clock().Now(); });
    ASSERT_EQ(g.notes->Pending().size(), 1u);
    g.Restart();
    EXPECT_TRUE(g.notes->Entries().empty());
}

TEST(RemindersStandIn, DamagedFileIsKeptAsideAndStartsEmpty) {
    TestWorld tw(false);
    const std::string path = tw.dataDir() + "/notifications.json";
    {
        std::ofstream f(path);
        f << "{ not json";
    }
    DesktopNotifications n(tw.dataDir(), [] { return DateTime::FromCivil(2026, 1, 1, 0, 0, 0); });
    EXPECT_TRUE(n.Entries().empty());
    bool aside = false;
    for (auto& e : fs::directory_iterator(tw.dataDir()))
        if (e.path().filename().string().rfind("notifications.json.damaged-", 0) == 0) aside = true;
    EXPECT_TRUE(aside);
    Notification r = MobileNotManager::ReminderFor(DateTime::FromCivil(2026, 1, 1, 0, 0, 0));
    EXPECT_EQ(n.SendNotification(r, "default_channel"), 1);
    EXPECT_EQ(DesktopNotifications(tw.dataDir()).Pending().size(), 1u);
}

TEST(OfflineEndToEnd, HeadlessScriptCollectsTwiceAfterAnAd) {
    TestWorld scratch(false);
    const std::string dir = scratch.dataDir() + "/game";
    fs::create_directories(dir);
    // A saved game: one mini game owned, "Bronze" worth 2, some coins in the bank.
    {
        std::ifstream asset(TestWorld::AssetsDir() + "/coins.json");
        nlohmann::json j = nlohmann::json::parse(asset);
        SaveObjectCoin coins;
        for (const auto& c : j["Coin"]) {
            Coin coin{c["Name"],         c["Chance"],        c["Worth"],     c["BaseWorth"],
                      c["UpgradeWorth"], c["UpgradeChance"], c["CoinDesign"]};
            if (coin.Name == "Bronze") coin.Worth = "2";
            coins.CoinsData.insert(coins.CoinsData.begin(), coin);  // rarest first, "Bronze" last
        }
        ASSERT_TRUE(WriteFileAtomically(dir + "/coins.tvd", EncodeSaveObjectCoin(coins)));
        ASSERT_TRUE(WriteFileAtomically(dir + "/minigames.tvd", EncodeSaveObject({{"MiniGame1"}})));
        SettingsStore s;
        ASSERT_TRUE(s.Open(dir + "/settings.sqlite3"));
        s.SetString("Coins", "1000");
        ASSERT_TRUE(s.Commit());
    }
    const std::string script = scratch.dataDir() + "/away.txt";
    {
        std::ofstream f(script);
        f << "frames 3\npause\nclock +3\nresume\ndump\nclick StartOfflineCashAd\ndump\nad finish\n";
    }
    const std::string cmd = std::string(TAPVAULT_BINARY) + " --headless --seed 7 --data-dir " + dir + " --script " +
                            script + " --usage-server http://127.0.0.1:9 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ASSERT_EQ(::pclose(p), 0) << out;
    std::vector<nlohmann::json> dumps;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) dumps.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(dumps.size(), 3u);
    const nlohmann::json &back = dumps[0], &inAd = dumps[1], &end = dumps[2];

    // Three hours at 10 x 2 x 2 coins an hour.
    EXPECT_EQ(back["MoneytoAdd"], "120");
    EXPECT_EQ(back["offlineMenuShown"], true);
    EXPECT_EQ(back["notifications"].size(), 0u);
    EXPECT_EQ(inAd["AdShown"], "rewardedVideo");
    ASSERT_EQ(inAd["notifications"].size(), 1u);  // the ad sent the app away
    EXPECT_EQ(inAd["notifications"][0]["title"], "Your offline Cash is wating!");
    const BigInteger before = *bigint::Parse(back["Coins"].get<std::string>());
    EXPECT_EQ(*bigint::Parse(end["Coins"].get<std::string>()), before + 240);
    EXPECT_EQ(end["HoursForCollection"], 4);
    EXPECT_EQ(end["MoneytoAdd"], "0");
    EXPECT_EQ(end["offlineMenuShown"], false);
    EXPECT_EQ(end["AdShown"], "");
    EXPECT_EQ(end["WasOfflineWithAd"], false);
    EXPECT_EQ(end["notifications"].size(), 0u);
}

TEST(RemindersFile, ADamagedFileIsKeptAsideAndTheGameGoesOn) {
    const char* damaged[] = {
        "garbage",
        R"({"nextId":"x","notifications":[]})",
        R"({"notifications":[{"id":1,"fireTicks":5,"title":null}]})",
        R"({"notifications":[{"id":1,"fireTicks":5,"shown":"yes"}]})",
        R"({"notifications":[{"id":1,"fireTicks":5,"channel":7}]})",
    };
    for (const char* text : damaged) {
        TestWorld tw(false);
        { std::ofstream(tw.dataDir() + "/notifications.json") << text; }
        LogCapture log;
        DesktopNotifications notes(tw.dataDir(), [&tw] { return tw.clock().Now(); });
        EXPECT_TRUE(notes.Pending().empty()) << text;
        EXPECT_TRUE(log.Contains("cannot be used")) << text;
        int aside = 0;
        for (auto& e : std::filesystem::directory_iterator(tw.dataDir()))
            aside += e.path().filename().string().rfind("notifications.json.damaged-", 0) == 0;
        EXPECT_EQ(aside, 1) << text;
    }
}
