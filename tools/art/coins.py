"""Coin pictures, each drawn into a 256x256 box centred on (128, 128).

Every kind gets its own silhouette or symbol as well as its own colour, so
players who cannot tell the colours apart still recognise the coin.
"""

import math

from svgkit import (Rng, circle_poly, clip_convex, ellipse_poly, fmt, jagged_ring,
                    mix, outline_of, poly_path, polar, regular_polygon, shade,
                    smooth_closed, star_points, tint)

C = 128.0
R = 112.0
SW = 9.0


# ---------------------------------------------------------------- shared parts

def lit_fill(s, base, light=0.4, dark=0.3, reverse=False):
    """Top-left lit gradient; reversed for recessed faces."""
    a, b = tint(base, light), shade(base, dark)
    if reverse:
        a, b = shade(base, dark * 0.6), tint(base, light * 0.6)
    return s.linear([(0, a), (1, b)], 0.15, 0.05, 0.85, 0.95)


def round_coin(s, base, outline, face_ratio=0.8):
    s.circle(C, C, R, fill=lit_fill(s, base), stroke=outline, stroke_width=SW)
    rf = R * face_ratio
    s.circle(C, C, rf, fill=lit_fill(s, base, reverse=True),
             stroke=shade(base, 0.3), stroke_width=SW * 0.45)
    return rf


def gloss(s, cx=C, cy=C, r=R, opacity=0.45):
    """Soft white highlight on the upper left."""
    s.ellipse(cx - r * 0.32, cy - r * 0.5, r * 0.42, r * 0.16, fill="#ffffff",
              fill_opacity=opacity, transform=f"rotate(-32 {fmt(cx - r * 0.32)} {fmt(cy - r * 0.5)})")


def sparkle(s, x, y, size, color="#ffffff", opacity=0.95):
    s.polygon(star_points(x, y, size, size * 0.22, 4), fill=color, fill_opacity=opacity)


def cubic_points(p0, p1, p2, p3, steps=12):
    out = []
    for i in range(steps):
        t = i / steps
        u = 1 - t
        out.append((u ** 3 * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t ** 3 * p3[0],
                    u ** 3 * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t ** 3 * p3[1]))
    return out


def scaled(points, cx, cy, k):
    return [(cx + (x - cx) * k, cy + (y - cy) * k) for x, y in points]


def facet_ring(s, outer, inner, base, segments, outline, light_deg=-135.0, spread=0.38):
    """Quads between an outer and inner outline, shaded by which way each
    facet faces the light (upper left)."""
    n = len(outer)
    cx = sum(p[0] for p in outer) / n
    cy = sum(p[1] for p in outer) / n
    step = n / segments
    for k in range(segments):
        a, b = round(k * step), round((k + 1) * step)
        idx = [i % n for i in range(a, b + 1)]
        quad = [outer[i] for i in idx] + [inner[i] for i in reversed(idx)]
        mx = sum(p[0] for p in quad) / len(quad) - cx
        my = sum(p[1] for p in quad) / len(quad) - cy
        facing = math.cos(math.atan2(my, mx) - math.radians(light_deg))
        color = tint(base, spread * facing) if facing > 0 else shade(base, -spread * facing)
        s.polygon(quad, fill=color, stroke=outline, stroke_width=2.5, stroke_opacity=0.55,
                  stroke_linejoin="round")


def gem_outline(s, points, outline):
    s.polygon(points, fill="none", stroke=outline, stroke_width=SW, stroke_linejoin="round")


def band(cy, height, angle_deg, cx=C, half_width=220.0):
    """Wide strip through (cx, cy) at an angle, as a polygon."""
    a = math.radians(angle_deg)
    ux, uy = math.cos(a), math.sin(a)
    nx, ny = -uy, ux
    h = height / 2
    return [(cx - ux * half_width - nx * h, cy - uy * half_width - ny * h),
            (cx + ux * half_width - nx * h, cy + uy * half_width - ny * h),
            (cx + ux * half_width + nx * h, cy + uy * half_width + ny * h),
            (cx - ux * half_width + nx * h, cy - uy * half_width + ny * h)]


# ---------------------------------------------------------------- metals

def bronze(s):
    base, out = "#c27a3c", "#4a2410"
    round_coin(s, base, out)
    s.circle(C, C, 52, fill="none", stroke=shade(base, 0.25), stroke_width=4, stroke_opacity=0.7)
    s.circle(C, C, 26, fill=lit_fill(s, base, 0.35, 0.2), stroke=out, stroke_width=5)
    gloss(s)


def silver(s):
    base, out = "#c9d1db", "#39424f"
    # milled edge tells silver apart from bronze and gold by outline alone
    s.polygon(star_points(C, C, R + 3, R - 6, 40), fill=lit_fill(s, base, 0.5, 0.35),
              stroke=out, stroke_width=SW * 0.8, stroke_linejoin="round")
    s.circle(C, C, R * 0.8, fill=lit_fill(s, base, reverse=True), stroke=shade(base, 0.35),
             stroke_width=SW * 0.45)
    s.polygon(star_points(C, C + 3, 50, 21, 5), fill=s.linear([(0, "#ffffff"), (1, "#aeb8c6")]),
              stroke=out, stroke_width=6, stroke_linejoin="round")
    gloss(s)


