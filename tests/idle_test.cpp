// Idle mode: the roster file, production and the queue, the idle scene with its
// upgrader, the mini game shop, the tube shop, and a headless run through all of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "TestWorld.h"
#include "engine/Physics.h"
#include "engine/UI.h"
#include "game/coins/CoinBehaviour.h"
#include "game/coins/CoinsManager.h"
#include "game/core/GameManager.h"
#include "game/idle/AddMinigame.h"
#include "game/idle/ButtonsColorScriptMini.h"
#include "game/idle/ButtonsColorScriptTubes.h"
#include "game/idle/IdleManager.h"
#include "game/idle/IdleSceneManager.h"
#include "game/idle/IdleShopSceneManager.h"
#include "game/idle/IdleTubeShopManager.h"
#include "game/idle/MiniGameUpgrader.h"
#include "game/idle/SavingMiniGames.h"
#include "game/shop/PrestigeManager.h"
#include "scenes/UiKit.h"
#include "services/Log.h"
#include "services/SettingsStore.h"
#include "services/nrbf/CoinFileFormat.h"
#include "services/nrbf/RosterFileFormat.h"

namespace fs = std::filesystem;
using G = GameManager;
using Roster = std::vector<std::string>;

namespace {

// These indexes go to LoadSceneNow. The active scene is then named "Idle", "IdleShop" or
// "TubeShop", while index 0 is the main scene, "GamePlay".
constexpr int kIdleScene = 2, kMiniGameShop = 3, kTubeShop = 4;

// The parse result is dereferenced without a check, so the text must be a valid whole number. Used
// for amounts too large for an integer literal.
BigInteger Big(const char* text) { return *bigint::Parse(text); }

// A file that cannot be opened gives an empty vector rather than an error, so a test that compares
// contents should also know that the file exists. Binary mode keeps the bytes unchanged.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates first, so bytes of a longer earlier file cannot remain behind the new ones.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string RosterPath(TestWorld& tw) { return tw.dataDir() + "/minigames.tvd"; }

// Collects the files in the data folder whose name starts with the damaged prefix. Calling rfind
// with position 0 can only match at the start, so it serves as a prefix test. The directory order
// is unspecified, so callers should use an index only after checking that there is exactly one
// copy.
std::vector<std::string> DamagedCopies(TestWorld& tw) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(tw.dataDir()))
        if (e.path().filename().string().rfind("minigames.tvd.damaged-", 0) == 0) out.push_back(e.path().string());
    return out;
}

/// The main scene after its first frame (the idle production object has started).
void StartMain(TestWorld& tw) {
    tw.StartGame();
    tw.Frames(1);
}

// Loads the scene at once and runs one frame, so that its objects have started before the test
// looks at them. Tests that need the scene as built, before that frame, call LoadSceneNow
// themselves.
void Enter(TestWorld& tw, int scene) {
    tw.world().LoadSceneNow(scene);
    tw.Frames(1);
}

// Looks the manager up at every call instead of keeping it, because a reload of the main scene
// replaces the instance. Don't hold the returned reference across such a reload.
IdleManager& Idle() {
    IdleManager* im = IdleManager::Find();
    EXPECT_NE(im, nullptr);
    return *im;
}

/// Stops the queue from filling or releasing on its own for the next frames.
void HoldProduction() {
    // Both timers are set far beyond the few frames a test runs, and with zero production even a
    // fill would add nothing. Call it after entering the idle scene, since loading the roster
    // there sums CoinsPerSecond again. To let one burst out afterwards, set TimerForQ to a tiny
    // value.
    Idle().SecondTimer = 1000;
    Idle().TimerForQ = 1000;
    G::CoinsPerSecond = 0;
}

// Destroyed objects and those waiting for destruction are skipped, so a coin removed during the
// current frame no longer counts. The raw pointers are good only until the next frame that may
// destroy a coin.
std::vector<CoinBehaviour*> TubeCoins(World& w) {
    std::vector<CoinBehaviour*> out;
    for (const auto& o : w.Objects())
        if (o->name == "TubeCoin" && !o->Destroyed() && !o->DestroyPending())
            if (auto* cb = o->GetComponent<CoinBehaviour>()) out.push_back(cb);
    return out;
}

// Searches inactive objects as well, because hidden menus and rows are checked too. A missing
// object is reported by name and gives null; an object without the component gives null with no
// report.
template <class T>
T* On(World& w, const std::string& name) {
    GameObject* o = w.FindIncludingInactive(name);
    EXPECT_NE(o, nullptr) << name;
    return o ? o->GetComponent<T>() : nullptr;
}

IdleSceneManager& SceneManager(World& w) { return *On<IdleSceneManager>(w, "IdleSceneManager"); }

// Counts the exact clip name over everything this TestWorld has started so far. The count is
// cumulative, so a test that checks twice must allow for the earlier sounds.
int Played(TestWorld& tw, const std::string& clip) {
    const auto& s = tw.audio().Started();
    return int(std::count(s.begin(), s.end(), clip));
}

// ---------------------------------------------------------------- roster file

TEST(RosterFile, MissingFileLogsItsPathAndGivesAnEmptyRoster) {
    // The capture is created before the game starts, because the line is logged while the
    // production object loads its roster.
    LogCapture log;
    TestWorld tw;
    StartMain(tw);
    // The text must match the logged line character for character, including its spelling and the
    // lack of a space before the path.
    const std::string expected = "Save file not foud in" + RosterPath(tw);
    bool found = false;
    for (const auto& [level, line] : log.Lines()) found = found || line == expected;
    EXPECT_TRUE(found) << "no line \"" << expected << "\"";
    EXPECT_TRUE(Idle().MiniGame.empty());
    EXPECT_EQ(G::CoinsPerSecond, 0);
}

TEST(RosterFile, RoundTripAcrossARestartKeepsOrderAndSumsProduction) {
    struct Case {
        Roster roster;
        int production;
    };
    // The kinds produce 2, 5, 15, 50, 75 and 100 coins a second from MiniGame1 to MiniGame6. The
    // first row gives 2 + 2 + 50 = 54, the second 6 * 100 = 600, and the third 5 + 0 + 15 = 20.
    const Case cases[] = {
        {{"MiniGame1", "MiniGame1", "MiniGame4"}, 54},
        {Roster(6, "MiniGame6"), 600},
        // A name outside the six kinds is kept as it is and produces nothing.
        {{"MiniGame2", "Tetris", "MiniGame3"}, 20},
        {{}, 0},
    };
    for (const Case& c : cases) {
        TestWorld tw;
        StartMain(tw);
        // Only the file is written here. The running manager keeps its own roster, so what the
        // test sees after the restart must have come from disk.
        ASSERT_TRUE(SavingMiniGames::SavedMiniGames(c.roster));
        tw.Restart();
        // Capturing starts after the first launch, which had no roster file yet and so logged the
        // "not found" line legitimately.
        LogCapture log;
        StartMain(tw);
        EXPECT_EQ(Idle().MiniGame, c.roster);
        EXPECT_EQ(G::CoinsPerSecond, c.production);
        // An empty array is an empty roster, but the file is there: no "not found".
        EXPECT_EQ(log.Count("Save file not foud in" + RosterPath(tw)), 0);
        // Saving what was loaded gives the same bytes again.
        const auto before = ReadBytes(RosterPath(tw));
        Idle().SaveMiniGames();
        EXPECT_EQ(ReadBytes(RosterPath(tw)), before);
    }
}

