// Boosters and rewarded ads: the award table, the countdowns and their panel, the ad
// services' stand-ins and the button readiness.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "DriverRun.h"
#include "SaveFixture.h"
#include "TestWorld.h"
#include "engine/UI.h"
#include "game/boosters/AdsManager.h"
#include "game/boosters/BoosterManager.h"
#include "game/boosters/InstantCashHint.h"
#include "game/coins/CoinBehaviour.h"
#include "game/coins/CoinsManager.h"
#include "game/core/GameManager.h"
#include "game/offline/OfflineManager.h"
#include "services/DesktopAds.h"
#include "services/DesktopOs.h"
#include "services/Log.h"
#include "services/ScriptedAds.h"

using G = GameManager;
using B = BoosterManager;

namespace {

// Records the usage reports instead of sending them.
class RecordingHttp : public IHttpClient {
public:
    std::vector<std::string> urls;
    // Keeps the URL and drops the body. The default request state gives the caller a non-null
    // handle although nothing is sent.
    std::shared_ptr<const HttpRequestState> Post(const std::string& url, const std::string&) override {
        urls.push_back(url);
        return std::make_shared<HttpRequestState>();
    }
    void Poll() override {}
    // Compares the tail of each URL, so the server's base address does not matter. The length test
    // comes first because the subtraction would wrap for a URL shorter than the path.
    int CountEnding(const std::string& path) const {
        int n = 0;
        for (auto& u : urls)
            if (u.size() >= path.size() && u.compare(u.size() - path.size(), path.size(), path) == 0) ++n;
        return n;
    }
};

// Records app-state events.
class PauseProbe : public Component {
public:
    // One entry per notification in order of arrival, true for a pause and false for a resume.
    std::vector<bool> events;
    void OnApplicationPause(bool p) override { events.push_back(p); }
};

// The game with scripted ads; the services outlive the world.
struct Game {
    // Members are destroyed in reverse order, so tw has to stay last: its world goes away while
    // the services its platform points to still exist.
    ScriptedAds ads;
    DesktopOs os;
    RecordingHttp http;
    TestWorld tw;

    Game() {
        Wire();
        tw.StartGame();
        tw.Frames(2);
    }
    // Must run before StartGame, so that the scene's components find these services when they
    // start. A restart builds a new Platform without ads and os, which is why Restart calls this
    // again.
    void Wire() {
        Platform& p = tw.world().platform();
        p.ads = &ads;
        p.os = &os;
        tw.SetHttp(&http);
    }
    void Restart() {
        tw.Restart();
        Wire();
        tw.StartGame();
        tw.Frames(2);
    }
    World& w() { return tw.world(); }
    // Finds hidden objects too, unlike TestWorld::Click, so tests can look at rows and buttons
    // that are switched off. Returns null if there is no such object.
    GameObject* Obj(const std::string& name) { return w().FindIncludingInactive(name); }
    bool Shown(const std::string& name) {
        GameObject* o = Obj(name);
        return o && o->ActiveInHierarchy();
    }
    bool BoosterMenuOpen() { return G::Controller()->BoosterMenu->ActiveSelf(); }
    void OpenBoosterMenu() {
        ASSERT_TRUE(tw.Click("SetBoosterMenu.true"));
        tw.Frames(1);
    }
    // Counts the coin objects in the world, leaving out those already marked destroyed but still
    // in the list. Tests take the difference of two counts to measure a burst.
    int CoinsFlying() {
        int n = 0;
        for (auto& o : w().Objects())
            if (!o->Destroyed() && o->GetComponent<CoinBehaviour>()) ++n;
        return n;
    }
};

// The row widgets of a booster by its button's name.
struct RowView {
    GameObject* row;
    GameObject* Child(const std::string& name) const {
        for (GameObject* c : row->Children())
            if (c->name == name) return c;
        return nullptr;
    }
};

// The button is a direct child of its row, so its parent leads to the sibling widgets Progress,
// Countdown and Description. The button must exist, as the result of Obj is not checked.
RowView RowOf(Game& g, const std::string& button) { return {g.Obj(button)->Parent()}; }

}  // namespace