def gold(s):
    base, out = "#f9c631", "#6b4300"
    rf = round_coin(s, base, out)
    face = circle_poly(C, C, rf - 2)
    for offset, width in ((-34, 22), (4, 10)):
        s.polygon(clip_convex(band(C + offset, width, -40), face), fill="#fff8d0", fill_opacity=0.45)
    s.polygon(star_points(C, C, 52, 15, 4), fill=s.linear([(0, "#fffbe0"), (1, "#ffd23d")]),
              stroke=out, stroke_width=6, stroke_linejoin="round")
    gloss(s, opacity=0.55)
    sparkle(s, 206, 50, 22)
    sparkle(s, 62, 196, 12)


# ---------------------------------------------------------------- gems

def diamond(s):
    out = "#1b5670"
    dy = -16
    table = [(74, 58 + dy), (182, 58 + dy)]
    gl, gr = (18, 100 + dy), (238, 100 + dy)
    culet = (128, 240 + dy)
    girdle = [gl, (73, 100 + dy), (128, 100 + dy), (183, 100 + dy), gr]
    shape = [table[0], table[1], gr, culet, gl]
    s.polygon(shape, fill="#bdf2fb", stroke=out, stroke_width=SW, stroke_linejoin="round")
    crown = [
        ([gl, table[0], girdle[1]], "#e4fcff"),
        ([table[0], girdle[2], girdle[1]], "#a8ebf8"),
        ([table[0], table[1], girdle[2]], "#f4feff"),
        ([table[1], girdle[3], girdle[2]], "#8fdcef"),
        ([table[1], gr, girdle[3]], "#b9eefa"),
    ]
    pavilion = ["#9fe4f4", "#d6f8ff", "#6fcbe6", "#8bd8ee"]
    for poly, color in crown:
        s.polygon(poly, fill=color, stroke=out, stroke_width=2.5, stroke_opacity=0.5, stroke_linejoin="round")
    for i, color in enumerate(pavilion):
        s.polygon([girdle[i], girdle[i + 1], culet], fill=color, stroke=out, stroke_width=2.5,
                  stroke_opacity=0.5, stroke_linejoin="round")
    s.polygon([(86, 66 + dy), (140, 66 + dy), (104, 90 + dy)], fill="#ffffff", fill_opacity=0.8)
    gem_outline(s, shape, out)
    sparkle(s, 210, 40, 20)
    sparkle(s, 96, 150, 10, opacity=0.8)


def amethyst(s):
    base, out = "#9d5bd6", "#3a1660"
    top, bottom = (128, 12), (128, 244)
    l0, l1, r1, r0 = (64, 66), (104, 80), (152, 80), (192, 66)
    bl0, bl1, br1, br0 = (64, 190), (104, 204), (152, 204), (192, 190)
    shape = [top, r0, br0, bottom, bl0, l0]
    s.polygon(shape, fill=base, stroke=out, stroke_width=SW, stroke_linejoin="round")
    faces = [
        ([l0, l1, bl1, bl0], shade(base, 0.25)),
        ([l1, r1, br1, bl1], tint(base, 0.22)),
        ([r1, r0, br0, br1], shade(base, 0.05)),
        ([top, l1, l0], tint(base, 0.2)),
        ([top, r1, l1], tint(base, 0.5)),
        ([top, r0, r1], tint(base, 0.1)),
        ([bl0, bl1, bottom], shade(base, 0.4)),
        ([bl1, br1, bottom], shade(base, 0.15)),
        ([br1, br0, bottom], shade(base, 0.3)),
    ]
    for poly, color in faces:
        s.polygon(poly, fill=color, stroke=out, stroke_width=2.5, stroke_opacity=0.5, stroke_linejoin="round")
    s.polygon([(112, 92), (124, 92), (124, 186), (112, 186)], fill="#ffffff", fill_opacity=0.35)
    gem_outline(s, shape, out)
    sparkle(s, 186, 34, 18)


def opal(s):
    out = "#675f7e"
    s.ellipse(C, C, 114, 96, fill=s.radial([(0, "#ffffff"), (0.6, "#ece8f4"), (1, "#c9d3e6")], 0.4, 0.35, 0.7),
              stroke=out, stroke_width=SW)
    rng = Rng(7)
    colors = ["#ff8fc8", "#6fe3ff", "#8cf08a", "#ffe66b", "#ffb36b", "#b48cff"]
    for i in range(26):
        a = rng.uniform(0, 2 * math.pi)
        d = math.sqrt(rng.random()) * 0.78
        x, y = C + math.cos(a) * 104 * d, C + math.sin(a) * 84 * d
        size = rng.uniform(7, 15)
        fleck = jagged_ring(x, y, size, 5, 0.35, rng)
        s.polygon(fleck, fill=colors[i % len(colors)], fill_opacity=0.8, stroke_linejoin="round")
    s.ellipse(C, C, 92, 74, fill="none", stroke="#ffffff", stroke_width=5, stroke_opacity=0.6)
    gloss(s, opacity=0.7)


