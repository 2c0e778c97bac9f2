"""Theme scenery: tap blocks, glow, cloud, header toppers, full-screen
backgrounds and the app icon."""

import math

from coins import crystal_prism, draw_coin, sparkle
from svgkit import Rng, fmt, polar, shade, smooth_open, tint

PLAINS = {"sky": "#7ec8f0", "grass": "#6cc24a", "wood": "#a0652d", "gold": "#f9c631"}
CAVE = {"rock": "#2b2540", "crystal": "#8f6bff", "glow": "#5ee1ff"}
DESERT = {"sand": "#e9c27a", "sky": "#f39c4a", "stone": "#b5713a", "gold": "#f2c14e"}


def rough_rect(x, y, w, h, per_side, jitter, rng):
    """Rectangle outline with chipped, uneven edges (clockwise)."""
    out = []
    corners = [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]
    for i in range(4):
        (ax, ay), (bx, by) = corners[i], corners[(i + 1) % 4]
        for k in range(per_side):
            t = k / per_side
            px, py = ax + (bx - ax) * t, ay + (by - ay) * t
            if k == 0:
                # pull corners in a little so they look worn
                px += (x + w / 2 - px) * 0.04
                py += (y + h / 2 - py) * 0.04
            else:
                px += rng.uniform(-jitter, jitter)
                py += rng.uniform(-jitter, jitter)
            out.append((px, py))
    return out


def ground_shadow(s, cx, cy, rx, ry, opacity=0.28):
    s.ellipse(cx, cy, rx, ry, fill=s.radial([(0, "#000000", opacity), (1, "#000000", 0)]))


def carve(s, d, width=10, dark="#6a3a14", light="#f6dca6"):
    """Carved groove: light lower edge, dark groove."""
    s.path(d, fill="none", stroke=light, stroke_width=width, stroke_linecap="round",
           stroke_linejoin="round", transform="translate(2.5 3)")
    s.path(d, fill="none", stroke=dark, stroke_width=width, stroke_linecap="round", stroke_linejoin="round")


def glow_spot(s, cx, cy, r, color, opacity=0.45):
    s.circle(cx, cy, r, fill=s.radial([(0, color, opacity), (0.5, color, opacity * 0.35), (1, color, 0)]))


# ---------------------------------------------------------------- blocks

def block_plains(s):
    out = "#3a1f0a"
    ground_shadow(s, 256, 470, 210, 30)
    s.rect(50, 56, 412, 408, rx=38, fill=s.linear([(0, "#8a5126"), (1, "#5e3214")]), stroke=out, stroke_width=16)
    s.rect(92, 98, 328, 324, rx=14, fill=s.linear([(0, "#c7864a"), (1, "#9a5c2a")]), stroke="#4a2810",
           stroke_width=8)
    rng = Rng(5)
    for i in range(4):
        y0 = 98 + i * 81
        if i:
            s.line(96, y0, 416, y0, stroke="#4a2810", stroke_width=7)
        s.rect(100, y0 + 6, 312, 10, rx=5, fill="#ffffff", fill_opacity=0.12)
        for _ in range(2):
            gy = y0 + rng.uniform(28, 66)
            x0 = rng.uniform(104, 200)
            s.path(f"M{fmt(x0)},{fmt(gy)} C{fmt(x0 + 60)},{fmt(gy - 8)} {fmt(x0 + 120)},{fmt(gy + 8)} "
                   f"{fmt(x0 + 190)},{fmt(gy)}", fill="none", stroke="#6e3e18", stroke_width=4,
                   stroke_opacity=0.45, stroke_linecap="round")
    gold = s.linear([(0, "#ffe48a"), (1, "#d99a1a")], 0, 0, 1, 1)
    for cx, cy in ((50, 56), (392, 56), (50, 394), (392, 394)):
        s.rect(cx + 4, cy + 4, 62, 62, rx=14, fill=gold, stroke=out, stroke_width=8)
        s.circle(cx + 35, cy + 35, 8, fill="#fff3c0", stroke=out, stroke_width=4)
    for x in (160, 256, 352):
        for y in (78, 442):
            s.circle(x, y, 7, fill="#e0b14a", stroke=out, stroke_width=3.5)
    for y in (160, 256, 352):
        for x in (71, 441):
            s.circle(x, y, 7, fill="#e0b14a", stroke=out, stroke_width=3.5)
    # lock plate with keyhole
    s.path("M196,186 Q196,168 214,168 H298 Q316,168 316,186 V300 Q316,340 256,360 Q196,340 196,300 Z",
           fill=gold, stroke=out, stroke_width=9, stroke_linejoin="round")
    s.path("M206,190 Q206,178 218,178 H246", fill="none", stroke="#ffffff", stroke_width=6,
           stroke_opacity=0.6, stroke_linecap="round")
    s.circle(256, 238, 22, fill="#2a1a0a")
    s.polygon([(244, 250), (268, 250), (278, 316), (234, 316)], fill="#2a1a0a", stroke="#2a1a0a",
              stroke_width=3, stroke_linejoin="round")
    s.rect(66, 66, 380, 16, rx=8, fill="#ffffff", fill_opacity=0.18)


