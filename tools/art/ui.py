"""Interface pieces: menu buttons, tubes and the idle track, pill buttons,
round icon buttons, switches, prestige buttons, info frames, the progress
bar and the small balance coin. No text anywhere: the game draws labels."""

import math

from coins import crystal_prism, draw_coin, sparkle
from scenes import CAVE, DESERT, PLAINS
from svgkit import clip_convex, fmt, polar, shade, star_points, tint

DARK = "#2a1a0a"

THEMES = {
    "plains": {"frame": PLAINS["wood"], "face": PLAINS["grass"], "out": "#2a1a0a", "accent": PLAINS["gold"]},
    "cave": {"frame": "#4b4270", "face": CAVE["crystal"], "out": "#120e1e", "accent": CAVE["glow"]},
    "desert": {"frame": DESERT["stone"], "face": DESERT["sky"], "out": "#3a1f08", "accent": DESERT["gold"]},
}


def icon_fill(s):
    return s.linear([(0, "#ffffff"), (1, "#e4e9f0")])


# ---------------------------------------------------------------- menu buttons

def menu_base(s, theme):
    t = THEMES[theme]
    out = t["out"]
    s.rect(12, 20, 232, 228, rx=50, fill=shade(t["frame"], 0.45), stroke=out, stroke_width=9)
    s.rect(12, 12, 232, 226, rx=50, fill=s.linear([(0, tint(t["frame"], 0.3)), (1, shade(t["frame"], 0.15))]),
           stroke=out, stroke_width=9)
    s.rect(32, 32, 192, 186, rx=36, fill=s.linear([(0, tint(t["face"], 0.3)), (1, shade(t["face"], 0.2))]),
           stroke=shade(t["frame"], 0.5), stroke_width=5)
    s.rect(46, 40, 164, 40, rx=20, fill="#ffffff", fill_opacity=0.25)
    if theme == "cave":
        for x, y, ang in ((30, 226, -40), (226, 30, 140)):
            crystal_prism(s, x, y, ang, 20, 36, t["accent"], out, 5)
    elif theme == "desert":
        for x in (34, 222):
            for y in (34, 216):
                s.circle(x, y, 8, fill=t["accent"], stroke=out, stroke_width=3.5)
    else:
        for x in (34, 222):
            for y in (34, 216):
                s.circle(x, y, 7, fill="#d9d2c4", stroke=out, stroke_width=3.5)
    return out


def gear_points(cx, cy, r_tip, r_root, teeth):
    out = []
    for i in range(teeth):
        a0 = 360.0 * i / teeth
        span = 360.0 / teeth
        out += [polar(cx, cy, r_root, a0 - span * 0.5), polar(cx, cy, r_root, a0 - span * 0.28),
                polar(cx, cy, r_tip, a0 - span * 0.18), polar(cx, cy, r_tip, a0 + span * 0.18),
                polar(cx, cy, r_root, a0 + span * 0.28)]
    return out


def icon_settings(s, out, theme):
    s.polygon(gear_points(128, 124, 66, 50, 8), fill=icon_fill(s), stroke=out, stroke_width=8,
              stroke_linejoin="round")
    s.circle(128, 124, 22, fill=THEMES[theme]["face"], stroke=out, stroke_width=7)


def icon_booster(s, out, theme):
    with s.group(transform="rotate(40 128 124)"):
        s.path("M100,190 L84,214 L104,208 L128,228 L152,208 L172,214 L156,190 Z", fill="#ff8a1c", stroke=out,
               stroke_width=6, stroke_linejoin="round")
        s.path("M112,190 L128,214 L144,190 Z", fill="#ffe14a")
        s.path("M100,150 L72,184 L74,204 L104,190 Z", fill="#e8453c", stroke=out, stroke_width=7,
               stroke_linejoin="round")
        s.path("M156,150 L184,184 L182,204 L152,190 Z", fill="#e8453c", stroke=out, stroke_width=7,
               stroke_linejoin="round")
        s.path("M128,36 C160,60 166,110 158,194 H98 C90,110 96,60 128,36 Z", fill=icon_fill(s), stroke=out,
               stroke_width=8, stroke_linejoin="round")
        s.path("M128,36 C142,46 150,60 154,74 H102 C106,60 114,46 128,36 Z", fill="#e8453c", stroke=out,
               stroke_width=6, stroke_linejoin="round")
        s.circle(128, 118, 18, fill=s.radial([(0, "#bff0ff"), (1, "#3fa7ff")]), stroke=out, stroke_width=7)


