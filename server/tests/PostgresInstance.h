#pragma once

#include <memory>
#include <string>

#include "TempDir.h"

namespace tapvault::test {

// A throw-away PostgreSQL 15 cluster in a temporary folder, listening on a
// free loopback port, stopped and removed with the object. PostgreSQL
// refuses to run as root, so under root the cluster belongs to the
// `postgres` user and its programs run through runuser.
class PostgresInstance {
public:
    static constexpr const char* kBinaries = "/usr/lib/postgresql/15/bin";

    struct StartResult {
        std::unique_ptr<PostgresInstance> instance;
        bool installed = true;  // false: skip, PostgreSQL 15 is not on this machine
        std::string error;
    };
    static StartResult Start();

    ~PostgresInstance();
    PostgresInstance(const PostgresInstance&) = delete;
    PostgresInstance& operator=(const PostgresInstance&) = delete;

    // postgresql://postgres@127.0.0.1:PORT/postgres
    std::string Url() const;

private:
    PostgresInstance(std::unique_ptr<TempDir> dir, std::string runAs, int port);

    std::unique_ptr<TempDir> dir_;
    std::string runAs_;  // "runuser -u postgres -- " under root, else empty
    int port_;
};

}  // namespace tapvault::test
