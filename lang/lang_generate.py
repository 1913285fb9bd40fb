#!/usr/bin/env python3
"""Generates the language table's code from the built-in texts (lang.strings).

    lang_generate.py <lang.strings> <output folder>

writes <output folder>/lang/lang_keys.h (the key enumeration and the tag marker types),
lang_auto.h (one inline tag function for every tagged key) and lang_auto.cpp (names, texts,
the initialiser and the loader's lookups). The source is read with the same syntax as a
language file; anything the program's loader would refuse fails the build.

Key order is file order. A text holding tags makes its key "<name>__tagged"; each counted
tag {tag:form 0|form 1|form 2} adds "<name>__<tag>0" to "<name>__<tag>2" right after it,
in the order the counted tags stand in the text. Tag indexes follow the first appearance
of each tag, taken in key order and left to right within a text.
"""

import os
import sys

MARKER = 0x10
TAG_CODE = 0x20
NAME_BYTES = set(b'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_')


class SourceError(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.d = data
        self.p = 0

    def junk(self):
        """Skips whitespace and comments; False when nothing is left."""
        d = self.d
        while True:
            start = self.p
            while self.p < len(d) and d[self.p] in b' \t\r\n':
                self.p += 1
            if self.p == len(d):
                return False
            if d.startswith(b'//', self.p):
                end = self.p + 2
                while end < len(d) and d[end] not in b'\r\n':
                    end += 1
                if end >= len(d):
                    raise SourceError('unexpected end of comment')
                self.p = end
            elif d.startswith(b'/*', self.p):
                end = d.find(b'*/', self.p + 2)
                if end < 0 or end + 2 >= len(d):
                    raise SourceError('unexpected end of comment')
                self.p = end + 2
            if self.p == start:
                return True

    def name(self):
        start = self.p
        while self.p < len(self.d) and self.d[self.p] in NAME_BYTES:
            self.p += 1
        return self.d[start:self.p].decode('ascii')

    def expect(self, byte, what):
        if self.p >= len(self.d) or self.d[self.p] != byte:
            raise SourceError(what)
        self.p += 1


def read_value(r, key, tags_in_order):
    """Reads a quoted value. Returns (text, [(tag, [form0, form1, form2])]) as str."""
    d = r.d
    out = bytearray()
    used = set()
    counted = []
    while True:
        if r.p >= len(d):
            raise SourceError('unexpected end of file in key ' + key)
        c = d[r.p]
        if c == ord('"'):
            r.p += 1
            break
        if c == ord('\n'):
            raise SourceError('line feed inside the value of ' + key)
        if c == ord('\\'):
            if r.p + 1 >= len(d):
                raise SourceError('unexpected end of file in key ' + key)
            n = d[r.p + 1]
            if n in b'"\\{':
                out.append(n)
            elif n == ord('n'):
                out.append(ord('\n'))
            else:
                out += bytes([c, n])
            r.p += 2
            continue
        if c == ord('{'):
            r.p += 1
            tag = r.name()
            if not tag:
                raise SourceError('expected a tag name in ' + key)
            if tag in used:
                raise SourceError('tag %s used twice in %s' % (tag, key))
            used.add(tag)
            if tag not in tags_in_order:
                tags_in_order.append(tag)
            marker = bytes([MARKER, TAG_CODE, TAG_CODE + tags_in_order.index(tag), MARKER])
            out += marker
            if r.p < len(d) and d[r.p] == ord('}'):
                r.p += 1
                continue
            r.expect(ord(':'), "expected '}' or ':' after tag %s in %s" % (tag, key))
            forms = []
            form = bytearray()
            hashed = False
            while True:
                if r.p >= len(d):
                    raise SourceError('unexpected end of file in counted tag of ' + key)
                c = d[r.p]
                r.p += 1
                if c in b'|}':
                    forms.append(form.decode('utf-8'))
                    if len(forms) > 3:
                        raise SourceError('too many forms in ' + key)
                    form, hashed = bytearray(), False
                    if c == ord('}'):
                        break
                elif c == ord('#'):
                    if hashed:
                        raise SourceError("'#' used twice in a form of " + key)
                    hashed = True
                    form += marker
                elif c in b'{"\n':
                    raise SourceError('bad byte inside the counted tag of ' + key)
                elif c == ord('\\'):
                    if r.p >= len(d):
                        raise SourceError('unexpected end of file in ' + key)
                    n = d[r.p]
                    if n in b'"\\{#':
                        form.append(n)
                        r.p += 1
                    elif n == ord('n'):
                        form.append(ord('\n'))
                        r.p += 1
                    else:
                        form.append(c)
                else:
                    form.append(c)
            if len(forms) != 3:
                raise SourceError('counted tag %s of %s needs three forms' % (tag, key))
            counted.append((tag, forms))
            continue
        out.append(c)
        r.p += 1
    return out.decode('utf-8'), counted


def read_source(data):
    if data.startswith(b'\xef\xbb\xbf'):
        data = data[3:]
    r = Reader(data)
    tags = []
    entries = []  # (name, text, [tag names], [(tag, forms)])
    seen = set()
    while r.junk():
        r.expect(ord('"'), 'expected a quote before a key name')
        name = r.name()
        r.expect(ord('"'), 'expected a quote after ' + name)
        if not r.junk():
            raise SourceError('unexpected end of file in ' + name)
        r.expect(ord('='), "'=' expected in " + name)
        if not r.junk():
            raise SourceError('unexpected end of file in ' + name)
        r.expect(ord('"'), 'expected a string in ' + name)
        before = len(tags)
        text, counted = read_value(r, name, tags)
        if not r.junk():
            raise SourceError('unexpected end of file in ' + name)
        r.expect(ord(';'), "';' expected in " + name)
        if name in seen:
            raise SourceError('key %s given twice' % name)
        seen.add(name)
        own = [t for t in tags if marker_of(tags, t) in text]
        own.sort(key=lambda t: text.index(marker_of(tags, t)))
        entries.append((name, text, own, counted))
        del before
    return tags, entries


def marker_of(tags, tag):
    return ''.join(map(chr, (MARKER, TAG_CODE, TAG_CODE + tags.index(tag), MARKER)))


def cpp_literal(text):
    """A u"" literal body for QStringLiteral: printable ASCII as is, the rest escaped."""
    parts = []
    for ch in text:
        o = ord(ch)
        if ch in '"\\':
            parts.append('\\' + ch)
        elif ch == '?':
            parts.append('\\?')
        elif 0x20 <= o < 0x7f:
            parts.append(ch)
        elif o < 0x100:
            parts.append('\\%03o' % o)
        elif o < 0x10000:
            parts.append('\\u%04x' % o)
        else:
            parts.append('\\U%08x' % o)
    return ''.join(parts)


def utf16_length(text):
    return len(text.encode('utf-16-le')) // 2


def generate(tags, entries):
    keys = []  # (name, text, kind, own tags)
    counted_table = []  # (key index, tag index, first sub-key)
    for name, text, own, counted in entries:
        if not own:
            keys.append((name, text, 'plain', []))
            continue
        index = len(keys)
        keys.append((name + '__tagged', text, 'tagged', own))
        for tag, forms in counted:
            counted_table.append((index, tags.index(tag), len(keys)))
            for i, form in enumerate(forms):
                keys.append(('%s__%s%d' % (name, tag, i), form, 'sub', []))
    return keys, counted_table


def write_if_changed(path, text):
    try:
        with open(path, encoding='utf-8') as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def emit(out_dir, tags, entries):
    keys, counted_table = generate(tags, entries)
    counted_of = {}
    for key, tag, first in counted_table:
        counted_of.setdefault(key, {})[tag] = first
    banner = '// Generated by lang/lang_generate.py from lang/lang.strings. Do not edit.\n'

    h = [banner, '#pragma once\n\n']
    h.append('enum LangKey : int {\n')
    for i, (name, _, _, _) in enumerate(keys):
        h.append('    %s = %d,\n' % (name, i))
    h.append('\n    lngkeys_cnt = %d,\n};\n\n' % len(keys))
    h.append('constexpr unsigned short lngtags_cnt = %d;\n' % len(tags))
    h.append('constexpr unsigned short lngtags_max_counted_values = 3;\n\n')
    h.append('// One marker type per tag; its single value is the tag\'s index. A tag function takes\n'
             '// the marker before each value, so a call names every tag it fills.\n')
    for i, tag in enumerate(tags):
        h.append('enum lngtag_%s : unsigned short { lt_%s = %d };\n' % (tag, tag, i))
    write_if_changed(os.path.join(out_dir, 'lang_keys.h'), ''.join(h))

    f = [banner, '#pragma once\n\n// Included at the end of lang/lang.h.\n\n']
    for index, (name, text, kind, own) in enumerate(keys):
        if kind != 'tagged':
            continue
        fn = name[:-len('__tagged')]
        params = []
        body = 'lang(%s)' % name
        for tag in own:
            ti = tags.index(tag)
            first = counted_of.get(index, {}).get(ti)
            if first is not None:
                params.append('lngtag_%s, double %s_value' % (tag, tag))
                body += '\n        .tag(lt_%s, langCounted(%s, lt_%s, %s_value))' % (
                    tag, keys[first][0], tag, tag)
            else:
                params.append('lngtag_%s, const QString &%s_value' % (tag, tag))
                body += '\n        .tag(lt_%s, %s_value)' % (tag, tag)
        f.append('inline LangString %s(%s) {\n    return %s;\n}\n' % (fn, ', '.join(params), body))
    write_if_changed(os.path.join(out_dir, 'lang_auto.h'), ''.join(f))

    c = [banner, '#include "lang/lang.h"\n#include "lang/langloader.h"\n#include "lang/langtable.h"\n\n',
         '#include <algorithm>\n#include <cstring>\n\n']
    c.append('namespace LangTable {\n\n')
    c.append('const char *const names[lngkeys_cnt] = {\n')
    for name, _, _, _ in keys:
        c.append('    "%s",\n' % name)
    c.append('};\n\n')
    c.append('// The two text tables, then the initialiser that fills the first one: one unit, in\n'
             '// this order, so the tables exist before anything writes them.\n')
    c.append('LangString values[lngkeys_cnt];\nLangString originals[lngkeys_cnt];\n\n')
    c.append('namespace {\n\n')
    # The texts as constant string data in read-only storage, which the table entries share
    # (what QStringLiteral makes, without a function per text).
    c.append('#define LANG_TEXT(index, size, literal) \\\n'
             '    const QStaticStringData<size> text##index = { \\\n'
             '        Q_STATIC_STRING_DATA_HEADER_INITIALIZER(size), u"" literal};\n')
    for i, (name, text, _, _) in enumerate(keys):
        if text:
            c.append('LANG_TEXT(%d, %d, "%s")\n' % (i, utf16_length(text), cpp_literal(text)))
    c.append('#undef LANG_TEXT\n\n')
    c.append('// Every key\'s text, null for the empty one.\n')
    c.append('const QArrayData *const texts[lngkeys_cnt] = {\n')
    for i, (name, text, _, _) in enumerate(keys):
        c.append('    &text%d.str,\n' % i if text else '    nullptr,\n')
    c.append('};\n\n')
    c.append('struct LangInit {\n    LangInit() {\n'
             '        for (int key = 0; key < lngkeys_cnt; ++key) {\n'
             '            if (!texts[key]) continue;\n'
             '            const auto data = static_cast<const QStringData *>(texts[key]);\n'
             '            values[key] = QString(QStringDataPtr{const_cast<QStringData *>(data)});\n'
             '        }\n')
    c.append('    }\n};\n\nconst LangInit _langInit;\n\n')

    # Name lookups: sorted tables searched in place, no allocation.
    file_names = sorted((name[:-len('__tagged')] if kind == 'tagged' else name, i)
                        for i, (name, _, kind, _) in enumerate(keys) if kind != 'sub')
    c.append('struct NamedIndex {\n    const char *name;\n    unsigned short length;\n'
             '    unsigned short index;\n};\n\n')
    c.append('const NamedIndex keysByName[] = {\n')
    for n, i in file_names:
        c.append('    {"%s", %d, %d},\n' % (n, len(n), i))
    c.append('};\n\nconst NamedIndex tagsByName[] = {\n')
    for n in sorted(tags):
        c.append('    {"%s", %d, %d},\n' % (n, len(n), tags.index(n)))
    c.append('};\n\n')
    c.append('struct TagMask {\n    quint64 low, high;\n};\n\n')
    c.append('// The tags each key\'s built-in text takes (tagged keys only).\n')
    c.append('const TagMask tagMasks[lngkeys_cnt] = {\n')
    for name, _, kind, own in keys:
        lo = hi = 0
        for t in own:
            ti = tags.index(t)
            if ti < 64:
                lo |= 1 << ti
            else:
                hi |= 1 << (ti - 64)
        c.append('    {0x%xULL, 0x%xULL},\n' % (lo, hi))
    c.append('};\n\n')
    c.append('struct CountedTag {\n    unsigned short key, tag, first;\n};\n\n')
    c.append('const CountedTag countedTags[] = {\n')
    for key, tag, first in counted_table:
        c.append('    {%d, %d, %d},\n' % (key, tag, first))
    c.append('};\n\n')
    c.append('''template <size_t N>
int findByName(const NamedIndex (&table)[N], const QByteArray &name) {
    const char *bytes = name.constData();
    const size_t length = size_t(name.size());
    const auto less = [&](const NamedIndex &entry, int) {
        const int order = std::memcmp(entry.name, bytes, std::min<size_t>(entry.length, length));
        return order < 0 || (order == 0 && entry.length < length);
    };
    const NamedIndex *found = std::lower_bound(table, table + N, 0, less);
    if (found == table + N || found->length != length ||
        std::memcmp(found->name, bytes, length) != 0) {
        return -1;
    }
    return found->index;
}

} // namespace
} // namespace LangTable

LangKey LangLoader::keyIndex(const QByteArray &name) const {
    const int found = LangTable::findByName(LangTable::keysByName, name);
    return found < 0 ? lngkeys_cnt : LangKey(found);
}

ushort LangLoader::tagIndex(const QByteArray &name) const {
    const int found = LangTable::findByName(LangTable::tagsByName, name);
    return found < 0 ? lngtags_cnt : ushort(found);
}

bool LangLoader::tagReplaced(LangKey key, ushort tag) const {
    if (key < 0 || key >= lngkeys_cnt || tag >= lngtags_cnt) return false;
    const LangTable::TagMask &mask = LangTable::tagMasks[key];
    return tag < 64 ? ((mask.low >> tag) & 1) != 0 : ((mask.high >> (tag - 64)) & 1) != 0;
}

LangKey LangLoader::subkeyIndex(LangKey key, ushort tag, ushort index) const {
    if (index >= lngtags_max_counted_values) return lngkeys_cnt;
    for (const LangTable::CountedTag &counted : LangTable::countedTags) {
        if (counted.key == key && counted.tag == tag) return LangKey(counted.first + index);
    }
    return lngkeys_cnt;
}
''')
    write_if_changed(os.path.join(out_dir, 'lang_auto.cpp'), ''.join(c))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], 'rb') as src:
        data = src.read()
    try:
        tags, entries = read_source(data)
    except (SourceError, UnicodeDecodeError) as e:
        sys.exit('%s: %s' % (sys.argv[1], e))
    out_dir = os.path.join(sys.argv[2], 'lang')
    os.makedirs(out_dir, exist_ok=True)
    emit(out_dir, tags, entries)


if __name__ == '__main__':
    main()
