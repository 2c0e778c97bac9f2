// The game spine: number display and scaling, saved settings, the main controller's
// start-up and per-frame routine, the back key and the sound switches.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iterator>

#include <sqlite3.h>

#include "TestWorld.h"
#include "engine/Audio.h"
#include "engine/UI.h"
#include "game/boosters/BoosterManager.h"
#include "game/coins/CoinBehaviour.h"
#include "game/coins/CoinTemplates.h"
#include "game/coins/CoinsManager.h"
#include "game/core/GameManager.h"
#include "game/core/NumberFormat.h"
#include "game/shop/PrestigeManager.h"
#include "services/AtomicFile.h"
#include "services/Log.h"
#include "services/nrbf/CoinFileFormat.h"

using G = GameManager;

// Cuts digits off instead of rounding: 1999 becomes 1.99k, not 2.00k. A minus sign stays in front
// and does not count as a digit. The table also pins both ends: 999 is shown plain, 63 nines still
// get the last suffix, and a 64-digit number comes back as bare digits.
TEST(CoreNumbers, DisplayTable) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"999", "999"},
        {"100", "100"},
        {"1000", "1.00k"},
        {"1999", "1.99k"},
        {"12345", "12.34k"},
        {"123456", "123.45k"},
        {"1234567", "1.23M"},
        {"1" + std::string(15, '0'), "1.00Q"},
        {std::string(63, '9'), "999.99AH"},
        {"1" + std::string(63, '0'), "1" + std::string(63, '0')},
        {"-1234", "-1.23k"},
        {"0", "0"},
        {"1" + std::string(39, '0'), "1.00AA"},
    };
    for (auto& c : cases) EXPECT_EQ(G::MakeCommaStellen(c.in), c.out) << c.in;
}

TEST(CoreNumbers, EverySuffixOfTheTable) {
    // Written out here rather than taken from the code: each group of three digits has its letters.
    const char* suffixes[] = {"k", "M", "B",  "T",  "Q",  "S",  "O",  "N",  "D",  "U",
                              "V", "C", "AA", "AB", "AC", "AD", "AE", "AF", "AG", "AH"};
    for (size_t i = 0; i < std::size(suffixes); ++i) {
        // The zeros place the number at the start of its group: i = 0 gives 3 zeros, so 1000 and
        // "1.00k"; i = 19 gives 60 zeros and "1.00AH".
        const size_t zeros = 3 * (i + 1);
        SCOPED_TRACE(suffixes[i]);
        EXPECT_EQ(G::MakeCommaStellen("1" + std::string(zeros, '0')), std::string("1.00") + suffixes[i]);
        // Three more digits, all nines, make the largest number that still belongs to this suffix:
        // 999999 must show 999.99k and not roll over to 1.00M.
        EXPECT_EQ(G::MakeCommaStellen(std::string(zeros + 3, '9')), std::string("999.99") + suffixes[i]);
    }
}

TEST(CoreNumbers, ScientificNotation) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"0", "0"},
        {"999", "999"},
        {"1000", "1.00e3"},
        {"1999", "1.99e3"},
        {"123456789", "1.23e8"},
        {"-12345", "-1.23e4"},
        {"1" + std::string(69, '0'), "1.00e69"},  // beyond the suffixes' reach
    };
    // The notation is a setting outside the test and outlives this call, so it is put back to
    // suffixes below. The loop uses EXPECT rather than ASSERT, so a failing row does not skip that
    // step.
    SetNotation(Notation::Scientific);
    for (auto& c : cases) EXPECT_EQ(G::MakeCommaStellen(c.in), c.out) << c.in;
    SetNotation(Notation::Suffixes);
    EXPECT_EQ(G::MakeCommaStellen("123456789"), "123.45M");
}

// The factor is whole + hundredths/100, worked out in integers. For 253125 times 2.25, the whole
// part gives 506250, the hundredths give 253125 * 25 / 100 = 63281 with the rest dropped, and the
// sum is 569531. The division cuts toward zero, so -3 gives -6 + 0 = -6, where rounding down would
// give -7.
TEST(CoreNumbers, MultiplierTruncatesOnlyTheHundredths) {
    struct Case {
        long long in;
        int whole, hundredths;
        long long out;
    } cases[] = {{50000, 2, 25, 112500}, {253125, 2, 25, 569531}, {3, 2, 25, 6},   {-3, 2, 25, -6},    {7, 1, 95, 13},
                 {7, 1, 0, 7},           {7, 0, 50, 3},           {50, 1, 75, 87}, {1000, 1, 95, 1950}};
    for (auto& c : cases) EXPECT_EQ(BigIntegerMultiplikator(c.in, c.whole, c.hundredths), BigInteger(c.out)) << c.in;
}