def sapphire(s):
    base, out = "#2457d6", "#0b1a4f"
    outer = regular_polygon(C, C, 116, 6, 0)
    inner = regular_polygon(C, C, 64, 6, 0)
    s.polygon(outer, fill=base, stroke=out, stroke_width=SW, stroke_linejoin="round")
    facet_ring(s, outer, inner, base, 6, out)
    s.polygon(inner, fill=s.linear([(0, "#7aa6ff"), (1, "#2f63dc")], 0.1, 0, 0.9, 1), stroke=out,
              stroke_width=2.5, stroke_opacity=0.55)
    s.polygon([(96, 100), (130, 84), (110, 120)], fill="#ffffff", fill_opacity=0.55)
    gem_outline(s, outer, out)
    sparkle(s, 200, 52, 18)


def topaz(s):
    base, out = "#f2a324", "#5e3500"
    rings = [regular_polygon(C, C, r, 8, -90 + 22.5) for r in (118, 94, 70)]
    s.polygon(rings[0], fill=base, stroke=out, stroke_width=SW, stroke_linejoin="round")
    facet_ring(s, rings[0], rings[1], base, 8, out)
    facet_ring(s, rings[1], rings[2], tint(base, 0.1), 8, out, spread=0.28)
    s.polygon(rings[2], fill=s.linear([(0, "#ffe3a0"), (1, "#f3a526")], 0.1, 0, 0.9, 1), stroke=out,
              stroke_width=2.5, stroke_opacity=0.55)
    s.polygon([(94, 92), (132, 80), (104, 122)], fill="#ffffff", fill_opacity=0.55)
    gem_outline(s, rings[0], out)
    sparkle(s, 206, 46, 18)


def heart_outline(cx=C, top=34.0, scale=1.0):
    """Heart as a point list, tip at the bottom."""
    def p(x, y):
        return (cx + (x - 128) * scale, top + (y - 34) * scale)
    segs = [
        (p(128, 232), p(60, 182), p(14, 132), p(18, 90)),
        (p(18, 90), p(22, 44), p(68, 24), p(96, 34)),
        (p(96, 34), p(112, 40), p(122, 54), p(128, 70)),
        (p(128, 70), p(134, 54), p(144, 40), p(160, 34)),
        (p(160, 34), p(188, 24), p(234, 44), p(238, 90)),
        (p(238, 90), p(242, 132), p(196, 182), p(128, 232)),
    ]
    out = []
    for seg in segs:
        out.extend(cubic_points(*seg, steps=8))
    return out


def ruby(s):
    base, out = "#d0142c", "#4e0610"
    outer = heart_outline()
    inner = scaled(outer, C, 112, 0.55)
    s.polygon(outer, fill=base, stroke=out, stroke_width=SW, stroke_linejoin="round")
    facet_ring(s, outer, inner, base, 12, out, spread=0.42)
    s.polygon(inner, fill=s.linear([(0, "#ff7d8c"), (1, "#d51a33")], 0.1, 0, 0.9, 1), stroke=out,
              stroke_width=2.5, stroke_opacity=0.55)
    s.polygon([(84, 70), (112, 66), (92, 98)], fill="#ffffff", fill_opacity=0.6)
    gem_outline(s, outer, out)
    sparkle(s, 214, 40, 17)


def cut_rect(cx, cy, w, h, cut):
    x0, y0, x1, y1 = cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2
    return [(x0 + cut, y0), (x1 - cut, y0), (x1, y0 + cut), (x1, y1 - cut),
            (x1 - cut, y1), (x0 + cut, y1), (x0, y1 - cut), (x0, y0 + cut)]


def emerald(s):
    base, out = "#1fae5b", "#0a3d20"
    rings = [cut_rect(C, C, 176 * k, 228 * k, 34 * k) for k in (1.0, 0.78, 0.56)]
    s.polygon(rings[0], fill=base, stroke=out, stroke_width=SW, stroke_linejoin="round")
    facet_ring(s, rings[0], rings[1], base, 8, out)
    facet_ring(s, rings[1], rings[2], tint(base, 0.1), 8, out, spread=0.28)
    s.polygon(rings[2], fill=s.linear([(0, "#8ff0b4"), (1, "#22b262")], 0.1, 0, 0.9, 1), stroke=out,
              stroke_width=2.5, stroke_opacity=0.55)
    s.polygon([(90, 76), (116, 68), (96, 106)], fill="#ffffff", fill_opacity=0.55)
    gem_outline(s, rings[0], out)
    sparkle(s, 204, 34, 17)


# ---------------------------------------------------------------- specials

def rainbow(s):
    out = "#4a2a66"
    s.circle(C, C, R, fill=lit_fill(s, "#f3eefc", 0.6, 0.18), stroke=out, stroke_width=SW)
    rf = R * 0.8
    face = circle_poly(C, C, rf)
    colors = ["#ff4d4d", "#ff9f1c", "#ffe03a", "#4cd964", "#3fa7ff", "#a06bff"]
    h = 2 * rf / len(colors)
    for i, color in enumerate(colors):
        y0 = C - rf + i * h
        strip = [(0, y0), (256, y0), (256, y0 + h), (0, y0 + h)]
        s.polygon(clip_convex(strip, face), fill=color)
    s.circle(C, C, rf, fill="none", stroke=out, stroke_width=SW * 0.5)
    gloss(s, opacity=0.55)
    sparkle(s, 206, 46, 18)


