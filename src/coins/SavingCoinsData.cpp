/*
 * Keeps the coin list in one file, coins.tvd under the platform's data directory; saving, loading
 * and deleting share its path, and what EncodeSaveObjectCoin writes must stay readable by
 * DecodeSaveObjectCoin.
 */
#include "coins/SavingCoinsData.h"

#include "platform/SaveFile.h"
#include "platform/World.h"

// Built on each call from the current world's platform.
std::string SavingCoinsData::FilePath() { return World::Current().platform().dataDir + "/coins.tvd"; }

bool SavingCoinsData::SavedCoinsData(const std::vector<Coin>& Liste) {
    return savefile::Write(FilePath(), EncodeSaveObjectCoin(SaveObjectCoin{Liste}), "coin file");
}

std::optional<SaveObjectCoin> SavingCoinsData::LoadCoinData() {
    return savefile::Load<SaveObjectCoin>(
        FilePath(), [](const std::vector<uint8_t>& b) { return DecodeSaveObjectCoin(b); }, "coin file",
        "the coin catalogue starts from the coin definitions");
}

void SavingCoinsData::DeleteObject() { savefile::Delete(FilePath()); }