TEST(CoreNumbers, ConversionsAreExactOrNearest) {
    auto big = *bigint::Parse("123456789012345678901234567890");
    EXPECT_EQ(bigint::ToText(big), "123456789012345678901234567890");
    EXPECT_EQ(bigint::ToText(BigInteger(-42)), "-42");
    EXPECT_FALSE(bigint::Parse("12a"));
    EXPECT_FALSE(bigint::Parse(""));
    EXPECT_FALSE(bigint::Parse("-"));
    // Neighbouring floats are 8 apart at this size, so 123456789 cannot be held exactly; the
    // nearest one is 123456792.
    EXPECT_FLOAT_EQ(bigint::ToFloat(BigInteger(123456789)), 123456792.0f);
    // 10^40 lies beyond the largest float, about 3.4 * 10^38, and 10^400 beyond the largest
    // double, about 1.8 * 10^308. Both conversions must answer infinity.
    EXPECT_TRUE(std::isinf(bigint::ToFloat(*bigint::Parse("1" + std::string(40, '0')))));
    EXPECT_TRUE(std::isinf(bigint::ToDouble(*bigint::Parse("1" + std::string(400, '0')))));
    // This is 2^53 + 1, the first whole number a double cannot hold. A constructor that went
    // through a double would end in 992 instead of 993.
    EXPECT_EQ(BigInteger(int64_t(9007199254740993LL)), *bigint::Parse("9007199254740993"));
}

// Sets up a lone controller without loading a scene, so the tests decide when settings are read
// and can fill the store beforehand.
class CoreSettings : public ::testing::Test {
protected:
    TestWorld tw;
    // Belongs to the world in tw. The round-trip test creates another controller after Restart
    // instead of going on with this pointer.
    GameManager* gm = nullptr;
    void SetUp() override {
        GameObject* o = tw.world().CreateObject("GameManager");
        o->tag = "GameController";
        gm = o->AddComponent<GameManager>();
    }
};

TEST_F(CoreSettings, EmptyStoreYieldsFirstRunDefaults) {
    gm->GetAllVars();
    EXPECT_EQ(G::Coins, 0);
    EXPECT_EQ(G::CoinsPerClick, 1);
    EXPECT_EQ(G::UpgradeCPCPrice, 50000);
    EXPECT_EQ(G::UpgradeWingCoinChance, 10000);
    EXPECT_EQ(G::CoinSpeedInPipe, 3);
    EXPECT_EQ(G::CoinsMaxPerQ, 100);
    EXPECT_EQ(G::Röhrentype, 1);
    EXPECT_EQ(G::MaxMiniGames, 3);
    EXPECT_EQ(G::MiniGameSixPrice, BigInteger(7500000000000LL));
    // About 8.8 * 10^19, more than a 64-bit integer holds, so the expected value has to be parsed
    // from text. The price above it still fits in a long long.
    EXPECT_EQ(G::TubeSevenPrice, *bigint::Parse("87629900000000000000"));
    EXPECT_EQ(G::CoinsAmmount, 1);
    EXPECT_EQ(G::HoursForCollection, 4);
    EXPECT_TRUE(G::MusicOn);
    EXPECT_TRUE(G::SoundOn);
    EXPECT_FALSE(G::WasOffline);
    EXPECT_EQ(G::OldDate, tw.clock().Now());  // an immediate offline calculation pays nothing
    EXPECT_EQ(G::NewDate, DateTime{});
    EXPECT_EQ(PrestigeManager::CurrentLevel, 0);
}

