// Coins and the play field: the catalogue and its save file, the draw of a coin's kind,
// crediting, the tube path, the winged coin and the tap block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "DriverRun.h"
#include "TestWorld.h"
#include "engine/Physics.h"
#include "engine/Tween.h"
#include "game/coins/CoinBehaviour.h"
#include "game/coins/CoinJson.h"
#include "game/coins/CoinTemplates.h"
#include "game/coins/CoinsManager.h"
#include "game/coins/ConboxBehaviour.h"
#include "game/coins/FollowPath.h"
#include "game/coins/MovementPath.h"
#include "game/coins/PipeScript.h"
#include "game/coins/SavingCoinsData.h"
#include "game/coins/WingCoin.h"
#include "game/core/GameManager.h"
#include "services/AtomicFile.h"
#include "services/Log.h"
#include "services/nrbf/RosterFileFormat.h"

namespace fs = std::filesystem;
using G = GameManager;

namespace {

// One frame at sixty frames per second. Tests that check distances pass it explicitly, so a speed
// in units per second turns into a known step: 60 units/s moves exactly 1 unit, 5 units/s about
// 0.083.
constexpr float kDt = 1.0f / 60;

// Builds a record whose two text fields before the design come from appending a digit to the
// worth, not from arithmetic: "10" gives "100" and "105". A worth that is no number passes through
// unchecked, so "1x" yields "1x0" and "1x5", which the unusable-asset test relies on.
Coin Kind(const std::string& name, int chance, const std::string& worth, int design) {
    return Coin{name, chance, worth, worth, worth + "0", worth + "5", design};
}

// Wraps the kinds under the same "Coin" key that the shipped asset uses. Order matters: the asset
// lists Bronze first, while the catalogue and its save hold the reverse.
std::string AssetJson(const std::vector<Coin>& kinds) {
    nlohmann::json j;
    j["Coin"] = kinds;
    return j.dump();
}

// Reads the asset from disk on every call and returns it in asset order, Bronze first. A file that
// is absent or malformed makes the parser throw, which fails the calling test.
std::vector<Coin> ShippedKinds() {
    std::ifstream in(TestWorld::AssetsDir() + "/coins.json");
    return nlohmann::json::parse(in)["Coin"].get<std::vector<Coin>>();
}

std::vector<Coin> Reversed(std::vector<Coin> v) {
    std::reverse(v.begin(), v.end());
    return v;
}

// Turns a failed read into an empty vector, so an unreadable file and an empty one compare equal
// here. A test that cares about the difference has to ask the file system as well.
std::vector<uint8_t> FileBytes(const std::string& path) { return ReadWholeFile(path).value_or(std::vector<uint8_t>{}); }

// Replaces the whole content. Binary mode keeps the platform from translating line ends, and the
// stream closes on return, so the bytes are on disk before the code under test opens the file.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Decodes the file directly instead of going through CoinsManager, so a test sees what was stored
// and not what is in memory. It uses ADD_FAILURE because the fatal ASSERT macros need a function
// that returns void; after a failure the caller gets an empty list.
std::vector<Coin> SavedRecords(const std::string& path) {
    auto decoded = DecodeSaveObjectCoin(FileBytes(path));
    if (!decoded) {
        ADD_FAILURE() << decoded.error().message;
        return {};
    }
    return decoded->CoinsData;
}

// Finds the copies by prefix, since the rest of the name differs from copy to copy; rfind with
// position 0 matches only at the start of the name. Directory order is unspecified, so callers
// should rely on the count or on a single entry.
std::vector<std::string> DamagedCopies(const std::string& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("coins.tvd.damaged-", 0) == 0) out.push_back(e.path().string());
    return out;
}

int ErrorLines(const LogCapture& log) {
    return int(
        std::count_if(log.Lines().begin(), log.Lines().end(), [](auto& l) { return l.first == LogLevel::Error; }));
}

// Names in catalogue order, rarest first and Bronze last. AllCoins is dereferenced without a
// check, so the catalogue has to be initialized before the call.
std::vector<std::string> LiveCatalogueNames() {
    std::vector<std::string> out;
    for (auto& e : *CoinsManager::AllCoins) out.push_back(e->Name);
    return out;
}

// Skips coins already marked for removal, because those stay in the object list until the frame
// ends. Tube coins count too, as they carry the same CoinBehaviour. The raw pointers are good only
// until the world frees the coins, so callers use them before running frames that could remove
// any.
std::vector<GameObject*> LiveCoins(World& w) {
    std::vector<GameObject*> out;
    for (auto& o : w.Objects())
        if (!o->DestroyPending() && !o->Destroyed() && o->GetComponent<CoinBehaviour>()) out.push_back(o.get());
    return out;
}

// A world with only a controller object carrying the catalogue manager.
struct CatalogueRig {
    TestWorld tw{false};
    CoinsManager* cm = nullptr;
    // Sets the asset text and pictures but doesn't load the catalogue, so a test can first place a
    // save file in the data directory and then call InitializeCoins. The four default sprites
    // cover designs 0 to 3.
    explicit CatalogueRig(const std::string& assetText, std::vector<std::string> sprites = {"c0", "c1", "c2", "c3"}) {
        GameObject* ctrl = tw.world().CreateObject("GameManager");
        ctrl->tag = "GameController";
        cm = ctrl->AddComponent<CoinsManager>();
        cm->CoinsData = assetText;
        cm->Sprites = std::move(sprites);
    }
    std::string File() const { return tw.dataDir() + "/coins.tvd"; }
};

}  // namespace

// ------------------------------------------------------------------ catalogue

TEST(CoinsCatalogue, ShippedAssetListsTheKindsInOrderWithOnlyBronzeUnlocked) {
    // The position in this list fixes the worth: entry i is worth 10 to the power i, so Ancient at
    // 15 is a 1 followed by fifteen zeros. From Green-Geode at 20 on the values no longer fit into
    // 64 bits, which is why they're compared as big integers.
    const std::vector<std::string> expected = {
        "Bronze",       "Silver",  "Gold",        "Diamond", "Amethyst", "Opal",   "Sapphire", "Topaz",        "Ruby",
        "Emerald",      "Rainbow", "Galaxy",      "Glitch",  "Electric", "Atomic", "Ancient",  "Purple-Geode", "Lapis",
        "Orange-Geode", "Quarz",   "Green-Geode", "Mummy",   "Oasis",    "Temple", "Cactus",   "Conspiracy"};
    const std::vector<Coin> kinds = ShippedKinds();
    // Fatal on purpose, since the loop below indexes the expected names with the size of the
    // loaded list.
    ASSERT_EQ(kinds.size(), expected.size());
    std::set<int> designs;
    for (size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i].Name);
        EXPECT_EQ(kinds[i].Name, expected[i]);
        // Compares two conditions at once: it fails if Bronze has no chance and equally if any
        // later kind has one. A chance of zero is what makes a kind locked.
        EXPECT_EQ(kinds[i].Chance > 0, i == 0);
        designs.insert(kinds[i].CoinDesign);
        // Each kind is worth ten times the one before.
        if (i > 0) {
            EXPECT_EQ(*bigint::Parse(kinds[i].Worth), *bigint::Parse(kinds[i - 1].Worth) * 10);
        }
        EXPECT_TRUE(bigint::Parse(kinds[i].UpgradeWorth) && bigint::Parse(kinds[i].UpgradeChance));
    }
    EXPECT_EQ(designs.size(), kinds.size()) << "every kind has a picture of its own";
    EXPECT_EQ(kinds[0].Worth, "1");
    EXPECT_EQ(kinds[15].Worth, "1000000000000000");
    // A rarer kind costs more to unlock and to raise than the one before it.
    for (size_t i = 2; i < kinds.size(); ++i) {
        // The first pair compared is Gold with Silver; Bronze takes no part in this rising order.
        SCOPED_TRACE(kinds[i].Name);
        EXPECT_GT(*bigint::Parse(kinds[i].UpgradeChance), *bigint::Parse(kinds[i - 1].UpgradeChance));
        EXPECT_GT(*bigint::Parse(kinds[i].UpgradeWorth), *bigint::Parse(kinds[i - 1].UpgradeWorth));
    }
}

