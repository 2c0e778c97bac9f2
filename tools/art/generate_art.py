#!/usr/bin/env python3
"""Writes every picture of the game as SVG into assets/art/.

Run from anywhere: python3 tools/art/generate_art.py
Output is deterministic, so re-running only changes files whose drawing
code changed. Standard library only.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from svgkit import Svg  # noqa: E402
import coins  # noqa: E402
import items  # noqa: E402
import scenes  # noqa: E402
import ui  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT = os.path.join(ROOT, "assets", "art")


def save(rel, svg):
    path = os.path.join(OUT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(svg.text())
    return rel


def make(rel, width, height, title, draw, *args):
    s = Svg(width, height, title)
    draw(s, *args)
    return save(rel, s)


def main():
    written = []
    for name, draw in coins.COINS.items():
        written.append(make(f"coins/{name}.svg", 256, 256, f"Coin: {name}", draw))
    written.append(make("coins/wings.svg", 384, 256,
                        "Wings for a winged coin; the middle 256x256 stays empty for the coin",
                        coins.wings))
    for module in (scenes, ui, items):
        for rel, width, height, title, draw, args in module.pictures():
            written.append(make(rel, width, height, title, draw, *args))
    print(f"wrote {len(written)} files under {os.path.relpath(OUT, ROOT)}/")


if __name__ == "__main__":
    main()
