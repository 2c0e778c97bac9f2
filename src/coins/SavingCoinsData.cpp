#include "coins/SavingCoinsData.h"

#include <filesystem>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/World.h"

std::string SavingCoinsData::FilePath() { return World::Current().platform().dataDir + "/coins.tvd"; }

bool SavingCoinsData::SavedCoinsData(const std::vector<Coin>& Liste) {
    const SaveObjectCoin save{Liste};
    const std::vector<uint8_t> bytes = EncodeSaveObjectCoin(save);
    const std::string path = FilePath();
    std::string error;
    if (!WriteFileAtomically(path, bytes, &error)) {
        Log::Error("Could not write the coin file " + path + ": " + error);
        return false;
    }
    return true;
}

std::optional<SaveObjectCoin> SavingCoinsData::LoadCoinData() {
    const std::string path = FilePath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        Log::Info("Save file not foud in" + path);
        return std::nullopt;
    }
    std::string why;
    auto bytes = ReadWholeFile(path, &why);
    if (bytes) {
        DecodeResult<SaveObjectCoin> decoded = DecodeSaveObjectCoin(*bytes);
        if (decoded.status == DecodeStatus::Ok) return std::move(decoded.value);
        if (decoded.status == DecodeStatus::WrongRootClass) return std::nullopt;
        why = decoded.error;
    }
    // The catalogue will be rebuilt from the asset and written here, so a file we
    // cannot use (damaged, or unreadable) must move out of the way first.
    auto aside = MoveAside(path, why);
    Log::Error("The coin file " + path + " cannot be used (" + why + "); " +
               (aside ? "kept as " + *aside : std::string("it could not be moved aside")) +
               "; the coin catalogue starts from the coin definitions");
    return std::nullopt;
}

void SavingCoinsData::DeleteObject() {
    std::error_code ec;
    std::filesystem::remove(FilePath(), ec);
}
