#!/usr/bin/env python3
"""Prints how often each layer of src/ includes each other layer, and fails (exit 1) on an
include across an edge the layers do not allow, listing each such line.

    tools/layer-matrix.py            the matrix, then the forbidden includes (if any)
    tools/layer-matrix.py --quiet    only the forbidden includes
    tools/layer-matrix.py --root DIR check the tree under DIR instead of this checkout

The build enforces the same edges (each layer is a library that sees only the include
roots it may use); this check reads the sources, so it also catches an include that only
compiles because of a relative path, and it runs in a second without a build.
"""
import os
import re
import sys

LAYERS = ["app", "scenes", "game", "engine", "backends", "services"]
# Which layers each layer may include, besides itself.
ALLOWED = {
    "app": {"scenes", "game", "engine", "backends", "services"},
    "scenes": {"game", "engine", "services"},
    "game": {"engine", "services"},
    "engine": {"services"},
    "backends": {"engine", "services"},
    "services": set(),
}
# Inside the game: core uses what coins, boosters and offline do only through the seams
# they register (game/Subsystems.cpp), never through their headers.
FORBIDDEN_WITHIN = {"src/game/core/": ("game/coins/", "game/boosters/", "game/offline/")}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of_path(path):
    parts = path.split("/")
    return parts[1] if len(parts) > 2 and parts[0] == "src" and parts[1] in LAYERS else None


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if "--root" in argv:
        root = argv[argv.index("--root") + 1]
    quiet = "--quiet" in argv
    counts = {(a, b): 0 for a in LAYERS for b in LAYERS}
    bad = []
    for dirpath, _, names in os.walk(os.path.join(root, "src")):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, root).replace(os.sep, "/")
            src = layer_of_path(rel)
            if src is None:
                continue
            with open(full, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    inc = m.group(1)
                    # Every include names its layer first; a relative one is resolved.
                    if inc.startswith("."):
                        target = os.path.normpath(os.path.join(os.path.dirname(rel), inc)).replace(os.sep, "/")
                        dst = layer_of_path(target)
                    else:
                        dst = inc.split("/")[0] if inc.split("/")[0] in LAYERS else None
                    if dst is None:
                        bad.append(f"{rel}:{number}: include \"{inc}\" names no layer")
                        continue
                    counts[(src, dst)] += 1
                    if dst != src and dst not in ALLOWED[src]:
                        bad.append(f"{rel}:{number}: {src} may not include {dst} (\"{inc}\")")
                    for folder, banned in FORBIDDEN_WITHIN.items():
                        if rel.startswith(folder) and inc.startswith(banned):
                            bad.append(f"{rel}:{number}: {folder[4:-1]} may not include \"{inc}\" (use a seam)")
    if not quiet:
        width = max(len(x) for x in LAYERS) + 1
        print("includes of each layer (row) into each layer (column); ! marks a forbidden edge")
        print(" " * width + "".join(x.rjust(width) for x in LAYERS))
        for a in LAYERS:
            cells = []
            for b in LAYERS:
                n = counts[(a, b)]
                mark = "" if a == b or b in ALLOWED[a] or n == 0 else "!"
                cells.append((f"{n}{mark}" if n else ".").rjust(width))
            print(a.ljust(width) + "".join(cells))
    for line in bad:
        print(line)
    if bad:
        print(f"{len(bad)} forbidden include(s)")
        return 1
    if not quiet:
        print("no forbidden includes")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
