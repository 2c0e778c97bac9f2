#pragma once
// The whole saved game as one JSON document: every row of the game's settings table, the
// other tables kept beside it (device choices, statistics), the coin catalogue, the mini
// game roster and the scheduled reminders. Players move it between machines (export,
// import) and the automatic backups are made of it. docs/save-format.md is its reference.
//
// Reading a document checks all of it before anything is used: types, lengths, names and
// ranges, with an error naming the first field that is wrong. Applying one stages every
// part in the data folder's commit and lands it in one transaction, or not at all.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/Result.h"
#include "services/SettingsStore.h"
#include "services/nrbf/CoinFileFormat.h"
#include "services/nrbf/RosterFileFormat.h"

class SaveCommit;

namespace savedoc {

inline constexpr const char* kFormat = "tapvault-save";
inline constexpr int kVersion = 1;
/// The largest document read: a real save is a few kilobytes.
inline constexpr size_t kMaxDocumentBytes = 4u * 1024u * 1024u;

inline constexpr const char* kSettingsFile = "settings.sqlite3";
inline constexpr const char* kCoinFile = "coins.tvd";
inline constexpr const char* kRosterFile = "minigames.tvd";
inline constexpr const char* kRemindersFile = "notifications.json";

using Table = std::map<std::string, SettingsStore::Value>;

struct SaveContent {
    Table prefs;
    std::map<std::string, Table> tables;      // by table name: "device", statistics, ...
    std::optional<SaveObjectCoin> coins;      // nullopt: there is no coin file
    std::optional<SaveObject> roster;         // nullopt: there is no roster file
    std::optional<nlohmann::json> reminders;  // the reminders file; nullopt: none
    std::string exportedAt;                   // local time, ISO 8601 (from the document)

    bool operator==(const SaveContent&) const = default;
    /// Holds no saved game at all (a folder the game never saved in).
    bool Empty() const { return prefs.empty() && tables.empty() && !coins && !roster && !reminders; }
};

/// What a document is checked against: the coin definitions the game ships.
struct Rules {
    std::vector<std::string> coinNames;  // in the definitions' order, commonest first
    int32_t maxCoinDesign = 0;
};
/// The rules from the coins.json of an assets folder.
Result<Rules> RulesFromAssets(const std::string& assetsDir);

/// The last committed state of a data folder. Works while the game runs: the settings
/// file is read through its own read-only connection and a save whose files were not put
/// in place yet is read from the staged versions the settings name. A save file that
/// cannot be decoded is an error (ErrorKind::Malformed) naming it.
Result<SaveContent> ReadCommitted(const std::string& dataDir);
/// The same, read through the folder's settings store, already open (the caller holds
/// the folder lock and has nothing pending in it): no second connection to the file.
Result<SaveContent> ReadCommitted(const std::string& dataDir, SettingsStore& settings);

/// The document for `content`, stamped with `exportedAt` (ISO 8601 local time).
nlohmann::json ToJson(const SaveContent& content, const std::string& exportedAt);
/// Checks the whole document; the error names the first field that is wrong.
Result<SaveContent> FromJson(const nlohmann::json& doc, const Rules& rules);
/// Parses text (at most kMaxDocumentBytes) and checks it.
Result<SaveContent> Parse(std::string_view text, const Rules& rules);

/// Replaces the saved game with `content` in one commit of `saves` (whose settings store
/// must be `prefs`). On failure nothing is changed on disk and nothing stays pending.
/// `beforeRecord`: what must be on disk before the new save counts (SaveCommit::SetBeforeRecord).
Status Apply(const SaveContent& content, SettingsStore& prefs, SaveCommit& saves,
             std::function<Status()> beforeRecord = {});

/// The balance ("Coins") and the prestige level a content holds, for confirmations.
std::string Balance(const SaveContent& content);
int32_t Level(const SaveContent& content);

}  // namespace savedoc
