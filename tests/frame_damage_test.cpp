// Drawing only what changed: the part of the window a new frame changes against the
// last one.
#include <SDL.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include <algorithm>
#include <cmath>

#include "backends/sdl/FrameDamage.h"
#include "backends/sdl/TurnProfile.h"

namespace {

// A draw list points at the strings of the components that drew it: here they live as
// long as the test.
StringRef Kept(const char* s) {
    static std::deque<std::string> kept;
    return StringRef(kept.emplace_back(s));
}

DrawCommand Sprite(float cx, float cy, float size, const char* picture = "icon.svg") {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Sprite;
    c.cx = cx;
    c.cy = cy;
    c.w = c.h = size;
    c.sprite = Kept(picture);
    return c;
}

DrawCommand Text(float cx, float cy, const char* text) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Text;
    c.cx = cx;
    c.cy = cy;
    c.w = 400;
    c.h = 20;  // lower than the text: the glyphs reach past the rectangle
    c.fontSize = 60;
    c.text = Kept(text);
    return c;
}

bool Contains(const SDL_Rect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }

}  // namespace

TEST(FrameDamage, ChangedCommandsOnlyWhereTheyWereAndAre) {
    // 540 x 960 pixels: half the canvas size, no bars.
    const int w = 540, h = 960;
    DrawList base;
    base.clearColor = Color(0.1f, 0.2f, 0.3f);
    base.commands = {Sprite(540, 960, 1080, "bg/plains.svg"), Sprite(200, 300, 100), Text(540, 1500, "12")};

    FrameDamage damage;
    SDL_Rect r = damage.Update(base, w, h);
    EXPECT_TRUE(r.x == 0 && r.y == 0 && r.w == w && r.h == h) << "the first frame is drawn whole";
    EXPECT_EQ(damage.Update(base, w, h).w, 0) << "an unchanged frame needs nothing";

    struct Case {
        const char* what;
        void (*change)(DrawList&);
        int insideX, insideY;    // a pixel the damage must cover
        int outsideX, outsideY;  // a pixel it must leave alone (-1: the whole frame)
    };
    const Case cases[] = {
        {"a picture moves: its old and new places", [](DrawList& l) { l.commands[1].cx = 700; }, 100, 150, 100, 700},
        {"and the new place", [](DrawList& l) { l.commands[1].cx = 700; }, 350, 150, 100, 700},
        {"a turned picture reaches its corners' circle", [](DrawList& l) { l.commands[1].rotation = 45; }, 100 - 33,
         150, 300, 150},
        {"a tint", [](DrawList& l) { l.commands[1].color.a = 0.5f; }, 100, 150, 400, 700},
        {"new text, taller than its rectangle", [](DrawList& l) { l.commands[2].text = Kept("13"); }, 270, 750 - 20,
         270, 400},
        {"an added command", [](DrawList& l) { l.commands.push_back(Sprite(900, 1700, 60)); }, 450, 850, 100, 150},
        {"a removed command", [](DrawList& l) { l.commands.pop_back(); }, 270, 750, 100, 150},
        {"the clear colour", [](DrawList& l) { l.clearColor = Color(1, 0, 0); }, 0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        DrawList changed = base;
        c.change(changed);
        damage.Update(base, w, h);
        r = damage.Update(changed, w, h);
        EXPECT_TRUE(Contains(r, c.insideX, c.insideY)) << c.what;
        if (c.outsideX < 0)
            EXPECT_TRUE(r.w == w && r.h == h) << c.what;
        else
            EXPECT_FALSE(Contains(r, c.outsideX, c.outsideY)) << c.what;
        base.commands[1] = Sprite(200, 300, 100);
    }

    // A picture moving where its clip hides it changes nothing on screen.
    DrawList clipped = base;
    clipped.commands[1].clip = {true, 0, 0, 1080, 100};
    clipped.commands[1].cy = 1200;
    damage.Update(clipped, w, h);
    clipped.commands[1].cy = 1000;
    EXPECT_EQ(damage.Update(clipped, w, h).w, 0);

    damage.Update(base, w, h);
    r = damage.Update(base, w + 60, h);
    EXPECT_TRUE(r.w == w + 60 && r.h == h) << "a new size is drawn whole";
    damage.Invalidate();
    r = damage.Update(base, w + 60, h);
    EXPECT_TRUE(r.w == w + 60 && r.h == h) << "after the kept frame was lost";
}

TEST(FrameDamage, ATextChangedInPlaceIsAChange) {
    // A label's text changes between frames while its draw command points at the same
    // string: the kept frame must remember what was drawn, not where it was.
    std::string label = "12";
    DrawCommand c;
    c.kind = DrawCommand::Kind::Text;
    c.cx = 540;
    c.cy = 960;
    c.w = 400;
    c.h = 60;
    c.text = StringRef(label);
    DrawList list;
    list.commands = {c};
    FrameDamage damage;
    damage.Update(list, 540, 960);
    EXPECT_EQ(damage.Update(list, 540, 960).w, 0);
    label = "13";
    EXPECT_GT(damage.Update(list, 540, 960).w, 0);
}

namespace {
// A square picture drawn from a function of the distance from its middle (0 to 1 at the
// edge's midpoint) and the angle (radians, y down), straight alpha.
SDL_Surface* Picture(int size, float (*alpha)(float r, float angle)) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
    const float half = float(size) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = float(x) + 0.5f - half, dy = float(y) + 0.5f - half;
            const float a = std::clamp(alpha(std::hypot(dx, dy) / half, std::atan2(dy, dx)), 0.0f, 1.0f);
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x] =
                SDL_MapRGBA(s->format, 255, 240, 160, Uint8(std::lround(a * 255)));
        }
    return s;
}

