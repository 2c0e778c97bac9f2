#pragma once
// The coin catalogue: builds it from the save file and the coin definitions asset,
// merges kinds a newer asset adds, converts between the stored records and the
// run-time entries, writes it back after every change, and draws coin kinds.
// Lists run rarest first, "Bronze" last.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "coins/CoinBaseRuntime.h"
#include "coins/CoinFileFormat.h"
#include "platform/Component.h"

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
    static void GetCoinsFromJson();
    void ConvertToRuntimeData();
    void ConvertToSaveData();
    void SaveAllCoinData();
    void LoadAllCoinData();

    // Selection
    static CoinBaseRuntime* CreateRandomCoin();
    static CoinBaseRuntime* GetBestUnlockedCoin();
    static BigInteger CreateOfflineCash();

    /// The first entry named `name`, or nullptr.
    static CoinBaseRuntime* Find(const std::string& name);
    /// The catalogue manager on the object tagged "GameController".
    static CoinsManager* OnController();
    /// Test helper: forget the catalogue (as at process start).
    static void ResetClassState();
};