// Fractions are dropped, so 119.4 gives 01:59, yet 59.9996 is close enough to the minute to read
// 01:00. The sign is not shown either: -0.016, as left by a last frame that overshoots, reads
// 00:00, and -1.2 reads 00:01.
TEST(BoostersCountdown, LabelIsMinutesAndSecondsWithoutFraction) {
    struct Case {
        float seconds;
        const char* text;
    } cases[] = {{119.4f, "01:59"},   {5.0f, "00:05"},    {0.4f, "00:00"},  {60.0f, "01:00"},
                 {59.9996f, "01:00"}, {-0.016f, "00:00"}, {-1.2f, "00:01"}, {3599.0f, "59:59"}};
    for (auto& c : cases) EXPECT_EQ(B::CountdownText(c.seconds), c.text) << c.seconds;
}

TEST(BoostersPanel, HalfTimeBarIsHalfOfFullWidthAndColouredThere) {
    Game g;
    B::StartWingCoinMayhem();
    // One frame of 0.5 s takes this to exactly 30 of the booster's 60 s. The bar is then half of
    // its full width of 1067, which is 533.5, and the colour is the gradient's value at 0.5.
    B::WCCashTimer = 30.5f;
    g.tw.Frames(1, 0.5f);
    ASSERT_NE(B::bmg, nullptr);
    GameObject* bar = B::bmg->WCCoinProgressImage.get();
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->rect.size.x, 533.5f);
    EXPECT_FLOAT_EQ(bar->rect.size.y, 100.0f);
    Color expected = B::bmg->Colors.Evaluate(0.5f);
    EXPECT_EQ(B::bmg->WCImage->GetComponent<Image>()->color, expected);
    EXPECT_EQ(B::bmg->WCCoinProgressTimer->GetComponent<Label>()->text, "00:30");
}

TEST(BoostersPanel, DoubleCoinsLastsTwoMinutesOfFramesThenSaves) {
    Game g;
    g.OpenBoosterMenu();
    ASSERT_TRUE(g.tw.Click("StartDoubleCoinAd"));
    // The scripted service leaves the ad open until the test answers it, so the outcome is chosen
    // here rather than by elapsed time.
    ASSERT_TRUE(g.ads.AnswerPending(ShowResult::Finished));
    g.tw.Frames(1);
    EXPECT_EQ(G::CoinsAmmount, 2);
    EXPECT_EQ(g.tw.settings().GetString("CoinsAmmount", ""), "2");
    EXPECT_FALSE(g.BoosterMenuOpen());
    RowView row = RowOf(g, "StartDoubleCoinAd");
    EXPECT_FALSE(g.Obj("StartDoubleCoinAd")->ActiveSelf());
    EXPECT_TRUE(row.Child("Progress")->ActiveSelf());
    EXPECT_TRUE(row.Child("Countdown")->ActiveSelf());

    // These 1189 frames take 118.9 s and leave about 1.1 s of the 120, so the coins still count
    // double. The 15 frames after the checks add 1.5 s and carry the timer past its end.
    g.tw.Frames(119 * 10 - 1, 0.1f);  // the first frame above ran already
    EXPECT_EQ(G::CoinsAmmount, 2);
    EXPECT_TRUE(B::isDblCash);
    g.tw.Frames(15, 0.1f);
    EXPECT_FALSE(B::isDblCash);
    EXPECT_EQ(G::CoinsAmmount, 1);
    EXPECT_EQ(g.tw.settings().GetString("CoinsAmmount", ""), "1");
    EXPECT_EQ(g.tw.settings().GetString("isDblCash", ""), "False");
    EXPECT_TRUE(g.Obj("StartDoubleCoinAd")->ActiveSelf());
    EXPECT_FALSE(row.Child("Progress")->ActiveSelf());
    // The last frame of the countdown showed 00:00 before the group was hidden.
    EXPECT_EQ(row.Child("Countdown")->GetComponent<Label>()->text, "00:00");
}

