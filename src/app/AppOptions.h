#pragma once
// Command-line flags of the game (windowed and headless).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Result.h"

struct AppOptions {
    bool headless = false;
    bool help = false;
    bool version = false;
    std::string dataDir;  // empty: $XDG_DATA_HOME/tapvault or ~/.local/share/tapvault
    std::string assetsDir;
    std::optional<uint64_t> seed;
    float dt = 1.0f / 60;
    int frames = 1;
    std::string script;  // file or "-" for stdin
    std::string usageServer;
    std::string adsMode;  // desktop ad stand-in: "" (normal), "fail" or "none"
    float adSeconds = 5;
    int width = 450, height = 800;
};

/// Parses argv; a malformed flag is an error saying what the flag takes.
Result<AppOptions> ParseOptions(int argc, char** argv);
const char* UsageText();
