/*
 * Keeps the list of mini games in one file under the platform's data directory, which saving,
 * loading and deleting reach through FilePath. Loading yields nullopt when the file is missing or
 * unusable.
 */
#include "idle/SavingMiniGames.h"

#include "platform/SaveFile.h"
#include "platform/World.h"

std::string SavingMiniGames::FilePath() { return World::Current().platform().dataDir + "/minigames.tvd"; }

bool SavingMiniGames::SavedMiniGames(const std::vector<std::string>& Liste) {
    return savefile::Write(FilePath(), EncodeSaveObject(SaveObject{Liste}), "mini game file").ok();
}

std::optional<SaveObject> SavingMiniGames::LoadMiniGames() {
    return savefile::Load<SaveObject>(
        FilePath(), [](const std::vector<uint8_t>& b) { return DecodeSaveObject(b); }, "mini game file",
        "starting with no mini games");
}

void SavingMiniGames::DeleteObject() { savefile::Delete(FilePath()); }