TEST(RosterFile, DamagedFileIsKeptAsideLoggedAndReadsAsEmpty) {
    // Half of a valid encoding starts like a real roster but ends too early, while the second
    // sample is wrong from its first byte. Together they cover a failure in the middle of decoding
    // and one at the start.
    std::vector<uint8_t> cutShort = EncodeSaveObject(SaveObject{{"MiniGame1", "MiniGame2", "MiniGame1"}});
    cutShort.resize(cutShort.size() / 2);
    const std::vector<std::vector<uint8_t>> damaged = {
        cutShort,
        {'n', 'o', 't', ' ', 'a', ' ', 'r', 'o', 's', 't', 'e', 'r'},
    };
    for (const auto& bytes : damaged) {
        TestWorld tw;
        // The bytes must be on disk before the game starts, since the roster is read during the
        // start.
        WriteBytes(RosterPath(tw), bytes);
        LogCapture log;
        StartMain(tw);
        EXPECT_TRUE(Idle().MiniGame.empty());
        EXPECT_EQ(G::CoinsPerSecond, 0);
        // Exactly one error may name the file: none would hide the loss from the user, and two
        // would mean the same damage is reported twice.
        int errors = 0;
        for (const auto& [level, line] : log.Lines())
            if (level == LogLevel::Error && line.find("minigames.tvd") != std::string::npos) ++errors;
        EXPECT_EQ(errors, 1);
        // The damaged file is moved and not just copied, so the normal path is free again and the
        // next start would not meet the same bytes.
        EXPECT_FALSE(fs::exists(RosterPath(tw)));
        auto copies = DamagedCopies(tw);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(ReadBytes(copies[0]), bytes);

        // The next save writes a fresh file beside the kept copy.
        ASSERT_TRUE(SavingMiniGames::SavedMiniGames({"MiniGame5"}));
        EXPECT_EQ(ReadBytes(copies[0]), bytes);
        // Loading replaces the roster in memory and sums production again, hence 75 from the
        // single MiniGame5.
        Idle().LoadMiniGames();
        EXPECT_EQ(Idle().MiniGame, Roster{"MiniGame5"});
        EXPECT_EQ(G::CoinsPerSecond, 75);
    }
}

// A well-formed file whose root object is a different class is not treated as damage: it yields an
// empty roster, but it stays at its path byte for byte, with no error line and no copy set aside.
TEST(RosterFile, RootOfAnotherClassReadsAsEmptyWithoutComplaint) {
    TestWorld tw;
    SaveObjectCoin coins;
    coins.CoinsData.push_back(Coin{"Bronze", 100, "1", "1", "10", "10", 0});
    const auto bytes = EncodeSaveObjectCoin(coins);
    WriteBytes(RosterPath(tw), bytes);
    LogCapture log;
    StartMain(tw);
    EXPECT_TRUE(Idle().MiniGame.empty());
    for (const auto& [level, line] : log.Lines())
        EXPECT_FALSE(level == LogLevel::Error && line.find("minigames.tvd") != std::string::npos) << line;
    EXPECT_EQ(ReadBytes(RosterPath(tw)), bytes);
    EXPECT_TRUE(DamagedCopies(tw).empty());
}

TEST(RosterFile, DeleteObjectRemovesTheFileAndIgnoresAMissingOne) {
    TestWorld tw;
    StartMain(tw);
    // Deleting must be harmless when there is no file, both before the first save and after an
    // earlier delete.
    SavingMiniGames::DeleteObject();  // nothing there yet
    ASSERT_TRUE(SavingMiniGames::SavedMiniGames({"MiniGame1"}));
    ASSERT_TRUE(fs::exists(RosterPath(tw)));
    SavingMiniGames::DeleteObject();
    EXPECT_FALSE(fs::exists(RosterPath(tw)));
    SavingMiniGames::DeleteObject();
    EXPECT_FALSE(fs::exists(RosterPath(tw)));
}

TEST(RosterAddMinigame, EachElementGoesOneStepFurtherDown) {
    TestWorld tw(false);
    // The list and its content are put together by hand, so the step arithmetic is tested without
    // any game scene.
    GameObject* list = tw.world().CreateObject("List");
    GameObject* content = tw.world().CreateUIObject("Content", nullptr, UIRect{});
    auto* add = list->AddComponent<AddMinigame>();
    add->content = content;
    // MiniGame is a factory called for each new element. A bare object is enough here, because
    // only parent and position are checked.
    add->MiniGame = [](World& w) { return w.CreateObject("MiniGameCopy"); };
    add->newy = 0;
    add->CreateNewElement();
    GameObject* second = add->CreateNewElement();
    // The sum repeats the two float additions the component makes from newy = 0, so rounding is
    // the same on both sides. The check against -606.2338 then pins the actual value.
    const float expected = (0.0f + -303.1169f) + -303.1169f;
    EXPECT_FLOAT_EQ(add->newy, expected);
    EXPECT_NEAR(add->newy, -606.2338f, 1e-3f);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Parent(), list);
    EXPECT_FLOAT_EQ(second->localPosition.y, expected);
    EXPECT_FLOAT_EQ(content->rect.size.y, expected);
    EXPECT_EQ(list->Children().size(), 2u);
}

// ---------------------------------------------------------------- production

TEST(IdleQueue, FillAddsProductionUpToTheCapacity) {
    struct Case {
        int queue, production, capacity, expected;
    };
    const Case cases[] = {
        {95, 10, 100, 100},  // capped, not 105
        {150, 0, 100, 100},  // above the capacity: cut back
        {90, 10, 100, 100},  // exactly the capacity: the sum
        {0, 2, 100, 2},     {0, 0, 100, 0},
    };
    TestWorld tw;
    StartMain(tw);
    for (const Case& c : cases) {
        // The values are set after the start, because starting sums production from the roster and
        // would overwrite them.
        G::CoinsInQ = c.queue;
        G::CoinsPerSecond = c.production;
        G::CoinsMaxPerQ = c.capacity;
        // A tiny positive rest runs out within the next frame, so each row gets exactly one fill.
        // The result is the smaller of queue plus production and the capacity: 95 + 10 = 105
        // becomes 100, while 90 + 10 stays 100.
        Idle().SecondTimer = 0.001f;
        Idle().TimerForQ = 1000;  // no release this frame
        tw.Frames(1);
        EXPECT_EQ(G::CoinsInQ, c.expected) << c.queue << " + " << c.production << " / " << c.capacity;
        // Set to 1, not increased by 1.
        EXPECT_EQ(Idle().SecondTimer, 1.0f);
    }
}

TEST(IdleQueue, CalculateQNextAtEveryBoundary) {
    struct Case {
        int queue;
        float qTime;
        int perCycle;
    };
    // The rows come in pairs around each threshold, and a threshold itself belongs to the lower
    // band. A queue of 91 releases 10 coins every 0.01 s, while 90 releases 8 every 0.02 s. The
    // empty queue shares the slowest band with 1 to 40.
    const Case cases[] = {{100000, 0.005f, 50}, {501, 0.005f, 50}, {500, 0.01f, 10}, {91, 0.01f, 10}, {90, 0.02f, 8},
                          {81, 0.02f, 8},       {80, 0.05f, 6},    {71, 0.05f, 6},   {70, 0.07f, 4},  {61, 0.07f, 4},
                          {60, 0.09f, 2},       {51, 0.09f, 2},    {50, 0.1f, 1},    {41, 0.1f, 1},   {40, 0.5f, 1},
                          {1, 0.5f, 1},         {0, 0.5f, 1}};
    for (const Case& c : cases) {
        G::CoinsInQ = c.queue;
        // Static and dependent only on CoinsInQ, so it can be tested without a world or a manager.
        IdleManager::CalculateQNext();
        EXPECT_EQ(G::QTime, c.qTime) << c.queue;
        EXPECT_EQ(G::CoinsPerCycle, c.perCycle) << c.queue;
    }
    // No TestWorld exists in this test to start from fresh values, so the static fields must be
    // reset by hand or they would carry over into later tests.
    G::ResetClassState();
}

