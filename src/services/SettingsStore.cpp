#include "services/SettingsStore.h"

#include <sqlite3.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <string_view>

#include "services/AtomicFile.h"
#include "services/Log.h"

namespace {
bool Exec(sqlite3* db, const char* sql, bool quiet = false) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        if (!quiet) Log::Error(std::string("Settings store: ") + (err ? err : "unknown error") + " in: " + sql);
        sqlite3_free(err);
        return false;
    }
    return true;
}
}  // namespace

namespace {
std::string LocalStamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return buf;
}

// The failures that mean "readable, perhaps, but not writable now".
bool CannotWrite(int code) {
    switch (code & 0xff) {
        case SQLITE_READONLY:
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
            return true;
        default:
            return false;
    }
}

const char* StorageClass(int type) {
    switch (type) {
        case SQLITE_INTEGER:
            return "an integer";
        case SQLITE_FLOAT:
            return "a real number";
        case SQLITE_TEXT:
            return "text";
        case SQLITE_BLOB:
            return "bytes";
        default:
            return "nothing";
    }
}
}  // namespace

std::string SqliteFileUri(const std::string& path) {
    std::string out = "file:";
    for (unsigned char c : path) {
        if (c == '?' || c == '#' || c == '%' || c < 0x20) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out.push_back(char(c));
        }
    }
    return out;
}

SettingsStore::SettingsStore(std::string table) : table_(std::move(table)) {}

SettingsStore::~SettingsStore() {
    if (db_) {
        if (dirty_) Commit();
        if (leaveLog_) CopyLongLog();
        sqlite3_close(db_);
    }
}

namespace {
// The tables of the settings file, as this version makes them. A file whose user_version
// is kSchemaVersion was made (or completed) by this version: every one of them is there,
// of these columns, and the file is in WAL mode, so an opening checks and creates nothing.
constexpr int kSchemaVersion = 0x54560001;  // "TV", 1
struct TableShape {
    const char* name;
    const char* columns;  // the columns it must have
    const char* create;
};
constexpr TableShape kTables[] = {
    {"prefs", "key,type,value", "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);"},
    {"device", "key,type,value", "CREATE TABLE IF NOT EXISTS device(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);"},
    {"statistics", "key,type,value",
     "CREATE TABLE IF NOT EXISTS statistics(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);"},
    {"replaced_values", "key,reason,replaced_at,type,value",
     "CREATE TABLE IF NOT EXISTS replaced_values(key TEXT NOT NULL, type TEXT, value, reason TEXT, "
     "replaced_at TEXT NOT NULL);"},
    {"save_generation", "file,number,removed",
     "CREATE TABLE IF NOT EXISTS save_generation(number INTEGER NOT NULL, file TEXT NOT NULL, removed INTEGER NOT "
     "NULL, PRIMARY KEY(number, file));"},
};
// The shape every key/type/value store has, and the table of replaced values that every
// store writes beside its own; checked when the build compiles, so a reordered list fails.
constexpr size_t kKeyTypeValue = 0;
constexpr size_t kReplacedValues = 3;
static_assert(std::string_view(kTables[kKeyTypeValue].name) == "prefs");
static_assert(std::string_view(kTables[kReplacedValues].name) == "replaced_values");
bool KnownTable(const std::string& name) {
    for (const TableShape& t : kTables)
        if (name == t.name) return true;
    return false;
}
}  // namespace

bool SettingsStore::KnowsSchema() const { return KnownTable(table_); }

bool SettingsStore::SchemaCurrent() {
    if (!KnowsSchema()) return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version;", -1, &st, nullptr) != SQLITE_OK) return false;
    const bool current = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == kSchemaVersion;
    sqlite3_finalize(st);
    return schemaCurrent_ = current;
}

bool SettingsStore::CreateSchema(bool quiet) {
    // What this store needs: a full disk or a read-only file leaves tables that exist as
    // they are, so these succeed wherever the store can be used at all.
    const std::string own =
        "CREATE TABLE IF NOT EXISTS " + table_ + "(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);";
    if (!Exec(db_, "PRAGMA journal_mode=WAL;", quiet) || !Exec(db_, own.c_str(), quiet) ||
        !Exec(db_, kTables[kReplacedValues].create, quiet))
        return false;
    if (!KnowsSchema()) return true;
    // The other tables and the version that says all are there, in one transaction; where
    // that cannot be written now, the next opening checks again.
    std::string all = "BEGIN IMMEDIATE;";
    for (const TableShape& t : kTables) all += t.create;
    all += "PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";COMMIT;";
    if (Exec(db_, all.c_str(), /*quiet=*/true)) {
        schemaCurrent_ = true;
    } else if (!sqlite3_get_autocommit(db_)) {
        Exec(db_, "ROLLBACK;", true);
    }
    return true;
}

