#include "app/AppOptions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

const char* UsageText() {
    return "Usage: tapvault [options]\n"
           "       tapvault save export|import|inspect|backups|restore ... (tapvault save help)\n"
           "  --data-dir DIR        folder for saves and settings (default: $XDG_DATA_HOME/tapvault\n"
           "                        or ~/.local/share/tapvault; headless: a temporary folder)\n"
           "  --assets DIR          folder holding coins.json, art/ and sounds/\n"
           "  --usage-server URL    usage-counter server (default: $TAPVAULT_USAGE_SERVER or the build's);\n"
           "                        empty or \"off\" sends no usage reports\n"
           "  --no-usage-reports    send no usage reports\n"
           "  --ads MODE            desktop ad stand-in: normal, fail or none (no ad ready)\n"
           "  --ad-seconds S        length of the stand-in ad video (default 5)\n"
           "  --size WxH            window size (default 450x800)\n"
           "  --headless            run without a window and print the game state as JSON\n"
           "  sim ...               the economy simulator (tapvault sim --help)\n"
           "  --script FILE|-       input script (one command per line), headless or in the window;\n"
           "                        the run prints the state as JSON and ends after it\n"
           "    --seed N            fix the random source\n"
           "    --dt SECONDS        fixed frame time (default 1/60; in the window: measured)\n"
           "    --frames N          frames to run after the script (default 1)\n"
           "    --desktop-clipboard in the window, the script uses the desktop's clipboard\n"
           "                        (otherwise it keeps one of its own)\n"
           "  --help, --version\n"
           "Every --option VALUE may also be written --option=VALUE.\n";
}

namespace {
// A finite number and nothing else ("nan" and "inf" are refused).
bool ParseFloat(const char* s, float& out) {
    char* end = nullptr;
    out = std::strtof(s, &end);
    return end && *end == '\0' && end != s && std::isfinite(out);
}
bool ParseInt(const char* s, long long& out) {
    char* end = nullptr;
    out = std::strtoll(s, &end, 10);
    return end && *end == '\0' && end != s;
}
}  // namespace

namespace {
// Each option: its name, whether it takes a value, and what it sets. A value option with
// no value left says "needs a value" unless its setter has its own message for that
// (it is then called with null).
struct OptionRule {
    const char* name;
    bool takesValue;
    bool ownMissingMessage;
    Status (*apply)(AppOptions& o, const char* v);
};

Status Fail(const char* message) { return MakeError(message); }

Status SetDataDir(AppOptions& o, const char* v) {
    if (!*v) return Fail("--data-dir needs a folder name (it is empty)");
    o.dataDir = v;
    return {};
}

Status SetAds(AppOptions& o, const char* v) {
    const std::string m = v;
    if (m != "normal" && m != "fail" && m != "none") return Fail("--ads takes normal, fail or none");
    o.adsMode = m == "normal" ? "" : m;
    return {};
}

Status SetAdSeconds(AppOptions& o, const char* v) {
    if (!v || !ParseFloat(v, o.adSeconds) || o.adSeconds < 0)
        return Fail("--ad-seconds takes a number of seconds (0 or more)");
    return {};
}

Status SetSeed(AppOptions& o, const char* v) {
    long long n = 0;
    if (!v || !ParseInt(v, n)) return Fail("--seed takes a whole number");
    o.seed = uint64_t(n);
    return {};
}

Status SetDt(AppOptions& o, const char* v) {
    if (!v || !ParseFloat(v, o.dt) || o.dt <= 0 || o.dt > 1)
        return Fail("--dt takes a frame time in seconds (0 < dt <= 1)");
    o.dtGiven = true;
    return {};
}

Status SetFrames(AppOptions& o, const char* v) {
    long long n = 0;
    if (!v || !ParseInt(v, n) || n < 0 || n > 100000000) return Fail("--frames takes a whole number of frames");
    o.frames = int(n);
    return {};
}

Status SetScript(AppOptions& o, const char* v) {
    if (!*v) return Fail("--script needs a file name or - (it is empty)");
    o.script = v;
    return {};
}

Status SetSize(AppOptions& o, const char* v) {
    long long wide = 0, high = 0;
    const char* x = v ? std::strchr(v, 'x') : nullptr;
    if (!x || !ParseInt(std::string(v, x).c_str(), wide) || !ParseInt(x + 1, high) || wide < 90 || high < 160 ||
        wide > 16384 || high > 16384)
        return Fail("--size takes WIDTHxHEIGHT (90x160 to 16384x16384)");
    o.width = int(wide);
    o.height = int(high);
    o.sizeGiven = true;
    return {};
}

const OptionRule kOptions[] = {
    {"--help", false, false,
     [](AppOptions& o, const char*) -> Status {
         o.help = true;
         return {};
     }},
    {"-h", false, false,
     [](AppOptions& o, const char*) -> Status {
         o.help = true;
         return {};
     }},
    {"--version", false, false,
     [](AppOptions& o, const char*) -> Status {
         o.version = true;
         return {};
     }},
    {"--headless", false, false,
     [](AppOptions& o, const char*) -> Status {
         o.headless = true;
         return {};
     }},
    {"--data-dir", true, false, SetDataDir},
    {"--assets", true, false,
     [](AppOptions& o, const char* v) -> Status {
         o.assetsDir = v;
         return {};
     }},
    {"--usage-server", true, false,
     [](AppOptions& o, const char* v) -> Status {
         o.usageServer = v;
         return {};
     }},
    {"--no-usage-reports", false, false,
     [](AppOptions& o, const char*) -> Status {
         o.noUsageReports = true;
         return {};
     }},
    {"--ads", true, false, SetAds},
    {"--ad-seconds", true, true, SetAdSeconds},
    {"--seed", true, true, SetSeed},
    {"--dt", true, true, SetDt},
    {"--frames", true, true, SetFrames},
    {"--script", true, false, SetScript},
    {"--desktop-clipboard", false, false,
     [](AppOptions& o, const char*) -> Status {
         o.desktopClipboard = true;
         return {};
     }},
    {"--size", true, true, SetSize},
};

const OptionRule* FindOption(std::string_view name) {
    for (const auto& option : kOptions)
        if (name == option.name) return &option;
    return nullptr;
}
}  // namespace

bool ParseFiniteNumber(const std::string& s, double& v) {
    if (s.empty()) return false;
    size_t used = 0;
    try {
        v = std::stod(s, &used);
    } catch (...) {
        return false;
    }
    return used == s.size() && std::isfinite(v);
}

Result<AppOptions> ParseOptions(int argc, char** argv) {
    AppOptions o;
    std::string inlineValue;  // the VALUE of --option=VALUE
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        bool hasInline = false;
        if (size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string_view::npos) {
            inlineValue.assign(a.substr(eq + 1));
            a = a.substr(0, eq);
            hasInline = true;
        }
        const OptionRule* option = FindOption(a);
        if (!option) return MakeError("unknown option " + std::string(a));
        const char* v = nullptr;
        if (option->takesValue && hasInline) {
            v = inlineValue.c_str();
            hasInline = false;
        } else if (option->takesValue && i + 1 < argc) {
            v = argv[++i];
        } else if (option->takesValue && !option->ownMissingMessage) {
            return MakeError(std::string(option->name) + " needs a value");
        }
        if (Status applied = option->apply(o, v); !applied) return applied.error();
        if (hasInline) return MakeError(std::string(a) + " takes no value");
    }
    return o;
}