// Sets values that differ from the defaults, saves, restarts and loads again. A field that was not
// written or not read would show its default and fail.
TEST_F(CoreSettings, RoundTripKeepsEveryFieldAndEncodings) {
    gm->GetAllVars();
    // 29 digits, far past 64 bits, so the balance survives only if it is stored without passing
    // through a machine integer or a double.
    G::Coins = *bigint::Parse("98765432109876543210987654321");
    G::Röhrentype = 3;
    G::MusicOn = false;
    G::HoursForCollection = 8;
    G::TimeLeftOnWCMayhem = 4.5f;
    BoosterManager::isDblCash = true;
    BoosterManager::DblCashTimer = 61.25f;
    PrestigeManager::CurrentLevel = 2;
    // The 0.4 s is there to be lost: the stored text carries whole seconds, so 18:30:15.4 comes
    // back as 18:30:15.
    G::NewDate = DateTime::FromCivil(2026, 12, 24, 18, 30, 15) + TimeSpan::FromSeconds(0.4);
    gm->SaveAllVars();
    EXPECT_EQ(tw.settings().GetString("Röhrentype", ""), "3");  // stored as text
    EXPECT_EQ(tw.settings().GetString("MusicOn", ""), "False");
    EXPECT_EQ(tw.settings().GetString("isDblCash", ""), "True");
    tw.settings().Commit();

    tw.Restart();  // a new process on the same store
    GameObject* o = tw.world().CreateObject("GameManager");
    o->tag = "GameController";
    o->AddComponent<GameManager>()->GetAllVars();
    EXPECT_EQ(bigint::ToText(G::Coins), "98765432109876543210987654321");
    EXPECT_EQ(G::Röhrentype, 3);
    EXPECT_FALSE(G::MusicOn);
    EXPECT_EQ(G::HoursForCollection, 8);
    EXPECT_FLOAT_EQ(G::TimeLeftOnWCMayhem, 4.5f);
    EXPECT_TRUE(BoosterManager::isDblCash);
    EXPECT_FLOAT_EQ(BoosterManager::DblCashTimer, 61.25f);
    EXPECT_EQ(PrestigeManager::CurrentLevel, 2);
    // The date saved from NewDate is loaded into OldDate, the start of the offline period, while
    // NewDate itself is left for the new run to fill.
    EXPECT_EQ(G::OldDate, DateTime::FromCivil(2026, 12, 24, 18, 30, 15));  // whole seconds
}

// Two odd but valid spellings and four unusable values share one store, which shows that a bad
// value costs its own field and does not stop the rest from loading.
TEST_F(CoreSettings, BooleansIgnoreCaseAndBadValuesFallBackWithAWarning) {
    SettingsStore& s = tw.settings();
    s.SetString("MusicOn", "false");
    s.SetString("SoundOn", "TRUE");
    s.SetString("Coins", "12x4");
    s.SetString("WasOFF", "maybe");
    // Digits throughout, but larger than a 32-bit int can hold, so this takes the overflow path
    // rather than the "not a number" path.
    s.SetString("Röhrentype", "99999999999");
    // Lacks the T between date and time, and the seconds, that the stored form has. The date falls
    // back to the current time, so no offline earnings arise from it.
    s.SetString("OffDate", "2026-12-24 18:30");
    // Must exist before GetAllVars, since the warnings checked below are written during that call.
    LogCapture log;
    gm->GetAllVars();
    EXPECT_FALSE(G::MusicOn);
    EXPECT_TRUE(G::SoundOn);
    EXPECT_EQ(G::Coins, 0);
    EXPECT_FALSE(G::WasOffline);
    EXPECT_EQ(G::Röhrentype, 1);
    EXPECT_EQ(G::OldDate, tw.clock().Now());
    EXPECT_TRUE(log.Contains("\"Coins\""));
    EXPECT_TRUE(log.Contains("\"WasOFF\""));
    EXPECT_TRUE(log.Contains("\"Röhrentype\""));
    EXPECT_TRUE(log.Contains("\"OffDate\""));
}

TEST(CoreSettingsStore, DamagedDatabaseIsMovedAsideAndAFreshStoreStarts) {
    TestWorld tw(false);
    std::string path = tw.dataDir() + "/broken.sqlite3";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        // An SQLite file starts with a fixed header, which this text does not have, so the library
        // refuses it as a database.
        std::fputs("this is not a database, just text that happens to be here", f);
        std::fclose(f);
    }
    LogCapture log;
    SettingsStore s;
    EXPECT_TRUE(s.Open(path));
    s.SetString("Coins", "5");
    EXPECT_TRUE(s.Commit());
    EXPECT_TRUE(log.Contains("moved it aside"));
    // The new name ends in a part the test does not predict, so files are counted by their prefix;
    // rfind with position 0 is a plain "starts with" test.
    int aside = 0;
    for (auto& e : std::filesystem::directory_iterator(tw.dataDir()))
        if (e.path().filename().string().rfind("broken.sqlite3.damaged-", 0) == 0) ++aside;
    EXPECT_EQ(aside, 1);
}