// The tables hold the columns this version reads (a file of the same name from another
// program may have a prefs table of its own); more columns do no harm.
bool SettingsStore::SchemaFits() {
    std::map<std::string, std::set<std::string>> found;  // each existing table's columns
    sqlite3_stmt* st = nullptr;
    const char* sql = "SELECT m.name, c.name FROM sqlite_master m, pragma_table_info(m.name) c WHERE m.type = 'table';";
    // A file that cannot be read now says why at the next step (creating the tables).
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) return true;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        const unsigned char* c = sqlite3_column_text(st, 1);
        if (t && c) found[reinterpret_cast<const char*>(t)].insert(reinterpret_cast<const char*>(c));
    }
    sqlite3_finalize(st);
    auto fits = [&](const std::string& name, const std::string& columns) {
        auto it = found.find(name);
        if (it == found.end()) return true;
        for (size_t from = 0; from <= columns.size();) {
            const size_t comma = std::min(columns.find(',', from), columns.size());
            if (!it->second.count(columns.substr(from, comma - from))) return false;
            from = comma + 1;
        }
        return true;
    };
    // A store of another table checks its own and the replaced values only.
    if (!KnowsSchema())
        return fits(table_, kTables[kKeyTypeValue].columns) &&
               fits(kTables[kReplacedValues].name, kTables[kReplacedValues].columns);
    for (const TableShape& t : kTables)
        if (!fits(t.name, t.columns)) return false;
    return true;
}

bool SettingsStore::MoveDamagedAside(const std::string& path, const std::string& why) {
    values_.clear();
    damaged_.clear();
    // Kept under a name of its own: two damaged stores in the same second both stay.
    if (std::optional<std::string> movedTo = MoveAside(path, why)) {
        const std::string& aside = *movedTo;
        std::error_code ec;
        for (const char* ext : {"-wal", "-shm"}) std::filesystem::rename(path + ext, aside + ext, ec);
        Log::Error("Settings store " + path + " could not be read (" + why + "); moved it aside to " + aside +
                   " and started a fresh store");
        return true;
    }
    Log::Error("Settings store " + path + " could not be read (" + why +
               ") nor moved aside; playing from the defaults without saving");
    SetProblem("the settings file is damaged and cannot be moved aside");
    return false;
}

std::pair<std::string, int> SettingsStore::OpenFailure(bool fits) const {
    if (!fits) return {"the prefs table has other columns", SQLITE_CORRUPT};
    if (!db_) return {"cannot open", SQLITE_CANTOPEN};
    const int code = sqlite3_extended_errcode(db_);
    // "no such column" and the like: a table of the same name from elsewhere.
    return {sqlite3_errmsg(db_), (code & 0xff) == SQLITE_ERROR ? SQLITE_CORRUPT : code};
}