def icon_idle(s, out, theme):
    s.rect(88, 44, 80, 164, rx=16, fill="#cfefff", fill_opacity=0.55, stroke=out, stroke_width=8)
    for cy in (150, 104):
        with s.group(transform=f"translate({fmt(128 - 30)} {fmt(cy - 30)}) scale(0.234)"):
            s.circle(128, 128, 112, fill="#f9c631", stroke="#6b4300", stroke_width=16)
            s.circle(128, 128, 80, fill="#ffd95a", stroke="#b8860b", stroke_width=8)
    s.rect(100, 52, 12, 148, rx=6, fill="#ffffff", fill_opacity=0.6)
    for y in (34, 196):
        s.rect(76, y, 104, 26, rx=9, fill=s.linear([(0, "#e8ecf2"), (1, "#8e98a6")]), stroke=out, stroke_width=7)


def icon_shop(s, out, theme):
    s.path("M40,64 H70 L96,168 H188", fill="none", stroke=out, stroke_width=20, stroke_linecap="round",
           stroke_linejoin="round")
    s.path("M40,64 H70 L96,168 H188", fill="none", stroke="#ffffff", stroke_width=9, stroke_linecap="round",
           stroke_linejoin="round")
    s.path("M76,86 H212 L194,150 H92 Z", fill=icon_fill(s), stroke=out, stroke_width=8, stroke_linejoin="round")
    for x in (110, 136, 162, 188):
        s.line(x, 92, x - 6, 144, stroke=out, stroke_width=4, stroke_opacity=0.5)
    s.line(84, 118, 202, 118, stroke=out, stroke_width=4, stroke_opacity=0.5)
    for x in (110, 176):
        s.circle(x, 192, 15, fill="#5a5f6a", stroke=out, stroke_width=7)
        s.circle(x, 192, 5, fill="#d0d4da")
    with s.group(transform="translate(118 34) scale(0.27)"):
        s.circle(128, 128, 112, fill="#f9c631", stroke="#6b4300", stroke_width=22)
        s.polygon(star_points(128, 128, 56, 16, 4), fill="#fff4b0", stroke="#6b4300", stroke_width=12,
                  stroke_linejoin="round")


MENU_ICONS = {"settings": icon_settings, "booster": icon_booster, "idle": icon_idle, "shop": icon_shop}


def menu_button(s, theme, kind):
    out = menu_base(s, theme)
    MENU_ICONS[kind](s, out, theme)


# ---------------------------------------------------------------- tubes

TUBES = {
    "tube1": {"glass": "#b8c4d0", "metal": "#9aa4b0", "name": "standard"},
    "tube2": {"glass": "#ff5a5a", "metal": "#c02a2a", "name": "red"},
    "tube3": {"glass": "#ff3fd8", "glass2": "#3fe6ff", "metal": "#7a2aa8", "name": "hyper"},
    "tube4": {"glass": "#ffe14a", "metal": "#d9a400", "name": "lightning"},
    "tube5": {"glass": "#3f8cff", "metal": "#c8d2de", "chrome": True, "name": "super"},
    "tube6": {"glass": "#58d83a", "metal": "#3a3a3a", "hazard": True, "name": "nuclear"},
    "tube7": {"glass": "#9fe8ff", "metal": "#d8f6ff", "crystal": True, "name": "crystal"},
    "tube8": {"glass": "#e9c27a", "metal": "#b5713a", "sand": True, "name": "quicksand"},
}


