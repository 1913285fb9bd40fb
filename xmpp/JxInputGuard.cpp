#include "JxInputGuard.h"

#include <QtGlobal>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Inside a start tag, for each byte: 0 where the tag's state may change (quotes, '=',
// '>', '/', NUL and everything beyond ASCII), 1 for a space, 2 for any other character.
struct GuardTagBytes {
    uchar of[256] = {};
    constexpr GuardTagBytes() {
        for (int c = 1; c < 0x80; ++c) of[c] = 2;
        for (const char c : {' ', '\t', '\n', '\r'}) of[uchar(c)] = 1;
        for (const char c : {'\'', '"', '=', '>', '/'}) of[uchar(c)] = 0;
    }
    constexpr uchar operator[](uchar c) const { return of[c]; }
};
constexpr GuardTagBytes kGuardTagByte{};

// The characters of a text that goes around the reader: Base64 and blanks.
struct AroundBytes {
    bool of[256] = {};
    constexpr AroundBytes() {
        for (int c = 'A'; c <= 'Z'; ++c) of[c] = true;
        for (int c = 'a'; c <= 'z'; ++c) of[c] = true;
        for (int c = '0'; c <= '9'; ++c) of[c] = true;
        for (const char c : {'+', '/', '=', ' ', '\t', '\n', '\r'}) of[uchar(c)] = true;
    }
    constexpr bool operator[](uchar c) const { return of[c]; }
};
constexpr AroundBytes kAroundByte{};

// The characters of a text that the tree takes without the reader (see InputGuard::
// treeTexts): printable ASCII and the tab and line feed, which the reader hands on as they
// are, but for '&' (a reference), '<' (the text ends) and ']' (which may begin "]]>", which
// the reader refuses).
struct TreeTextBytes {
    bool of[256] = {};
    constexpr TreeTextBytes() {
        for (int c = 0x20; c < 0x7F; ++c) of[c] = true;
        of[uchar('&')] = of[uchar('<')] = of[uchar(']')] = false;
        of[uchar('\t')] = of[uchar('\n')] = true;
    }
    constexpr bool operator[](uchar c) const { return of[c]; }
};
constexpr TreeTextBytes kTreeTextByte{};

// The end of the run of kTreeTextByte bytes from `from` (before `limit`): sixteen at a time
// where the processor allows (a tab or a line feed is looked at on its own).
int treeTextRunEnd(const uchar *bytes, int from, int limit) {
    int j = from;
    while (j < limit) {
#ifdef __SSE2__
        if (j + 16 <= limit) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + j));
            // Printable ASCII: above 0x1F and below 0x7F as signed bytes (those beyond
            // ASCII are negative).
            const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8(0x1F)),
                                                    _mm_cmplt_epi8(block, _mm_set1_epi8(0x7F)));
            const __m128i stops =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('&')),
                                          _mm_cmpeq_epi8(block, _mm_set1_epi8('<'))),
                             _mm_cmpeq_epi8(block, _mm_set1_epi8(']')));
            const int other = (~_mm_movemask_epi8(printable) & 0xFFFF) | _mm_movemask_epi8(stops);
            if (other == 0) {
                j += 16;
                continue;
            }
            j += __builtin_ctz(unsigned(other));
        }
#endif
        if (!kTreeTextByte[bytes[j]]) break;
        ++j;
    }
    return j;
}

// The end of the run of bytes from `from` (before `limit`) that are ASCII, not NUL and not
// `stop`: sixteen at a time where the processor allows.
int plainRunEnd(const uchar *bytes, int from, int limit, uchar stop) {
    int j = from;
#ifdef __SSE2__
    const __m128i stops = _mm_set1_epi8(char(stop));
    const __m128i zero = _mm_setzero_si128();
    for (; j + 16 <= limit; j += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + j));
        // The sign bit marks the bytes beyond ASCII.
        const int special = _mm_movemask_epi8(block) |
                            _mm_movemask_epi8(_mm_cmpeq_epi8(block, stops)) |
                            _mm_movemask_epi8(_mm_cmpeq_epi8(block, zero));
        if (special) return j + __builtin_ctz(unsigned(special));
    }
