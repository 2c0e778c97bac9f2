/*
 * Stores the roster as one encoded file, with writing, loading and deleting all going through the
 * platform's save service under the same name.
 */
#include "game/idle/SavingMiniGames.h"

#include "engine/World.h"
#include "services/SaveFile.h"

namespace {
constexpr const char* kName = "minigames.tvd";
// Looked up on each call, so a current World with a save service must exist first.
SaveCommit& Saves() { return *World::Current().platform().saves; }
}  // namespace

std::string SavingMiniGames::FilePath() { return World::Current().platform().dataDir + "/" + kName; }

// Both purchase paths rely on this result to decide whether to take a purchase back.
bool SavingMiniGames::SavedMiniGames(const std::vector<std::string>& Liste) {
    return savefile::Write(Saves(), kName, EncodeSaveObject(SaveObject{Liste}), "mini game file").ok();
}

std::optional<SaveObject> SavingMiniGames::LoadMiniGames() {
    return savefile::Load<SaveObject>(
        Saves(), kName, [](const std::vector<uint8_t>& b) { return DecodeSaveObject(b); }, "mini game file",
        "starting with no mini games");
}

void SavingMiniGames::DeleteObject() { savefile::Delete(Saves(), kName); }