TEST(CoinsCatalogue, FirstStartIsTheAssetReversedAndWritesTheFile) {
    TestWorld tw;
    // The capture has to exist before the game starts, because the missing file is reported during
    // loading.
    LogCapture log;
    tw.StartGame();
    const std::string file = tw.dataDir() + "/coins.tvd";
    // The text is matched letter for letter, with the path directly after it, and must be logged
    // just once. Changing the wording of the message means changing it here and in the restart
    // test.
    EXPECT_EQ(log.Count("Save file not foud in" + file), 1);

    const std::vector<Coin> expected = Reversed(ShippedKinds());
    ASSERT_TRUE(CoinsManager::AllCoins);
    ASSERT_EQ(CoinsManager::AllCoins->size(), expected.size());
    CoinsManager* cm = CoinsManager::OnController();
    ASSERT_NE(cm, nullptr);
    for (size_t i = 0; i < expected.size(); ++i) {
        // Checks the live entry against the asset record it came from. The worth is a big integer
        // in memory and text in the record, and the design is an index in the record but a picture
        // name in the live entry, so both need converting first.
        const CoinBaseRuntime& e = *(*CoinsManager::AllCoins)[i];
        EXPECT_EQ(e.Name, expected[i].Name);
        EXPECT_EQ(bigint::ToText(e.Worth), expected[i].Worth);
        EXPECT_EQ(e.Chance, expected[i].Chance);
        // The checked at() makes an asset index beyond the picture list throw and fail the test
        // instead of reading past its end.
        EXPECT_EQ(e.CoinDesign, cm->Sprites.at(size_t(expected[i].CoinDesign)));
    }
    EXPECT_EQ(CoinsManager::AllCoins->back()->Name, "Bronze");
    // The file and the unconverted records must both match the reversed asset, so the first start
    // leaves memory and disk in agreement.
    EXPECT_EQ(SavedRecords(file), expected);
    EXPECT_EQ(CoinsManager::UnconvertedCoinData, expected);
}

TEST(CoinsCatalogue, RestartKeepsPurchasedValuesBeyondSixtyFourBits) {
    TestWorld tw;
    tw.StartGame();
    // A 39-digit number, about 1.2e38. Three times that is about 3.7e38, which is beyond even 128
    // bits, so a round trip through any fixed-width integer would show up.
    const BigInteger huge = *bigint::Parse("123456789012345678901234567890123456789");
    CoinBaseRuntime* gold = CoinsManager::Find("Gold");
    ASSERT_NE(gold, nullptr);
    gold->Worth = huge;
    gold->UpgradeWorth = huge * 3;
    gold->Chance = 42;
    // Writes the changed entry to the file, which is the only thing the second start has to read
    // it from.
    CoinsManager::OnController()->SaveAllCoinData();

    tw.Restart();
    LogCapture log;
    tw.StartGame();
    EXPECT_FALSE(log.Contains("Save file not foud in" + tw.dataDir() + "/coins.tvd"));
    // Looked up again because the earlier pointer belongs to the catalogue of the first run.
    gold = CoinsManager::Find("Gold");
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->Worth, huge);
    EXPECT_EQ(gold->UpgradeWorth, huge * 3);
    EXPECT_EQ(gold->Chance, 42);
    EXPECT_EQ(CoinsManager::AllCoins->size(), 26u);
}

TEST(CoinsCatalogue, AssetThatGrewMergesItsNewKindsAtTheFront) {
    TestWorld tw;
    // A save from before the ten later kinds, with progress on every kind.
    std::vector<Coin> old = ShippedKinds();
    // Keeps Bronze to Ancient. This has to happen before the reversal below; cutting the reversed
    // list would keep the rarest sixteen instead.
    old.resize(16);
    // Appends digits to the text, so Bronze goes from "1" to "177". That marks every saved record
    // as different from the asset, which shows whether a merge overwrote progress.
    for (Coin& c : old) c.Worth += "77";
    old = Reversed(old);
    // The save is written before the game starts, so that the start finds sixteen saved kinds
    // against twenty-six in the asset and has to merge.
    SavingCoinsData::SavedCoinsData(old);

    tw.StartGame();
    const std::vector<Coin> shipped = ShippedKinds();
    std::vector<Coin> expected;
    // The index drops before the body runs, so the loop pushes 25 down to 16: Conspiracy first,
    // Purple-Geode last. These ten fill places 0 to 9, which puts Ancient, the rarest saved kind,
    // at place 10.
    for (size_t i = shipped.size(); i-- > 16;) expected.push_back(shipped[i]);  // 26th first
    expected.insert(expected.end(), old.begin(), old.end());
    EXPECT_EQ(CoinsManager::UnconvertedCoinData, expected);
    EXPECT_EQ(LiveCatalogueNames().front(), "Conspiracy");
    EXPECT_EQ(LiveCatalogueNames()[10], "Ancient");
    EXPECT_EQ(bigint::ToText(CoinsManager::Find("Bronze")->Worth), "177");
    EXPECT_EQ(SavedRecords(tw.dataDir() + "/coins.tvd"), expected);
}

// Both lists have two kinds, so there is nothing to merge and the saved values win: Silver stays
// at 999 with chance 30 although the asset says 10 and 0. Equal counts alone are enough; the
// asset's differing values change nothing.
TEST(CoinsCatalogue, SameNumberOfKindsWithOtherValuesKeepsTheSave) {
    CatalogueRig rig(AssetJson({Kind("Bronze", 100, "1", 0), Kind("Silver", 0, "10", 1)}));
    const std::vector<Coin> saved = {Kind("Silver", 30, "999", 1), Kind("Bronze", 100, "5", 0)};
    SavingCoinsData::SavedCoinsData(saved);
    rig.cm->InitializeCoins();
    EXPECT_EQ(CoinsManager::UnconvertedCoinData, saved);
    EXPECT_EQ(CoinsManager::Find("Silver")->Worth, 999);
    EXPECT_EQ(CoinsManager::Find("Silver")->Chance, 30);
}

