#include "SqliteCounterStore.h"

#include <sqlite3.h>

#include <array>

namespace tapvault {

namespace {

// Runs SQL that returns no rows we need; the reason on failure.
std::string Execute(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return {};
    std::string reason = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return reason;
}

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS daily_counts ("
    "  day TEXT NOT NULL,"
    "  event TEXT NOT NULL,"
    "  count INTEGER NOT NULL,"
    "  PRIMARY KEY (day, event)"
    ") WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS admin_sessions ("
    "  id TEXT PRIMARY KEY,"
    "  expires_at INTEGER NOT NULL"
    ") WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS admin_failures ("
    "  client TEXT PRIMARY KEY,"
    "  window_start INTEGER NOT NULL,"
    "  failures INTEGER NOT NULL"
    ") WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS admin_failures_by_window ON admin_failures (window_start)";

constexpr const char* kUpsert =
    "INSERT INTO daily_counts (day, event, count) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (day, event) DO UPDATE SET count = count + excluded.count";

// Pages the write-ahead log may hold before a commit copies them into the
// database file (SQLite's own default). The log restarts from its beginning
// after each copy, so after the first round every commit overwrites blocks the
// file already has, and the sync of an overwrite skips the file system's
// journal: on the benchmark machine 135 us against 223 us for a sync that grows the
// file. The copy itself syncs both files, but the table is a few pages, so it
// costs about two syncs per thousand commits.
constexpr int kCheckpointPages = 1000;

// Long enough to ride out a checkpoint or a backup tool's read lock, short
// enough that a client is told 503 rather than left hanging.
constexpr int kBusyTimeoutMs = 2000;

// A prepared statement that is finalized however the call ends.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        ok_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) == SQLITE_OK;
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return ok_; }
    sqlite3_stmt* get() const { return statement_; }
    void BindText(int index, const std::string& text) {
        sqlite3_bind_text(statement_, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void BindInt(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }
    int Step() { return sqlite3_step(statement_); }
    std::int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
    std::string Text(int column) const {
        const unsigned char* text = sqlite3_column_text(statement_, column);
        return text ? reinterpret_cast<const char*>(text) : "";
    }

private:
    sqlite3_stmt* statement_ = nullptr;
    bool ok_ = false;
};

}  // namespace

Result<std::unique_ptr<CounterStore>> SqliteCounterStore::Open(const std::string& path, Durability durability) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    auto fail = [&](const std::string& reason) {
        sqlite3_close(db);
        return MakeError("cannot open usage database '" + path + "': " + reason, ErrorKind::Io);
    };
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        return fail(db ? sqlite3_errmsg(db) : "out of memory");
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    // journal_mode answers with the mode it ended up in; anything but "wal"
    // (e.g. on a file system without shared memory) would silently lose the
    // concurrency this server relies on.
    std::string mode;
    {
        Statement journal(db, "PRAGMA journal_mode=WAL");
        if (!journal.ok()) return fail(sqlite3_errmsg(db));
        if (journal.Step() == SQLITE_ROW) mode = journal.Text(0);
    }
    if (mode != "wal")
        return fail(mode.empty() ? sqlite3_errmsg(db) : "cannot switch to WAL mode (got '" + mode + "')");

