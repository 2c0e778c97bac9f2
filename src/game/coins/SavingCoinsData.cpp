#include "game/coins/SavingCoinsData.h"

#include "engine/World.h"
#include "services/BigInt.h"
#include "services/SaveFile.h"

namespace {
constexpr const char* kName = "coins.tvd";
SaveCommit& Saves() { return *World::Current().platform().saves; }
}  // namespace

std::string SavingCoinsData::FilePath() { return World::Current().platform().dataDir + "/" + kName; }

bool SavingCoinsData::SavedCoinsData(const std::vector<Coin>& Liste) {
    return savefile::Write(Saves(), kName, EncodeSaveObjectCoin(SaveObjectCoin{Liste}), "coin file").ok();
}

namespace {
// The game writes amounts as decimal text; anything else means the file is damaged, and
// it is kept aside whole rather than saved back with that amount turned into 0.
std::string FirstBadAmount(const SaveObjectCoin& save) {
    for (const Coin& c : save.CoinsData)
        for (const std::string* amount : {&c.Worth, &c.BaseWorth, &c.UpgradeWorth, &c.UpgradeChance})
            if (!bigint::Parse(*amount)) return c.Name + " holds the amount \"" + amount->substr(0, 40) + "\"";
    return {};
}
}  // namespace

std::optional<SaveObjectCoin> SavingCoinsData::LoadCoinData() {
    return savefile::Load<SaveObjectCoin>(
        Saves(), kName,
        [](const std::vector<uint8_t>& b) {
            Result<SaveObjectCoin> r = DecodeSaveObjectCoin(b);
            if (r)
                if (std::string bad = FirstBadAmount(*r); !bad.empty())
                    return Result<SaveObjectCoin>(MakeError(bad, ErrorKind::Malformed));
            return r;
        },
        "coin file", "the coin catalogue starts from the coin definitions");
}

void SavingCoinsData::DeleteObject() { savefile::Delete(Saves(), kName); }
