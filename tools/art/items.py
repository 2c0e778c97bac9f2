"""Booster icons, the ad badge, mini-game machines and the tube shop items."""

import math

from coins import draw_coin, sparkle, wings
from svgkit import fmt, polar, shade, star_points, tint
from ui import TUBES, tube

GOLD_OUT = "#6b4300"


def thick_stroke(s, d, color="#ffffff", out="#2a1a0a", width=12, border=8):
    """Path drawn as a light line with a dark rim: readable glyphs without text."""
    s.path(d, fill="none", stroke=out, stroke_width=width + border, stroke_linecap="round", stroke_linejoin="round")
    s.path(d, fill="none", stroke=color, stroke_width=width, stroke_linecap="round", stroke_linejoin="round")


# ---------------------------------------------------------------- boosters

def coin_stack(s, cx, bottom, count, rx=30, ry=11, thick=11):
    for i in range(count):
        y = bottom - i * thick
        side = (f"M{fmt(cx - rx)},{fmt(y - thick)} L{fmt(cx - rx)},{fmt(y)} "
                f"A{fmt(rx)},{fmt(ry)} 0 0 0 {fmt(cx + rx)},{fmt(y)} L{fmt(cx + rx)},{fmt(y - thick)} Z")
        s.path(side, fill=s.linear([(0, "#e8a418"), (0.5, "#ffd24a"), (1, "#b87a08")], 0, 0, 1, 0),
               stroke=GOLD_OUT, stroke_width=4, stroke_linejoin="round")
        s.ellipse(cx, y - thick, rx, ry, fill=s.linear([(0, "#fff2a0"), (1, "#f5b82a")]), stroke=GOLD_OUT,
                  stroke_width=4)
    top = bottom - count * thick
    s.ellipse(cx, top, rx * 0.6, ry * 0.55, fill="none", stroke="#c98a10", stroke_width=3)


def instant_cash(s):
    s.ellipse(100, 182, 86, 12, fill="#000000", fill_opacity=0.18)
    coin_stack(s, 52, 178, 5)
    coin_stack(s, 148, 178, 4)
    coin_stack(s, 100, 186, 8, rx=34, ry=12)
    draw_coin(s, "gold", 150, 104, 80)
    sparkle(s, 40, 60, 14)
    sparkle(s, 100, 40, 10)


def double_coins(s):
    draw_coin(s, "gold", 70, 78, 120)
    draw_coin(s, "gold", 104, 100, 120)
    # "x2" made of strokes
    thick_stroke(s, "M112,134 L140,176 M140,134 L112,176", color="#ffffff", width=13)
    thick_stroke(s, "M152,142 C152,122 186,122 186,142 C186,158 160,164 152,178 H188", color="#ffe14a", width=13)


def ring_part(center, r, other, r_other, inside):
    """Points of a circle lying inside (or outside) another circle, as one
    contiguous run."""
    n = 120
    pts = [polar(center[0], center[1], r, 360.0 * i / n) for i in range(n)]
    keep = [(math.dist(p, other) < r_other) == inside for p in pts]
    start = next(i for i in range(n) if not keep[i - 1] and keep[i])
    run = []
    i = start
    while keep[i % n] and len(run) < n:
        run.append(pts[i % n])
        i += 1
    return run


def crescent(s, cx, cy, r, ox, oy, r2, **attrs):
    outer = ring_part((cx, cy), r, (ox, oy), r2, inside=False)
    inner = ring_part((ox, oy), r2, (cx, cy), r, inside=True)
    s.polygon(outer + list(reversed(inner)), **attrs)