constexpr float kPi = 3.14159265f;
// Eight rays 20 degrees wide, their light fading outwards, on a faint halo.
float Rays(float r, float angle) {
    const float inRay = std::fmod(angle + 2 * kPi, kPi / 4) < kPi / 9 ? 0.6f : 0.0f;
    return (inRay + 0.2f) * std::max(0.0f, 1 - r);
}
}  // namespace

// Where a picture changes when it turns: along its rays' edges only, and nowhere
// gained when it changes with the angle everywhere or is not square.
TEST(TurnProfile, RaysChangeOnlyAlongTheirEdges) {
    struct Case {
        const char* what;
        float (*alpha)(float, float);
        int width, height;
        size_t least, most;  // channels; 0: not usable
    };
    const Case cases[] = {
        {"eight rays: two edges each", Rays, 160, 160, 16, 16},
        {"light growing slowly round the circle", [](float r, float a) { return (a + kPi) / (2 * kPi) * (1 - r); }, 160,
         160, 0, 0},
        {"the same everywhere at a distance (a stray texel or two)", [](float r, float) { return 1 - r; }, 160, 160, 0,
         2},
        {"not square", Rays, 160, 120, 0, 0},
    };
    for (const Case& c : cases) {
        SDL_Surface* s = Picture(std::max(c.width, c.height), c.alpha);
        if (c.height != c.width) {
            SDL_Surface* cut = SDL_CreateRGBSurfaceWithFormat(0, c.width, c.height, 32, SDL_PIXELFORMAT_ARGB8888);
            SDL_BlitSurface(s, nullptr, cut, nullptr);
            SDL_FreeSurface(s);
            s = cut;
        }
        const TurnProfile p = AnalyseTurns(s);
        SDL_FreeSurface(s);
        const size_t channels = p.Usable() ? p.channels.size() : 0;
        EXPECT_TRUE(channels >= c.least && channels <= c.most) << c.what << ": " << channels << " channels";
    }

    SDL_Surface* s = Picture(160, Rays);
    const TurnProfile p = AnalyseTurns(s);
    SDL_FreeSurface(s);
    ASSERT_TRUE(p.Usable());
    // Every edge (at multiples of 45 degrees, and 20 past them) lies in a channel at every
    // radius, and halfway out the channels are narrow.
    for (int ray = 0; ray < 8; ++ray)
        for (float at : {float(ray) * 45.0f, float(ray) * 45.0f + 20.0f}) {
            bool held = false;
            for (const TurnProfile::Channel& channel : p.channels) {
                bool everywhere = true;
                for (const TurnProfile::Band& band : channel.bands) {
                    const float from = float(band.first) * 360.0f / float(p.bins);
                    const float to = float(band.last + 1) * 360.0f / float(p.bins);
                    everywhere =
                        everywhere && band.first <= band.last && std::fmod(at - from + 720.0f, 360.0f) <= to - from;
                }
                held = held || everywhere;
            }
            EXPECT_TRUE(held) << "the edge at " << at << " degrees";
        }
    for (const TurnProfile::Channel& channel : p.channels) {
        const TurnProfile::Band& middle = channel.bands[channel.bands.size() / 2];
        EXPECT_LT(float(middle.last + 1 - middle.first) * 360.0f / float(p.bins), 4.0f);
    }
}