TEST(BoostersPanel, InstantCashSaysWhatItWouldPayBeforeTheAd) {
    Game g;
    ASSERT_TRUE(g.tw.Click("SetBoosterMenu.true"));
    g.tw.Frames(2);
    Label* text = RowOf(g, "StartInstCashAd").Child("Description")->GetComponent<Label>();
    EXPECT_EQ(text->text, InstantCashHint::kNothingYet) << "no mini game, no pay";
    // With Bronze at 100 and the other kinds at 0, the average coin is worth exactly Bronze's 50.
    // That makes the hourly pay 10 * 50 * 2 = 1000, which the row shows as 1.00k.
    for (auto& c : *CoinsManager::AllCoins) c->Chance = c->Name == "Bronze" ? 100 : 0;
    CoinsManager::Find("Bronze")->Worth = 50;
    G::CoinsPerSecond = 2;  // 10 * 50 * 2 an hour
    // Two thirds of a second of frames, which gives the description time to pick up the new
    // values; it is not expected to change on the very next frame.
    g.tw.Frames(40);
    EXPECT_EQ(text->text, "Pays 1.00k now");
    const BigInteger before = G::Coins;
    G::Controller()->AdShown = "InstantCash";
    G::ResolveAward("InstantCash");
    EXPECT_EQ(G::Coins, before + 1000) << "the award pays what the row said";
}

// Two separate times are at work: the effect behind G::isBestCoin ends after 10 s, while
// B::isBCash follows the booster's own 60 s timer. The 99 frames stop at 9.9 s and the 3 more
// reach 10.2 s, so rounding in the summed frame times cannot tip either check.
TEST(BoostersPanel, BestCoinWorksForTenSecondsWhileItsBarRunsOn) {
    Game g;
    G::Controller()->AdShown = "BestCoin";
    G::ResolveAward("BestCoin");
    ASSERT_TRUE(G::isBestCoin);
    g.tw.Frames(99, 0.1f);  // 9.9 s
    EXPECT_TRUE(G::isBestCoin);
    g.tw.Frames(3, 0.1f);  // past 10 s
    EXPECT_FALSE(G::isBestCoin);
    EXPECT_TRUE(B::isBCash) << "the booster's own bar runs on after the effect";
}

TEST(BoostersPanel, RunningBoostersAndTheEightHoursCapComeBackAfterARestart) {
    Game g;
    G::Controller()->AdShown = "BestCoin";
    G::ResolveAward("BestCoin");
    // Set again for the second award because ResolveAward clears AdShown after the first.
    G::Controller()->AdShown = "EightHOffline";
    G::ResolveAward("EightHOffline");
    g.tw.Frames(60, 0.5f);  // 30 s of the 60
    // Saves the running timers explicitly. No frame runs between this and the next line, so left
    // equals the value that was saved.
    G::Controller()->SaveAllVars();
    const float left = B::BCashTimer;
    g.Restart();
    EXPECT_TRUE(B::isBCash);
    // Game::Restart runs two frames of 1/60 s after loading the scene, and the restored timer has
    // already counted those down.
    EXPECT_NEAR(B::BCashTimer, left - 2 / 60.0f, 1e-4);
    EXPECT_EQ(G::HoursForCollection, 8);
    EXPECT_FALSE(g.Obj("StartBestCoin")->ActiveSelf());
    EXPECT_TRUE(RowOf(g, "StartBestCoin").Child("Progress")->ActiveSelf());
    EXPECT_FALSE(g.Obj("StartEightHOfflineCashAd")->ActiveSelf());
    GameObject* text = B::bmg->TextInLabel.get();
    EXPECT_TRUE(text->ActiveSelf());
    EXPECT_TRUE(B::bmg->LabelForText->ActiveSelf());
    EXPECT_EQ(text->GetComponent<Label>()->text, "CURRENTLY ACTIVE");
    // Idle boosters show their buttons.
    EXPECT_TRUE(g.Obj("StartInstCashAd")->ActiveSelf());
    EXPECT_FALSE(RowOf(g, "StartInstCashAd").Child("Progress")->ActiveSelf());
}

