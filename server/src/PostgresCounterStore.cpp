/*
 * Keeps the counts, sessions and wrong-token windows in PostgreSQL over two libpq connections.
 * Open connects both, creates the tables and hands the connections to the store, which closes them
 * in its destructor. CommitBatch uses writer_ without a lock, because the base class has one
 * committer at a time; the admin calls take adminMutex_ and go through AdminQuery on admin_.
 * Updates add to the stored values inside the database, so instances sharing it do not overwrite
 * each other's counts.
 */
#include "PostgresCounterStore.h"

#include <libpq-fe.h>

#include <memory>

namespace tapvault {

namespace {

// The primary keys on (day, event) and client are what the ON CONFLICT clauses below rely on. The
// index serves the sweep of old windows in AddAdminFailure.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS daily_counts ("
    "  day TEXT NOT NULL,"
    "  event TEXT NOT NULL,"
    "  count BIGINT NOT NULL,"
    "  PRIMARY KEY (day, event));"
    "CREATE TABLE IF NOT EXISTS admin_sessions ("
    "  id TEXT PRIMARY KEY,"
    "  expires_at BIGINT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS admin_failures ("
    "  client TEXT PRIMARY KEY,"
    "  window_start BIGINT NOT NULL,"
    "  failures BIGINT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS admin_failures_by_window ON admin_failures (window_start)";

// Instances starting together would race on CREATE TABLE IF NOT EXISTS;
// an advisory lock (any number agreed on by all instances) orders them.
constexpr const char* kSchemaLock = "SELECT pg_advisory_lock(7231001)";
constexpr const char* kSchemaUnlock = "SELECT pg_advisory_unlock(7231001)";

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

std::string ErrorText(PGconn* connection) {
    // Copies the text, since libpq owns the message and replaces it on later calls. Messages
    // usually end in a newline, which is trimmed.
    std::string text = PQerrorMessage(connection);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text.empty() ? "PostgreSQL connection failed" : text;
}

// A connection that dropped (server restart, network) is opened again.
bool EnsureConnected(PGconn* connection) {
    // PQstatus reports the last known state and does not probe the server. A connection lost while
    // idle therefore still looks fine here; the next statement fails, and the use after that
    // reconnects.
    if (PQstatus(connection) == CONNECTION_OK) return true;
    PQreset(connection);
    return PQstatus(connection) == CONNECTION_OK;
}

bool Succeeded(const PGresult* result) {
    // Statements without rows end in COMMAND_OK, SELECT and RETURNING in TUPLES_OK, even with zero
    // rows. A null result reads as a fatal error, so it counts as failed.
    const ExecStatusType status = PQresultStatus(result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// Results arrive as text. An SQL NULL would be an empty string and make stoll throw, but the
// columns read this way are all NOT NULL.
std::int64_t IntAt(const PGresult* result, int row, int column) { return std::stoll(PQgetvalue(result, row, column)); }

}  // namespace

Result<std::unique_ptr<CounterStore>> PostgresCounterStore::Open(const std::string& url, Durability durability) {
    auto fail = [&](PGconn* connection) {
        const std::string reason = ErrorText(connection);
        return MakeError("cannot open usage database (PostgreSQL): " + reason, ErrorKind::Io);
    };
    PGconn* writer = PQconnectdb(url.c_str());
    PGconn* admin = PQconnectdb(url.c_str());
    auto closeBoth = [&] {
        PQfinish(writer);
        PQfinish(admin);
    };
    for (PGconn* connection : {writer, admin}) {
        if (PQstatus(connection) != CONNECTION_OK) {
            // The error is built before closeBoth, because PQfinish frees the connection its text
            // is read from.
            Error error = fail(connection);
            closeBoth();
            return error;
        }
    }
    // "relation already exists, skipping" and the like are not for the log.
    for (PGconn* connection : {writer, admin})
        PQsetNoticeProcessor(
            connection, [](void*, const char*) {}, nullptr);
    // The advisory lock belongs to the session, so all three statements must use the same
    // connection. If the schema fails, closing that connection releases the lock.
    for (const char* sql : {kSchemaLock, kSchema, kSchemaUnlock}) {
        ResultPtr result(PQexec(admin, sql));
        if (!Succeeded(result.get())) {
            Error error = fail(admin);
            closeBoth();
            return error;
        }
    }
    // synchronous_commit=off answers before the commit record is flushed:
    // the same trade as SQLite's synchronous=NORMAL.
    if (durability == Durability::Normal) {
        // Set on the writer only; sessions and failures on the admin connection keep the server's
        // own setting.
        ResultPtr result(PQexec(writer, "SET synchronous_commit = off"));
        if (!Succeeded(result.get())) {
            Error error = fail(writer);
            closeBoth();
            return error;
        }
    }
    // Put together from host, port and database name rather than from the URL, which may contain a
    // password.
    const std::string description =
        std::string("postgresql host=") + PQhost(admin) + " port=" + PQport(admin) + " dbname=" + PQdb(admin);
    // The constructor is private, so make_unique cannot be used. From here on the store owns both
    // connections.
    std::unique_ptr<PostgresCounterStore> store(new PostgresCounterStore(writer, admin, durability, description));
    return std::unique_ptr<CounterStore>(std::move(store));
}

PostgresCounterStore::PostgresCounterStore(pg_conn* writer, pg_conn* admin, Durability durability,
                                           std::string description)
    : writer_(writer), admin_(admin), durability_(durability), description_(std::move(description)) {}

PostgresCounterStore::~PostgresCounterStore() {
    // Must come before PQfinish, as a committer may still be using writer_, and must happen here
    // because CommitBatch can no longer be reached from the base destructor.
    Close();
    PQfinish(writer_);
    PQfinish(admin_);
}

Status PostgresCounterStore::CommitBatch(const Increments& increments) {
    // Read before EnsureConnected, which would hide that the connection had been re-opened.
    const bool wasConnected = PQstatus(writer_) == CONNECTION_OK;
    if (!EnsureConnected(writer_)) return MakeError(ErrorText(writer_), ErrorKind::Io);
    if (!wasConnected && durability_ == Durability::Normal) {
        // A re-opened connection starts with the server's default again.
        ResultPtr setting(PQexec(writer_, "SET synchronous_commit = off"));
        if (!Succeeded(setting.get())) return MakeError(ErrorText(writer_), ErrorKind::Io);
    }
    // One statement is one transaction: every row of the batch or none. The
    // values are the server's own (dates it formatted, fixed event names,
    // counts), never text from a request.
    std::string sql = "INSERT INTO daily_counts (day, event, count) VALUES ";
    bool first = true;
    for (const auto& [key, count] : increments) {
        sql += (first ? "('" : ",('") + key.first + "','" + EventName(key.second) + "'," + std::to_string(count) + ")";
        first = false;
    }
    // With 10 stored and 3 in the batch, the row becomes 13.
    sql += " ON CONFLICT (day, event) DO UPDATE SET count = daily_counts.count + excluded.count";
    ResultPtr result(PQexec(writer_, sql.c_str()));
    if (!Succeeded(result.get())) return MakeError(ErrorText(writer_), ErrorKind::Io);
    return {};
}

// The caller must hold adminMutex_ and owns the returned result, which it has to release with
// PQclear.
Result<pg_result*> PostgresCounterStore::AdminQuery(const char* sql, const std::vector<std::string>& params) {
    if (!EnsureConnected(admin_)) return MakeError(ErrorText(admin_), ErrorKind::Io);
    std::vector<const char*> values;
    // These pointers refer into params, which outlives the blocking call below. No parameter types
    // are passed, so the server infers them from the SQL and its casts.
    for (const std::string& param : params) values.push_back(param.c_str());
    PGresult* result =
        PQexecParams(admin_, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    if (!Succeeded(result)) {
        PQclear(result);
        return MakeError(ErrorText(admin_), ErrorKind::Io);
    }
    return result;
}

Result<CountsSnapshot> PostgresCounterStore::Snapshot() {
    std::lock_guard lock(adminMutex_);
    Result<pg_result*> queried = AdminQuery("SELECT day, event, count FROM daily_counts ORDER BY day", {});
    if (!queried) return queried.error();
    // Takes over the result, so it is released on every way out.
    ResultPtr result(*queried);
    CountsSnapshot snapshot;
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        const std::string day = PQgetvalue(result.get(), row, 0);
        const std::string event = PQgetvalue(result.get(), row, 1);
        const std::int64_t count = IntAt(result.get(), row, 2);
        // Skipped before a day is added, so an unknown event cannot create a day without counts.
        if (event != "start" && event != "ads") continue;
        // ORDER BY day puts a day's rows next to each other, so comparing with the last entry is
        // enough to merge its start and ads rows.
        if (snapshot.days.empty() || snapshot.days.back().day != day) snapshot.days.push_back(DayCounts{day, 0, 0});
        (event == "start" ? snapshot.days.back().start : snapshot.days.back().ads) += count;
        (event == "start" ? snapshot.totals.start : snapshot.totals.ads) += count;
    }
    return snapshot;
}

Status PostgresCounterStore::SaveSession(const std::string& id, std::int64_t expiresAt, std::int64_t now) {
    std::lock_guard lock(adminMutex_);
    // Removes exactly the sessions that SessionIsValid would reject at this time. The sweep is a
    // statement of its own and stays done even if the insert fails.
    Result<pg_result*> swept = AdminQuery("DELETE FROM admin_sessions WHERE expires_at <= $1", {std::to_string(now)});
    if (!swept) return swept.error();
    PQclear(*swept);
    Result<pg_result*> inserted =
        AdminQuery("INSERT INTO admin_sessions (id, expires_at) VALUES ($1, $2)", {id, std::to_string(expiresAt)});
    if (!inserted) return inserted.error();
    PQclear(*inserted);
    return {};
}

Result<bool> PostgresCounterStore::SessionIsValid(const std::string& id, std::int64_t now) {
    std::lock_guard lock(adminMutex_);
    // A session is no longer valid in the very second it expires. A failed query is returned as an
    // error, not as false.
    Result<pg_result*> queried =
        AdminQuery("SELECT 1 FROM admin_sessions WHERE id = $1 AND expires_at > $2", {id, std::to_string(now)});
    if (!queried) return queried.error();
    ResultPtr result(*queried);
    return PQntuples(result.get()) > 0;
}

Result<FailureWindow> PostgresCounterStore::AdminFailures(const std::string& client) {
    std::lock_guard lock(adminMutex_);
    Result<pg_result*> queried =
        AdminQuery("SELECT window_start, failures FROM admin_failures WHERE client = $1", {client});
    if (!queried) return queried.error();
    ResultPtr result(*queried);
    // An unknown client gets a zero window. A stored row is returned as it is, even if its window
    // is over, since only AddAdminFailure sweeps.
    if (PQntuples(result.get()) == 0) return FailureWindow{};
    return FailureWindow{IntAt(result.get(), 0, 0), IntAt(result.get(), 0, 1)};
}

Result<FailureWindow> PostgresCounterStore::AddAdminFailure(const std::string& client, std::int64_t now,
                                                            std::int64_t windowSeconds) {
    std::lock_guard lock(adminMutex_);
    // Addresses whose window is over are forgotten, so that guesses from
    // ever new addresses do not pile up.
    Result<pg_result*> swept = AdminQuery("DELETE FROM admin_failures WHERE window_start <= $1::BIGINT",
                                          {std::to_string(now - windowSeconds)});
    if (!swept) return swept.error();
    PQclear(*swept);
    // Insert or update in one statement, so failures added by several instances at once are all
    // counted. Both CASE expressions see the old row: with a start of 800, 4 failures and a window
    // of 300, a failure at 1000 gives 5 and keeps 800, while one at 1100 starts again with 1.
    Result<pg_result*> queried = AdminQuery(
        "INSERT INTO admin_failures AS f (client, window_start, failures) VALUES ($1, $2::BIGINT, 1) "
        "ON CONFLICT (client) DO UPDATE SET "
        "  failures = CASE WHEN f.window_start + $3::BIGINT <= $2::BIGINT THEN 1 ELSE f.failures + 1 END,"
        "  window_start = CASE WHEN f.window_start + $3::BIGINT <= $2::BIGINT THEN $2::BIGINT ELSE f.window_start END "
        "RETURNING window_start, failures",
        {client, std::to_string(now), std::to_string(windowSeconds)});
    if (!queried) return queried.error();
    ResultPtr result(*queried);
    // Guards the reads below, which need a row 0.
    if (PQntuples(result.get()) != 1) return MakeError("admin throttle update returned no row", ErrorKind::Io);
    return FailureWindow{IntAt(result.get(), 0, 0), IntAt(result.get(), 0, 1)};
}

}  // namespace tapvault