bool SettingsStore::Open(const std::string& path) {
    path_ = path;
    for (int attempt = 0; attempt < 2; ++attempt) {
        schemaCurrent_ = false;
        const bool existed = std::filesystem::exists(path);
        bool opened =
            sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
        // Another process holding the file a moment is not damage: wait for it.
        if (opened) sqlite3_busy_timeout(db_, 3000);
        bool fits = true;
        // The tables are checked before anything is added: a file that is not ours stays as it was.
        if (opened && (SchemaCurrent() || ((fits = SchemaFits()) && CreateSchema())) && LoadAll()) {
            canResume_ = true;
            FlushReplaced();
            return true;
        }
        const auto [why, code] = OpenFailure(fits);
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
        const bool damaged = (code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT;
        if (attempt == 0 && damaged && std::filesystem::exists(path)) {
            if (MoveDamagedAside(path, why)) continue;
            return false;
        }
        if (CannotWrite(code) && existed) return OpenReadOnly(why);
        Log::Error("Settings store " + path + " could not be opened (" + why +
                   "); playing from the defaults without saving");
        // Nothing was on disk: once the folder can be written, saving can start over.
        canResume_ = !existed;
        SetProblem(why);
        return false;
    }
    return false;
}

// The store cannot be written now: read what it holds, so play goes on with the player's
// progress, and save again once it can.
bool SettingsStore::OpenReadOnly(const std::string& why) {
    // A read-only folder cannot take the WAL's index file: read the file as it stands.
    for (const char* suffix : {"?mode=ro", "?immutable=1"}) {
        const std::string uri = SqliteFileUri(path_) + suffix;
        if (sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
            (SchemaCurrent() || SchemaFits()) && LoadAll()) {
            Log::Error("Settings store " + path_ + " can be read but not written (" + why +
                       "); play goes on and progress is saved again once the file can be written");
            canResume_ = true;
            SetProblem(why);
            return true;
        }
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
    }
    Log::Error("Settings store " + path_ + " could not be read (" + why +
               "); playing from the defaults without saving");
    values_.clear();
    damaged_.clear();
    canResume_ = false;
    SetProblem(why);
    return false;
}

void SettingsStore::SetProblem(const std::string& problem) {
    const bool was = Saving();
    problem_ = problem;
    if (was != Saving() && savingListener_) savingListener_(Saving());
}

// A commit while the store cannot be written: try the file again now and then.
bool SettingsStore::TryResumeSaving() {
    if (!canResume_) return false;
    const auto now = std::chrono::steady_clock::now();
    if (lastRetry_ != std::chrono::steady_clock::time_point{} && now - lastRetry_ < retryEvery_) return false;
    lastRetry_ = now;
    sqlite3* db = nullptr;
    const bool opened =
        sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    sqlite3* readOnly = db_;
    db_ = db;
    // A try that fails says nothing: the store said why it cannot save when it began to.
    if (opened && SchemaFits() && CreateSchema(/*quiet=*/true)) {
        if (readOnly) sqlite3_close(readOnly);
        sqlite3_busy_timeout(db_, 3000);
        Log::Info("Settings store " + path_ + " can be written again; saving resumes");
        SetProblem("");
        FlushReplaced();
        return true;
    }
    if (db) sqlite3_close(db);
    db_ = readOnly;
    return false;
}

void SettingsStore::LoadRow(sqlite3_stmt* st) {
    const unsigned char* k = sqlite3_column_text(st, 0);
    const unsigned char* ty = sqlite3_column_text(st, 1);
    if (!k) {
        Log::Warning("Settings store: skipped a row without a key");
        return;
    }
    std::string key = reinterpret_cast<const char*>(k);
    std::string type = ty ? reinterpret_cast<const char*>(ty) : "string";
    const int stored = sqlite3_column_type(st, 2);
    auto damaged = [&](const std::string& why) {
        const unsigned char* t = sqlite3_column_text(st, 2);
        Damaged d{type, t ? reinterpret_cast<const char*>(t) : "", why,
                  std::shared_ptr<sqlite3_value>(sqlite3_value_dup(sqlite3_column_value(st, 2)), sqlite3_value_free)};
        damaged_[key] = std::move(d);
    };
    if (type == "int") {
        const sqlite3_int64 v = sqlite3_column_int64(st, 2);
        if (stored != SQLITE_INTEGER)
            damaged(std::string("a whole number stored as ") + StorageClass(stored));
        else if (v < INT32_MIN || v > INT32_MAX)
            damaged("a whole number beyond 32 bits");
        else
            values_[key] = int32_t(v);
    } else if (type == "float") {
        const double v = sqlite3_column_double(st, 2);
        if (stored != SQLITE_FLOAT && stored != SQLITE_INTEGER)
            damaged(std::string("a number stored as ") + StorageClass(stored));
        else if (!std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<float>::max()))
            damaged("a number beyond single precision");
        else
            values_[key] = float(v);
    } else {
        const unsigned char* t = sqlite3_column_text(st, 2);
        values_[key] = std::string(t ? reinterpret_cast<const char*>(t) : "");
    }
}

