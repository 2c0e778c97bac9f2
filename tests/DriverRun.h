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
/// Runs the binary with these arguments only; `env` (VAR=value ..., or env(1) options
/// such as "-u DISPLAY") goes in front.
DriverResult RunBinary(const std::string& args, const std::string& env = "");
/// Writes `script` to a file and runs it in the window: `tapvault --data-dir DIR --script
/// FILE <extra>` on the X display `display` (":N").
DriverResult RunWindowed(const std::string& display, const std::string& dataDir, const std::string& script,
                         const std::string& extra = "");