TEST(IdleQueue, BurstsFollowTheQueueAsItEmpties) {
    struct Case {
        int queue, perCycleAtStart;
        int released, queueAfter, perCycleAfter;
        float timerAfter;
    };
    // The burst size is worked out again after every released coin, and the burst ends once the
    // number released reaches the current size. From 520, the 20th coin leaves 500, the size falls
    // from 50 to 10, and 20 is already past 10. From 2, the first coin leaves 1, the size becomes
    // 1 and the burst ends.
    const Case cases[] = {
        {520, 50, 20, 500, 10, 0.01f},  // stops once the queue is down to 500
        {100, 10, 10, 90, 8, 0.02f},    // 10 released; 90 asks for 8, fewer than released
        {2, 10, 1, 1, 1, 0.5f},         // the class's first burst size still releases one
    };
    for (const Case& c : cases) {
        TestWorld tw;
        StartMain(tw);
        // The hold must come first, since it also sets TimerForQ, which is armed again below for
        // one burst.
        HoldProduction();
        G::CoinsInQ = c.queue;
        G::CoinsPerCycle = c.perCycleAtStart;
        Idle().TimerForQ = 0.001f;
        // Counting the difference keeps the check independent of any coins that might already be
        // in the tube.
        const size_t before = TubeCoins(tw.world()).size();
        tw.Frames(1);
        EXPECT_EQ(TubeCoins(tw.world()).size() - before, size_t(c.released)) << c.queue;
        EXPECT_EQ(G::CoinsInQ, c.queueAfter);
        EXPECT_EQ(G::CoinsPerCycle, c.perCycleAfter);
        EXPECT_EQ(Idle().TimerForQ, c.timerAfter);
    }
}

TEST(IdleQueue, OneCoinPusherReleasesACoinAtOnceAndTheNextHalfASecondLater) {
    TestWorld tw;
    StartMain(tw);
    G::CoinsInQ = 0;
    G::CoinsPerSecond = 2;
    // Both timers run out in the same frame, and the fill comes before the release: 0 + 2 = 2,
    // then one coin leaves, so 1 remains. In the opposite order nothing could be released and 2
    // would be left.
    Idle().SecondTimer = 0.001f;
    Idle().TimerForQ = 0.001f;
    const float dt = 0.125f;  // exact in binary, so the half second is not blurred
    tw.Frames(1, dt);
    EXPECT_EQ(G::CoinsInQ, 1);
    EXPECT_EQ(TubeCoins(tw.world()).size(), 1u);
    EXPECT_EQ(Idle().TimerForQ, 0.5f);
    // Four frames of 0.125 s bring the timer from 0.5 to exactly 0, and a release needs it below
    // 0. The fifth frame therefore releases the second coin. Only 0.625 s have passed since the
    // fill, so the one-second fill timer has not run out again and cannot disturb the count.
    tw.Frames(4, dt);  // 0.5 s on: the timer is at 0, not below it
    EXPECT_EQ(G::CoinsInQ, 1);
    tw.Frames(1, dt);
    EXPECT_EQ(G::CoinsInQ, 0);
}

TEST(IdleQueue, NoMiniGamesMeansNoQueueAndNoCoins) {
    TestWorld tw;
    StartMain(tw);
    tw.Run(5);
    EXPECT_EQ(G::CoinsPerSecond, 0);
    EXPECT_EQ(G::CoinsInQ, 0);
    EXPECT_TRUE(TubeCoins(tw.world()).empty());
}

TEST(IdleQueue, BestCoinBoosterSetsTheKindOfEveryReleasedCoin) {
    TestWorld tw;
    StartMain(tw);
    ASSERT_TRUE(CoinsManager::AllCoins && CoinsManager::AllCoins->size() > 1);
    CoinBaseRuntime* best = CoinsManager::AllCoins->front().get();
    // Give a second kind a fair chance, so separate draws can be told apart.
    ASSERT_NE(CoinsManager::Find("Silver"), nullptr);
    CoinsManager::Find("Silver")->Chance = 50;
    for (bool booster : {true, false}) {
        HoldProduction();
        G::CoinsInQ = 0;
        // The coins of the previous round are removed, and the frame after that completes their
        // destruction, so the second round counts only its own burst.
        for (auto* c : TubeCoins(tw.world())) tw.world().Destroy(c->gameObject());
        tw.Frames(1);
        G::isBestCoin = booster;
        G::BestCoin = booster ? best : nullptr;
        // The remaining time is set well above one frame, so the booster cannot run out before the
        // burst is released.
        G::TimeLeftOnBC = booster ? 100.0f : 0.0f;
        // With 600 queued, a full burst of 50 leaves 550, still in the band above 500. The size
        // never drops during the burst, and the count below is exactly 50.
        G::CoinsInQ = 600;
        Idle().TimerForQ = 0.001f;
        tw.Frames(1);
        auto coins = TubeCoins(tw.world());
        ASSERT_EQ(coins.size(), 50u);
        std::set<std::string> kinds;
        for (auto* c : coins) {
            // A coin without its kind would crash the next line, so this check ends the test
            // instead.
            ASSERT_TRUE(c->MyCoinBase);
            kinds.insert(c->MyCoinBase->Name);
            if (booster) {
                // Compares addresses, not names: boosted coins share the very object from the coin
                // list.
                EXPECT_EQ(c->MyCoinBase.get(), best);
            }
        }
        // Drawn one by one when the booster is off.
        EXPECT_EQ(kinds.size() == 1, booster) << kinds.size();
    }
}

TEST(IdleQueue, ReleasedCoinsAreCreditedWhenTheyLeaveTheField) {
    // Main scene: they leave the tube and fall; idle scene: they run down the track.
    for (int scene : {0, kIdleScene}) {
        TestWorld tw;
        StartMain(tw);
        if (scene != 0) Enter(tw, scene);
        HoldProduction();
        // Twelve lies in the band up to 40, where a burst is a single coin. The first release
        // leaves 11 and the size becomes 1, so the burst ends there.
        G::CoinsInQ = 12;
        Idle().TimerForQ = 0.001f;
        tw.Frames(2);  // released, then their worth is fixed
        auto coins = TubeCoins(tw.world());
        ASSERT_FALSE(coins.empty());
        // The worth is added up while the coins are still out, because they are gone by the time
        // the balance is compared.
        BigInteger worth = 0;
        for (auto* c : coins) {
            worth += c->Worth;
            // The flag tells coins released in the main scene from those released on the idle
            // track.
            EXPECT_EQ(c->MAINPCOIN, scene == 0);
        }
        ASSERT_GT(worth, 0);
        // Taken after the worth is fixed and before any coin has left, so the later difference
        // must be exactly the summed worth.
        const BigInteger before = G::Coins;
        // Only the coins already out are counted: hold the rest of the queue back.
        Idle().TimerForQ = 1000;
        // The Ref turns false once the object is destroyed, which a raw pointer could not show. It
        // is both the loop's end condition and the check after it.
        Ref<GameObject> first = coins.front()->gameObject();
        float lowest = 10;
        // The limit of 3600 frames keeps a stuck coin from hanging the test. The height is read
        // before the frame runs, because afterwards the coin may no longer exist.
        for (int i = 0; i < 60 * 60 && first; ++i) {
            lowest = std::min(lowest, first->Position().y);
            tw.Frames(1);
            Idle().TimerForQ = 1000;
        }
        EXPECT_FALSE(first) << "a tube coin never left the field";
        EXPECT_EQ(tw.world().ActiveSceneName(), scene == 0 ? "GamePlay" : "Idle");
        // The extra time lets any other coin that was already out finish and be credited too.
        tw.Run(2);
        EXPECT_EQ(G::Coins, before + worth);
        if (scene == kIdleScene) {
            // On the idle track the coin must really travel to the lower end before it goes, not
            // vanish near the top.
            EXPECT_LT(lowest, -4.9f);
            for (auto* c : TubeCoins(tw.world())) EXPECT_EQ(c->GetComponent<Rigidbody>(), nullptr);
        }
    }
}

