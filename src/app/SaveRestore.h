#pragma once
// Putting a whole saved game in place of the one in a data folder: an import, the restore
// of a backup (asked for, or at start-up when the save is damaged). The caller holds the
// folder lock.
#include <optional>
#include <string>

#include "services/Result.h"
#include "services/SaveDocument.h"

/// Keeps a backup of the current save (when `keepCurrent` and there is one to keep), then
/// writes `content` in one commit. On any failure nothing is changed (the backup just made
/// is removed again) and the error says why. `keptAs` receives the backup's path.
Status ReplaceSave(const std::string& dataDir, const savedoc::SaveContent& content, bool keepCurrent,
                   std::string* keptAs);

/// At start-up, before the game opens its save: when the settings file or a save file is
/// damaged and a good backup exists, the damaged files are moved aside and the newest good
/// backup is restored whole. Returns the message to show the player, nullopt when nothing
/// was restored.
std::optional<std::string> RestoreDamagedSave(const std::string& dataDir, const std::string& assetsDir);