TEST(CoreSettingsStore, CommitIsAllOrNothingAndSurvivesReopen) {
    TestWorld tw(false);
    std::string path = tw.dataDir() + "/s.sqlite3";
    {
        SettingsStore s;
        ASSERT_TRUE(s.Open(path));
        s.SetString("a", "1");
        s.SetInt("b", 2);
        s.SetFloat("c", 0.5f);
        s.Commit();
        s.SetString("d", "uncommitted");  // lost with the process... unless the destructor commits
    }
    // The first store was destroyed at the end of its block, so these values can come only from
    // the file.
    SettingsStore s;
    ASSERT_TRUE(s.Open(path));
    EXPECT_EQ(s.GetString("a", ""), "1");
    EXPECT_EQ(s.GetInt("b", 0), 2);
    EXPECT_FLOAT_EQ(s.GetFloat("c", 0), 0.5f);
    s.DeleteAll();
    s.Commit();
    // Opened while s is still open. A second connection sees just what has been committed, so the
    // missing key proves that the deletion reached the file.
    SettingsStore again;
    ASSERT_TRUE(again.Open(path));
    EXPECT_FALSE(again.HasKey("a"));
}

// The fraction is dropped, not rounded: 04:05:06.9 returns as 04:05:06. The zero date must survive
// as well, because it is the value NewDate has on a first run.
TEST(CoreDates, StoredTextRoundTripsToWholeSeconds) {
    DateTime t = DateTime::FromCivil(2026, 2, 3, 4, 5, 6) + TimeSpan::FromSeconds(0.9);
    auto back = DateTime::ParseStored(t.ToIso8601());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, DateTime::FromCivil(2026, 2, 3, 4, 5, 6));
    auto zero = DateTime::ParseStored(DateTime{}.ToIso8601());
    ASSERT_TRUE(zero);
    EXPECT_EQ(*zero, DateTime{});
    EXPECT_EQ(DateTime::FromCivil(2026, 12, 22, 21, 50, 51).ToIso8601(), "2026-12-22T21:50:51");
}

class CoreController : public ::testing::Test {
protected:
    TestWorld tw;
    // Asks afresh on each call, because returning to the main scene replaces the controller. A
    // pointer kept across GotoGame may refer to the removed one.
    GameManager* Gm() { return GameManager::Controller(); }
};

// Start-up n stores 50 - n, so the first leaves 49 and the fiftieth leaves 0 with the rating
// window still hidden. The next one loads that 0, shows the window and sets the counter to 400.
TEST_F(CoreController, RatingCountdownAcrossStartUps) {
    tw.StartGame();
    EXPECT_EQ(tw.settings().GetInt("StartsRequiered", -99), 49);  // 50 loaded, 49 stored
    // Begins at 2 because StartGame was the first start-up; the 49 passes bring the stored 49 down
    // to 0.
    for (int i = 2; i <= 50; ++i) {
        Gm()->GotoGame();
        tw.Frames(2);  // the load, then the frame that removes the old controller
    }
    EXPECT_EQ(tw.settings().GetInt("StartsRequiered", -99), 0);
    EXPECT_FALSE(Gm()->RatingUI && Gm()->RatingUI->ActiveInHierarchy());
    Gm()->GotoGame();  // the 51st start-up
    tw.Frames(2);
    EXPECT_EQ(tw.settings().GetInt("StartsRequiered", -99), 400);
    ASSERT_TRUE(Gm()->RatingUI);
    EXPECT_TRUE(Gm()->RatingUI->ActiveInHierarchy());
}

