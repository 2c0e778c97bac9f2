"""Tiny SVG writer plus the colour and geometry helpers the art is built from.

Everything here sticks to what nanosvg (the SDL2_image SVG loader) renders
well: basic shapes, paths, linear/radial gradients, opacity and transforms.
Gradients always land in <defs> at the top of the file, because older
nanosvg versions only resolve gradients that were defined before use.
"""

import math
from contextlib import contextmanager


# ---------------------------------------------------------------- numbers

def fmt(value):
    """Short, stable number text: at most two decimals, no trailing zeros."""
    if isinstance(value, str):
        return value
    text = f"{value:.2f}".rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def pts(points):
    return " ".join(f"{fmt(x)},{fmt(y)}" for x, y in points)


# ---------------------------------------------------------------- colours

def _rgb(color):
    color = color.lstrip("#")
    return tuple(int(color[i:i + 2], 16) for i in (0, 2, 4))


def _hex(rgb):
    return "#" + "".join(f"{max(0, min(255, round(c))):02x}" for c in rgb)


def mix(a, b, t):
    ra, rb = _rgb(a), _rgb(b)
    return _hex(tuple(x + (y - x) * t for x, y in zip(ra, rb)))


def shade(color, t):
    """Darker by fraction t (0 = same, 1 = black)."""
    return mix(color, "#000000", t)


def tint(color, t):
    """Lighter by fraction t (0 = same, 1 = white)."""
    return mix(color, "#ffffff", t)


def outline_of(color):
    """The dark outline tint used around every main shape."""
    return mix(shade(color, 0.62), "#2a1a0a", 0.25)


# ---------------------------------------------------------------- geometry

def polar(cx, cy, r, deg):
    a = math.radians(deg)
    return (cx + r * math.cos(a), cy + r * math.sin(a))


def regular_polygon(cx, cy, r, n, rot=-90.0):
    return [polar(cx, cy, r, rot + 360.0 * i / n) for i in range(n)]


def star_points(cx, cy, r_out, r_in, n, rot=-90.0):
    out = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        out.append(polar(cx, cy, r, rot + 180.0 * i / n))
    return out


def circle_poly(cx, cy, r, n=96):
    return regular_polygon(cx, cy, r, n, 0.0)


def ellipse_poly(cx, cy, rx, ry, n=96):
    return [(cx + rx * math.cos(2 * math.pi * i / n),
             cy + ry * math.sin(2 * math.pi * i / n)) for i in range(n)]


def clip_convex(subject, clip):
    """Sutherland-Hodgman: subject polygon cut to a convex, clockwise clip
    polygon (screen coordinates). Stands in for clipPath, which nanosvg lacks."""
    def inside(p, a, b):
        return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]) >= 0

    def cross(p, q, a, b):
        x1, y1, x2, y2 = p[0], p[1], q[0], q[1]
        x3, y3, x4, y4 = a[0], a[1], b[0], b[1]
        den = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4)
        if abs(den) < 1e-12:
            return q
        t = ((x1 - x3) * (y3 - y4) - (y1 - y3) * (x3 - x4)) / den
        return (x1 + t * (x2 - x1), y1 + t * (y2 - y1))

    output = list(subject)
    for i in range(len(clip)):
        a, b = clip[i], clip[(i + 1) % len(clip)]
        source, output = output, []
        if not source:
            break
        prev = source[-1]
        for cur in source:
            if inside(cur, a, b):
                if not inside(prev, a, b):
                    output.append(cross(prev, cur, a, b))
                output.append(cur)
            elif inside(prev, a, b):
                output.append(cross(prev, cur, a, b))
            prev = cur
    return output


