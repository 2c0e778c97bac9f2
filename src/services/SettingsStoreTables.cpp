// Whole tables of the settings file replaced together with the store's own changes: an
// imported or restored save writes the device choices and the other tables beside the
// game state in the same transaction.
#include <sqlite3.h>

#include <filesystem>

#include "services/SettingsStore.h"

namespace {
constexpr std::uintmax_t kLogBytesLeft = 128 * 1024;

// Table names come from the save formats' own checks; this one keeps SQL out of them anyway.
bool PlainTableName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}
}  // namespace

void SettingsStore::StageTable(const std::string& table, std::map<std::string, Value> rows) {
    stagedTables_[table] = std::move(rows);
    dirty_ = true;
}

void SettingsStore::DiscardPending() {
    stagedTables_.clear();
    pending_.clear();
    pendingDeleteAll_ = false;
    dirty_ = false;
}

Status SettingsStore::WriteStagedTables() {
    for (const auto& [name, rows] : stagedTables_) {
        const std::string table = name;
        if (!PlainTableName(table) || table == table_)
            return MakeError("the settings table \"" + table + "\" cannot be replaced this way");
        const std::string create =
            "CREATE TABLE IF NOT EXISTS " + table + "(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);";
        const std::string clear = "DELETE FROM " + table + ";";
        const std::string insert = "INSERT INTO " + table + "(key, type, value) VALUES(?, ?, ?);";
        auto failed = [&](const char* doing) {
            return MakeError(std::string("the settings file could not be written while ") + doing + " the table " +
                                 table + " (" + sqlite3_errmsg(db_) + ")",
                             ErrorKind::Io);
        };
        // A file of this version has its own tables already.
        const bool exists = schemaCurrent_ && (table == "device" || table == "statistics");
        if (!exists && sqlite3_exec(db_, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return failed("creating");
        if (sqlite3_exec(db_, clear.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return failed("clearing");
        sqlite3_stmt* put = nullptr;
        if (sqlite3_prepare_v2(db_, insert.c_str(), -1, &put, nullptr) != SQLITE_OK) return failed("filling");
        for (const auto& [key, value] : rows) {
            sqlite3_reset(put);
            sqlite3_bind_text(put, 1, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
            if (auto* s = std::get_if<std::string>(&value)) {
                sqlite3_bind_text(put, 2, "string", -1, SQLITE_STATIC);
                sqlite3_bind_text(put, 3, s->c_str(), int(s->size()), SQLITE_TRANSIENT);
            } else if (auto* i = std::get_if<int32_t>(&value)) {
                sqlite3_bind_text(put, 2, "int", -1, SQLITE_STATIC);
                sqlite3_bind_int(put, 3, *i);
            } else {
                sqlite3_bind_text(put, 2, "float", -1, SQLITE_STATIC);
                sqlite3_bind_double(put, 3, double(std::get<float>(value)));
            }
            if (sqlite3_step(put) != SQLITE_DONE) {
                sqlite3_finalize(put);
                return failed("filling");
            }
        }
        sqlite3_finalize(put);
    }
    return {};
}

Status SettingsStore::ReadThrough(const std::function<Status(sqlite3*)>& read) {
    if (!db_) return MakeError("the settings file is not open");
    if (sqlite3_exec(db_, "BEGIN;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return MakeError(std::string("cannot read the settings file: ") + sqlite3_errmsg(db_));
    Status done = read(db_);
    (void)sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, nullptr);
    return done;
}

void SettingsStore::LeaveLogAtClose() {
    if (db_ && sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) == SQLITE_OK) leaveLog_ = true;
}

void SettingsStore::CopyLongLog() {
    // Every opening reads the whole log to index it, so one grown past a few imports is
    // copied into the database at this close after all (which removes it).
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(path_ + "-wal", ec);
    if (!ec && bytes <= kLogBytesLeft) return;
    (void)sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
}
