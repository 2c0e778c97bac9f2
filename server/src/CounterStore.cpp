#include "CounterStore.h"

#include <sqlite3.h>

namespace tapvault {

namespace {

const char* eventName(UsageEvent event) { return event == UsageEvent::Start ? "start" : "ads"; }

void addTo(UsageTotals& totals, UsageEvent event, std::int64_t count) {
    (event == UsageEvent::Start ? totals.start : totals.ads) += count;
}

// Runs SQL that returns no rows we need; the reason on failure.
std::string execute(sqlite3* db, const char* sql) {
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
    ") WITHOUT ROWID";

constexpr const char* kUpsert =
    "INSERT INTO daily_counts (day, event, count) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (day, event) DO UPDATE SET count = count + excluded.count";

// Long enough to ride out a checkpoint or a backup tool's read lock, short
// enough that a client is told 503 rather than left hanging.
constexpr int kBusyTimeoutMs = 2000;

}  // namespace

CounterStoreOpenResult CounterStore::open(const std::string& path) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    auto fail = [&](const std::string& reason) {
        sqlite3_close(db);
        return CounterStoreOpenResult{nullptr, "cannot open usage database '" + path + "': " + reason};
    };
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        return fail(db ? sqlite3_errmsg(db) : "out of memory");
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    // journal_mode answers with the mode it ended up in; anything but "wal"
    // (e.g. on a file system without shared memory) would silently lose the
    // concurrency and durability this server relies on.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &statement, nullptr) != SQLITE_OK) {
        return fail(sqlite3_errmsg(db));
    }
    std::string mode;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        mode = text ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(statement);
    if (mode != "wal")
        return fail(mode.empty() ? sqlite3_errmsg(db) : "cannot switch to WAL mode (got '" + mode + "')");

    for (const char* sql : {"PRAGMA synchronous=NORMAL", kSchema}) {
        if (std::string reason = execute(db, sql); !reason.empty()) return fail(reason);
    }

    UsageTotals totals;
    if (sqlite3_prepare_v2(db, "SELECT event, SUM(count) FROM daily_counts GROUP BY event", -1, &statement, nullptr) !=
        SQLITE_OK) {
        return fail(sqlite3_errmsg(db));
    }
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        const std::string event = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        const std::int64_t count = sqlite3_column_int64(statement, 1);
        if (event == "start") totals.start = count;
        if (event == "ads") totals.ads = count;
    }
    sqlite3_finalize(statement);
    if (step != SQLITE_DONE) return fail(sqlite3_errmsg(db));

    sqlite3_stmt* upsert = nullptr;
    if (sqlite3_prepare_v2(db, kUpsert, -1, &upsert, nullptr) != SQLITE_OK) return fail(sqlite3_errmsg(db));

    return CounterStoreOpenResult{std::unique_ptr<CounterStore>(new CounterStore(db, upsert, totals)), {}};
}

CounterStore::CounterStore(sqlite3* db, sqlite3_stmt* upsert, UsageTotals totals)
    : db_(db), upsert_(upsert), committedTotals_(totals), writer_([this] { writerLoop(); }) {}

CounterStore::~CounterStore() { close(); }

void CounterStore::close() {
    {
        std::lock_guard lock(queueMutex_);
        if (closing_) return;
        closing_ = true;
    }
    workAvailable_.notify_all();
    writer_.join();

    std::lock_guard lock(dbMutex_);
    sqlite3_finalize(upsert_);
    // The last connection to close checkpoints the WAL into the main file.
    sqlite3_close(db_);
    db_ = nullptr;
}

RecordResult CounterStore::record(UsageEvent event, const std::string& utcDay) {
    std::unique_lock lock(queueMutex_);
    if (closed_) return {false, {}, "usage database is closed"};
    if (!openBatch_) openBatch_ = std::make_shared<Batch>();
    std::shared_ptr<Batch> batch = openBatch_;
    ++batch->increments[{utcDay, event}];
    workAvailable_.notify_one();
    batchCommitted_.wait(lock, [&] { return batch->done; });
    return {batch->ok, batch->totals, batch->error};
}

void CounterStore::writerLoop() {
    std::unique_lock lock(queueMutex_);
    for (;;) {
        workAvailable_.wait(lock, [&] { return openBatch_ || closing_; });
        if (!openBatch_) break;  // closing, and nothing left to commit
        std::shared_ptr<Batch> batch = std::move(openBatch_);
        lock.unlock();
        commitBatch(*batch);
        lock.lock();
        if (batch->ok) {
            for (const auto& [key, count] : batch->increments) addTo(committedTotals_, key.second, count);
        }
        batch->totals = committedTotals_;
        batch->done = true;
        batchCommitted_.notify_all();
    }
    closed_ = true;
}

void CounterStore::commitBatch(Batch& batch) {
    std::lock_guard lock(dbMutex_);
    // IMMEDIATE takes the write lock up front, so a busy database fails here
    // rather than half-way through the batch.
    std::string reason = execute(db_, "BEGIN IMMEDIATE");
    for (auto it = batch.increments.begin(); reason.empty() && it != batch.increments.end(); ++it) {
        const auto& [key, count] = *it;
        sqlite3_bind_text(upsert_, 1, key.first.c_str(), static_cast<int>(key.first.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(upsert_, 2, eventName(key.second), -1, SQLITE_STATIC);
        sqlite3_bind_int64(upsert_, 3, count);
        if (sqlite3_step(upsert_) != SQLITE_DONE) reason = lastError();
        sqlite3_reset(upsert_);
    }
    if (reason.empty()) reason = execute(db_, "COMMIT");
    if (!reason.empty() && !sqlite3_get_autocommit(db_)) execute(db_, "ROLLBACK");
    batch.ok = reason.empty();
    batch.error = reason;
}

SnapshotResult CounterStore::snapshot() {
    std::lock_guard lock(dbMutex_);
    if (!db_) return {false, {}, "usage database is closed"};
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT day, event, count FROM daily_counts ORDER BY day", -1, &statement, nullptr) !=
        SQLITE_OK) {
        return {false, {}, lastError()};
    }
    SnapshotResult result{true, {}, {}};
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        const std::string day = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        const std::string event = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        const std::int64_t count = sqlite3_column_int64(statement, 2);
        if (event != "start" && event != "ads") continue;
        auto& days = result.snapshot.days;
        if (days.empty() || days.back().day != day) days.push_back(DayCounts{day, 0, 0});
        const UsageEvent kind = event == "start" ? UsageEvent::Start : UsageEvent::Ads;
        (kind == UsageEvent::Start ? days.back().start : days.back().ads) += count;
        addTo(result.snapshot.totals, kind, count);
    }
    if (step != SQLITE_DONE) result = {false, {}, lastError()};
    sqlite3_finalize(statement);
    return result;
}

std::string CounterStore::lastError() const { return sqlite3_errmsg(db_); }

}  // namespace tapvault