TEST(CoinsCatalogue, KindsSharingAPictureAreSavedWithItsLowerIndex) {
    // Sprites lists the same picture twice; the second kind points at the later copy.
    CatalogueRig rig(AssetJson({Kind("Bronze", 100, "1", 0), Kind("Silver", 0, "10", 2), Kind("Gold", 0, "100", 1)}),
                     {"coins/a.svg", "coins/b.svg", "coins/a.svg"});
    // Loading turns each index into a picture name, and saving searches Sprites for that name.
    // Silver's index 2 becomes "coins/a.svg", which is first found at 0, so 0 is what the file
    // gets.
    rig.cm->InitializeCoins();
    EXPECT_EQ(CoinsManager::Find("Silver")->CoinDesign, "coins/a.svg");
    const std::vector<Coin> onDisk = SavedRecords(rig.File());
    ASSERT_EQ(onDisk.size(), 3u);
    EXPECT_EQ(onDisk[0].CoinDesign, 1);  // Gold
    EXPECT_EQ(onDisk[1].CoinDesign, 0);  // Silver: the lower index of the shared picture
    EXPECT_EQ(onDisk[2].CoinDesign, 0);  // Bronze

    // Drops the catalogue held in static state so that the next call loads from the file just
    // written. The index stored for Silver has changed from 2 to 0, but it still leads to the same
    // picture.
    CoinsManager::ResetClassState();
    rig.cm->InitializeCoins();
    EXPECT_EQ(CoinsManager::Find("Silver")->CoinDesign, "coins/a.svg");
    EXPECT_EQ(CoinsManager::Find("Bronze")->CoinDesign, "coins/a.svg");

    // A picture that is not among Sprites is stored as -1 (and a locked kind saves as any other).
    CoinsManager::Find("Gold")->CoinDesign = "coins/elsewhere.svg";
    rig.cm->SaveAllCoinData();
    EXPECT_EQ(SavedRecords(rig.File())[0].CoinDesign, -1);
    EXPECT_EQ(SavedRecords(rig.File())[0].Chance, 0);
}

TEST(CoinsCatalogue, DamagedFileIsKeptAsideAndTheCatalogueComesFromTheAsset) {
    // Each case gives bytes that can't be decoded as a save. The bytes come from a function, so
    // they're built when their case runs.
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> bytes;
    };
    const std::vector<Case> cases = {
        {"garbage", [] { return std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 's', 'a', 'v', 'e'}; }},
        {"cut short",
         [] {
             auto b = EncodeSaveObjectCoin({{Kind("Bronze", 100, "1", 0), Kind("Silver", 0, "10", 1)}});
             // Half of a genuine save keeps a real beginning and loses its end, unlike the garbage
             // case, which is wrong from the first byte.
             b.resize(b.size() / 2);
             return b;
         }},
        {"empty file", [] { return std::vector<uint8_t>{}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each case starts with no copies in its data directory, so the count of one
        // below belongs to this case alone.
        CatalogueRig rig(AssetJson({Kind("Bronze", 100, "1", 0), Kind("Silver", 0, "10", 1)}));
        const std::vector<uint8_t> damaged = c.bytes();
        WriteBytes(rig.File(), damaged);
        LogCapture log;
        rig.cm->InitializeCoins();

        EXPECT_EQ(LiveCatalogueNames(), (std::vector<std::string>{"Silver", "Bronze"}));
        const auto copies = DamagedCopies(rig.tw.dataDir());
        ASSERT_EQ(copies.size(), 1u);
        // The copy must equal the damaged input byte for byte, so whatever could still be
        // recovered from it is kept.
        EXPECT_EQ(FileBytes(copies[0]), damaged);
        EXPECT_GE(ErrorLines(log), 1);
        // The log has to name the copy, so that the file kept aside can be found.
        EXPECT_TRUE(log.Contains(copies[0]));
        EXPECT_EQ(SavedRecords(rig.File()).size(), 2u);  // a fresh, readable file
    }
}

// A file that decodes properly but holds another class is not treated as damage: loading reports
// failure, yet nothing is logged and no copy is put aside. This separates it from the undecodable
// files of the test above.
TEST(CoinsCatalogue, FileOfAnotherClassReadsAsMissingWithoutComplaint) {
    CatalogueRig rig(AssetJson({Kind("Bronze", 100, "1", 0)}));
    WriteBytes(rig.File(), EncodeSaveObject(SaveObject{{"MiniGame1"}}));
    LogCapture log;
    EXPECT_FALSE(SavingCoinsData::LoadCoinData());
    EXPECT_EQ(log.Lines().size(), 0u);
    EXPECT_TRUE(DamagedCopies(rig.tw.dataDir()).empty());
}

TEST(CoinsCatalogue, UnusableAssetKeepsTheSavedCatalogueAndLeavesTheFileAlone) {
    // Three saved kinds in save order. Bronze's worth of 3 differs from the asset's 1, so the
    // check on Bronze tells which source was used.
    const std::vector<Coin> saved = {Kind("Gold", 5, "100", 2), Kind("Silver", 7, "10", 1),
                                     Kind("Bronze", 100, "3", 0)};
    // The case with the bad worth lists four kinds against three saved ones, so it looks like an
    // asset that grew. One unreadable number must reject the whole asset rather than let Diamond
    // be merged in. The two-kind case is well formed but shorter than the save, and must not drop
    // the saved Gold.
    const std::map<std::string, std::string> assets = {
        {"not JSON", "{\"Coin\": [ {\"Name\": "},
        {"no Coin array", "{\"Coins\": []}"},
        {"worth is not a number", AssetJson({Kind("Bronze", 100, "1x", 0), Kind("Silver", 0, "10", 1),
                                             Kind("Gold", 0, "100", 2), Kind("Diamond", 0, "1000", 3)})},
        {"a field missing", "{\"Coin\": [{\"Name\": \"Bronze\", \"Chance\": 100}]}"},
        {"fewer kinds than the save", AssetJson({Kind("Bronze", 100, "1", 0), Kind("Silver", 0, "10", 1)})},
        {"missing asset", ""},
    };
    for (const auto& [what, text] : assets) {
        SCOPED_TRACE(what);
        // Clears the static catalogue left by the previous case, which would otherwise still hold
        // the same saved kinds and could hide a failed load.
        CoinsManager::ResetClassState();
        CatalogueRig rig(text);
        SavingCoinsData::SavedCoinsData(saved);
        // Taken after the save is written and before initialization, so the later comparison shows
        // that initializing left the content alone.
        const std::vector<uint8_t> before = FileBytes(rig.File());
        LogCapture log;
        rig.cm->InitializeCoins();
        EXPECT_EQ(CoinsManager::UnconvertedCoinData, saved);
        EXPECT_EQ(CoinsManager::Find("Bronze")->Worth, 3);
        EXPECT_EQ(FileBytes(rig.File()), before);
        EXPECT_GE(ErrorLines(log), 1);
    }
}

// With neither a save nor a usable asset, the game gets a one-kind catalogue so that a draw still
// has something to return. The flag for it makes SaveAllCoinData write nothing; a file with that
// single kind would count as the player's save at the next start.
TEST(CoinsCatalogue, NoSaveAndNoUsableAssetPlaysWithAStandInBronzeThatIsNeverSaved) {
    CatalogueRig rig("");
    LogCapture log;
    rig.cm->InitializeCoins();
    ASSERT_EQ(LiveCatalogueNames(), std::vector<std::string>{"Bronze"});
    EXPECT_EQ(CoinsManager::Find("Bronze")->Worth, 1);
    EXPECT_GT(CoinsManager::Find("Bronze")->Chance, 0);
    EXPECT_GE(ErrorLines(log), 1);
    EXPECT_TRUE(CoinsManager::UsingStandInCatalogue());
    rig.cm->SaveAllCoinData();
    EXPECT_FALSE(fs::exists(rig.File()));
}

TEST(CoinsCatalogue, MergeIntoAnEmptySaveGivesTheAssetReversed) {
    const std::vector<Coin> asset = {Kind("Bronze", 100, "1", 0), Kind("Silver", 0, "10", 1),
                                     Kind("Gold", 0, "100", 2)};
    CatalogueRig rig(AssetJson(asset));
    // Writes a readable save with zero records, which is not the same as no file. Zero is fewer
    // than three, so the ordinary merge puts all three asset kinds in front of nothing.
    SavingCoinsData::SavedCoinsData({});
    rig.cm->InitializeCoins();
    EXPECT_EQ(CoinsManager::UnconvertedCoinData, Reversed(asset));
    EXPECT_EQ(SavedRecords(rig.File()), Reversed(asset));
}