TEST(AdsAwards, EachPlacementGrantsItsBoosterAndReportsOnce) {
    struct Case {
        std::string placement;
        bool closesMenu;
    } cases[] = {{"InstantCash", true},    {"DoubleCoins", true}, {"EightHOffline", false},
                 {"WingCoinMayhem", true}, {"BestCoin", true},    {"rewardedVideo", false}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.placement);
        // A new Game for each case resets the process-wide booster and coin fields, so one award
        // cannot show up in the next case.
        Game g;
        g.OpenBoosterMenu();
        G* gm = G::Controller();
        // Some hourly offline value for instant cash.
        G::CoinsPerSecond = 3;
        const BigInteger hourly = CoinsManager::CreateOfflineCash();
        // Without this, an hourly value of 0 would let the instant cash check below pass even if
        // nothing were paid.
        ASSERT_GT(hourly, 0);
        // Offline cash waiting to be collected. The rewardedVideo case pays it out doubled, 2 *
        // 700 = 1400, and sets it back to 0; the instant cash case must leave it out of its
        // payment.
        G::MoneytoAdd = 700;
        OfflineManager::Instance()->SetOfflineMenu(true);
        const BigInteger before = G::Coins;
        const int coinsBefore = g.CoinsFlying();
        LogCapture log;
        gm->AdShown = c.placement;
        // The argument appears in the log line, while the award is chosen by AdShown. Passing a
        // name that belongs to no award proves that the two are not mixed up.
        G::ResolveAward("SomePlacement");
        EXPECT_TRUE(log.Contains("Started: SomePlacement"));
        EXPECT_EQ(gm->AdShown, "");
        EXPECT_EQ(g.BoosterMenuOpen(), !c.closesMenu);
        // Counted before another frame runs, so the difference holds just the coins that the award
        // itself threw. The usage report is counted after a frame.
        const int burst = g.CoinsFlying() - coinsBefore;
        g.tw.Frames(1);
        EXPECT_EQ(g.http.CountEnding("/Tapvault/api/PostAdsCount"), 1);
        SettingsStore& s = g.tw.settings();
        if (c.placement == "InstantCash") {
            EXPECT_TRUE(B::isInstCash);
            // One frame has run since the award, so about 59.98 of the 60 s are left; an exact
            // comparison with 60 would fail.
            EXPECT_GT(B::InstCashTimer, 59.9f);
            EXPECT_EQ(G::Coins, before + hourly);
            EXPECT_EQ(burst, 50);
        } else if (c.placement == "DoubleCoins") {
            EXPECT_TRUE(B::isDblCash);
            EXPECT_EQ(G::CoinsAmmount, 2);
            EXPECT_EQ(s.GetString("isDblCash", ""), "True");
        } else if (c.placement == "EightHOffline") {
            EXPECT_EQ(G::HoursForCollection, 8);
            EXPECT_EQ(s.GetInt("HoursForCollection", 0), 8);
            EXPECT_EQ(B::bmg->TextInLabel->GetComponent<Label>()->text, "CURRENTLY ACTIVE");
        } else if (c.placement == "WingCoinMayhem") {
            EXPECT_TRUE(B::isWCCash);
            EXPECT_GT(G::TimeLeftOnWCMayhem, 9.9f);
            // The stored value is still the full 10 s written with the award, although the live
            // timer above has already lost a frame. Counting down does not write to the settings
            // on that frame.
            EXPECT_FLOAT_EQ(s.GetFloat("TimeLeftOnWCMayhem", 0), 10.0f);
        } else if (c.placement == "BestCoin") {
            EXPECT_TRUE(B::isBCash);
            EXPECT_TRUE(G::isBestCoin);
            EXPECT_EQ(G::BestCoin.get(), CoinsManager::GetBestUnlockedCoin());
            EXPECT_NE(G::BestCoin.get(), nullptr);
        } else {
            EXPECT_EQ(G::Coins, before + 1400);
            EXPECT_EQ(s.GetString("Coins", ""), bigint::ToText(before + 1400));
            EXPECT_EQ(G::MoneytoAdd, 0);
            // Doubling the offline cash does not extend the collection time, which the
            // EightHOffline award sets to 8.
            EXPECT_EQ(G::HoursForCollection, 4);
            EXPECT_FALSE(OfflineManager::Instance()->OfflineCashUI->ActiveSelf());
            EXPECT_EQ(burst, 50);
        }
    }
}