TEST(IdleQueue, PausesInBothIdleShopsAndResumesInTheIdleScene) {
    TestWorld tw;
    StartMain(tw);
    for (int shop : {kMiniGameShop, kTubeShop}) {
        Enter(tw, shop);
        G::CoinsInQ = 50;
        G::CoinsPerSecond = 10;
        // Both timers are short enough to run out during the run below. That they keep exactly
        // these values shows that the timers themselves stand still in the shops, not merely that
        // filling and releasing are blocked.
        Idle().SecondTimer = 0.2f;
        Idle().TimerForQ = 0.1f;
        tw.Run(3);
        EXPECT_EQ(G::CoinsInQ, 50);
        EXPECT_EQ(Idle().SecondTimer, 0.2f);
        EXPECT_EQ(Idle().TimerForQ, 0.1f);
        EXPECT_TRUE(TubeCoins(tw.world()).empty());
    }
    Enter(tw, kIdleScene);
    // The queue is set again because the frame run on entering the idle scene already counts as
    // production time.
    G::CoinsInQ = 50;
    Idle().TimerForQ = 0.001f;
    tw.Frames(1);
    EXPECT_FALSE(TubeCoins(tw.world()).empty());
}

TEST(IdleManagerLife, OneInstanceSurvivesSceneChangesAndAMainSceneReload) {
    TestWorld tw;
    StartMain(tw);
    ASSERT_EQ(tw.world().FindGameObjectsWithTag("Idle").size(), 1u);
    // A newer object has a higher serial, so the number tells whether the same instance is still
    // there or another one has taken its place.
    const uint64_t first = tw.world().FindWithTag("Idle")->Serial();
    // None of the bands of CalculateQNext gives 1.0, so this is the starting value, from before
    // the first calculation.
    EXPECT_EQ(G::QTime, 1.0f);

    // A reload of the main scene brings a newcomer, which removes the older one.
    Enter(tw, 0);
    // One more frame makes sure the older object is really gone before the tagged objects are
    // counted.
    tw.Frames(1);
    auto idle = tw.world().FindGameObjectsWithTag("Idle");
    ASSERT_EQ(idle.size(), 1u);
    EXPECT_GT(idle[0]->Serial(), first);
    EXPECT_EQ(idle[0]->name, "IdleManager");
    const uint64_t survivor = idle[0]->Serial();

    // Only a reload of the main scene brings a new manager. The other scenes must neither create a
    // second one nor drop the survivor, including when the idle scene is visited twice.
    for (int scene : {kIdleScene, kMiniGameShop, kTubeShop, 1, kIdleScene}) {
        Enter(tw, scene);
        idle = tw.world().FindGameObjectsWithTag("Idle");
        ASSERT_EQ(idle.size(), 1u) << scene;
        EXPECT_EQ(idle[0]->Serial(), survivor) << scene;
    }
}

TEST(IdleManagerLife, EnteringTheIdleSceneReloadsTheRoster) {
    TestWorld tw;
    StartMain(tw);
    // The file changes behind the manager's back. Its memory stays empty through the shop visit,
    // and only entering the idle scene reads the file again: 15 + 5 = 20.
    ASSERT_TRUE(SavingMiniGames::SavedMiniGames({"MiniGame3", "MiniGame2"}));
    EXPECT_TRUE(Idle().MiniGame.empty());
    Enter(tw, kMiniGameShop);
    EXPECT_TRUE(Idle().MiniGame.empty());
    EXPECT_EQ(G::CoinsPerSecond, 0);
    Enter(tw, kIdleScene);
    EXPECT_EQ(Idle().MiniGame, (Roster{"MiniGame3", "MiniGame2"}));
    EXPECT_EQ(G::CoinsPerSecond, 20);
}

// ---------------------------------------------------------------- idle scene and upgrader

void EnterIdleWith(TestWorld& tw, const Roster& roster) {
    // The save must come before the scene change, because entering the idle scene reads the roster
    // from disk. A failed ASSERT in this helper leaves only the helper, not the test that called
    // it.
    ASSERT_TRUE(SavingMiniGames::SavedMiniGames(roster));
    Enter(tw, kIdleScene);
}

TEST(IdleScene, GaugesShowRosterAndQueueFill) {
    struct Case {
        int owned, limit, queue, capacity;
        float rosterWidth, queueWidth;
        const char *rosterText, *queueText;
    };
    // A full bar is 553 wide and the width follows the filled share: 3 / 5 gives 331.8 and 50 /
    // 100 gives 276.5. The empty and the full bar cover both ends.
    const Case cases[] = {
        {3, 5, 50, 100, 331.8f, 276.5f, "3 / 5", "50 / 100"},
        {0, 5, 0, 100, 0.0f, 0.0f, "0 / 5", "0 / 100"},
        {8, 8, 125, 125, 553.0f, 553.0f, "8 / 8", "125 / 125"},
    };
    for (const Case& c : cases) {
        TestWorld tw;
        StartMain(tw);
        EnterIdleWith(tw, Roster(size_t(c.owned), "MiniGame1"));
        // Called after the entry, since loading the roster there sets production anew and a fill
        // would change the queue that the texts show.
        HoldProduction();
        G::MaxMiniGames = c.limit;
        G::CoinsInQ = c.queue;
        G::CoinsMaxPerQ = c.capacity;
        tw.Frames(1);
        IdleSceneManager& sm = SceneManager(tw.world());
        EXPECT_NEAR(sm.ProgressbarMiniGames->rect.size.x, c.rosterWidth, 1e-3f);
        EXPECT_EQ(sm.ProgressbarMiniGames->rect.size.y, 100.0f);
        EXPECT_NEAR(sm.ProgressbarCoinsinQ->rect.size.x, c.queueWidth, 1e-3f);
        EXPECT_EQ(sm.MiniGamesText->text, c.rosterText);
        EXPECT_EQ(sm.CoinsText->text, c.queueText);
        const float f1 = c.owned ? float(c.owned) / float(c.limit) : 0.0f;
        // The same float division is used as the input of the gradient, so the colours can be
        // compared exactly.
        EXPECT_EQ(sm.pbarMiniGames->color, sm.ColorGradient.Evaluate(f1));
        EXPECT_EQ(sm.pbarCoins->color, sm.ColorGradient.Evaluate(float(c.queue) / float(c.capacity)));
    }
}

TEST(IdleScene, OneTilePerKnownEntryPlacedByRosterIndex) {
    TestWorld tw;
    StartMain(tw);
    EnterIdleWith(tw, {"MiniGame2", "Tetris", "MiniGame6", "MiniGame1"});
    World& w = tw.world();
    // The list is found by its tag and the tiles through the content of its scroll view, so the
    // child count covers only tiles.
    GameObject* list = w.FindWithTag("SVH");
    ASSERT_NE(list, nullptr);
    GameObject* content = list->GetComponent<ScrollView>()->content.get();
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(content->Children().size(), 3u);
    // The unknown entry gets no tile but keeps its place and its share of the height.
    EXPECT_EQ(w.Find("OpenMenu.1"), nullptr);
    // Pairs of roster index and kind. Index 1 is left out because "Tetris" is no known kind.
    for (auto [index, kind] : {std::pair{0, 2}, std::pair{2, 6}, std::pair{3, 1}}) {
        GameObject* button = w.Find("OpenMenu." + std::to_string(index));
        ASSERT_NE(button, nullptr) << index;
        GameObject* tile = button->Parent();
        // The tile must carry the index in the roster, not its position among the visible tiles,
        // because an upgrade replaces the entry at that index. Counting tiles would make the third
        // entry number 1 and overwrite "Tetris".
        EXPECT_EQ(tile->GetComponent<MiniGameUpgrader>()->PlaceOfMinigame, index);
        bool picture = false;
        for (GameObject* ch : tile->Children())
            if (auto* im = ch->GetComponent<Image>();
                im && im->sprite == "minigames/mg" + std::to_string(kind) + ".svg")
                picture = true;
        EXPECT_TRUE(picture) << index;
    }
    const float top0 = w.Find("OpenMenu.0")->Parent()->rect.position.y;
    // Each entry takes 337.5, so index 3 sits 1012.5 from index 0 although only two tiles stand
    // before it. The content is 10 + 4 * 337.5 = 1360 high, counting the unknown entry.
    EXPECT_FLOAT_EQ(w.Find("OpenMenu.3")->Parent()->rect.position.y - top0, 3 * 337.5f);
    EXPECT_FLOAT_EQ(content->rect.size.y, 10.0f + 4 * 337.5f);
}

