#pragma once

// Seeded garbling of wire texts (stanzas, JSON) for the loops that prove a reader never
// crashes on them. The same seed gives the same inputs, so a failure replays.

#include <QByteArray>
#include <QRandomGenerator>

namespace TestSupport {

// Markup and property-name characters every garbled text may gain; callers append what
// their format adds (JSON punctuation, JID characters). The embedded NUL is meant.
inline QByteArray markupAlphabet() {
    static const char chars[] = "<>/=\"'&;#x0 \0\xff\xc3\xa9propertynamevalue";
    return QByteArray(chars, int(sizeof chars - 1));
}

// `bytes` after 1..maxEdits random edits: truncation, a byte overwritten, a character of
// `alphabet` inserted, a short run removed, a run of the text copied elsewhere.
inline QByteArray mutate(QByteArray bytes, QRandomGenerator &random, int maxEdits,
                         const QByteArray &alphabet) {
    const int edits = 1 + int(random.bounded(maxEdits));
    for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
        const int at = int(random.bounded(bytes.size()));
        switch (random.bounded(5)) {
        case 0: bytes.truncate(at); break;
        case 1: bytes[at] = char(random.bounded(256)); break;
        case 2: bytes.insert(at, alphabet[int(random.bounded(alphabet.size()))]); break;
        case 3: bytes.remove(at, 1 + int(random.bounded(8))); break;
        default: bytes.insert(at, bytes.mid(int(random.bounded(bytes.size())), 12)); break;
        }
    }
    return bytes;
}

} // namespace TestSupport