TEST_F(CoreController, OneControllerSurvivesAReloadAndItIsTheNewOne) {
    tw.StartGame();
    GameManager* first = Gm();
    first->GotoShop();
    tw.Frames(1);
    EXPECT_EQ(tw.world().ActiveSceneName(), "Shop");
    EXPECT_EQ(Gm(), first);  // the controller lives on in the shop
    first->GotoGame();
    // Right after the load the old and the new controller can both exist. The second frame lets
    // the old one go, so the count below is one.
    tw.Frames(2);
    auto all = tw.world().FindGameObjectsWithTag("GameController");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_NE(Gm(), first);
    EXPECT_NE(Gm()->CoinText.get(), nullptr);  // its labels belong to the scene on screen
}

TEST_F(CoreController, CpsLabelRefreshesOnceASecondAndBalanceEveryFrame) {
    tw.StartGame();
    tw.Frames(1);
    G::Coins = 12345;
    G::CPS = 1999;
    tw.Frames(1);
    EXPECT_EQ(Gm()->CoinText->text, "12.34k");
    // The balance label has already changed, but the CPS label waits for the current second to end
    // and still shows its earlier text.
    EXPECT_EQ(Gm()->CPSText->text, "CPS: 0");
    tw.Run(1.0f);
    EXPECT_EQ(Gm()->CPSText->text, "CPS: 1.99k");
    // Showing the figure also resets it, so each second counts from zero.
    EXPECT_EQ(G::CPS, 0);
    // The one-second timer must have been armed again; at zero or below, the expression gives 0
    // and the check fails.
    EXPECT_FLOAT_EQ(G::timeLeft > 0 ? 1.0f : 0.0f, 1.0f);
    // An unchanged balance is shown again once the notation changes.
    SetNotation(Notation::Scientific);
    tw.Frames(1);
    // Copied now because the label is rewritten once the notation is back. With the balance still
    // 12345, a label that was refreshed just on a changed amount would keep 12.34k here.
    const std::string scientific = Gm()->CoinText->text;
    SetNotation(Notation::Suffixes);
    EXPECT_NE(scientific, "12.34k");
    tw.Frames(1);
    EXPECT_EQ(Gm()->CoinText->text, "12.34k");
}

TEST_F(CoreController, BackKeyClosesCreditsThenSettingsThenBoosters) {
    tw.StartGame();
    tw.Frames(1);
    GameManager* gm = Gm();
    gm->SetBoosterMenu(true);
    gm->SetSettingsMenu(true);
    gm->SetCreditsMenu(true);
    EXPECT_FALSE(gm->SettingsMenu->ActiveSelf());  // credits hide the settings menu
    size_t before = tw.audio().Started().size();
    // The key goes down once and stays down until the BackUp below. While it is held, each frame
    // closes one more menu: credits first, which brings the settings back, then settings, then
    // boosters.
    tw.world().QueueInput({InputEvent::Kind::BackDown, {}});
    tw.Frames(1);
    EXPECT_FALSE(gm->CreditsMenu->ActiveSelf());
    EXPECT_TRUE(gm->SettingsMenu->ActiveSelf());
    tw.Frames(1);
    EXPECT_FALSE(gm->SettingsMenu->ActiveSelf());
    EXPECT_TRUE(gm->BoosterMenu->ActiveSelf());
    tw.Frames(1);
    EXPECT_FALSE(gm->BoosterMenu->ActiveSelf());
    tw.Frames(3);  // nothing left to close: no more sounds
    tw.world().QueueInput({InputEvent::Kind::BackUp, {}});
    tw.Frames(1);
    auto& started = tw.audio().Started();
    // One sound for each of the three menus closed. The frames after that, with the key still
    // held, must add none.
    ASSERT_EQ(started.size() - before, 3u);
    for (size_t i = before; i < started.size(); ++i) EXPECT_EQ(started[i], "back.wav");
}