TEST(IdleScene, WaysOutSaveOnlyWhenLeavingForTheMainScene) {
    TestWorld tw;
    StartMain(tw);
    EnterIdleWith(tw, {});
    // A balance no earlier save contains, so its appearance in the settings proves that a save
    // happened on that way out.
    G::Coins = 4242;
    ASSERT_TRUE(tw.Click("OpenIdleShop"));
    tw.Frames(1);
    EXPECT_EQ(tw.world().ActiveSceneName(), "IdleShop");
    EXPECT_EQ(Played(tw, "tap.wav"), 1);
    EXPECT_NE(tw.settings().GetString("Coins", ""), "4242");
    Enter(tw, kIdleScene);
    ASSERT_TRUE(tw.Click("OpenTubeShop"));
    tw.Frames(1);
    EXPECT_EQ(tw.world().ActiveSceneName(), "TubeShop");
    Enter(tw, kIdleScene);
    ASSERT_TRUE(tw.Click("LeaveIdle"));
    tw.Frames(1);
    EXPECT_EQ(tw.world().ActiveSceneName(), "GamePlay");
    EXPECT_EQ(tw.settings().GetString("Coins", ""), "4242");
    // The back key leaves the same way.
    Enter(tw, kIdleScene);
    tw.world().PressBackForOneFrame();
    tw.Frames(1);
    EXPECT_EQ(tw.world().ActiveSceneName(), "GamePlay");
}

TEST(Upgrader, PricesPicturesAndLevelConditions) {
    struct Case {
        int tile, level;
        bool opens;
        const char* price;
    };
    // The first three upgrades need no level, the step from kind 4 to 5 needs level 1, and the
    // step from 5 to 6 needs level 2. Kind 6 has no successor, so its tile stays closed even at
    // level 2.
    const Case cases[] = {
        {0, 0, true, "17500000"},       {1, 0, true, "245000000"},     {2, 0, true, "10500000000"},
        {3, 0, false, nullptr},         {3, 1, true, "1140000000000"}, {4, 1, false, nullptr},
        {4, 2, true, "90000000000000"}, {5, 2, false, nullptr},
    };
    TestWorld tw;
    StartMain(tw);
    EnterIdleWith(tw, {"MiniGame1", "MiniGame2", "MiniGame3", "MiniGame4", "MiniGame5", "MiniGame6"});
    IdleSceneManager& sm = SceneManager(tw.world());
    for (const Case& c : cases) {
        PrestigeManager::CurrentLevel = c.level;
        // Closing the menu first makes its state afterwards depend on this click alone, not on the
        // row before.
        sm.CloseUpgrader();
        // A marker value: a refused tile must leave the price alone, so it has to be still there
        // afterwards.
        IdleSceneManager::UpgradeMiniGamePrice = 12345;
        ASSERT_TRUE(tw.Click("OpenMenu." + std::to_string(c.tile)));
        EXPECT_EQ(sm.UpgradeMenu->ActiveSelf(), c.opens) << c.tile << " at level " << c.level;
        if (!c.opens) {
            EXPECT_EQ(IdleSceneManager::UpgradeMiniGamePrice, 12345);
            continue;
        }
        EXPECT_EQ(IdleSceneManager::UpgradeMiniGamePrice, Big(c.price));
        EXPECT_EQ(sm.PriceText->text, G::MakeCommaStellen(c.price));
        // The roster is in ascending order, so tile 0 holds kind 1, and the pictures show the step
        // from tile + 1 to tile + 2.
        EXPECT_EQ(sm.FromMiniGame->sprite, "minigames/mg" + std::to_string(c.tile + 1) + ".svg");
        EXPECT_EQ(sm.ToMiniGame->sprite, "minigames/mg" + std::to_string(c.tile + 2) + ".svg");
    }
    // The target kind's shop price feeds the upgrade price.
    PrestigeManager::CurrentLevel = 0;
    // Raising the target's shop price from 2,500,000 to 7,500,000 lifts the upgrade from
    // 17,500,000 to 27,500,000, twice the rise. The price is worked out when the menu opens, hence
    // the new click.
    G::MiniGameTwoPrice = 7500000;
    ASSERT_TRUE(tw.Click("OpenMenu.0"));
    EXPECT_EQ(IdleSceneManager::UpgradeMiniGamePrice, 27500000);
}

TEST(Upgrader, BuysOnlyWhenAffordableAndReplacesTheEntryInPlace) {
    TestWorld tw;
    StartMain(tw);
    EnterIdleWith(tw, {"MiniGame1", "MiniGame3", "MiniGame1"});
    EXPECT_EQ(G::CoinsPerSecond, 19);
    World& w = tw.world();
    ASSERT_TRUE(tw.Click("OpenMenu.2"));
    const BigInteger price = 17500000;
    ASSERT_EQ(IdleSceneManager::UpgradeMiniGamePrice, price);

    // One coin short is the closest refusal. The frame lets the button take on its new state
    // before it is read.
    G::Coins = price - 1;
    tw.Frames(1);
    // This pointer belongs to the current idle scene. A successful purchase rebuilds the scene, so
    // it must not be used after the frames that follow.
    auto* buy = On<Button>(w, "BuyUpgrade");
    EXPECT_FALSE(buy->interactable);
    // The return value is ignored on purpose: what counts is that balance and roster stay
    // unchanged.
    tw.Click("BuyUpgrade");
    tw.Frames(1);
    EXPECT_EQ(G::Coins, price - 1);
    EXPECT_EQ(Idle().MiniGame, (Roster{"MiniGame1", "MiniGame3", "MiniGame1"}));

    G::Coins = price;  // exactly the price
    tw.Frames(1);
    EXPECT_TRUE(buy->interactable);
    ASSERT_TRUE(tw.Click("BuyUpgrade"));
    EXPECT_EQ(G::Coins, 0);
    // Checked before any further frame, so the purchase is complete within the click: the entry is
    // replaced at index 2, production goes from 2 + 15 + 2 = 19 to 2 + 15 + 5 = 22, and the file
    // already agrees with memory.
    EXPECT_EQ(Idle().MiniGame, (Roster{"MiniGame1", "MiniGame3", "MiniGame2"}));
    EXPECT_EQ(G::CoinsPerSecond, 22);
    auto saved = SavingMiniGames::LoadMiniGames();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->MiniGameName, Idle().MiniGame);
    EXPECT_EQ(tw.settings().GetString("didUpgrade", ""), "True");

    tw.Frames(2);  // the idle scene is built anew, then its list
    EXPECT_EQ(w.ActiveSceneName(), "Idle");
    EXPECT_FALSE(SceneManager(w).UpgradeMenu->ActiveSelf());
    GameObject* button = w.Find("OpenMenu.2");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Parent()->GetComponent<MiniGameUpgrader>()->Name, "MG2");
    // The lowered balance is saved with the roster, so a crash cannot hand out the upgrade.
    EXPECT_EQ(tw.settings().GetString("Coins", ""), "0");
}