def eight_hours(s):
    out = "#10306a"
    crescent(s, 158, 46, 38, 180, 30, 34, fill=s.linear([(0, "#fff6b0"), (1, "#ffcf3a")]), stroke="#6b4a00",
             stroke_width=6, stroke_linejoin="round")
    s.circle(92, 112, 74, fill=s.linear([(0, "#6f9bff"), (1, "#2a56d8")]), stroke=out, stroke_width=7)
    s.circle(92, 112, 58, fill=s.linear([(0, "#ffffff"), (1, "#dfe6f2")]), stroke=out, stroke_width=5)
    for h in range(12):
        a = -90 + h * 30
        p1, p2 = polar(92, 112, 50, a), polar(92, 112, 42 if h % 3 else 38, a)
        s.line(p1[0], p1[1], p2[0], p2[1], stroke=out, stroke_width=5 if h % 3 == 0 else 3, stroke_linecap="round")
    hour = polar(92, 112, 28, 150)
    minute = polar(92, 112, 40, -90)
    s.line(92, 112, hour[0], hour[1], stroke=out, stroke_width=9, stroke_linecap="round")
    s.line(92, 112, minute[0], minute[1], stroke=out, stroke_width=6, stroke_linecap="round")
    s.circle(92, 112, 7, fill="#e8453c", stroke=out, stroke_width=3)
    for x, y, r in ((176, 104, 9), (186, 150, 6), (128, 20, 7)):
        sparkle(s, x, y, r, color="#fff6b0")


def winged_coin(s, name, x, y, k):
    with s.group(transform=f"translate({fmt(x - 192 * k)} {fmt(y - 128 * k)}) scale({fmt(k)})"):
        wings(s)
    draw_coin(s, name, x, y, 256 * k)


def wing_mayhem(s):
    winged_coin(s, "silver", 52, 58, 0.26)
    winged_coin(s, "bronze", 150, 52, 0.24)
    winged_coin(s, "gold", 100, 122, 0.46)
    sparkle(s, 20, 130, 10)
    sparkle(s, 182, 112, 12)


def best_coin(s):
    draw_coin(s, "gold", 100, 124, 150)
    out = "#4a2a00"
    crown = [(48, 80), (40, 26), (72, 50), (100, 14), (128, 50), (160, 26), (152, 80)]
    with s.group(transform="rotate(-8 100 60)"):
        s.polygon(crown, fill=s.linear([(0, "#fff2a0"), (1, "#f0a818")]), stroke=out, stroke_width=7,
                  stroke_linejoin="round")
        s.rect(46, 70, 108, 18, rx=6, fill="#d0142c", stroke=out, stroke_width=6)
        for x, color in ((70, "#3fa7ff"), (100, "#1fae5b"), (130, "#3fa7ff")):
            s.circle(x, 79, 5.5, fill=color, stroke=out, stroke_width=2.5)
        for x, y in ((40, 26), (100, 14), (160, 26)):
            s.circle(x, y, 7, fill="#ffffff", stroke=out, stroke_width=4)
    sparkle(s, 176, 60, 12)


def ad_badge(s):
    out = "#6a2a00"
    s.circle(60, 64, 52, fill=shade("#ff8a1c", 0.4), stroke=out, stroke_width=5)
    s.circle(60, 60, 52, fill=s.linear([(0, "#ffc060"), (1, "#f06a10")]), stroke=out, stroke_width=5)
    s.ellipse(60, 32, 32, 12, fill="#ffffff", fill_opacity=0.35)
    s.polygon([(48, 36), (84, 60), (48, 84)], fill="#ffffff", stroke=out, stroke_width=6, stroke_linejoin="round")


# ---------------------------------------------------------------- mini games

def rank_stars(s, rank):
    spacing = 34
    width = rank * spacing
    x0 = 150 - width / 2 + spacing / 2
    s.rect(150 - width / 2 - 8, 256, width + 16, 38, rx=19, fill="#2a1a0a", fill_opacity=0.75)
    for i in range(rank):
        s.polygon(star_points(x0 + i * spacing, 275, 15, 6.5, 5), fill="#ffd23d", stroke=GOLD_OUT,
                  stroke_width=2.5, stroke_linejoin="round")