TEST_F(CoreController, SoundSwitchesSaveAndSilenceEffects) {
    tw.StartGame();
    tw.Frames(1);
    GameManager* gm = Gm();
    EXPECT_EQ(gm->FXButton->sprite, gm->ONSwitch);
    gm->ToggleSound();
    EXPECT_EQ(gm->FXButton->sprite, gm->OFFSwitch);
    EXPECT_EQ(tw.settings().GetString("SoundOn", ""), "False");
    // Counts from here, since starting the game has already put sounds in the list. With the
    // switch off, neither call may add an entry.
    size_t before = tw.audio().Started().size();
    gm->PlayAudioBuy();
    gm->PlayAudioCantBuy();
    EXPECT_EQ(tw.audio().Started().size(), before);
    gm->ToggleSound();
    gm->PlayAudioRise();
    gm->PlayAudioCantBuy();  // replaces the rising sound
    gm->StopAudioCantBuy();  // finds the refusal sound set: stops nothing
    EXPECT_TRUE(gm->Sounds->IsPlaying());
    EXPECT_EQ(gm->Sounds->clip, "cantbuy.wav");

    GameObject* music = tw.world().FindWithTag("MM");
    auto* track = music->GetComponent<AudioSource>();
    EXPECT_TRUE(track->IsPlaying());
    gm->ToggleMusic();
    EXPECT_FALSE(track->IsPlaying());
    EXPECT_EQ(tw.settings().GetString("MusicOn", ""), "False");
    gm->ToggleMusic();
    EXPECT_TRUE(track->IsPlaying());
}

// The list of started sounds covers the whole run, so the second count starts from zero and must
// still find a single play after the trip to the shop and back.
TEST_F(CoreController, MusicIsNotRestartedOnReturnAndStaysSingle) {
    tw.StartGame();
    tw.Frames(1);
    size_t plays = 0;
    for (auto& c : tw.audio().Started()) plays += c == "music.ogg";
    EXPECT_EQ(plays, 1u);
    Gm()->GotoShop();
    tw.Frames(1);
    Gm()->GotoGame();
    tw.Frames(2);
    plays = 0;
    for (auto& c : tw.audio().Started()) plays += c == "music.ogg";
    EXPECT_EQ(plays, 1u);
    EXPECT_EQ(tw.world().FindGameObjectsWithTag("MM").size(), 1u);
}

TEST_F(CoreController, BestCoinClearsTheFrameAfterItsTimeRunsOut) {
    tw.StartGame();
    tw.Frames(1);
    G::isBestCoin = true;
    G::TimeLeftOnBC = 0.05f;
    tw.Frames(3, 0.02f);  // 0.05 -> 0.03 -> 0.01 -> -0.01
    // The third frame took the time below zero, yet the flag still stands; the next frame finds
    // the time used up and clears it.
    EXPECT_TRUE(G::isBestCoin);
    tw.Frames(1, 0.02f);
    EXPECT_FALSE(G::isBestCoin);
}

namespace {
// Answers the once-a-second draw (0..99) from a list; other draws come from a seed.
class ScriptedDraws : public IRandom {
public:
    // Used up from the front; once empty, once-a-second draws come from rest as well.
    std::vector<int> draws;
    // The fixed seed makes the other draws the same on every run.
    SeededRandom rest{3};
    int Range(int a, int b) override {
        // Only the range 0 to 100 is answered from the list. Other random choices in the same
        // frame therefore cannot use up the value meant for the winged coin.
        if (a == 0 && b == 100 && !draws.empty()) {
            int v = draws.front();
            draws.erase(draws.begin());
            return v;
        }
        return rest.Range(a, b);
    }
    float RangeFloat(float a, float b) override { return rest.RangeFloat(a, b); }
};
}  // namespace

TEST_F(CoreController, WingedCoinDrawSpawnsBelowTheChanceOnly) {
    tw.StartGame();
    tw.Frames(1);
    ScriptedDraws draws;
    tw.world().platform().random = &draws;
    // A draw spawns when it is less than the chance, so 4 means the draws 0 to 3, four in a
    // hundred. The cases sit on both sides of that edge.
    G::WingCoinChance = 4;
    struct Case {
        int draw;
        bool spawns;
    } cases[] = {{0, true}, {3, true}, {4, false}, {99, false}};
    for (auto& c : cases) {
        draws.draws = {c.draw};
        size_t before = tw.world().FindGameObjectsWithTag("WC").size();
        // Leaves almost nothing of the current second, so the next frame ends it and makes the
        // draw without a whole second having to be run.
        G::timeLeft = 0.001f;
        tw.Frames(1);
        size_t after = tw.world().FindGameObjectsWithTag("WC").size();
        EXPECT_EQ(after > before, c.spawns) << "draw " << c.draw;
    }
    // The platform holds a pointer to a local object, while the world is torn down after this
    // function returns. The world's own source must be back before draws is gone.
    tw.world().platform().random = &tw.random();
}

