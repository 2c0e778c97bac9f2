#pragma once
// The coin catalogue: builds it from the save file and the coin definitions asset,
// merges kinds a newer asset adds, converts between the stored records and the
// run-time entries, writes it back after every change, and draws coin kinds.
// Lists run rarest first, "Bronze" last.
//
// An asset that cannot be used never costs the player a saved catalogue: the saved
// one is kept (and not rewritten) when the asset is unreadable or lists fewer kinds
// than the save; with neither, a one-kind stand-in keeps the game playable.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "game/coins/CoinBaseRuntime.h"
#include "services/nrbf/CoinFileFormat.h"

class CoinsManager : public Component {
public:
    /// Record form of the catalogue; mirrors AllCoins after each conversion.
    static inline std::vector<Coin> UnconvertedCoinData;
    /// The live catalogue; empty optional until the first build of the process.
    static inline std::optional<std::vector<std::shared_ptr<CoinBaseRuntime>>> AllCoins;

    /// Coin pictures; CoinDesign indexes it (set in the scene).
    std::vector<std::string> Sprites;
    /// The coin definitions asset's text (set in the scene: assets/coins.json).
    std::string CoinsData;

    void InitializeCoins();
    bool detectNewCoins(const std::optional<SaveObjectCoin>& coin);
    void addNewCoinsToSaveData(const SaveObjectCoin& binarydata, std::vector<Coin> jsondata);
    /// Reads the asset into UnconvertedCoinData, reversed. When the asset cannot be
    /// used it logs why, puts the one-kind stand-in there and returns false.
    static bool GetCoinsFromJson();
    void ConvertToRuntimeData();
    void ConvertToSaveData();
    void SaveAllCoinData();
    /// Whether the last SaveAllCoinData reached the file.
    static bool LastSaveSucceeded() { return lastSaveOk_; }
    void LoadAllCoinData();

    // Selection
    static CoinBaseRuntime* CreateRandomCoin();
    static CoinBaseRuntime* GetBestUnlockedCoin();
    static BigInteger CreateOfflineCash();
    /// The kind of every new coin: BestCoin while that booster runs, else a random draw.
    static CoinBaseRuntime* KindForNewCoin();

    /// The first entry named `name`, or nullptr.
    static CoinBaseRuntime* Find(const std::string& name);
    /// The catalogue manager on the object tagged "GameController" (the newest one
    /// while a reload briefly holds two).
    static CoinsManager* OnController();
    /// True while the catalogue is the built-in stand-in; it is never written to disk.
    static bool UsingStandInCatalogue() { return usingStandIn_; }
    /// Test helper: forget the catalogue (as at process start).
    static void ResetClassState();

private:
    static inline bool lastSaveOk_ = false;
    static inline bool usingStandIn_ = false;
};
