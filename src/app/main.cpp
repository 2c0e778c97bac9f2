// Tapvault: starts the game in a window, or headless for scripts and tests.
#include <clocale>
#include <cstdio>
#include <iostream>

#include "app/AppOptions.h"
#include "app/GameHost.h"
#include "app/HeadlessDriver.h"
#include "app/WindowedGame.h"
#include "platform/Log.h"

int main(int argc, char** argv) {
    // Dates in the settings follow the player's regional format, as on a phone.
    std::setlocale(LC_TIME, "");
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