bool SettingsStore::LoadAll() {
    sqlite3_stmt* st = nullptr;
    bool hasPrefs = schemaCurrent_;  // a file of this version holds every table
    int rc = SQLITE_DONE;
    if (!hasPrefs) {
        const std::string exists = "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '" + table_ + "';";
        if (sqlite3_prepare_v2(db_, exists.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
        rc = sqlite3_step(st);
        hasPrefs = rc == SQLITE_ROW;
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return false;
    }
    values_.clear();
    damaged_.clear();
    if (!hasPrefs) return true;  // a read-only file that never held settings
    const std::string select = "SELECT key, type, value FROM " + table_ + ";";
    if (sqlite3_prepare_v2(db_, select.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) LoadRow(st);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

void SettingsStore::KeepReplaced(const std::string& key, const std::string& why) const {
    ReplacedRow row{key, "", "", why, LocalStamp()};
    std::shared_ptr<sqlite3_value> raw;
    if (auto d = damaged_.find(key); d != damaged_.end()) {
        row.type = d->second.type;
        row.value = d->second.text;
        raw = d->second.raw;
    } else if (auto v = values_.find(key); v != values_.end()) {
        if (auto* s = std::get_if<std::string>(&v->second)) {
            row.type = "string";
            row.value = *s;
        } else if (auto* i = std::get_if<int32_t>(&v->second)) {
            row.type = "int";
            row.value = std::to_string(*i);
        } else {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.9g", double(std::get<float>(v->second)));
            row.type = "float";
            row.value = buf;
        }
    } else {
        return;
    }
    if (!replacedSeen_.insert(row.key + '\0' + row.type + '\0' + row.value).second) return;
    std::string shown = row.value.size() > 80
                            ? row.value.substr(0, 80) + "... (" + std::to_string(row.value.size()) + " characters)"
                            : row.value;
    Log::Warning("Setting \"" + key + "\" holds \"" + shown + "\" (" + why +
                 "); the game uses its default, and the stored row is kept in replaced_values");
    if (db_ && Saving() && WriteReplaced(row, raw.get())) return;
    replacedWaiting_.emplace_back(std::move(row), std::move(raw));
}

bool SettingsStore::WriteReplaced(const ReplacedRow& row, sqlite3_value* raw) const {
    sqlite3_stmt* st = nullptr;
    // The same row kept by an earlier run is not kept twice.
    const char* sql =
        "INSERT INTO replaced_values(key, type, value, reason, replaced_at) SELECT ?1, ?2, ?3, ?4, ?5 "
        "WHERE NOT EXISTS (SELECT 1 FROM replaced_values WHERE key = ?1 AND type IS ?2 AND value IS ?3);";
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) return false;
    sqlite3_bind_text(st, 1, row.key.c_str(), int(row.key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, row.type.c_str(), int(row.type.size()), SQLITE_TRANSIENT);
    if (raw)
        sqlite3_bind_value(st, 3, raw);
    else
        sqlite3_bind_text(st, 3, row.value.c_str(), int(row.value.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, row.reason.c_str(), int(row.reason.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 5, row.replacedAt.c_str(), int(row.replacedAt.size()), SQLITE_TRANSIENT);
    const bool ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    if (ok) replacedWritten_.push_back(row);
    return ok;
}

void SettingsStore::FlushReplaced() const {
    if (!db_ || !Saving()) return;
    auto waiting = std::move(replacedWaiting_);
    replacedWaiting_.clear();
    for (auto& [row, raw] : waiting)
        if (!WriteReplaced(row, raw.get())) replacedWaiting_.emplace_back(row, raw);
}

std::vector<SettingsStore::ReplacedRow> SettingsStore::ReplacedRows() const {
    std::vector<ReplacedRow> rows = replacedWritten_;
    for (auto& w : replacedWaiting_) rows.push_back(w.first);
    return rows;
}

bool SettingsStore::HasKey(const std::string& key) const { return values_.count(key) > 0 || damaged_.count(key) > 0; }

void SettingsStore::DeleteKey(const std::string& key) {
    values_.erase(key);
    damaged_.erase(key);
    pending_[key] = std::nullopt;
    dirty_ = true;
}

void SettingsStore::DeleteAll() {
    values_.clear();
    damaged_.clear();
    pending_.clear();
    pendingDeleteAll_ = true;
    dirty_ = true;
}

namespace {
std::string WrongType(const char* wanted) { return std::string("not stored as ") + wanted; }
}  // namespace

std::string SettingsStore::GetString(const std::string& key, const std::string& def) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        if (auto d = damaged_.find(key); d != damaged_.end()) KeepReplaced(key, d->second.why);
        return def;
    }
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    KeepReplaced(key, WrongType("text"));
    return def;
}

int32_t SettingsStore::GetInt(const std::string& key, int32_t def) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        if (auto d = damaged_.find(key); d != damaged_.end()) KeepReplaced(key, d->second.why);
        return def;
    }
    if (auto* v = std::get_if<int32_t>(&it->second)) return *v;
    KeepReplaced(key, WrongType("a whole number"));
    return def;
}

float SettingsStore::GetFloat(const std::string& key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        if (auto d = damaged_.find(key); d != damaged_.end()) KeepReplaced(key, d->second.why);
        return def;
    }
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    KeepReplaced(key, WrongType("a number"));
    return def;
}

// A value the store already holds (on disk, or on its way there with the next commit) is
// not written again: saving the whole state when little of it changed writes only that.
void SettingsStore::Set(const std::string& key, Value v) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == v) return;  // a damaged row is never in values_
    damaged_.erase(key);
    pending_[key] = v;
    if (it != values_.end())
        it->second = std::move(v);
    else
        values_.emplace(key, std::move(v));
    dirty_ = true;
}
void SettingsStore::SetString(const std::string& key, const std::string& v) { Set(key, Value(v)); }
void SettingsStore::SetInt(const std::string& key, int32_t v) { Set(key, Value(v)); }
void SettingsStore::SetFloat(const std::string& key, float v) { Set(key, Value(v)); }