def block_cave(s):
    out = "#161226"
    rng = Rng(17)
    ground_shadow(s, 256, 470, 210, 30)
    glow_spot(s, 420, 96, 120, CAVE["glow"], 0.35)
    glow_spot(s, 92, 420, 110, CAVE["crystal"], 0.4)
    body = rough_rect(58, 70, 396, 392, 7, 9, rng)
    s.polygon(body, fill=s.linear([(0, "#7a6e9e"), (0.55, "#4b4270"), (1, "#2e2748")], 0, 0, 1, 1),
              stroke=out, stroke_width=16, stroke_linejoin="round")
    bevel = rough_rect(84, 94, 344, 344, 6, 7, rng)
    s.polygon(bevel, fill=s.linear([(0, "#5c5284"), (1, "#3a3258")], 0, 0, 1, 1), stroke="#231c3a",
              stroke_width=6, stroke_linejoin="round")
    for crack in ([(130, 140), (172, 176), (164, 220)], [(360, 380), (330, 350), (336, 316)],
                  [(380, 160), (352, 196)], [(150, 360), (186, 390)]):
        s.polyline(crack, fill="none", stroke="#1c1630", stroke_width=5, stroke_linecap="round",
                   stroke_linejoin="round")
    for x, y, r in ((120, 300, 18), (390, 260, 14), (250, 130, 12)):
        s.ellipse(x, y, r, r * 0.7, fill="#8a80b0", fill_opacity=0.35)
    # centre gem: the thing you are hammering at
    glow_spot(s, 256, 266, 110, CAVE["glow"], 0.5)
    gem = [(256, 176), (326, 256), (256, 356), (186, 256)]
    s.polygon(gem, fill="#5ee1ff", stroke=out, stroke_width=10, stroke_linejoin="round")
    s.polygon([(256, 176), (326, 256), (256, 256)], fill="#b8f4ff")
    s.polygon([(186, 256), (256, 256), (256, 356)], fill="#2fb4e0")
    s.polygon([(256, 256), (326, 256), (256, 356)], fill="#48cdf2")
    s.polygon(gem, fill="none", stroke=out, stroke_width=10, stroke_linejoin="round")
    sparkle(s, 236, 214, 14)
    clusters = [
        (404, 118, [(-20, 34, 92, CAVE["crystal"]), (18, 30, 110, "#a98cff"), (50, 24, 70, "#7b56f0")]),
        (108, 412, [(200, 30, 80, "#a98cff"), (236, 34, 100, CAVE["crystal"]), (262, 22, 64, "#c0a8ff")]),
        (438, 372, [(70, 22, 64, CAVE["glow"]), (104, 20, 54, "#9ff0ff")]),
        (82, 150, [(-70, 22, 62, CAVE["glow"]), (-36, 18, 50, "#9ff0ff")]),
    ]
    for fx, fy, prisms in clusters:
        for ang, w, length, color in prisms:
            crystal_prism(s, fx, fy, ang, w, length, color, out, 7)


def block_desert(s):
    out = "#4a2a0e"
    ground_shadow(s, 256, 470, 210, 30)
    s.rect(60, 84, 392, 378, rx=18, fill=s.linear([(0, "#f0c888"), (1, "#b5713a")], 0, 0, 0.6, 1),
           stroke=out, stroke_width=16)
    s.rect(40, 48, 432, 58, rx=14, fill=s.linear([(0, "#f7dca6"), (1, "#d49a58")]), stroke=out, stroke_width=14)
    s.rect(56, 56, 400, 10, rx=5, fill="#ffffff", fill_opacity=0.35)
    s.rect(100, 134, 312, 290, rx=10, fill=s.linear([(0, "#b7773c"), (1, "#d9a462")]), stroke="#7a4a1e",
           stroke_width=7)
    s.rect(106, 140, 300, 10, fill="#6a3a14", fill_opacity=0.35)
    # eye of the sky god at the top
    carve(s, "M176,196 Q256,140 336,196 Q256,236 176,196 Z")
    s.circle(256, 192, 16, fill="#6a3a14")
    carve(s, "M232,226 L222,262 M280,224 Q300,250 330,238")
    # ankh on the left
    carve(s, "M156,296 C134,296 134,252 156,252 C178,252 178,296 156,296 Z M156,296 V376 M128,310 H184")
    # bird on the right
    carve(s, "M326,312 Q356,290 384,318 Q360,340 330,334 Z M384,318 L396,292 L414,286 "
             "M340,334 L334,372 M356,336 L360,372")
    # water line at the bottom
    carve(s, "M204,396 L220,380 L236,396 L252,380 L268,396 L284,380 L300,396", width=8)
    s.circle(256, 318, 28, fill=s.radial([(0, "#fff3b0"), (1, "#f2b32a")]), stroke=out, stroke_width=7)
    s.circle(248, 310, 8, fill="#ffffff", fill_opacity=0.6)
    for crack in ([(72, 220), (92, 236), (88, 262)], [(440, 330), (420, 350)], [(330, 440), (350, 426)]):
        s.polyline(crack, fill="none", stroke="#6a3a14", stroke_width=4, stroke_linecap="round",
                   stroke_linejoin="round")


