#pragma once
// Command-line flags of the game (windowed and headless).
#include <cstdint>
#include <optional>
#include <string>

#include "services/Clock.h"
#include "services/Result.h"

struct AppOptions {
    bool headless = false;
    bool help = false;
    bool version = false;
    std::string dataDir;  // empty: $XDG_DATA_HOME/tapvault or ~/.local/share/tapvault
    std::string assetsDir;
    std::optional<uint64_t> seed;
    float dt = 1.0f / 60;
    bool dtGiven = false;  // the window steps by dt instead of the measured frame time
    int frames = 1;
    std::string script;      // file or "-" for stdin
    std::string scriptText;  // the script's whole text, read before the game starts
    // Unset: $TAPVAULT_USAGE_SERVER or the build's. Empty or "off": no usage reports.
    std::optional<std::string> usageServer;
    bool noUsageReports = false;
    std::string adsMode;  // desktop ad stand-in: "" (normal), "fail" or "none"
    float adSeconds = 5;
    int width = 450, height = 800;
    bool sizeGiven = false;         // --size was given: it wins over the remembered window size
    bool desktopClipboard = false;  // a script in the window uses the desktop's clipboard
    // Where a scripted clock starts; unset: the machine's local time at start-up. A run
    // that must come out the same every time (the economy simulator) sets it.
    std::optional<DateTime> clockStart;

    /// Headless or driven by a script (also in the window): fixed frame time, a clock
    /// that moves with game time, ads answered by the script.
    bool Scripted() const { return headless || !script.empty(); }
};

/// Parses argv; a malformed flag is an error saying what the flag takes.
Result<AppOptions> ParseOptions(int argc, char** argv);

// Reads the whole of `s` as a finite number (scripts' and plans' amounts); false on
// anything else, leaving `v` unspecified.
bool ParseFiniteNumber(const std::string& s, double& v);
const char* UsageText();