#endif
    while (j < limit && uchar(bytes[j] - 1) < 0x7F && bytes[j] != stop) ++j;
    return j;
}

} // namespace

// The steps of the pass over the bytes (admit), which runs them for nearly every byte. The
// compiler would keep the larger ones out of line (a member of a class that other files see
// is not one it knows to be called once), and the pass would pay a call for each byte.

Q_ALWAYS_INLINE int JxInputGuard::wholeTag(const uchar *bytes, int at, int size,
                                           const Bounds &bounds) {
    if (m_capturing || !m_aroundName.isEmpty() || at + 2 >= size) return -1;
    const qint64 maxBytes = m_answer ? bounds.answerBytes : bounds.bytes;
    int j = at + 1;
    if (bytes[j] == '/') {
        const int close = plainRunEnd(bytes, j + 1, size, '>');
        if (close >= size || bytes[close] != '>') return -1;
        if (m_unitBytes + (close - at + 1) > maxBytes) return -1;
        m_unitBytes += close - at + 1;
        m_state = Text;
        endTagEnds();
        return close;
    }
    // The byte after '<' opens a start tag whatever it is (but for "<?" and "<!"); only
    // a plain one is taken.
    if (m_depth < 2 || bytes[j] == '?' || bytes[j] == '!' || kGuardTagByte[bytes[j]] != 2)
        return -1;
    int attributes = 0;
    bool empty = false;
    uchar quote = m_quote;
    for (++j; j < size; ++j) {
        const uchar c = bytes[j];
        const uchar kind = kGuardTagByte[c];
        if (kind == 2) {
            empty = false;
        } else if (kind == 1) {
            continue;
        } else if (c == '\'' || c == '"') {
            const int closing = plainRunEnd(bytes, j + 1, size, c);
            if (closing >= size || bytes[closing] != c) return -1;
            quote = c;
            empty = false;
            j = closing;
        } else if (c == '=') {
            ++attributes;
            empty = false;
        } else if (c == '/') {
            empty = true;
        } else if (c == '>') {
            break;
        } else {
            return -1; // NUL or beyond ASCII: the byte-by-byte path says what it is
        }
    }
    if (j >= size || m_unitBytes + (j - at + 1) > maxBytes ||
        m_unitNodes + 1 + attributes > (m_answer ? bounds.answerNodes : bounds.nodes) ||
        attributes > kMaxAttributesPerTag)
        return -1;
    m_unitBytes += j - at + 1;
    m_unitNodes += 1 + attributes;
    m_tagAttributes = attributes;
    m_quote = quote;
    m_emptyTag = empty;
    m_naming = false;
    m_state = Text;
    ++m_startTags;
    if (!empty) {
        ++m_depth; // deeper than the stream: no unit starts or ends here
        m_textStart = true;
    }
    return j;
}

Q_ALWAYS_INLINE int JxInputGuard::treeTextEnd(const uchar *bytes, int at, int size,
                                              const Bounds &bounds) const {
    const qint64 room = bounds.bytes - m_unitBytes;
    const int limit = int(qMin<qint64>(size, at + qMax<qint64>(0, room)));
    const int j = treeTextRunEnd(bytes, at, limit);
    if (j >= size || bytes[j] != '<' || j - at < kMinTreeText) return at;
    // Not all blanks: nearly always the first byte says so.
    for (int k = at; k < j; ++k) {
        if (bytes[k] != ' ' && bytes[k] != '\t' && bytes[k] != '\n') return j;
    }
    return at;
}

Q_ALWAYS_INLINE void JxInputGuard::endTagEnds() {
    if (m_depth > 0) --m_depth;
    if (m_aroundDepth > 0 && m_depth < m_aroundDepth) m_aroundDepth = -2;
    if (m_depth <= 1) endUnit();
}

