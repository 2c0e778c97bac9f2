#pragma once

#include <mutex>

#include "CounterStore.h"

struct pg_conn;
struct pg_result;

namespace tapvault {

// The shared store: a PostgreSQL database that several server instances
// behind one load balancer count into. The commits have a connection of
// their own (whichever thread is the committer uses it); the admin calls share
// a second one. A connection that drops is
// re-opened on its next use; a batch whose commit failed is not retried (its
// requests are answered 503), so a count is never written twice.
class PostgresCounterStore final : public CounterStore {
public:
    static Result<std::unique_ptr<CounterStore>> Open(const std::string& url, Durability durability);
    ~PostgresCounterStore() override;

    Result<CountsSnapshot> Snapshot() override;
    Status SaveSession(const std::string& id, std::int64_t expiresAt, std::int64_t now) override;
    Result<bool> SessionIsValid(const std::string& id, std::int64_t now) override;
    Result<FailureWindow> AdminFailures(const std::string& client) override;
    Result<FailureWindow> AddAdminFailure(const std::string& client, std::int64_t now,
                                          std::int64_t windowSeconds) override;
    std::string Describe() const override { return description_; }

private:
    PostgresCounterStore(pg_conn* writer, pg_conn* admin, Durability durability, std::string description);
    Status CommitBatch(const Increments& increments) override;
    // Runs one statement with text parameters on the admin connection.
    Result<pg_result*> AdminQuery(const char* sql, const std::vector<std::string>& params);

    pg_conn* writer_;
    pg_conn* admin_;
    Durability durability_;
    std::string description_;
    std::mutex adminMutex_;
};

}  // namespace tapvault
