#include "app/SaveRestore.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>

#include "services/AtomicFile.h"
#include "services/Clock.h"
#include "services/Log.h"
#include "services/SaveBackups.h"
#include "services/SaveCommit.h"
#include "services/SettingsStore.h"
#include "services/nrbf/CoinFileFormat.h"
#include "services/nrbf/RosterFileFormat.h"

namespace fs = std::filesystem;

namespace {

// Why the settings file cannot be used as it stands, or empty when it can (or is absent).
std::string SettingsDamage(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return {};
    if (!fs::is_regular_file(path, ec)) return "it is not a file";
    sqlite3* db = nullptr;
    std::string why;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : "cannot open";
    } else {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check;", -1, &st, nullptr) != SQLITE_OK) {
            why = sqlite3_errmsg(db);
        } else {
            const int rc = sqlite3_step(st);
            const unsigned char* r = rc == SQLITE_ROW ? sqlite3_column_text(st, 0) : nullptr;
            if (!r)
                why = sqlite3_errmsg(db);
            else if (std::string(reinterpret_cast<const char*>(r)) != "ok")
                why = reinterpret_cast<const char*>(r);
            sqlite3_finalize(st);
        }
    }
    if (db) sqlite3_close(db);
    // A file another program holds locked is not damage; the game says so itself.
    if (why.find("locked") != std::string::npos || why.find("busy") != std::string::npos) return {};
    return why;
}

template <class Decode>
std::string FileDamage(const std::string& path, Decode decode) {
    std::error_code ec;
    const auto type = fs::symlink_status(path, ec).type();
    if (type == fs::file_type::not_found) return {};
    Result<std::vector<uint8_t>> bytes = ReadWholeFile(path);
    if (!bytes) return bytes.error().message;
    auto decoded = decode(*bytes);
    if (!decoded && decoded.error().kind == ErrorKind::Malformed) return decoded.error().message;
    return {};
}

}  // namespace

namespace {
// The backup of the current save, read through the settings store that writes the new
// one, set going (nullopt: there is nothing to keep).
Result<std::optional<backups::PendingWrite>> StartBackup(const std::string& dataDir, SettingsStore& prefs) {
    Result<savedoc::SaveContent> current = savedoc::ReadCommitted(dataDir, prefs);
    if (!current) {
        Log::Warning("The current save cannot be read whole (" + current.error().message +
                     "), so no backup of it is kept");
        return std::optional<backups::PendingWrite>{};
    }
    if (current->Empty()) return std::optional<backups::PendingWrite>{};
    const DateTime now = SystemClock().Now();
    const std::string text = savedoc::ToJson(*current, now.ToIso8601()).dump(1) + "\n";
    Result<backups::PendingWrite> started = backups::StartWrite(dataDir, text, now);
    if (!started) return started.error();
    return std::optional<backups::PendingWrite>(std::move(*started));
}

Error NoBackup(const Error& e) {
    return MakeError("cannot keep a backup of the current save (" + e.message + ")", e.kind);
}

// The new save in one commit, with the backup of the current one on disk before that
// commit counts (written beside the new save files, so their flushes overlap); the path of
// the backup kept goes to `backup`.
Status KeepAndApply(const std::string& dataDir, const savedoc::SaveContent& content, bool keepCurrent,
                    SettingsStore& prefs, std::string& backup) {
    SaveCommit saves(dataDir, &prefs);
    // An unfinished commit of the last run is finished first: the current save is the
    // one it committed.
    saves.Recover();
    Result<std::optional<backups::PendingWrite>> pending =
        keepCurrent ? StartBackup(dataDir, prefs) : std::optional<backups::PendingWrite>{};
    if (!pending) return NoBackup(pending.error());
    auto keep = [&]() -> Status {
        if (!*pending) return {};
        Result<std::string> kept = backups::Settle(**pending);
        if (!kept) return NoBackup(kept.error());
        backup = *kept;
        return {};
    };
    Status done = savedoc::Apply(content, prefs, saves, keep);
    if (done && *pending) backups::Prune(dataDir, (*pending)->when);
    return done;
}
}  // namespace

Status ReplaceSave(const std::string& dataDir, const savedoc::SaveContent& content, bool keepCurrent,
                   std::string* keptAs) {
    // One connection to the settings file reads the current save and writes the new one.
    SettingsStore prefs("prefs");
    prefs.Open(dataDir + "/" + savedoc::kSettingsFile);
    if (!prefs.Saving())
        return MakeError("the settings file cannot be written (" + prefs.SavingProblem() + ")", ErrorKind::Io);
    // The commit is flushed in the write-ahead log; the game reads the log when it opens
    // the file, so copying it into the database now would only add flushes.
    prefs.LeaveLogAtClose();
    std::string backup;
    if (Status done = KeepAndApply(dataDir, content, keepCurrent, prefs, backup); !done) {
        if (!backup.empty()) std::remove(backup.c_str());
        return done;
    }
    if (keptAs) *keptAs = backup;
    return {};
}

std::optional<std::string> RestoreDamagedSave(const std::string& dataDir, const std::string& assetsDir) {
    struct Damaged {
        std::string name, why;
    };
    std::vector<Damaged> damaged;
    const std::string settings = dataDir + "/" + savedoc::kSettingsFile;
    if (std::string why = SettingsDamage(settings); !why.empty()) damaged.push_back({savedoc::kSettingsFile, why});
    if (std::string why = FileDamage(dataDir + "/" + savedoc::kCoinFile,
                                     [](const std::vector<uint8_t>& b) { return DecodeSaveObjectCoin(b); });
        !why.empty())
        damaged.push_back({savedoc::kCoinFile, why});
    if (std::string why = FileDamage(dataDir + "/" + savedoc::kRosterFile,
                                     [](const std::vector<uint8_t>& b) { return DecodeSaveObject(b); });
        !why.empty())
        damaged.push_back({savedoc::kRosterFile, why});
    if (damaged.empty()) return std::nullopt;

    Result<savedoc::Rules> rules = savedoc::RulesFromAssets(assetsDir);
    if (!rules) return std::nullopt;
    std::optional<backups::Good> good = backups::NewestGood(dataDir, *rules);
    if (!good) return std::nullopt;  // the game keeps the damaged file aside and starts that part afresh

    std::string names;
    for (const Damaged& d : damaged) {
        names += (names.empty() ? "" : ", ") + d.name;
        const std::string path = dataDir + "/" + d.name;
        auto aside = MoveAside(path, d.why);
        if (!aside) {
            Log::Error("The damaged " + path + " cannot be moved aside; the backup is not restored");
            return std::nullopt;
        }
        if (d.name == savedoc::kSettingsFile) {
            std::error_code ec;
            for (const char* ext : {"-wal", "-shm"}) fs::rename(path + ext, *aside + ext, ec);
        }
        Log::Error("The save file " + path + " is damaged (" + d.why + "); kept as " + *aside);
    }
    if (Status done = ReplaceSave(dataDir, good->content, false, nullptr); !done) {
        Log::Error("The backup " + good->entry.path + " could not be restored: " + done.error().message);
        return std::nullopt;
    }
    std::string when = good->entry.when.ToIso8601();
    if (when.size() > 10) when[10] = ' ';
    Log::Info("Restored the save from the backup " + good->entry.path);
    return "The save was damaged (" + names + "); restored the backup of " + when + ".";
}