TEST(Upgrader, TheListReopensWhereItWasAfterAnUpgrade) {
    TestWorld tw;
    StartMain(tw);
    EnterIdleWith(tw, Roster(8, "MiniGame1"));
    // A lambda instead of a stored pointer, because each rebuild or visit of the idle scene
    // creates a new list and the old one is gone.
    auto list = [&] { return tw.world().FindWithTag("SVH")->GetComponent<ScrollView>(); };
    // Before any upgrade the list opens at the top, as the scene places it.
    EXPECT_EQ(list()->normalizedPosition.y, 1.0f);
    // A position away from both ends, so neither the default of 1.0 at the top nor a reset to 0
    // could pass for a restored one.
    list()->normalizedPosition.y = 0.25f;
    G::Coins = Big("1000000000");
    ASSERT_TRUE(tw.Click("OpenMenu.5"));
    ASSERT_TRUE(tw.Click("BuyUpgrade"));
    tw.Frames(2);
    EXPECT_EQ(list()->normalizedPosition.y, 0.25f);
    EXPECT_EQ(Idle().MiniGame[5], "MiniGame2");
    // Later visits return there too.
    Enter(tw, 0);
    Enter(tw, kIdleScene);
    EXPECT_EQ(list()->normalizedPosition.y, 0.25f);
}

// ---------------------------------------------------------------- mini game shop

IdleShopSceneManager& MiniShop(World& w) { return *On<IdleShopSceneManager>(w, "IdleShopSceneManager"); }

TEST(MiniGameShop, RosterLimitRefusesEveryPurchaseAndTurnsEveryButtonRed) {
    TestWorld tw;
    StartMain(tw);
    // Set in memory only. The shop does not load the roster again, so these three entries stay,
    // and the missing file at the end proves that no refused purchase has saved one.
    Idle().MiniGame = {"MiniGame1", "MiniGame1", "MiniGame2"};
    G::MaxMiniGames = 3;
    // The balance is far above the prices, so the limit is the only reason left for a refusal.
    G::Coins = Big("999999999999999999999");
    PrestigeManager::CurrentLevel = 2;  // all six rows on show
    Enter(tw, kMiniGameShop);
    const BigInteger coins = G::Coins, price4 = G::MiniGameFourPrice;
    const std::array<const char*, 6> buttons = {"BuyMiniGameOne",  "BuyMiniGameTwo",  "BuyMiniGameThree",
                                                "BuyMiniGameFour", "BuyMiniGameFive", "BuyMiniGameSix"};
    for (const char* b : buttons) ASSERT_TRUE(tw.Click(b)) << b;
    EXPECT_EQ(Played(tw, "cantbuy.wav"), 6);
    EXPECT_EQ(Played(tw, "buy.wav"), 0);
    EXPECT_EQ(G::Coins, coins);
    EXPECT_EQ(G::MiniGameFourPrice, price4);
    EXPECT_EQ(Idle().MiniGame.size(), 3u);
    EXPECT_FALSE(fs::exists(RosterPath(tw)));
    // The buttons choose their picture in a frame, not in the click.
    tw.Frames(1);
    for (const char* b : buttons) EXPECT_EQ(On<Image>(tw.world(), b)->sprite, "ui/btn_red.svg") << b;
}

TEST(MiniGameShop, ExactBalanceBuysAndTheNewGameProducesFromTheIdleScene) {
    TestWorld tw;
    StartMain(tw);
    Enter(tw, kMiniGameShop);
    // Exactly the first price. The second game costs 2,500,000, so its button shows the red look
    // in the same frame.
    G::Coins = 75000;
    tw.Frames(1);
    EXPECT_EQ(On<Image>(tw.world(), "BuyMiniGameOne")->sprite, "ui/btn_green.svg");
    EXPECT_EQ(On<Image>(tw.world(), "BuyMiniGameTwo")->sprite, "ui/btn_red.svg");
    ASSERT_TRUE(tw.Click("BuyMiniGameOne"));
    EXPECT_EQ(Played(tw, "buy.wav"), 1);
    EXPECT_EQ(G::Coins, 0);
    // The price triples with the purchase: 75,000 * 3 = 225,000, shown as "225.00k" after the next
    // frame.
    EXPECT_EQ(G::MiniGameOnePrice, 225000);
    EXPECT_EQ(Idle().MiniGame, Roster{"MiniGame1"});
    // Both the roster file and the game state are stored at once.
    auto saved = SavingMiniGames::LoadMiniGames();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->MiniGameName, Roster{"MiniGame1"});
    EXPECT_EQ(tw.settings().GetString("Coins", ""), "0");
    EXPECT_EQ(tw.settings().GetString("MiniGameOnePrice", ""), "225000");
    tw.Frames(1);
    EXPECT_EQ(MiniShop(tw.world()).MiniGameOnePriceText->text, "225.00k");
    EXPECT_EQ(MiniShop(tw.world()).MoneyText->text, "0");
    EXPECT_EQ(On<Image>(tw.world(), "BuyMiniGameOne")->sprite, "ui/btn_red.svg");

    // Buying does not change production. It is summed when the idle scene loads the roster, which
    // gives 2 for one MiniGame1.
    EXPECT_EQ(G::CoinsPerSecond, 0);
    ASSERT_TRUE(tw.Click("LeaveShopIdle"));
    tw.Frames(2);
    EXPECT_EQ(tw.world().ActiveSceneName(), "Idle");
    EXPECT_EQ(G::CoinsPerSecond, 2);
    EXPECT_NE(tw.world().Find("OpenMenu.0"), nullptr);
}

TEST(MiniGameShop, PricesGrowByThreeAndFourAndFeedTheUpgrader) {
    TestWorld tw;
    StartMain(tw);
    // Room for all four purchases, so that the roster limit cannot refuse one.
    G::MaxMiniGames = 10;
    Enter(tw, kMiniGameShop);
    G::Coins = Big("100000000000");
    ASSERT_TRUE(tw.Click("BuyMiniGameFour"));
    // The fourth game grows by four, 1.5 to 6 to 24 billion, while the first two grow by three,
    // such as 2.5 to 7.5 million.
    EXPECT_EQ(G::MiniGameFourPrice, Big("6000000000"));
    ASSERT_TRUE(tw.Click("BuyMiniGameFour"));
    EXPECT_EQ(G::MiniGameFourPrice, Big("24000000000"));
    ASSERT_TRUE(tw.Click("BuyMiniGameTwo"));
    EXPECT_EQ(G::MiniGameTwoPrice, 7500000);
    ASSERT_TRUE(tw.Click("BuyMiniGameOne"));
    // Each purchase is charged at the price before its increase, so the two fourth games cost 1.5
    // + 6 = 7.5 billion.
    EXPECT_EQ(G::Coins, Big("100000000000") - Big("7500000000") - 2500000 - 75000);
    EXPECT_EQ(Idle().MiniGame, (Roster{"MiniGame4", "MiniGame4", "MiniGame2", "MiniGame1"}));

    Enter(tw, kIdleScene);
    // Purchases are appended in order, so the MiniGame1 bought last is at index 3. Its upgrade
    // price already contains the raised price of the second game.
    ASSERT_TRUE(tw.Click("OpenMenu.3"));
    EXPECT_EQ(IdleSceneManager::UpgradeMiniGamePrice, 27500000);
}