def cabinet_fill(s, base):
    return s.linear([(0, tint(base, 0.3)), (0.5, base), (1, shade(base, 0.3))], 0, 0, 1, 0)


def mg1(s):
    base, out = "#2bb5a5", "#0c3a34"
    s.ellipse(150, 244, 80, 8, fill="#000000", fill_opacity=0.2)
    s.rect(88, 84, 124, 158, rx=14, fill=cabinet_fill(s, base), stroke=out, stroke_width=7)
    s.rect(78, 60, 144, 34, rx=12, fill=s.linear([(0, "#8ff0e4"), (1, base)]), stroke=out, stroke_width=7)
    for x in range(94, 214, 20):
        s.circle(x, 77, 5, fill="#fff6b0", stroke=out, stroke_width=2)
    s.rect(100, 104, 100, 84, rx=8, fill="#173c42", stroke=out, stroke_width=5)
    s.rect(108, 112, 84, 18, rx=4, fill="#c8d2dc", stroke=out, stroke_width=3)
    for y, xs in ((150, (116, 138, 160, 182)), (172, (110, 128, 150, 172, 190))):
        s.rect(104, y + 6, 92, 5, fill="#5a7a80")
        for x in xs:
            s.ellipse(x, y, 10, 5, fill="#ffd24a", stroke=GOLD_OUT, stroke_width=2.5)
    s.rect(104, 108, 10, 76, rx=4, fill="#ffffff", fill_opacity=0.25)
    s.rect(134, 198, 32, 8, rx=4, fill="#102a2a")
    s.rect(106, 214, 88, 18, rx=6, fill=shade(base, 0.45), stroke=out, stroke_width=4)
    rank_stars(s, 1)


def mg2(s):
    base, out = "#ff6fa8", "#5a1434"
    s.ellipse(150, 246, 90, 8, fill="#000000", fill_opacity=0.2)
    s.rect(72, 30, 156, 214, rx=14, fill=cabinet_fill(s, base), stroke=out, stroke_width=7)
    s.rect(72, 30, 156, 40, rx=14, fill=s.linear([(0, "#ffd0e4"), (1, base)]), stroke=out, stroke_width=7)
    s.polygon(star_points(150, 50, 14, 6, 5), fill="#fff6b0", stroke=out, stroke_width=2.5)
    s.rect(86, 76, 128, 108, rx=6, fill="#cfefff", fill_opacity=0.85, stroke=out, stroke_width=5)
    for x, color in ((104, "#3fa7ff"), (126, "#ffd23d"), (150, "#4cd964"), (176, "#a06bff"), (198, "#ff8a1c")):
        s.circle(x, 170, 12, fill=color, stroke=out, stroke_width=3)
    s.circle(116, 152, 11, fill="#ff4d4d", stroke=out, stroke_width=3)
    s.circle(186, 152, 11, fill="#3fe6ff", stroke=out, stroke_width=3)
    s.line(88, 82, 212, 82, stroke="#7a8694", stroke_width=6)
    s.line(150, 82, 150, 116, stroke="#7a8694", stroke_width=4)
    s.rect(140, 114, 20, 12, rx=3, fill="#c8d2dc", stroke=out, stroke_width=3)
    s.path("M142,124 Q128,136 138,150 M158,124 Q172,136 162,150", fill="none", stroke="#7a8694", stroke_width=5,
           stroke_linecap="round")
    s.rect(92, 80, 8, 100, rx=4, fill="#ffffff", fill_opacity=0.5)
    s.rect(80, 192, 140, 44, rx=8, fill=shade(base, 0.25), stroke=out, stroke_width=5)
    s.line(118, 214, 112, 198, stroke="#2a2a2a", stroke_width=5, stroke_linecap="round")
    s.circle(112, 196, 8, fill="#e8453c", stroke=out, stroke_width=3)
    s.circle(176, 214, 10, fill="#ffd23d", stroke=out, stroke_width=3)
    rank_stars(s, 2)