Q_ALWAYS_INLINE bool JxInputGuard::runStartsAt(uchar c) const {
    switch (m_state) {
    case Text: return c != '<' && uchar(c - 1) < 0x7F;
    case EndTag: return c != '>' && uchar(c - 1) < 0x7F;
    case Quoted: return c != m_quote && uchar(c - 1) < 0x7F;
    case StartTag: return kGuardTagByte[c] != 0;
    default: return false;
    }
}

Q_ALWAYS_INLINE bool JxInputGuard::acceptUtf8(uchar c) {
    if (m_utf8Need > 0) {
        if (c < m_utf8Low || c > m_utf8High) return false;
        --m_utf8Need;
        m_utf8Low = 0x80;
        m_utf8High = 0xBF;
        return true;
    }
    if (c < 0x80) return c != 0;
    m_utf8Low = 0x80;
    m_utf8High = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        m_utf8Need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        m_utf8Need = 2;
        if (c == 0xE0) m_utf8Low = 0xA0;  // overlong below U+0800
        if (c == 0xED) m_utf8High = 0x9F; // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        m_utf8Need = 3;
        if (c == 0xF0) m_utf8Low = 0x90;  // overlong below U+10000
        if (c == 0xF4) m_utf8High = 0x8F; // beyond U+10FFFF
    } else {
        return false; // a continuation byte without a start, C0, C1, F5 to FF
    }
    return true;
}

Q_ALWAYS_INLINE void JxInputGuard::endUnit() {
    m_unitBytes = 0;
    m_unitNodes = 0;
    m_answer = false;
    m_aroundName.clear();
    m_aroundDepth = -1;
    m_naming = false;
}

Q_ALWAYS_INLINE void JxInputGuard::namedStartTag() {
    m_naming = false;
    if (m_aroundName.isEmpty() || m_aroundDepth != -1) return;
    const int colon = m_name.indexOf(':');
    const QByteArray local = colon < 0 ? m_name : m_name.mid(colon + 1);
    if (local == m_aroundName) m_aroundDepth = m_depth;
}

Q_ALWAYS_INLINE void JxInputGuard::capture(uchar c) {
    if (m_capturing && m_tag.size() < kMaxCapturedTag) m_tag += char(c);
    else m_capturing = false;
}

Q_ALWAYS_INLINE void JxInputGuard::captureRun(const uchar *run, int length) {
    const int room = kMaxCapturedTag - m_tag.size();
    m_tag.append(reinterpret_cast<const char *>(run), qMin(length, room));
    if (length > room) m_capturing = false;
}

