#!/usr/bin/python3
"""Writes the emoji table and the five emoji sprite sheets.

    ui/emoji/codegen/generate.py [--data DIR] [--font FILE] [--out ROOT]

Reads Debian's Unicode emoji data (package unicode-data: emoji-data.txt, emoji-test.txt,
emoji-sequences.txt, emoji-zwj-sequences.txt) and draws the sheets with the Noto colour emoji
font (package fonts-noto-color-emoji), through the system's Pillow (python3-pil). Writes, under
ROOT (the checkout):

    ui/emoji/emojitable.h, ui/emoji/emojitable.cpp   the rows, lookups and category lists
    ui/emoji/art/emoji{,_125x,_150x,_200x,_250x}.webp  the sheets, 40 x 41 cells each

The output is committed; the build never runs this. The same data and font give the same
files. The table's shape is fixed by the stored emoji keys and the panel: 1,604 rows in fixed
kind ranges, 64 bases with five skin tones, 19 joined sequences, 247 flags, 101 rows written
with U+FE0F and seven categories of fixed sizes. From whatever emoji data it is given, the
generator picks the oldest emoji that fill those counts (required ones first) and stops with an
error when the data cannot fill them.
"""

import argparse
import os
import re
import struct
import sys
from collections import namedtuple

from PIL import Image, ImageDraw, ImageFont

# ---- The fixed shape of the table ---------------------------------------------------------

BMP_SINGLES = 163
SMP_SINGLES = 843
BMP_BASES = [0x261D, 0x26F9, 0x270A, 0x270B, 0x270C, 0x270D]
SMP_BASES = 58
FLAGS = 247
POSTFIXED_ROWS = 101
ROW_COUNT = 1604
CATEGORY_COUNTS = [204, 147, 67, 57, 115, 178, 516]
CATEGORY_NAMES = ['vPeople', 'vNature', 'vFood', 'vActivity', 'vTravel', 'vObjects', 'vSymbols']
KEYCAP_BASES = '#*0123456789'
MODIFIERS = [0x1F3FB, 0x1F3FC, 0x1F3FD, 0x1F3FE, 0x1F3FF]
COLUMNS, ROWS = 40, 41
SHEETS = [(18, 'emoji.webp'), (22, 'emoji_125x.webp'), (27, 'emoji_150x.webp'),
          (36, 'emoji_200x.webp'), (45, 'emoji_250x.webp')]

# Cells the stored format pins: (row kind, its code) -> (column, row).
PINNED_CELLS = {('single', 0xA9): (4, 32), ('single', 0xAE): (5, 32), ('keycap', '#'): (25, 31)}

# The joined sequences, numbered: their text without U+FE0F except where a member needs it
# (the heart), as the lookup reads them.
MAN, WOMAN, GIRL, BOY, HEART, KISS = 0x1F468, 0x1F469, 0x1F467, 0x1F466, 0x2764, 0x1F48B
SEQUENCES = [
    [MAN, WOMAN, GIRL], [MAN, WOMAN, GIRL, BOY], [MAN, WOMAN, BOY, BOY], [MAN, WOMAN, GIRL, GIRL],
    [WOMAN, WOMAN, BOY], [WOMAN, WOMAN, GIRL], [WOMAN, WOMAN, GIRL, BOY],
    [WOMAN, WOMAN, BOY, BOY], [WOMAN, WOMAN, GIRL, GIRL],
    [MAN, MAN, BOY], [MAN, MAN, GIRL], [MAN, MAN, GIRL, BOY], [MAN, MAN, BOY, BOY],
    [MAN, MAN, GIRL, GIRL],
    [WOMAN, HEART, WOMAN], [MAN, HEART, MAN], [WOMAN, HEART, KISS, WOMAN], [MAN, HEART, KISS, MAN],
    [0x1F441, 0x1F5E8],
]