# ---------------------------------------------------------------- effects

def glow(s):
    ray = s.radial([(0, "#fffbe6", 0.85), (0.45, "#fff2a8", 0.4), (1, "#fff2a8", 0)], 256, 256, 256, user=True)
    for i in range(10):
        a = i * 36.0
        p1 = polar(256, 256, 262, a - 8)
        p2 = polar(256, 256, 262, a + 8)
        s.polygon([(256, 256), p1, p2], fill=ray)
    s.circle(256, 256, 200, fill=s.radial([(0, "#ffffff", 0.9), (0.35, "#fff6c4", 0.55), (1, "#fff6c4", 0)]))


CLOUD_PUFFS = [(100, 128, 54), (168, 92, 66), (246, 84, 60), (312, 116, 48), (64, 146, 36), (350, 146, 32)]


def cloud(s):
    for cx, cy, r in CLOUD_PUFFS:
        s.circle(cx, cy, r, fill="#aebcd0", stroke="#aebcd0", stroke_width=12)
    s.rect(54, 120, 300, 58, rx=29, fill="#aebcd0", stroke="#aebcd0", stroke_width=12)
    for cx, cy, r in CLOUD_PUFFS:
        s.circle(cx, cy, r, fill="#dfe6f0")
    s.rect(54, 120, 300, 58, rx=29, fill="#dfe6f0")
    white = s.linear([(0, "#ffffff"), (1, "#f4f7fb")], 0, 0, 0, 200, user=True)
    for cx, cy, r in CLOUD_PUFFS:
        s.circle(cx - 3, cy - 8, r - 5, fill=white)
    s.rect(60, 114, 286, 46, rx=23, fill=white)
    s.ellipse(160, 70, 30, 12, fill="#ffffff", transform="rotate(-20 160 70)")


# ---------------------------------------------------------------- toppers

def plaque(s, x, y, w, h, rx, fill, border, out="#2a1a0a"):
    s.rect(x, y, w, h, rx=rx, fill=fill, stroke=out, stroke_width=18)
    s.rect(x, y, w, h, rx=rx, fill="none", stroke=border, stroke_width=8)
    s.rect(x + 16, y + 12, w - 32, 12, rx=6, fill="#ffffff", fill_opacity=0.12)


def topper_plains(s):
    out = "#2a1a0a"
    s.rect(-10, -10, 1100, 206, fill=s.linear([(0, "#c0824a"), (1, "#8e5426")]), stroke=out, stroke_width=10)
    rng = Rng(9)
    for y in (66, 130):
        s.line(0, y, 1080, y, stroke="#5a3414", stroke_width=6)
    for row in range(3):
        y0 = row * 64 + 4
        for x in (rng.uniform(120, 300), rng.uniform(700, 980)):
            s.line(x, y0, x, y0 + 60, stroke="#5a3414", stroke_width=5)
        for _ in range(3):
            gx = rng.uniform(0, 900)
            gy = y0 + rng.uniform(18, 48)
            s.path(f"M{fmt(gx)},{fmt(gy)} C{fmt(gx + 60)},{fmt(gy - 6)} {fmt(gx + 120)},{fmt(gy + 6)} "
                   f"{fmt(gx + 180)},{fmt(gy)}", fill="none", stroke="#6e3e18", stroke_width=4,
                   stroke_opacity=0.4, stroke_linecap="round")
    s.rect(-10, 186, 1100, 26, fill=s.linear([(0, "#7a4520"), (1, "#4e2a10")]), stroke=out, stroke_width=8)
    for x in range(30, 1080, 70):
        s.circle(x, 199, 6, fill="#f2c14e", stroke=out, stroke_width=3)
    # grass fringe hanging over the lower edge
    blades = []
    x = -10
    while x < 1090:
        w = rng.uniform(18, 30)
        blades.append((x, w, rng.uniform(22, 46)))
        x += w * 0.7
    for i, (bx, w, h) in enumerate(blades):
        color = PLAINS["grass"] if i % 2 else "#52a832"
        s.polygon([(bx, 208), (bx + w, 208), (bx + w * 0.5 + rng.uniform(-6, 6), 208 + h)], fill=color,
                  stroke="#2d5e1a", stroke_width=3, stroke_linejoin="round")
    for x in (90, 250, 830, 1000):
        s.circle(x, 232, 8, fill="#ffffff", stroke="#2d5e1a", stroke_width=3)
        s.circle(x, 232, 3.5, fill="#ffd23d")
    plaque(s, 310, 30, 460, 136, 30, s.linear([(0, "#6a3c1a"), (1, "#4a2610")]), "#f2c14e")
    for x in (60, 1020):
        draw_coin(s, "gold", x, 98, 92)


