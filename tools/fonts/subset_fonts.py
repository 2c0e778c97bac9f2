#!/usr/bin/python3
"""Copies DejaVu Sans and DejaVu Sans Bold into assets/fonts, cut down to the characters
the game draws, with the fonts' licence beside them.

The sources are Debian's fonts-dejavu-core (install it and python3-fonttools with
`scripts/install-deps.sh --with-tools`). The game's labels are plain ASCII today; the
subset keeps all of Latin-1 and the common punctuation so new labels and coin names in
Western European languages still render. Run it again after adding text outside that
range: it also adds every character it finds in the game's sources and coin definitions.

    tools/fonts/subset_fonts.py [--src /usr/share/fonts/truetype/dejavu] [--out assets/fonts]
"""
import argparse
import glob
import os
import re
import sys

from fontTools import subset

FONTS = ("DejaVuSans.ttf", "DejaVuSans-Bold.ttf")
COPYRIGHT = "/usr/share/doc/fonts-dejavu-core/copyright"

# Printable ASCII, Latin-1 Supplement, General Punctuation, currency signs, the
# multiplication and minus signs and the replacement character.
RANGES = [(0x20, 0x7E), (0xA0, 0xFF), (0x2010, 0x2027), (0x2030, 0x203A), (0x20A0, 0x20BF),
          (0x2212, 0x2212), (0xFFFD, 0xFFFD)]


def characters_in_sources(root):
    """Every non-ASCII character in the C++ sources and the coin definitions."""
    found = set()
    files = glob.glob(os.path.join(root, "src", "**", "*.cpp"), recursive=True)
    files += glob.glob(os.path.join(root, "src", "**", "*.h"), recursive=True)
    files.append(os.path.join(root, "assets", "coins.json"))
    for path in files:
        with open(path, encoding="utf-8") as f:
            found.update(ord(c) for c in f.read() if ord(c) > 0x7E)
    return found


def licence_text(path):
    """The font stanza of Debian's copyright file, turned back into plain text."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    stanza = text.split("\n\n")[1] if "\n\nFiles: *" in text else text
    out = []
    for line in stanza.splitlines():
        if line.startswith("Files:"):
            continue
        if line.startswith("Copyright:"):
            out.append(line.split(":", 1)[1].strip())
            continue
        if line.startswith("License:"):
            out.append("")
            continue
        body = line[1:] if line.startswith(" ") else line
        out.append("" if body == "." else body)
    return "\n".join(out).strip() + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.normpath(os.path.join(here, "..", ".."))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--src", default="/usr/share/fonts/truetype/dejavu")
    ap.add_argument("--out", default=os.path.join(root, "assets", "fonts"))
    args = ap.parse_args()

    codepoints = set()
    for lo, hi in RANGES:
        codepoints.update(range(lo, hi + 1))
    codepoints |= characters_in_sources(root)

    os.makedirs(args.out, exist_ok=True)
    for name in FONTS:
        src = os.path.join(args.src, name)
        if not os.path.exists(src):
            sys.exit("missing %s (install fonts-dejavu-core)" % src)
        options = subset.Options()
        options.layout_features = ["*"]  # kerning and ligatures as in the full font
        options.name_IDs = ["*"]  # keep the copyright and licence records
        options.name_languages = ["*"]
        options.notdef_outline = True
        options.glyph_names = False
        font = subset.load_font(src, options)
        subsetter = subset.Subsetter(options)
        subsetter.populate(unicodes=sorted(codepoints))
        subsetter.subset(font)
        dst = os.path.join(args.out, name)
        subset.save_font(font, dst, options)
        print("%s: %d characters, %d -> %d bytes" % (name, len(font.getBestCmap()), os.path.getsize(src),
                                                     os.path.getsize(dst)))

    with open(os.path.join(args.out, "LICENSE"), "w", encoding="utf-8") as f:
        f.write("DejaVu Sans and DejaVu Sans Bold (version from Debian's fonts-dejavu-core), cut down\n"
                "to the characters the game draws by tools/fonts/subset_fonts.py. Their licence:\n\n")
        f.write(licence_text(COPYRIGHT))


if __name__ == "__main__":
    main()
