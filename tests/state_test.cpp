// The game state tables: the reset reaches every subsystem's fields, a save and a load
// give back what was saved, an empty store gives the first-run values, and the state
// JSON shows every row.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "TestWorld.h"
#include "app/StateJson.h"
#include "game/boosters/BoosterManager.h"
#include "game/core/GameManager.h"
#include "game/core/NumberFormat.h"
#include "game/core/StateTable.h"
#include "game/idle/IdleSceneManager.h"
#include "game/idle/ScrollViewHandler.h"
#include "game/shop/PrestigeManager.h"
#include "services/SettingsStore.h"

using G = GameManager;

// Each field gets a value that differs from its class-initialisation value before the reset, so a
// field the reset misses still holds the odd value and fails its own expectation. A new field
// added here needs both halves: a changed value above the reset and the initial value below it.
TEST(StateTable, TheTestResetReachesEverySubsystemsFields) {
    TestWorld tw(false);
    G::CoinsPerCycle = 3;
    G::UpgradeMiniGameThree = 1;
    G::timeLeft = 0.25f;
    G::KeepStoreAsIsAtNextLoad();
    BoosterManager::isDblCash = true;
    BoosterManager::BCashTimer = 9;
    PrestigeManager::CurrentLevel = 2;
    IdleSceneManager::MiniGameToUpgrade = "MiniGame3";
    IdleSceneManager::UpgradeMiniGamePrice = 77;
    ScrollViewHandler::scrollHeight = 0.5f;
    ScrollViewHandler::didUpgrade = true;
    // The notation is read and set through free functions, not a class field, yet it is part of
    // the same reset.
    SetNotation(Notation::Scientific);

    ResetGameClassState();

    EXPECT_EQ(G::CoinsPerCycle, 10);  // class-initialisation values, not zero
    // 7500000000 does not fit a 32-bit int, so the expected price is built from a long long.
    EXPECT_EQ(G::UpgradeMiniGameThree, BigInteger(7500000000LL));
    EXPECT_FLOAT_EQ(G::timeLeft, 1);
    EXPECT_FALSE(BoosterManager::isDblCash);
    EXPECT_FLOAT_EQ(BoosterManager::BCashTimer, 0);
    EXPECT_EQ(PrestigeManager::CurrentLevel, 0);
    EXPECT_EQ(IdleSceneManager::MiniGameToUpgrade, "");
    EXPECT_EQ(IdleSceneManager::UpgradeMiniGamePrice, 0);
    EXPECT_FLOAT_EQ(ScrollViewHandler::scrollHeight, 0);
    EXPECT_FALSE(ScrollViewHandler::didUpgrade);
    EXPECT_EQ(CurrentNotation(), Notation::Suffixes);
}

TEST(StateTable, AnEmptyStoreGivesTheFirstRunValues) {
    TestWorld tw(false);
    // The current time is handed in, and it is what the old date falls back to. The exact tick
    // comparison below holds only while the test clock stands still between the two reads.
    GameState::LoadAll(tw.settings(), tw.clock().Now());
    EXPECT_EQ(G::Coins, 0);
    EXPECT_EQ(G::CoinsPerClick, 1);
    EXPECT_EQ(G::UpgradeWingCoinChance, 10000);
    EXPECT_EQ(G::Röhrentype, 1);
    // This price is about 8.8e19, beyond even an unsigned 64-bit integer (about 1.8e19), so it can
    // only be given as text.
    EXPECT_EQ(G::TubeSevenPrice, *bigint::Parse("87629900000000000000"));
    EXPECT_EQ(G::CoinsAmmount, 1);
    EXPECT_EQ(G::HoursForCollection, 4);
    EXPECT_TRUE(G::MusicOn);
    EXPECT_TRUE(G::SoundOn);
    EXPECT_FALSE(G::WasOffline);
    EXPECT_EQ(G::OldDate.ticks, tw.clock().Now().ticks);  // no saved date: now
    EXPECT_FALSE(BoosterManager::isBCash);
    EXPECT_EQ(PrestigeManager::CurrentLevel, 0);
}