def smooth_closed(points, tension=1.0):
    """Closed Catmull-Rom curve through the points, as path data."""
    n = len(points)
    d = [f"M{fmt(points[0][0])},{fmt(points[0][1])}"]
    for i in range(n):
        p0, p1 = points[(i - 1) % n], points[i]
        p2, p3 = points[(i + 1) % n], points[(i + 2) % n]
        c1 = (p1[0] + (p2[0] - p0[0]) * tension / 6, p1[1] + (p2[1] - p0[1]) * tension / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) * tension / 6, p2[1] - (p3[1] - p1[1]) * tension / 6)
        d.append(f"C{fmt(c1[0])},{fmt(c1[1])} {fmt(c2[0])},{fmt(c2[1])} {fmt(p2[0])},{fmt(p2[1])}")
    return " ".join(d) + " Z"


def smooth_open(points, tension=1.0):
    """Open Catmull-Rom curve that passes through every point."""
    n = len(points)
    d = [f"M{fmt(points[0][0])},{fmt(points[0][1])}"]
    for i in range(n - 1):
        p0 = points[max(i - 1, 0)]
        p1, p2 = points[i], points[i + 1]
        p3 = points[min(i + 2, n - 1)]
        c1 = (p1[0] + (p2[0] - p0[0]) * tension / 6, p1[1] + (p2[1] - p0[1]) * tension / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) * tension / 6, p2[1] - (p3[1] - p1[1]) * tension / 6)
        d.append(f"C{fmt(c1[0])},{fmt(c1[1])} {fmt(c2[0])},{fmt(c2[1])} {fmt(p2[0])},{fmt(p2[1])}")
    return " ".join(d)


def poly_path(points, closed=True):
    d = "M" + " L".join(f"{fmt(x)},{fmt(y)}" for x, y in points)
    return d + (" Z" if closed else "")


