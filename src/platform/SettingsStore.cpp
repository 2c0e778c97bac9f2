/*
 * Keeps settings in memory and mirrors them to an SQLite table. Open loads the table into values_,
 * which answers the reads; setters and deletions change values_ at once and queue the same change
 * in pending_. Commit writes the queue in one transaction and clears it only on success, so a
 * failed save is retried in full by the next call. If the database cannot be opened, the store
 * goes on in memory alone.
 */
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

// Logs each failure, which suits opening the store; saving uses Run instead, which stays quiet.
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

SettingsStore::SettingsStore() = default;

SettingsStore::~SettingsStore() {
    if (db_) {
        // Last chance for queued changes: they exist only in memory until a commit.
        if (dirty_) Commit();
        sqlite3_close(db_);
    }
}

// These are the first statements to touch the file, so one that is not a database is noticed here.
bool SettingsStore::CreateSchema() {
    return Exec(db_, "PRAGMA journal_mode=WAL;") &&
           Exec(db_, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);");
}

bool SettingsStore::Open(const std::string& path) {
    path_ = path;
    // The second round runs only after a damaged file was moved aside, and a failure there falls
    // back to memory.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool opened =
            sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
        // Another process holding the file a moment is not damage: wait for it.
        if (opened) sqlite3_busy_timeout(db_, 3000);
        if (opened && CreateSchema() && LoadAll()) return true;
        // Message and code must be read before the handle is closed. SQLite usually provides a
        // handle even when opening fails, so it still needs closing.
        std::string why = db_ ? sqlite3_errmsg(db_) : "cannot open";
        int code = db_ ? sqlite3_errcode(db_) : SQLITE_CANTOPEN;
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
        // Only these codes justify replacing the file; a lock or a permission problem leaves it in
        // place.
        const bool damaged = code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
        if (attempt == 0 && damaged && std::filesystem::exists(path)) {
            std::string aside = path + ".damaged-" + UtcStamp();
            std::error_code ec;
            std::filesystem::rename(path, aside, ec);
            // The write-ahead log belongs to the old database: it may hold changes that are not
            // yet in the main file, and the fresh store must not find it.
            for (const char* ext : {"-wal", "-shm"}) std::filesystem::rename(path + ext, aside + ext, ec);
            Log::Error("Settings store " + path + " could not be read (" + why + "); moved it aside to " + aside +
                       " and started a fresh store");
            // Drops rows read before the damage was met.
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
    if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs;", -1, &st, nullptr) != SQLITE_OK) return false;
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
        // A missing or unknown type is read as text.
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
    // Finalized on failure too, because sqlite3_close refuses a connection that still has open
    // statements.
    sqlite3_finalize(st);
    // Any other code means the read broke off, and Open then treats the load as failed.
    return rc == SQLITE_DONE;
}

bool SettingsStore::HasKey(const std::string& key) const { return values_.count(key) > 0; }

void SettingsStore::DeleteKey(const std::string& key) {
    values_.erase(key);
    // An empty optional marks a deletion, so the commit removes the row instead of writing one.
    pending_[key] = std::nullopt;
    dirty_ = true;
}

void SettingsStore::DeleteAll() {
    values_.clear();
    // Earlier queued changes are pointless once everything is wiped; those made later are queued
    // again and survive.
    pending_.clear();
    pendingDeleteAll_ = true;
    dirty_ = true;
}

namespace {
void WrongType(const std::string& key, const char* wanted) {
    Log::Warning("Setting \"" + key + "\" is not stored as " + wanted + "; using the default");
}
}  // namespace

// Types are not converted: a value stored with SetInt and read here gives the default and a
// warning. A missing key gives the default silently.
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
    // Replaces any change already queued for this key, so only the last value is written.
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

// With a hook set, the outer call hands the whole save to it. A Commit made from inside the hook
// finds inHook_ set and goes on to the transaction itself, which prevents endless recursion.
bool SettingsStore::Commit() {
    if (commitHook_ && !inHook_) {
        inHook_ = true;
        const bool ok = commitHook_();
        inHook_ = false;
        return ok;
    }
    // A finished generation still needs a transaction, even when no setting changed.
    if (!dirty_ && !generationFinished_) return true;
    Status done = CommitTransaction(nullptr);
    if (done) {
        notice_.Succeeded();
        return true;
    }
    // The queue and dirty_ are left as they were, so the next call tries again.
    notice_.Failed(done.error().message);
    return false;
}

namespace {
// Runs one statement without logging: a failing save is reported once by the caller,
// not once per statement and frame.
int Run(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

Error SqlError(sqlite3* db, int code, const std::string& doing) {
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return MakeError("the settings file is locked by another program", ErrorKind::Busy);
    // The low byte of an extended result code is the primary one: SQLITE_IOERR_WRITE is 778, and
    // 778 & 0xff is 10, SQLITE_IOERR.
    const ErrorKind kind =
        (code & 0xff) == SQLITE_FULL || (code & 0xff) == SQLITE_IOERR ? ErrorKind::Io : ErrorKind::Failed;
    return MakeError("the settings file could not be written while " + doing + " (" + sqlite3_errmsg(db) + ")", kind);
}
}  // namespace

// Runs staged, the queued settings and the generation record as one unit: an error in any of them
// rolls back the database and keeps the queue.
Status SettingsStore::CommitTransaction(const Generation* gen, const std::function<Status()>& staged) {
    if (!db_) {  // memory-only store
        if (staged)
            if (Status s = staged(); !s) return s;
        pending_.clear();
        pendingDeleteAll_ = false;
        dirty_ = false;
        generationFinished_ = false;
        return {};
    }
    // Never wait for another program's lock inside a frame: the next try comes soon.
    sqlite3_busy_timeout(db_, 0);
    // A committed transaction must be on disk before the save files it names are
    // renamed into place.
    if (!synchronousSet_) synchronousSet_ = Run(db_, "PRAGMA synchronous=FULL;") == SQLITE_OK;
    // IMMEDIATE takes the write lock at once, so a locked file is reported before staged has run.
    if (int rc = Run(db_, "BEGIN IMMEDIATE;"); rc != SQLITE_OK) return SqlError(db_, rc, "starting a transaction");
    auto rollback = [&](Error e) -> Status {
        // A failed COMMIT (full disk) may have ended the transaction already.
        if (!sqlite3_get_autocommit(db_)) Run(db_, "ROLLBACK;");
        return e;
    };
    if (staged)
        if (Status s = staged(); !s) return rollback(s.error());
    int rc = SQLITE_OK;
    // The wipe comes before the queue, which holds only changes made after DeleteAll. DeleteAll
    // followed by SetInt("a", 1) leaves just "a".
    if (pendingDeleteAll_ && (rc = Run(db_, "DELETE FROM prefs;")) != SQLITE_OK)
        return rollback(SqlError(db_, rc, "deleting every setting"));
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* del = nullptr;
    rc = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?, ?, ?);", -1, &put, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?;", -1, &del, nullptr);
    for (auto& [key, value] : pending_) {
        if (rc != SQLITE_OK) break;
        sqlite3_stmt* st = value ? put : del;
        // Both statements are reused for many keys, and a stepped statement must be reset before
        // it takes new values.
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
        rc = sqlite3_step(st);
        // A finished write reports SQLITE_DONE; mapping it to SQLITE_OK lets the loop's check stop
        // only on real errors.
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    // Finalizing a null statement does nothing, so this also covers a failed prepare.
    sqlite3_finalize(put);
    sqlite3_finalize(del);
    if (rc != SQLITE_OK) return rollback(SqlError(db_, rc, "writing the settings"));
    // Inside the same transaction, so the settings and the generation record reach the disk
    // together or not at all.
    if (gen || generationFinished_)
        if (Status s = WriteGeneration(gen); !s) return rollback(s.error());
    if ((rc = Run(db_, "COMMIT;")) != SQLITE_OK) return rollback(SqlError(db_, rc, "committing"));
    // Reached only after a successful COMMIT; clearing sooner would lose changes when the save
    // fails.
    pending_.clear();
    pendingDeleteAll_ = false;
    dirty_ = false;
    generationFinished_ = false;
    return {};
}
