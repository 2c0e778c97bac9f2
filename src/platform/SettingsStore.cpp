#include "platform/SettingsStore.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "platform/Log.h"

namespace {
std::string UtcStamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

bool Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        Log::Error(std::string("Settings store: ") + (err ? err : "unknown error") + " in: " + sql);
        sqlite3_free(err);
        return false;
    }
    return true;
}
}  // namespace

SettingsStore::SettingsStore(std::string table) : table_(std::move(table)) {}

SettingsStore::~SettingsStore() {
    if (db_) {
        if (dirty_) Commit();
        sqlite3_close(db_);
    }
}

bool SettingsStore::CreateSchema() {
    const std::string create =
        "CREATE TABLE IF NOT EXISTS " + table_ + "(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);";
    return Exec(db_, "PRAGMA journal_mode=WAL;") && Exec(db_, create.c_str());
}

bool SettingsStore::Open(const std::string& path) {
    path_ = path;
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool opened =
            sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
        // Another process holding the file a moment is not damage: wait for it.
        if (opened) sqlite3_busy_timeout(db_, 3000);
        if (opened && CreateSchema() && LoadAll()) return true;
        std::string why = db_ ? sqlite3_errmsg(db_) : "cannot open";
        int code = db_ ? sqlite3_errcode(db_) : SQLITE_CANTOPEN;
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
        const bool damaged = code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
        if (attempt == 0 && damaged && std::filesystem::exists(path)) {
            std::string aside = path + ".damaged-" + UtcStamp();
            std::error_code ec;
            std::filesystem::rename(path, aside, ec);
            for (const char* ext : {"-wal", "-shm"}) std::filesystem::rename(path + ext, aside + ext, ec);
            Log::Error("Settings store " + path + " could not be read (" + why + "); moved it aside to " + aside +
                       " and started a fresh store");
            values_.clear();
            continue;
        }
        Log::Error("Settings store " + path + " could not be opened (" + why + "); settings are kept in memory only");
        return false;
    }
    return false;
}

bool SettingsStore::LoadAll() {
    sqlite3_stmt* st = nullptr;
    const std::string select = "SELECT key, type, value FROM " + table_ + ";";
    if (sqlite3_prepare_v2(db_, select.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
    values_.clear();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(st, 0);
        const unsigned char* ty = sqlite3_column_text(st, 1);
        if (!k) {
            Log::Warning("Settings store: skipped a row without a key");
            continue;
        }
        std::string key = reinterpret_cast<const char*>(k);
        std::string type = ty ? reinterpret_cast<const char*>(ty) : "string";
        if (type == "int")
            values_[key] = int32_t(sqlite3_column_int(st, 2));
        else if (type == "float")
            values_[key] = float(sqlite3_column_double(st, 2));
        else {
            const unsigned char* t = sqlite3_column_text(st, 2);
            values_[key] = std::string(t ? reinterpret_cast<const char*>(t) : "");
        }
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

bool SettingsStore::HasKey(const std::string& key) const { return values_.count(key) > 0; }

void SettingsStore::DeleteKey(const std::string& key) {
    values_.erase(key);
    pending_[key] = std::nullopt;
    dirty_ = true;
}

void SettingsStore::DeleteAll() {
    values_.clear();
    pending_.clear();
    pendingDeleteAll_ = true;
    dirty_ = true;
}

namespace {
void WrongType(const std::string& key, const char* wanted) {
    Log::Warning("Setting \"" + key + "\" is not stored as " + wanted + "; using the default");
}
}  // namespace

std::string SettingsStore::GetString(const std::string& key, const std::string& def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    WrongType(key, "text");
    return def;
}

int32_t SettingsStore::GetInt(const std::string& key, int32_t def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (auto* v = std::get_if<int32_t>(&it->second)) return *v;
    WrongType(key, "a whole number");
    return def;
}

float SettingsStore::GetFloat(const std::string& key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    WrongType(key, "a number");
    return def;
}

void SettingsStore::SetString(const std::string& key, const std::string& v) {
    values_[key] = v;
    pending_[key] = Value(v);
    dirty_ = true;
}
void SettingsStore::SetInt(const std::string& key, int32_t v) {
    values_[key] = v;
    pending_[key] = Value(v);
    dirty_ = true;
}
void SettingsStore::SetFloat(const std::string& key, float v) {
    values_[key] = v;
    pending_[key] = Value(v);
    dirty_ = true;
}

bool SettingsStore::Commit() {
    if (!dirty_) return true;
    if (!db_) {  // memory-only store
        pending_.clear();
        pendingDeleteAll_ = false;
        dirty_ = false;
        return true;
    }
    if (!Exec(db_, "BEGIN IMMEDIATE;")) return false;
    bool ok = true;
    const std::string clear = "DELETE FROM " + table_ + ";";
    const std::string insert = "INSERT OR REPLACE INTO " + table_ + "(key, type, value) VALUES(?, ?, ?);";
    const std::string remove = "DELETE FROM " + table_ + " WHERE key = ?;";
    if (pendingDeleteAll_) ok = Exec(db_, clear.c_str());
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* del = nullptr;
    ok = ok && sqlite3_prepare_v2(db_, insert.c_str(), -1, &put, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_prepare_v2(db_, remove.c_str(), -1, &del, nullptr) == SQLITE_OK;
    for (auto& [key, value] : pending_) {
        if (!ok) break;
        sqlite3_stmt* st = value ? put : del;
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
        if (value) {
            if (auto* s = std::get_if<std::string>(&*value)) {
                sqlite3_bind_text(st, 2, "string", -1, SQLITE_STATIC);
                sqlite3_bind_text(st, 3, s->c_str(), int(s->size()), SQLITE_TRANSIENT);
            } else if (auto* i = std::get_if<int32_t>(&*value)) {
                sqlite3_bind_text(st, 2, "int", -1, SQLITE_STATIC);
                sqlite3_bind_int(st, 3, *i);
            } else {
                sqlite3_bind_text(st, 2, "float", -1, SQLITE_STATIC);
                sqlite3_bind_double(st, 3, double(std::get<float>(*value)));
            }
        }
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    sqlite3_finalize(put);
    sqlite3_finalize(del);
    if (ok && Exec(db_, "COMMIT;")) {
        pending_.clear();
        pendingDeleteAll_ = false;
        dirty_ = false;
        return true;
    }
    Exec(db_, "ROLLBACK;");
    Log::Error(std::string("Settings store: commit failed: ") + sqlite3_errmsg(db_) +
               "; changes kept for the next try");
    return false;
}
