// Tapvault: starts the game in a window, or headless for scripts and tests.
#include <clocale>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/AppOptions.h"
#include "app/GameHost.h"
#include "app/HeadlessDriver.h"
#include "app/WindowedGame.h"
#include "platform/Log.h"

// An exception that reaches main is a bug: it terminates the program with its stack intact
// for the crash report rather than being turned into an ordinary exit status here.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
    // Dates in the settings follow the player's regional format, as on a phone.
    std::setlocale(LC_TIME, "");
    Result<AppOptions> opts = ParseOptions(argc, argv);
    if (!opts) {
        std::fprintf(stderr, "tapvault: %s\n%s", opts.error().message.c_str(), UsageText());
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
    if (Status started = host.Init(*opts, nullptr); !started) {
        std::fprintf(stderr, "tapvault: %s\n", started.error().message.c_str());
        return 1;
    }
    host.Start();
    HeadlessDriver driver(host, opts->dt, MakeScreenshotter(host.assetsDir()));
    int rc = 0;
    if (!opts->script.empty()) {
        if (opts->script == "-") {
            rc = driver.RunScript(std::cin, std::cout, std::cerr);
        } else {
            std::ifstream f(opts->script);
            if (!f) {
                std::fprintf(stderr, "tapvault: cannot read script %s\n", opts->script.c_str());
                return 2;
            }
            rc = driver.RunScript(f, std::cout, std::cerr);
        }
    }
    if (rc != 0) return rc;
    driver.RunFrames(opts->frames);
    driver.Dump(std::cout);
    return 0;
}
