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
           "  --script FILE|-       input script (one command per line), headless or in the window;\n"
           "                        the run prints the state as JSON and ends after it\n"
           "    --seed N            fix the random source\n"
           "    --dt SECONDS        fixed frame time (default 1/60; in the window: measured)\n"
           "    --frames N          frames to run after the script (default 1)\n"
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

Result<AppOptions> ParseOptions(int argc, char** argv) {
    AppOptions o;
    std::string error;
    std::string inlineValue;  // the VALUE of --option=VALUE
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        bool hasInline = false;
        if (size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string_view::npos) {
            inlineValue.assign(a.substr(eq + 1));
            a = a.substr(0, eq);
            hasInline = true;
        }
        auto value = [&](const char* flag) -> const char* {
            if (hasInline) {
                hasInline = false;
                return inlineValue.c_str();
            }
            if (i + 1 >= argc) {
                error = std::string(flag) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--data-dir") {
            const char* v = value("--data-dir");
            if (!v) return MakeError(error);
            if (!*v) {
                error = "--data-dir needs a folder name (it is empty)";
                return MakeError(error);
            }
            o.dataDir = v;
        } else if (a == "--assets") {
            const char* v = value("--assets");
            if (!v) return MakeError(error);
            o.assetsDir = v;
        } else if (a == "--usage-server") {
            const char* v = value("--usage-server");
            if (!v) return MakeError(error);
            o.usageServer = v;
        } else if (a == "--no-usage-reports") {
            o.noUsageReports = true;
        } else if (a == "--ads") {
            const char* v = value("--ads");
            if (!v) return MakeError(error);
            std::string m = v;
            if (m != "normal" && m != "fail" && m != "none") {
                error = "--ads takes normal, fail or none";
                return MakeError(error);
            }
            o.adsMode = m == "normal" ? "" : m;
        } else if (a == "--ad-seconds") {
            const char* v = value("--ad-seconds");
            if (!v || !ParseFloat(v, o.adSeconds) || o.adSeconds < 0) {
                error = "--ad-seconds takes a number of seconds (0 or more)";
                return MakeError(error);
            }
        } else if (a == "--seed") {
            const char* v = value("--seed");
            long long n;
            if (!v || !ParseInt(v, n)) {
                error = "--seed takes a whole number";
                return MakeError(error);
            }
            o.seed = uint64_t(n);
        } else if (a == "--dt") {
            const char* v = value("--dt");
            if (!v || !ParseFloat(v, o.dt) || o.dt <= 0 || o.dt > 1) {
                error = "--dt takes a frame time in seconds (0 < dt <= 1)";
                return MakeError(error);
            }
            o.dtGiven = true;
        } else if (a == "--frames") {
            const char* v = value("--frames");
            long long n;
            if (!v || !ParseInt(v, n) || n < 0 || n > 100000000) {
                error = "--frames takes a whole number of frames";
                return MakeError(error);
            }
            o.frames = int(n);
        } else if (a == "--script") {
            const char* v = value("--script");
            if (!v) return MakeError(error);
            if (!*v) {
                error = "--script needs a file name or - (it is empty)";
                return MakeError(error);
            }
            o.script = v;
        } else if (a == "--size") {
            const char* v = value("--size");
            long long wide = 0, high = 0;
            const char* x = v ? std::strchr(v, 'x') : nullptr;
            if (!x || !ParseInt(std::string(v, x).c_str(), wide) || !ParseInt(x + 1, high) || wide < 90 || high < 160 ||
                wide > 16384 || high > 16384) {
                error = "--size takes WIDTHxHEIGHT (90x160 to 16384x16384)";
                return MakeError(error);
            }
            o.width = int(wide);
            o.height = int(high);
            o.sizeGiven = true;
        } else {
            error = "unknown option " + std::string(a);
            return MakeError(error);
        }
        if (hasInline) {
            error = std::string(a) + " takes no value";
            return MakeError(error);
        }
    }
    return o;
}
