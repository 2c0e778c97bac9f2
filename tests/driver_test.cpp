// The headless driver as scripts and tests use it: its JSON, its errors, its flags and
// its screenshots.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "DriverRun.h"
#include "TestWorld.h"
#include "services/SettingsStore.h"

namespace fs = std::filesystem;

// Tests the driver from outside: a run gets a script or plain flags and is judged by its exit
// status, its output and error text, and the files it leaves behind. The scripted tests read the
// state as JSON, one object per line, where Last() gives the state after the whole script. Runs
// inside one test that use the same Dir() share a settings file, which the restart test depends
// on.
class Driver : public ::testing::Test {
protected:
    TestWorld tw{false};  // only for its temporary folder
    // Only builds the path and creates nothing, so a test that writes there itself must make the
    // parent folder first.
    std::string Dir(const std::string& sub = "data") { return tw.dataDir() + "/" + sub; }
};

TEST_F(Driver, ScriptRunsTheGameAndPrintsItsState) {
    auto r = RunDriver(Dir(), "# open and close the settings\nclick SetSettingsMenu.true\ndump\nkey back\nwait 1.5\n",
                       "--seed 7 --frames 3");
    // Stops the test here on failure, because parsing empty output below would throw and hide the
    // driver's own message.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The script dumps once and the driver prints the state again at its end, so the output has
    // two lines. The parser accepts a single document, hence the cut at the first newline.
    auto first = nlohmann::json::parse(r.out.substr(0, r.out.find('\n')));
    EXPECT_TRUE(first["settingsMenuShown"].get<bool>());
    auto j = r.Last();
    EXPECT_EQ(j["scene"], "GamePlay");
    EXPECT_FALSE(j["settingsMenuShown"].get<bool>());
    EXPECT_EQ(j["Coins"], "0");
    EXPECT_EQ(j["CoinsPerClick"], "1");
    // Larger than any 64-bit integer can hold (about 1.8e19 unsigned), so amounts like this are
    // compared as text.
    EXPECT_EQ(j["TubeSevenPrice"], "87629900000000000000");
    EXPECT_EQ(j["Röhrentype"], 1);
    EXPECT_EQ(j["CurrentLevel"], 0);
    EXPECT_TRUE(j.contains("BoosterManager"));
    EXPECT_EQ(j["NewDate"], "0001-01-01T00:00:00");
    EXPECT_TRUE(fs::exists(Dir() + "/settings.sqlite3"));
}

