// Moving an old-layout save into the coin catalogue, and the full reset from the
// settings menu; both in process and through the headless game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "DriverRun.h"
#include "TestWorld.h"
#include "game/coins/CoinsManager.h"
#include "game/coins/SavingCoinsData.h"
#include "game/core/GameManager.h"
#include "game/idle/SavingMiniGames.h"
#include "services/Log.h"
#include "services/SettingsStore.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The older layout's keys by kind index with the values of an untouched old save.
struct OldRow {
    // The key columns name settings entries. The matching Default columns hold the text a migrated
    // kind is expected to show when that entry is absent.
    const char* worth;
    const char* worthDefault;
    const char* worthPrice;
    const char* worthPriceDefault;
    const char* chancePrice;  // none for Bronze
    const char* chancePriceDefault;
    // Also null for Bronze, so it must be checked before use. It has no default column because the
    // tests expect an absent chance to become 0.
    const char* chance;
};
// Row i must describe the same kind as kNames[i], commonest first. The key spellings are part of
// the stored layout: the end-to-end test seeds "SilvereWorthUpgradePrice" and expects its value in
// the catalogue, so tidying that spelling here would seed a key that migration does not read.
// Amounts are text because the last rows exceed 64 bits.
const OldRow kRows[16] = {
    {"BronzeWorth", "1", "BronzeWorthUpgradePrice", "50", nullptr, nullptr, nullptr},
    {"SilverWorth", "10", "SilvereWorthUpgradePrice", "3000", "UpgradeSilverChancePrice", "1000", "SilverChance"},
    {"GoldWorth", "100", "GoldWorthUpgradePrice", "20000", "UpgradeGoldChancePrice", "15000", "GoldChance"},
    {"DiaWorth", "1000", "DiaWorthUpgradePrice", "450000", "UpgradeDiaChancePrice", "300000", "DiaChance"},
    {"AmetWorth", "10000", "AmetWorthUpgradePrice", "16000000", "UpgradeAmetChancePrice", "5000000", "AmetChance"},
    {"OpalWorth", "100000", "OpalWorthUpgradePrice", "500000000", "UpgradeOpalChancePrice", "75000000", "OpalChance"},
    {"SaphWorth", "1000000", "SaphWorthUpgradePrice", "9500000000", "UpgradeSaphChancePrice", "1000000000",
     "SaphChance"},
    {"TopaWorth", "10000000", "TopaWorthUpgradePrice", "85000000000", "UpgradeTopaChancePrice", "15000000000",
     "TopaChance"},
    {"RubyWorth", "100000000", "RubyWorthUpgradePrice", "750000000000", "UpgradeRubyChancePrice", "250000000000",
     "RubyChance"},
    {"EmerWorth", "1000000000", "EmerWorthUpgradePrice", "6500000000000", "UpgradeEmerChancePrice", "2500000000000",
     "EmerChance"},
    {"RainWorth", "10000000000", "RainWorthUpgradePrice", "300000000000000", "UpgradeRainChancePrice", "95000000000000",
     "RainChance"},
    {"GalaWorth", "100000000000", "GalaWorthUpgradePrice", "40000000000000000", "UpgradeGalaChancePrice",
     "9500000000000000", "GalaChance"},
    {"GlicWorth", "1000000000000", "GlicWorthUpgradePrice", "3000000000000000000", "UpgradeGlicChancePrice",
     "900000000000000000", "GlicChance"},
    {"ElecWorth", "10000000000000", "ElecWorthUpgradePrice", "750000000000000000000", "UpgradeElecChancePrice",
     "55000000000000000000", "ElecChance"},
    {"AtomWorth", "100000000000000", "AtomWorthUpgradePrice", "9500000000000000000000", "UpgradeAtomChancePrice",
     "950000000000000000000", "AtomChance"},
    {"AnciWorth", "1000000000000000", "AnciWorthUpgradePrice", "999000000000000000000000", "UpgradeAnciChancePrice",
     "99000000000000000000000", "AnciChance"},
};