def mg3(s):
    base, out = "#e8453c", "#4e0e0a"
    s.ellipse(150, 246, 104, 8, fill="#000000", fill_opacity=0.2)
    s.path("M58,90 Q58,42 150,42 Q242,42 242,90 Z", fill=s.linear([(0, "#ffe48a"), (1, "#e0a020")]),
           stroke=out, stroke_width=7, stroke_linejoin="round")
    for i in range(9):
        x, y = polar(150, 92, 78, 200 + i * 17.5)
        s.circle(x, y, 5, fill="#fffbe0", stroke=out, stroke_width=2)
    s.rect(54, 86, 192, 156, rx=16, fill=cabinet_fill(s, base), stroke=out, stroke_width=7)
    s.rect(70, 104, 160, 76, rx=10, fill="#2a1a1a", stroke=out, stroke_width=5)
    for i, x in enumerate((78, 128, 178)):
        s.rect(x, 110, 44, 64, rx=6, fill=s.linear([(0, "#c8c8c8"), (0.5, "#ffffff"), (1, "#c8c8c8")]))
        cx = x + 22
        if i == 0:
            s.path(f"M{cx - 8},{130} Q{cx},{116} {cx + 8},{122} M{cx + 2},{122} L{cx + 6},{134}", fill="none",
                   stroke="#2f8a2a", stroke_width=3, stroke_linecap="round")
            s.circle(cx - 6, 148, 8, fill="#d0142c", stroke=out, stroke_width=2.5)
            s.circle(cx + 8, 144, 8, fill="#d0142c", stroke=out, stroke_width=2.5)
        elif i == 1:
            s.polygon(star_points(cx, 142, 17, 7, 5), fill="#ffd23d", stroke=GOLD_OUT, stroke_width=3,
                      stroke_linejoin="round")
        else:
            s.circle(cx, 142, 15, fill="#ffd24a", stroke=GOLD_OUT, stroke_width=3)
            s.circle(cx, 142, 8, fill="none", stroke=GOLD_OUT, stroke_width=2.5)
    s.line(70, 142, 230, 142, stroke="#ffd23d", stroke_width=2, stroke_opacity=0.6)
    s.rect(90, 196, 120, 30, rx=8, fill=shade(base, 0.4), stroke=out, stroke_width=5)
    for x in (112, 136, 164, 188):
        s.ellipse(x, 212, 9, 5, fill="#ffd24a", stroke=GOLD_OUT, stroke_width=2)
    s.line(250, 170, 266, 96, stroke="#7a8694", stroke_width=8, stroke_linecap="round")
    s.rect(240, 156, 16, 36, rx=5, fill="#5a5f6a", stroke=out, stroke_width=4)
    s.circle(266, 90, 13, fill=s.radial([(0, "#ff9a8a"), (1, "#c0141c")]), stroke=out, stroke_width=4)
    rank_stars(s, 3)