TEST_F(Driver, ScenesChangeByButtonNames) {
    auto r = RunDriver(Dir(), "click GotoShop\ndump\nclick LeaveShop\ndump\nclick GotoIdle\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream ss(r.out);
    std::string a, b;
    std::getline(ss, a);
    std::getline(ss, b);
    EXPECT_EQ(nlohmann::json::parse(a)["scene"], "Shop");
    EXPECT_EQ(nlohmann::json::parse(b)["scene"], "GamePlay");
    EXPECT_EQ(r.Last()["scene"], "Idle");
}

TEST_F(Driver, BadScriptLinesStopWithTheirLineNumber) {
    struct Case {
        std::string script, needle;
    } cases[] = {
        {"frames 2\nfly away\n", "line 2"}, {"frames -1\n", "line 1"},   {"click NoSuchButton\n", "NoSuchButton"},
        {"wait soon\n", "line 1"},          {"\n\nclock 3\n", "line 3"}, {"ad finish\n", "no ad"},
        {"frames 1e12\n", "line 1"},        {"wait 1e300\n", "line 1"},
    };
    for (auto& c : cases) {
        auto r = RunDriver(Dir(), c.script);
        EXPECT_EQ(r.exitCode, 2) << c.script;
        EXPECT_NE(r.err.find(c.needle), std::string::npos) << c.script << " -> " << r.err;
    }
}

TEST_F(Driver, FlagsAndFolders) {
    EXPECT_EQ(RunBinary("--frobnicate").exitCode, 2);
    EXPECT_EQ(RunBinary("--headless --dt zero").exitCode, 2);
    auto help = RunBinary("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
    EXPECT_EQ(RunBinary("--version").exitCode, 0);
    // A data folder that cannot be created: a clear message and status 1.
    std::string blocker = Dir("file");
    // An output stream does not create folders and would fail silently, leaving no blocker file.
    fs::create_directories(tw.dataDir());
    { std::ofstream(blocker) << "x"; }
    // The blocker is a regular file, so no folder can be made beneath it, whatever rights the user
    // running the tests has.
    auto r = RunBinary("--headless --data-dir " + blocker + "/sub");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("data folder"), std::string::npos);
}

TEST_F(Driver, ProgressSurvivesARestart) {
    auto first = RunDriver(Dir(), "click SetSettingsMenu.true\nclick ToggleMusic\n");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_FALSE(first.Last()["MusicOn"].get<bool>());
    // A second run on the same folder without touching the setting, so the value can only come
    // from what the first run saved.
    auto second = RunDriver(Dir(), "frames 1\n");
    EXPECT_FALSE(second.Last()["MusicOn"].get<bool>());
    EXPECT_EQ(second.Last()["StartsRequiered"], 48);
}

TEST_F(Driver, ScreenshotOfTheMainSceneIsNotBlank) {
    std::string png = tw.dataDir() + "/main.png";
    auto r = RunDriver(Dir(), "frames 10\nscreenshot " + png + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(fs::exists(png));
    SDL_Surface* raw = IMG_Load(png.c_str());
    ASSERT_NE(raw, nullptr) << IMG_GetError();
    // Gives four bytes per pixel whatever format the PNG loaded as, which the 32-bit reads below
    // need.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    ASSERT_NE(s, nullptr);
    EXPECT_GE(s->w, 270);
    // Count distinct colours on a coarse grid: a blank or single-colour frame has one.
    std::set<uint32_t> colours;
    // Rows may be padded, so the step between them is the pitch in bytes divided by four, not the
    // width. The mask keeps the upper four bits of each channel: 0x81 and 0x8f count as one shade,
    // so slight noise cannot pass for a picture.
    for (int y = 0; y < s->h; y += 7)
        for (int x = 0; x < s->w; x += 7)
            colours.insert(static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] & 0xf0f0f0f0u);
    SDL_FreeSurface(s);
    EXPECT_GT(colours.size(), 20u);
}

TEST_F(Driver, AnAdCoversTheGameSoNothingEarnedMeanwhileIsLost) {
    // A coin in the air when the ad starts: the game waits under the ad, like on a phone,
    // and the coin lands and is credited after it.
    auto r =
        RunDriver(Dir(), "tap\nclick SetBoosterMenu.true\nclick StartDoubleCoinAd\nwait 3\ndump\nad finish\nwait 3\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto during = nlohmann::json::parse(r.out.substr(0, r.out.find('\n')));
    // The same wait of 3 lets the coin land once the ad is over, so a zero here shows that the
    // game was held.
    EXPECT_EQ(during["Coins"], "0");
    EXPECT_EQ(during["live"]["coins"], 1);
    auto end = r.Last();
    EXPECT_EQ(end["Coins"], "1");
    EXPECT_EQ(end["CoinsAmmount"], "2");
}

TEST_F(Driver, LeavingTheShopThenGoingAwayEndsCleanly) {
    // No frame runs after the shop's routines went with their scene: the end must still
    // credit, save and exit normally.
    auto r = RunDriver(Dir(), "tap\ntap\nclick GotoShop\nclick LeaveShop\npause\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.Last()["scene"], "GamePlay");
    // Reads the file after the driver has exited, since the printed state could be right without
    // having been saved.
    SettingsStore s;
    ASSERT_TRUE(s.Open(Dir() + "/settings.sqlite3"));
    // Two taps at one coin each, though the script never waits for them to land.
    EXPECT_EQ(s.GetString("Coins", ""), "2");
}