// Parallel to kRows. The full names are what the catalogue shows, while the keys in kRows use
// shortened forms for several kinds.
const char* kNames[] = {"Bronze", "Silver",  "Gold",    "Diamond", "Amethyst", "Opal",     "Sapphire", "Topaz",
                        "Ruby",   "Emerald", "Rainbow", "Galaxy",  "Glitch",   "Electric", "Atomic",   "Ancient"};
// A kind's CoinDesign is an index into this list. It needs at least three entries because
// DefinedKind cycles through 0, 1 and 2.
const std::vector<std::string> kSprites = {"coins/bronze.svg", "coins/silver.svg", "coins/gold.svg"};

// Definitions whose values differ from every old-save value, so the tests can tell
// which side a field came from. Asset order: commonest first.
Coin DefinedKind(int i) {
    Coin c;
    c.Name = i < 16 ? kNames[i] : "Extra" + std::to_string(i);
    // Bronze gets 100 and later kinds count down from 59, so kind 15 has 45. Old chances run from
    // 1 to 31, which leaves no overlap.
    c.Chance = i == 0 ? 100 : 60 - i;
    // The leading digits differ per field and the tail per kind: kind 3 gets Worth 7103, BaseWorth
    // 5103, UpgradeWorth 91103 and UpgradeChance 92103. A swapped field or a shifted index
    // therefore shows up as a mismatch.
    c.Worth = "7" + std::to_string(100 + i);
    c.BaseWorth = "5" + std::to_string(100 + i);
    c.UpgradeWorth = "91" + std::to_string(100 + i);
    c.UpgradeChance = "92" + std::to_string(100 + i);
    c.CoinDesign = i % 3;
    return c;
}

// Builds the JSON text that StartController puts in CoinsData: an object whose "Coin" array lists
// the kinds commonest first, the reverse of the live catalogue.
std::string Definitions(int kinds) {
    json arr = json::array();
    for (int i = 0; i < kinds; ++i) {
        Coin c = DefinedKind(i);
        arr.push_back({{"Name", c.Name},
                       {"Chance", c.Chance},
                       {"Worth", c.Worth},
                       {"BaseWorth", c.BaseWorth},
                       {"UpgradeWorth", c.UpgradeWorth},
                       {"UpgradeChance", c.UpgradeChance},
                       {"CoinDesign", c.CoinDesign}});
    }
    return json{{"Coin", arr}}.dump();
}

// A controller like the main scene's, with these definitions; its start-up runs here.
void StartController(TestWorld& tw, int kinds) {
    World& w = tw.world();
    GameObject* o = w.CreateObject("GameManager");
    o->tag = "GameController";
    auto* cm = o->AddComponent<CoinsManager>();
    // The definitions and sprites are filled in before GameManager is added, so they are in place
    // when the controller's start-up needs them. Settings have to be seeded before this function
    // is called, since migration happens during that start-up.
    cm->CoinsData = Definitions(kinds);
    cm->Sprites = kSprites;
    o->AddComponent<GameManager>();
}

// The live catalogue in asset order (commonest first), in record form.
std::vector<Coin> Catalogue() {
    std::vector<Coin> out;
    // With no catalogue the result is empty, so callers assert the size before they index into it.
    if (!CoinsManager::AllCoins) return out;
    const CoinsManager* cm = CoinsManager::OnController();
    // Sprite paths are looked up in the controller's own list, which in a fully started game need
    // not be kSprites. The test list is the fallback when there is no controller.
    const std::vector<std::string>& sprites = cm ? cm->Sprites : kSprites;
    // The live list is rarest first, so walking it backwards puts Bronze at index 0 and lines the
    // result up with kRows and DefinedKind.
    for (auto it = CoinsManager::AllCoins->rbegin(); it != CoinsManager::AllCoins->rend(); ++it) {
        const CoinBaseRuntime& k = **it;
        Coin c;
        c.Name = k.Name;
        c.Chance = k.Chance;
        // Big integers become decimal text so the records compare directly with definitions and
        // with what the coin file holds.
        c.Worth = bigint::ToText(k.Worth);
        c.BaseWorth = bigint::ToText(k.BaseWorth);
        c.UpgradeWorth = bigint::ToText(k.UpgradeWorth);
        c.UpgradeChance = bigint::ToText(k.UpgradeChance);
        // The live kind holds a sprite path while the record holds an index. A path missing from
        // the list stays at -1, which equals no index DefinedKind gives.
        c.CoinDesign = -1;
        for (size_t s = 0; s < sprites.size(); ++s)
            if (sprites[s] == k.CoinDesign) {
                c.CoinDesign = int(s);
                break;
            }
        out.push_back(c);
    }
    return out;
}

