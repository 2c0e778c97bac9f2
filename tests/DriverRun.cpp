/*
 * Runs the game binary through the shell and gathers its exit code, stdout and stderr. Both script
 * runners write the script to a temporary file, hand over to RunBinary and delete the file
 * afterwards. RunBinary blocks until the process has ended, so the redirected output is complete
 * when it is read back.
 */
#include "DriverRun.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace {
std::string Slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}
std::string TempName(const std::string& stem) {
    std::random_device rd;
    return "/tmp/tapvault-" + stem + "-" + std::to_string(rd()) + std::to_string(rd());
}
}  // namespace

nlohmann::json DriverResult::Last() const {
    std::istringstream ss(out);
    std::string line, last;
    while (std::getline(ss, line))
        if (!line.empty() && line[0] == '{') last = line;
    if (last.empty()) return nullptr;
    return nlohmann::json::parse(last);
}

DriverResult RunBinary(const std::string& args, const std::string& env) {
    std::string o = TempName("out"), e = TempName("err");
    std::string cmd =
        "env " + env + " SDL_AUDIODRIVER=dummy " + TAPVAULT_BINARY + " " + args + " >" + o + " 2>" + e + " </dev/null";
    int status = std::system(cmd.c_str());
    DriverResult r;
    // WEXITSTATUS has a meaning only after a normal exit. Other endings, such as a signal or a
    // shell that could not be started, become -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(o);
    r.err = Slurp(e);
    std::remove(o.c_str());
    std::remove(e.c_str());
    return r;
}

DriverResult RunDriver(const std::string& dataDir, const std::string& script, const std::string& extra) {
    std::string s = TempName("script");
    {
        // The inner scope closes the stream, which flushes the script to disk before the game
        // opens it.
        std::ofstream f(s);
        f << script;
    }
    DriverResult r = RunBinary("--headless --data-dir " + dataDir + " --script " + s + " " + extra);
    std::remove(s.c_str());
    return r;
}

DriverResult RunWindowed(const std::string& display, const std::string& dataDir, const std::string& script,
                         const std::string& extra) {
    std::string s = TempName("script");
    {
        std::ofstream f(s);
        f << script;
    }
    DriverResult r = RunBinary("--data-dir " + dataDir + " --script " + s + " " + extra, "DISPLAY=" + display);
    std::remove(s.c_str());
    return r;
}