TEST(AdsAwards, EmptyOrUnknownPlacementGrantsNothing) {
    // The last name differs from a real placement just in its capitals, which shows that names are
    // matched exactly.
    for (std::string shown : {"", "Nonsense", "instantcash"}) {
        SCOPED_TRACE(shown);
        Game g;
        g.OpenBoosterMenu();
        G* gm = G::Controller();
        gm->AdShown = shown;
        const BigInteger coins = G::Coins;
        LogCapture log;
        // The argument is a real placement here, yet it grants nothing because AdShown names no
        // award. The call still logs and clears AdShown, but sends no usage report.
        G::ResolveAward("DoubleCoins");
        g.tw.Frames(1);
        EXPECT_EQ(log.Count("Started: DoubleCoins"), 1);
        EXPECT_EQ(gm->AdShown, "");
        EXPECT_FALSE(B::isDblCash || B::isInstCash || B::isWCCash || B::isBCash);
        EXPECT_EQ(G::CoinsAmmount, 1);
        EXPECT_EQ(G::Coins, coins);
        EXPECT_TRUE(g.BoosterMenuOpen());
        EXPECT_EQ(g.http.CountEnding("/Tapvault/api/PostAdsCount"), 0);
    }
}

TEST(AdsAwards, SkippedAndFailedAdsGrantNothing) {
    struct Case {
        ShowResult result;
        // Whether the error line is expected in the log: a failed ad logs it, a skipped one stays
        // quiet.
        bool warns;
    } cases[] = {{ShowResult::Skipped, false}, {ShowResult::Failed, true}};
    for (auto& c : cases) {
        Game g;
        g.OpenBoosterMenu();
        ASSERT_TRUE(g.tw.Click("StartWingCoinMayhem"));
        // The click records the placement before the outcome of the ad is known.
        EXPECT_EQ(G::Controller()->AdShown, "WingCoinMayhem");
        EXPECT_TRUE(G::WasOfflineWithAd);
        LogCapture log;
        ASSERT_TRUE(g.ads.AnswerPending(c.result));
        g.tw.Frames(1);
        EXPECT_EQ(log.Contains("The ad did not finish due to an error."), c.warns);
        EXPECT_FALSE(log.Contains("Started: "));
        EXPECT_FALSE(B::isWCCash);
        EXPECT_EQ(G::TimeLeftOnWCMayhem, 0);
        // The placement stays set after a skip or a failure, because it is ResolveAward that
        // clears it and neither outcome gets that far. The next ad request overwrites it.
        EXPECT_EQ(G::Controller()->AdShown, "WingCoinMayhem");
        EXPECT_TRUE(g.BoosterMenuOpen());
        EXPECT_EQ(g.http.CountEnding("/Tapvault/api/PostAdsCount"), 0);
    }
}

// The award hangs on AdShown: the first manager's ResolveAward reads and clears it, so those
// notified later find no placement, log their line and stop. Without the clearing, one ad would
// pay and report once per manager.
TEST(AdsAwards, SecondFinishNotificationOnlyLogs) {
    Game g;
    g.OpenBoosterMenu();
    ASSERT_TRUE(g.tw.Click("StartBestCoin"));
    LogCapture log;
    ASSERT_TRUE(g.ads.AnswerPending(ShowResult::Finished));
    g.tw.Frames(1);
    // Every registered manager hears the finish; only the first grants anything.
    EXPECT_GE(log.Count("Started: "), 2);
    EXPECT_EQ(g.http.CountEnding("/Tapvault/api/PostAdsCount"), 1);
    EXPECT_TRUE(B::isBCash);
}