// What the coin file holds, commonest first.
std::vector<Coin> SavedFile() {
    auto saved = SavingCoinsData::LoadCoinData();
    // A failed load yields an empty list, which then fails the comparison with a filled catalogue
    // instead of crashing the test.
    if (!saved) return {};
    // The file keeps the same rarest-first order as the live list, so it is reversed to compare
    // element by element with Catalogue().
    return {saved->CoinsData.rbegin(), saved->CoinsData.rend()};
}

// An old value that differs from the defaults and from the definitions.
std::string OldWorth(int i) { return "3" + std::to_string(1000 + i) + "000000000000000000000"; }
// Kind 3 gives 41003 here, 61003 as its chance price, and 31003 followed by 21 zeros as its worth,
// which no 64-bit integer can hold.
std::string OldWorthPrice(int i) { return "4" + std::to_string(1000 + i); }
std::string OldChancePrice(int i) { return "6" + std::to_string(1000 + i); }
// Odd numbers from 1 to 31, so no kind gets the 0 that stands for a missing key.
int OldChance(int i) { return 2 * i + 1; }

// Writes the values as strings, chances included. SilverWorth is among the keys, and its presence
// is what makes the next start migrate; a test that wants no migration has to delete it again.
void SeedFullOldSave(SettingsStore& s) {
    for (int i = 0; i < 16; ++i) {
        s.SetString(kRows[i].worth, OldWorth(i));
        s.SetString(kRows[i].worthPrice, OldWorthPrice(i));
        // Bronze has no chance keys, and a null pointer must not reach SetString as a key.
        if (kRows[i].chancePrice) s.SetString(kRows[i].chancePrice, OldChancePrice(i));
        if (kRows[i].chance) s.SetString(kRows[i].chance, std::to_string(OldChance(i)));
    }
}

}  // namespace

TEST(MigrationOldSave, EveryOldKeyLandsInItsKindOnceAndTheNextStartReadsTheFile) {
    TestWorld tw(false);
    SeedFullOldSave(tw.settings());
    // Two kinds more than the old layout knows, to show that the surplus is neither dropped nor
    // overwritten.
    StartController(tw, 18);
    std::vector<Coin> migrated = Catalogue();
    ASSERT_EQ(migrated.size(), 18u);
    for (int i = 0; i < 16; ++i) {
        const Coin def = DefinedKind(i);
        const Coin& got = migrated[size_t(i)];
        SCOPED_TRACE(def.Name);
        EXPECT_EQ(got.Name, def.Name);
        EXPECT_EQ(got.BaseWorth, def.BaseWorth);
        EXPECT_EQ(got.CoinDesign, def.CoinDesign);
        EXPECT_EQ(got.Worth, OldWorth(i));
        EXPECT_EQ(got.UpgradeWorth, OldWorthPrice(i));
        // Bronze keeps the chance and chance price of its definition.
        EXPECT_EQ(got.UpgradeChance, i == 0 ? def.UpgradeChance : OldChancePrice(i));
        EXPECT_EQ(got.Chance, i == 0 ? def.Chance : OldChance(i));
    }
    // Kinds beyond the old layout's sixteen come as defined.
    EXPECT_EQ(migrated[16], DefinedKind(16));
    EXPECT_EQ(migrated[17], DefinedKind(17));
    EXPECT_EQ(SavedFile(), migrated);

    // Only the marker key goes; the rest of the old save is left unread.
    EXPECT_FALSE(tw.settings().HasKey("SilverWorth"));
    EXPECT_TRUE(tw.settings().HasKey("GoldWorth"));
    EXPECT_TRUE(tw.settings().HasKey("BronzeWorth"));

    // The next process builds from the file: the leftover old keys change nothing.
    tw.Frames(1);
    tw.Restart();
    // Were the old key still read, Gold would now show 1 instead of 31002 followed by 21 zeros.
    tw.settings().SetString("GoldWorth", "1");
    StartController(tw, 18);
    EXPECT_EQ(Catalogue(), migrated);
}