Q_ALWAYS_INLINE void JxInputGuard::follow(uchar c) {
    if (m_capturing && (m_state == StartTag || m_state == Quoted)) capture(c);
    switch (m_state) {
    case Text:
        if (c == '<') m_state = Open;
        break;
    case Open:
        if (c == '/') {
            m_state = EndTag;
        } else if (c == '?') {
            m_state = Instruction;
            m_run = 0;
        } else if (c == '!') {
            m_state = Bang;
            m_bang.clear();
        } else {
            m_state = StartTag;
            ++m_startTags;
            ++m_unitNodes;
            m_tagAttributes = 0;
            m_emptyTag = false;
            if (m_depth == 1 && isAnswer) {
                m_capturing = true;
                // The block of the tag before is kept for this one.
                m_tag.resize(0);
                m_tag += '<';
                m_tag += char(c);
            }
            m_naming = !m_aroundName.isEmpty() && m_aroundDepth == -1;
            if (m_naming) m_name = QByteArray(1, char(c));
        }
        break;
    case StartTag:
        if (m_naming && kGuardTagByte[c] != 2) m_naming = false;
        if (c == '\'' || c == '"') {
            m_quote = c;
            m_state = Quoted;
        } else if (c == '=') {
            ++m_unitNodes;
            ++m_tagAttributes;
            m_emptyTag = false;
        } else if (c == '>') {
            m_state = Text;
            bool answerStart = false;
            if (m_capturing) {
                m_capturing = false;
                if (m_depth == 1 && !m_emptyTag) {
                    m_answer = isAnswer(m_tag);
                    answerStart = m_answer;
                }
                if (answerStart && answerTextElement) m_aroundName = answerTextElement(m_tag);
                m_tag.resize(0);
            }
            // The stream header ends here, or an empty element directly inside the stream.
            if (m_emptyTag) {
                if (m_depth <= 1) endUnit();
            } else if (m_depth++ == 0) {
                endUnit();
            } else if (!answerStart && !m_aroundName.isEmpty()) {
                namedStartTag();
            }
            m_textStart = !m_emptyTag;
            m_naming = false;
        } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            m_emptyTag = c == '/';
        }
        break;
    case Quoted:
        if (c == m_quote) {
            m_state = StartTag;
            m_emptyTag = false;
        }
        break;
    case EndTag:
        if (c == '>') {
            m_state = Text;
            endTagEnds();
        }
        break;
    case Instruction: // up to "?>"
        if (c == '>' && m_run > 0) m_state = Text;
        else m_run = c == '?' ? 1 : 0;
        break;
    case Bang: {
        static const QByteArray comment = QByteArrayLiteral("--");
        static const QByteArray cdata = QByteArrayLiteral("[CDATA[");
        m_bang += char(c);
        m_run = 0;
        if (m_bang == comment) m_state = Comment;
        else if (m_bang == cdata) m_state = CData;
        else if (!comment.startsWith(m_bang) && !cdata.startsWith(m_bang))
            m_state = c == '>' ? Text : Other;
        break;
    }
    case Comment: // up to "-->"
        if (c == '>' && m_run >= 2) m_state = Text;
        else m_run = c == '-' ? m_run + 1 : 0;
        break;
    case CData: // up to "]]>"
        if (c == '>' && m_run >= 2) m_state = Text;
        else m_run = c == ']' ? m_run + 1 : 0;
        break;
    case Other: // a declaration, which the reader refuses anyway
        if (c == '>') m_state = Text;
        break;
    }
}

