#pragma once
// The roster file "minigames.tvd" in the persistent data folder: written whole and
// replaced atomically, read back into a SaveObject. A missing file is normal (no roster
// yet); a damaged one is kept aside under a dated name so nothing the player owned is
// overwritten, and reads as an empty roster.
#include <optional>
#include <string>
#include <vector>

#include "services/nrbf/RosterFileFormat.h"

class SavingMiniGames {
public:
    /// Writes the roster in order; false (and an error line in the log) when the file
    /// could not be written, in which case the previous file stays as it was.
    static bool SavedMiniGames(const std::vector<std::string>& Liste);
    /// The saved roster, or none when there is no file, it cannot be read, it is
    /// damaged, or its root is of another class.
    static std::optional<SaveObject> LoadMiniGames();
    /// Removes the file; does nothing when there is none.
    static void DeleteObject();
    /// The data folder followed by "/minigames.tvd".
    static std::string FilePath();
};
