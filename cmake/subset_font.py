"""Cuts a font down to a list of codepoints, as TrueType, for embedding in the program.

usage: subset_font.py FONT CODEPOINTS OUTPUT

FONT is a TrueType, OpenType, WOFF or WOFF2 file (WOFF2 needs the brotli module).
CODEPOINTS holds one `U+XXXX` per line; anything after a `#` is ignored. OUTPUT receives
an uncompressed font with exactly those characters, their glyphs and the font's names,
written through a temporary file so that a failed run leaves no half-written font behind.
A codepoint the font has no glyph for is an error: the program would draw a blank box.
The same inputs give the same bytes.
"""

import os
import re
import sys

from fontTools import subset


def read_codepoints(path):
    codepoints = []
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, start=1):
            entry = line.split("#", 1)[0].strip()
            if not entry:
                continue
            match = re.fullmatch(r"U\+([0-9A-Fa-f]{4,6})", entry)
            if match is None:
                raise ValueError(f"{path}:{number}: expected U+XXXX, got {entry!r}")
            codepoints.append(int(match.group(1), 16))
    return codepoints


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    font_path, list_path, output_path = argv[1:]
    try:
        codepoints = read_codepoints(list_path)
    except (OSError, ValueError) as error:
        print(f"subset_font: {error}", file=sys.stderr)
        return 1

    options = subset.Options()
    options.flavor = None  # plain TrueType, whatever the input's packaging
    font = subset.load_font(font_path, options, dontLoadGlyphNames=True)
    cmap = font.getBestCmap() or {}
    missing = [c for c in codepoints if c not in cmap]
    if missing:
        names = ", ".join(f"U+{c:04X}" for c in missing)
        print(f"subset_font: {font_path} has no glyph for {names}", file=sys.stderr)
        return 1

    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=codepoints)
    subsetter.subset(font)
    temporary = output_path + ".tmp"
    subset.save_font(font, temporary, options)
    os.replace(temporary, output_path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