TEST(MiniGameShop, LevelRevealsTheExtraOffers) {
    struct Case {
        int level;
        bool resized;
        float height;
        bool five, six;
    };
    const Case cases[] = {
        {0, false, 0, false, false}, {1, true, 1763.929f, true, false}, {2, true, 2113.445f, true, true}};
    for (const Case& c : cases) {
        TestWorld tw;
        StartMain(tw);
        PrestigeManager::CurrentLevel = c.level;
        // Loaded without a frame, so the size can be read as built. The level takes effect in the
        // first frame, and at level 0 that frame must leave the size alone.
        tw.world().LoadSceneNow(kMiniGameShop);
        const Vec2 built = MiniShop(tw.world()).ScrollContent->rect.size;
        tw.Frames(1);
        World& w = tw.world();
        const Vec2 size = MiniShop(w).ScrollContent->rect.size;
        if (c.resized) {
            EXPECT_FLOAT_EQ(size.x, 799.9991f);
            EXPECT_FLOAT_EQ(size.y, c.height);
        } else {
            EXPECT_EQ(size, built);
        }
        // Looked up with inactive objects included, because a hidden row still exists and a plain
        // search would not tell hidden from missing.
        EXPECT_EQ(w.FindIncludingInactive("Row5")->ActiveSelf(), c.five) << c.level;
        EXPECT_EQ(w.FindIncludingInactive("Row6")->ActiveSelf(), c.six) << c.level;
        for (const char* row : {"Row1", "Row2", "Row3", "Row4"}) EXPECT_TRUE(w.Find(row)) << row;
    }
}

TEST(MiniGameShop, BackKeyReturnsToTheIdleScene) {
    TestWorld tw;
    StartMain(tw);
    Enter(tw, kMiniGameShop);
    tw.world().PressBackForOneFrame();
    tw.Frames(1);
    EXPECT_EQ(tw.world().ActiveSceneName(), "Idle");
    EXPECT_EQ(Played(tw, "back.wav"), 1);
}

// ---------------------------------------------------------------- tube shop

const std::array<const char*, 7> kTubeButtons = {"BuyTubeOne",  "BuyTubeTwo", "BuyTubeThree", "BuyTubeFour",
                                                 "BuyTubeFive", "BuyTubeSix", "BuyTubeSeven"};

TEST(TubeShop, OnlyTheNextTubeSellsAndEveryPressSaves) {
    TestWorld tw;
    StartMain(tw);
    Enter(tw, kTubeShop);
    // The key must be absent at first, so that finding it below proves the refused press wrote it.
    ASSERT_FALSE(tw.settings().HasKey("Röhrentype"));
    G::Coins = Big("1000000000000000000000000");
    // The balance would pay for any tube, so the refusal can only come from the order: Röhrentype
    // 1 means that the first tube is next.
    ASSERT_TRUE(tw.Click("BuyTubeTwo"));
    EXPECT_EQ(Played(tw, "cantbuy.wav"), 1);
    EXPECT_EQ(G::Röhrentype, 1);
    EXPECT_EQ(tw.settings().GetString("Röhrentype", ""), "1");
    EXPECT_EQ(tw.settings().GetString("Coins", ""), "1000000000000000000000000");
}

TEST(TubeShop, ExactBalanceBuysTheFirstTube) {
    TestWorld tw;
    StartMain(tw);
    Enter(tw, kTubeShop);
    G::Coins = 350000;
    ASSERT_TRUE(tw.Click("BuyTubeOne"));
    EXPECT_EQ(Played(tw, "buy.wav"), 1);
    EXPECT_EQ(G::Coins, 0);
    EXPECT_EQ(G::Röhrentype, 2);
    EXPECT_EQ(G::MaxMiniGames, 8);
    EXPECT_EQ(G::CoinSpeedInPipe, 6);
    EXPECT_EQ(G::CoinsMaxPerQ, 125);
    // Unlike the mini games, a tube is bought once and its price does not grow.
    EXPECT_EQ(G::TubeOnePrice, 350000);
    EXPECT_EQ(tw.settings().GetString("CoinsMaxPerQ", ""), "125");
}

TEST(TubeShop, AllSevenInSequenceThenEverythingIsBought) {
    TestWorld tw;
    StartMain(tw);
    PrestigeManager::CurrentLevel = 2;
    Enter(tw, kTubeShop);
    // The exact sum of all seven prices, so a double charge or a growing price would leave a later
    // tube unpaid and the final balance would not be 0.
    G::Coins = G::TubeOnePrice + G::TubeTwoPrice + G::TubeThreePrice + G::TubeFourPrice + G::TubeFivePrice +
               G::TubeSixPrice + G::TubeSevenPrice;
    // The array is in selling order, which matters because each tube sells only after the one
    // before it.
    for (const char* b : kTubeButtons) ASSERT_TRUE(tw.Click(b)) << b;
    EXPECT_EQ(G::Coins, 0);
    EXPECT_EQ(G::Röhrentype, 8);
    EXPECT_EQ(G::MaxMiniGames, 85);
    EXPECT_EQ(G::CoinSpeedInPipe, 22);
    EXPECT_EQ(G::CoinsMaxPerQ, 1500);
    EXPECT_EQ(Played(tw, "buy.wav"), 7);

    tw.Frames(1);
    for (const char* b : kTubeButtons) {
        auto* look = On<ButtonsColorScriptTubes>(tw.world(), b);
        EXPECT_EQ(look->Schrift->text, "BOUGHT") << b;
        EXPECT_EQ(look->ButtonImage->sprite, "ui/btn_green.svg") << b;
    }
    // The purse is filled again so that lack of money cannot be the reason for the refusals. The
    // seven earlier "buy" sounds do not matter, because only "cantbuy" is counted.
    G::Coins = Big("1000000000000000000000000");
    for (const char* b : kTubeButtons) ASSERT_TRUE(tw.Click(b));
    EXPECT_EQ(Played(tw, "cantbuy.wav"), 7);
    EXPECT_EQ(G::Röhrentype, 8);
    EXPECT_EQ(G::MaxMiniGames, 85);
    EXPECT_EQ(G::Coins, Big("1000000000000000000000000"));
}

TEST(TubeShop, ButtonLooksFollowOwnershipAndBalance) {
    for (bool affordable : {true, false}) {
        TestWorld tw;
        StartMain(tw);
        // Three means that tubes one and two are owned and the third is next. It is set before the
        // shop opens, so the buttons see it from their first frame.
        G::Röhrentype = 3;
        Enter(tw, kTubeShop);
        // The exact price and one coin less test both sides of the comparison for the third tube.
        G::Coins = affordable ? G::TubeThreePrice : G::TubeThreePrice - 1;
        tw.Frames(1);
        auto look = [&](const char* b) { return On<ButtonsColorScriptTubes>(tw.world(), b); };
        for (const char* owned : {"BuyTubeOne", "BuyTubeTwo"}) {
            EXPECT_EQ(look(owned)->Schrift->text, "BOUGHT");
            EXPECT_EQ(look(owned)->ButtonImage->sprite, "ui/btn_green.svg");
        }
        EXPECT_EQ(look("BuyTubeThree")->Schrift->text, "BUY");
        EXPECT_EQ(look("BuyTubeThree")->ButtonImage->sprite, affordable ? "ui/btn_green.svg" : "ui/btn_red.svg");
        EXPECT_EQ(look("BuyTubeFour")->ButtonImage->sprite, "ui/btn_red.svg");
    }
}

TEST(TubeShop, LevelRevealsTheExtraOffersAndTheBackKeyLeaves) {
    struct Case {
        int level;
        bool resized;
        float height;
        bool sixth, seventh;
    };
    const Case cases[] = {
        {0, false, 0, false, false}, {1, true, 2146.515f, true, false}, {2, true, 2506.13f, true, true}};
    for (const Case& c : cases) {
        TestWorld tw;
        StartMain(tw);
        PrestigeManager::CurrentLevel = c.level;
        tw.world().LoadSceneNow(kTubeShop);
        World& w = tw.world();
        auto* sm = On<IdleTubeShopManager>(w, "IdleTubeShopManager");
        const Vec2 built = sm->ScrollContent->rect.size;
        tw.Frames(1);
        const Vec2 size = sm->ScrollContent->rect.size;
        if (c.resized) {
            EXPECT_FLOAT_EQ(size.x, 799.9991f);
            EXPECT_FLOAT_EQ(size.y, c.height);
        } else {
            EXPECT_EQ(size, built);
        }
        // Row numbers run one ahead of the tubes here: the sixth offer is in Row7 and the seventh
        // in Row8.
        EXPECT_EQ(w.FindIncludingInactive("Row7")->ActiveSelf(), c.sixth) << c.level;
        EXPECT_EQ(w.FindIncludingInactive("Row8")->ActiveSelf(), c.seventh) << c.level;
        EXPECT_EQ(sm->RedPipePriceText->text, "350.00k");
        w.PressBackForOneFrame();
        tw.Frames(1);
        EXPECT_EQ(w.ActiveSceneName(), "Idle");
    }
}