TEST(StateTable, WhatIsSavedLoadsBackAndTheDateMovesFromNewToOld) {
    TestWorld tw(false);
    // Thirty digits, so a save or load that went through a 64-bit integer or a double would lose
    // some of them.
    G::Coins = *bigint::Parse("123456789012345678901234567890");
    G::Röhrentype = 3;
    G::HoursForCollection = 8;
    G::TimeLeftOnWCMayhem = 2.5f;
    G::MusicOn = false;
    G::WasOffline = true;
    G::NewDate = DateTime::FromCivil(2026, 3, 4, 5, 6, 7);
    BoosterManager::isWCCash = true;
    BoosterManager::WCCashTimer = 33.5f;
    PrestigeManager::CurrentLevel = 2;
    GameState::SaveAll(tw.settings());
    // The stored form is checked as well as the round trip: a flag is the word True with a
    // capital, and an integer reads back as its decimal text.
    EXPECT_EQ(tw.settings().GetString("WasOFF", ""), "True");
    EXPECT_EQ(tw.settings().GetString("Röhrentype", ""), "3");

    // Without this reset the statics would still hold the values set above, and the expectations
    // would pass even if the load read nothing.
    ResetGameClassState();
    GameState::LoadAll(tw.settings(), tw.clock().Now());
    EXPECT_EQ(G::Coins, *bigint::Parse("123456789012345678901234567890"));
    EXPECT_EQ(G::Röhrentype, 3);
    EXPECT_EQ(G::HoursForCollection, 8);
    EXPECT_FLOAT_EQ(G::TimeLeftOnWCMayhem, 2.5f);
    EXPECT_FALSE(G::MusicOn);
    EXPECT_TRUE(G::WasOffline);
    EXPECT_EQ(G::OldDate.ticks, DateTime::FromCivil(2026, 3, 4, 5, 6, 7).ticks);
    EXPECT_TRUE(BoosterManager::isWCCash);
    EXPECT_FLOAT_EQ(BoosterManager::WCCashTimer, 33.5f);
    EXPECT_EQ(PrestigeManager::CurrentLevel, 2);
}

TEST(StateTable, ALevelOutsideTheThreeIsReplacedByTheFirst) {
    TestWorld tw(false);
    // 3 is the first value past the valid levels 0 to 2. The load turns it into 0 rather than
    // clamping it to 2.
    tw.settings().SetInt("CurrentLevel", 3);
    GameState::LoadAll(tw.settings(), tw.clock().Now());
    EXPECT_EQ(PrestigeManager::CurrentLevel, 0);
}

TEST(StateTable, EveryRowIsInTheStateJsonAndEveryStoredKeyIsWrittenOnce) {
    TestWorld tw(false);
    const nlohmann::json j = GameStateJson(tw.world());
    std::set<std::string> written;
    for (const StateTable& t : GameState::Tables()) {
        for (const StateField& f : t.fields) {
            if (t.inJson) {
                // A table without a group has its rows at the top level of the JSON. For a named
                // group, at() throws when the group is missing, which fails the test.
                const nlohmann::json& at = t.jsonGroup ? j.at(t.jsonGroup) : j;
                EXPECT_TRUE(at.contains(f.name)) << t.owner << "." << f.name;
            }
            // Rows without a codec and load-only rows are not written, so they may name a key that
            // another row writes. Among the rest, insert reports false for a key already seen, as
            // two writers would overwrite each other.
            if (f.codec != StateCodec::None && f.use != StateField::Use::LoadOnly) {
                EXPECT_TRUE(written.insert(f.key).second) << "written twice: " << f.key;
            }
        }
    }
    // An exact count, so adding or removing a booster row shown in the JSON means changing this
    // number too.
    EXPECT_EQ(j["BoosterManager"].size(), 8u);
    EXPECT_TRUE(j.contains("CurrentLevel"));
    EXPECT_TRUE(j["BestCoin"].is_null());
}
