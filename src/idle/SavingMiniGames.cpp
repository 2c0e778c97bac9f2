#include "idle/SavingMiniGames.h"

#include <filesystem>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/World.h"

std::string SavingMiniGames::FilePath() { return World::Current().platform().dataDir + "/minigames.tvd"; }

bool SavingMiniGames::SavedMiniGames(const std::vector<std::string>& Liste) {
    SaveObject save{Liste};
    const std::vector<uint8_t> bytes = EncodeSaveObject(save);
    std::string error;
    const std::string path = FilePath();
    if (!WriteFileAtomically(path, bytes, &error)) {
        Log::Error("Could not write the mini game file " + path + ": " + error);
        return false;
    }
    return true;
}

std::optional<SaveObject> SavingMiniGames::LoadMiniGames() {
    const std::string path = FilePath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        Log::Info("Save file not foud in" + path);
        return std::nullopt;
    }
    std::string why;
    if (auto bytes = ReadWholeFile(path, &why)) {
        DecodeResult<SaveObject> decoded = DecodeSaveObject(*bytes);
        if (decoded.status == DecodeStatus::Ok) return std::move(decoded.value);
        if (decoded.status == DecodeStatus::WrongRootClass) return std::nullopt;
        why = decoded.error;
    }
    // The next purchase writes a fresh roster here, so a file we cannot use (damaged or
    // unreadable) is moved out of the way first rather than overwritten.
    auto aside = MoveAside(path, why);
    Log::Error("The mini game file " + path + " cannot be used (" + why + "); " +
               (aside ? "kept as " + *aside : std::string("it could not be moved aside")) +
               "; starting with no mini games");
    return std::nullopt;
}

void SavingMiniGames::DeleteObject() {
    std::error_code ec;
    std::filesystem::remove(FilePath(), ec);
}