def rounded_rect_path(x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    return (f"M{fmt(x + r)},{fmt(y)} H{fmt(x + w - r)} A{fmt(r)},{fmt(r)} 0 0 1 {fmt(x + w)},{fmt(y + r)} "
            f"V{fmt(y + h - r)} A{fmt(r)},{fmt(r)} 0 0 1 {fmt(x + w - r)},{fmt(y + h)} "
            f"H{fmt(x + r)} A{fmt(r)},{fmt(r)} 0 0 1 {fmt(x)},{fmt(y + h - r)} "
            f"V{fmt(y + r)} A{fmt(r)},{fmt(r)} 0 0 1 {fmt(x + r)},{fmt(y)} Z")


class Rng:
    """Small deterministic generator (LCG) so output never depends on the
    Python version's random module."""

    def __init__(self, seed):
        self.state = (seed * 2654435761 + 12345) & 0xFFFFFFFF

    def random(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 4294967296.0

    def uniform(self, a, b):
        return a + (b - a) * self.random()

    def choice(self, items):
        return items[int(self.random() * len(items)) % len(items)]


def jagged_ring(cx, cy, r, n, jitter, rng, rx_scale=1.0):
    """Irregular closed outline, for stones and rock rims."""
    out = []
    for i in range(n):
        a = 2 * math.pi * i / n + rng.uniform(-0.12, 0.12)
        rr = r * (1 + rng.uniform(-jitter, jitter))
        out.append((cx + rr * math.cos(a) * rx_scale, cy + rr * math.sin(a)))
    return out


# ---------------------------------------------------------------- document

def _attr_name(key):
    return key.rstrip("_").replace("_", "-")


class Svg:
    """One SVG document. Shapes are appended in paint order; gradients made
    through linear()/radial() are collected into <defs>."""

    def __init__(self, width, height, title):
        self.width, self.height, self.title = width, height, title
        self.defs = []
        self.body = []
        self.depth = 1
        self.counter = 0

    # gradients -----------------------------------------------------------
    def _stops(self, stops):
        lines = []
        for stop in stops:
            offset, color = stop[0], stop[1]
            opacity = stop[2] if len(stop) > 2 else None
            extra = f' stop-opacity="{fmt(opacity)}"' if opacity is not None else ""
            lines.append(f'      <stop offset="{fmt(offset)}" stop-color="{color}"{extra}/>')
        return lines

    @staticmethod
    def _coord(value, user):
        # nanosvg reads bare numbers as user units even in objectBoundingBox
        # mode, so bounding-box coordinates are written as percentages.
        return fmt(value) if user else fmt(value * 100) + "%"

    def linear(self, stops, x1=0, y1=0, x2=0, y2=1, user=False):
        x1, y1, x2, y2 = (self._coord(v, user) for v in (x1, y1, x2, y2))
        self.counter += 1
        gid = f"g{self.counter}"
        units = ' gradientUnits="userSpaceOnUse"' if user else ""
        self.defs.append(f'    <linearGradient id="{gid}" x1="{fmt(x1)}" y1="{fmt(y1)}" '
                         f'x2="{fmt(x2)}" y2="{fmt(y2)}"{units}>')
        self.defs.extend(self._stops(stops))
        self.defs.append("    </linearGradient>")
        return f"url(#{gid})"

    def radial(self, stops, cx=0.5, cy=0.5, r=0.5, user=False):
        cx, cy, r = (self._coord(v, user) for v in (cx, cy, r))
        self.counter += 1
        gid = f"g{self.counter}"
        units = ' gradientUnits="userSpaceOnUse"' if user else ""
        self.defs.append(f'    <radialGradient id="{gid}" cx="{fmt(cx)}" cy="{fmt(cy)}" '
                         f'r="{fmt(r)}"{units}>')
        self.defs.extend(self._stops(stops))
        self.defs.append("    </radialGradient>")
        return f"url(#{gid})"

    # elements ------------------------------------------------------------
    def el(self, tag, **attrs):
        parts = [f'{_attr_name(k)}="{fmt(v)}"' for k, v in attrs.items() if v is not None]
        self.body.append("  " * self.depth + f"<{tag} " + " ".join(parts) + "/>")

    def comment(self, text):
        self.body.append("  " * self.depth + f"<!-- {text} -->")

    @contextmanager
    def group(self, **attrs):
        parts = [f'{_attr_name(k)}="{fmt(v)}"' for k, v in attrs.items() if v is not None]
        self.body.append("  " * self.depth + "<g" + ("" if not parts else " " + " ".join(parts)) + ">")
        self.depth += 1
        try:
            yield
        finally:
            self.depth -= 1
            self.body.append("  " * self.depth + "</g>")

    @contextmanager
    def at(self, x, y, scale=1.0, rotate=0.0):
        """Draws the enclosed shapes moved to (x, y), scaled and rotated."""
        t = f"translate({fmt(x)} {fmt(y)})"
        if rotate:
            t += f" rotate({fmt(rotate)})"
        if scale != 1.0:
            t += f" scale({fmt(scale)})"
        with self.group(transform=t):
            yield

    def circle(self, cx, cy, r, **a):
        self.el("circle", cx=cx, cy=cy, r=r, **a)

    def ellipse(self, cx, cy, rx, ry, **a):
        self.el("ellipse", cx=cx, cy=cy, rx=rx, ry=ry, **a)

    def rect(self, x, y, w, h, rx=None, **a):
        self.el("rect", x=x, y=y, width=w, height=h, rx=rx, **a)

    def path(self, d, **a):
        self.el("path", d=d, **a)

    def polygon(self, points, **a):
        self.el("polygon", points=pts(points), **a)

    def polyline(self, points, **a):
        self.el("polyline", points=pts(points), **a)

    def line(self, x1, y1, x2, y2, **a):
        self.el("line", x1=x1, y1=y1, x2=x2, y2=y2, **a)

    # output --------------------------------------------------------------
    def text(self):
        head = [
            '<?xml version="1.0" encoding="UTF-8"?>',
            f"<!-- {self.title} -->",
            f'<svg xmlns="http://www.w3.org/2000/svg" version="1.1" '
            f'width="{fmt(self.width)}" height="{fmt(self.height)}" '
            f'viewBox="0 0 {fmt(self.width)} {fmt(self.height)}">',
        ]
        defs = ["  <defs>"] + self.defs + ["  </defs>"] if self.defs else []
        return "\n".join(head + defs + self.body + ["</svg>", ""])