TEST(AdsAwards, InstantCashWithoutIdleProductionStillBurstsAndCounts) {
    Game g;
    g.OpenBoosterMenu();
    // No production makes the hourly pay 0, so the balance must stay as it is while the 50 coins
    // and the booster's timer still start.
    G::CoinsPerSecond = 0;
    const BigInteger coins = G::Coins;
    const int before = g.CoinsFlying();
    ASSERT_TRUE(g.tw.Click("StartInstCashAd"));
    // The checks follow without a frame in between, so the award has to be complete by the time
    // AnswerPending returns.
    ASSERT_TRUE(g.ads.AnswerPending(ShowResult::Finished));
    EXPECT_EQ(G::Coins, coins);
    EXPECT_EQ(g.CoinsFlying() - before, 50);
    EXPECT_TRUE(B::isInstCash);
}

TEST(AdsManagerReadiness, ButtonFollowsTheServiceAndOnlyEverTurnsOn) {
    // Declared before the world so that it outlives it; the managers in the scene hold on to this
    // service until they are destroyed.
    DesktopAds none(DesktopAds::Mode::None, 5);
    TestWorld tw;
    tw.world().platform().ads = &none;
    tw.StartGame();
    tw.Frames(1);
    ASSERT_TRUE(tw.Click("SetBoosterMenu.true"));
    tw.Frames(1);
    GameObject* o = tw.world().Find("StartDoubleCoinAd");
    ASSERT_NE(o, nullptr);
    auto* button = o->GetComponent<Button>();
    auto* manager = o->GetComponent<AdsManager>();
    EXPECT_FALSE(button->interactable);
    EXPECT_EQ(manager->myPlacementId, "DoubleCoins");
    EXPECT_EQ(manager->gameId, TAPVAULT_ADS_GAME_ID);
    EXPECT_FALSE(manager->testMode);
    // Readiness of another placement must not enable this button. A manager reacts to the one in
    // its own myPlacementId.
    manager->OnAdReady("BestCoin");
    EXPECT_FALSE(button->interactable);
    manager->OnAdReady("DoubleCoins");
    EXPECT_TRUE(button->interactable);
    // A disabled button does nothing when clicked; with no ad nothing is shown either.
    EXPECT_TRUE(tw.Click("StartBestCoin"));
    EXPECT_EQ(G::Controller()->AdShown, "");
    EXPECT_FALSE(none.Showing());
}

TEST(AdsManagerReadiness, ListenersLeaveWithTheirScene) {
    ScriptedAds ads;
    TestWorld tw;
    tw.world().platform().ads = &ads;
    tw.StartGame();
    tw.Frames(1);
    // Opens the menu first, so that the managers on its buttons have started and registered before
    // the listeners are counted.
    ASSERT_TRUE(tw.Click("SetBoosterMenu.true"));
    tw.Frames(2);
    EXPECT_GE(ads.ListenerCount(), 5u);
    EXPECT_EQ(ads.GameId(), TAPVAULT_ADS_GAME_ID);
    ASSERT_TRUE(tw.Click("GotoShop"));
    tw.Frames(2);
    ASSERT_EQ(tw.world().ActiveSceneName(), "Shop");
    // Only the offline menu's manager (it survives with its object) may remain.
    EXPECT_LE(ads.ListenerCount(), 1u);
    // Sends a finish to whichever listeners are left. One that had stayed registered after its
    // object was destroyed would be called through a dangling pointer here.
    ads.Show("DoubleCoins");
    EXPECT_TRUE(ads.AnswerPending(ShowResult::Finished));
}