int JxInputGuard::admit(const QByteArray &data, const Bounds &bounds, QString &reason) {
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const int size = data.size();
    m_around.clear();
    m_treeTexts.clear();
    // The reader may have read the start tag at the end of the data before: a text
    // is taken only after a start tag in the same data.
    m_textStart = false;
    for (int i = 0; i < size; ++i) {
        if (m_textStart) {
            m_textStart = false;
            if (m_state == Text && m_utf8Need == 0 && !m_answer && m_depth >= 2) {
                const int end = treeTextEnd(bytes, i, size, bounds);
                if (end > i) {
                    m_treeTexts.append(TreeText{i, end, m_startTags});
                    m_unitBytes += end - i;
                    i = end; // the '<' after it, read as usual
                }
            }
        }
        if (m_utf8Need == 0 && m_state == Text && m_aroundDepth > 0 && m_depth == m_aroundDepth) {
            const qint64 room = bounds.answerBytes - m_unitBytes;
            const int limit = int(qMin<qint64>(size, i + qMax<qint64>(0, room)));
            int j = i;
            while (j < limit && kAroundByte[bytes[j]]) ++j;
            if (j > i) {
                if (!m_around.isEmpty() && m_around.last().second == i) m_around.last().second = j;
                else m_around.append({i, j});
                if (aroundText) aroundText(reinterpret_cast<const char *>(bytes + i), j - i);
            }
            // Anything but the end of the text: the reader takes the rest of it.
            if (j < limit && bytes[j] != '<') m_aroundDepth = -2;
            m_unitBytes += j - i;
            i = j;
            if (i >= size) break;
        }
        // A tag inside a stanza that stands whole in the data and within the bounds is
        // taken at once.
        if (m_utf8Need == 0 && m_state == Text && bytes[i] == '<') {
            const int end = wholeTag(bytes, i, size, bounds);
            if (end >= 0) {
                i = end;
                continue;
            }
        }
        // Most bytes are ASCII text, attribute values, names and spaces inside tags,
        // which change nothing but the count (and the start tag kept): they are
        // skipped in one run, up to the byte bound.
        // (A byte that ends the run at once, as between two tags, goes straight on.)
        if (m_utf8Need == 0 && runStartsAt(bytes[i])) {
            const qint64 room = (m_answer ? bounds.answerBytes : bounds.bytes) - m_unitBytes;
            const int limit = int(qMin<qint64>(size, i + qMax<qint64>(0, room)));
            int j = i;
            if (m_state == StartTag) {
                // Up to a quote, '=', '>' or '/'; any other character but a space
                // means the tag is not (yet) an empty one.
                bool other = false;
                while (j < limit && kGuardTagByte[bytes[j]]) {
                    other |= kGuardTagByte[bytes[j]] == 2;
                    ++j;
                }
                if (other) m_emptyTag = false;
                if (m_naming) {
                    int end = i;
                    while (end < j && kGuardTagByte[bytes[end]] == 2) ++end;
                    m_name.append(reinterpret_cast<const char *>(bytes + i), end - i);
                    if (end < j) m_naming = false;
                }
            } else {
                const uchar stop = m_state == Text     ? uchar('<')
                                   : m_state == EndTag ? uchar('>')
                                                       : m_quote;
                j = plainRunEnd(bytes, j, limit, stop);
            }
            if (m_capturing && m_state != Text) captureRun(bytes + i, j - i);
            m_unitBytes += j - i;
            i = j;
            if (i >= size) break;
        }
        const uchar c = bytes[i];
        if (!acceptUtf8(c)) {
            reason = QStringLiteral("bytes that are not UTF-8 text");
            return i;
        }
        const qint64 maxBytes = m_answer ? bounds.answerBytes : bounds.bytes;
        if (++m_unitBytes > maxBytes) {
            reason = QStringLiteral("an element is larger than %1 bytes").arg(maxBytes);
            return i;
        }
        follow(c);
        const int maxNodes = m_answer ? bounds.answerNodes : bounds.nodes;
        if (m_unitNodes > maxNodes) {
            reason = QStringLiteral("an element holds more than %1 elements and attributes")
                         .arg(maxNodes);
            return i;
        }
        if (m_tagAttributes > kMaxAttributesPerTag) {
            reason =
                QStringLiteral("an element has more than %1 attributes").arg(kMaxAttributesPerTag);
            return i;
        }
    }
    return size;
}

QHash<QByteArray, QByteArray> JxInputGuard::startTagAttributes(const QByteArray &tag,
                                                               QByteArray *name) {
    QHash<QByteArray, QByteArray> attributes;
    int i = 1;
    const auto space = [&tag](int at) {
        const char c = tag.at(at);
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    };
    while (i < tag.size() && !space(i) && tag.at(i) != '>' && tag.at(i) != '/') ++i;
    *name = tag.mid(1, i - 1);
    while (i < tag.size()) {
        while (i < tag.size() && (space(i) || tag.at(i) == '/')) ++i;
        const int nameStart = i;
        while (i < tag.size() && tag.at(i) != '=' && !space(i)) ++i;
        const QByteArray key = tag.mid(nameStart, i - nameStart);
        while (i < tag.size() && (space(i) || tag.at(i) == '=')) ++i;
        if (i >= tag.size() || (tag.at(i) != '\'' && tag.at(i) != '"')) break;
        const char quote = tag.at(i++);
        const int valueStart = i;
        while (i < tag.size() && tag.at(i) != quote) ++i;
        if (i >= tag.size()) break;
        attributes.insert(key, tag.mid(valueStart, i - valueStart));
        ++i;
    }
    return attributes;
}