def mg4(s):
    base, out = "#3f6cff", "#0e1e5a"
    s.ellipse(150, 246, 116, 8, fill="#000000", fill_opacity=0.2)
    s.rect(62, 18, 176, 76, rx=12, fill=cabinet_fill(s, base), stroke=out, stroke_width=7)
    s.rect(76, 30, 148, 52, rx=8, fill="#111a3a", stroke=out, stroke_width=4)
    for i, color in enumerate(("#ff4d4d", "#ffd23d", "#4cd964", "#3fe6ff", "#ff6fa8")):
        s.circle(98 + i * 26, 56, 8, fill=color, stroke="#ffffff", stroke_width=2)
    s.polygon([(40, 240), (260, 240), (232, 100), (68, 100)], fill=s.linear([(0, "#6f94ff"), (1, "#2a4ed8")]),
              stroke=out, stroke_width=7, stroke_linejoin="round")
    s.polygon([(56, 232), (244, 232), (222, 110), (78, 110)], fill="none", stroke="#bcd0ff", stroke_width=3,
              stroke_opacity=0.6)
    for x, y, color in ((118, 140, "#ff4d4d"), (182, 140, "#ffd23d"), (150, 172, "#4cd964")):
        s.circle(x, y, 17, fill="#ffffff", stroke=out, stroke_width=4)
        s.circle(x, y, 11, fill=color, stroke=out, stroke_width=3)
    s.path("M96,206 L138,224", fill="none", stroke=out, stroke_width=14, stroke_linecap="round")
    s.path("M96,206 L138,224", fill="none", stroke="#ffffff", stroke_width=7, stroke_linecap="round")
    s.path("M204,206 L162,224", fill="none", stroke=out, stroke_width=14, stroke_linecap="round")
    s.path("M204,206 L162,224", fill="none", stroke="#ffffff", stroke_width=7, stroke_linecap="round")
    s.circle(204, 186, 9, fill=s.radial([(0, "#ffffff"), (1, "#8a96a4")]), stroke=out, stroke_width=3)
    s.path("M82,120 Q86,170 98,196", fill="none", stroke="#ffd23d", stroke_width=5, stroke_linecap="round")
    s.path("M218,120 Q214,170 202,196", fill="none", stroke="#ffd23d", stroke_width=5, stroke_linecap="round")
    rank_stars(s, 4)


def mg5(s):
    out = "#2a1206"
    s.ellipse(150, 240, 130, 10, fill="#000000", fill_opacity=0.22)
    with s.group(transform="translate(150 136) scale(1 0.8)"):
        s.circle(0, 8, 128, fill="#4a2208")
        s.circle(0, 0, 128, fill=s.linear([(0, "#b06a30"), (1, "#6a3410")]), stroke=out, stroke_width=8)
        s.circle(0, 0, 104, fill="#e0b050", stroke=out, stroke_width=5)
        n = 18
        for i in range(n):
            a0, a1 = 360.0 * i / n - 90, 360.0 * (i + 1) / n - 90
            color = "#1fae5b" if i == 0 else ("#d0142c" if i % 2 else "#1a1a1a")
            pts = [polar(0, 0, 98, a0), polar(0, 0, 98, a1), polar(0, 0, 62, a1), polar(0, 0, 62, a0)]
            s.polygon(pts, fill=color, stroke="#e0b050", stroke_width=2)
        s.circle(0, 0, 62, fill=s.radial([(0, "#c07a3a"), (1, "#7a3f18")]), stroke=out, stroke_width=4)
        for a in (0, 90, 180, 270):
            p = polar(0, 0, 44, a)
            s.line(0, 0, p[0], p[1], stroke="#ffd23d", stroke_width=8, stroke_linecap="round")
            s.circle(p[0], p[1], 7, fill="#ffe48a", stroke=out, stroke_width=3)
        s.circle(0, 0, 18, fill=s.radial([(0, "#fff6b0"), (1, "#e0a020")]), stroke=out, stroke_width=4)
        bx, by = polar(0, 0, 80, -40)
        s.circle(bx, by, 9, fill="#ffffff", stroke=out, stroke_width=3)
    sparkle(s, 40, 40, 12)
    sparkle(s, 262, 60, 10)
    rank_stars(s, 5)