def galaxy(s):
    out = "#150626"
    s.circle(C, C, R, fill=lit_fill(s, "#4a2388", 0.25, 0.35), stroke=out, stroke_width=SW)
    rf = R * 0.82
    s.circle(C, C, rf, fill=s.radial([(0, "#b07ae8"), (0.35, "#5a24a8"), (1, "#16062e")]),
             stroke=shade("#4a2388", 0.4), stroke_width=4)
    for arm in (0, 180):
        spiral = []
        for i in range(26):
            t = i / 25
            spiral.append(polar(C, C, 8 + t * 72, arm + t * 250))
        d = "M" + " L".join(f"{fmt(x)},{fmt(y)}" for x, y in spiral)
        s.path(d, fill="none", stroke="#e7b8ff", stroke_width=14, stroke_opacity=0.35,
               stroke_linecap="round", stroke_linejoin="round")
        s.path(d, fill="none", stroke="#ffffff", stroke_width=4, stroke_opacity=0.55,
               stroke_linecap="round", stroke_linejoin="round")
    s.circle(C, C, 26, fill=s.radial([(0, "#ffffff", 1), (0.5, "#f5d8ff", 0.7), (1, "#f5d8ff", 0)]))
    for x, y, r in ((84, 78, 12), (176, 92, 9), (166, 178, 13), (78, 168, 8), (128, 60, 6), (196, 138, 6)):
        sparkle(s, x, y, r)
    for x, y in ((104, 120), (150, 150), (110, 190), (190, 110), (60, 130), (146, 76)):
        s.circle(x, y, 2.5, fill="#ffffff", fill_opacity=0.85)
    gloss(s, opacity=0.3)


