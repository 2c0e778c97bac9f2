// Tapvault: starts the game in a window, or headless for scripts and tests.
#include <stdlib.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/AppOptions.h"
#include "app/GameHost.h"
#include "app/HeadlessDriver.h"
#include "app/WindowedGame.h"
#include "platform/Log.h"

namespace {
// A headless run without --data-dir plays in a fresh folder of its own, never on the
// player's save; the folder goes when the run ends.
class ScratchDataDir {
public:
    bool Create(std::string& error) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/tapvault-headless-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            error = "cannot create a temporary data folder " + pattern;
            return false;
        }
        path_ = pattern;
        std::fprintf(stderr, "tapvault: no --data-dir given; this run uses the temporary folder %s (removed at exit)\n",
                     path_.c_str());
        return true;
    }
    ~ScratchDataDir() {
        if (path_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
}  // namespace

int main(int argc, char** argv) {
    // Dates in the settings follow the player's regional format, as on a phone.
    std::setlocale(LC_TIME, "");
    Log::ThresholdFromEnvironment();
    std::string error;
    auto opts = ParseOptions(argc, argv, error);
    if (!opts) {
        std::fprintf(stderr, "tapvault: %s\n%s", error.c_str(), UsageText());
        return 2;
    }
    if (opts->help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (opts->version) {
        std::printf("tapvault %s\n", TAPVAULT_VERSION);
        return 0;
    }
    if (!opts->headless) return RunWindowedGame(*opts);

    ScratchDataDir scratch;  // outlives the host, which holds files in it
    if (opts->dataDir.empty()) {
        if (!scratch.Create(error)) {
            std::fprintf(stderr, "tapvault: %s\n", error.c_str());
            return 1;
        }
        opts->dataDir = scratch.path();
    }
    GameHost host;
    if (!host.Init(*opts, nullptr, error)) {
        std::fprintf(stderr, "tapvault: %s\n", error.c_str());
        return 1;
    }
    host.Start();
    HeadlessDriver driver(host, opts->dt, MakeScreenshotter(host.assetsDir()));
    if (!opts->script.empty())
        if (int rc = driver.RunScriptSource(opts->script, std::cout, std::cerr); rc != 0) return rc;
    driver.RunFrames(opts->frames);
    driver.Dump(std::cout);
    return 0;
}
