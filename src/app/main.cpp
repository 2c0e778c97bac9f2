// Tapvault: starts the game in a window, or headless for scripts and tests.
#include <cstdlib>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "app/GameHost.h"
#include "app/HeadlessDriver.h"
#include "app/SaveCommand.h"
#include "app/ScriptSource.h"
#include "app/Simulator.h"
#include "app/WindowedGame.h"
#include "services/Log.h"
#include "services/Regional.h"

namespace {
// A headless run without --data-dir plays in a fresh folder of its own, never on the
// player's save; the folder goes when the run ends.
class ScratchDataDir {
public:
    Status Create() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/tapvault-headless-XXXXXX";
        if (!mkdtemp(pattern.data())) return MakeError("cannot create a temporary data folder " + pattern);
        path_ = pattern;
        std::fprintf(stderr, "tapvault: no --data-dir given; this run uses the temporary folder %s (removed at exit)\n",
                     path_.c_str());
        return {};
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

// An exception that reaches main is a bug: it terminates the program with its stack intact
// for the crash report rather than being turned into an ordinary exit status here.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
    // Shown numbers and older stored dates follow the player's regional settings.
    if (Status regionalOk = regional::Use(""); !regionalOk)
        Log::Warning("Regional settings: " + regionalOk.error().message + "; using the C locale");
    Log::ThresholdFromEnvironment();
    // `tapvault sim ...` plays the economy through by itself.
    if (argc >= 2 && std::string(argv[1]) == "sim") return sim::Main(std::vector<std::string>(argv + 2, argv + argc));
    if (argc > 1 && std::string(argv[1]) == "save") return RunSaveCommand(argc - 1, argv + 1, std::cout, std::cerr);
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
    // The whole script is read first, for the window as for headless: a source that cannot
    // be one is refused before the game creates any file.
    if (!opts->script.empty()) {
        Result<std::string> read = ReadScriptSource(opts->script, std::cin);
        if (!read) {
            std::fprintf(stderr, "tapvault: %s\n", read.error().message.c_str());
            return 2;
        }
        opts->scriptText = std::move(*read);
    }
    if (!opts->headless) return RunWindowedGame(*opts);

    ScratchDataDir scratch;  // outlives the host, which holds files in it
    if (opts->dataDir.empty()) {
        if (Status created = scratch.Create(); !created) {
            std::fprintf(stderr, "tapvault: %s\n", created.error().message.c_str());
            return 1;
        }
        opts->dataDir = scratch.path();
    }
    GameHost host;
    if (Status started = host.Init(*opts, nullptr); !started) {
        std::fprintf(stderr, "tapvault: %s\n", started.error().message.c_str());
        return 1;
    }
    host.Start();
    HeadlessDriver driver(host, opts->dt, MakeScreenshotter(host.assetsDir()));
    int rc = 0;
    if (!opts->script.empty()) {
        std::istringstream in(opts->scriptText);
        rc = driver.RunScript(in, std::cout, std::cerr);
    }
    if (rc != 0) return rc;
    driver.RunFrames(opts->frames);
    driver.Dump(std::cout);
    return 0;
}