TEST_F(CoreController, WingedCoinBurstSpawnsEveryTenthOfASecondInTheMainSceneOnly) {
    tw.StartGame();
    tw.Frames(1);
    // Turns off the once-a-second coins, so every coin counted below comes from the burst.
    G::WingCoinChance = 0;
    G::TimeLeftOnWCMayhem = 10;
    G::WCMayhemTime = 0.1f;
    int spawned = 0;
    size_t last = 0;
    for (int i = 0; i < 660; ++i) {  // 11 s at 60 frames a second
        tw.Frames(1);
        size_t now = tw.world().FindGameObjectsWithTag("WC").size();
        // Only increases are added up, because coins that leave the world lower the count in
        // between. A coin arriving in the frame another leaves is missed, which also keeps the sum
        // below the true number.
        if (now > last) spawned += int(now - last);
        last = now;
    }
    // One about every 0.1 s (each re-arm drops the overshoot, so a little fewer than 100).
    EXPECT_GE(spawned, 85);
    // 10 s at one coin per 0.1 s gives 100 at the most, and the eleventh second of the loop must
    // add nothing.
    EXPECT_LE(spawned, 100);
    EXPECT_LE(G::TimeLeftOnWCMayhem, 0);
    // Away from the main scene the burst waits.
    G::TimeLeftOnWCMayhem = 5;
    Gm()->GotoShop();
    tw.Frames(1);  // this frame still belongs to the main scene
    // Read after the frame that still counted down in the main scene, so the comparison covers
    // time spent in the shop alone.
    float inShop = G::TimeLeftOnWCMayhem;
    tw.Run(1.0f);
    EXPECT_EQ(tw.world().ActiveSceneName(), "Shop");
    EXPECT_FLOAT_EQ(G::TimeLeftOnWCMayhem, inShop);
}

TEST(CoreOldSave, AFailedMoveKeepsTheOldSaveForTheNextStart) {
    TestWorld tw;
    tw.settings().SetString("SilverWorth", "4242");
    tw.world().Instantiate([](World& w) {
        GameObject* o = w.CreateObject("GameManager");
        o->tag = "GameController";
        // The broken definitions are in place before the controller is added, so the move of the
        // old save finds no coins to put the value into.
        o->AddComponent<CoinsManager>()->CoinsData = "{ this is not json";
        o->AddComponent<GameManager>();
        return o;
    });
    EXPECT_TRUE(tw.settings().HasKey("SilverWorth"));  // nothing was moved, so nothing is forgotten
    tw.Restart();
    tw.StartGame();  // now with the real definitions
    EXPECT_FALSE(tw.settings().HasKey("SilverWorth"));
    ASSERT_TRUE(CoinsManager::Find("Silver"));
    EXPECT_EQ(CoinsManager::Find("Silver")->Worth, 4242);
}

TEST(CoreSettingsStore, OddRowsAndWrongTypesDoNotStopTheGame) {
    TestWorld tw(false);
    std::string path = tw.dataDir() + "/odd.sqlite3";
    {
        SettingsStore s;
        ASSERT_TRUE(s.Open(path));
        s.SetInt("Coins", 5000);  // a number where the game keeps text
        s.Commit();
    }
    // The row is written with SQLite directly in order to get a NULL key into the table. The
    // connection is closed before the store opens the file.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, "INSERT INTO prefs(key, type, value) VALUES(NULL, 'string', 'x');", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    LogCapture log;
    SettingsStore s;
    ASSERT_TRUE(s.Open(path));
    // A row of the wrong type is not converted: the caller gets its default, "0", and not "5000".
    EXPECT_EQ(s.GetString("Coins", "0"), "0");
    EXPECT_TRUE(log.Contains("without a key"));
    EXPECT_TRUE(log.Contains("\"Coins\" holds \"5000\" (not stored as text)"));
    // The row that was passed over is kept with its original type. The row without a key is merely
    // logged and does not count here.
    ASSERT_EQ(s.ReplacedRows().size(), 1u);
    EXPECT_EQ(s.ReplacedRows()[0].type, "int");
}

