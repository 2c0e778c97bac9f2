#!/usr/bin/env python3
"""Prints the gtest filter that leaves out the tests which start the game's native binary
(or a window): the unit tests under node run everything else.
    tests/web/native-only.py tests/*_test.cpp   ->   -Suite.Name:Suite.Other:...
A test is left out when its body, or a helper of its file that it calls, uses one of the
program starters of tests/DriverRun.h."""
import re
import sys

STARTERS = {"RunDriver", "RunBinary", "RunWindowed", "TAPVAULT_BINARY"}
TEST = re.compile(r"^(?:TEST|TEST_F|TEST_P)\(\s*(\w+)\s*,\s*(\w+)\s*\)")
FUNC = re.compile(r"([A-Za-z_]\w*)\s*\(")
WORD = re.compile(r"[A-Za-z_]\w*")


def chunks(text):
    """Top-level blocks: a line starting at column 0 up to the closing brace at column 0."""
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        if line and not line[0].isspace() and not line.startswith(("//", "#", "}", "namespace", "using")):
            start = i
            if not line.rstrip().endswith(";"):  # a one-line declaration ends where it starts
                while i < len(lines) and not re.match(r"^\}", lines[i]):
                    i += 1
            yield lines[start], "\n".join(lines[start:i + 1])
        i += 1


def main(paths):
    blocks = []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            blocks += list(chunks(f.read()))
    tainted = set(STARTERS)
    changed = True
    while changed:  # helpers that call helpers that start the binary
        changed = False
        for head, body in blocks:
            if TEST.match(head):
                continue
            m = FUNC.search(head.split("=")[0])
            if not m or m.group(1) in tainted:
                continue
            if tainted & set(WORD.findall(body)):
                tainted.add(m.group(1))
                changed = True
    left_out = []
    for head, body in blocks:
        m = TEST.match(head)
        if m and tainted & set(WORD.findall(body)):
            left_out.append(f"{m.group(1)}.{m.group(2)}")
    print("-" + ":".join(sorted(left_out)) if left_out else "*")


if __name__ == "__main__":
    main(sys.argv[1:])
