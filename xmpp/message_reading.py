#!/usr/bin/env python3
"""Writes the message reading table (message_reading.json) as a C++ header.

    message_reading.py <message_reading.json> <output header>

The header (included as "xmpp/JxReadingTable.h") holds, in namespace JxReading: the rows of
once-only children (Once::<key> numbers them, onceOnly[] holds their names, namespace and
fault), the children read once within them (within[]), the content words, the attention
property with its unmarking values, and the mention property. The local service reads the
same file at its start, so what the table says cannot be read two ways; a table the readers
could not follow (an unknown mention form, a key twice, a row without names) fails the build.
"""

import json
import re
import sys

# The one mention form both readers implement.
MENTION_FORMS = {'json-string-array'}


class TableError(Exception):
    pass


def c_string(text):
    if not isinstance(text, str):
        raise TableError('not a text: %r' % (text,))
    out = []
    for ch in text:
        code = ord(ch)
        if ch in '"\\':
            out.append('\\' + ch)
        elif 0x20 <= code < 0x7f:
            out.append(ch)
        else:
            raise TableError('only printable ASCII is written: %r' % text)
    return '"' + ''.join(out) + '"'


def texts(value, what):
    if not isinstance(value, list) or not all(isinstance(v, str) for v in value):
        raise TableError('%s is a list of texts' % what)
    return value


def generate(table):
    lines = [
        '// Written by xmpp/message_reading.py from xmpp/message_reading.json; not to be edited.',
        '#pragma once',
        '',
        'namespace JxReading {',
        '',
        'struct Row {',
        '    const char *const *names;',
        '    int nameCount;',
        '    const char *ns; // "": the stanza\'s own; "{receipts}": the server receipts\'',
        '    const char *why;',
        '};',
        '',
        'struct WithinRow {',
        '    int parent; // a row of onceOnly',
        '    const char *const *names;',
        '    int nameCount;',
        '    const char *ns;',
        '    const char *why;',
        '};',
        '',
    ]
    rows = table.get('onceOnly')
    if not isinstance(rows, list) or not rows:
        raise TableError('onceOnly holds the rows')
    keys = []
    for index, row in enumerate(rows):
        key = row.get('key')
        if not isinstance(key, str) or not re.fullmatch(r'[A-Z][A-Za-z]*', key) or key in keys:
            raise TableError('row %d: a key of its own, a capitalised word' % index)
        keys.append(key)
        if not texts(row.get('names'), key + ' names'):
            raise TableError(key + ' names no child')
        lines.append('inline constexpr const char *const k%sNames[] = {%s};' %
                     (key, ', '.join(c_string(n) for n in row['names'])))
    lines += ['', 'namespace Once {', 'enum Key : int {']
    lines += ['    %s = %d,' % (key, i) for i, key in enumerate(keys)]
    lines += ['    Count = %d' % len(keys), '};', '} // namespace Once', '']
    lines.append('inline constexpr Row onceOnly[Once::Count] = {')
    for row in rows:
        lines.append('    {k%sNames, %d, %s, %s},' % (row['key'], len(row['names']),
                                                   c_string(row.get('ns')), c_string(row.get('why'))))
    lines += ['};', '']
    within = table.get('within', [])
    for index, row in enumerate(within):
        if row.get('parent') not in keys or not texts(row.get('names'), 'within names'):
            raise TableError('within row %d: a parent row and names' % index)
        lines.append('inline constexpr const char *const kWithin%dNames[] = {%s};' %
                     (index, ', '.join(c_string(n) for n in row['names'])))
    lines.append('inline constexpr WithinRow within[] = {')
    for index, row in enumerate(within):
        lines.append('    {Once::%s, kWithin%dNames, %d, %s, %s},' %
                     (row['parent'], index, len(row['names']), c_string(row.get('ns')),
                      c_string(row.get('why'))))
    lines += ['};', '']
    words = texts(table.get('contentWords'), 'contentWords')
    lines.append('inline constexpr const char *const contentWords[] = {%s};' %
                 ', '.join(c_string(w) for w in words))
    attention = table.get('attention') or {}
    unmarked = texts(attention.get('unmarked'), 'attention.unmarked')
    if any(v != v.lower() for v in unmarked):
        raise TableError('attention.unmarked is written in lower case: it is compared so')
    defines = ['#define JX_READING_ATTENTION_PROPERTY %s' % c_string(attention.get('property'))]
    lines.append('inline constexpr const char *const attentionUnmarked[] = {%s};' %
                 ', '.join(c_string(v) for v in unmarked))
    mention = table.get('mention') or {}
    if mention.get('form') not in MENTION_FORMS:
        raise TableError('mention.form is one the readers implement: %s' %
                         ', '.join(sorted(MENTION_FORMS)))
    defines.append('#define JX_READING_MENTION_PROPERTY %s' % c_string(mention.get('property')))
    lines += ['', '} // namespace JxReading', '']
    # The property names as literals, for the client's other string constants.
    return '\n'.join(lines[:3] + ['// The properties, as literals for the other words of the protocol.'] +
                     defines + [''] + lines[3:])


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    with open(argv[1], encoding='utf-8') as f:
        table = json.load(f)
    try:
        text = generate(table)
    except TableError as e:
        sys.exit('%s: %s' % (argv[1], e))
    try:
        with open(argv[2], encoding='utf-8') as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(argv[2], 'w', encoding='utf-8') as f:
        f.write(text)


if __name__ == '__main__':
    main(sys.argv)