TEST(CoinsCatalogue, DeleteObjectRemovesTheFileAndIsQuietWhenThereIsNone) {
    CatalogueRig rig(AssetJson({Kind("Bronze", 100, "1", 0)}));
    rig.cm->InitializeCoins();
    ASSERT_TRUE(fs::exists(rig.File()));
    LogCapture log;
    SavingCoinsData::DeleteObject();
    EXPECT_FALSE(fs::exists(rig.File()));
    // The second call finds no file. It must neither fail nor log, so callers can delete without
    // checking first.
    SavingCoinsData::DeleteObject();
    EXPECT_EQ(log.Lines().size(), 0u);
}

// ------------------------------------------------------------------ selection

namespace {
// An entry with only the fields that the draw and the offline cash use; the rest keep their
// defaults. It is shared because AllCoins holds shared pointers.
std::shared_ptr<CoinBaseRuntime> Entry(const std::string& name, int chance, int worth) {
    auto e = std::make_shared<CoinBaseRuntime>();
    e->Name = name;
    e->Chance = chance;
    e->Worth = worth;
    return e;
}
}  // namespace

TEST(CoinsSelection, DrawWalksFromTheRarestKindByChance) {
    // 200 000 seeded draws: the standard error of a share near 10 % is about 0.07 %, so
    // a tolerance of 0.5 percentage points holds for any seed yet catches a wrong walk
    // (e.g. Silver at 20 % instead of 18 %).
    TestWorld tw(false, 2024);
    // Each kind gets its roll only if the rarer ones before it lost. Gold wins 10 %, Silver 20 %
    // of the remaining 90 %, which is 18 %, and Bronze takes the other 72 % although its own
    // chance is 0. Over 200 000 draws that is about 20 000, 36 000 and 144 000.
    CoinsManager::AllCoins = std::vector{Entry("Gold", 10, 100), Entry("Silver", 20, 10), Entry("Bronze", 0, 1)};
    std::map<std::string, int> seen;
    const int n = 200000;
    for (int i = 0; i < n; ++i) ++seen[CoinsManager::CreateRandomCoin()->Name];
    // Indexing the map gives 0 for a kind that was never drawn, so that fails the check like any
    // other wrong share.
    EXPECT_NEAR(seen["Gold"] / double(n), 0.10, 0.005);
    EXPECT_NEAR(seen["Silver"] / double(n), 0.18, 0.005);
    EXPECT_NEAR(seen["Bronze"] / double(n), 0.72, 0.005);
}

TEST(CoinsSelection, CertainAndLockedKinds) {
    struct Case {
        const char* what;
        std::vector<int> chances;  // rarest first, Bronze last
        std::string always;        // the kind every draw must give
        std::string best;          // GetBestUnlockedCoin ("" for none)
    };
    // The fourth case shows where the two functions differ: a draw has to return something and
    // falls back to Bronze, while GetBestUnlockedCoin wants a chance above zero and returns null
    // when no kind has one.
    const std::vector<Case> cases = {
        {"only Bronze unlocked", {0, 0, 100}, "Bronze", "Bronze"},
        {"a rare kind at 100", {0, 100, 100}, "Silver", "Silver"},
        {"above 100 counts as certain", {0, 250, 100}, "Silver", "Silver"},
        {"the fallback ignores its own chance", {0, 0, 0}, "Bronze", ""},
        {"negative chances never win", {-5, -1, 100}, "Bronze", "Bronze"},
    };
    TestWorld tw(false, 99);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CoinsManager::AllCoins = std::vector{Entry("Gold", c.chances[0], 100), Entry("Silver", c.chances[1], 10),
                                             Entry("Bronze", c.chances[2], 1)};
        // Stops at the first wrong draw, since one is enough to disprove a certain outcome.
        for (int i = 0; i < 500; ++i) ASSERT_EQ(CoinsManager::CreateRandomCoin()->Name, c.always);
        CoinBaseRuntime* best = CoinsManager::GetBestUnlockedCoin();
        EXPECT_EQ(best ? best->Name : "", c.best);
    }
}

TEST(CoinsSelection, OfflineCashIsTenTimesTheUnlockedWorthsPerSecond) {
    TestWorld tw(false);
    CoinsManager::AllCoins = std::vector{Entry("Gold", 10, 100), Entry("Diamond", 0, 1000), Entry("Silver", 20, 10),
                                         Entry("Bronze", 100, 1)};
    G::CoinsPerSecond = 2;
    // 10 x 2 coins per second x (100 + 10 + 1) = 2220. Diamond has chance 0 and is left out;
    // counting it would give 22220.
    EXPECT_EQ(CoinsManager::CreateOfflineCash(), 2220);
    G::CoinsPerSecond = 0;
    EXPECT_EQ(CoinsManager::CreateOfflineCash(), 0);
}

TEST(CoinsSelection, EveryCoinOfATapIsTheBestCoinWhileThatBoosterRuns) {
    TestWorld tw;
    tw.StartGame();
    tw.Frames(2);
    G::CoinsPerClick = 6;
    // The booster is switched on by hand through its kind, its flag and its time left. Gold is
    // locked in a fresh game, so an ordinary draw couldn't have produced it, and six Gold coins
    // can only come from the booster.
    G::BestCoin = CoinsManager::Find("Gold");
    G::isBestCoin = true;
    G::TimeLeftOnBC = 10;
    ASSERT_TRUE(tw.Click("Block"));
    // Read without running a frame, as the tap itself creates the coins.
    const auto coins = LiveCoins(tw.world());
    ASSERT_EQ(coins.size(), 6u);
    // Compares addresses, so the coins must refer to the very entry the booster holds, not to one
    // with equal values.
    for (GameObject* c : coins) EXPECT_EQ(c->GetComponent<CoinBehaviour>()->MyCoinBase.get(), G::BestCoin.get());
}

// ------------------------------------------------------------------ flight and crediting

TEST(CoinsFlight, WorthIsFixedAtCreationWithTheMultiplierAndCreditedOnceOnLeaving) {
    TestWorld tw(false);
    CoinBaseRuntime kind;
    kind.Worth = 7;
    kind.CoinDesign = "coins/gold.svg";
    G::CoinsAmmount = 2;
    GameObject* coin = tw.world().Instantiate(MakeFlyingCoinTemplate(), {0, 0, 0}, 0);
    auto* behaviour = coin->GetComponent<CoinBehaviour>();
    // Assigned before the first frame, because by the end of that frame the worth is settled: 7 x
    // 2 = 14.
    behaviour->MyCoinBase = &kind;
    tw.Frames(1);
    EXPECT_EQ(behaviour->Worth, 14);
    EXPECT_EQ(coin->GetComponent<SpriteRenderer>()->sprite, "coins/gold.svg");
    // The booster ends and the kind is upgraded while the coin falls.
    G::CoinsAmmount = 1;
    kind.Worth = 1000;
    tw.Run(0.9f);
    EXPECT_EQ(G::Coins, 0) << "nothing is credited before the coin leaves the field";
    tw.Run(0.3f);  // from 0 it needs about 1.01 s to fall past -5
    EXPECT_TRUE(LiveCoins(tw.world()).empty());
    EXPECT_EQ(G::Coins, 14);
    EXPECT_EQ(G::CPS, 14);
    // A further second after the coin has gone shows that it isn't credited again.
    tw.Run(1);
    EXPECT_EQ(G::Coins, 14);
}

