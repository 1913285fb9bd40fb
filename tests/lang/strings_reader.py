"""An independent reader of the built-in texts source, used as the tests' reference.

Reads a ".strings" file as the language-file syntax defines it (entries "key" = "value";
between whitespace and comments; \\n, \\", \\\\ and \\{ escapes; {tag} and counted
{tag:form|form|form} with '#') and lays the keys out the way the table numbers them:
file order, "__tagged" for a text with tags, three "__<tag>0..2" sub-keys after it per
counted tag, tag indexes by first appearance. Prints the result as JSON on stdout.
"""
import json
import re
import sys

ENTRY = re.compile(r'"([A-Za-z0-9_]*)"\s*=\s*"((?:[^"\\\n]|\\.)*)"\s*;', re.S)


def strip_comments(text):
    out, i = [], 0
    while i < len(text):
        if text.startswith('//', i):
            j = text.find('\n', i)
            i = len(text) if j < 0 else j
        elif text.startswith('/*', i):
            i = text.index('*/', i + 2) + 2
        elif text[i] == '"':
            m = re.compile(r'"(?:[^"\\\n]|\\.)*"').match(text, i)
            out.append(m.group(0))
            i = m.end()
        else:
            out.append(text[i])
            i += 1
    return ''.join(out)


def unescape(s, kept='"\\{'):
    return re.sub(r'\\(.)', lambda m: '\n' if m.group(1) == 'n' else
                  m.group(1) if m.group(1) in kept else m.group(0), s)


def main():
    text = open(sys.argv[1], encoding='utf-8').read()
    body = strip_comments(text)
    tags, keys = [], []
    rest = ENTRY.sub('', body)
    if rest.strip():
        sys.exit('unparsed: ' + rest.strip()[:80])
    for name, raw in ENTRY.findall(body):
        pieces = re.split(r'(\{[A-Za-z0-9_]+(?::[^}]*)?\})', raw)
        value, own, counted = '', [], []
        for piece in pieces:
            m = re.fullmatch(r'\{([A-Za-z0-9_]+)(?::([^}]*))?\}', piece)
            if not m:
                value += unescape(piece)
                continue
            tag = m.group(1)
            if tag not in tags:
                tags.append(tag)
            if tag in own:
                sys.exit('tag twice in ' + name)
            own.append(tag)
            marker = '\x10\x20' + chr(0x20 + tags.index(tag)) + '\x10'
            value += marker
            if m.group(2) is not None:
                forms = m.group(2).split('|')
                if len(forms) != 3:
                    sys.exit('counted tag without three forms in ' + name)
                counted.append((tag, [unescape(f, '"\\{#').replace('#', marker) for f in forms]))
        if not own:
            keys.append({'name': name, 'kind': 'plain', 'text': value, 'tags': [], 'counted': []})
            continue
        at = len(keys)
        keys.append({'name': name + '__tagged', 'kind': 'tagged', 'text': value,
                     'tags': [tags.index(t) for t in own], 'counted': []})
        for tag, forms in counted:
            keys[at]['counted'].append([tags.index(tag), len(keys)])
            for i, form in enumerate(forms):
                keys.append({'name': '%s__%s%d' % (name, tag, i), 'kind': 'sub', 'text': form,
                             'tags': [], 'counted': []})
    json.dump({'tags': tags, 'keys': keys}, sys.stdout)


main()