def topper_cave(s):
    out = "#120e1e"
    rng = Rng(23)
    edge = [(-10, -10), (1090, -10), (1090, 160)]
    x = 1090
    while x > -10:
        step = rng.uniform(40, 80)
        depth = rng.uniform(0, 1)
        if depth > 0.72:
            edge.append((x - step * 0.5, 160 + rng.uniform(50, 86)))
        else:
            edge.append((x - step * 0.5, 160 + rng.uniform(-8, 20)))
        x -= step
        edge.append((x, 166 + rng.uniform(-10, 12)))
    edge.append((-10, 160))
    s.polygon(edge, fill=s.linear([(0, "#453c66"), (1, "#241e3a")]), stroke=out, stroke_width=10,
              stroke_linejoin="round")
    for i in range(14):
        px, py = rng.uniform(0, 1080), rng.uniform(10, 150)
        s.ellipse(px, py, rng.uniform(20, 50), rng.uniform(8, 16), fill="#5a5080", fill_opacity=0.35)
    for fx, color, prisms in ((120, CAVE["crystal"], [(170, 28, 80), (196, 22, 60)]),
                              (236, CAVE["glow"], [(180, 20, 54)]),
                              (860, CAVE["glow"], [(176, 22, 64), (150, 18, 46)]),
                              (980, CAVE["crystal"], [(186, 30, 86), (210, 20, 56)])):
        glow_spot(s, fx, 200, 90, color, 0.45)
        for ang, w, length in prisms:
            crystal_prism(s, fx, 166, ang, w, length, color, out, 6)
    plaque(s, 310, 30, 460, 136, 30, s.linear([(0, "#1e1834"), (1, "#120e22")]), CAVE["glow"], out)
    for x, color in ((70, CAVE["crystal"]), (1010, CAVE["glow"])):
        crystal_prism(s, x - 14, 150, -20, 30, 100, color, out, 6)
        crystal_prism(s, x + 14, 150, 18, 26, 80, tint(color, 0.3), out, 6)


def topper_desert(s):
    out = "#3a1f08"
    s.rect(-10, -10, 1100, 200, fill=s.linear([(0, "#f0c888"), (1, "#c4874a")]), stroke=out, stroke_width=10)
    for y in (18, 162):
        s.rect(-10, y, 1100, 12, fill=DESERT["gold"], stroke=out, stroke_width=4)
    for x in range(0, 1080, 120):
        s.line(x + 60, 30, x + 60, 162, stroke="#a8683a", stroke_width=4, stroke_opacity=0.5)
    # frieze of alternating blocks, then hanging lotus points
    s.rect(-10, 186, 1100, 28, fill="#7a4a1e", stroke=out, stroke_width=6)
    for i, x in enumerate(range(0, 1080, 36)):
        color = "#2fa8a0" if i % 2 else DESERT["gold"]
        s.rect(x + 4, 191, 28, 18, rx=3, fill=color, stroke=out, stroke_width=3)
    for i, x in enumerate(range(0, 1080, 54)):
        color = DESERT["stone"] if i % 2 else "#d9a05a"
        s.polygon([(x, 214), (x + 54, 214), (x + 27, 250)], fill=color, stroke=out, stroke_width=4,
                  stroke_linejoin="round")
    carve(s, "M96,96 Q140,62 184,96 Q140,120 96,96 Z M140,96 m-8,0 a8,8 0 1 0 16,0 a8,8 0 1 0 -16,0",
          width=7, dark="#7a4a1e", light="#f8e0b0")
    carve(s, "M960,80 C944,80 944,52 960,52 C976,52 976,80 960,80 Z M960,80 V140 M938,92 H982",
          width=8, dark="#7a4a1e", light="#f8e0b0")
    plaque(s, 300, 32, 480, 132, 66, s.linear([(0, "#5a3414"), (1, "#3a1f08")]), DESERT["gold"], out)