TEST(CoinsFlight, LeavingTheSceneCreditsEveryCoinOnIt) {
    TestWorld tw;
    tw.StartGame();
    tw.Frames(2);
    G::CoinsPerClick = 5;
    ASSERT_TRUE(tw.Click("Block"));
    tw.Frames(3);
    ASSERT_TRUE(tw.Click("Block"));  // these five have not had a frame yet
    EXPECT_EQ(LiveCoins(tw.world()).size(), 10u);
    EXPECT_EQ(G::Coins, 0);
    // The change of scene shows after the next frame. Coins removed with the old scene must pay
    // out as if they had fallen, including the five that never had a frame in which to settle
    // their worth.
    tw.world().LoadScene(1);
    tw.Frames(1);
    EXPECT_EQ(tw.world().ActiveSceneName(), "Shop");
    EXPECT_TRUE(LiveCoins(tw.world()).empty());
    EXPECT_EQ(G::Coins, 10);  // ten Bronze coins of worth 1
}

// Uses World directly instead of TestWorld, so the inner scope can destroy the world while the
// static balance stays readable. The static state is therefore reset by hand at both ends of the
// test.
TEST(CoinsFlight, TheEndOfTheAppCreditsCoinsInFlight) {
    ResetGameClassState();
    SeededRandom random(5);
    Platform platform;
    platform.random = &random;
    // Declared before the world and so destroyed after it; the coin's pointer stays valid while
    // the world is torn down.
    CoinBaseRuntime kind;
    kind.Worth = 9;
    G::CoinsAmmount = 1;
    {
        World w(platform);
        w.Instantiate(MakeFlyingCoinTemplate())->GetComponent<CoinBehaviour>()->MyCoinBase = &kind;
        // One frame lets the coin settle its worth. It is still in flight afterwards, so only the
        // world's destructor can be what credits the 9.
        w.Step(kDt);
        EXPECT_EQ(G::Coins, 0);
    }
    EXPECT_EQ(G::Coins, 9);
    ResetGameClassState();
}

namespace {
// True once the world has removed the object. The world frees what it removes at the end
// of that frame, so a test that runs past it watches the object through a Ref and
// never reads the raw pointer again.
bool Removed(const Ref<GameObject>& watched) { return !watched; }

// A three-point vertical path on an object tagged "Finish".
struct PathRig {
    TestWorld tw{false};
    MovementPath* path = nullptr;
    // Creates the points as children of the tagged object, in path order. Points without a given
    // position are stacked one unit apart, so point 2 sits at (0, 2, 0). Zero points leave a path
    // component with an empty sequence.
    explicit PathRig(int points, PathTypes type = PathTypes::linear, std::vector<Vec3> at = {}) {
        GameObject* finish = tw.world().CreateObject("TubePath");
        finish->tag = "Finish";
        path = finish->AddComponent<MovementPath>();
        path->PathType = type;
        for (int i = 0; i < points; ++i) {
            GameObject* p = tw.world().CreateObject("P" + std::to_string(i), finish);
            p->localPosition = i < int(at.size()) ? at[size_t(i)] : Vec3{0, float(i), 0};
            path->PathSequence.emplace_back(p);
        }
    }
    // Identifies a point by its address, so the tests can state a route as indices. A result of -1
    // means the object isn't on the path.
    int IndexOf(GameObject* point) const {
        for (size_t i = 0; i < path->PathSequence.size(); ++i)
            if (path->PathSequence[i].get() == point) return int(i);
        return -1;
    }
    // Hands the path over directly instead of letting the follower find it. The tests using this
    // run no frames; they advance the point sequence by hand.
    FollowPath* Follower() {
        GameObject* o = tw.world().CreateObject("Follower");
        auto* f = o->AddComponent<FollowPath>();
        f->MyPath = path;
        return f;
    }
};
}  // namespace

