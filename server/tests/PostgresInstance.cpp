/*
 * Creates and runs a private PostgreSQL cluster by calling its own command-line programs through
 * the shell. Start() checks that the programs exist, prepares folders the cluster's user can write
 * to, picks a port, then runs initdb and pg_ctl. Each step that fails returns at once with a
 * message, including the programs' logs where there are any. The object exists only once the
 * server accepts connections, and its destructor stops the server before the folder is removed.
 */
#include "PostgresInstance.h"

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tapvault::test {

namespace {

// Binding to port 0 lets the kernel choose a free port, which getsockname then reads back. The
// socket is closed again so that PostgreSQL can bind the port itself. Returns 0 if either call
// fails.
int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

// A file that cannot be opened gives an empty string, so error messages can include a log that was
// never written.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

PostgresInstance::StartResult PostgresInstance::Start() {
    const std::string bin = kBinaries;
    // The only failure that reports installed as false. All later ones leave it true, so a broken
    // setup fails the tests instead of skipping them.
    if (!std::filesystem::exists(bin + "/initdb") || !std::filesystem::exists(bin + "/pg_ctl")) {
        return {nullptr, false, std::string("PostgreSQL 15 is not installed (no ") + kBinaries + "/initdb)"};
    }
    auto dir = std::make_unique<TempDir>();
    if (dir->path().empty()) return {nullptr, true, "cannot make a temporary folder"};
    const std::string data = dir->file("data");
    const std::string run = dir->file("run");  // socket and server log
    std::filesystem::create_directory(data);
    std::filesystem::create_directory(run);

    std::string runAs;
    if (geteuid() == 0) {
        const passwd* user = getpwnam("postgres");
        if (!user) return {nullptr, true, "running as root, and there is no postgres user to run PostgreSQL as"};
        // The cluster's user must reach its folders; the temp folder is 0700.
        chmod(dir->path().c_str(), 0755);
        // Only these two folders change owner. The initdb and pg_ctl logs can stay in the parent,
        // because the calling shell opens them before runuser switches user, whereas postgres.log
        // is written by the server and so lives in run.
        for (const std::string& path : {data, run}) {
            if (chown(path.c_str(), user->pw_uid, user->pw_gid) != 0) return {nullptr, true, "cannot chown " + path};
        }
        runAs = "runuser -u postgres -- ";
    }
    const int port = FreeLoopbackPort();
    if (port == 0) return {nullptr, true, "no free port"};

    // Run from the temp folder: the postgres user may not be able to read
    // the build folder, and initdb refuses to start where it cannot.
    const std::string enter = "cd " + dir->path().string() + " && ";
    // Trust authentication is what lets Url() do without a password. Skipping the sync to disk
    // saves time on data that is thrown away.
    const std::string initdb = enter + runAs + bin + "/initdb -D " + data +
                               " -U postgres --auth=trust -E UTF8 --no-sync > " + dir->file("initdb.log") + " 2>&1";
    if (std::system(initdb.c_str()) != 0) {
        return {nullptr, true, "initdb failed: " + ReadFile(dir->file("initdb.log"))};
    }
    // With -w, pg_ctl returns only when the server is ready, or fails after 60 s, so callers can
    // connect straight away. The socket goes into run, which the cluster's user owns, instead of a
    // system folder it might not be able to write to. The escaped quotes keep all server options
    // together as the one argument of -o.
    const std::string start = enter + runAs + bin + "/pg_ctl -D " + data + " -l " + run + "/postgres.log -w -t 60" +
                              " -o \"-p " + std::to_string(port) + " -k " + run +
                              " -c listen_addresses=127.0.0.1 -c max_connections=50\" start > " +
                              dir->file("pg_ctl.log") + " 2>&1";
    if (std::system(start.c_str()) != 0) {
        return {nullptr, true,
                "PostgreSQL did not start: " + ReadFile(dir->file("pg_ctl.log")) + ReadFile(run + "/postgres.log")};
    }
    // The constructor is private, so make_unique cannot be used here.
    return {std::unique_ptr<PostgresInstance>(new PostgresInstance(std::move(dir), runAs, port)), true, {}};
}

PostgresInstance::PostgresInstance(std::unique_ptr<TempDir> dir, std::string runAs, int port)
    : dir_(std::move(dir)), runAs_(std::move(runAs)), port_(port) {}

PostgresInstance::~PostgresInstance() {
    // Immediate mode skips the clean shutdown, which would only protect data that is about to be
    // deleted. This runs in the destructor's body, before dir_ is destroyed, so the server is told
    // to stop while its folder still exists.
    const std::string stop = "cd " + dir_->path().string() + " && " + runAs_ + kBinaries + "/pg_ctl -D " +
                             dir_->file("data") + " -m immediate -w -t 30 stop > /dev/null 2>&1";
    if (std::system(stop.c_str()) != 0) {
        // Nothing else to do: the folder goes with the TempDir either way.
    }
}

std::string PostgresInstance::Url() const {
    return "postgresql://postgres@127.0.0.1:" + std::to_string(port_) + "/postgres";
}

}  // namespace tapvault::test