# ---------------------------------------------------------------- backgrounds

def hill(s, y_base, amp, phase, wavelength, fill, stroke=None, sw=0, width=1080, bottom=1920):
    pts = []
    for i in range(0, 13):
        x = -60 + i * (width + 120) / 12
        y = y_base + amp * math.sin((x / wavelength) * 2 * math.pi + phase)
        pts.append((x, y))
    d = smooth_open(pts) + f" L{width + 60},{bottom + 20} L-60,{bottom + 20} Z"
    s.path(d, fill=fill, stroke=stroke, stroke_width=sw if stroke else None)


def round_tree(s, x, y, size, leaf, trunk="#7a4a22", out="#2d4a1a"):
    s.rect(x - size * 0.1, y - size * 0.2, size * 0.2, size * 0.6, rx=size * 0.05, fill=trunk, stroke=out,
           stroke_width=size * 0.06)
    s.circle(x, y - size * 0.5, size * 0.45, fill=s.linear([(0, tint(leaf, 0.2)), (1, shade(leaf, 0.2))]),
             stroke=out, stroke_width=size * 0.06)
    s.circle(x - size * 0.15, y - size * 0.65, size * 0.15, fill="#ffffff", fill_opacity=0.2)


def soft_cloud(s, x, y, k, opacity=0.9):
    for cx, cy, r in CLOUD_PUFFS:
        s.circle(x + (cx - 200) * k, y + (cy - 100) * k, r * k, fill="#ffffff", fill_opacity=opacity)
    s.rect(x + (54 - 200) * k, y + (120 - 100) * k, 300 * k, 58 * k, rx=29 * k, fill="#ffffff",
           fill_opacity=opacity)


def fence(s, x0, x1, y, out="#3a1f0a"):
    wood = PLAINS["wood"]
    for ry in (y + 30, y + 78):
        s.rect(x0 - 10, ry, x1 - x0 + 20, 20, rx=6, fill=tint(wood, 0.08), stroke=out, stroke_width=6)
    x = x0
    while x <= x1:
        s.path(f"M{fmt(x - 16)},{fmt(y + 130)} V{fmt(y + 10)} L{fmt(x)},{fmt(y - 8)} L{fmt(x + 16)},{fmt(y + 10)} "
               f"V{fmt(y + 130)} Z", fill=s.linear([(0, tint(wood, 0.15)), (1, shade(wood, 0.15))], 0, 0, 1, 0),
               stroke=out, stroke_width=6, stroke_linejoin="round")
        x += 84


def flower(s, x, y, color):
    for a in range(0, 360, 72):
        px, py = polar(x, y, 9, a)
        s.circle(px, py, 7, fill=color, stroke=shade(color, 0.45), stroke_width=2)
    s.circle(x, y, 5, fill="#ffd23d", stroke="#8a5a00", stroke_width=2)


def bush(s, x, y, k, color):
    out = shade(color, 0.55)
    for dx, dy, r in ((-40, 0, 40), (0, -20, 50), (44, 0, 38)):
        s.circle(x + dx * k, y + dy * k, r * k, fill=color, stroke=out, stroke_width=6)
    for dx, dy, r in ((-40, 0, 40), (0, -20, 50), (44, 0, 38)):
        s.circle(x + dx * k - 4, y + dy * k - 6, r * k - 8, fill=tint(color, 0.12))


