// What the game ships and how it finds it: the asset folder search, the bundled fonts
// (and the fontconfig fallback when they are missing) and the Ogg music.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TestWorld.h"
#include "app/GameHost.h"
#include "backends/sdl/GlyphAtlas.h"
#include "backends/sdl/SdlAudioDevice.h"

namespace fs = std::filesystem;

TEST(Assets, SearchBesideTheBinaryThenShareThenTheInstallFolder) {
    auto c = GameHost::AssetCandidates("/opt/tv/bin/tapvault");
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0], "/opt/tv/bin/assets");
    EXPECT_EQ(c[1], "/opt/tv/share/tapvault");
    // The install folder does not derive from the argument, so just its last component and its
    // being absolute are checked.
    EXPECT_EQ(fs::path(c[2]).filename(), "tapvault");
    EXPECT_TRUE(fs::path(c[2]).is_absolute()) << c[2];
    // Without a known executable only the install folder is left.
    EXPECT_EQ(GameHost::AssetCandidates(""), std::vector<std::string>{c[2]});
    // The flag wins, as given.
    EXPECT_EQ(GameHost::FindAssets("/nowhere/at/all"), "/nowhere/at/all");
}

// Gives each test a software renderer on a 64 by 64 surface, so glyph textures can be made without
// a window. SDL_ttf has to be initialised before a font is opened.
class Fonts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(surface_, nullptr);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(renderer_, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        // The renderer draws into the surface and so is destroyed before it. The null checks
        // matter because TearDown also runs when an assertion stopped SetUp halfway.
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
        TTF_Quit();
    }
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

// Every character of every coin name and of printable ASCII, as UTF-32.
std::u32string CharactersTheGameDraws() {
    std::u32string out;
    for (char32_t c = 0x20; c < 0x7f; ++c) out += c;
    std::ifstream in(TestWorld::AssetsDir() + "/coins.json");
    auto j = nlohmann::json::parse(in);
    for (const auto& coin : j["Coin"]) {
        std::string name = coin["Name"];
        for (size_t i = 0; i < name.size();) {
            unsigned char b = name[i];
            // The lead byte gives the length and the mask for its payload bits. For ö, bytes C3
            // B6, len is 2, C3 & 1F is 3, and (3 << 6) | 36 gives F6. The JSON parser has already
            // rejected ill-formed UTF-8, so the continuation bytes are there to read.
            int len = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
            char32_t cp = len == 1 ? b : b & (0x7f >> len);
            for (int k = 1; k < len; ++k) cp = (cp << 6) | (name[i + k] & 0x3f);
            out += cp;
            i += len;
        }
    }
    return out;
}

TEST_F(Fonts, BundledFontsLoadFromTheAssetsAndHoldEveryCharacterDrawn) {
    std::string dir = TestWorld::AssetsDir() + "/fonts";
    GlyphAtlas cache(renderer_, {dir}, 1 << 20);
    ASSERT_TRUE(cache.HasFonts());
    EXPECT_EQ(cache.FontFile(false), dir + "/DejaVuSans.ttf");
    EXPECT_EQ(cache.FontFile(true), dir + "/DejaVuSans-Bold.ttf");
    // Each file is opened on its own through SDL_ttf, so a glyph that one of them lacks is
    // reported under that file's name even if the other has it.
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
        TTF_Font* font = TTF_OpenFont((dir + "/" + file).c_str(), 16);
        ASSERT_NE(font, nullptr) << file << ": " << TTF_GetError();
        for (char32_t c : CharactersTheGameDraws())
            EXPECT_TRUE(TTF_GlyphIsProvided32(font, c))
                << file << " lacks U+" << std::hex << uint32_t(c) << ": run tools/fonts/subset_fonts.py";
        TTF_CloseFont(font);
    }
    GlyphAtlas::Extent t;
    ASSERT_TRUE(cache.Measure("Bronze 1.5k", 20, true, 0, t));
    EXPECT_GT(t.width, 40);
}

TEST_F(Fonts, WithoutTheBundledFilesTextStillRendersInASystemFont) {
    // No scenes are registered; the world is here for its temporary folder, which is removed with
    // it.
    TestWorld tw(false);
    std::string empty = tw.dataDir() + "/no-fonts-here";
    fs::create_directories(empty);
    GlyphAtlas cache(renderer_, {empty}, 1 << 20);
    ASSERT_TRUE(cache.HasFonts());
    EXPECT_FALSE(cache.FontFile(false).empty());
    // rfind from position 0 can match just at the start, so npos means the chosen font does not
    // lie under the empty folder. The test needs a font installed on the machine.
    EXPECT_EQ(cache.FontFile(false).rfind(empty, 0), std::string::npos);
    EXPECT_TRUE(fs::exists(cache.FontFile(false))) << cache.FontFile(false);
    GlyphAtlas::Extent t;
    ASSERT_TRUE(cache.Measure("CPS: 12", 24, false, 0, t));
    EXPECT_GT(t.width, 30);
    EXPECT_GT(t.height, 10);
}

// The expected length is 32 * 4 beats at 90 a minute, about 85.33 s. The tolerance of 0.05 s makes
// a track that was cut short or padded fail, which would be heard as a gap or jump in the loop.
TEST(Music, TheShippedOggDecodesToTheWholeLoop) {
    // A driver already chosen in the environment stays in force; otherwise the dummy driver lets
    // the test run without a sound card.
    if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string sounds = TestWorld::AssetsDir() + "/sounds";
    EXPECT_TRUE(fs::exists(sounds + "/music.ogg"));
    EXPECT_FALSE(fs::exists(sounds + "/music.wav"));
    EXPECT_LT(fs::file_size(sounds + "/music.ogg"), 1024u * 1024u);
    SdlAudioDevice audio(sounds);
    ASSERT_TRUE(audio.Open());
    int ch = audio.OpenChannel();
    audio.Play(ch, "music.ogg", true, 0.0f);
    EXPECT_TRUE(audio.IsPlaying(ch));
    // 32 bars at 90 beats a minute.
    EXPECT_NEAR(audio.ClipLength("music.ogg"), 32 * 4 * 60.0 / 90.0, 0.05);
    audio.Stop(ch);
    audio.CloseChannel(ch);
    audio.Close();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
