#pragma once
// The coin save file "<data folder>/coins.tvd": the whole catalogue as an MS-NRBF
// stream. Writes replace the file atomically; a file that exists but does not decode
// is moved aside (never overwritten) and reads as missing, so the player's data stays
// recoverable. A stream whose root is another class reads as missing without a word.
#include <optional>
#include <string>
#include <vector>

#include "services/nrbf/CoinFileFormat.h"

class SavingCoinsData {
public:
    /// Writes `Liste` (catalogue order) as the whole file. False when it could not.
    static bool SavedCoinsData(const std::vector<Coin>& Liste);
    /// The saved catalogue, or nothing when the file is missing, damaged or foreign.
    static std::optional<SaveObjectCoin> LoadCoinData();
    /// Removes the file if it exists.
    static void DeleteObject();
    /// The data folder followed by "/coins.tvd".
    static std::string FilePath();
};