# Emoji the program names by code (the 34 built-in recent emoji, the emoticons' emoji and the
# pinned cells): they are always taken.
REQUIRED = {
    0x1F602, 0x1F618, 0x2764, 0x1F60D, 0x1F60A, 0x1F601, 0x1F44D, 0x263A, 0x1F614, 0x1F604,
    0x1F62D, 0x1F48B, 0x1F612, 0x1F633, 0x1F61C, 0x1F648, 0x1F609, 0x1F603, 0x1F622, 0x1F61D,
    0x1F631, 0x1F621, 0x1F60F, 0x1F61E, 0x1F605, 0x1F61A, 0x1F64A, 0x1F60C, 0x1F600, 0x1F60B,
    0x1F606, 0x1F44C, 0x1F610, 0x1F615,
    0x1F60C, 0x1F632, 0x1F629, 0x1F637, 0x1F44E, 0x1F628, 0x261D, 0x270C, 0x1F630, 0x1F620,
    0x1F60E, 0x1F607, 0x1F608,
    0xA9, 0xAE, MAN, WOMAN, GIRL, BOY, KISS, 0x1F441, 0x1F5E8,
}

# The panel's categories from the groups of the emoji data, with the subgroups the older
# layout placed elsewhere: hearts, emotion marks and clocks among the symbols, the sky and
# weather with nature.
CATEGORY_OF_GROUP = {
    'Smileys & Emotion': 0, 'People & Body': 0, 'Animals & Nature': 1, 'Food & Drink': 2,
    'Activities': 3, 'Travel & Places': 4, 'Objects': 5, 'Symbols': 6, 'Flags': 6,
}
CATEGORY_OF_SUBGROUP = {
    ('Smileys & Emotion', 'heart'): 6, ('Smileys & Emotion', 'emotion'): 6,
    ('Travel & Places', 'time'): 6, ('Travel & Places', 'sky & weather'): 1,
}

# Flags of regions that fly another region's flag: the first to be left out.
SHARED_FLAGS = {'AC', 'BV', 'CP', 'DG', 'EA', 'HM', 'MF', 'SJ', 'TA', 'UM'}

FE0F, ZWJ, KEYCAP = 0xFE0F, 0x200D, 0x20E3


def fail(message):
    sys.stderr.write('generate.py: %s\n' % message)
    sys.exit(1)


def units(cp):
    """The UTF-16 units of one code point."""
    if cp < 0x10000:
        return [cp]
    cp -= 0x10000
    return [0xD800 + (cp >> 10), 0xDC00 + (cp & 0x3FF)]


def packed(cp):
    """A code point packed as the table's code: the unit, or high << 16 | low."""
    u = units(cp)
    return u[0] if len(u) == 1 else (u[0] << 16) | u[1]


def utf16_length(cps):
    return sum(len(units(cp)) for cp in cps)


def name_of(cps):
    return ' '.join('U+%04X' % cp for cp in cps)


# ---- Reading the emoji data -----------------------------------------------------------------

Entry = namedtuple('Entry', 'cps core group subgroup version order')


def read_properties(path):
    props = {}
    for line in open(path, encoding='utf-8'):
        line = line.split('#')[0].strip()
        if not line:
            continue
        cps, prop = [x.strip() for x in line.split(';')]
        first, _, last = cps.partition('..')
        props.setdefault(prop, set()).update(range(int(first, 16), int(last or first, 16) + 1))
    return props


def read_test(path):
    """The fully-qualified emoji in the file's (CLDR) order."""
    entries, group, subgroup = [], None, None
    for line in open(path, encoding='utf-8'):
        m = re.match(r'# (sub)?group: (.*)', line)
        if m:
            if m.group(1):
                subgroup = m.group(2).strip()
            else:
                group = m.group(2).strip()
            continue
        if line.startswith('#') or not line.strip():
            continue
        cps, rest = line.split(';', 1)
        if rest.split('#')[0].strip() != 'fully-qualified':
            continue
        version = re.search(r'#\s*\S+\s+E(\d+)\.(\d+)', rest)
        if not version:
            fail('no emoji version in: ' + line.strip())
        cps = [int(x, 16) for x in cps.split()]
        entries.append(Entry(cps, tuple(cp for cp in cps if cp != FE0F), group, subgroup,
                             (int(version.group(1)), int(version.group(2))), len(entries)))
    return entries