bool SettingsStore::Commit() {
    if (commitHook_ && !inHook_) {
        inHook_ = true;
        const bool ok = commitHook_();
        inHook_ = false;
        return ok;
    }
    if (!dirty_ && !generationFinished_) return true;
    Status done = CommitTransaction(nullptr);
    if (done) {
        notice_.Succeeded();
        return true;
    }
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
    const ErrorKind kind =
        (code & 0xff) == SQLITE_FULL || (code & 0xff) == SQLITE_IOERR ? ErrorKind::Io : ErrorKind::Failed;
    return MakeError("the settings file could not be written while " + doing + " (" + sqlite3_errmsg(db) + ")", kind);
}

/// Writes the pending changes with the two prepared statements (insert or replace, delete);
/// an SQLite result code, SQLITE_OK when every row went in.
int WritePendingRows(sqlite3_stmt* put, sqlite3_stmt* del,
                     const std::map<std::string, std::optional<SettingsStore::Value>>& pending) {
    int rc = SQLITE_OK;
    for (const auto& [key, value] : pending) {
        if (rc != SQLITE_OK) break;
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
        rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    return rc;
}
}  // namespace

Status SettingsStore::CommitTransaction(const Generation* gen, const std::function<Status()>& staged) {
    // A store that cannot be written keeps its changes (and the save files staged with
    // them) until it can.
    if (!Saving() && !TryResumeSaving())
        return MakeError("the settings file cannot be written (" + problem_ + ")", ErrorKind::Io);
    if (!db_) {  // memory-only store
        Status s = staged ? staged() : Status{};
        if (s) ClearPending();
        return s;
    }
    // Never wait for another program's lock inside a frame: the next try comes soon.
    sqlite3_busy_timeout(db_, 0);
    // A committed transaction must be on disk before the save files it names are
    // renamed into place.
    if (!synchronousSet_) synchronousSet_ = Run(db_, "PRAGMA synchronous=FULL;") == SQLITE_OK;
    if (int rc = Run(db_, "BEGIN IMMEDIATE;"); rc != SQLITE_OK) return SqlError(db_, rc, "starting a transaction");
    auto rollback = [&](Error e) -> Status {
        // A failed COMMIT (full disk) may have ended the transaction already.
        if (!sqlite3_get_autocommit(db_)) Run(db_, "ROLLBACK;");
        return e;
    };
    if (staged)
        if (Status s = staged(); !s) return rollback(s.error());
    int rc = SQLITE_OK;
    const std::string clear = "DELETE FROM " + table_ + ";";
    const std::string insert = "INSERT OR REPLACE INTO " + table_ + "(key, type, value) VALUES(?, ?, ?);";
    const std::string remove = "DELETE FROM " + table_ + " WHERE key = ?;";
    if (pendingDeleteAll_ && (rc = Run(db_, clear.c_str())) != SQLITE_OK)
        return rollback(SqlError(db_, rc, "deleting every setting"));
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* del = nullptr;
    rc = sqlite3_prepare_v2(db_, insert.c_str(), -1, &put, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db_, remove.c_str(), -1, &del, nullptr);
    if (rc == SQLITE_OK) rc = WritePendingRows(put, del, pending_);
    sqlite3_finalize(put);
    sqlite3_finalize(del);
    if (rc != SQLITE_OK) return rollback(SqlError(db_, rc, "writing the settings"));
    if (Status s = WriteStagedTables(); !s) return rollback(s.error());
    if (gen || generationFinished_)
        if (Status s = WriteGeneration(gen); !s) return rollback(s.error());
    if ((rc = Run(db_, "COMMIT;")) != SQLITE_OK) return rollback(SqlError(db_, rc, "committing"));
    ClearPending();
    return {};
}

void SettingsStore::ClearPending() {
    stagedTables_.clear();
    pending_.clear();
    pendingDeleteAll_ = false;
    dirty_ = false;
    generationFinished_ = false;
}