def metal_band(s, x, y, w, h, style, out):
    metal = style["metal"]
    if style.get("chrome"):
        fill = s.linear([(0, "#ffffff"), (0.35, "#9aa8ba"), (0.6, "#f4f8fc"), (1, "#5e6c80")], 0, 0, 1, 0)
    else:
        fill = s.linear([(0, tint(metal, 0.35)), (0.5, metal), (1, shade(metal, 0.35))], 0, 0, 1, 0)
    s.rect(x, y, w, h, rx=min(h / 3, 10), fill=fill, stroke=out, stroke_width=5)
    if style.get("hazard"):
        box = [(x + 3, y + 3), (x + w - 3, y + 3), (x + w - 3, y + h - 3), (x + 3, y + h - 3)]
        for k in range(-2, int(w / 16) + 3):
            x0 = x + k * 16
            stripe = [(x0, y + h), (x0 + 8, y + h), (x0 + 8 + h, y), (x0 + h, y)]
            part = clip_convex(stripe, box)
            if part:
                s.polygon(part, fill="#ffd400")
        s.rect(x, y, w, h, rx=min(h / 3, 10), fill="none", stroke=out, stroke_width=5)
    s.rect(x + 6, y + 3, w - 12, h * 0.25, rx=h * 0.12, fill="#ffffff", fill_opacity=0.35)