def read_sequences(paths):
    """Every sequence the data lists, without its U+FE0F."""
    found = set()
    for path in paths:
        for line in open(path, encoding='utf-8'):
            line = line.split('#')[0].strip()
            if not line:
                continue
            cps = line.split(';')[0].strip()
            if '..' in cps:
                first, last = cps.split('..')
                found.update((cp,) for cp in range(int(first, 16), int(last, 16) + 1))
            else:
                found.add(tuple(int(x, 16) for x in cps.split() if int(x, 16) != FE0F))
    return found


def data_version(path):
    for line in open(path, encoding='utf-8'):
        m = re.match(r'# Version: (\S+)', line)
        if m:
            return m.group(1)
    return 'unknown'


def font_revision(path):
    """The font's own revision (fontRevision of its 'head' table)."""
    with open(path, 'rb') as f:
        data = f.read(4096)
    count = struct.unpack('>H', data[4:6])[0]
    for i in range(count):
        tag, _, offset, _ = struct.unpack('>4sIII', data[12 + 16 * i:28 + 16 * i])
        if tag == b'head':
            with open(path, 'rb') as f:
                f.seek(offset + 4)
                return '%.3f' % (struct.unpack('>i', f.read(4))[0] / 65536.0)
    return 'unknown'


# ---- Choosing the emoji ---------------------------------------------------------------------

def category_of(entry):
    return CATEGORY_OF_SUBGROUP.get((entry.group, entry.subgroup), CATEGORY_OF_GROUP[entry.group])


def priority(entry):
    """Required emoji first, then the oldest, then the data's order."""
    required = len(entry.core) == 1 and entry.core[0] in REQUIRED
    return (0 if required else 1, entry.version, entry.order)