def bg_plains(s):
    s.rect(0, 0, 1080, 1920, fill=s.linear([(0, "#4fa8e4"), (0.35, PLAINS["sky"]), (0.62, "#d2efff"),
                                            (1, "#d2efff")]))
    glow_spot(s, 880, 250, 340, "#fff6c0", 0.7)
    s.circle(880, 250, 96, fill=s.radial([(0, "#fffbe0"), (1, "#ffe27a")]), stroke="#f5c542", stroke_width=8)
    soft_cloud(s, 210, 300, 0.9)
    soft_cloud(s, 620, 520, 0.6, 0.75)
    soft_cloud(s, 150, 720, 0.45, 0.6)
    hill(s, 1180, 40, 0.5, 900, "#b4e3a0")
    for x, y in ((80, 1140), (150, 1160), (960, 1150), (1020, 1130)):
        round_tree(s, x, y, 70, "#7ccc5e")
    hill(s, 1290, 50, 2.2, 1100, "#8fd46c", "#4f8f34", 6)
    hill(s, 1420, 30, 4.0, 1300, PLAINS["grass"], "#3f7f2a", 8)
    s.rect(0, 1560, 1080, 360, fill=s.linear([(0, PLAINS["grass"], 0), (1, "#4c9a30", 0.9)]))
    round_tree(s, 70, 1300, 190, "#5fb83f")
    round_tree(s, 1010, 1330, 170, "#5fb83f")
    fence(s, 20, 290, 1330)
    fence(s, 790, 1060, 1330)
    bush(s, 210, 1480, 1.1, "#4fae38")
    bush(s, 900, 1490, 1.0, "#4fae38")
    for x, y, c in ((120, 1500, "#ff7aa8"), (330, 1470, "#ffffff"), (760, 1480, "#ffd23d"),
                    (990, 1520, "#ff7aa8"), (60, 1560, "#ffffff")):
        flower(s, x, y, c)
    rng = Rng(31)
    for _ in range(30):
        gx, gy = rng.uniform(0, 1080), rng.uniform(1600, 1900)
        if 300 < gx < 780:
            continue
        s.path(f"M{fmt(gx)},{fmt(gy)} l6,-22 l6,22 l6,-16 l4,16 Z", fill="#3f8a28", fill_opacity=0.5)


def stalactite(s, x, w, length, fill, out):
    s.path(f"M{fmt(x - w / 2)},-10 Q{fmt(x - w * 0.2)},{fmt(length * 0.6)} {fmt(x)},{fmt(length)} "
           f"Q{fmt(x + w * 0.2)},{fmt(length * 0.6)} {fmt(x + w / 2)},-10 Z", fill=fill, stroke=out,
           stroke_width=8, stroke_linejoin="round")


def crystal_cluster(s, x, y, k, color, out="#120e1e", flip=False):
    glow_spot(s, x, y - 60 * k, 220 * k, CAVE["glow"] if color == CAVE["glow"] else color, 0.35)
    rays = [(-34, 40, 150), (-8, 56, 230), (22, 44, 180), (46, 32, 110), (-60, 30, 90)]
    for ang, w, length in rays:
        a = ang + (180 if flip else 0)
        crystal_prism(s, x, y, a, w * k, length * k, color if ang % 2 == 0 else tint(color, 0.25), out, 8)


def bg_cave(s):
    out = "#120e1e"
    rock = CAVE["rock"]
    s.rect(0, 0, 1080, 1920, fill=s.linear([(0, "#16122a"), (0.45, rock), (1, "#1e1830")]))
    glow_spot(s, 540, 940, 520, "#6a58c0", 0.28)
    rng = Rng(41)
    for side in (0, 1):
        pts = []
        for i in range(15):
            y = -40 + i * 150
            depth = 150 + 90 * math.sin(i * 1.3 + side) + rng.uniform(-30, 30)
            if 5 <= i <= 8:
                depth *= 0.75
            x = depth if side == 0 else 1080 - depth
            pts.append((x, y))
        edge_x = -40 if side == 0 else 1120
        d = smooth_open(pts) + f" L{edge_x},2000 L{edge_x},-40 Z"
        wall = [(0, "#4d4274"), (1, "#2f2850")]
        s.path(d, fill=s.linear(wall if side == 0 else wall[::-1], 0, 0, 1, 0), stroke=out, stroke_width=10)
        # ledges catching the crystal light along the wall edge
        for i in range(1, len(pts) - 1, 2):
            x, y = pts[i]
            inward = 1 if side == 0 else -1
            s.path(f"M{fmt(x - inward * 90)},{fmt(y - 30)} Q{fmt(x - inward * 30)},{fmt(y - 50)} "
                   f"{fmt(x - inward * 6)},{fmt(y - 24)}", fill="none", stroke="#6a5e9a", stroke_width=8,
                   stroke_opacity=0.6, stroke_linecap="round")
    for x, w, length in ((120, 120, 200), (260, 70, 130), (400, 90, 90), (680, 80, 110), (820, 110, 170),
                         (960, 90, 240), (540, 60, 60)):
        stalactite(s, x, w, length, s.linear([(0, "#3f3660"), (1, "#2a2344")]), out)
    for _ in range(24):
        x, y = rng.uniform(0, 1080), rng.uniform(120, 1500)
        if 260 < x < 820 and 500 < y < 1400:
            continue
        s.ellipse(x, y, rng.uniform(20, 60), rng.uniform(8, 18), fill="#5a5080", fill_opacity=0.25)
    crystal_cluster(s, 90, 640, 0.9, CAVE["crystal"])
    crystal_cluster(s, 1000, 420, 0.7, CAVE["glow"])
    crystal_cluster(s, 1010, 1250, 1.0, CAVE["crystal"])
    crystal_cluster(s, 110, 1330, 0.75, CAVE["glow"])
    floor = [(-40, 1600), (200, 1570), (420, 1590), (660, 1575), (880, 1590), (1120, 1570)]
    s.path(smooth_open(floor) + " L1120,1960 L-40,1960 Z", fill=s.linear([(0, "#2e2746"), (1, "#17122a")]),
           stroke=out, stroke_width=10)
    for x, k, color in ((60, 0.45, CAVE["crystal"]), (1030, 0.4, CAVE["glow"])):
        for ang, w, length in ((-20, 30, 90), (14, 26, 70)):
            crystal_prism(s, x, 1600, ang, w, length, color, out, 6)
    for _ in range(40):
        x, y = rng.uniform(0, 1080), rng.uniform(100, 1560)
        if 280 < x < 800 and 600 < y < 1300:
            continue
        s.circle(x, y, rng.uniform(2, 5), fill=CAVE["glow"], fill_opacity=rng.uniform(0.3, 0.8))