// Each absent key falls back by itself to the old layout's default, not to the definition. Gold
// has a stored chance of 30, for instance, yet its worth becomes the old 100 rather than the
// defined 7102.
TEST(MigrationOldSave, MissingKeysTakeTheOldDefaultsKeyByKey) {
    TestWorld tw(false);
    // Only the marker and a couple of keys: everything else takes its own default.
    tw.settings().SetString("SilverWorth", "77");
    tw.settings().SetString("GoldChance", "30");
    tw.settings().SetString("UpgradeRubyChancePrice", "123");
    StartController(tw, 16);
    std::vector<Coin> got = Catalogue();
    ASSERT_EQ(got.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(kNames[i]);
        const Coin def = DefinedKind(i);
        EXPECT_EQ(got[size_t(i)].Worth, i == 1 ? "77" : kRows[i].worthDefault);
        EXPECT_EQ(got[size_t(i)].UpgradeWorth, kRows[i].worthPriceDefault);
        // Bronze never had chance keys, so there is no old default to apply and the definition
        // stands.
        if (i == 0) {
            EXPECT_EQ(got[0].UpgradeChance, def.UpgradeChance);
            EXPECT_EQ(got[0].Chance, def.Chance);
        } else {
            EXPECT_EQ(got[size_t(i)].UpgradeChance, i == 8 ? "123" : kRows[i].chancePriceDefault);
            // An absent chance becomes 0 even though the definitions give these kinds 45 to 59.
            EXPECT_EQ(got[size_t(i)].Chance, i == 2 ? 30 : 0);
        }
    }
}