def choose(entries, props):
    singles, keycaps, flags, zwj = [], {}, [], {}
    modifier_sequences = set()
    for e in entries:
        core = e.core
        if e.group == 'Component':
            continue
        if len(core) == 1:
            cp = core[0]
            if chr(cp) in KEYCAP_BASES or cp in MODIFIERS or 0x1F1E6 <= cp <= 0x1F1FF:
                continue
            singles.append(e)
        elif len(core) == 2 and core[1] == KEYCAP and chr(core[0]) in KEYCAP_BASES:
            keycaps[chr(core[0])] = e
        elif len(core) == 2 and all(0x1F1E6 <= cp <= 0x1F1FF for cp in core):
            flags.append(e)
        elif len(core) == 2 and core[1] in MODIFIERS:
            modifier_sequences.add(core)
        elif ZWJ in core:
            zwj[tuple(cp for cp in core)] = e

    # Joined sequences: each must be in the data (compared without U+FE0F).
    sequences = []
    for n, members in enumerate(SEQUENCES):
        core = []
        for cp in members:
            core += ([ZWJ] if core else []) + [cp]
        if tuple(core) not in zwj:
            fail('joined sequence %d (%s) is not in the emoji data' % (n, name_of(core)))
        sequences.append(zwj[tuple(core)])

    missing = [c for c in KEYCAP_BASES if c not in keycaps]
    if missing:
        fail('keycaps missing from the emoji data: ' + ''.join(missing))

    # Skin tones: the six basic-plane bases and the oldest 58 of the others.
    def has_all_tones(cp):
        return all((cp, m) in modifier_sequences for m in MODIFIERS)

    bases = [e for e in singles if e.core[0] in props.get('Emoji_Modifier_Base', set())
             and has_all_tones(e.core[0])]
    bmp_bases = [e for e in bases if e.core[0] < 0x10000]
    if sorted(e.core[0] for e in bmp_bases) != BMP_BASES:
        fail('the basic-plane skin-tone bases are %s' % name_of(e.core[0] for e in bmp_bases))
    smp_bases = sorted((e for e in bases if e.core[0] >= 0x10000), key=priority)
    if len(smp_bases) < SMP_BASES:
        fail('only %d skin-tone bases above U+FFFF' % len(smp_bases))
    chosen_bases = set(e.core[0] for e in bmp_bases + smp_bases[:SMP_BASES])
    base_cps = set(e.core[0] for e in bases)

    # Flags: the oldest, then those of regions with a flag of their own.
    def flag_priority(e):
        region = ''.join(chr(cp - 0x1F1E6 + ord('A')) for cp in e.core)
        return (e.version, region in SHARED_FLAGS, e.order)

    if len(flags) < FLAGS:
        fail('only %d flags in the emoji data' % len(flags))
    chosen_flags = sorted(flags, key=flag_priority)[:FLAGS]

    # Single emoji by category. A base is taken with its skin tones or not at all.
    fixed = [0] * 7
    for c in keycaps.values():
        fixed[category_of(c)] += 1
    for f in chosen_flags:
        fixed[category_of(f)] += 1
    for s in sequences:
        fixed[category_of(s)] += 1
    pools = [[] for _ in range(7)]
    for e in singles:
        cp = e.core[0]
        if cp in base_cps and cp not in chosen_bases:
            continue
        pools[category_of(e)].append(e)
    chosen = []
    for c in range(7):
        need = CATEGORY_COUNTS[c] - fixed[c]
        pool = sorted(pools[c], key=lambda e: (0 if e.core[0] in chosen_bases else 1,) +
                      priority(e))
        if len(pool) < need:
            fail('category %s needs %d single emoji, the data has %d' %
                 (CATEGORY_NAMES[c], need, len(pool)))
        chosen.append([pool[:need], pool[need:]])

    # Basic-plane singles: trade the newest chosen ones of one plane for the oldest left of
    # the other, inside a category, until the count is met.
    def locked(e):
        return e.core[0] in chosen_bases or priority(e)[0] == 0

    def bmp_count():
        return sum(1 for taken, _ in chosen for e in taken if e.core[0] < 0x10000)

    while bmp_count() != BMP_SINGLES:
        drop_bmp = bmp_count() > BMP_SINGLES
        best = None
        for c, (taken, left) in enumerate(chosen):
            out = [e for e in taken if (e.core[0] < 0x10000) == drop_bmp and not locked(e)]
            into = [e for e in left if (e.core[0] < 0x10000) != drop_bmp]
            if out and into:
                worst = max(out, key=priority)
                candidate = (priority(worst), c, worst, min(into, key=priority))
                if best is None or candidate[0] > best[0]:
                    best = candidate
        if best is None:
            fail('cannot meet %d basic-plane emoji' % BMP_SINGLES)
        _, c, worst, better = best
        chosen[c][0].remove(worst)
        chosen[c][0].append(better)
        chosen[c][1].remove(better)
        chosen[c][1].append(worst)

    taken = [e for t, _ in chosen for e in t]
    missing = REQUIRED - set(e.core[0] for e in taken)
    if missing:
        fail('required emoji missing: ' + name_of(sorted(missing)))
    return taken, keycaps, chosen_flags, sequences, chosen_bases


# ---- Laying out the rows and cells --------------------------------------------------------

class Row:
    def __init__(self, kind, key, code, length, entry, category, second=0, text=None):
        self.kind, self.key, self.code, self.second = kind, key, code, second
        self.length, self.entry, self.category = length, entry, category
        self.postfix, self.color, self.cell = 0, 0, None
        self.text = text  # what the font is asked to draw
        self.variants = []