def mg6(s):
    out = "#3a2200"
    s.ellipse(150, 246, 136, 9, fill="#000000", fill_opacity=0.22)
    s.rect(18, 28, 264, 216, rx=26, fill=s.linear([(0, "#fff0a0"), (0.45, "#f2c14e"), (1, "#a8700c")], 0, 0, 1, 1),
           stroke=out, stroke_width=8)
    s.rect(32, 42, 236, 188, rx=18, fill="none", stroke="#fff6c8", stroke_width=4, stroke_opacity=0.7)
    for x, y in ((40, 50), (260, 50), (40, 222), (260, 222)):
        s.circle(x, y, 8, fill="#fff6c8", stroke=out, stroke_width=3)
    s.circle(150, 136, 92, fill=s.linear([(0, "#ffffff"), (0.4, "#a8b4c4"), (0.7, "#e8eef4"), (1, "#5e6c80")], 0, 0, 1, 1),
             stroke=out, stroke_width=7)
    s.circle(150, 136, 72, fill="none", stroke="#5e6c80", stroke_width=4)
    for i in range(12):
        x, y = polar(150, 136, 82, i * 30)
        s.circle(x, y, 5, fill="#d8dee6", stroke=out, stroke_width=2)
    for a in (0, 60, 120):
        p1, p2 = polar(150, 136, 52, a), polar(150, 136, 52, a + 180)
        s.line(p1[0], p1[1], p2[0], p2[1], stroke=out, stroke_width=14, stroke_linecap="round")
        s.line(p1[0], p1[1], p2[0], p2[1], stroke="#f2c14e", stroke_width=7, stroke_linecap="round")
    for a in range(0, 360, 60):
        x, y = polar(150, 136, 52, a)
        s.circle(x, y, 8, fill="#ffe48a", stroke=out, stroke_width=3)
    s.circle(150, 136, 40, fill="none", stroke=out, stroke_width=12)
    s.circle(150, 136, 40, fill="none", stroke="#f2c14e", stroke_width=6)
    s.circle(150, 136, 16, fill=s.radial([(0, "#fff6b0"), (1, "#e0a020")]), stroke=out, stroke_width=4)
    for x, color in ((90, "#d0142c"), (150, "#1fae5b"), (210, "#2457d6")):
        s.polygon([(x, 12), (x + 16, 28), (x, 44), (x - 16, 28)], fill=color, stroke=out, stroke_width=5,
                  stroke_linejoin="round")
        s.polygon([(x, 12), (x + 16, 28), (x, 28)], fill="#ffffff", fill_opacity=0.4)
    sparkle(s, 252, 96, 14)
    sparkle(s, 48, 180, 10)
    rank_stars(s, 6)


MINIGAMES = {"mg1": mg1, "mg2": mg2, "mg3": mg3, "mg4": mg4, "mg5": mg5, "mg6": mg6}
MINIGAME_NAMES = {"mg1": "coin pusher", "mg2": "claw machine", "mg3": "slot machine", "mg4": "pinball",
                  "mg5": "roulette wheel", "mg6": "golden vault"}


# ---------------------------------------------------------------- tube shop

def tube_item(s, key):
    style = TUBES[key]
    s.circle(150, 150, 136, fill=s.radial([(0, tint(style["glass"], 0.75), 1), (1, tint(style["glass"], 0.2), 0.9)]),
             stroke=shade(style["glass"], 0.5), stroke_width=6)
    draw_coin(s, "gold", 150, 196, 62)
    draw_coin(s, "gold", 150, 136, 62)
    tube(s, 104, 22, 92, 256, style, band_every=120.0)


def pictures():
    yield ("boosters/instant_cash.svg", 200, 200, "Booster: instant cash", instant_cash, ())
    yield ("boosters/double_coins.svg", 200, 200, "Booster: double coins", double_coins, ())
    yield ("boosters/eight_hours.svg", 200, 200, "Booster: eight hours of earnings", eight_hours, ())
    yield ("boosters/wing_mayhem.svg", 200, 200, "Booster: winged coin mayhem", wing_mayhem, ())
    yield ("boosters/best_coin.svg", 200, 200, "Booster: best coin", best_coin, ())
    yield ("boosters/ad_badge.svg", 120, 120, "Badge: watch a video", ad_badge, ())
    for key, draw in MINIGAMES.items():
        yield (f"minigames/{key}.svg", 300, 300, f"Mini game {key[2]}: {MINIGAME_NAMES[key]}", draw, ())
    for n in range(2, 9):
        key = f"tube{n}"
        yield (f"tubeshop/{key}.svg", 300, 300, f"Tube shop item: {TUBES[key]['name']} tube", tube_item, (key,))