TEST(CoinsPath, PointOrders) {
    struct Case {
        const char* what;
        PathTypes type;
        int points;
        std::vector<int> visits;
    };
    // A linear path turns at its ends without visiting the end twice, so three points give 0 1 2 1
    // 0, while a loop goes from 2 straight to 0. With a single point there is nowhere to turn and
    // the same point must come again without the index leaving the list.
    const std::vector<Case> cases = {
        {"linear, three points", PathTypes::linear, 3, {0, 1, 2, 1, 0, 1, 2, 1}},
        {"loop, three points", PathTypes::loop, 3, {0, 1, 2, 0, 1, 2, 0}},
        {"linear, one point", PathTypes::linear, 1, {0, 0, 0, 0}},
        {"loop, one point", PathTypes::loop, 1, {0, 0, 0}},
        {"linear, two points", PathTypes::linear, 2, {0, 1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a path of its own, because a linear path remembers its direction and
        // would pass it on to the next case.
        PathRig rig(c.points, c.type);
        FollowPath* f = rig.Follower();
        PathPointSequence seq = f->GetNextPathPoint();
        std::vector<int> got;
        for (size_t i = 0; i < c.visits.size(); ++i) {
            // The sequence works out one point per call and is endless for a path with points.
            // Current is meaningful only after a successful Advance.
            ASSERT_TRUE(seq.Advance());
            got.push_back(rig.IndexOf(seq.Current()));
        }
        EXPECT_EQ(got, c.visits);
    }
    PathRig empty(0);
    PathPointSequence none = empty.Follower()->GetNextPathPoint();
    // Without points the very first Advance fails and Current stays null, so a caller has to check
    // the result before using the point.
    EXPECT_FALSE(none.Advance());
    EXPECT_EQ(none.Current(), nullptr);
}

TEST(CoinsPath, OneCoinTurningAtAnEndTurnsEveryCoinOnTheLinearPath) {
    PathRig rig(3);
    FollowPath* a = rig.Follower();
    FollowPath* b = rig.Follower();
    // Each sequence keeps its own position, but the direction is a field of the path they share.
    // That is why a's turn changes where b goes next.
    PathPointSequence sa = a->GetNextPathPoint(), sb = b->GetNextPathPoint();
    sa.Advance();
    sb.Advance();
    sb.Advance();  // b at 1, going up
    sa.Advance();
    sa.Advance();  // a at 2
    sa.Advance();  // a turns the path: back to 1
    EXPECT_EQ(rig.path->movementDirection, -1);
    EXPECT_EQ(rig.IndexOf(sa.Current()), 1);
    sb.Advance();  // b would have gone on to 2; it now follows the path's direction
    EXPECT_EQ(rig.IndexOf(sb.Current()), 0);
}

TEST(CoinsPath, MoveTowardsKeepsItsSpeedAndLerpTowardsJumpsAtAFactorOfOne) {
    for (MovementType type : {MovementType::MoveTowards, MovementType::LerpTowards}) {
        SCOPED_TRACE(int(type));
        // The points lie three units apart, so a constant step of 1 leaves the coin at y = 1 and
        // still heading for point 1. An interpolation factor of 1 covers the whole gap, arrives at
        // y = 3 and moves on to point 2.
        PathRig rig(3, PathTypes::linear, {{0, 0, 0}, {0, 3, 0}, {0, 6, 0}});
        G::CoinSpeedInPipe = 60;  // 60 units/s x 1/60 s: a factor of exactly 1
        GameObject* coin = rig.tw.world().Instantiate(MakeTubeCoinTemplate(false));
        coin->GetComponent<FollowPath>()->Type = type;
        // Placed off the path on purpose: finding the coin at the origin after one frame proves
        // that Start moved it there.
        coin->SetPosition({1, 1, 0});
        rig.tw.Frames(1, kDt);  // Start puts it on the first point, which counts as reached
        EXPECT_EQ(coin->Position(), (Vec3{0, 0, 0}));
        rig.tw.Frames(1, kDt);
        const Vec3 p = coin->Position();
        if (type == MovementType::LerpTowards) {
            EXPECT_FLOAT_EQ(p.y, 3.0f);
            EXPECT_EQ(coin->GetComponent<FollowPath>()->movingTo, 2);
        } else {
            EXPECT_NEAR(p.y, 1.0f, 1e-4);
            EXPECT_EQ(coin->GetComponent<FollowPath>()->movingTo, 1);
        }
        EXPECT_FLOAT_EQ(p.x, 0.0f);
    }
}

TEST(CoinsPath, MissingPathOrPointsAreLoggedOncePerCoinAndNothingMoves) {
    {
        TestWorld tw(false);
        // The object carries the tag by which coins find their path, but no MovementPath, so the
        // search succeeds and the component is what's missing.
        GameObject* finish = tw.world().CreateObject("NoPath");
        finish->tag = "Finish";
        // A speed above zero makes sure that the coins stand still for lack of a path and not for
        // lack of speed.
        G::CoinSpeedInPipe = 3;
        std::vector<GameObject*> coins;
        LogCapture log;
        for (int i = 0; i < 3; ++i) {
            coins.push_back(tw.world().Instantiate(MakeTubeCoinTemplate(false)));
            coins.back()->SetPosition({float(i), 1, 0});
        }
        tw.Frames(30);
        // Three coins over thirty frames must give three lines. A message in each frame would give
        // ninety.
        EXPECT_EQ(log.Count("Movement Path cannot be null, I must have a path to follow."), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(coins[size_t(i)]->Position(), (Vec3{float(i), 1, 0}));
    }
    {
        // Here the path component exists but has no points, which is a separate check with its own
        // message.
        PathRig rig(0);
        LogCapture log;
        GameObject* coin = rig.tw.world().Instantiate(MakeTubeCoinTemplate(false));
        coin->SetPosition({0, 1, 0});
        rig.tw.Frames(30);
        EXPECT_EQ(log.Count("A path must have points in it to follow"), 1);
        EXPECT_EQ(coin->Position(), (Vec3{0, 1, 0}));
    }
}

TEST(CoinsPath, MainSceneTubeCoinLeavesTheTubeAndFallsOthersRunOutAlongThePath) {
    for (bool mainScene : {true, false}) {
        SCOPED_TRACE(mainScene ? "main scene" : "elsewhere");
        // The path runs from 5.6 through 2.8 down to -6. The handoff height of 3.1 lies between
        // the first two points, reached after 2.5 units or about 0.83 s. A coin that stays on the
        // path covers 11.6 units in about 3.9 s.
        PathRig rig(3, PathTypes::linear, {{2.1f, 5.6f, 0}, {2.1f, 2.8f, 0}, {2.1f, -6, 0}});
        G::CoinSpeedInPipe = 3;
        G::CoinsAmmount = 1;
        CoinBaseRuntime kind;
        kind.Worth = 4;
        GameObject* coin = rig.tw.world().Instantiate(MakeTubeCoinTemplate(mainScene));
        coin->GetComponent<CoinBehaviour>()->MyCoinBase = &kind;
        const Ref<GameObject> watched = coin;
        // Down the tube at 3 units/s until just past 3.1.
        bool handedOff = false;
        // The frame limit only keeps a coin that is never removed from hanging the test. The raw
        // pointer is used only while the Ref says the object still exists.
        for (int i = 0; i < 600 && !Removed(watched); ++i) {
            rig.tw.Frames(1);
            // The appearance of a Rigidbody marks the handoff from path to physics. The flag
            // limits the checks to that first frame, as later ones would see a coin already
            // further down.
            if (!Removed(watched) && coin->GetComponent<Rigidbody>() && !handedOff) {
                handedOff = true;
                // Handed off in the frame it passed 3.1, then thrown down for that frame.
                EXPECT_LT(coin->Position().y, 3.1f);
                EXPECT_GT(coin->Position().y, 2.7f);
                // The path component must be gone, or it would keep steering the coin while
                // physics moves it.
                EXPECT_EQ(coin->GetComponent<FollowPath>(), nullptr);
                EXPECT_EQ(coin->localScale, (Vec3{0.5f, 0.5f, 0}));
                EXPECT_LT(coin->GetComponent<Rigidbody>()->velocity.y, -9.9f);
            }
        }
        EXPECT_TRUE(Removed(watched));
        // Only the main scene hands the coin over, yet the credit checked next is the same 4 in
        // both cases, whichever way the coin leaves.
        EXPECT_EQ(handedOff, mainScene);
        EXPECT_EQ(G::Coins, 4);
        G::Coins = 0;
    }
}

TEST(CoinsPath, TubePictureFollowsTheOwnedTubeKind) {
    // Kinds 1 to 8 each have a picture; 0 and 9 lie just outside on either side and must leave the
    // sprite as it was placed.
    for (int kind = 0; kind <= 9; ++kind) {
        SCOPED_TRACE(kind);
        TestWorld tw(false);
        G::Röhrentype = kind;
        GameObject* tube = tw.world().CreateObject("Tube");
        auto* sr = tube->AddComponent<SpriteRenderer>();
        sr->sprite = "as placed";
        tube->AddComponent<PipeScript>();
        tw.Frames(1);
        const std::string expected =
            kind >= 1 && kind <= 8 ? "tubes/tube" + std::to_string(kind) + ".svg" : std::string("as placed");
        EXPECT_EQ(sr->sprite, expected);
    }
}

// ------------------------------------------------------------------ winged coin

namespace {
struct WingRig {
    TestWorld tw{false};
    CoinBaseRuntime kind;
    GameObject* coin = nullptr;
    WingCoin* wing = nullptr;
    // Gives the coin its kind before any frame runs, because the first frame takes the picture and
    // the worth from it.
    explicit WingRig(int worth) {
        kind.Worth = worth;
        kind.CoinDesign = "coins/silver.svg";
        coin = tw.world().Instantiate(MakeWingCoinTemplate());
        wing = coin->GetComponent<WingCoin>();
        wing->MyCoinBase = &kind;
    }
};
}  // namespace

TEST(CoinsWingCoin, StartsAtASideWithinItsBandAndShowsItsKind) {
    std::set<bool> sides;
    // Forty seeds give the random start enough tries to show both sides, and each failure can be
    // repeated from its seed.
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        WingRig rig(1);
        // Seeded after the coin exists but before its first frame, which is when side, speed and
        // band are drawn.
        rig.tw.random().Seed(seed);
        // A frame of a millionth of a second starts the coin with almost no movement, so the
        // position read next is the starting one.
        rig.tw.Frames(1, 1e-6f);
        const Vec3 p = rig.coin->Position();
        EXPECT_NEAR(std::abs(p.x), 3.0f, 1e-3);
        // A true direction belongs to a start on the right, from where the coin flies left.
        EXPECT_EQ(rig.wing->direction, p.x > 0);
        EXPECT_GE(rig.wing->speed, 2);
        EXPECT_LE(rig.wing->speed, 4);
        // The band is 1.5 units high wherever it lies, and the next two checks keep both of its
        // edges within 3.76 of the centre.
        EXPECT_NEAR(rig.wing->max - rig.wing->min, 1.5f, 1e-5);
        EXPECT_GE(rig.wing->min, -3.76f);
        EXPECT_LE(rig.wing->max, 3.76f);
        EXPECT_EQ(rig.coin->GetComponent<SpriteRenderer>()->sprite, "coins/silver.svg");
        sides.insert(rig.wing->direction);
    }
    EXPECT_EQ(sides.size(), 2u);
}

TEST(CoinsWingCoin, TapCreditsAHundredTimesTheWorthFixedAtCreation) {
    for (int multiplier : {1, 2}) {
        SCOPED_TRACE(multiplier);
        WingRig rig(3);
        G::CoinsAmmount = multiplier;
        // This frame settles the worth. The changes after it would make the payout 5000, so 300 x
        // the earlier multiplier shows that the settled value is paid: 300, then 600.
        rig.tw.Frames(1);
        G::CoinsAmmount = 1;
        rig.kind.Worth = 50;
        rig.tw.world().PressObject(rig.coin);
        rig.tw.world().PressObject(rig.coin);  // a second press in the same frame pays nothing
        const Ref<GameObject> watched = rig.coin;
        rig.tw.Frames(1);
        EXPECT_TRUE(Removed(watched));
        EXPECT_EQ(G::Coins, 300 * multiplier);
        EXPECT_EQ(G::CPS, 300 * multiplier);
    }
}

TEST(CoinsWingCoin, BobsBetweenItsBoundsStartingDownward) {
    WingRig rig(1);
    // Lets the coin start first, because its start would overwrite the bounds, direction and speed
    // set below.
    rig.tw.Frames(1, 1e-6f);
    rig.coin->SetPosition({0, 2.5f, 0});
    rig.wing->max = 3.25f;
    rig.wing->min = 1.75f;
    rig.wing->ydirection = false;
    // No sideways speed, so the coin can't drift out of the field during the three seconds.
    rig.wing->speed = 0;
    float lowest = 10, highest = -10;
    bool firstMoveDown = false;
    // 180 frames at 5 units/s make 15 units of travel, about ten crossings of the 1.5 unit band,
    // so both bounds are reached several times.
    for (int i = 0; i < 180; ++i) {
        rig.tw.Frames(1, kDt);
        const float y = rig.coin->Position().y;
        if (i == 0) firstMoveDown = y < 2.5f;
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
    }
    EXPECT_TRUE(firstMoveDown);
    // It turns in the first frame that reaches or passes a bound: at most one step beyond.
    const float step = 5 * kDt;
    EXPECT_LE(lowest, 1.75f);
    EXPECT_GE(lowest, 1.75f - step - 1e-4f);
    EXPECT_GE(highest, 3.25f);
    EXPECT_LE(highest, 3.25f + step + 1e-4f);
}

TEST(CoinsWingCoin, LeavesAtFourUnitsSidewaysWithoutCrediting) {
    WingRig rig(5);
    rig.tw.Frames(1, 1e-6f);
    // From x = 3 heading left at 2 units/s, the coin reaches -4 after 7 units or 3.5 s. At 3.45 s
    // it stands near -3.9 and still exists; 0.1 s later it is past the edge and gone.
    rig.coin->SetPosition({3, 0, 0});
    rig.wing->direction = true;
    rig.wing->speed = 2;
    G::Coins = 0;
    const Ref<GameObject> watched = rig.coin;
    rig.tw.Run(3.45f, kDt);
    EXPECT_FALSE(Removed(watched));
    rig.tw.Run(0.1f, kDt);
    EXPECT_TRUE(Removed(watched));
    // Unlike a falling coin, a winged coin that leaves untapped pays nothing, and neither the
    // balance nor CPS moves.
    EXPECT_EQ(G::Coins, 0);
    EXPECT_EQ(G::CPS, 0);
}

TEST(CoinsWingCoin, ControllerSendsOneAtTheOnceASecondRefreshAtFullChance) {
    TestWorld tw;
    tw.StartGame();
    tw.Frames(2);
    G::WingCoinChance = 100;
    // Sets the countdown to the next refresh by hand so that its moment is known: nothing may
    // appear by 0.45 s, and by 0.55 s the refresh has run. With the chance at 100 its roll can't
    // miss.
    G::timeLeft = 0.5f;
    tw.Run(0.45f);
    EXPECT_TRUE(tw.world().FindGameObjectsWithTag("WC").empty());
    tw.Run(0.1f);
    auto wings = tw.world().FindGameObjectsWithTag("WC");
    ASSERT_EQ(wings.size(), 1u);
    EXPECT_NE(wings[0]->GetComponent<WingCoin>()->MyCoinBase.get(), nullptr);
    G::WingCoinChance = 0;
}

// ------------------------------------------------------------------ tap block

TEST(CoinsTapBlock, ATapWithNoCoinsPerClickStillResizesAndSounds) {
    TestWorld tw;
    tw.StartGame();
    tw.Frames(2);
    G::CoinsPerClick = 0;
    GameObject* block = tw.world().Find("Block");
    ASSERT_NE(block, nullptr);
    // Counted beforehand because starting the game may already have played sounds; the tap must
    // add exactly one.
    const size_t soundsBefore = tw.audio().Started().size();
    ASSERT_TRUE(tw.Click("Block"));
    EXPECT_TRUE(LiveCoins(tw.world()).empty());
    // The click is a press followed by a release, so the block is back at its resting size even
    // though no coin came out.
    EXPECT_FLOAT_EQ(block->localScale.x, ConboxBehaviour::kRestingScale);
    ASSERT_EQ(tw.audio().Started().size(), soundsBefore + 1);
    // Checks only the start of the name, so the test accepts whichever tap sound was picked.
    EXPECT_EQ(tw.audio().Started().back().rfind("tap", 0), 0u) << tw.audio().Started().back();
}

TEST(CoinsTapBlock, CoinsLeaveOnTheReleaseFlungUpward) {
    TestWorld tw;
    tw.StartGame();
    tw.Frames(2);
    G::CoinsPerClick = 4;
    GameObject* block = tw.world().Find("Block");
    tw.world().PressObject(block);
    // Ten frames of holding show that the block stays small and that no coin leaves while it's
    // pressed.
    tw.Frames(10);
    EXPECT_FLOAT_EQ(block->localScale.y, ConboxBehaviour::kPressedScale);
    EXPECT_TRUE(LiveCoins(tw.world()).empty());
    tw.world().ReleaseObject(block, true);
    // Read straight after the release with no frame in between, so the velocities are as thrown,
    // untouched by gravity, and the coins still sit at the origin.
    const auto coins = LiveCoins(tw.world());
    ASSERT_EQ(coins.size(), 4u);
    for (GameObject* c : coins) {
        const Vec2 v = c->GetComponent<Rigidbody2D>()->velocity;
        EXPECT_GE(v.y, 8.0f - 1e-4f);  // pressed scale 0.4 x 20..24
        EXPECT_LE(v.y, 9.6f + 1e-4f);
        EXPECT_LE(std::abs(v.x), 2.0f + 1e-4f);
        EXPECT_EQ(c->Position(), (Vec3{0, 0, 0}));
    }
    EXPECT_FLOAT_EQ(block->localScale.y, ConboxBehaviour::kRestingScale);
}

TEST(CoinsTapBlock, ButtonsMoveAwayOnceAndReturnHalfASecondAfterTheLastPress) {
    TestWorld tw;
    tw.StartGame();
    tw.Frames(2);
    auto* box = tw.world().Find("Block")->GetComponent<ConboxBehaviour>();
    GameObject* shop = tw.world().Find("GotoShop");
    // The baseline for the limit below. One set of moves, at three tweens for each of four
    // buttons, adds twelve and fits within sixteen; a second set started by a repeated press would
    // make twenty-four.
    const size_t tweensIdle = tw.world().tweens().Count();
    // The presses are 0.1 s apart, well within the half second, so each one must restart the wait
    // without starting another move.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(tw.Click("Block"));
        tw.Run(0.1f);
    }
    // One move of four buttons: a move, a fade and a speed tween for each.
    EXPECT_LE(tw.world().tweens().Count(), tweensIdle + 16);
    EXPECT_TRUE(box->toggleButtons);
    EXPECT_LT(shop->Position().y, -4.3f);
    tw.Run(0.35f);  // 0.45 s after the fifth press
    EXPECT_TRUE(box->toggleButtons);
    // Now 0.55 s after the last press, so the half second has passed and the flag falls.
    tw.Run(0.1f);
    EXPECT_FALSE(box->toggleButtons);
    // Leaves time for the return tweens to end, so the button's final place and opacity can be
    // compared exactly.
    tw.Run(3);
    EXPECT_NEAR(shop->Position().y, -4.0f, 1e-3);
    EXPECT_NEAR(shop->GetComponent<SpriteRenderer>()->color.a, 1.0f, 1e-3);
}

TEST(CoinsTapBlock, CoinExplosionReleasesExactlyThatManyCoinsBothWays) {
    TestWorld tw;
    tw.StartGame();
    tw.Frames(2);
    GameManager* gm = G::Controller();
    ASSERT_NE(gm, nullptr);
    // Zero and negative counts must release nothing rather than wrap round into a huge number.
    gm->CoinExplosion(0);
    gm->CoinExplosion(-3);
    EXPECT_TRUE(LiveCoins(tw.world()).empty());
    gm->CoinExplosion(50);
    const auto coins = LiveCoins(tw.world());
    ASSERT_EQ(coins.size(), 50u);
    int downward = 0;
    // Each comparison adds 0 or 1. The two checks after it require at least one coin thrown down
    // and at least one not, so the burst goes both ways.
    for (GameObject* c : coins) downward += c->GetComponent<Rigidbody2D>()->velocity.y < 0;
    EXPECT_GT(downward, 0);
    EXPECT_LT(downward, 50);
    tw.Run(8);  // the highest throws climb for about 2.4 s and fall for 2.6 s
    EXPECT_TRUE(LiveCoins(tw.world()).empty());
    // Only Bronze, worth 1, is unlocked in a fresh game, so the balance equals the number of
    // coins: none was lost and none paid twice.
    EXPECT_EQ(G::Coins, 50);
}

TEST(CoinsDriver, TenTapsOnAFreshGameCreditExactlyTenOnceTheCoinsHaveFallen) {
    TestWorld tw(false);
    std::string script;
    for (int i = 0; i < 10; ++i) script += "tap\n";
    // Dumps the state twice, once with the coins still in the air and once after a wait long
    // enough for them to fall.
    script += "dump\nwait 3\ndump\n";
    // A fixed seed makes the run repeatable, and the game gets a subdirectory of its own as its
    // data directory.
    const DriverResult r = RunDriver(tw.dataDir() + "/game", script, "--seed 11");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Each dump is one line of JSON, so the first ends at the first line break.
    const auto first = nlohmann::json::parse(r.out.substr(0, r.out.find('\n')));
    EXPECT_EQ(first["live"]["coins"], 10);
    // The balance is written as text because it can outgrow a JSON number, while the count of live
    // coins is a plain number.
    EXPECT_EQ(first["Coins"], "0");
    const auto last = r.Last();
    EXPECT_EQ(last["Coins"], "10");
    EXPECT_EQ(last["live"]["coins"], 0);
    EXPECT_EQ(last["live"]["wingCoins"], 0);
    ASSERT_EQ(last["AllCoins"].size(), 26u);
    EXPECT_EQ(last["AllCoins"].back()["Name"], "Bronze");
    EXPECT_EQ(last["AllCoins"].back()["CoinDesign"], 0);
}

// A run nobody watches (the economy simulator) leaves out only looks and where coins in
// flight are: the same taps, bursts and tube production make and credit the same coins in
// the same frames, also across a stretch in the background and a scene change.
TEST(CoinsUnwatched, PlaysTheSameGameAsAWatchedRun) {
    using G = GameManager;
    struct Outcome {
        std::string frames;  // per frame: the balance and the coins in flight
        std::string kinds;   // the coins in flight before the scene change
        int spinning = 0;    // coins whose picture is narrower than at rest
        bool tubeCoins = false;
    };
    // Plays one fixed script in a new world. The two runs differ only in the unwatched flag, which
    // is set before the game starts, so any difference in the outcome comes from that flag.
    auto play = [](bool unwatched) {
        TestWorld tw;
        tw.world().platform().unwatched = unwatched;
        tw.StartGame();
        tw.Frames(1);
        G::CoinsPerClick = 5;
        G::CoinsPerSecond = 30;  // tube coins run down the tube and fall
        Outcome out;
        // Called after every frame. Joining balance and count into text lets two whole runs be
        // compared as one string, and the first differing line gives the frame where they part.
        auto look = [&] {
            int live = 0;
            for (const auto& o : tw.world().Objects())
                if (o->GetComponent<CoinBehaviour>() && !o->DestroyPending()) {
                    ++live;
                    out.tubeCoins = out.tubeCoins || o->name == "TubeCoin";
                    auto* sr = o->GetComponent<SpriteRenderer>();
                    // Adds up over all frames, so one coin can count many times; the tests only
                    // ask whether the total is zero. The 1 % margin keeps rounding from passing as
                    // a spin.
                    if (sr && sr->size.x < sr->size.y * 0.99f) ++out.spinning;
                }
            out.frames += bigint::ToText(G::Coins) + " " + std::to_string(live) + "\n";
        };
        for (int frame = 0; frame < 300; ++frame) {
            // A tap every twelfth frame makes 25 taps of five coins over the 300 frames.
            if (frame % 12 == 0) {
                EXPECT_TRUE(tw.Click("Block"));
            }
            if (frame == 100) G::Controller()->CoinExplosion(20);
            // Pauses at frame 150 and resumes at 170. Frames keep running in between and the taps
            // at 156 and 168 fall inside the pause, so both runs must treat them alike.
            if (frame == 150 || frame == 170) tw.world().SendApplicationPause(frame == 150);
            tw.Frames(1);
            look();
        }
        // Lists the coins in the world's object order, so the comparison also catches coins
        // created in a different order or of a different kind.
        for (const auto& o : tw.world().Objects())
            if (auto* coin = o->GetComponent<CoinBehaviour>(); coin && !o->DestroyPending())
                out.kinds += o->name + " " + (coin->MyCoinBase ? coin->MyCoinBase->Name : "") + "\n";
        // Leaves the scene with coins in flight; the sixty frames after it record how they are
        // credited.
        EXPECT_TRUE(tw.Click("GotoShop"));
        for (int frame = 0; frame < 60; ++frame) {
            tw.Frames(1);
            look();
        }
        return out;
    };
    const Outcome watched = play(false), unwatched = play(true);
    EXPECT_TRUE(watched.tubeCoins);
    EXPECT_NE(watched.kinds.find("TubeCoin"), std::string::npos);
    // A line break followed by 1 can only be the start of a balance, so it shows that the balance
    // rose above zero and that the equality below doesn't compare two idle runs.
    EXPECT_NE(watched.frames.find("\n1"), std::string::npos);  // coins were credited
    EXPECT_EQ(unwatched.frames, watched.frames);
    EXPECT_EQ(unwatched.kinds, watched.kinds);
    // The watched run must show some spinning, or the zero expected of the unwatched run would
    // prove nothing.
    EXPECT_GT(watched.spinning, 0);
    EXPECT_EQ(unwatched.spinning, 0);
}