    const char* synchronous = durability == Durability::Full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL";
    const std::string checkpoint = "PRAGMA wal_autocheckpoint=" + std::to_string(kCheckpointPages);
    for (const char* sql : {synchronous, checkpoint.c_str(), kSchema}) {
        if (std::string reason = Execute(db, sql); !reason.empty()) return fail(reason);
    }
    // The statements every commit runs, prepared once.
    std::array<sqlite3_stmt*, 3> statements{};
    const std::array<const char*, 3> sql{"BEGIN IMMEDIATE", kUpsert, "COMMIT"};
    for (std::size_t i = 0; i < sql.size(); ++i) {
        if (sqlite3_prepare_v2(db, sql[i], -1, &statements[i], nullptr) != SQLITE_OK) {
            std::string reason = sqlite3_errmsg(db);
            for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
            return fail(reason);
        }
    }
    std::unique_ptr<SqliteCounterStore> store(
        new SqliteCounterStore(db, statements[0], statements[1], statements[2], path));
    return std::unique_ptr<CounterStore>(std::move(store));
}

SqliteCounterStore::SqliteCounterStore(sqlite3* db, sqlite3_stmt* begin, sqlite3_stmt* upsert, sqlite3_stmt* commit,
                                       std::string path)
    : db_(db), begin_(begin), upsert_(upsert), commit_(commit), path_(std::move(path)) {}

SqliteCounterStore::~SqliteCounterStore() {
    Close();
    std::lock_guard lock(dbMutex_);
    for (sqlite3_stmt* statement : {begin_, upsert_, commit_}) sqlite3_finalize(statement);
    // The last connection to close checkpoints the WAL into the main file.
    sqlite3_close(db_);
}

Status SqliteCounterStore::CommitBatch(const Increments& increments) {
    std::lock_guard lock(dbMutex_);
    auto run = [&](sqlite3_stmt* statement) {
        const int step = sqlite3_step(statement);
        sqlite3_reset(statement);
        return step == SQLITE_DONE ? std::string() : std::string(sqlite3_errmsg(db_));
    };
    // IMMEDIATE takes the write lock up front, so a busy database fails here
    // rather than half-way through the batch.
    std::string reason = run(begin_);
    for (auto it = increments.begin(); reason.empty() && it != increments.end(); ++it) {
        const auto& [key, count] = *it;
        sqlite3_bind_text(upsert_, 1, key.first.c_str(), static_cast<int>(key.first.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(upsert_, 2, EventName(key.second), -1, SQLITE_STATIC);
        sqlite3_bind_int64(upsert_, 3, count);
        reason = run(upsert_);
    }
    if (reason.empty()) reason = run(commit_);
    if (!reason.empty() && !sqlite3_get_autocommit(db_)) Execute(db_, "ROLLBACK");
    if (!reason.empty()) return MakeError(reason, ErrorKind::Io);
    return {};
}

Result<CountsSnapshot> SqliteCounterStore::Snapshot() {
    std::lock_guard lock(dbMutex_);
    Statement select(db_, "SELECT day, event, count FROM daily_counts ORDER BY day");
    if (!select.ok()) return LastError();
    CountsSnapshot snapshot;
    int step = SQLITE_ROW;
    while ((step = select.Step()) == SQLITE_ROW) {
        const std::string day = select.Text(0);
        const std::string event = select.Text(1);
        const std::int64_t count = select.Int(2);
        if (event != "start" && event != "ads") continue;
        if (snapshot.days.empty() || snapshot.days.back().day != day) snapshot.days.push_back(DayCounts{day, 0, 0});
        (event == "start" ? snapshot.days.back().start : snapshot.days.back().ads) += count;
        (event == "start" ? snapshot.totals.start : snapshot.totals.ads) += count;
    }
    if (step != SQLITE_DONE) return LastError();
    return snapshot;
}

Status SqliteCounterStore::SaveSession(const std::string& id, std::int64_t expiresAt, std::int64_t now) {
    std::lock_guard lock(dbMutex_);
    // Logins are rare, so each one also sweeps out what has run out.
    Statement sweep(db_, "DELETE FROM admin_sessions WHERE expires_at <= ?1");
    if (!sweep.ok()) return LastError();
    sweep.BindInt(1, now);
    if (sweep.Step() != SQLITE_DONE) return LastError();
    Statement insert(db_, "INSERT INTO admin_sessions (id, expires_at) VALUES (?1, ?2)");
    if (!insert.ok()) return LastError();
    insert.BindText(1, id);
    insert.BindInt(2, expiresAt);
    if (insert.Step() != SQLITE_DONE) return LastError();
    return {};
}

Result<bool> SqliteCounterStore::SessionIsValid(const std::string& id, std::int64_t now) {
    std::lock_guard lock(dbMutex_);
    Statement select(db_, "SELECT 1 FROM admin_sessions WHERE id = ?1 AND expires_at > ?2");
    if (!select.ok()) return LastError();
    select.BindText(1, id);
    select.BindInt(2, now);
    const int step = select.Step();
    if (step != SQLITE_ROW && step != SQLITE_DONE) return LastError();
    return step == SQLITE_ROW;
}

Result<FailureWindow> SqliteCounterStore::AdminFailures(const std::string& client) {
    std::lock_guard lock(dbMutex_);
    Statement select(db_, "SELECT window_start, failures FROM admin_failures WHERE client = ?1");
    if (!select.ok()) return LastError();
    select.BindText(1, client);
    const int step = select.Step();
    if (step == SQLITE_DONE) return FailureWindow{};
    if (step != SQLITE_ROW) return LastError();
    return FailureWindow{select.Int(0), select.Int(1)};
}

Result<FailureWindow> SqliteCounterStore::AddAdminFailure(const std::string& client, std::int64_t now,
                                                          std::int64_t windowSeconds) {
    std::lock_guard lock(dbMutex_);
    // Addresses whose window is over are forgotten, so that guesses from
    // ever new addresses do not pile up.
    Statement sweep(db_, "DELETE FROM admin_failures WHERE window_start <= ?1");
    if (!sweep.ok()) return LastError();
    sweep.BindInt(1, now - windowSeconds);
    if (sweep.Step() != SQLITE_DONE) return LastError();
    Statement upsert(db_,
                     "INSERT INTO admin_failures (client, window_start, failures) VALUES (?1, ?2, 1) "
                     "ON CONFLICT (client) DO UPDATE SET "
                     "  failures = CASE WHEN window_start + ?3 <= ?2 THEN 1 ELSE failures + 1 END,"
                     "  window_start = CASE WHEN window_start + ?3 <= ?2 THEN ?2 ELSE window_start END "
                     "RETURNING window_start, failures");
    if (!upsert.ok()) return LastError();
    upsert.BindText(1, client);
    upsert.BindInt(2, now);
    upsert.BindInt(3, windowSeconds);
    if (upsert.Step() != SQLITE_ROW) return LastError();
    FailureWindow window{upsert.Int(0), upsert.Int(1)};
    if (upsert.Step() != SQLITE_DONE) return LastError();
    return window;
}

Result<int> SqliteCounterStore::SynchronousSetting() {
    std::lock_guard lock(dbMutex_);
    Statement pragma(db_, "PRAGMA synchronous");
    if (!pragma.ok() || pragma.Step() != SQLITE_ROW) return LastError();
    return static_cast<int>(pragma.Int(0));
}

Error SqliteCounterStore::LastError() const { return MakeError(sqlite3_errmsg(db_), ErrorKind::Io); }

}  // namespace tapvault
