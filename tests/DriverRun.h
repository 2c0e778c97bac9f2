#pragma once
// Runs the built game binary headless with a script and collects what it printed.
#include <string>

#include <nlohmann/json.hpp>

struct DriverResult {
    int exitCode = -1;
    std::string out, err;
    /// The last JSON line on stdout (null if none).
    nlohmann::json Last() const;
};

/// Writes `script` to a file and runs `tapvault --headless --data-dir DIR --script FILE <extra>`.
DriverResult RunDriver(const std::string& dataDir, const std::string& script, const std::string& extra = "");
/// Runs the binary with these arguments only; `env` (e.g. "-u DISPLAY FOO=1") is
/// handed to env(1) first.
DriverResult RunBinary(const std::string& args, const std::string& env = "");