// A picture that only turned changes in wedges around its edges, not in its whole
// circle; where a text reaches them, their bounds are parts instead; a large turn is
// its circle again.
TEST(FrameDamage, ATurnedPictureChangesInWedges) {
    const int w = 540, h = 960;  // half the canvas
    SDL_Surface* s = Picture(192, Rays);
    const TurnProfile profile = AnalyseTurns(s);
    SDL_FreeSurface(s);
    ASSERT_TRUE(profile.Usable());
    DrawList list;
    list.clearColor = Color(0.1f, 0.2f, 0.3f);
    list.commands = {Sprite(540, 960, 384, "fx/rays.svg")};
    FrameDamage damage;
    damage.SetTurns([&](const std::string& sprite, float) { return sprite == "fx/rays.svg" ? &profile : nullptr; });
    damage.Update(list, w, h);

    auto area = [](const std::vector<SDL_FPoint>& t) {
        double sum = 0;
        for (size_t i = 0; i + 2 < t.size(); i += 3)
            sum +=
                std::abs((t[i + 1].x - t[i].x) * (t[i + 2].y - t[i].y) - (t[i + 2].x - t[i].x) * (t[i + 1].y - t[i].y));
        return sum * 0.5;
    };
    auto inside = [](const std::vector<SDL_FPoint>& t, float x, float y) {
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            auto side = [&](SDL_FPoint a, SDL_FPoint b) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); };
            const float s0 = side(t[i], t[i + 1]), s1 = side(t[i + 1], t[i + 2]), s2 = side(t[i + 2], t[i]);
            if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) return true;
        }
        return false;
    };
    list.commands[0].rotation = 3.0f;
    damage.Update(list, w, h);
    const auto& wedges = damage.Sweeps();
    ASSERT_FALSE(wedges.empty());
    const double circle = 3.14159 * 96 * 96;
    EXPECT_LT(area(wedges), circle / 2) << "the wedges are most of the circle";
    // The picture's edges sit at 0 and 20 degrees on screen before it turns (y down); a
    // positive rotation moves them the other way round.
    const float cx = 270, cy = 480, r = 70;
    for (float deg : {0.0f, -1.5f, -3.0f, 20.0f, 18.5f, 17.0f, 43.5f, 63.5f}) {
        const float a = deg * kPi / 180;
        EXPECT_TRUE(inside(wedges, cx + r * std::cos(a), cy + r * std::sin(a))) << "an edge at " << deg;
    }
    for (float deg : {4.5f, 10.0f, 24.5f, 32.0f, 49.5f}) {
        const float a = deg * kPi / 180;
        EXPECT_FALSE(inside(wedges, cx + r * std::cos(a), cy + r * std::sin(a))) << "steady light at " << deg;
    }
    for (size_t i = 0; i < damage.Parts().size(); ++i)
        EXPECT_LT(damage.Parts()[i].w, 64) << "only the middle, where the edges meet, is a part";

    // A text over the right-hand rays: there the wedges' bounds are parts.
    DrawCommand text;
    text.kind = DrawCommand::Kind::Text;
    text.cx = 540 + 150;
    text.cy = 960;
    text.w = 100;
    text.h = 40;
    text.fontSize = 40;
    text.text = Kept("99");
    list.commands.push_back(text);
    damage.Update(list, w, h);
    list.commands[0].rotation = 6.0f;
    damage.Update(list, w, h);
    EXPECT_FALSE(inside(damage.Sweeps(), cx + r, cy)) << "a wedge under the text";
    bool partThere = false;
    for (const SDL_Rect& p : damage.Parts()) partThere = partThere || Contains(p, int(cx + r), int(cy));
    EXPECT_TRUE(partThere) << "the edge under the text is in no part";

    list.commands[0].rotation = 30.0f;
    const SDL_Rect all = damage.Update(list, w, h);
    EXPECT_TRUE(damage.Sweeps().empty()) << "a large turn";
    EXPECT_TRUE(Contains(all, int(cx + 90), int(cy)) && Contains(all, int(cx - 90), int(cy)));
}
