// Desktop behaviour: this machine's table (volumes, usage choice) surviving a reset and
// a prestige, the settings menu's options, flags written --option=value, the log's
// format, level and files, the XDG folders, the headless run's own data folder, the
// refusal to run without a display, the glyph atlas, the sprite cache on disk and the
// full-screen and quit keys.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <cstdlib>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>

#include "DriverRun.h"
#include "TestWorld.h"
#include "app/AppOptions.h"
#include "backends/sdl/DrawListRenderer.h"
#include "backends/sdl/FrameDamage.h"
#include "backends/sdl/GlyphAtlas.h"
#include "backends/sdl/SdlBackend.h"
#include "backends/sdl/SpriteTextureCache.h"
#include "engine/UI.h"
#include "game/core/DeviceSettings.h"
#include "game/core/GameManager.h"
#include "game/shop/PrestigeManager.h"
#include "services/Log.h"
#include "services/UsageServer.h"
#include "services/XdgDirs.h"

namespace fs = std::filesystem;
using G = GameManager;

namespace {

// Two random draws go into the name, so tests running side by side get folders of their own.
// Nothing removes the folder by itself: each test that asks for one ends with remove_all.
std::string ScratchDir(const std::string& stem) {
    std::random_device rd;
    fs::path p = fs::temp_directory_path() / ("tapvault-" + stem + "-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(p);
    return p.string();
}

// Looks the component up again on each call instead of keeping a pointer, because Restart and
// StartGame put a new game in place of the old one. Call it only once a game has started, since it
// goes through the controller.
DeviceSettings* Device() { return G::Controller()->gameObject()->GetComponent<DeviceSettings>(); }

// Restores an environment variable when the test ends.
class EnvVar {
public:
    // A null value unsets the variable for the guard's lifetime, while an empty string sets it to
    // empty. The folder tests need both cases.
    EnvVar(const char* name, const char* value) : name_(name) {
        // The old value is copied before setenv or unsetenv runs, because the pointer from getenv
        // may no longer hold once the environment changes.
        if (const char* old = std::getenv(name)) old_ = old;
        had_ = std::getenv(name) != nullptr;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Guards in one scope are undone in reverse order, so a nested guard on the same name gives
    // back the outer guard's value first.
    ~EnvVar() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard. The string literals used here
    // do.
    const char* name_;
    std::string old_;
    // Tells a variable that was set to empty from one that was not set at all; old_ is empty in
    // both cases.
    bool had_ = false;
};

// Returns -1 when the database cannot be opened or the query fails, so a missing table is not
// mistaken for an empty one, which gives 0. The table name is joined into the SQL because SQLite
// cannot bind an identifier as a parameter.
int CountRows(const std::string& db, const std::string& table) {
    sqlite3* h = nullptr;
    // Read-only mode also keeps SQLite from creating a missing file, which would turn a wrong path
    // into a new, empty database.
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return -1;
    sqlite3_stmt* st = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(h, ("SELECT COUNT(*) FROM " + table).c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int(st, 0);
    // The statement goes before the connection, since sqlite3_close refuses to close while a
    // statement is still open. Finalizing a null statement, as after a failed prepare, does
    // nothing.
    sqlite3_finalize(st);
    sqlite3_close(h);
    return n;
}

}  // namespace

// ------------------------------------------------------------------ device table

TEST(DeviceTable, VolumesAndUsageChoiceSurviveResetPrestigeAndRestart) {
    TestWorld tw;
    tw.StartGame();
    tw.Frames(2);
    ASSERT_TRUE(tw.Click("SetSettingsMenu.true"));
    ASSERT_TRUE(tw.Click("SetDeviceMenu.true"));
    tw.Frames(1);
    // The three volumes differ from each other and from 1, so a mixed-up key or a value that fell
    // back to its default shows in the checks below.
    Device()->SetMasterVolume(0.25f);
    Device()->SetMusicVolume(0.5f);
    Device()->SetEffectsVolume(0.75f);
    // Set to true first so that the click has one known outcome, false, whatever default the build
    // has.
    SetUsageReportsChosen(true);
    ASSERT_TRUE(tw.Click("ToggleUsageReports"));
    EXPECT_FALSE(UsageReportsChosen());
    tw.Frames(1);
    EXPECT_FLOAT_EQ(tw.audio().CurrentMix().master, 0.25f);
    EXPECT_FLOAT_EQ(tw.audio().CurrentMix().music, 0.5f);
    EXPECT_FLOAT_EQ(tw.audio().CurrentMix().effects, 0.75f);
    // The flag picks the music volume: 0.8 * 0.25 * 0.5 = 0.1. With the effects volume it would
    // have been 0.15.
    EXPECT_FLOAT_EQ(tw.audio().Mixed(0.8f, true), 0.8f * 0.25f * 0.5f);

    // A reset deletes every game key; the device table stays.
    G::Controller()->ResetAllGameData();
    tw.Frames(2);
    // A prestige wipes the game's keys too.
    PrestigeManager::PrestigeGameToNextLevel();
    tw.Frames(2);
    // CountRows reads the file through a connection of its own, which sees only what has been
    // committed.
    tw.settings().Commit();
    const std::string db = tw.dataDir() + "/settings.sqlite3";
    // The four rows are the three volumes and the usage choice set above.
    EXPECT_EQ(CountRows(db, "device"), 4);
    // The fallback of 1 differs from the expected value here and in the next check, so a lost key
    // fails instead of passing by its default.
    EXPECT_FLOAT_EQ(tw.device().GetFloat(DeviceSettings::kMasterVolumeKey, 1), 0.25f);
    EXPECT_EQ(tw.device().GetInt(kUsageReportsKey, 1), 0);

    tw.Restart();
    // Restart happens inside this test's process, where the choice made earlier would still be in
    // force. Without this line the start would not show whether the stored choice is applied over
    // the default.
    SetUsageReportsChosen(UsageReportsBuildDefault());  // a new process starts from the build's default
    tw.StartGame();
    tw.Frames(1);
    EXPECT_FLOAT_EQ(tw.audio().CurrentMix().master, 0.25f);
    EXPECT_FLOAT_EQ(tw.audio().CurrentMix().effects, 0.75f);
    // The slider's value and its fill are checked apart from the mix, since a loaded volume has to
    // reach the sound and both parts of the widget.
    EXPECT_FLOAT_EQ(Device()->MasterSlider.get()->value, 0.25f);
    EXPECT_FLOAT_EQ(Device()->MasterSlider.get()->fill.get()->fillAmount, 0.25f);
    // The choice is shared by the whole process, so it is put back for the tests that follow.
    SetUsageReportsChosen(UsageReportsBuildDefault());
}

TEST(DeviceTable, ScientificNotationIsThisMachinesChoiceAndOutlivesAPrestige) {
    TestWorld tw;
    tw.StartGame();
    tw.Frames(2);
    ASSERT_TRUE(tw.Click("SetSettingsMenu.true"));
    ASSERT_TRUE(tw.Click("SetDeviceMenu.true"));
    tw.Frames(1);
    Label* caption = Device()->NotationText.get();
    ASSERT_NE(caption, nullptr);
    // The caption shows a sample number in the notation in force, so it tells the two states
    // apart: 1.23M with suffixes, 1.23e6 in scientific notation.
    EXPECT_EQ(caption->text, "1.23M");
    ASSERT_TRUE(tw.Click("ToggleNotation"));
    EXPECT_EQ(caption->text, "1.23e6");
    // The next frame brings the new balance into the label. 123456789 is cut to three digits,
    // 1.23, with eight digits after the first, hence e8.
    G::Coins = 123456789;
    tw.Frames(1);
    EXPECT_EQ(G::Controller()->CoinText->text, "1.23e8") << "the balance follows the choice";

    PrestigeManager::PrestigeGameToNextLevel();
    tw.Frames(2);
    // The formatter is called directly with a string of digits, which shows that the prestige left
    // the notation itself alone and not just a label.
    EXPECT_EQ(G::MakeCommaStellen("1234567"), "1.23e6");
    // Commits the device table before the restart, which must find the choice there.
    tw.device().Commit();
    EXPECT_EQ(tw.device().GetInt(DeviceSettings::kNotationKey, 0), 1);

    tw.Restart();  // a new process starts with the suffixes until the device table is read
    EXPECT_EQ(G::MakeCommaStellen("1234567"), "1.23M");
    tw.StartGame();
    tw.Frames(1);
    EXPECT_EQ(G::MakeCommaStellen("1234567"), "1.23e6");
    ASSERT_TRUE(tw.Click("SetSettingsMenu.true"));
    ASSERT_TRUE(tw.Click("SetDeviceMenu.true"));
    tw.Frames(1);
    // The choice now comes from the stored table and not from a click in this run, and the same
    // toggle must still turn it back to suffixes.
    ASSERT_TRUE(tw.Click("ToggleNotation"));
    EXPECT_EQ(G::MakeCommaStellen("1234567"), "1.23M");
}

TEST(DeviceTable, SliderFollowsThePointerAndScriptClicksMoveNothing) {
    TestWorld tw;
    tw.StartGame();
    tw.Frames(2);
    ASSERT_TRUE(tw.Click("SetSettingsMenu.true"));
    ASSERT_TRUE(tw.Click("SetDeviceMenu.true"));
    tw.Frames(1);
    GameObject* slider = tw.world().Find("SetMusicVolume");
    ASSERT_NE(slider, nullptr);
    float cx, cy, w, h;
    // cx and cy are the middle of the slider, so its left edge is at cx - w / 2 and cx - w / 4
    // lies a quarter of the way along. For a width of 200 that is 50 from the left edge, or 0.25.
    tw.world().UIRectOf(slider, cx, cy, w, h);
    // Press at a quarter, drag to three quarters, let go.
    tw.world().QueueInput({InputEvent::Kind::PointerDown, {cx - w / 4, cy}});
    // The press gets a frame of its own, so the value it sets can be read before the drag changes
    // it.
    tw.Frames(1);
    EXPECT_NEAR(tw.audio().CurrentMix().music, 0.25f, 0.01f);
    // The pointer also strays 5 units down; only the horizontal position may count towards the
    // value.
    tw.world().QueueInput({InputEvent::Kind::PointerMove, {cx + w / 4, cy + 5}});
    tw.Frames(1);
    tw.world().QueueInput({InputEvent::Kind::PointerUp, {cx + w / 4, cy + 5}});
    tw.Frames(1);
    EXPECT_NEAR(tw.audio().CurrentMix().music, 0.75f, 0.01f);
    // The dragged value has to reach the stored table as well as the mix, or it would be lost at
    // the next start.
    EXPECT_NEAR(tw.device().GetFloat(DeviceSettings::kMusicVolumeKey, 1), 0.75f, 0.01f);
    // Closing the settings menu takes the options along.
    ASSERT_TRUE(tw.Click("SetSettingsMenu.false"));
    tw.Frames(1);
    EXPECT_FALSE(Device()->DeviceMenu.get()->ActiveSelf());
}

TEST(DeviceTable, SaveFolderShownAndOpenedAsFileUrl) {
    // Slashes stay as they are, while a space becomes %20 and # becomes %23. A bare # would begin
    // a fragment and cut the path short.
    EXPECT_EQ(DeviceSettings::FileUrl("/home/a b/x#1"), "file:///home/a%20b/x%231");
    TestWorld tw;
    tw.StartGame();
    tw.Frames(1);
    EXPECT_EQ(Device()->SaveFolderText.get()->text, tw.dataDir());
    // No quit button outside the desktop window.
    EXPECT_EQ(tw.world().Find("QuitGame"), nullptr);
    // Called directly, as there is no button to click here. It only raises a flag on the platform,
    // so the test process goes on running.
    Device()->QuitGame();
    EXPECT_TRUE(tw.world().platform().quitRequested);
}

// ------------------------------------------------------------------ flags

TEST(Options, OptionEqualsValueReadsLikeTwoWords) {
    // The error text is compared only for cases with ok set to false; the others are checked by
    // their first argument further down.
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string error;
    } cases[] = {
        {{"--data-dir=/tmp/x", "--seed=7", "--size=300x600"}, true, ""},
        {{"--data-dir", "/tmp/x", "--seed", "7", "--size", "300x600"}, true, ""},
        {{"--usage-server="}, true, ""},
        {{"--script=a=b"}, true, ""},
        {{"--headless=yes"}, false, "--headless takes no value"},
        {{"--seed=abc"}, false, "--seed takes a whole number"},
        {{"--colour=red"}, false, "unknown option --colour"},
    };
    for (auto& c : cases) {
        // argv holds pointers into the strings of c.args, so these must stay in place until
        // parsing is done. The loops take non-const references because argv needs writable
        // characters.
        std::vector<char*> argv{const_cast<char*>("tapvault")};
        for (auto& a : c.args) argv.push_back(a.data());
        auto o = ParseOptions(int(argv.size()), argv.data());
        // Names the case by its first argument in a failure message, since the checks in the loop
        // share the same lines.
        SCOPED_TRACE(c.args.front());
        ASSERT_EQ(o.ok(), c.ok) << (o ? "" : o.error().message);
        if (!c.ok) {
            EXPECT_EQ(o.error().message, c.error);
            continue;
        }
        // rfind with position 0 is a test for a prefix. It takes in both the --data-dir=/tmp/x and
        // the --data-dir /tmp/x case, so both spellings must give the same values.
        if (c.args.front().rfind("--data-dir", 0) == 0) {
            EXPECT_EQ(o->dataDir, "/tmp/x");
            EXPECT_EQ(o->seed, 7u);
            EXPECT_EQ(o->width, 300);
            EXPECT_TRUE(o->sizeGiven);
        }
        if (c.args.front() == "--usage-server=") {
            // An address given as empty must stay distinct from the option not being given, so the
            // optional has to hold a value, and that value is "".
            ASSERT_TRUE(o->usageServer.has_value());
            EXPECT_EQ(*o->usageServer, "");
        }
        if (c.args.front() == "--script=a=b") {
            // Only the first = separates the option from its value; later ones belong to the
            // value.
            EXPECT_EQ(o->script, "a=b");
        }
    }
}

// ------------------------------------------------------------------ log

TEST(LogLines, TimeStampAndLevelThenTheMessageUnchanged) {
    // regex_match needs the whole line to fit, so nothing may come before the date or after the
    // message. The lone % at the end shows that the message is not taken as a format string.
    const std::regex shape(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} \[warning\] Form upload complete! 100 %)");
    EXPECT_TRUE(std::regex_match(Log::Format(LogLevel::Warning, "Form upload complete! 100 %"), shape))
        << Log::Format(LogLevel::Warning, "Form upload complete! 100 %");
    // Level names are matched in lower case only: INFO and the empty string give no level.
    struct Case {
        const char* text;
        std::optional<LogLevel> level;
    } cases[] = {{"error", LogLevel::Error}, {"warning", LogLevel::Warning}, {"info", LogLevel::Info},
                 {"debug", LogLevel::Debug}, {"INFO", std::nullopt},         {"", std::nullopt}};
    for (auto& c : cases) EXPECT_EQ(Log::ParseLevel(c.text), c.level) << c.text;
}

TEST(LogLines, ThresholdFiltersTheFileAndKeepsTheLastFiveRuns) {
    const std::string dir = ScratchDir("logs");
    // Makes seven older logs, with 20200100 to 20200106 in their names. The names carry the age,
    // as all seven files are written at nearly the same moment.
    for (int i = 0; i < 7; ++i) std::ofstream(dir + "/tapvault-2020010" + std::to_string(i) + "T000000-1.log") << i;
    std::ofstream(dir + "/notes.txt") << "not a log";
    // The limit of five includes the file opened now, so the four newest old logs, 03 to 06, stay
    // and 00 to 02 go.
    auto path = Log::OpenFile(dir, 5);
    ASSERT_TRUE(path) << path.error().message;
    // The threshold holds for the whole process, so it is saved here and put back after the two
    // test lines.
    const LogLevel before = Log::Threshold();
    Log::SetThreshold(LogLevel::Warning);
    Log::Info("an info line");
    Log::Warning("a warning line");
    Log::SetThreshold(before);
    // Closed before the file is read back, so that both lines have left the stream's buffer, and
    // before the folder is removed.
    Log::CloseFile();

    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    EXPECT_EQ(names.size(), 6u);  // five runs and the other file
    EXPECT_TRUE(names.count("notes.txt"));
    EXPECT_FALSE(names.count("tapvault-20200100T000000-1.log"));
    EXPECT_FALSE(names.count("tapvault-20200102T000000-1.log"));
    // 03 is the oldest log that stays and 02, checked above, the newest that goes; together they
    // pin the exact edge of the limit.
    EXPECT_TRUE(names.count("tapvault-20200103T000000-1.log"));
    EXPECT_TRUE(names.count(fs::path(*path).filename().string()));
    std::ifstream f(*path);
    std::string all((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(all.find("an info line"), std::string::npos);
    EXPECT_NE(all.find("[warning] a warning line"), std::string::npos);
    fs::remove_all(dir);
}

TEST(LogLines, EnvironmentSetsTheLevelOnStderr) {
    const std::string dir = ScratchDir("loglevel");
    auto quiet = RunBinary("--headless --frames 2 --data-dir " + dir, "TAPVAULT_LOG=error");
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err.find("[info]"), std::string::npos) << quiet.err;
    auto normal = RunBinary("--headless --frames 2 --data-dir " + dir, "TAPVAULT_LOG=info");
    // The twelve characters after the T are the time with milliseconds: eight for hh:mm:ss, one
    // for the point and three digits.
    EXPECT_TRUE(std::regex_search(normal.err, std::regex(R"(\n?\d{4}-\d\d-\d\dT[\d:.]{12} \[info\] )"))) << normal.err;
    auto bad = RunBinary("--headless --frames 2 --data-dir " + dir, "TAPVAULT_LOG=loud");
    // The message has to repeat the rejected value and list the accepted words.
    EXPECT_NE(bad.err.find("TAPVAULT_LOG=loud is not error, warning, info or debug"), std::string::npos);
    fs::remove_all(dir);
}

// ------------------------------------------------------------------ folders

TEST(Folders, RelativeXdgValuesAreIgnored) {
    // Fixes the home folder, so that the fallback paths below do not depend on who runs the test.
    EnvVar home("HOME", "/home/player");
    struct Case {
        const char* value;
        std::string want;
    } cases[] = {{"/data/xdg", "/data/xdg"},
                 {"relative/dir", "/home/player/.local/share"},
                 {"", "/home/player/.local/share"},
                 {nullptr, "/home/player/.local/share"}};
    for (auto& c : cases) {
        // Made inside the loop, so each case is undone before the next one sets the variable. The
        // null case tests the variable being unset.
        EnvVar x("XDG_DATA_HOME", c.value);
        EXPECT_EQ(XdgDataHome(), c.want) << (c.value ? c.value : "(unset)");
    }
    // These two names are relative, one plain and one starting with ./, and both must give way to
    // the default under HOME.
    EnvVar state("XDG_STATE_HOME", "state");
    EnvVar cache("XDG_CACHE_HOME", "./cache");
    EXPECT_EQ(XdgStateHome(), "/home/player/.local/state");
    EXPECT_EQ(XdgCacheHome(), "/home/player/.cache");
}

TEST(Folders, HeadlessWithoutDataDirPlaysInATemporaryFolderAndRemovesIt) {
    const std::string home = ScratchDir("home");
    const std::string tmp = ScratchDir("tmp");
    // XDG_DATA_HOME is empty, so the usual data folder would lie under the scratch home. With
    // TMPDIR in a scratch folder too, anything left in either place can be seen.
    auto r = RunBinary("--headless --frames 3", "HOME=" + home + " XDG_DATA_HOME= TMPDIR=" + tmp);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::smatch m;
    // The folder's name is random, so it is read from the program's own message on stderr.
    ASSERT_TRUE(std::regex_search(r.err, m, std::regex("uses the temporary folder (\\S+) \\(removed at exit\\)")))
        << r.err;
    EXPECT_EQ(m[1].str().rfind(tmp + "/tapvault-headless-", 0), 0u) << m[1];
    EXPECT_FALSE(fs::exists(m[1].str()));
    // The run must not touch the folder where a player's own save would be.
    EXPECT_FALSE(fs::exists(home + "/.local/share/tapvault"));
    EXPECT_TRUE(fs::is_empty(tmp));
    fs::remove_all(home);
    fs::remove_all(tmp);
}

TEST(Folders, WindowWithoutADisplayExitsWithAMessage) {
    const std::string dir = ScratchDir("nodisplay");
    // The second argument removes variables here instead of setting them, so the program finds no
    // display even when the tests run on a desktop.
    auto r = RunBinary("--data-dir " + dir, "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no display found"), std::string::npos) << r.err;
    fs::remove_all(dir);
}

// libcurl and what it pulls in are loaded with the first usage report, not at start: a
// game with the reports off never loads them.
TEST(StartUp, TheHttpLibraryIsLoadedOnlyToSendAReport) {
    const std::string dir = ScratchDir("nocurl");
    // LD_DEBUG=libs makes the dynamic loader write each library it looks for to stderr, which is
    // where the next checks search.
    auto r = RunBinary("--headless --data-dir " + dir + " --usage-server off --frames 30 --script -", "LD_DEBUG=libs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Comes first because an empty list would also lack libcurl. Finding SDL in it shows that the
    // loader did report.
    EXPECT_NE(r.err.find("libSDL2"), std::string::npos) << "the loader's list is not there to check";
    EXPECT_EQ(r.err.find("libcurl"), std::string::npos) << "libcurl was loaded";
    fs::remove_all(dir);
}

// ------------------------------------------------------------------ drawing caches

class SoftwareRenderer : public ::testing::Test {
protected:
    // The renderer draws into a plain surface in memory, so the tests need no window and can read
    // the pixels from surface_.
    void SetUp() override {
        ASSERT_EQ(TTF_Init(), 0);
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface_, nullptr);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(renderer_, nullptr);
    }
    // Runs even when an assertion in SetUp failed, hence the null checks. The renderer goes before
    // the surface it draws into. Atlases and caches are locals of the test bodies, so their
    // textures are already gone by then.
    void TearDown() override {
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
        TTF_Quit();
    }
    // The game's own fonts come first, then the system folders. The glyph placement test relies on
    // this order when it picks entries 0 and 1.
    std::vector<std::string> FontDirs() const {
        return {TestWorld::AssetsDir() + "/fonts", "/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/TTF"};
    }
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

TEST_F(SoftwareRenderer, NewNumbersMakeNoNewTextures) {
    GlyphAtlas atlas(renderer_, FontDirs(), 32u << 20);
    if (!atlas.HasFonts()) GTEST_SKIP() << "no DejaVu Sans here";
    // Each frame draws the balance as an outline, again as a fill, and once more in a small size
    // with a caption.
    auto drawFrame = [&](const std::string& balance) {
        atlas.BeginFrame();
        atlas.Draw(balance, 46, true, 3, 10, 10, 1, {255, 255, 255, 255}, 0, {0, 0});
        atlas.Draw(balance, 46, true, 0, 13, 13, 1, {255, 200, 0, 255}, 0, {0, 0});
        atlas.Draw("CPS: " + balance, 22, true, 0, 10, 80, 1, {255, 255, 255, 255}, 0, {0, 0});
    };
    // The first frame holds all ten digits and the caption's letters, so no later number can need
    // a new glyph.
    drawFrame("0123456789");
    const size_t textures = atlas.Textures(), glyphs = atlas.GlyphsRendered(), bytes = atlas.Bytes();
    EXPECT_EQ(textures, 3u);  // one page for each size and outline
    // The largest value, 1000003 * 1999 + 7 = 1999006004, still fits a 32-bit int; a larger factor
    // or more rounds could overflow.
    for (int i = 0; i < 2000; ++i) drawFrame(std::to_string(1000003 * i + 7));
    EXPECT_EQ(atlas.Textures(), textures);
    EXPECT_EQ(atlas.Bytes(), bytes);
    // Only "CPS: " was new: C, P, S and the colon in the small size.
    EXPECT_EQ(atlas.GlyphsRendered(), glyphs);

    GlyphAtlas::Extent one, two;
    ASSERT_TRUE(atlas.Measure("88", 46, true, 0, one));
    ASSERT_TRUE(atlas.Measure("88\n8888", 46, true, 0, two));
    EXPECT_GT(two.width, one.width);
    EXPECT_GT(two.height, one.height);
    GlyphAtlas::Extent ring;
    ASSERT_TRUE(atlas.Measure("88", 46, true, 3, ring));
    // An outline of 3 adds 3 pixels on each side, so 6 in width and 6 in height.
    EXPECT_EQ(ring.width, one.width + 6);
    EXPECT_EQ(ring.height, one.height + 6);
}

// Every frame's texts together over the cap (large sizes at a high pixel density): what
// each frame draws stays, and only atlases no longer drawn are dropped.
TEST_F(SoftwareRenderer, TextsOverTheCapStayWhileTheyAreDrawn) {
    // The cap is 1 MiB, small enough for the three sizes below to go over it together.
    GlyphAtlas atlas(renderer_, FontDirs(), 1u << 20);
    if (!atlas.HasFonts()) GTEST_SKIP() << "no DejaVu Sans here";
    const int sizes[] = {138, 66, 54};
    auto drawFrame = [&](int count) {
        atlas.BeginFrame();
        for (int i = 0; i < count; ++i)
            atlas.Draw("Coins 1,234", sizes[i], true, 0, 0, 0, 1, {255, 255, 255, 255}, 0, {0, 0});
    };
    drawFrame(3);
    const size_t glyphs = atlas.GlyphsRendered(), textures = atlas.Textures();
    // Without going over the cap the rest of the test would prove nothing, so this is asserted
    // first.
    ASSERT_GT(atlas.Bytes(), size_t(1u << 20));
    for (int i = 0; i < 20; ++i) drawFrame(3);
    // An atlas dropped and rebuilt between frames would leave the texture count unchanged but
    // raise the glyph count, so both are checked.
    EXPECT_EQ(atlas.GlyphsRendered(), glyphs) << "glyphs drawn every frame were rendered again";
    EXPECT_EQ(atlas.Textures(), textures);
    // From here only the first size is drawn, so the other two atlases are out of use and may go.
    // The one left stays because it is still drawn.
    drawFrame(1);
    drawFrame(1);
    EXPECT_EQ(atlas.Textures(), 1u) << "atlases no longer drawn stay over the cap";
}

TEST_F(SoftwareRenderer, GlyphsLandWhereTheWholeLineWouldBeRendered) {
    GlyphAtlas atlas(renderer_, FontDirs(), 32u << 20);
    if (!atlas.HasFonts()) GTEST_SKIP() << "no DejaVu Sans here";
    const std::string font = std::filesystem::exists(FontDirs()[0] + "/DejaVuSans-Bold.ttf")
                                 ? FontDirs()[0] + "/DejaVuSans-Bold.ttf"
                                 : FontDirs()[1] + "/DejaVuSans-Bold.ttf";
    // The same 40 points as the atlas draws with at scale 1; any other size would make the
    // comparison meaningless.
    TTF_Font* f = TTF_OpenFont(font.c_str(), 40);
    if (!f) GTEST_SKIP() << "no bold font file";
    SDL_Surface* line = TTF_RenderUTF8_Blended(f, "Coins 1,234", {255, 255, 255, 255});
    ASSERT_NE(line, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    atlas.Draw("Coins 1,234", 40, true, 0, 0, 0, 1, {255, 255, 255, 255}, 0, {0, 0});
    // Makes SDL carry out its queued drawing, so that the surface holds the text before its pixels
    // are read.
    SDL_RenderPresent(renderer_);
    // Compare alpha coverage of the atlas drawing with SDL_ttf's one-piece rendering.
    long diff = 0, ink = 0;
    SDL_Surface* drawn = SDL_ConvertSurfaceFormat(surface_, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_Surface* ref = SDL_ConvertSurfaceFormat(line, SDL_PIXELFORMAT_ARGB8888, 0);
    for (int y = 0; y < ref->h; ++y)
        for (int x = 0; x < ref->w; ++x) {
            // The pitch is in bytes and may include padding, so it is divided by 4 to step over
            // rows of 32-bit pixels. In ARGB8888 alpha is the top byte.
            auto a = [](SDL_Surface* s, int px, int py) {
                return int(static_cast<uint32_t*>(s->pixels)[py * (s->pitch / 4) + px] >> 24);
            };
            auto r = [](SDL_Surface* s, int px, int py) {
                return int((static_cast<uint32_t*>(s->pixels)[py * (s->pitch / 4) + px] >> 16) & 255);
            };
            int want = a(ref, x, y), got = r(drawn, x, y);  // white drawn on black: red = coverage
            ink += want;
            diff += std::abs(want - got);
        }
    EXPECT_GT(ink, 0);
    // The summed difference is set against the total coverage, not the area, so empty background
    // does not hide an error. With an ink sum of 100000 the difference must stay below 5000.
    EXPECT_LT(double(diff) / double(ink), 0.05) << "glyphs are misplaced";
    SDL_FreeSurface(drawn);
    SDL_FreeSurface(ref);
    SDL_FreeSurface(line);
    TTF_CloseFont(f);
}

TEST_F(SoftwareRenderer, SpritesRasteriseOncePerSizeAcrossRunsAndWithinABudget) {
    const std::string cache = ScratchDir("sprites");
    const std::string art = TestWorld::AssetsDir() + "/art";
    float glowReach = 0;
    {
        // The block ends this cache before the next one is made, so the second has nothing in
        // memory and can only use the files on disk.
        SpriteTextureCache first(renderer_, art, 64u << 20, cache);
        first.BeginFrame(false);
        ASSERT_NE(first.Get("icon.svg", 100), nullptr);
        ASSERT_NE(first.Get("fx/glow.svg", 100), nullptr);
        EXPECT_EQ(first.TotalRasterisations(), 2u);
        EXPECT_EQ(first.TotalCacheLoads(), 0u);
        glowReach = first.Reach("fx/glow.svg");
        // The glow's light fades out before the corners of its square.
        EXPECT_GT(glowReach, 0.9f);
        EXPECT_LT(glowReach, 1.1f);
    }
    size_t files = 0;
    // Adds one for each .bmp file; one is expected for each of the two pictures.
    for (auto& e : fs::directory_iterator(cache)) files += e.path().extension() == ".bmp";
    EXPECT_EQ(files, 2u);
    {
        SpriteTextureCache second(renderer_, art, 64u << 20, cache);
        second.BeginFrame(false);
        const auto* t = second.Get("icon.svg", 100);
        ASSERT_NE(t, nullptr);
        // The request was for 100 but the texture is 128 wide, so callers must read the size from
        // the result and not assume the one they asked for.
        EXPECT_EQ(t->width, 128);
        // Read back with its transparency: the same see-through texels as rasterised.
        const auto* glow = second.Get("fx/glow.svg", 100);
        ASSERT_NE(glow, nullptr);
        EXPECT_FALSE(glow->opaque);
        // The reach must come out the same from the file as from the fresh drawing, although
        // nothing is rasterised in this run.
        EXPECT_FLOAT_EQ(second.Reach("fx/glow.svg"), glowReach);
        EXPECT_EQ(second.TotalRasterisations(), 0u);
        EXPECT_EQ(second.TotalCacheLoads(), 2u);
    }
    // Many new pictures in one frame: the budget leaves some for later frames, which
    // then draw them; none is a placeholder.
    std::vector<std::string> pictures;
    for (auto& e : fs::directory_iterator(art + "/ui"))
        if (e.path().extension() == ".svg") pictures.push_back("ui/" + e.path().filename().string());
    ASSERT_GT(pictures.size(), 8u);
    // No cache folder is given, so each picture has to be rasterised and the budget comes into
    // play.
    SpriteTextureCache lazy(renderer_, art, 64u << 20);
    int deferred = 0, frames = 0;
    // Ends with the first frame that gets all the pictures. The limit of 200 keeps a cache that
    // never catches up from hanging the test.
    for (bool all = false; !all && frames < 200; ++frames) {
        lazy.BeginFrame();
        all = true;
        for (auto& p : pictures) {
            bool got = lazy.Get(p, 900) != nullptr;
            if (!got) {
                // Null is allowed only when the cache says it put work off; null for another
                // reason, such as a picture that cannot be read, fails here.
                EXPECT_TRUE(lazy.Deferred()) << p;
                ++deferred;
            }
            all = all && got;
        }
    }
    EXPECT_GT(deferred, 0);
    EXPECT_GT(frames, 1);
    // One rasterisation for each picture: those ready in an early frame are not made again while
    // the others wait.
    EXPECT_EQ(lazy.TotalRasterisations(), pictures.size());
    fs::remove_all(cache);
}

namespace {
// Checks on which side of each edge the point lies; it is inside when no two signs disagree, for
// either winding, and edges count as inside. For (0,0), (4,0), (0,4) the point (1,1) gives 4, 8
// and 4, so it is in, while (5,1) gives 4, -8 and 20, so it is out.
bool InTriangle(const SDL_FPoint* t, float px, float py) {
    auto side = [&](SDL_FPoint a, SDL_FPoint b) { return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x); };
    const float s0 = side(t[0], t[1]), s1 = side(t[1], t[2]), s2 = side(t[2], t[0]);
    return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
}

// Marks the pixels whose centre a wedge holds, or is a pixel away from one.
void MarkNearWedges(const std::vector<SDL_FPoint>& t, int w, int h, std::vector<char>& marks) {
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        // The box is widened by one pixel on each side to match the neighbour test below, and the
        // loops clip it to the window so that the index stays in range.
        const float minX = std::min({t[i].x, t[i + 1].x, t[i + 2].x}) - 1;
        const float maxX = std::max({t[i].x, t[i + 1].x, t[i + 2].x}) + 1;
        const float minY = std::min({t[i].y, t[i + 1].y, t[i + 2].y}) - 1;
        const float maxY = std::max({t[i].y, t[i + 1].y, t[i + 2].y}) + 1;
        for (int y = std::max(0, int(minY)); y < std::min(h, int(maxY) + 1); ++y)
            for (int x = std::max(0, int(minX)); x < std::min(w, int(maxX) + 1); ++x) {
                bool near = false;
                // Tests the centres of the pixel and its eight neighbours, half a pixel in from
                // their corners.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        near = near || InTriangle(&t[i], float(x) + 0.5f + float(dx), float(y) + 0.5f + float(dy));
                marks[size_t(y) * size_t(w) + size_t(x)] |= near;
            }
    }
}
}  // namespace

// Drawing only the changed parts over the last frame gives the pixels of drawing the
// frame whole: the main scene (the glow turning, clouds drifting, the block tapped) for
// two seconds, each frame drawn in part over the whole drawing of the frame before.
// The turning glow is drawn only in wedges around its rays' edges; the rest of it stays
// as it was. Outside the parts and wedges every pixel must be as the whole frame's,
// within the turn profile's tolerance. Inside the parts the software renderer samples a
// scaled picture cut by the clip from a slightly different texel (OpenGL's scissor does
// not), so there the check is a part as large as the play area, which must come out
// exactly as the whole frame.
TEST_F(SoftwareRenderer, FramesDrawnInPartMatchFramesDrawnWhole) {
    const int w = surface_->w, h = surface_->h;
    SDL_Surface* wholeSurface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(wholeSurface, nullptr);
    SDL_Renderer* wholeRenderer = SDL_CreateSoftwareRenderer(wholeSurface);
    ASSERT_NE(wholeRenderer, nullptr);
    auto pixel = [](SDL_Surface* s, int x, int y) {
        return reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
    };
    // A kept pixel of the turning glow may be this far from the whole frame's (a level of
    // the blend's rounding on top of the profile's tolerance); every other kept pixel is exact.
    const int kKept = int(TurnProfile::kTolerance) + 1;
    // Gives the largest difference in any of the four channels: 0xFF102030 against 0xFF122030
    // gives 2.
    auto apart = [](uint32_t a, uint32_t b) {
        int most = 0;
        for (int shift = 0; shift < 32; shift += 8)
            most = std::max(most, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
        return most;
    };
    {
        // The enclosing block ends both draw list renderers before the SDL renderer and surface
        // made above are destroyed.
        DrawListRenderer part(renderer_, TestWorld::AssetsDir()), whole(wholeRenderer, TestWorld::AssetsDir());
        FrameDamage damage;
        // The tracker takes the pictures' reach, core and turn profiles from the renderer, and
        // needs them before the first Update to know what each picture can change.
        damage.SetReach(part.Reach());
        damage.SetCore(part.Core());
        damage.SetTurns(part.Turns());
        TestWorld tw;
        tw.StartGame();
        DrawList list;
        long long drawn = 0, partial = 0, swept = 0;
        std::vector<char> inSweep(size_t(w) * size_t(h));
        for (int frame = 0; frame < 120; ++frame) {
            // Taps the block in frames 10, 40, 70 and 100, so that sudden changes are tested along
            // with the steady motion.
            if (frame % 30 == 10) {
                ASSERT_TRUE(tw.Click("Block"));
            }
            tw.Frames(1);
            tw.world().BuildDrawList(list);
            // The window shows the last frame as drawn whole.
            for (int y = 0; y < h; ++y)
                std::memcpy(static_cast<uint8_t*>(surface_->pixels) + y * surface_->pitch,
                            static_cast<uint8_t*>(wholeSurface->pixels) + y * wholeSurface->pitch, size_t(w) * 4);
            // Called once a frame on the same tracker, as the answer concerns the change since the
            // last list. A rectangle as large as the window means that the frame has to be drawn
            // whole.
            const SDL_Rect dirty = damage.Update(list, w, h);
            const bool inPart = !(dirty.w == w && dirty.h == h);
            std::fill(inSweep.begin(), inSweep.end(), 0);
            // Stays empty when the list has no glow; then no pixel gets the tolerance and each one
            // kept must match exactly.
            SDL_Rect glowBounds{0, 0, 0, 0};
            const Letterbox box{float(w), float(h)};
            for (const DrawCommand& c : list.commands)
                if (c.kind == DrawCommand::Kind::Sprite && c.sprite.str() == "fx/glow.svg")
                    glowBounds = CommandBounds(c, box, PlayArea(box));
            if (inPart) {
                for (const SDL_Rect& r : damage.Parts()) {
                    part.DrawPart(list, w, h, r);
                    drawn += (long long)r.w * r.h;
                }
                const auto& t = damage.Sweeps();
                if (!t.empty()) part.DrawSweeps(list, w, h, t, damage.SweepBounds());
                swept += !t.empty();
                // Marks the wedges with their one-pixel border, where the edges of the triangles
                // may be drawn differently. The redrawn parts are added to the same array further
                // down.
                MarkNearWedges(t, w, h, inSweep);
                ++partial;
            } else {
                part.Draw(list, w, h, true);
            }
            // SDL queues its drawing, so it must be flushed before the surface is read directly.
            SDL_RenderFlush(renderer_);
            whole.Draw(list, w, h, true);
            SDL_RenderFlush(wholeRenderer);
            long long stale = 0, differing = 0;
            // Adds the redrawn parts to the marks, each clipped to the window; a part lying wholly
            // outside gives a length of 0.
            for (const SDL_Rect& r : damage.Parts())
                for (int y = std::max(0, r.y); y < std::min(h, r.y + r.h); ++y)
                    std::fill_n(inSweep.begin() + y * w + std::max(0, r.x),
                                std::max(0, std::min(w, r.x + r.w) - std::max(0, r.x)), 1);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool covered = !inPart || inSweep[size_t(y) * size_t(w) + size_t(x)];
                    const bool glow = x >= glowBounds.x && y >= glowBounds.y && x < glowBounds.x + glowBounds.w &&
                                      y < glowBounds.y + glowBounds.h;
                    // Counts kept pixels that are too far off: more than kKept within the glow's
                    // bounds, any difference at all elsewhere.
                    if (!covered) stale += apart(pixel(surface_, x, y), pixel(wholeSurface, x, y)) > (glow ? kKept : 0);
                }
            ASSERT_EQ(stale, 0) << "frame " << frame << ": pixels left as they were changed more than a turn keeps";
            // Has to follow the count above, since it paints over the pixels that were kept.
            part.DrawPart(list, w, h, {0, 0, w, h});
            SDL_RenderFlush(renderer_);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) differing += pixel(surface_, x, y) != pixel(wholeSurface, x, y);
            ASSERT_EQ(differing, 0) << "frame " << frame << ": the play area drawn as a part differs";
        }
        // Guards against an empty pass: if nearly all of the 120 frames were drawn whole, the
        // comparison of kept pixels would have tested nothing.
        EXPECT_GT(partial, 100) << "the scene was drawn whole nearly every frame";
        EXPECT_GT(swept, 100) << "the glow was not drawn in wedges";
        // For the 540 by 960 surface, the parts must average under 259200 pixels in each frame
        // drawn in part. Overlapping parts count twice, and the wedges are not included.
        EXPECT_LT(drawn, partial * w * h / 2) << "the parts drawn cover most of the window";
    }
    SDL_DestroyRenderer(wholeRenderer);
    SDL_FreeSurface(wholeSurface);
}

// ------------------------------------------------------------------ keys

TEST(DesktopKeys, CtrlQQuitsAfterAPauseAndF11SwitchesFullScreen) {
    SdlBackend backend;
    SdlOptions so;
    so.assetsDir = TestWorld::AssetsDir();
    // Lets the backend start on a machine without a display; with audio off it needs no sound
    // device either.
    so.offscreen = true;
    so.audio = false;
    Status window = backend.Init(so);
    ASSERT_TRUE(window.ok()) << (window ? "" : window.error().message);
    TestWorld tw;
    tw.StartGame();
    tw.Frames(1);
    // Puts a key press in SDL's queue as if it came from the keyboard. Both the key and the
    // scancode are filled in, and the zeroed event means that it is not a repeat.
    auto press = [](SDL_Keycode sym, SDL_Scancode code, Uint16 mod) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    };
    bool quit = false;
    press(SDLK_q, SDL_SCANCODE_Q, KMOD_NONE);  // a plain Q is nothing
    backend.PumpEvents(tw.world(), quit);
    EXPECT_FALSE(quit);

    // The starting state is read and not assumed; each shortcut is then checked by whether it
    // changes it.
    const bool before = backend.Fullscreen();
    press(SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE);
    backend.PumpEvents(tw.world(), quit);
    EXPECT_NE(backend.Fullscreen(), before);
    // Alt with Return is the second full-screen shortcut, and here it must undo what F11 did.
    press(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    backend.PumpEvents(tw.world(), quit);
    EXPECT_EQ(backend.Fullscreen(), before);
    EXPECT_FALSE(quit);

    press(SDLK_q, SDL_SCANCODE_Q, KMOD_LCTRL);
    backend.PumpEvents(tw.world(), quit);
    EXPECT_TRUE(quit);
    // Quitting only sets the flag, so the world is still there for this one closing frame.
    tw.Frames(1);
    EXPECT_TRUE(tw.world().Paused());  // the last frame runs as a pause, which saves
}