def build_rows(entries, props):
    taken, keycaps, flags, sequences, bases = choose(entries, props)
    text_default = lambda cp: cp not in props['Emoji_Presentation']

    def single(e):
        cp = e.core[0]
        text = [cp] + ([FE0F] if text_default(cp) else [])
        return Row('single', cp, packed(cp), len(units(cp)), e, category_of(e), text=text)

    bmp = sorted((single(e) for e in taken if e.core[0] < 0x10000), key=lambda r: r.key)
    smp = sorted((single(e) for e in taken if e.core[0] >= 0x10000), key=lambda r: r.key)
    if len(bmp) != BMP_SINGLES or len(smp) != SMP_SINGLES:
        fail('%d basic-plane and %d other single emoji' % (len(bmp), len(smp)))
    caps = [Row('keycap', c, (ord(c) << 16) | KEYCAP, 2, keycaps[c], category_of(keycaps[c]),
                text=[ord(c), FE0F, KEYCAP]) for c in KEYCAP_BASES]
    joined = []
    for n, e in enumerate(sequences):
        length = utf16_length(SEQUENCES[n]) + len(SEQUENCES[n]) - 1 + SEQUENCES[n].count(HEART)
        joined.append(Row('sequence', n, 0xFFFF0000 | n, length, e, category_of(e), text=e.cps))
    flag_rows = sorted((Row('flag', e.core, packed(e.core[0]), 4, e, category_of(e),
                            second=packed(e.core[1]), text=list(e.core)) for e in flags),
                       key=lambda r: r.key)

    def variants_of(base_rows):
        out = []
        for b in base_rows:
            if b.key not in bases:
                continue
            for m in MODIFIERS:
                v = Row('variant', (b.key, m), b.code, b.length + 2, b.entry, b.category,
                        text=[b.key, m])
                v.color = packed(m)
                b.variants.append(v)
                out.append(v)
        return out

    rows = bmp + caps + smp + joined + variants_of(bmp) + flag_rows + variants_of(smp)
    if len(rows) != ROW_COUNT:
        fail('%d rows' % len(rows))
    index = {id(r): i for i, r in enumerate(rows)}
    for r in rows:
        if r.variants:
            r.color = 0xFFFF0000 | index[id(r.variants[0])]

    # U+FE0F after the text-default emoji, oldest first, until the count is met; a base
    # brings its five variants with it.
    postfixed = 0
    for r in sorted((r for r in bmp + smp if text_default(r.key)),
                    key=lambda r: (r.entry.version, r.entry.order)):
        weight = 1 + len(r.variants)
        if postfixed + weight <= POSTFIXED_ROWS:
            postfixed += weight
            for x in [r] + r.variants:
                x.postfix = FE0F
    if postfixed != POSTFIXED_ROWS:
        fail('only %d rows can carry U+FE0F' % postfixed)

    # The panel: each category in the data's order, a base followed by its variants. The
    # sheet follows the panel, apart from the pinned cells.
    categories = [[] for _ in range(7)]
    for r in rows:
        if r.kind != 'variant':
            categories[r.category].append(r)
    for c, members in enumerate(categories):
        members.sort(key=lambda r: r.entry.order)
        if len(members) != CATEGORY_COUNTS[c]:
            fail('%s has %d emoji' % (CATEGORY_NAMES[c], len(members)))
    order = [x for members in categories for r in members for x in [r] + r.variants]
    for k, r in enumerate(order):
        r.cell = (k % COLUMNS, k // COLUMNS)
    by_cell = {r.cell: r for r in rows}
    for (kind, key), cell in PINNED_CELLS.items():
        row = next(r for r in rows if r.kind == kind and r.key == key)
        other = by_cell[cell]
        other.cell, row.cell = row.cell, cell
        by_cell[other.cell], by_cell[cell] = other, row
    if len(set(r.cell for r in rows)) != ROW_COUNT:
        fail('two rows share a cell')

    checks = [(rows[0].code, 0xA9), (rows[0].cell, (4, 32)), (rows[1].code, 0xAE),
              (rows[1].cell, (5, 32)), (rows[163].code, 0x2320E3), (rows[163].cell, (25, 31))]
    for got, want in checks:
        if got != want:
            fail('anchor row: %r instead of %r' % (got, want))
    return rows, categories


def check_rows_in_data(rows, props, sequences):
    """Every row is an emoji of the data: a listed sequence or a code point with the Emoji
    property (sequences compared without U+FE0F)."""
    for r in rows:
        core = tuple(cp for cp in r.text if cp != FE0F)
        if len(core) == 1:
            ok = core[0] in props['Emoji']
        else:
            ok = core in sequences
        if not ok:
            fail('row %s is no emoji of the data' % name_of(core))


# ---- Output ---------------------------------------------------------------------------------

HEADER = '''// clang-format off
// Generated by ui/emoji/codegen/generate.py from {source}: do not edit.
'''


FIRST_PAIR_HIGH = 0xD83C  # the high surrogates of U+1F000..U+1FBFF
PAIR_HIGH_COUNT = 3
REGIONAL_LETTERS = 26
FIRST_KEYCAP_ROW = BMP_SINGLES
FIRST_SEQUENCE_ROW = BMP_SINGLES + len(KEYCAP_BASES) + SMP_SINGLES


def lookup_tables(rows):
    """Direct-index mappings from codes to rows: basic-plane codes by pages of 256, surrogate
    pairs by their high and low unit, flags by their two letters."""
    basic = [(r.code, i) for i, r in enumerate(rows) if r.kind == 'single' and r.code < 0x10000]
    last_basic = max(code for code, _ in basic)
    page_count = (last_basic >> 8) + 1
    pages = {}
    for code, i in basic:
        pages.setdefault(code >> 8, [-1] * 256)[code & 0xFF] = i
    page_index = [-1] * page_count
    page_rows = []
    for page in sorted(pages):
        page_index[page] = len(page_rows)
        page_rows.append(pages[page])

    pairs = [[-1] * 1024 for _ in range(PAIR_HIGH_COUNT)]
    for i, r in enumerate(rows):
        if r.kind == 'single' and r.code >= 0x10000:
            high, low = r.code >> 16, r.code & 0xFFFF
            if not FIRST_PAIR_HIGH <= high < FIRST_PAIR_HIGH + PAIR_HIGH_COUNT:
                fail('%s lies outside U+1F000..U+1FBFF' % name_of([r.key]))
            pairs[high - FIRST_PAIR_HIGH][low - 0xDC00] = i
    for cp in range(0x1F1E6, 0x1F1E6 + REGIONAL_LETTERS):
        high, low = units(cp)
        if pairs[high - FIRST_PAIR_HIGH][low - 0xDC00] != -1:
            fail('a regional-indicator letter is a row of its own')
        pairs[high - FIRST_PAIR_HIGH][low - 0xDC00] = -2

    flags = [[-1] * REGIONAL_LETTERS for _ in range(REGIONAL_LETTERS)]
    for i, r in enumerate(rows):
        if r.kind == 'flag':
            flags[r.key[0] - 0x1F1E6][r.key[1] - 0x1F1E6] = i

    for n in range(len(SEQUENCES)):
        if rows[FIRST_SEQUENCE_ROW + n].code != (0xFFFF0000 | n):
            fail('sequence %d is not at row %d' % (n, FIRST_SEQUENCE_ROW + n))
    for k, c in enumerate(KEYCAP_BASES):
        if rows[FIRST_KEYCAP_ROW + k].code != (ord(c) << 16) | KEYCAP:
            fail('keycap %s is not at row %d' % (c, FIRST_KEYCAP_ROW + k))
    return page_index, page_rows, pairs, flags


def format_header(source, rows):
    basic = [r.code for r in rows if r.kind == 'single' and r.code < 0x10000]
    page_index, page_rows, _, _ = lookup_tables(rows)
    return HEADER.format(source=source) + '''#pragma once

// The emoji table itself: the rows, the mappings from codes to rows, the members of the joined
// sequences and the category lists. Read by the emoji functions only; everything else goes
// through them.

#include "ui/emoji/emojiconfig.h"

namespace EmojiTable {

constexpr int kRowCount = %d;
constexpr int kSequenceCount = %d;
constexpr int kCategoryCount = 7;

// Keycap k of "#*0123456789" is row kFirstKeycapRow + k; joined sequence n is row
// kFirstSequenceRow + n.
constexpr int kFirstKeycapRow = %d;
constexpr int kFirstSequenceRow = %d;

// The basic-plane codes of the table lie in [kFirstBasicCode, kLastBasicCode].
constexpr uint32 kFirstBasicCode = 0x%XU;
constexpr uint32 kLastBasicCode = 0x%XU;

// What the mappings hold where there is no row, and for a regional-indicator letter, which
// only starts a flag.
constexpr int16 kNoRow = -1;
constexpr int16 kTwoSymbolRow = -2;

extern const EmojiData kRows[kRowCount];

// Basic-plane codes by pages of 256: the page's index in kBasicRows, or -1 when no code of
// the page is an emoji; then the row of each code of the page.
constexpr int kBasicPageCount = %d;
constexpr int kBasicPagesUsed = %d;
extern const int8 kBasicPageIndex[kBasicPageCount];
extern const int16 kBasicRows[kBasicPagesUsed][256];

// Surrogate pairs by high surrogate - kFirstPairHigh and low surrogate - 0xDC00.
constexpr uint32 kFirstPairHigh = 0x%XU;
constexpr int kPairHighCount = %d;
extern const int16 kPairRows[kPairHighCount][1024];

// Flags by their two letters, each - U+1F1E6.
constexpr int kRegionalLetterCount = %d;
extern const int16 kFlagRows[kRegionalLetterCount][kRegionalLetterCount];

// The members of each joined sequence, two UTF-16 units packed per member (high << 16 | low;
// the heart is U+2764 U+FE0F), 0 after the last.
extern const uint32 kSequenceMembers[kSequenceCount][4];

extern const int kCategorySizes[kCategoryCount];
extern const uint16 *const kCategoryRows[kCategoryCount];

} // namespace EmojiTable
''' % (len(rows), len(SEQUENCES), FIRST_KEYCAP_ROW, FIRST_SEQUENCE_ROW, min(basic),
       max(basic), len(page_index), len(page_rows), FIRST_PAIR_HIGH, PAIR_HIGH_COUNT,
       REGIONAL_LETTERS)


def row_comment(r):
    if r.kind == 'keycap':
        return 'keycap ' + r.key
    if r.kind == 'sequence':
        return 'sequence %d' % r.key
    return name_of([cp for cp in r.text if cp != FE0F])


def format_numbers(out, numbers, indent='    ', per_line=16):
    for k in range(0, len(numbers), per_line):
        out.append(indent + ', '.join(str(n) for n in numbers[k:k + per_line]) + ',\n')


def format_source(source, rows, categories):
    page_index, page_rows, pairs, flags = lookup_tables(rows)
    out = [HEADER.format(source=source), '#include "ui/emoji/emojitable.h"\n\n',
           'namespace EmojiTable {\n\n',
           '// column, row, code, secondCode, length, postfix, color\n',
           'const EmojiData kRows[kRowCount] = {\n']
    for i, r in enumerate(rows):
        out.append('    {%d, %d, 0x%XU, 0x%XU, %d, 0x%XU, 0x%XU}, // %d %s\n' % (
            r.cell[0], r.cell[1], r.code, r.second, r.length, r.postfix, r.color, i,
            row_comment(r)))
    out.append('};\n\nconst int8 kBasicPageIndex[kBasicPageCount] = {\n')
    format_numbers(out, page_index)
    out.append('};\n\nconst int16 kBasicRows[kBasicPagesUsed][256] = {\n')
    for page in page_rows:
        out.append('    {\n')
        format_numbers(out, page, indent='        ')
        out.append('    },\n')
    out.append('};\n\nconst int16 kPairRows[kPairHighCount][1024] = {\n')
    for high in pairs:
        out.append('    {\n')
        format_numbers(out, high, indent='        ')
        out.append('    },\n')
    out.append('};\n\nconst int16 kFlagRows[kRegionalLetterCount][kRegionalLetterCount] = {\n')
    for first in flags:
        out.append('    {%s},\n' % ', '.join(str(n) for n in first))
    out.append('};\n\nconst uint32 kSequenceMembers[kSequenceCount][4] = {\n')
    for members in SEQUENCES:
        packs = [(0x2764FE0F if cp == HEART else packed(cp)) for cp in members]
        packs += [0] * (4 - len(packs))
        out.append('    {%s},\n' % ', '.join('0x%XU' % p for p in packs))
    out.append('};\n\nconst int kCategorySizes[kCategoryCount] = {%s};\n\n' %
               ', '.join(str(len(c)) for c in categories))
    index = {id(r): i for i, r in enumerate(rows)}
    for c, members in enumerate(categories):
        out.append('static const uint16 kCategory%d[] = {' % c)
        for k, r in enumerate(members):
            out.append(('\n    ' if k % 16 == 0 else ' ') + '%d,' % index[id(r)])
        out.append('\n};\n')
    out.append('\nconst uint16 *const kCategoryRows[kCategoryCount] = {%s};\n\n'
               '} // namespace EmojiTable\n' %
               ', '.join('kCategory%d' % c for c in range(7)))
    return ''.join(out)


# ---- The sheets -----------------------------------------------------------------------------

def render_glyphs(rows, font_path):
    """Each row's emoji as drawn by the font's bitmap strike, on a transparent square."""
    font = ImageFont.truetype(font_path, 109, layout_engine=ImageFont.Layout.RAQM)
    glyphs = []
    for r in rows:
        text = ''.join(chr(cp) for cp in r.text)
        left, top, right, bottom = font.getbbox(text)
        width = int(round(font.getlength(text)))
        side = max(right - left, bottom - top)
        if width > side + 1:  # more than one glyph: the font has no picture for it
            fail('the font draws %s as %d glyphs' % (name_of(r.text), round(width / side)))
        image = Image.new('RGBA', (side, side), (0, 0, 0, 0))
        ImageDraw.Draw(image).text((-left, (side - (bottom - top)) // 2 - top), text,
                                   font=font, embedded_color=True)
        if image.getbbox() is None:
            fail('the font draws nothing for ' + name_of(r.text))
        glyphs.append(image.convert('RGBa'))
    return glyphs


def write_sheets(rows, glyphs, folder):
    os.makedirs(folder, exist_ok=True)
    for size, name in SHEETS:
        sheet = Image.new('RGBa', (COLUMNS * size, ROWS * size), (0, 0, 0, 0))
        for r, glyph in zip(rows, glyphs):
            sheet.paste(glyph.resize((size, size), Image.LANCZOS),
                        (r.cell[0] * size, r.cell[1] * size))
        sheet.convert('RGBA').save(os.path.join(folder, name), 'WEBP', quality=90,
                                   alpha_quality=100, method=6, exact=False)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description='Writes the emoji table and sprite sheets.')
    parser.add_argument('--data', default='/usr/share/unicode/emoji')
    parser.add_argument('--font', default='/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf')
    parser.add_argument('--out', default=os.path.normpath(os.path.join(here, '..', '..', '..')))
    parser.add_argument('--no-sheets', action='store_true', help='write the table only')
    args = parser.parse_args()

    props = read_properties(os.path.join(args.data, 'emoji-data.txt'))
    test_path = os.path.join(args.data, 'emoji-test.txt')
    entries = read_test(test_path)
    rows, categories = build_rows(entries, props)
    sequences = read_sequences([os.path.join(args.data, name) for name in
                                ('emoji-sequences.txt', 'emoji-zwj-sequences.txt')])
    check_rows_in_data(rows, props, sequences)

    source = 'Unicode emoji data %s and Noto Color Emoji %s' % (
        data_version(test_path), font_revision(args.font))
    folder = os.path.join(args.out, 'ui', 'emoji')
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'emojitable.h'), 'w', encoding='utf-8') as f:
        f.write(format_header(source, rows))
    with open(os.path.join(folder, 'emojitable.cpp'), 'w', encoding='utf-8') as f:
        f.write(format_source(source, rows, categories))
    if not args.no_sheets:
        write_sheets(rows, render_glyphs(rows, args.font), os.path.join(folder, 'art'))


if __name__ == '__main__':
    main()
