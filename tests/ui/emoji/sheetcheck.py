"""Reads the five emoji sheets back with Pillow and checks them against the colour font.

    sheetcheck.py FOLDER FONT CELL...      CELL: column,row,code[+code...] (hexadecimal codes)

Each sheet is 40 x 41 cells of 18, 22, 27, 36 and 45 pixels. Each given cell of the 36-pixel
sheet holds ink and matches the font's own picture of the emoji, scaled to the cell, within a
small tolerance and better than any other cell does. Every cell of each larger sheet, scaled down, matches the same cell of the
18-pixel sheet: the same emoji in the same cell at each size. Prints what it measured; exits 1
with the reason on a mismatch.
"""

import os
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFont, ImageStat

SHEETS = [(18, 'emoji.webp'), (22, 'emoji_125x.webp'), (27, 'emoji_150x.webp'),
          (36, 'emoji_200x.webp'), (45, 'emoji_250x.webp')]
COLUMNS, ROWS = 40, 41
GLYPH_TOLERANCE = 6  # mean difference per channel, premultiplied, of 255
SIZE_TOLERANCE = 12


def fail(message):
    sys.stderr.write(message + '\n')
    sys.exit(1)


def mean_difference(a, b):
    return sum(ImageStat.Stat(ImageChops.difference(a, b)).mean) / 4


def font_picture(font, text, side):
    """The font's picture of the text: the glyph's box as the font gives it, centred on a
    square, scaled to side."""
    left, top, right, bottom = font.getbbox(text)
    glyph = Image.new('RGBA', (right - left, bottom - top), (0, 0, 0, 0))
    ImageDraw.Draw(glyph).text((-left, -top), text, font=font, embedded_color=True)
    if glyph.getbbox() is None:
        fail('the font draws nothing for %r' % text)
    square = max(glyph.size)
    framed = Image.new('RGBA', (square, square), (0, 0, 0, 0))
    framed.paste(glyph, ((square - glyph.width) // 2, (square - glyph.height) // 2))
    return framed.convert('RGBa').resize((side, side), Image.LANCZOS)


def main():
    folder, font_path, cells = sys.argv[1], sys.argv[2], sys.argv[3:]
    sheets = {}
    for side, name in SHEETS:
        sheet = Image.open(os.path.join(folder, name))
        if sheet.format != 'WEBP' or sheet.size != (COLUMNS * side, ROWS * side):
            fail('%s: %s %dx%d' % (name, sheet.format, sheet.width, sheet.height))
        sheets[side] = sheet.convert('RGBA').convert('RGBa')
    print('five sheets of 40 x 41 cells')

    font = ImageFont.truetype(font_path, 109, layout_engine=ImageFont.Layout.RAQM)
    for cell in cells:
        column, row, codes = cell.split(',')
        column, row = int(column), int(row)
        text = ''.join(chr(int(code, 16)) for code in codes.split('+'))
        side = 36
        sheet = sheets[side]
        reference = font_picture(font, text, side)
        differences = {}
        for r in range(ROWS):
            for c in range(COLUMNS):
                got = sheet.crop((c * side, r * side, (c + 1) * side, (r + 1) * side))
                differences[(c, r)] = mean_difference(got, reference)
        if sheet.crop((column * side, row * side, (column + 1) * side,
                       (row + 1) * side)).getbbox() is None:
            fail('cell %d,%d of the 36-pixel sheet is empty' % (column, row))
        difference = differences[(column, row)]
        closest = min(differences, key=differences.get)
        print('%s at %d,%d: %.2f from the font; closest cell %s' %
              (codes, column, row, difference, closest))
        if difference > GLYPH_TOLERANCE or closest != (column, row):
            fail('cell %d,%d differs from the font by %.2f; closest is %s' %
                 (column, row, difference, closest))

    small = sheets[18]
    for side in (22, 27, 36, 45):
        scaled = sheets[side].resize(small.size, Image.LANCZOS)
        worst, where = 0.0, None
        for row in range(ROWS):
            for column in range(COLUMNS):
                box = (column * 18, row * 18, (column + 1) * 18, (row + 1) * 18)
                difference = mean_difference(scaled.crop(box), small.crop(box))
                if difference > worst:
                    worst, where = difference, (column, row)
        print('%d-pixel sheet against the 18-pixel one: worst cell %s, %.2f' %
              (side, where, worst))
        if worst > SIZE_TOLERANCE:
            fail('cell %s of the %d-pixel sheet differs by %.2f' % (where, side, worst))


main()