def pyramid(s, x, y, w, h, light, dark, out):
    s.polygon([(x - w / 2, y), (x, y - h), (x + w / 2, y)], fill=light, stroke=out, stroke_width=6,
              stroke_linejoin="round")
    s.polygon([(x, y - h), (x + w / 2, y), (x + w * 0.12, y)], fill=dark)
    s.polygon([(x - w / 2, y), (x, y - h), (x + w / 2, y)], fill="none", stroke=out, stroke_width=6,
              stroke_linejoin="round")


def column(s, x, y, w, h, broken, out):
    stone = DESERT["stone"]
    fill = s.linear([(0, tint(stone, 0.3)), (0.6, stone), (1, shade(stone, 0.3))], 0, 0, 1, 0)
    top = y - h
    if broken:
        s.path(f"M{fmt(x - w / 2)},{fmt(y)} V{fmt(top + 20)} L{fmt(x - w / 6)},{fmt(top)} L{fmt(x + w / 8)},"
               f"{fmt(top + 26)} L{fmt(x + w / 2)},{fmt(top + 8)} V{fmt(y)} Z", fill=fill, stroke=out,
               stroke_width=8, stroke_linejoin="round")
    else:
        s.rect(x - w / 2, top, w, h, fill=fill, stroke=out, stroke_width=8)
        s.rect(x - w / 2 - 16, top - 26, w + 32, 28, rx=6, fill=tint(stone, 0.2), stroke=out, stroke_width=8)
    for k in range(1, 4):
        s.line(x - w / 2 + k * w / 4, top + 30, x - w / 2 + k * w / 4, y - 10, stroke=shade(stone, 0.35),
               stroke_width=4, stroke_opacity=0.6)
    s.rect(x - w / 2 - 16, y - 6, w + 32, 28, rx=6, fill=shade(stone, 0.1), stroke=out, stroke_width=8)


def small_cactus(s, x, y, k):
    dark, green = "#173d12", "#4cae3f"
    arms = [f"M{x},{y} V{y - 200 * k}", f"M{x},{y - 80 * k} H{x - 50 * k} V{y - 140 * k}",
            f"M{x},{y - 110 * k} H{x + 46 * k} V{y - 170 * k}"]
    for d, w in zip(arms, (64, 44, 44)):
        s.path(d, fill="none", stroke=dark, stroke_width=(w + 14) * k, stroke_linecap="round",
               stroke_linejoin="round")
    for d, w in zip(arms, (64, 44, 44)):
        s.path(d, fill="none", stroke=green, stroke_width=w * k, stroke_linecap="round", stroke_linejoin="round")
    s.line(x - 10 * k, y - 190 * k, x - 10 * k, y - 10 * k, stroke="#7fd46a", stroke_width=5 * k,
           stroke_linecap="round")