TEST_F(CoreController, TheBackSoundOfALeftSceneIsNotCutOff) {
    tw.StartGame();
    tw.Frames(1);
    Gm()->GotoShop();
    tw.Frames(2);
    ASSERT_TRUE(tw.Click("LeaveShop"));
    tw.Frames(4);  // the new main scene's controller has replaced the old one by now
    EXPECT_EQ(tw.world().FindGameObjectsWithTag("GameController").size(), 1u);
    EXPECT_TRUE(tw.audio().AnyPlaying("back.wav"));
}

TEST_F(CoreController, CoinsCreditedWhileASceneIsLeftAreKept) {
    tw.StartGame();
    tw.Frames(1);
    Gm()->GotoShop();
    tw.Frames(2);
    // A coin still flying in the shop when the player leaves: it is credited as the shop
    // goes, after the shop has saved; the main scene must not load the store over it.
    GameObject* coin = tw.world().Instantiate(MakeFlyingCoinTemplate());
    coin->GetComponent<CoinBehaviour>()->MyCoinBase = CoinsManager::Find("Bronze");
    // Lets the coin live through a frame before the scene is left, so it is in flight when the
    // shop is torn down.
    tw.Frames(1);
    const BigInteger before = G::Coins;
    ASSERT_TRUE(tw.Click("LeaveShop"));
    tw.Frames(2);
    EXPECT_EQ(tw.world().ActiveSceneName(), "GamePlay");
    EXPECT_EQ(G::Coins, before + CoinsManager::Find("Bronze")->Worth);
    // The store must agree with the memory too: the credit came after the shop's save, so a later
    // save has to have written it.
    EXPECT_EQ(tw.settings().GetString("Coins", ""), bigint::ToText(G::Coins));
}

TEST(CoreSaveFiles, ACoinFileWithAnAmountThatIsNotANumberIsKeptAside) {
    TestWorld tw;
    Coin bronze{"Bronze", 100, "12x", "1", "50", "500", 0};
    // Written before StartGame, so the start-up finds the file in place. The encoding is valid and
    // just the amount "12x" is not, so the fault shows when the contents are checked, not when the
    // file is decoded.
    ASSERT_TRUE(WriteFileAtomically(tw.dataDir() + "/coins.tvd", EncodeSaveObjectCoin(SaveObjectCoin{{bronze}})));
    LogCapture log;
    tw.StartGame();
    EXPECT_TRUE(log.Contains("cannot be used"));
    int aside = 0;
    for (auto& e : std::filesystem::directory_iterator(tw.dataDir()))
        aside += e.path().filename().string().rfind("coins.tvd.damaged-", 0) == 0;
    EXPECT_EQ(aside, 1);
    ASSERT_TRUE(CoinsManager::AllCoins);
    // The damaged file held one coin. A full set shows that its list was dropped as a whole and
    // not merged with the definitions.
    EXPECT_EQ(CoinsManager::AllCoins->size(), 26u);  // from the definitions
}

TEST(CoreNumbers, LongAmountsConvertToTheNearestDouble) {
    // 2^128 + 2^75 + 1 lies just above the midpoint between two doubles: nearest is upward.
    BigInteger v = (BigInteger(1) << 128) + (BigInteger(1) << 75) + 1;
    // Doubles are 2^76 apart here, so 2^128 + 2^75 is exactly halfway and the final 1 decides.
    // Losing that low bit would leave a tie, which rounds to the even neighbour, 2^128.
    EXPECT_EQ(bigint::ToDouble(v), std::ldexp(1.0, 128) + std::ldexp(1.0, 76));
    EXPECT_EQ(bigint::ToDouble(-v), -(std::ldexp(1.0, 128) + std::ldexp(1.0, 76)));
}

TEST(CoreAppEnd, CoinsFlyingWhenTheAppEndsAreSaved) {
    TestWorld tw;
    tw.StartGame();
    tw.Frames(1);
    G::Coins = 40;
    GameObject* coin = tw.world().Instantiate(MakeFlyingCoinTemplate());
    coin->GetComponent<CoinBehaviour>()->MyCoinBase = CoinsManager::Find("Bronze");
    tw.Frames(1);
    // Ending the app destroys the flying coin, which credits its worth of 1. That credit has to
    // reach the store before it closes, so 40 becomes 41 after the new start.
    tw.Restart();  // the app ends and starts again
    tw.StartGame();
    EXPECT_EQ(G::Coins, 41);
}