TEST(TubeShop, TheIdleTrackTakesTheLookOfTheOwnedTube) {
    struct Case {
        int tube;
        const char* badge;  // nullptr: none
    };
    // Type 1 must stay first, because its tint is the standard the other rows are compared with.
    // Type 9 lies beyond the last tube's 8 and must fall back to the standard tint without a
    // badge.
    const Case cases[] = {{1, nullptr}, {3, "tubeshop/tube3.svg"}, {8, "tubeshop/tube8.svg"}, {9, nullptr}};
    Color standard;
    for (const Case& c : cases) {
        TestWorld tw;
        StartMain(tw);
        G::Röhrentype = c.tube;
        Enter(tw, kIdleScene);
        World& w = tw.world();
        Color tint = On<SpriteRenderer>(w, "IdleTube")->color;
        if (c.tube == 1) standard = tint;
        EXPECT_EQ(tint == standard, c.tube == 1 || c.tube == 9) << c.tube;
        GameObject* badge = w.Find("IdleTubeBadge");
        EXPECT_EQ(badge != nullptr, c.badge != nullptr) << c.tube;
        if (badge && c.badge) {
            EXPECT_EQ(badge->GetComponent<SpriteRenderer>()->sprite, c.badge);
        }
    }
}

// ---------------------------------------------------------------- headless, end to end

struct RunResult {
    // Stays -1 when the program could not be launched, so a check for 0 fails in that case too.
    int exitCode = -1;
    std::vector<nlohmann::json> dumps;
};

RunResult RunHeadless(const std::string& dataDir, const std::string& script) {
    const std::string scriptPath = dataDir + "/idle_script.txt";
    {
        // The inner block closes the stream, so the whole script is on disk before the program
        // reads it.
        std::ofstream out(scriptPath);
        out << script;
    }
    // The paths are quoted because the command passes through a shell. Error output is dropped, so
    // only standard output reaches the parser.
    const std::string cmd = std::string("\"") + TAPVAULT_BINARY + "\" --headless --seed 7 --data-dir \"" + dataDir +
                            "\" --script \"" + scriptPath + "\" 2>/dev/null";
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose gives the wait status, not the bare exit code, so callers should only compare it with
    // 0, which means a normal exit with code 0.
    r.exitCode = pclose(p);
    std::istringstream lines(out);
    std::string line;
    // A dump is one JSON object on a single line, so lines that do not start with a brace are
    // skipped. The order of the dumps follows the script.
    while (std::getline(lines, line))
        if (!line.empty() && line[0] == '{') r.dumps.push_back(nlohmann::json::parse(line));
    return r;
}

TEST(IdleEndToEnd, BuyInBothShopsThenWatchTheQueueFillAndPay) {
    // The process id keeps test runs going on at the same time out of each other's folder, and the
    // removal below clears what an earlier run with the same id may have left.
    const std::string dir = (fs::temp_directory_path() / ("tapvault-idle-e2e-" + std::to_string(::getpid()))).string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        // The block closes the store before the program under test opens the same database. The
        // balance is stored as text, the form in which the game keeps it.
        SettingsStore seed;
        ASSERT_TRUE(seed.Open(dir + "/settings.sqlite3"));
        seed.SetString("Coins", "2000000");
        ASSERT_TRUE(seed.Commit());
    }
    // Clicks that change the scene are followed by frames, so the next button exists before it is
    // pressed. The three purchases need no frames between them. The first dump comes right after
    // shopping, the other two after the waits.
    const std::string script = R"(frames 2
click GotoIdle
frames 2
click OpenIdleShop
frames 2
click BuyMiniGameOne
click BuyMiniGameOne
click BuyMiniGameOne
click LeaveShopIdle
frames 2
click OpenTubeShop
frames 2
click BuyTubeOne
click LeaveTubeShop
frames 2
dump
wait 4
dump
wait 8
dump
)";
    RunResult r = RunHeadless(dir, script);
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_GE(r.dumps.size(), 3u);
    const auto &bought = r.dumps[0], &later = r.dumps[1], &last = r.dumps[2];
    EXPECT_EQ(bought["scene"], "Idle");
    EXPECT_EQ(bought["MiniGame"], nlohmann::json({"MiniGame1", "MiniGame1", "MiniGame1"}));
    EXPECT_EQ(bought["CoinsPerSecond"], "6");
    EXPECT_EQ(bought["Röhrentype"], 2);
    EXPECT_EQ(bought["CoinsMaxPerQ"], "125");
    // Three purchases triple the price three times: 75,000 * 27 = 2,025,000.
    EXPECT_EQ(bought["MiniGameOnePrice"], "2025000");
    ASSERT_TRUE(bought.contains("idle"));
    EXPECT_TRUE(bought["idle"].contains("SecondTimer"));
    // 75,000 + 225,000 + 675,000 for the mini games, 350,000 for the tube; any coins
    // already down the track come on top.
    const BigInteger afterShopping = 2000000 - 75000 - 225000 - 675000 - 350000;
    const BigInteger coins0 = Big(bought["Coins"].get<std::string>().c_str());
    const BigInteger coins1 = Big(later["Coins"].get<std::string>().c_str());
    const BigInteger coins2 = Big(last["Coins"].get<std::string>().c_str());
    // The purchases cost 1,325,000 in all, so at least 675,000 of the 2,000,000 must be left.
    EXPECT_GE(coins0, afterShopping);
    // Six a second come in, one coin every half second goes out: the queue grows.
    const int q1 = std::stoi(later["CoinsInQ"].get<std::string>());
    const int q2 = std::stoi(last["CoinsInQ"].get<std::string>());
    EXPECT_GT(q1, 0);
    EXPECT_GT(q2, q1);
    // Above 40 the release quickens to one coin every 0.1 s, faster than six a second come in, so
    // the queue levels off around 40 and stays well below the capacity.
    EXPECT_LE(q2, 125);
    // Coins that ran down the track were credited.
    EXPECT_GT(coins1, coins0);
    EXPECT_GT(coins2, coins1);
    EXPECT_EQ(last["scene"], "Idle");
    // A failed ASSERT returns before this line, so the folder then stays behind with its script
    // and database.
    fs::remove_all(dir);
}

}  // namespace

TEST(MiniGameShop, APurchaseWhoseFileCannotBeWrittenIsTakenBack) {
    TestWorld tw;
    StartMain(tw);
    // More than the 75,000 the game costs, so the purchase passes the balance check and can fail
    // only at the save.
    G::Coins = 100000;
    Enter(tw, kMiniGameShop);
    // A folder where the roster file should be: every write of the file fails.
    fs::create_directories(RosterPath(tw) + "/blocked");
    // All three parts of the purchase must be undone together: the balance, the raised price and
    // the added entry. Keeping any one of them would leave memory in disagreement with the roster
    // on disk.
    const BigInteger coins = G::Coins, price = G::MiniGameOnePrice;
    ASSERT_TRUE(tw.Click("BuyMiniGameOne"));
    EXPECT_EQ(G::Coins, coins);
    EXPECT_EQ(G::MiniGameOnePrice, price);
    EXPECT_TRUE(Idle().MiniGame.empty());
}