def tube(s, x, y, w, h, style, band_every=270.0, cap=True):
    """Glass pipe filling the box (x, y, w, h); closed collar on top, open
    mouth at the bottom. Body is see-through so coins inside show."""
    out = shade(style["metal"], 0.65) if not style.get("hazard") else "#141414"
    glass = style["glass"]
    g2 = style.get("glass2", glass)
    collar = max(w * 0.28, 20)
    bx, bw = x + w * 0.1, w * 0.8
    top, bottom = y + collar * 0.9, y + h - collar * 0.7
    s.rect(bx, top, bw, bottom - top, fill=s.linear([(0, shade(glass, 0.2), 0.55), (0.3, tint(glass, 0.3), 0.25),
                                                      (0.7, g2, 0.22), (1, shade(g2, 0.25), 0.6)], 0, 0, 1, 0))
    if style.get("sand"):
        y0 = top + 30
        while y0 < bottom - 20:
            s.path(f"M{fmt(bx + 6)},{fmt(y0)} C{fmt(bx + bw * 0.3)},{fmt(y0 - 14)} {fmt(bx + bw * 0.7)},{fmt(y0 + 14)} "
                   f"{fmt(bx + bw - 6)},{fmt(y0)}", fill="none", stroke="#a8753a", stroke_width=max(w * 0.04, 3),
                   stroke_opacity=0.45, stroke_linecap="round")
            y0 += max(w * 0.6, 40)
    if style.get("name") == "lightning":
        y0 = top + 40
        while y0 < bottom - 120:
            zig = [(bx + bw * 0.55, y0), (bx + bw * 0.3, y0 + 46), (bx + bw * 0.6, y0 + 52), (bx + bw * 0.38, y0 + 110)]
            s.polyline(zig, fill="none", stroke="#fff7c0", stroke_width=max(w * 0.06, 4), stroke_opacity=0.75,
                       stroke_linejoin="round", stroke_linecap="round")
            y0 += 300
    if style.get("crystal"):
        s.rect(bx + bw * 0.08, top, bw * 0.84, bottom - top, fill="#ffffff", fill_opacity=0.12)
    s.line(bx, top, bx, bottom, stroke=out, stroke_width=max(w * 0.05, 4))
    s.line(bx + bw, top, bx + bw, bottom, stroke=out, stroke_width=max(w * 0.05, 4))
    s.rect(bx + bw * 0.14, top + 8, bw * 0.1, bottom - top - 16, rx=bw * 0.05, fill="#ffffff", fill_opacity=0.55)
    s.rect(bx + bw * 0.78, top + 8, bw * 0.04, bottom - top - 16, rx=bw * 0.02, fill="#ffffff", fill_opacity=0.35)
    # bands along the body
    n = int((bottom - top) // band_every)
    for k in range(1, n + 1):
        by = top + k * (bottom - top) / (n + 1)
        metal_band(s, x + w * 0.05, by - collar * 0.25, w * 0.9, collar * 0.5, style, out)
        if style.get("crystal"):
            for side, ang in ((x + w * 0.06, -60), (x + w * 0.94, 60)):
                crystal_prism(s, side, by, ang, w * 0.14, w * 0.3, "#bff4ff", "#2a6a88", 3)
    if cap:
        metal_band(s, x, y, w, collar, style, out)
    # open mouth at the bottom: flared collar with the dark inside visible
    metal_band(s, x, bottom - 4, w, collar * 0.7, style, out)
    s.ellipse(x + w / 2, y + h - collar * 0.18, w * 0.36, collar * 0.12, fill="#1a1a1a", fill_opacity=0.55)
    if style.get("crystal"):
        for px, ang in ((x + w * 0.2, -25), (x + w * 0.5, 0), (x + w * 0.8, 25)):
            crystal_prism(s, px, y + 4, ang, w * 0.16, w * 0.34, "#bff4ff", "#2a6a88", 3)


def full_tube(s, key):
    tube(s, 8, 0, 144, 1200, TUBES[key])


IDLE_POINTS = [(540, 0), (540, 180), (220, 300), (860, 560), (220, 820), (860, 1080), (540, 1200), (540, 1400)]
# Direction of travel at each point: vertical at the far left/right turns so
# the bends stay round enough (radius > half the tube width) for a thick pipe.
IDLE_DIRECTIONS = [(0, 1), (-1, 0.8), (0, 1), (0, 1), (0, 1), (0, 1), (-1, 0.8), (0, 1)]


def hermite_path(points, directions, factor=1.2):
    """Smooth path through every point, leaving each one in the given
    direction; tangent length is `factor` times the chord."""
    d = [f"M{fmt(points[0][0])},{fmt(points[0][1])}"]
    for i in range(len(points) - 1):
        p0, p3 = points[i], points[i + 1]
        chord = math.dist(p0, p3) * factor / 3
        d0 = directions[i]
        d1 = directions[i + 1]
        l0, l1 = math.hypot(*d0), math.hypot(*d1)
        c1 = (p0[0] + d0[0] / l0 * chord, p0[1] + d0[1] / l0 * chord)
        c2 = (p3[0] - d1[0] / l1 * chord, p3[1] - d1[1] / l1 * chord)
        d.append(f"C{fmt(c1[0])},{fmt(c1[1])} {fmt(c2[0])},{fmt(c2[1])} {fmt(p3[0])},{fmt(p3[1])}")
    return " ".join(d)


def idle_path(s):
    d = hermite_path(IDLE_POINTS, IDLE_DIRECTIONS)
    common = dict(fill="none", stroke_linecap="butt", stroke_linejoin="round")
    s.path(d, stroke="#000000", stroke_width=110, stroke_opacity=0.12, transform="translate(8 14)", **common)
    s.path(d, stroke="#2a3440", stroke_width=100, **common)
    s.path(d, stroke="#aebdcc", stroke_width=88, stroke_opacity=0.9, **common)
    s.path(d, stroke="#dce8f2", stroke_width=60, stroke_opacity=0.85, **common)
    s.path(d, stroke="#ffffff", stroke_width=16, stroke_opacity=0.75, transform="translate(-10 -8)", **common)
    # clamp rings where the track changes direction
    for (px, py), (dx, dy) in list(zip(IDLE_POINTS, IDLE_DIRECTIONS))[1:-1]:
        length = math.hypot(dx, dy)
        nx, ny = -dy / length * 58, dx / length * 58
        for width, color in ((30, "#2a3440"), (18, "#8a96a4")):
            s.line(px - nx, py - ny, px + nx, py + ny, stroke=color, stroke_width=width, stroke_linecap="round")
        s.line(px - nx * 0.8, py - ny * 0.8, px + nx * 0.8, py + ny * 0.8, stroke="#e8eef4", stroke_width=4,
               stroke_linecap="round")


# ---------------------------------------------------------------- pill buttons

PILLS = {
    "green": ("#4cc94a", "#1f4f14"),
    "red": ("#e8453c", "#5a1410"),
    "blue": ("#3f8cff", "#10306a"),
    "grey": ("#a8adb5", "#4a4e56"),
}


def pill(s, x, y, w, h, base, out, lip=None):
    r = h / 2
    s.rect(x, y + 12, w, h, rx=r, fill=lip or shade(base, 0.4), stroke=out, stroke_width=8)
    s.rect(x, y, w, h, rx=r, fill=s.linear([(0, tint(base, 0.35)), (0.55, base), (1, shade(base, 0.12))]),
           stroke=out, stroke_width=8)
    s.rect(x + r * 0.5, y + h * 0.1, w - r, h * 0.32, rx=h * 0.16, fill="#ffffff", fill_opacity=0.35)


def ui_button(s, kind):
    if kind == "max":
        s.rect(8, 20, 404, 120, rx=60, fill="#5a2aa0", stroke="#2a0e4a", stroke_width=8)
        s.rect(8, 8, 404, 120, rx=60, fill=s.linear([(0, "#fff0a0"), (0.5, "#ffc928"), (1, "#e89a10")]),
               stroke="#2a0e4a", stroke_width=8)
        s.rect(22, 20, 376, 96, rx=48, fill="none", stroke="#9a5ae8", stroke_width=6)
        s.rect(44, 22, 332, 34, rx=17, fill="#ffffff", fill_opacity=0.4)
        for x, y, r in ((50, 40, 14), (372, 100, 12), (360, 34, 8)):
            sparkle(s, x, y, r)
        return
    base, out = PILLS[kind]
    pill(s, 8, 8, 404, 120, base, out)
    if kind == "grey":
        s.rect(8, 8, 404, 120, rx=60, fill="#ffffff", fill_opacity=0.12)


def round_base(s, base, out):
    s.circle(80, 88, 70, fill=shade(base, 0.4), stroke=out, stroke_width=7)
    s.circle(80, 80, 70, fill=s.linear([(0, tint(base, 0.35)), (1, shade(base, 0.15))]), stroke=out,
             stroke_width=7)
    s.ellipse(80, 42, 44, 18, fill="#ffffff", fill_opacity=0.3)


def back_button(s):
    out = "#10306a"
    round_base(s, "#3f8cff", out)
    arrow = [(38, 80), (80, 40), (80, 64), (122, 64), (122, 96), (80, 96), (80, 120)]
    s.polygon(arrow, fill=icon_fill(s), stroke=out, stroke_width=7, stroke_linejoin="round")


def close_button(s):
    out = "#5a1410"
    round_base(s, "#e8453c", out)
    for width, color in ((30, out), (18, "#ffffff")):
        s.line(54, 54, 106, 106, stroke=color, stroke_width=width, stroke_linecap="round")
        s.line(106, 54, 54, 106, stroke=color, stroke_width=width, stroke_linecap="round")


def info_button(s):
    out = "#0e3a5a"
    round_base(s, "#35a7e0", out)
    s.circle(80, 46, 12, fill="#ffffff", stroke=out, stroke_width=6)
    stem = [(62, 66), (92, 66), (92, 110), (100, 110), (100, 126), (60, 126), (60, 110), (68, 110),
            (68, 82), (62, 82)]
    s.polygon(stem, fill="#ffffff", stroke=out, stroke_width=6, stroke_linejoin="round")


def switch(s, on):
    base, out = ("#4cc94a", "#1f4f14") if on else ("#9aa0a8", "#3e4248")
    s.rect(6, 14, 228, 92, rx=46, fill=s.linear([(0, shade(base, 0.3)), (1, tint(base, 0.15))]), stroke=out,
           stroke_width=7)
    if on:
        s.rect(52, 44, 10, 32, rx=5, fill="#ffffff", fill_opacity=0.9)
    else:
        s.circle(180, 60, 15, fill="none", stroke="#ffffff", stroke_width=7, stroke_opacity=0.85)
    kx = 176 if on else 64
    s.circle(kx, 64, 48, fill="#000000", fill_opacity=0.2)
    s.circle(kx, 60, 48, fill=s.linear([(0, "#ffffff"), (1, "#d8dde4")]), stroke=out, stroke_width=7)
    s.ellipse(kx - 12, 40, 22, 10, fill="#ffffff", fill_opacity=0.9)


# ---------------------------------------------------------------- prestige

def star_arrow(s, cx, cy, k, fill, out):
    s.polygon(star_points(cx, cy, 62 * k, 28 * k, 5), fill=fill, stroke=out, stroke_width=8 * k,
              stroke_linejoin="round")
    arrow = [(cx, cy - 26 * k), (cx + 20 * k, cy - 4 * k), (cx + 8 * k, cy - 4 * k), (cx + 8 * k, cy + 22 * k),
             (cx - 8 * k, cy + 22 * k), (cx - 8 * k, cy - 4 * k), (cx - 20 * k, cy - 4 * k)]
    s.polygon(arrow, fill="#ffffff", stroke=out, stroke_width=5 * k, stroke_linejoin="round")


def prestige(s, ready):
    if ready:
        base, out = "#3fcf4a", "#134a16"
        s.ellipse(300, 90, 298, 88, fill=s.radial([(0, "#b8ff8a", 0.7), (0.7, "#7aff5a", 0.25),
                                                   (1, "#7aff5a", 0)]))
        pill(s, 28, 24, 544, 122, base, out)
        s.circle(104, 85, 70, fill=s.radial([(0, "#ffffa0", 0.9), (1, "#ffff80", 0)]))
        star_arrow(s, 104, 85, 1.0, s.linear([(0, "#fff6a0"), (1, "#ffb800")]), out)
        sparkle(s, 168, 44, 12)
        sparkle(s, 540, 120, 14)
    else:
        base, out = "#9a6a66", "#3a2624"
        pill(s, 28, 24, 544, 122, base, out)
        star_arrow(s, 104, 85, 1.0, "#b8b0a8", out)
        # padlock: this cannot be used yet
        s.path("M118,92 V78 A16,16 0 0 1 150,78 V92", fill="none", stroke=out, stroke_width=14,
               stroke_linecap="round")
        s.path("M118,92 V78 A16,16 0 0 1 150,78 V92", fill="none", stroke="#c8ccd2", stroke_width=6,
               stroke_linecap="round")
        s.rect(108, 90, 52, 42, rx=8, fill=s.linear([(0, "#e0e4ea"), (1, "#9aa0aa")]), stroke=out,
               stroke_width=6)
        s.circle(134, 106, 6, fill=out)
        s.rect(131, 108, 6, 14, rx=3, fill=out)


# ---------------------------------------------------------------- info frames

def frame_plains(s):
    out = "#2a1a0a"
    wood = PLAINS["wood"]
    s.rect(10, 10, 880, 1280, rx=44, fill=s.linear([(0, tint(wood, 0.2)), (1, shade(wood, 0.25))], 0, 0, 1, 1),
           stroke=out, stroke_width=16)
    for (x1, y1), (x2, y2) in (((24, 24), (86, 86)), ((876, 24), (814, 86)), ((24, 1276), (86, 1214)),
                               ((876, 1276), (814, 1214))):
        s.line(x1, y1, x2, y2, stroke="#5a3414", stroke_width=6)
    for y in (300, 650, 1000):
        s.line(20, y, 80, y, stroke="#5a3414", stroke_width=5)
        s.line(820, y, 880, y, stroke="#5a3414", stroke_width=5)
    s.rect(80, 80, 740, 1140, rx=18, fill=s.linear([(0, "#fff8e6"), (1, "#f1dfb4")]), stroke="#5a3414",
           stroke_width=10)
    s.rect(96, 96, 708, 1108, rx=12, fill="none", stroke="#c9a86a", stroke_width=4, stroke_dasharray="18 12")
    for x in (46, 854):
        for y in (160, 480, 820, 1140):
            s.circle(x, y, 9, fill="#d9d2c4", stroke=out, stroke_width=4)
    leaf = PLAINS["grass"]
    for cx, cy, rot in ((60, 60, 0), (840, 60, 90), (840, 1240, 180), (60, 1240, 270)):
        with s.group(transform=f"translate({cx} {cy}) rotate({rot})"):
            for ang in (-10, 45, 100):
                s.ellipse(0, 0, 46, 18, fill=leaf, stroke="#2d5e1a", stroke_width=5,
                          transform=f"rotate({ang}) translate(34 0)")
            s.circle(0, 0, 20, fill="#ff7aa8", stroke="#7a1a44", stroke_width=5)
            s.circle(0, 0, 8, fill="#ffd23d")
    s.rect(330, -4, 240, 70, rx=30, fill=s.linear([(0, "#ffe48a"), (1, "#d99a1a")]), stroke=out,
           stroke_width=10)
    draw_coin(s, "gold", 450, 30, 64)


def frame_cave(s):
    out = "#120e1e"
    s.rect(10, 10, 880, 1280, rx=40, fill=s.linear([(0, "#5c5284"), (1, "#2b2540")], 0, 0, 1, 1), stroke=out,
           stroke_width=16)
    for x, y, rx, ry in ((200, 40, 60, 14), (640, 36, 80, 12), (40, 500, 14, 70), (860, 800, 14, 80),
                         (500, 1262, 90, 12)):
        s.ellipse(x, y, rx, ry, fill="#7a6ea6", fill_opacity=0.35)
    s.rect(76, 76, 748, 1148, rx=24, fill="none", stroke=CAVE["glow"], stroke_width=16, stroke_opacity=0.35)
    s.rect(80, 80, 740, 1140, rx=20, fill=s.linear([(0, "#f7f4ff"), (1, "#e4dcf6")]), stroke=CAVE["glow"],
           stroke_width=6)
    s.rect(80, 80, 740, 1140, rx=20, fill="none", stroke=out, stroke_width=3)
    for cx, cy, outward in ((72, 72, -45), (828, 72, 45), (828, 1228, 135), (72, 1228, -135)):
        for da, w, length, color in ((-30, 26, 54, CAVE["crystal"]), (0, 34, 70, "#a98cff"),
                                     (30, 24, 50, CAVE["glow"])):
            crystal_prism(s, cx, cy, outward + da, w, length, color, out, 6)
    for x, y in ((450, 40), (450, 1260)):
        s.polygon([(x, y - 30), (x + 40, y), (x, y + 30), (x - 40, y)], fill=CAVE["glow"], stroke=out,
                  stroke_width=6, stroke_linejoin="round")
        s.polygon([(x, y - 30), (x + 40, y), (x, y)], fill="#c8f6ff")


def frame_desert(s):
    out = "#3a1f08"
    gold = DESERT["gold"]
    s.rect(10, 10, 880, 1280, rx=30, fill=s.linear([(0, "#ffe9a0"), (0.5, gold), (1, "#b8821a")], 0, 0, 1, 1),
           stroke=out, stroke_width=16)
    s.rect(34, 34, 832, 1232, rx=20, fill="none", stroke="#8a5a10", stroke_width=5)
    for i, x in enumerate(range(60, 840, 40)):
        color = "#2fa8a0" if i % 2 else DESERT["stone"]
        for y in (42, 1238):
            s.rect(x, y, 28, 20, rx=3, fill=color, stroke=out, stroke_width=3)
    for i, y in enumerate(range(80, 1220, 40)):
        color = "#2fa8a0" if i % 2 else DESERT["stone"]
        for x in (42, 838):
            s.rect(x, y, 20, 28, rx=3, fill=color, stroke=out, stroke_width=3)
    s.rect(80, 80, 740, 1140, rx=14, fill=s.linear([(0, "#fbf0d2"), (1, "#eedcae")]), stroke="#8a5a10",
           stroke_width=8)
    for y in range(140, 1200, 90):
        s.line(100, y, 800, y, stroke="#d9c28e", stroke_width=3, stroke_opacity=0.5)
    for cx, cy in ((40, 40), (860, 40), (40, 1260), (860, 1260)):
        s.circle(cx, cy, 36, fill=s.radial([(0, "#fff3b0"), (1, "#e0a020")]), stroke=out, stroke_width=8)
        s.circle(cx, cy, 14, fill="#d0142c", stroke=out, stroke_width=4)
    s.path("M380,10 H520 L500,62 H400 Z", fill="#2fa8a0", stroke=out, stroke_width=8, stroke_linejoin="round")
    s.circle(450, 34, 16, fill=s.radial([(0, "#fff3b0"), (1, "#f2b32a")]), stroke=out, stroke_width=5)


def bar(s):
    s.rect(4, 4, 392, 52, rx=26, fill=s.linear([(0, "#ffffff"), (0.6, "#f2f2f2"), (1, "#d4d4d4")]),
           stroke="#c4c4c4", stroke_width=3)
    s.rect(18, 10, 364, 14, rx=7, fill="#ffffff", fill_opacity=0.9)


def coin_icon(s):
    draw_coin(s, "gold", 64, 64, 124)


def pictures():
    for theme in ("plains", "cave", "desert"):
        for kind in ("settings", "booster", "idle", "shop"):
            yield (f"buttons/{theme}/{kind}.svg", 256, 256, f"Menu button, {theme}: {kind}", menu_button,
                   (theme, kind))
    for key, style in TUBES.items():
        yield (f"tubes/{key}.svg", 160, 1200, f"Coin tube: {style['name']}", full_tube, (key,))
    yield ("tubes/idle_path.svg", 1080, 1400, "Winding coin track of the idle scene", idle_path, ())
    for kind in ("green", "red", "max", "blue", "grey"):
        yield (f"ui/btn_{kind}.svg", 420, 150, f"Pill button: {kind}", ui_button, (kind,))
    yield ("ui/back.svg", 160, 160, "Round button: back", back_button, ())
    yield ("ui/close.svg", 160, 160, "Round button: close", close_button, ())
    yield ("ui/info.svg", 160, 160, "Round button: info", info_button, ())
    yield ("ui/switch_on.svg", 240, 120, "Toggle switch: on", switch, (True,))
    yield ("ui/switch_off.svg", 240, 120, "Toggle switch: off", switch, (False,))
    yield ("ui/prestige_green.svg", 600, 180, "Prestige button: ready", prestige, (True,))
    yield ("ui/prestige_red.svg", 600, 180, "Prestige button: locked", prestige, (False,))
    yield ("ui/info_frame0.svg", 900, 1300, "Info window frame, plains wood", frame_plains, ())
    yield ("ui/info_frame1.svg", 900, 1300, "Info window frame, cave crystal", frame_cave, ())
    yield ("ui/info_frame2.svg", 900, 1300, "Info window frame, desert gold", frame_desert, ())
    yield ("ui/bar.svg", 400, 60, "Progress bar fill (tinted by the game)", bar, ())
    yield ("ui/coin_icon.svg", 128, 128, "Coin icon for balance labels", coin_icon, ())