TEST(AdsDesktopStandIn, VideoPausesTheAppAndEndsFinishedOrSkipped) {
    // Notes starts and finishes in order and ignores the other two notifications. The same
    // listener serves all three services below, so its counts run on from one to the next.
    struct Listener : IAdsListener {
        std::vector<std::pair<std::string, ShowResult>> finished;
        std::vector<std::string> started;
        void OnAdReady(const std::string&) override {}
        void OnAdDidError(const std::string&) override {}
        void OnAdDidStart(const std::string& p) override { started.push_back(p); }
        void OnAdDidFinish(const std::string& p, ShowResult r) override { finished.emplace_back(p, r); }
    };
    TestWorld tw(false);
    auto* probe = tw.world().CreateObject("Probe")->AddComponent<PauseProbe>();

    // The stand-ins only report that they cover the app; their host relays that to the world.
    auto relay = [&tw](bool covered) { tw.world().SendApplicationPause(covered); };
    DesktopAds normal(DesktopAds::Mode::Normal, 3);
    normal.SetCoverRelay(relay);
    Listener l;
    normal.AddListener(&l);
    EXPECT_TRUE(normal.IsReady("DoubleCoins"));
    normal.Show("DoubleCoins");
    EXPECT_TRUE(normal.Showing());
    EXPECT_EQ(normal.Placement(), "DoubleCoins");
    EXPECT_EQ(probe->events, std::vector<bool>{true});
    EXPECT_EQ(l.started, std::vector<std::string>{"DoubleCoins"});
    // 29 ticks of 0.1 s leave 0.1 s of the 3. The last tick is 0.11 s rather than 0.1, so
    // accumulated float error cannot leave a sliver of time and keep the video open.
    for (int i = 0; i < 29; ++i) normal.Tick(0.1f);
    EXPECT_TRUE(normal.Showing());
    EXPECT_NEAR(normal.SecondsLeft(), 0.1f, 1e-4);
    normal.Tick(0.11f);
    EXPECT_FALSE(normal.Showing());
    ASSERT_EQ(l.finished.size(), 1u);
    EXPECT_EQ(l.finished[0].second, ShowResult::Finished);
    EXPECT_EQ(probe->events, (std::vector<bool>{true, false}));

    normal.Show("BestCoin");
    normal.Tick(1);
    // Closing with time left ends the video as Skipped, and the app resumes just as after a full
    // view.
    normal.Close();
    ASSERT_EQ(l.finished.size(), 2u);
    EXPECT_EQ(l.finished[1], (std::pair<std::string, ShowResult>{"BestCoin", ShowResult::Skipped}));
    // Each video adds a pause and a resume, so two videos make four events; the failing one below
    // brings the count to six.
    EXPECT_EQ(probe->events.size(), 4u);

    DesktopAds failing(DesktopAds::Mode::Fail, 3);
    failing.SetCoverRelay(relay);
    failing.AddListener(&l);
    failing.Show("InstantCash");
    // In Fail mode the first tick ends the video, long before its 3 s are over. The pause must
    // still be followed by a resume, or the game would stay halted.
    failing.Tick(0.016f);
    ASSERT_EQ(l.finished.size(), 3u);
    EXPECT_EQ(l.finished[2].second, ShowResult::Failed);
    EXPECT_EQ(probe->events.back(), false);

    DesktopAds none(DesktopAds::Mode::None, 3);
    none.SetCoverRelay(relay);
    none.AddListener(&l);
    EXPECT_FALSE(none.IsReady("InstantCash"));
    // With no ads to offer, Show does nothing: no listener is called and the app is not paused, so
    // both counts stay where the failing video left them.
    none.Show("InstantCash");
    none.Tick(10);
    EXPECT_FALSE(none.Showing());
    EXPECT_EQ(l.finished.size(), 3u);
    EXPECT_EQ(probe->events.size(), 6u);
    // The listener is destroyed before normal, which was declared earlier, so it is taken off
    // while it still exists.
    normal.RemoveListener(&l);
    failing.RemoveListener(&l);
}

TEST(AdsDesktopStandIn, OverlayShowsTheVideoAndItsCloseControlSkips) {
    DesktopAds ads(DesktopAds::Mode::Normal, 2);
    TestWorld tw;
    tw.world().platform().ads = &ads;
    tw.StartGame();
    tw.Frames(1);
    ASSERT_TRUE(tw.Click("SetBoosterMenu.true"));
    tw.Frames(1);
    ASSERT_TRUE(tw.Click("StartDoubleCoinAd"));
    tw.Frames(1);
    ASSERT_TRUE(ads.Showing());
    GameObject* video = tw.world().Find("AdVideo");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(tw.world().Find("AdPlacement")->GetComponent<Label>()->text, "DoubleCoins");
    EXPECT_EQ(tw.world().Find("AdCountdown")->GetComponent<Label>()->text, "Reward in 2 s");
    ASSERT_TRUE(tw.Click("CloseAd"));
    tw.Frames(1);
    EXPECT_FALSE(ads.Showing());
    // The overlay hides its object instead of destroying it, so the pointer found earlier can
    // still be read. Closing counts as a skip, which leaves the placement set and the booster off.
    EXPECT_FALSE(video->ActiveSelf());
    EXPECT_FALSE(B::isDblCash);
    EXPECT_EQ(G::Controller()->AdShown, "DoubleCoins");
}