def bg_desert(s):
    out = "#4a2508"
    s.rect(0, 0, 1080, 1920, fill=s.linear([(0, "#e2672f"), (0.3, DESERT["sky"]), (0.6, "#ffd89a"),
                                            (1, "#ffd89a")]))
    glow_spot(s, 230, 330, 360, "#fff0b0", 0.75)
    s.circle(230, 330, 120, fill=s.radial([(0, "#fffbe0"), (1, "#ffd466")]), stroke="#f3a23a", stroke_width=8)
    for y, x0, x1 in ((520, 600, 1000), (580, 680, 960), (760, 80, 380)):
        s.rect(x0, y, x1 - x0, 14, rx=7, fill="#fff3d6", fill_opacity=0.45)
    hill(s, 1170, 24, 1.0, 1000, "#f3d79c")
    pyramid(s, 150, 1180, 300, 190, "#e9b874", "#c98a48", "#8a5424")
    pyramid(s, 300, 1190, 180, 110, "#e9b874", "#c98a48", "#8a5424")
    pyramid(s, 930, 1185, 260, 160, "#e9b874", "#c98a48", "#8a5424")
    hill(s, 1260, 46, 2.6, 1200, "#efcf8c", "#b8864a", 6)
    hill(s, 1400, 36, 0.6, 1400, DESERT["sand"], "#a8753a", 8)
    for y, amp in ((1330, 18), (1470, 14)):
        s.path(f"M-20,{y} C200,{y - amp} 400,{y + amp} 620,{y} S1000,{y - amp} 1100,{y}",
               fill="none", stroke="#fff0c8", stroke_width=6, stroke_opacity=0.5, stroke_linecap="round")
    s.rect(0, 1560, 1080, 360, fill=s.linear([(0, DESERT["sand"], 0), (1, "#d9a95c", 0.9)]))
    column(s, 90, 1470, 90, 330, False, out)
    column(s, 230, 1500, 80, 170, True, out)
    column(s, 990, 1480, 90, 260, True, out)
    s.polygon([(820, 1500), (848, 1260), (876, 1260), (904, 1500)],
              fill=s.linear([(0, tint(DESERT["stone"], 0.25)), (1, shade(DESERT["stone"], 0.25))], 0, 0, 1, 0),
              stroke=out, stroke_width=8, stroke_linejoin="round")
    s.polygon([(848, 1260), (862, 1226), (876, 1260)], fill=DESERT["gold"], stroke=out, stroke_width=6,
              stroke_linejoin="round")
    small_cactus(s, 700, 1480, 0.55)
    small_cactus(s, 380, 1500, 0.4)
    rng = Rng(53)
    for _ in range(16):
        x, y = rng.uniform(0, 1080), rng.uniform(1620, 1880)
        if 300 < x < 780:
            continue
        s.ellipse(x, y, rng.uniform(8, 18), rng.uniform(4, 8), fill="#b07a3e", fill_opacity=0.45)


# ---------------------------------------------------------------- app icon

def icon(s):
    s.rect(0, 0, 512, 512, rx=96, fill=s.linear([(0, "#4fa8e4"), (1, "#bfe8ff")]))
    ray = s.radial([(0, "#ffffff", 0.6), (1, "#ffffff", 0)], 256, 200, 300, user=True)
    for i in range(12):
        p1, p2 = polar(256, 200, 330, i * 30 - 6), polar(256, 200, 330, i * 30 + 6)
        s.polygon([(256, 200), p1, p2], fill=ray)
    s.path("M0,400 Q256,360 512,400 V416 Q512,512 416,512 H96 Q0,512 0,416 Z", fill=PLAINS["grass"])
    with s.group(transform="translate(96 196) scale(0.625)"):
        block_plains(s)
    draw_coin(s, "gold", 256, 150, 200)
    for x, y, r in ((120, 96, 20), (392, 80, 24), (404, 200, 14)):
        sparkle(s, x, y, r)
    s.rect(0, 0, 512, 512, rx=96, fill="none", stroke="#1d4f7a", stroke_width=12)


def pictures():
    yield ("block/plains.svg", 512, 512, "Tap block, plains: wooden treasure crate", block_plains, ())
    yield ("block/cave.svg", 512, 512, "Tap block, cave: crystal-studded stone", block_cave, ())
    yield ("block/desert.svg", 512, 512, "Tap block, desert: carved sandstone", block_desert, ())
    yield ("fx/glow.svg", 512, 512, "Rotating light behind the tap block", glow, ())
    yield ("fx/cloud.svg", 400, 200, "Drifting cloud", cloud, ())
    yield ("topper/plains.svg", 1080, 260, "Header band, plains", topper_plains, ())
    yield ("topper/cave.svg", 1080, 260, "Header band, cave", topper_cave, ())
    yield ("topper/desert.svg", 1080, 260, "Header band, desert", topper_desert, ())
    yield ("bg/plains.svg", 1080, 1920, "Background, plains morning", bg_plains, ())
    yield ("bg/cave.svg", 1080, 1920, "Background, crystal cave", bg_cave, ())
    yield ("bg/desert.svg", 1080, 1920, "Background, desert dunes", bg_desert, ())
    yield ("icon.svg", 512, 512, "App icon: treasure block with a gold coin popping out", icon, ())