TEST(MigrationOldSave, WithoutTheMarkerOldKeysAreIgnored) {
    TestWorld tw(false);
    SeedFullOldSave(tw.settings());
    // The rest of the old save stays in place, so the outcome depends on this one key alone.
    tw.settings().DeleteKey("SilverWorth");
    StartController(tw, 16);
    std::vector<Coin> got = Catalogue();
    ASSERT_EQ(got.size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(got[size_t(i)], DefinedKind(i));
    EXPECT_TRUE(tw.settings().HasKey("GoldWorth"));
}

TEST(MigrationOldSave, ReplacesACoinFileThatHoldsProgress) {
    TestWorld tw(false);
    std::vector<Coin> progress;
    // Counts down because the coin file is stored rarest first.
    for (int i = 15; i >= 0; --i) {
        Coin c = DefinedKind(i);
        c.Worth = "999999999999999999999999";
        progress.push_back(c);
    }
    ASSERT_TRUE(SavingCoinsData::SavedCoinsData(progress));
    tw.settings().SetString("SilverWorth", "12");
    StartController(tw, 16);
    std::vector<Coin> got = Catalogue();
    ASSERT_EQ(got.size(), 16u);
    EXPECT_EQ(got[1].Worth, "12");
    // Bronze had no old key here, so it takes the old default 1. Neither the 24 nines from the
    // file nor the defined 7100 survives, which shows that migration does not merge with an
    // existing coin file.
    EXPECT_EQ(got[0].Worth, "1");
    EXPECT_EQ(SavedFile(), got);
}

TEST(MigrationOldSave, ValuesThatDoNotParseKeepTheDefinitionsValueWithAWarning) {
    // Each case stores one odd value next to an otherwise minimal old save. Text must be a whole
    // decimal number, so "12x", "1e9", the empty string and the float are refused. Chances must
    // also fit 32 bits: 2147483648 is one too many, while -2147483648 just fits. Values stored as
    // integers are accepted for amounts and chances alike.
    struct Case {
        const char* key;
        SettingsStore::Value stored;
        int index;
        std::string Coin::*amount;  // or the chance when null
        // True when the stored value is refused: the definition's value must then remain and a
        // warning must name the key. False means the value is taken over without such a warning.
        bool kept;
    } cases[] = {
        {"GoldWorth", std::string("12x"), 2, &Coin::Worth, true},
        {"DiaWorthUpgradePrice", std::string(""), 3, &Coin::UpgradeWorth, true},
        {"UpgradeAmetChancePrice", std::string("1e9"), 4, &Coin::UpgradeChance, true},
        {"OpalWorth", 1.5f, 5, &Coin::Worth, true},
        {"SaphChance", std::string("abc"), 6, nullptr, true},
        {"TopaChance", std::string("2147483648"), 7, nullptr, true},
        {"RubyChance", std::string("-2147483648"), 8, nullptr, false},
        {"EmerChance", int32_t(44), 9, nullptr, false},
        {"RainWorth", int32_t(321), 10, &Coin::Worth, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A new world per case keeps one case's settings and coin file from affecting the next.
        TestWorld tw(false);
        LogCapture log;
        // The marker has to be present or migration would not run and the odd value would never be
        // looked at.
        tw.settings().SetString("SilverWorth", "10");
        std::visit(
            [&](auto&& v) {
                using V = std::decay_t<decltype(v)>;
                // The value is stored under its own type, because the type is part of what is
                // tested: the integer 321 and the float 1.5 must not arrive as text.
                if constexpr (std::is_same_v<V, std::string>) tw.settings().SetString(c.key, v);
                if constexpr (std::is_same_v<V, int32_t>) tw.settings().SetInt(c.key, v);
                if constexpr (std::is_same_v<V, float>) tw.settings().SetFloat(c.key, v);
            },
            c.stored);
        StartController(tw, 16);
        std::vector<Coin> got = Catalogue();
        ASSERT_EQ(got.size(), 16u);
        const Coin def = DefinedKind(c.index);
        const Coin& kind = got[size_t(c.index)];
        bool warned = false;
        // Searches for the key in quotes, so a warning about another key does not count.
        for (auto& [level, line] : log.Lines())
            if (level == LogLevel::Warning && line.find(std::string("\"") + c.key + "\"") != std::string::npos)
                warned = true;
        EXPECT_EQ(warned, c.kept);
        if (c.kept) {
            if (c.amount) {
                EXPECT_EQ(kind.*c.amount, def.*c.amount);
            } else {
                EXPECT_EQ(kind.Chance, def.Chance);
            }
        } else if (c.amount) {
            // The accepted amount in the table is an integer, and std::get would throw for another
            // type. A new accepted amount given as text needs its own branch here.
            EXPECT_EQ(kind.*c.amount, std::to_string(std::get<int32_t>(c.stored)));
        } else {
            // The accepted chance given as text is -2147483648, hence INT32_MIN; the other one is
            // the integer 44.
            EXPECT_EQ(kind.Chance, std::holds_alternative<int32_t>(c.stored) ? std::get<int32_t>(c.stored) : INT32_MIN);
        }
        // The neighbours are migrated as usual.
        EXPECT_EQ(got[1].Worth, "10");
        EXPECT_EQ(SavedFile(), got);
    }
}

TEST(MigrationOldSave, FewerThanSixteenDefinitionsMigrateWhatExists) {
    TestWorld tw(false);
    LogCapture log;
    SeedFullOldSave(tw.settings());
    // Old values exist for sixteen kinds but just Bronze to Amethyst are defined, so the remaining
    // old values have no kind to go to.
    StartController(tw, 5);
    std::vector<Coin> got = Catalogue();
    ASSERT_EQ(got.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(got[size_t(i)].Name, kNames[i]);
        EXPECT_EQ(got[size_t(i)].Worth, OldWorth(i));
    }
    EXPECT_EQ(got[4].Chance, OldChance(4));
    bool warned = false;
    // The warning is recognised by the number of defined kinds in its text.
    for (auto& [level, line] : log.Lines())
        if (level == LogLevel::Warning && line.find("5 kinds") != std::string::npos) warned = true;
    EXPECT_TRUE(warned);
    EXPECT_EQ(SavedFile(), got);
    // The marker goes even after a partial migration, so a later start with more definitions does
    // not migrate again.
    EXPECT_FALSE(tw.settings().HasKey("SilverWorth"));
}

// ---------------------------------------------------------------- full reset

class ResetFromSettings : public ::testing::Test {
protected:
    TestWorld tw;
    void SetUp() override {
        tw.StartGame();
        tw.Frames(2);
        // Stops here if start-up left no catalogue, since the steps below dereference its last
        // entry.
        ASSERT_TRUE(CoinsManager::AllCoins && !CoinsManager::AllCoins->empty());
        // Taken before the progress is made, so it is the untouched catalogue that a reset must
        // restore.
        asset_ = Catalogue();
        // Some progress: money, a raised coin, an owned mini game, a used queue.
        GameManager::Coins = 123456;
        GameManager::CoinsPerClick = 7;
        // Puts the money into the settings store, where the cancel test later reads "Coins" back
        // as 123456.
        GameManager::Controller()->SaveAllVars();
        // The last entry is the commonest kind. Raising it and saving makes both the live
        // catalogue and the coin file differ from asset_, so a reset that skipped either would be
        // noticed.
        CoinsManager::AllCoins->back()->Worth = BigInteger("5000000000000000000000");
        CoinsManager::OnController()->SaveAllCoinData();
        // Creates minigames.tvd, whose presence or absence the tests use to tell whether files
        // were wiped.
        ASSERT_TRUE(SavingMiniGames::SavedMiniGames({"MiniGame1", "MiniGame2"}));
        GameManager::CoinsInQ = 40;
        // This date and the mini game flag below are static values that are not reloaded from the
        // store, so they outlive the reset.
        GameManager::NewDate = DateTime::FromCivil(2026, 3, 4, 5, 6, 7);
        GameManager::UpgradeMiniGameOne = 1;
        tw.Frames(1);
    }
    std::vector<Coin> asset_;
};

TEST_F(ResetFromSettings, ConfirmWipesStoreAndFilesThenStartsOver) {
    ASSERT_TRUE(tw.Click("SetSettingsMenu.true"));
    // The question must not be there until AskReset is clicked; opening the menu alone does not
    // bring it up.
    EXPECT_EQ(tw.world().Find("ResetDialog"), nullptr);
    ASSERT_TRUE(tw.Click("AskReset"));
    ASSERT_NE(tw.world().Find("ResetDialog"), nullptr);
    ASSERT_TRUE(tw.Click("ResetAllGameData"));

    // Before the main scene comes back: empty store, no roster file, a fresh coin file.
    EXPECT_TRUE(tw.settings().All().empty());
    EXPECT_EQ(GameManager::CoinsInQ, 0);
    EXPECT_FALSE(fs::exists(tw.dataDir() + "/minigames.tvd"));
    EXPECT_EQ(SavedFile(), asset_);
    EXPECT_EQ(Catalogue(), asset_);

    // The wipe takes effect within the click itself, while the main scene returns and rereads the
    // emptied store during this frame.
    tw.Frames(1);
    EXPECT_EQ(tw.world().ActiveSceneName(), "GamePlay");
    EXPECT_EQ(GameManager::Coins, 0);
    EXPECT_EQ(GameManager::CoinsPerClick, 1);
    EXPECT_EQ(GameManager::StartsRequiered, 49);
    // Fields never read from the store keep their values.
    EXPECT_EQ(GameManager::NewDate, DateTime::FromCivil(2026, 3, 4, 5, 6, 7));
    EXPECT_EQ(GameManager::UpgradeMiniGameOne, 1);
    EXPECT_EQ(Catalogue(), asset_);
    tw.Frames(1);  // the earlier controller goes at the end of the next frame
    EXPECT_EQ(tw.world().FindGameObjectsWithTag("GameController").size(), 1u);
}

TEST_F(ResetFromSettings, CancelOrClosingTheMenuResetsNothing) {
    ASSERT_TRUE(tw.Click("SetSettingsMenu.true"));
    ASSERT_TRUE(tw.Click("AskReset"));
    ASSERT_TRUE(tw.Click("CancelReset"));
    tw.Frames(2);
    EXPECT_EQ(tw.world().Find("ResetDialog"), nullptr);
    EXPECT_NE(tw.world().Find("AskReset"), nullptr);  // the settings menu stays open

    // Asked again, then the back key: the menu closes, and opens later without the question.
    ASSERT_TRUE(tw.Click("AskReset"));
    // Leaves the dialog by another route than CancelReset. The back key has to close the question
    // together with the menu, or the question would still be there on reopening.
    tw.world().PressBackForOneFrame();
    tw.Frames(2);
    EXPECT_EQ(tw.world().Find("AskReset"), nullptr);
    ASSERT_TRUE(tw.Click("SetSettingsMenu.true"));
    EXPECT_NE(tw.world().Find("AskReset"), nullptr);
    EXPECT_EQ(tw.world().Find("ResetDialog"), nullptr);
    tw.Frames(2);

    EXPECT_EQ(GameManager::Coins, 123456);
    EXPECT_TRUE(fs::exists(tw.dataDir() + "/minigames.tvd"));
    EXPECT_EQ(tw.settings().GetString("Coins", ""), "123456");
    // The file still holds the raised Bronze worth from SetUp, so it must differ from the
    // untouched catalogue.
    EXPECT_NE(SavedFile(), asset_);
}

// ---------------------------------------------------------------- end to end

namespace {
class MigrationEndToEnd : public ::testing::Test {
protected:
    TestWorld tw{false};  // for its temporary folder
    // Gives each driver run its own data folder, so a fresh run used as reference shares no
    // settings or coin file with the seeded one.
    std::string Dir(const std::string& sub) {
        std::string d = tw.dataDir() + "/" + sub;
        fs::create_directories(d);
        return d;
    }
    // Writes a settings file before the driver starts. The store is local, so it is gone before
    // the driver process opens the same file. A fatal assertion in here ends this function but not
    // the calling test.
    static void Seed(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& keys) {
        SettingsStore s;
        ASSERT_TRUE(s.Open(dir + "/settings.sqlite3"));
        for (auto& [k, v] : keys) s.SetString(k, v);
        ASSERT_TRUE(s.Commit());
    }
    static json Kind(const json& state, const std::string& name) {
        for (auto& k : state["AllCoins"])
            if (k["Name"] == name) return k;
        // An unknown name gives a JSON null, so looking up a field in the result compares unequal
        // instead of ending the test run.
        return nullptr;
    }
};
}  // namespace

TEST_F(MigrationEndToEnd, OldLayoutSaveShowsInTheCatalogueAndStaysAfterARestart) {
    // A run without a save supplies the shipped catalogue as reference, which spares the test from
    // hard-coding its values.
    auto fresh = RunDriver(Dir("fresh"), "frames 2\n");
    ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
    const json asset = fresh.Last()["AllCoins"];
    // Needed for the indexing below: n is unsigned, and n - 16 would wrap around with fewer than
    // sixteen kinds.
    ASSERT_GE(asset.size(), 16u);

    const std::string dir = Dir("old");
    // SilverWorth doubles as the marker. The other keys cover a second field of the same kind,
    // both ends of the old layout, a chance without its price, and a setting that is not about
    // coins.
    Seed(dir, {{"SilverWorth", "4242"},
               {"SilvereWorthUpgradePrice", "8888"},
               {"BronzeWorth", "17"},
               {"GoldChance", "36"},
               {"AnciWorth", "123456789012345678901234567890"},
               {"Coins", "5000"}});
    auto first = RunDriver(dir, "frames 2\n");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    json state = first.Last();
    const json& coins = state["AllCoins"];
    ASSERT_EQ(coins.size(), asset.size());
    const size_t n = coins.size();
    // Catalogue order is rarest first: the old layout's kind i stands at n - 1 - i.
    EXPECT_EQ(coins[n - 1]["Worth"], "17");
    EXPECT_EQ(coins[n - 1]["Chance"], asset[n - 1]["Chance"]);
    EXPECT_EQ(coins[n - 2]["Worth"], "4242");
    EXPECT_EQ(coins[n - 2]["UpgradeWorth"], "8888");
    // Silver's chance price was not seeded, so the old default appears, as it does for Diamond's
    // worth below.
    EXPECT_EQ(coins[n - 2]["UpgradeChance"], "1000");
    EXPECT_EQ(coins[n - 3]["Chance"], 36);
    EXPECT_EQ(coins[n - 4]["Worth"], "1000");
    EXPECT_EQ(coins[n - 16]["Worth"], "123456789012345678901234567890");
    // Covers the kinds rarer than the old sixteen, which stand at the front. Writing i + 16 < n
    // avoids an unsigned subtraction.
    for (size_t i = 0; i + 16 < n; ++i) EXPECT_EQ(coins[i], asset[i]) << i;
    EXPECT_EQ(state["Coins"], "5000");

    // Same folder again: the first run has written the coin file and removed the marker, so this
    // run has to arrive at the same catalogue without migrating.
    auto second = RunDriver(dir, "frames 2\n");
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.Last()["AllCoins"], coins);
}

TEST_F(MigrationEndToEnd, ResetThroughTheConfirmationStartsOver) {
    auto fresh = RunDriver(Dir("fresh"), "frames 2\n");
    ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
    const json firstRun = fresh.Last();

    const std::string dir = Dir("played");
    // The old worth makes this run migrate first, so the catalogue differs from the shipped one
    // before the reset and the final comparison means something.
    Seed(dir, {{"SilverWorth", "4242"}, {"Coins", "98765"}, {"CoinsPerClick", "9"}, {"MaxMiniGames", "5"}});
    auto r = RunDriver(dir,
                       "frames 2\n"
                       "click SetSettingsMenu.true\n"
                       "click AskReset\n"
                       "dump\n"
                       "click ResetAllGameData\n"
                       "frames 2\n"
                       "dump\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Each dump is one line of JSON. The first line is the state with the question open, which
    // must still show the progress; Last() gives the state after the reset.
    json before = json::parse(r.out.substr(0, r.out.find('\n')));
    EXPECT_EQ(before["Coins"], "98765");
    EXPECT_EQ(Kind(before, "Silver")["Worth"], "4242");
    json after = r.Last();
    EXPECT_EQ(after["scene"], "GamePlay");
    EXPECT_EQ(after["Coins"], "0");
    EXPECT_EQ(after["CoinsPerClick"], "1");
    // Compared with the fresh run instead of a literal, so the test follows whatever the game
    // ships with.
    EXPECT_EQ(after["MaxMiniGames"], firstRun["MaxMiniGames"]);
    EXPECT_EQ(after["StartsRequiered"], 49);
    EXPECT_EQ(after["AllCoins"], firstRun["AllCoins"]);
    EXPECT_FALSE(after["settingsMenuShown"].get<bool>());
}