// The overlay draws any ads service that leaves its video to the game, from the state the
// service exposes, and its close control goes back to that service.
TEST(AdsOverlay, DrawsTheVideoOfAnyServiceThatLeavesItToTheGame) {
    // Overrides the two calls that the overlay needs. The test sets video to decide what is drawn,
    // with an empty optional meaning no video, and counts the requests to close.
    struct DrawnAds : ScriptedAds {
        std::optional<Video> video;
        int closes = 0;
        std::optional<Video> VideoToDraw() const override { return video; }
        void CloseVideo() override { ++closes; }
    } ads;
    TestWorld tw;
    tw.world().platform().ads = &ads;
    tw.StartGame();
    tw.Frames(1);
    EXPECT_EQ(tw.world().Find("AdVideo"), nullptr);  // hidden objects are not found
    ads.video = IAdsService::Video{.placement = "BestCoin", .secondsLeft = 4.2f};
    tw.Frames(1);
    GameObject* video = tw.world().Find("AdVideo");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(tw.world().Find("AdPlacement")->GetComponent<Label>()->text, "BestCoin");
    // Seconds are rounded up, so 4.2 reads as 5 and the label does not show 0 while time is left.
    EXPECT_EQ(tw.world().Find("AdCountdown")->GetComponent<Label>()->text, "Reward in 5 s");
    ASSERT_TRUE(tw.Click("CloseAd"));
    // The press just passes the request to the service. The overlay goes away on the next frame
    // after the service stops offering a video.
    EXPECT_EQ(ads.closes, 1);
    ads.video.reset();
    tw.Frames(1);
    EXPECT_FALSE(video->ActiveSelf());
}

// A double-coins booster running when the game ends, by quitting or by being killed,
// runs on after the next start with the time it had left when it was last saved.
TEST(BoostersRestart, ARunningDoubleCoinsBoosterOutlivesARestart) {
    // After quitting, the 10 s of waiting must have been saved, so about 110 of the 120 s are left
    // and 111 gives some slack. After a kill the last save may date from the start of the booster,
    // so up to the full 120 s is accepted. Both must keep more than 100 s.
    const struct {
        const char* how;
        const char* ending;
        float mostLeft;  // seconds left at most after the restart
        bool killed;
    } cases[] = {{"quit", "", 111, false}, {"killed", "crash\n", 120, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        TempFolder dir;
        const std::string start =
            "frames 2\nclick SetBoosterMenu.true\nframes 1\nclick StartDoubleCoinAd\nframes 1\nad finish\nframes 2\n";
        DriverResult first = RunDriver(dir.path(), start + "wait 10\n" + c.ending);
        // Compares two truths: the exit code has to be 0 for a quit and anything else for a kill.
        // A crash command that ended normally would fail here instead of testing a plain quit
        // twice.
        ASSERT_EQ(first.exitCode == 0, !c.killed) << first.err;
        // A second process on the same folder, so everything it knows of the booster comes from
        // disk. The dump is its last JSON line, which Last picks up below.
        DriverResult again = RunDriver(dir.path(), "frames 2\ndump\n");
        ASSERT_EQ(again.exitCode, 0) << again.err;
        const nlohmann::json state = again.Last();
        EXPECT_TRUE(state["BoosterManager"]["isDblCash"].get<bool>());
        const float left = state["BoosterManager"]["DblCashTimer"].get<float>();
        EXPECT_GT(left, 100);
        EXPECT_LE(left, c.mostLeft);
        EXPECT_EQ(state["CoinsAmmount"], "2");
    }
}