def stepped_circle(cx, cy, r, cell):
    """Pixel-art circle outline (staircase polygon)."""
    rows = int(2 * r // cell)
    top = cy - rows * cell / 2
    right, left = [], []
    for j in range(rows):
        y0 = top + j * cell
        yc = y0 + cell / 2 - cy
        half = math.floor(math.sqrt(max(r * r - yc * yc, 0)) / cell) * cell
        right += [(cx + half, y0), (cx + half, y0 + cell)]
        left += [(cx - half, y0), (cx - half, y0 + cell)]
    return right + list(reversed(left))


def glitch(s):
    out = "#1a1030"
    body = stepped_circle(C, C, 104, 16)
    for dx, dy, color in ((-14, -5, "#ff2bd6"), (14, 5, "#22e6ff")):
        s.polygon([(x + dx, y + dy) for x, y in body], fill=color, fill_opacity=0.85)
    s.polygon(body, fill=s.linear([(0, "#ffffff"), (1, "#a9a3cc")], 0.1, 0, 0.9, 1),
              stroke=out, stroke_width=SW * 0.9, stroke_linejoin="miter")
    inner = stepped_circle(C, C, 72, 16)
    s.polygon(inner, fill=s.linear([(0, "#8d86b8"), (1, "#e8e4ff")], 0.1, 0, 0.9, 1),
              stroke=out, stroke_width=4)
    # a pixel "slot" symbol in the face
    s.rect(112, 88, 32, 80, fill="#2b2050")
    s.rect(112, 88, 16, 16, fill="#ffffff", fill_opacity=0.6)
    for y, h, dx, color in ((60, 10, 22, "#22e6ff"), (132, 14, -26, "#ff2bd6"), (186, 8, 18, "#ffffff")):
        s.rect(40 + dx, y, 176, h, fill=color, fill_opacity=0.75)


def electric(s):
    base, out = "#ffd400", "#5a3d00"
    s.polygon(star_points(C, C, 122, 102, 16), fill=lit_fill(s, base, 0.45, 0.25),
              stroke=out, stroke_width=SW * 0.85, stroke_linejoin="round")
    s.circle(C, C, 88, fill=s.radial([(0, "#fff6a0"), (1, "#ffb800")]), stroke=shade(base, 0.35), stroke_width=4)
    bolt = [(140, 34), (82, 138), (122, 138), (100, 222), (178, 108), (138, 108), (172, 34)]
    s.polygon(bolt, fill=s.linear([(0, "#ffffff"), (1, "#fff1a0")]), stroke=out, stroke_width=7,
              stroke_linejoin="round")
    gloss(s, opacity=0.4)


def atomic(s):
    base, out = "#5ad44c", "#17461a"
    round_coin(s, base, out, face_ratio=0.84)
    for angle in (0, 60, 120):
        t = f"rotate({angle} {C} {C})"
        s.ellipse(C, C, 80, 28, fill="none", stroke=out, stroke_width=13, transform=t)
        s.ellipse(C, C, 80, 28, fill="none", stroke="#e4ffd8", stroke_width=6, transform=t)
    for angle, at in ((0, 0), (60, 180), (120, 90)):
        a = math.radians(at)
        x, y = 80 * math.cos(a), 28 * math.sin(a)
        r = math.radians(angle)
        ex, ey = C + x * math.cos(r) - y * math.sin(r), C + x * math.sin(r) + y * math.cos(r)
        s.circle(ex, ey, 9, fill="#b8ff5a", stroke=out, stroke_width=4)
    s.circle(C, C, 18, fill=s.radial([(0, "#ffffff"), (1, "#c8ff8a")]), stroke=out, stroke_width=5)
    gloss(s, opacity=0.4)


def ancient(s):
    base, out = "#a19d93", "#35332e"
    rng = Rng(11)
    rim = jagged_ring(C, C, 110, 15, 0.05, rng)
    s.polygon(rim, fill=s.radial([(0, "#c3bfb4"), (1, "#7b776e")], 0.4, 0.38, 0.7),
              stroke=out, stroke_width=SW, stroke_linejoin="round")
    inner = jagged_ring(C, C, 84, 13, 0.05, rng)
    s.polygon(inner, fill="#9a968b", fill_opacity=0.6, stroke=shade(base, 0.35), stroke_width=4,
              stroke_linejoin="round")
    for crack in ([(40, 92), (58, 100), (64, 118)], [(196, 200), (184, 184), (188, 168)],
                  [(170, 40), (162, 58)]):
        s.polyline(crack, fill="none", stroke=out, stroke_width=3, stroke_opacity=0.6,
                   stroke_linecap="round")
    rune = [[(114, 58), (114, 198)], [(114, 86), (160, 62)], [(114, 124), (160, 100)],
            [(114, 160), (146, 190)]]
    for line in rune:  # light edge first, then the carved groove
        s.polyline([(x + 3, y + 3) for x, y in line], fill="none", stroke="#dcd8cc", stroke_width=15,
                   stroke_linecap="round")
    for line in rune:
        s.polyline(line, fill="none", stroke="#3e3b34", stroke_width=13, stroke_linecap="round")
    for x, y, r in ((70, 170, 10), (180, 86, 7), (84, 70, 6)):
        s.circle(x, y, r, fill="#7f9a5a", fill_opacity=0.55)


# ---------------------------------------------------------------- cave kinds

def rock_rim(s, rng, rx_scale=1.0, color="#857566", out="#2b211a", r=114):
    rim = jagged_ring(C, C, r, 18, 0.06, rng, rx_scale)
    s.polygon(rim, fill=s.radial([(0, tint(color, 0.2)), (1, shade(color, 0.3))], 0.4, 0.35, 0.7),
              stroke=out, stroke_width=SW, stroke_linejoin="round")
    return rim


def purple_geode(s):
    rng = Rng(21)
    out = "#2b211a"
    rock_rim(s, rng)
    s.polygon(jagged_ring(C, C, 94, 18, 0.05, rng), fill="#e4dcef", stroke=shade("#e4dcef", 0.4),
              stroke_width=3, stroke_linejoin="round")
    cavity = jagged_ring(C, C, 82, 22, 0.05, rng)
    s.polygon(cavity, fill="#2c0e46")
    shades = ["#b47cf0", "#8a4fd0", "#d9b8ff", "#9c62e0"]
    n = len(cavity)
    for i in range(n):
        a, b = cavity[i], cavity[(i + 1) % n]
        mid = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
        ang = math.atan2(mid[1] - C, mid[0] - C)
        depth = rng.uniform(26, 50)
        tip = (mid[0] - math.cos(ang) * depth, mid[1] - math.sin(ang) * depth)
        s.polygon([a, b, tip], fill=shades[i % 4], stroke="#2c0e46", stroke_width=2.5, stroke_linejoin="round")
    s.circle(C, C, 16, fill="#1e0833")
    sparkle(s, 150, 104, 14)
    sparkle(s, 98, 150, 9)
    s.polygon(cavity, fill="none", stroke=out, stroke_width=3, stroke_linejoin="round")


def orange_geode(s):
    rng = Rng(33)
    out = "#3a1c06"
    ring = jagged_ring(C, C, 1.0, 16, 0.07, rng, 0.86)
    def ring_at(r):
        return [(C + (x - C) * r, C + (y - C) * r) for x, y in ring]
    s.polygon(ring_at(116), fill=s.radial([(0, "#a48a70"), (1, "#5e4634")], 0.4, 0.35, 0.7),
              stroke=out, stroke_width=SW, stroke_linejoin="round")
    # banded agate: concentric rings tell it apart from the other geodes
    for r, color in ((96, "#fff0d8"), (84, "#f08a24"), (70, "#ffd9a0"), (58, "#e0670e"),
                     (46, "#ffe6bf"), (34, "#f5a040")):
        s.polygon(ring_at(r), fill=color, stroke=shade(color, 0.35), stroke_width=2, stroke_linejoin="round")
    s.polygon(ring_at(22), fill="#7a2c02")
    core = ring_at(22)
    for i in range(0, len(core)):
        a, b = core[i], core[(i + 1) % len(core)]
        tip = ((a[0] + b[0]) / 2 * 0.7 + C * 0.3, (a[1] + b[1]) / 2 * 0.7 + C * 0.3)
        s.polygon([a, b, tip], fill="#ffb54a" if i % 2 else "#ffd27a")
    sparkle(s, 110, 96, 12)


def green_geode(s):
    rng = Rng(45)
    out = "#17261a"
    rock_rim(s, rng, color="#6e7266", out=out)
    cavity = jagged_ring(C, C, 90, 18, 0.04, rng)
    s.polygon(cavity, fill="#0e3a1e", stroke="#d7e8d0", stroke_width=5, stroke_linejoin="round")
    # honeycomb of hexagonal crystal tips seen from above
    cells = [(0, 0)] + [polar(0, 0, 50, a) for a in range(30, 390, 60)]
    for i, (dx, dy) in enumerate(cells):
        cx, cy = C + dx, C + dy
        base = ["#3fd97a", "#22b85e", "#5ef09a", "#2fc86a"][i % 4]
        outer = regular_polygon(cx, cy, 26, 6, 0)
        inner = regular_polygon(cx, cy, 13, 6, 0)
        s.polygon(outer, fill=base, stroke="#0b2a14", stroke_width=3, stroke_linejoin="round")
        facet_ring(s, outer, inner, base, 6, "#0b2a14", spread=0.35)
        s.polygon(inner, fill=tint(base, 0.45), stroke="#0b2a14", stroke_width=2, stroke_opacity=0.6)
    sparkle(s, 120, 116, 12)
    sparkle(s, 168, 90, 8)


def lapis(s):
    out = "#0c1a4a"
    rng = Rng(57)
    blob = smooth_closed(jagged_ring(C, C, 108, 9, 0.07, rng))
    s.path(blob, fill=s.radial([(0, "#4a70e6"), (0.7, "#2443a8"), (1, "#172f7e")], 0.42, 0.4, 0.62),
           stroke=out, stroke_width=SW)
    for d in ("M60,150 C90,130 120,170 170,140", "M86,86 C110,76 140,96 176,78"):
        s.path(d, fill="none", stroke="#dfe8ff", stroke_width=7, stroke_opacity=0.35, stroke_linecap="round")
    for i in range(24):
        a = rng.uniform(0, 2 * math.pi)
        d = math.sqrt(rng.random()) * 82
        x, y = C + math.cos(a) * d, C + math.sin(a) * d
        fleck = jagged_ring(x, y, rng.uniform(4, 8), 4, 0.3, rng)
        s.polygon(fleck, fill="#ffd34d" if i % 3 else "#fff0a0", stroke="#8a6400", stroke_width=1.5)
    gloss(s, opacity=0.45)


def crystal_prism(s, fx, fy, ang, w, length, color, out, sw):
    """Pointed crystal standing on (fx, fy), tilted `ang` degrees from up."""
    a = math.radians(ang)
    ux, uy = math.sin(a), -math.cos(a)
    nx, ny = -uy, ux
    h = w / 2
    shoulder = length - w * 0.8
    bl = (fx - nx * h, fy - ny * h)
    br = (fx + nx * h, fy + ny * h)
    sl = (bl[0] + ux * shoulder, bl[1] + uy * shoulder)
    sr = (br[0] + ux * shoulder, br[1] + uy * shoulder)
    tip = (fx + ux * length, fy + uy * length)
    mid_s = (fx + ux * shoulder, fy + uy * shoulder)
    body = [bl, sl, tip, sr, br]
    s.polygon(body, fill=color, stroke=out, stroke_width=sw, stroke_linejoin="round")
    s.polygon([bl, sl, tip, mid_s, (fx, fy)], fill=tint(color, 0.4))
    s.polygon([mid_s, sr, tip], fill=shade(color, 0.1))
    s.polygon(body, fill="none", stroke=out, stroke_width=sw, stroke_linejoin="round")


def quarz(s):
    out = "#6e2a45"
    base_rock = smooth_closed([(40, 214), (70, 190), (128, 184), (190, 190), (218, 214), (180, 238), (76, 238)])
    s.path(base_rock, fill=s.linear([(0, "#9c8f8a"), (1, "#5e5450")]), stroke="#2e2624", stroke_width=SW)
    crystals = [  # (foot x, foot y, angle from up, width, length, colour)
        (84, 204, -38, 34, 110, "#e98aae"),
        (176, 204, 36, 34, 112, "#e98aae"),
        (108, 200, -16, 42, 150, "#f7a8c8"),
        (152, 200, 14, 40, 136, "#f5b4cf"),
        (128, 204, 0, 50, 184, "#fbc2d8"),
    ]
    for fx, fy, ang, w, length, color in crystals:
        crystal_prism(s, fx, fy, ang, w, length, color, out, 6)
    sparkle(s, 120, 60, 14)
    sparkle(s, 190, 100, 10)


# ---------------------------------------------------------------- desert kinds

def mummy(s):
    out = "#4a3a22"
    s.circle(C, C, R, fill="#2e2418")
    disc = circle_poly(C, C, R - 2)
    strips = [(C - 84, 46, 10), (C - 44, 40, -6), (C + 34, 44, 8), (C + 76, 44, -5), (C + 108, 30, 4)]
    for i, (y, h, ang) in enumerate(strips):
        color = "#efe3c6" if i % 2 == 0 else "#e2d2ac"
        s.polygon(clip_convex(band(y, h, ang), disc), fill=color, stroke="#a8936a", stroke_width=3,
                  stroke_linejoin="round")
    s.polygon(clip_convex(band(C - 4, 14, -20, cx=C + 70, half_width=44), disc), fill="#d8c498",
              stroke="#a8936a", stroke_width=2.5)
    for ex in (96, 160):
        s.circle(ex, C - 6, 17, fill="#fffbe8", stroke=out, stroke_width=4)
        s.circle(ex + 3, C - 4, 8, fill="#1a120a")
        s.circle(ex - 2, C - 10, 3, fill="#ffffff")
    s.circle(C, C, R, fill="none", stroke=out, stroke_width=SW)
    gloss(s, opacity=0.3)


def face_disc(s, rim, out, rf_ratio=0.82):
    s.circle(C, C, R, fill=lit_fill(s, rim, 0.4, 0.3), stroke=out, stroke_width=SW)
    return R * rf_ratio


def oasis(s):
    out = "#5a3a10"
    rf = face_disc(s, "#e9c27a", out)
    face = circle_poly(C, C, rf)
    s.circle(C, C, rf, fill=s.linear([(0, "#8fd6ff"), (1, "#e6f7ff")]))
    s.polygon(clip_convex([(0, 160), (256, 150), (256, 256), (0, 256)], face), fill="#f0cf86")
    s.ellipse(C + 6, 186, 58, 16, fill="#3fb6e8", stroke="#1d5f80", stroke_width=4)
    s.ellipse(C - 10, 182, 22, 4, fill="#ffffff", fill_opacity=0.6)
    trunk = "M112,184 C118,150 122,112 142,80"
    s.path(trunk, fill="none", stroke=out, stroke_width=22, stroke_linecap="round")
    s.path(trunk, fill="none", stroke="#a66b32", stroke_width=13, stroke_linecap="round")
    for y in (170, 150, 130, 110, 94):
        s.circle(112 + (184 - y) * 0.3, y, 2.5, fill="#6a4018")
    crown = (142, 80)
    for tip, bend in (((78, 82), -30), ((96, 52), -20), ((150, 34), 10), ((200, 62), 24), ((196, 104), 26)):
        mx, my = (crown[0] + tip[0]) / 2, (crown[1] + tip[1]) / 2
        dx, dy = tip[0] - crown[0], tip[1] - crown[1]
        length = math.hypot(dx, dy)
        nx, ny = -dy / length, dx / length
        c1 = (mx + nx * 16 - nx * bend * 0.2, my + ny * 16 - abs(bend) * 0.4)
        c2 = (mx - nx * 10, my - ny * 10 - abs(bend) * 0.3)
        d = (f"M{crown[0]},{crown[1]} Q{fmt(c1[0])},{fmt(c1[1])} {tip[0]},{tip[1]} "
             f"Q{fmt(c2[0])},{fmt(c2[1])} {crown[0]},{crown[1]} Z")
        s.path(d, fill="#3fae49", stroke="#154a1c", stroke_width=5, stroke_linejoin="round")
    for x, y in ((136, 88), (148, 90)):
        s.circle(x, y, 6, fill="#7a4a1c", stroke=out, stroke_width=2.5)
    s.circle(C, C, rf, fill="none", stroke=shade("#e9c27a", 0.35), stroke_width=4)
    gloss(s, opacity=0.35)


def temple(s):
    out = "#4e3510"
    rim = "#d9ad5c"
    rf = face_disc(s, rim, out)
    s.circle(C, C, rf, fill=lit_fill(s, rim, reverse=True), stroke=shade(rim, 0.35), stroke_width=4)
    stone = "#fbf1dc"
    line = dict(stroke=out, stroke_width=5, stroke_linejoin="round")
    s.polygon([(64, 104), (192, 104), (128, 60)], fill=stone, **line)
    s.polygon([(92, 96), (164, 96), (128, 74)], fill="#e7d5ae")
    s.rect(68, 104, 120, 14, fill="#efe0bd", **line)
    for x in (78, 106, 136, 164):
        s.rect(x, 118, 14, 52, fill=s.linear([(0, "#ffffff"), (1, "#d8c49a")], 0, 0, 1, 0), **line)
    s.rect(62, 170, 132, 12, fill="#efe0bd", **line)
    s.rect(52, 182, 152, 12, fill="#e2cfa6", **line)
    gloss(s, opacity=0.35)


def cactus(s):
    out = "#3e1f0c"
    rim = "#d9824a"
    rf = face_disc(s, rim, out)
    face = circle_poly(C, C, rf)
    s.circle(C, C, rf, fill=s.linear([(0, "#ffe7b8"), (1, "#ffd08a")]))
    s.polygon(clip_convex([(0, 186), (256, 178), (256, 256), (0, 256)], face), fill="#e9b86a")
    green, dark = "#4cae3f", "#173d12"
    arms = ["M128,192 L128,72", "M128,146 L94,146 L94,106", "M128,128 L164,128 L164,90"]
    for d in arms:
        s.path(d, fill="none", stroke=dark, stroke_width=40 if d.startswith("M128,192") else 30,
               stroke_linecap="round", stroke_linejoin="round")
    for d in arms:
        s.path(d, fill="none", stroke=green, stroke_width=30 if d.startswith("M128,192") else 20,
               stroke_linecap="round", stroke_linejoin="round")
    for x in (120, 136):
        s.line(x, 78, x, 186, stroke="#7fd46a", stroke_width=3, stroke_linecap="round")
    s.line(94, 110, 94, 140, stroke="#7fd46a", stroke_width=3, stroke_linecap="round")
    s.line(164, 94, 164, 122, stroke="#7fd46a", stroke_width=3, stroke_linecap="round")
    s.polygon(star_points(128, 60, 12, 5, 5), fill="#ff6fa8", stroke="#7a1a44", stroke_width=2.5,
              stroke_linejoin="round")
    s.circle(C, C, rf, fill="none", stroke=shade(rim, 0.35), stroke_width=4)
    gloss(s, opacity=0.35)


def conspiracy(s):
    out = "#1f3a12"
    base = "#86c463"
    outer = regular_polygon(C, C + 16, 124, 3)
    s.polygon(outer, fill=lit_fill(s, base, 0.35, 0.3), stroke=out, stroke_width=SW, stroke_linejoin="round")
    inner = regular_polygon(C, C + 16, 94, 3)
    s.polygon(inner, fill=lit_fill(s, base, reverse=True), stroke=shade(base, 0.35), stroke_width=4,
              stroke_linejoin="round")
    ey = 156
    for ang in range(-150, -20, 26):
        a = math.radians(ang)
        s.line(C + math.cos(a) * 50, ey + math.sin(a) * 36, C + math.cos(a) * 66, ey + math.sin(a) * 52,
               stroke="#fff6c8", stroke_width=5, stroke_linecap="round")
    s.path(f"M78,{ey} Q128,{ey - 46} 178,{ey} Q128,{ey + 46} 78,{ey} Z", fill="#ffffff", stroke=out,
           stroke_width=6, stroke_linejoin="round")
    s.circle(C, ey, 19, fill="#2f7a3a", stroke=out, stroke_width=4)
    s.circle(C, ey, 9, fill="#0f1a0a")
    s.circle(C - 6, ey - 6, 4, fill="#ffffff")


COINS = {
    "bronze": bronze, "silver": silver, "gold": gold, "diamond": diamond, "amethyst": amethyst,
    "opal": opal, "sapphire": sapphire, "topaz": topaz, "ruby": ruby, "emerald": emerald,
    "rainbow": rainbow, "galaxy": galaxy, "glitch": glitch, "electric": electric, "atomic": atomic,
    "ancient": ancient, "purple-geode": purple_geode, "lapis": lapis, "orange-geode": orange_geode,
    "quarz": quarz, "green-geode": green_geode, "mummy": mummy, "oasis": oasis, "temple": temple,
    "cactus": cactus, "conspiracy": conspiracy,
}


def draw_coin(s, name, x=C, y=C, size=256.0):
    """Draws a coin centred on (x, y), scaled to `size` pixels wide."""
    k = size / 256.0
    with s.group(transform=f"translate({fmt(x - 128 * k)} {fmt(y - 128 * k)}) scale({fmt(k)})"):
        COINS[name](s)


# ---------------------------------------------------------------- wings

def wings(s):
    """White wings on both sides of a 256 box; the centre stays empty."""
    def one_wing():
        root = (60, 132)
        out = "#6c7c94"
        layers = [  # (angles, max length, width, fill top, fill bottom)
            ([-94, -106, -118, -130, -143, -156, -169, 178, 166, 154], 126, 12, "#ffffff", "#d3dcea"),
            ([-102, -118, -134, -150, -166, 178, 162], 86, 13, "#ffffff", "#e2e8f2"),
            ([-112, -136, -160, 176], 50, 14, "#ffffff", "#eef2f8"),
        ]
        for angles, lmax, width, top, bottom in layers:
            for ang in angles:
                a = math.radians(ang)
                length = min(lmax, (root[0] - 6) / max(abs(math.cos(a)), 0.01))
                cx = root[0] + math.cos(a) * length / 2
                cy = root[1] + math.sin(a) * length / 2
                s.ellipse(cx, cy, length / 2, width, fill=s.linear([(0, top), (1, bottom)]),
                          stroke=out, stroke_width=4,
                          transform=f"rotate({fmt(ang)} {fmt(cx)} {fmt(cy)})")
        s.ellipse(57, 132, 9, 16, fill="#ffffff", stroke=out, stroke_width=4)

    with s.group():
        one_wing()
    with s.group(transform="translate(384 0) scale(-1 1)"):
        one_wing()
