#!/usr/bin/python3
# Reads a picture of the screen and measures the download list in the given area: the grey
# day bands (rows of 238, 238, 238 across the area, at least 10 rows high) and, on the row
# with the most of the progress fill colour, the run of the fill and of the whole track (the
# unbroken run of fill and track colours from the fill's left end).
# Prints one JSON object: {"bands": [[top, bottom]...], "y": row, "fill": [left, right],
# "track": [left, right]}.
#
#     downloadshot.py <png> <left> <top> <width> <height>
import json
import sys

from PIL import Image

BAND = (238, 238, 238)
FILL = (108, 165, 209)
TRACK = (194, 194, 194)


def near(colour, reference, tolerance):
    return sum(abs(a - b) for a, b in zip(colour, reference)) <= tolerance


def main():
    path = sys.argv[1]
    left, top, width, height = (int(v) for v in sys.argv[2:6])
    image = Image.open(path).convert("RGB")
    pixels = image.load()
    columns = range(left, left + width)

    bands, start = [], None
    for y in range(top, top + height + 1):
        full = y < top + height and \
            sum(1 for x in columns if near(pixels[x, y], BAND, 6)) >= 0.9 * width
        if full and start is None:
            start = y
        elif not full and start is not None:
            if y - start >= 10:
                bands.append([start, y - 1])
            start = None

    best_y, best = None, 0
    for y in range(top, top + height):
        count = sum(1 for x in columns if near(pixels[x, y], FILL, 30))
        if count > best:
            best_y, best = y, count
    result = {"bands": bands, "y": best_y, "fill": None, "track": None}
    if best_y is not None:
        def run(start, colours):
            end = start
            while end + 1 < left + width and \
                    any(near(pixels[end + 1, best_y], c, 30) for c in colours):
                end += 1
            return [start, end]
        start = next(x for x in columns if near(pixels[x, best_y], FILL, 30))
        result["fill"] = run(start, [FILL])
        result["track"] = run(start, [FILL, TRACK])
    print(json.dumps(result))


main()
