// Drawing only what changed: the part of the window a new frame changes against the
// last one.
#include <SDL.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "backends/sdl/FrameDamage.h"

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
