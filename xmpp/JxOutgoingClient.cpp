#include "JxOutgoingClient.h"

#include <QBuffer>
#include <QDnsLookup>
#include <QDomDocument>
#include <QDomElement>
#include <QElapsedTimer>
#include <QHash>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTextCodec>
#include <QTextStream>
#include <QTimer>
#include <QVector>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "JxBindIq.h"
#include "JxConfiguration.h"
#include "JxConstants.h"
#include "JxIq.h"
#include "JxMessage.h"
#include "JxNonSASLAuthIq.h"
#include "JxPingIq.h"
#include "JxPresence.h"
#include "JxSaslAuth.h"
#include "JxSaslChallenge.h"
#include "JxSaslClient.h"
#include "JxSaslFailure.h"
#include "JxSaslResponse.h"
#include "JxSessionIq.h"
#include "JxStreamFeatures.h"
#include "core/freedmemory.h"

const QByteArray JxOutgoingClient::streamRootElementEnd = QByteArrayLiteral("</stream:stream>");
const QByteArray JxOutgoingClient::startTlsRequest =
    QByteArrayLiteral("<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");

namespace {
const int kWatchdogMs = 10000;
// The longest the socket's data is read at once before the event loop has its turn.
const int kReadSliceMs = 8;
// The most bytes the XML reader is given at once. It decodes all it was given into a text
// buffer of its own, which keeps its largest size for the rest of the stream: a socket read
// of a mebibyte (a large answer) would keep 2 MB of it. The rest waits here, in order.
const int kReaderFeedBytes = 64 * 1024;
// Deeper nesting than any stanza needs; readers of the tree (trace, stanza classes) recurse.
const int kMaxDepth = 200;
// More attributes than any element carries. The XML reader compares every attribute of a
// start tag with every other one, so a tag's cost grows with the square of its attributes.
const int kMaxAttributesPerTag = 1000;
// The longest top-level start tag looked at for an answer to an own request.
const int kMaxCapturedTag = 4096;
// Own requests remembered for their answers; the oldest are forgotten beyond this.
const int kMaxPendingRequests = 4096;
// The largest stanza whose tree is kept a little into the next one (see
// JxOutgoingClientPrivate::previousDocument).
const qint64 kMaxKeptStanzaCharacters = 64 * 1024;
// A stanza at least this long (an answer to an own request: the account's friends, a
// history page) is let go as soon as it was handled, and the memory it took, freed by then
// but kept by the allocator, is given back to the system.
const qint64 kReleasedStanzaCharacters = 1024 * 1024;
// Smaller stanzas ask for the same once this much was read since the last request: the
// history pull and the rest of a sign-in leave freed memory behind as well (≈15 MB after
// the 10,000 friends). Requests come to one release a few seconds after the last, so a
// stream in full flow is not interrupted by them.
const qint64 kReleasedTrafficCharacters = 2 * 1024 * 1024;
const quint16 kDefaultRedirectPort = 5222;
// The room for a sent stanza's bytes kept from one to the next (see sendPacket).
const int kKeptSentBytes = 16 * 1024;
// What the socket reads ahead of the stream reader. Unbounded, a large answer arriving
// faster than it is read piles up at the TLS layer, whose buffer (OpenSSL's memory BIO)
// grows to the pile and never shrinks again: 12-44 MB after the account's friends.
const qint64 kSocketReadBufferBytes = 1024 * 1024;

using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;

X509Ptr toX509(const QSslCertificate &certificate) {
    const QByteArray der = certificate.toDer();
    const auto *bytes = reinterpret_cast<const unsigned char *>(der.constData());
    return X509Ptr(der.isEmpty() ? nullptr : d2i_X509(nullptr, &bytes, der.size()), &X509_free);
}

bool issuedBy(X509 *subject, X509 *issuer) {
    if (X509_check_issued(issuer, subject) != X509_V_OK) return false;
    EVP_PKEY *key = X509_get0_pubkey(issuer);
    return key && X509_verify(subject, key) == 1;
}

// The certificates of a presented chain that really lead up from its first one (the
// server's own, which the handshake verified against the trusted authorities and the
// domain), each signed by the next. A server may send further certificates that belong to
// no such path; a pinned certificate, being public, could be one of them.
QList<QSslCertificate> issuancePath(const QList<QSslCertificate> &chain) {
    QList<QSslCertificate> path;
    if (chain.isEmpty()) return path;
    std::vector<X509Ptr> parsed;
    for (const QSslCertificate &certificate : chain) parsed.push_back(toX509(certificate));
    std::vector<bool> used(chain.size(), false);
    int current = 0;
    used[0] = true;
    path << chain.first();
    while (parsed[current]) {
        int next = -1;
        for (int i = 0; i < chain.size() && next < 0; ++i) {
            if (!used[i] && parsed[i] && issuedBy(parsed[current].get(), parsed[i].get())) next = i;
        }
        if (next < 0) break;
        used[next] = true;
        path << chain.at(next);
        current = next;
    }
    return path;
}

QString localNameOf(const QDomElement &element) {
    return element.localName().isEmpty() ? element.tagName() : element.localName();
}

// The trace form of an element: its structure and attributes, with every text replaced by
// its length. Stanza texts carry message contents and, in the service's own IQs, key
// material in Base64, none of which belongs in a log. It is written while the element's
// tokens are read, not walked from its finished tree: tag names, namespaces where they
// change, attributes in their order, every text that is not blank as its length.
class TraceBuilder {
public:
    void clear() {
        m_size = 0;
        m_depth = 0;
        m_tagOpen = false;
    }
    void start(const QStringRef &qualifiedName, const QString &namespaceUri,
               const QXmlStreamAttributes &attributes) {
        const bool showNamespace = !namespaceUri.isEmpty() &&
                                   (m_depth == 0 || !same(namespaceUri, m_namespaces[m_depth - 1]));
        // Room for the whole tag at once, then written without a check per piece.
        qsizetype length = 2 + qualifiedName.size();
        if (showNamespace) length += 9 + namespaceUri.size();
        for (const QXmlStreamAttribute &attribute : attributes)
            length += 4 + attribute.qualifiedName().size() + attribute.value().size();
        QChar *to = room(length);
        if (m_tagOpen) *to++ = QLatin1Char('>');
        *to++ = QLatin1Char('<');
        to = put(to, qualifiedName.unicode(), qualifiedName.size());
        if (showNamespace) {
            to = put(to, " xmlns='");
            to = put(to, namespaceUri.unicode(), namespaceUri.size());
            *to++ = QLatin1Char('\'');
        }
        for (const QXmlStreamAttribute &attribute : attributes) {
            const QStringRef name = attribute.qualifiedName();
            const QStringRef value = attribute.value();
            *to++ = QLatin1Char(' ');
            to = put(to, name.unicode(), name.size());
            to = put(to, "='");
            to = put(to, value.unicode(), value.size());
            *to++ = QLatin1Char('\'');
        }
        m_size = int(to - m_buffer.data());
        if (m_depth == int(m_namespaces.size())) m_namespaces.push_back(namespaceUri);
        else if (m_namespaces[size_t(m_depth)].constData() != namespaceUri.constData())
            m_namespaces[size_t(m_depth)] = namespaceUri;
        ++m_depth;
        m_tagOpen = true;
    }
    void text(const QStringRef &text) {
        closeTag();
        // A text of spaces only is not shown (a text that is not blank says so at once).
        const auto blank =
            std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
        if (blank) return;
        appendCount(text.size());
    }
    // A text of that many characters read elsewhere.
    void text(qint64 length, bool blank) {
        closeTag();
        if (blank) return;
        appendCount(length);
    }
    void end(const QStringRef &qualifiedName) {
        if (m_tagOpen) {
            QChar *to = room(2);
            to = put(to, "/>");
            m_size = int(to - m_buffer.data());
            m_tagOpen = false;
        } else {
            QChar *to = room(3 + qualifiedName.size());
            to = put(to, "</");
            to = put(to, qualifiedName.unicode(), qualifiedName.size());
            *to++ = QLatin1Char('>');
            m_size = int(to - m_buffer.data());
        }
        if (m_depth > 0) --m_depth;
    }
    // The trace, in a string of its own size; the builder keeps its room for the next one.
    QString take() {
        QString out(m_buffer.data(), m_size);
        clear();
        // Room left by a very large element is not kept.
        if (m_buffer.size() > kKeptRoom) std::vector<QChar>().swap(m_buffer);
        return out;
    }
    // The same in a string the builder keeps and fills again for the next trace: while
    // nobody holds on to the one before (a file trace copies it at once), no block is made
    // for each line.
    const QString &line() {
        if (m_line.capacity() > int(kKeptRoom)) m_line = QString();
        m_line.resize(m_size); // a string still held elsewhere is left to its holder
        if (m_size > 0) std::memcpy(m_line.data(), m_buffer.data(), size_t(m_size) * sizeof(QChar));
        clear();
        if (m_buffer.size() > kKeptRoom) std::vector<QChar>().swap(m_buffer);
        return m_line;
    }

private:
    static constexpr size_t kKeptRoom = 64 * 1024;

    // Namespaces come from the name cache: the same one is most often the very same string.
    static bool same(const QString &a, const QString &b) {
        return a.size() == b.size() &&
               (a.constData() == b.constData() ||
                std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0);
    }

    // Where `length` more characters go (the size is advanced by the caller).
    QChar *room(qsizetype length) {
        const size_t need = size_t(m_size) + size_t(length);
        if (need > m_buffer.size()) m_buffer.resize(qMax<size_t>(need, 2 * m_buffer.size()));
        return m_buffer.data() + m_size;
    }
    static QChar *put(QChar *to, const QChar *from, qsizetype length) {
        if (length > 0) std::memcpy(to, from, size_t(length) * sizeof(QChar));
        return to + length;
    }
    template <size_t N>
    static QChar *put(QChar *to, const char (&ascii)[N]) {
        for (size_t i = 0; i + 1 < N; ++i) *to++ = QLatin1Char(ascii[i]);
        return to;
    }
    // "[N chars]", the number written by hand (the C library's formatting cost more than
    // the rest of the trace).
    void appendCount(qint64 count) {
        char digits[24];
        int at = sizeof digits;
        for (quint64 n = quint64(qMax<qint64>(0, count));;) {
            digits[--at] = char('0' + n % 10);
            n /= 10;
            if (n == 0) break;
        }
        const int length = int(sizeof digits) - at;
        QChar *to = room(8 + length);
        *to++ = QLatin1Char('[');
        for (int i = at; i < int(sizeof digits); ++i) *to++ = QLatin1Char(digits[i]);
        to = put(to, " chars]");
        m_size = int(to - m_buffer.data());
    }
    void closeTag() {
        if (!m_tagOpen) return;
        *room(1) = QLatin1Char('>');
        ++m_size;
        m_tagOpen = false;
    }

    // The trace so far is the first m_size characters; the namespaces of the open elements
    // are the first m_depth ones (those beyond are left from elements that ended).
    std::vector<QChar> m_buffer;
    int m_size = 0;
    std::vector<QString> m_namespaces;
    int m_depth = 0;
    bool m_tagOpen = false;
    QString m_line;
};

// The trace form of the XML a stream writer made, read straight from its bytes when it is
// of the plain kind the stanzas are (names without prefixes, the default namespace declared
// where it changes, ASCII text without references, attribute values quoted with the five
// named references at most); false, with nothing made, for anything else.
bool traceOfPlainWritten(const QByteArray &data, QString &out) {
    const char *p = data.constData();
    const char *const end = p + data.size();
    TraceBuilder trace;
    QVector<QString> namespaces;
    QXmlStreamAttributes attributes;
    const auto isName = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == '.';
    };
    const auto readName = [&](QString &name) {
        const char *from = p;
        while (p < end && isName(*p)) ++p;
        if (p == from) return false;
        name = QString::fromLatin1(from, int(p - from));
        return true;
    };
    // An attribute value between its quotes, its references read.
    const auto readValue = [&](QString &value) {
        if (p >= end || (*p != '"' && *p != '\'')) return false;
        const char quote = *p++;
        // Runs between references are copied whole; a value without any is read in place.
        const char *run = p;
        QByteArray bytes;
        bool referenced = false;
        while (p < end && *p != quote) {
            if (*p == '<') return false;
            if (*p != '&') {
                ++p;
                continue;
            }
            bytes.append(run, int(p - run));
            referenced = true;
            static const struct {
                const char *text;
                char c;
            } named[] = {
                {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
            bool known = false;
            for (const auto &reference : named) {
                const int length = int(std::strlen(reference.text));
                if (end - p >= length && std::memcmp(p, reference.text, size_t(length)) == 0) {
                    bytes += reference.c;
                    p += length;
                    known = true;
                    break;
                }
            }
            if (!known) return false;
            run = p;
        }
        if (p >= end) return false;
        if (referenced) {
            bytes.append(run, int(p - run));
            value = QString::fromUtf8(bytes);
        } else {
            value = QString::fromUtf8(run, int(p - run));
        }
        ++p;
        return true;
    };
    int depth = 0;
    while (p < end) {
        if (*p != '<') {
            // Text: ASCII without references only.
            const char *from = p;
            bool blank = true;
            while (p < end && *p != '<') {
                const uchar c = uchar(*p);
                if (c >= 0x80 || c == '&' || c == '>') return false;
                if (c != ' ' && c != '\t' && c != '\n' && c != '\r') blank = false;
                ++p;
            }
            if (depth == 0) return false;
            trace.text(qint64(p - from), blank);
            continue;
        }
        ++p;
        if (p < end && *p == '/') {
            ++p;
            QString name;
            if (!readName(name) || p >= end || *p != '>' || depth == 0) return false;
            ++p;
            trace.end(QStringRef(&name));
            namespaces.removeLast();
            if (--depth == 0) return p == end && (out = trace.take(), true);
            continue;
        }
        QString name;
        if (!readName(name)) return false; // a prefix, a declaration, a comment: not plain
        QString ns = namespaces.isEmpty() ? QString() : namespaces.last();
        attributes.clear();
        bool empty = false;
        for (;;) {
            while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
            if (p >= end) return false;
            if (*p == '>') {
                ++p;
                break;
            }
            if (*p == '/') {
                if (++p >= end || *p != '>') return false;
                ++p;
                empty = true;
                break;
            }
            QString attribute, value;
            if (!readName(attribute) || p >= end || *p != '=') return false;
            ++p;
            if (!readValue(value)) return false;
            if (attribute == QLatin1String("xmlns")) ns = value;
            else attributes.append(attribute, value);
        }
        trace.start(QStringRef(&name), ns, attributes);
        if (empty) {
            trace.end(QStringRef(&name));
            if (depth == 0) return p == end && (out = trace.take(), true);
            continue;
        }
        namespaces.append(ns);
        ++depth;
    }
    return false;
}

// The trace form of XML this client wrote itself (one element, well formed); empty when
// it cannot be read as one.
QString traceOfWritten(const QByteArray &data) {
    QString plain;
    if (traceOfPlainWritten(data, plain)) return plain;
    QXmlStreamReader reader(data);
    TraceBuilder trace;
    int depth = 0;
    bool done = false;
    while (!reader.atEnd() && !done) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            trace.start(reader.qualifiedName(), reader.namespaceUri().toString(),
                        reader.attributes());
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            trace.end(reader.qualifiedName());
            done = --depth == 0;
            break;
        case QXmlStreamReader::Characters:
            if (depth > 0) trace.text(reader.text());
            break;
        case QXmlStreamReader::Invalid: return QString();
        default: break;
        }
    }
    return done ? trace.take() : QString();
}

// What the trace shows of a received element, given its trace form; SASL and non-SASL
// authentication elements only by name.
QString receivedLogText(const QDomElement &element, QString traced) {
    const QString ns = element.namespaceURI();
    if (ns == QLatin1String(ns_sasl)) {
        QString text = QStringLiteral("<") + localNameOf(element) + QStringLiteral(" xmlns='") +
                       ns + QStringLiteral("'>");
        if (localNameOf(element) == QLatin1String("failure")) {
            const QDomElement condition = element.firstChildElement();
            if (!condition.isNull()) text += QStringLiteral(" condition ") + localNameOf(condition);
        } else {
            text += QStringLiteral(" (payload not logged)");
        }
        return text;
    }
    if (localNameOf(element) == QLatin1String("iq") && JxNonSASLAuthIq::isNonSASLAuthIq(element)) {
        return QStringLiteral("<iq id='%1' type='%2'> non-SASL authentication (content not logged)")
            .arg(element.attribute(QStringLiteral("id")),
                 element.attribute(QStringLiteral("type")));
    }
    return traced;
}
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
// The shortest text that the tree takes without the reader: shorter ones cost the reader
// less than they would cost to take out of the data.
const int kMinTreeText = 256;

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

// Looks at every received byte before the XML reader does, for what the reader cannot be
// trusted with. Bytes that are not UTF-8 make the reader wait for more data for ever
// instead of failing. And an element's tree costs many times its bytes (an empty child,
// four bytes, becomes a node of some hundred bytes; a start tag's attributes are all held
// and compared with each other before the reader returns the tag), so top-level elements
// are bounded by their number of elements and attributes as well as by their bytes.
// It follows the markup only as far as counting needs: tags, quoted attribute values,
// comments, CDATA sections, processing instructions and declarations. Where it misreads
// malformed input, the reader rejects that input on its own.
//
// The server's answers to this client's own requests (the account data, history pages,
// directory pages) may be far larger than anything else it sends: a top-level element whose
// start tag `isAnswer` accepts is held to the answer bounds instead.
class InputGuard {
public:
    struct Bounds {
        qint64 bytes = 1;
        int nodes = 1;
        qint64 answerBytes = 1;
        int answerNodes = 1;
    };
    // Told the start tag of each top-level element (at most kMaxCapturedTag bytes of it;
    // a longer one is never an answer).
    std::function<bool(const QByteArray &startTag)> isAnswer;
    // Told the start tag of each answer: the name of the element whose text goes around the
    // reader (see JxOutgoingClient::takeAnswerText), or nothing.
    std::function<QByteArray(const QByteArray &startTag)> answerTextElement;

    // The runs of the last data admitted that are such text, as [from, to) pairs in order:
    // Base64 and blanks directly inside that element. They are not the reader's: it sees the
    // element empty. Any other character there (markup, an entity, text beyond ASCII) ends
    // the runs, and the rest of the element's text goes to the reader as usual.
    const QVector<QPair<int, int>> &textAround() const { return m_around; }
    // Told each run of such text as it is found, before the reader reads anything after it.
    std::function<void(const char *text, int size)> aroundText;

    // Long texts that the reader is not given either, but that go into the tree as the
    // reader would have read them: the whole text of an element inside a stanza (not an
    // answer), directly after its start tag and up to the next '<' in the same data, of
    // kMinTreeText bytes or more that are all kTreeTextByte and not all blanks (a chat
    // message's Base64 body). Each comes with the number of start tags up to and with
    // the element's own since the stream began, for the reader to put it after that tag.
    // Read by the reader, a large share of a stream of chat messages would be decoded and
    // scanned character by character only to be copied out again.
    struct TreeText {
        int from = 0;
        int to = 0;
        quint64 startTag = 0;
    };
    const QVector<TreeText> &treeTexts() const { return m_treeTexts; }

    // How many of the bytes may go to the reader. When that is fewer than all of them, the
    // byte after the last one admitted can never belong to an acceptable stream, and
    // `reason` says why.
    int admit(const QByteArray &data, const Bounds &bounds, QString &reason) {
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
            if (m_utf8Need == 0 && m_state == Text && m_aroundDepth > 0 &&
                m_depth == m_aroundDepth) {
                const qint64 room = bounds.answerBytes - m_unitBytes;
                const int limit = int(qMin<qint64>(size, i + qMax<qint64>(0, room)));
                int j = i;
                while (j < limit && kAroundByte[bytes[j]]) ++j;
                if (j > i) {
                    if (!m_around.isEmpty() && m_around.last().second == i)
                        m_around.last().second = j;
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
                reason = QStringLiteral("an element has more than %1 attributes")
                             .arg(kMaxAttributesPerTag);
                return i;
            }
        }
        return size;
    }

private:
    enum State { Text, Open, StartTag, Quoted, EndTag, Instruction, Bang, Comment, CData, Other };

    // The tag that starts with the '<' at `at`, read as the byte-by-byte path reads it when
    // that changes nothing but the counts, the depth and the state: a start or end tag of
    // ASCII inside a top-level element (not its own start tag, which is kept), with no text
    // taken around the reader, ending in the data, and within every bound up to its '>'.
    // Returns the index of that '>' with the tag taken, or -1 with nothing changed.
    int wholeTag(const uchar *bytes, int at, int size, const Bounds &bounds) {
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

    // The end of the text for the tree that starts at `at` (see treeTexts), or `at` when
    // there is none there: the whole text must be in the data and within the byte bound.
    int treeTextEnd(const uchar *bytes, int at, int size, const Bounds &bounds) const {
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

    // An end tag's '>': one element fewer open.
    void endTagEnds() {
        if (m_depth > 0) --m_depth;
        if (m_aroundDepth > 0 && m_depth < m_aroundDepth) m_aroundDepth = -2;
        if (m_depth <= 1) endUnit();
    }

    // Whether a run of bytes that only change the count starts at `c` in this state.
    bool runStartsAt(uchar c) const {
        switch (m_state) {
        case Text: return c != '<' && uchar(c - 1) < 0x7F;
        case EndTag: return c != '>' && uchar(c - 1) < 0x7F;
        case Quoted: return c != m_quote && uchar(c - 1) < 0x7F;
        case StartTag: return kGuardTagByte[c] != 0;
        default: return false;
        }
    }

    // UTF-8 as the Unicode standard defines it (no overlong forms, no surrogates, nothing
    // beyond U+10FFFF), without the NUL character, which XML never allows: a stream in
    // UTF-16 or UTF-32, which the reader would otherwise detect and decode, is refused.
    bool acceptUtf8(uchar c) {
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

    // One top-level element (or the stream header) is complete: counting starts again.
    void endUnit() {
        m_unitBytes = 0;
        m_unitNodes = 0;
        m_answer = false;
        m_aroundName.clear();
        m_aroundDepth = -1;
        m_naming = false;
    }

    // At the end of a start tag inside an answer whose text goes around the reader: the
    // element of that name takes it (only the first one).
    void namedStartTag() {
        m_naming = false;
        if (m_aroundName.isEmpty() || m_aroundDepth != -1) return;
        const int colon = m_name.indexOf(':');
        const QByteArray local = colon < 0 ? m_name : m_name.mid(colon + 1);
        if (local == m_aroundName) m_aroundDepth = m_depth;
    }

    // The start tag of a top-level element is kept until it ends, for `isAnswer`.
    void capture(uchar c) {
        if (m_capturing && m_tag.size() < kMaxCapturedTag) m_tag += char(c);
        else m_capturing = false;
    }
    // The same for a run of bytes, at once.
    void captureRun(const uchar *run, int length) {
        const int room = kMaxCapturedTag - m_tag.size();
        m_tag.append(reinterpret_cast<const char *>(run), qMin(length, room));
        if (length > room) m_capturing = false;
    }

    void follow(uchar c) {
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

    int m_utf8Need = 0;
    uchar m_utf8Low = 0x80;
    uchar m_utf8High = 0xBF;
    State m_state = Text;
    uchar m_quote = 0;
    bool m_emptyTag = false;
    int m_run = 0;
    QByteArray m_bang;
    int m_depth = 0;
    qint64 m_unitBytes = 0;
    int m_unitNodes = 0;
    int m_tagAttributes = 0;
    bool m_capturing = false;
    bool m_answer = false; // the element being read is an answer to an own request
    QByteArray m_tag;
    // The text that goes around the reader: the element's name in this answer, its depth
    // while open (-1 before it, -2 after it or after a character the runs do not take),
    // the name of the start tag being read, and the runs of the last data admitted.
    QByteArray m_aroundName;
    int m_aroundDepth = -1;
    bool m_naming = false;
    QByteArray m_name;
    QVector<QPair<int, int>> m_around;
    // Start tags begun since the stream began; the byte after a start tag's '>' comes next.
    quint64 m_startTags = 0;
    bool m_textStart = false;
    QVector<TreeText> m_treeTexts;
};

// Element and attribute names and namespaces repeat from stanza to stanza: every node that
// carries one shares one copy of it, instead of a string made for each node. A name has two
// slots; a new one takes the slot used longer ago and only costs a new copy, so two names
// of every stanza that share a slot do not push each other out again and again.
class NameCache {
public:
    // A copy that shares the slot's text (two names that share a slot may be asked for in
    // one call, so no reference into the slots is handed out).
    QString intern(const QStringRef &text) {
        // Empty and long texts are copied as they are (an empty reference may stand for a
        // null or an empty string, which the tree tells apart).
        if (text.isEmpty() || text.size() > kLongest) return text.toString();
        const uint spread = spreadOf(text);
        const uint set = spread & (kSets - 1);
        QString *const pair = m_slots + 2 * set;
        uint *const tags = m_tags + 2 * set;
        // The whole spread is kept beside the slot: most slots that do not hold the text
        // are told apart without reading theirs.
        for (int way = 0; way < 2; ++way) {
            if (tags[way] == spread && holds(pair[way], text)) {
                m_recent[set] = uchar(way);
                return pair[way];
            }
        }
        // A copy of its own: a reference that covers the reader's whole buffer would
        // otherwise share that buffer, and with it all the room it has.
        const uchar way = uchar(1 - m_recent[set]);
        m_recent[set] = way;
        tags[way] = spread;
        pair[way] = QString(text.unicode(), text.size());
        return pair[way];
    }

    // The same, for a text that is often the one asked for before at this place (the
    // namespace of the element before): that one is compared first.
    QString intern(const QStringRef &text, QString &before) {
        if (!text.isEmpty() && holds(before, text)) return before;
        before = intern(text);
        return before;
    }

    static constexpr int kLongest = 64;

private:
    // Addresses and ids differ anywhere (u1001@… and u1002@…): every character counts,
    // read four at a time (the last four overlapping the ones before).
    static uint spreadOf(const QStringRef &text) {
        const auto *bytes = reinterpret_cast<const uchar *>(text.unicode());
        const size_t size = size_t(text.size()) * sizeof(QChar);
        const auto word = [bytes](size_t at) {
            quint64 value;
            std::memcpy(&value, bytes + at, sizeof(value));
            return value;
        };
        quint64 spread = size * 0x9E3779B97F4A7C15ull;
        if (size >= 8) {
            for (size_t at = 0; at + 8 < size; at += 8)
                spread = (spread ^ word(at)) * 0xff51afd7ed558ccdull;
            spread = (spread ^ word(size - 8)) * 0xff51afd7ed558ccdull;
        } else {
            for (const QChar c : text) spread = (spread ^ c.unicode()) * 0xff51afd7ed558ccdull;
        }
        // A product's top bits depend on all of its factor's bits, its low ones do not.
        return uint(spread >> 32) ^ uint(spread >> 56);
    }

    static bool holds(const QString &slot, const QStringRef &text) {
        return slot.size() == text.size() && std::memcmp(slot.constData(), text.unicode(),
                                                         size_t(text.size()) * sizeof(QChar)) == 0;
    }

    static constexpr int kSets = 256; // a power of two
    QString m_slots[2 * kSets];
    uint m_tags[2 * kSets] = {};
    uchar m_recent[kSets] = {}; // the way of each set used last
};

// Nodes of the stanza trees made as copies of prototypes kept for the stream. A text node
// or an attribute made afresh allocates its node name ("#text") each time, and an element
// splits and checks its name twice; a copy shares the prototype's strings and skips the
// checks, and each copy is the node that creating it would give. Elements and attributes
// are copied only when their names (and values) are the very strings the name cache
// handed out before, seen twice in a row in their slot: values seen once (ids) cost no
// prototype, and two names that share a slot cost no more than making their nodes.
class NodePrototypes {
    // The slot of two strings, by where their texts are.
    static uint slotOf(const QString &a, const QString &b, uint slotCount) {
        quint64 key = quint64(quintptr(a.constData()) >> 3) * 0x9E3779B97F4A7C15ull ^
                      quint64(quintptr(b.constData()) >> 3);
        key *= 0xff51afd7ed558ccdull;
        return (uint(key >> 32) ^ uint(key >> 56)) & (slotCount - 1);
    }

public:
    // An element, as `createElementNS(namespaceUri, name)` makes it, to be put into a tree
    // at once: until then it belongs to no stanza's document.
    QDomElement element(const QString &namespaceUri, const QString &name) {
        if (name.isEmpty() || namespaceUri.isEmpty() || name.size() > NameCache::kLongest ||
            namespaceUri.size() > NameCache::kLongest)
            return m_document.createElementNS(namespaceUri, name);
        ElementSlot &slot = m_elements[slotOf(name, namespaceUri, kElementSlots)];
        if (slot.name.constData() != name.constData() ||
            slot.namespaceUri.constData() != namespaceUri.constData()) {
            slot = ElementSlot();
            slot.name = name;
            slot.namespaceUri = namespaceUri;
            return m_document.createElementNS(namespaceUri, name);
        }
        if (slot.prototype.isNull())
            slot.prototype = m_document.createElementNS(namespaceUri, name);
        return slot.prototype.cloneNode(false).toElement();
    }

    QDomText text(const QString &data) {
        if (m_text.isNull()) m_text = m_document.createTextNode(QString());
        QDomText text = m_text.cloneNode(false).toText();
        text.setData(data);
        return text;
    }

    // Sets an attribute without a namespace, as `element.setAttribute(name, value)` does.
    void setAttribute(QDomElement &element, const QString &name, const QString &value) {
        if (name.isEmpty() || value.isEmpty() || name.size() > NameCache::kLongest ||
            value.size() > NameCache::kLongest) {
            element.setAttribute(name, value);
            return;
        }
        Slot &slot = m_slots[slotOf(name, value, kSlots)];
        // The slot keeps its strings, so no other string can take their places in memory
        // while it holds them: the same places are the same texts.
        if (slot.name.constData() != name.constData() ||
            slot.value.constData() != value.constData()) {
            slot = Slot();
            slot.name = name;
            slot.value = value;
            element.setAttribute(name, value);
            return;
        }
        if (slot.prototype.isNull()) {
            // Made by the same call as every other attribute, on an element of its own.
            slot.holder = m_document.createElement(QStringLiteral("p"));
            slot.holder.setAttribute(name, value);
            slot.prototype = slot.holder.attributeNode(name);
        }
        element.setAttributeNode(slot.prototype.cloneNode(true).toAttr());
    }

private:
    struct Slot {
        QString name;
        QString value;
        QDomElement holder;
        QDomAttr prototype;
    };
    struct ElementSlot {
        QString namespaceUri;
        QString name;
        QDomElement prototype;
    };
    static constexpr int kSlots = 256;        // a power of two
    static constexpr int kElementSlots = 128; // a power of two
    QDomDocument m_document;
    QDomText m_text;
    Slot m_slots[kSlots];
    ElementSlot m_elements[kElementSlots];
};

// The attributes of a captured start tag, as written (entities are not decoded: an
// attribute that holds one matches nothing it is compared with).
QHash<QByteArray, QByteArray> startTagAttributes(const QByteArray &tag, QByteArray *name) {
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
} // namespace

class JxOutgoingClientPrivate {
public:
    JxConfiguration configuration;
    JxStanza::Error::Condition streamError = JxStanza::Error::UndefinedCondition;
    QDnsLookup dns;
    QString streamId;
    QString streamFrom;
    QString streamVersion;
    QString redirectHost;
    quint16 redirectPort = 0;
    QString bindId;
    QString sessionId;
    bool sessionAvailable = false;
    bool sessionStarted = false;
    bool authenticated = false;
    QString nonSaslId;
    JxSaslClient *sasl = nullptr;
    QTimer *keepAliveTimer = nullptr;
    QTimer *pingTimeoutTimer = nullptr;
    QTimer *watchdog = nullptr;
    QSslSocket *socket = nullptr;

    // Incremental reader of the server's stream.
    InputGuard guard;
    QXmlStreamReader reader;
    // What the reader is still to be given (from unreadAt on), and whether it read all it
    // was given and waits for more.
    QByteArray unread;
    int unreadAt = 0;
    bool readerHungry = true;
    int depth = 0;         // 0 before the stream header, 1 inside the stream, 2+ inside an element
    QDomDocument document; // document of the element being read
    // The document of the stanza before, when that was a small one: it is let go only
    // once this stanza's first long text was copied, or this stanza ends. Let go before
    // that copy, its many small blocks are still waiting in the allocator's quick lists
    // when the large request comes, which merges them all, and every node after it is
    // then cut out of merged memory (a tenth slower for a stream of chat messages).
    QDomDocument previousDocument;
    qint64 stanzaStart = 0;            // the reader's character offset where the stanza began
    qint64 charactersSinceRelease = 0; // read in stanzas since freed memory was last released
    bool keepDocument = false;         // the stanza before was a small one
    std::vector<QDomElement> open;     // the open elements of it, outermost first
    NameCache names;
    NodePrototypes prototypes;
    // The texts the guard took for the tree (see InputGuard::treeTexts), oldest first, each
    // with the start tag it follows; the start tags read since the stream began; the
    // characters of the stanza being read that came that way.
    struct TreeText {
        quint64 startTag = 0;
        QString text;
    };
    std::deque<TreeText> treeTexts;
    quint64 startTags = 0;
    qint64 treeTextCharacters = 0;
    // The trace of the top-level element being read, written as its tokens come, when
    // anyone takes the trace of received elements.
    TraceBuilder trace;
    bool tracing = false;
    // The answers whose text goes elsewhere (takeAnswerText): those asked for, oldest first;
    // those whose answer the guard has begun, in the order the reader meets them; the one
    // whose text the guard takes around the reader; and the one of the element the reader
    // is in, with the depth of its element while the reader is inside it.
    struct AnswerText {
        QString id;
        QString elementName;
        JxOutgoingClient::AnswerTextSink sink;
        qint64 around = 0;       // characters taken around the reader
        bool aroundText = false; // any of them not blank
    };
    QList<std::shared_ptr<AnswerText>> answerTexts;
    QList<std::shared_ptr<AnswerText>> answersBegun;
    std::shared_ptr<AnswerText> guardAnswer;
    std::shared_ptr<AnswerText> answerSink;
    int answerDepth = -1;
    // Reading the socket's data, which is read in slices (readTokens); the rest of the data
    // is to be read once the event loop comes round; the reason the guard refused what
    // follows the data admitted, to end the stream with once the reader gets there.
    bool fromSocket = false;
    bool readingLater = false;
    // The reading time of this event-loop turn: the TLS socket tells of its data a few KB at
    // a time, all of them in one turn, so a slice counts every read of the turn; it ends
    // when the event loop comes round.
    QElapsedTimer readTurn;
    bool readTurnRunning = false;
    QString refusal;
    // Since the last data came: a stanza was handed on; whitespace between stanzas was seen.
    bool deliveredSinceData = false;
    bool keepAliveSeen = false;
    QString lastNamespace;  // of the last element read, from the name cache
    quint64 generation = 0; // changes whenever the reader is reset
    // The stream was malformed or the server closed it: ignore data until the next stream start.
    bool ignoreInput = false;
    // This side sent its closing tag (a logout, a redirect): the server's closing tag is
    // then the expected answer, not a loss.
    bool closing = false;
    // Counts the connection attempts, so that work left for one never touches the next.
    quint64 attempt = 0;
    // The connection was lost while the socket was still open or closing: it is ended
    // (aborted) as soon as possible, at the latest by the next connection attempt.
    bool lostOpen = false;
    // The loss of this connection was reported. One loss reaches this side in several ways
    // at once (the server's closing tag, its TLS close and the socket's end in one read): it
    // is one socket error, so the client's back-off counts it once.
    bool lossReported = false;
    // The reader refused what the server sent on this attempt's stream.
    bool refused = false;
    // The own requests (get and set) sent on this stream to the server or its services, by
    // id with the address they went to, until their answer starts.
    QHash<QString, QString> pendingRequests;
    QList<QString> pendingOrder;
    // The writer of the stanzas sent, and the bytes it writes into (see sendPacket).
    QBuffer written;
    std::unique_ptr<QXmlStreamWriter> writer;
};

JxOutgoingClient::JxOutgoingClient(QObject *parent)
    : JxLoggable(parent), d(new JxOutgoingClientPrivate) {
    d->socket = new QSslSocket(this);
    d->socket->setReadBufferSize(kSocketReadBufferBytes);
    d->keepAliveTimer = new QTimer(this);
    d->pingTimeoutTimer = new QTimer(this);
    d->pingTimeoutTimer->setSingleShot(true);
    d->watchdog = new QTimer(this);
    d->watchdog->setSingleShot(true);
    d->watchdog->setInterval(kWatchdogMs);
    // Named so that tests can find them.
    d->keepAliveTimer->setObjectName(QStringLiteral("jx_keepalive_timer"));
    d->pingTimeoutTimer->setObjectName(QStringLiteral("jx_ping_timeout_timer"));
    d->watchdog->setObjectName(QStringLiteral("jx_connect_watchdog"));

    bool ok = true;
    ok &= bool(
        connect(d->socket, &QSslSocket::connected, this, &JxOutgoingClient::_q_socketConnected));
    ok &= bool(connect(d->socket, &QSslSocket::disconnected, this,
                       &JxOutgoingClient::_q_socketDisconnected));
    ok &= bool(
        connect(d->socket, &QSslSocket::readyRead, this, &JxOutgoingClient::_q_socketReadyRead));
    ok &= bool(
        connect(d->socket, &QSslSocket::errorOccurred, this, &JxOutgoingClient::_q_socketError));
    ok &= bool(
        connect(d->socket, &QSslSocket::encrypted, this, &JxOutgoingClient::_q_socketEncrypted));
    ok &= bool(connect(d->socket, &QSslSocket::peerVerifyError, this,
                       &JxOutgoingClient::_q_socketPeerVerifyErrors));
    ok &= bool(connect(d->socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors),
                       this, &JxOutgoingClient::_q_socketSslErrors));
    ok &= bool(
        connect(&d->dns, &QDnsLookup::finished, this, &JxOutgoingClient::_q_dnsLookupFinished));
    ok &= bool(connect(d->keepAliveTimer, &QTimer::timeout, this, &JxOutgoingClient::pingSend));
    ok &=
        bool(connect(d->pingTimeoutTimer, &QTimer::timeout, this, &JxOutgoingClient::pingTimeout));
    ok &= bool(connect(this, &JxOutgoingClient::connected, this, &JxOutgoingClient::pingStart));
    ok &= bool(connect(this, &JxOutgoingClient::disconnected, this, &JxOutgoingClient::pingStop));
    ok &= bool(connect(d->watchdog, &QTimer::timeout, this, &JxOutgoingClient::_connectionTimeout));
    ok &= bool(
        connect(this, &JxOutgoingClient::connected, this, &JxOutgoingClient::_connectionTimerStop));
    ok &= bool(connect(this, &JxOutgoingClient::disconnected, this,
                       &JxOutgoingClient::_connectionTimerStop));
    Q_ASSERT(ok);
    Q_UNUSED(ok);
}

JxOutgoingClient::~JxOutgoingClient() {
    // The socket is a child object; keep its last signals from reaching a half-destroyed stream.
    d->socket->disconnect(this);
    delete d;
}

JxConfiguration &JxOutgoingClient::configuration() { return d->configuration; }

bool JxOutgoingClient::isAuthenticated() const { return d->authenticated; }

bool JxOutgoingClient::isConnected() const { return isSocketConnected() && d->sessionStarted; }

bool JxOutgoingClient::isConnecting() const {
    return isSocketConnecting() || (isSocketConnected() && !d->sessionStarted);
}

JxStanza::Error::Condition JxOutgoingClient::xmppStreamError() const { return d->streamError; }

bool JxOutgoingClient::isSocketConnected() const {
    return d->socket->state() == QAbstractSocket::ConnectedState;
}

bool JxOutgoingClient::isSocketConnecting() const {
    return d->socket->state() == QAbstractSocket::HostLookupState ||
           d->socket->state() == QAbstractSocket::ConnectingState;
}

QByteArray JxOutgoingClient::streamHeader(const QString &domain) {
    // The domain comes from the server discovery; escaped, it cannot add to the header.
    QString to = domain.toHtmlEscaped();
    to.replace(QLatin1Char('\''), QStringLiteral("&apos;"));
    return QByteArrayLiteral("<?xml version='1.0'?><stream:stream to='") + to.toUtf8() +
           QByteArrayLiteral("' xmlns='jabber:client' xmlns:stream='") + QByteArray(ns_stream) +
           QByteArrayLiteral("' version='1.0'>");
}

// ---- connecting ------------------------------------------------------------------------

void JxOutgoingClient::reportLoss() {
    if (d->lossReported) return;
    d->lossReported = true;
    emit error(JxClient::SocketError, QDomElement());
}

void JxOutgoingClient::connectToHost() {
    d->lossReported = false;
    d->refused = false;
    const JxConfiguration &config = d->configuration;
    if (config.useSASLAuthentication()) {
        // Values that would rewrite the mechanism's directive list are refused before any
        // byte goes out.
        const QString refused = JxSaslClient::parameterError(config.saslAuthMechanism(),
                                                             config.user(), config.ZIRASessionID());
        if (!refused.isEmpty()) {
            warning(QStringLiteral("Login refused before connecting: ") + refused);
            emit saslLoginFailed(refused.toUtf8());
            return;
        }
    }
    if (!config.host().isEmpty() && config.port() != 0) {
        _connectToHost(config.host(), quint16(config.port()));
        return;
    }
    debug(QStringLiteral("Looking up server for domain %1").arg(config.domain()));
    d->dns.setName(QStringLiteral("_xmpp-client._tcp.") + config.domain());
    d->dns.setType(QDnsLookup::SRV);
    d->dns.setNameserver(config.dnsNameserver());
    d->dns.lookup();
    _connectionTimerRestart();
}

void JxOutgoingClient::_q_dnsLookupFinished() {
    // Cancelled by a disconnect or the watchdog: the attempt is over.
    if (d->dns.error() == QDnsLookup::OperationCancelledError) return;
    if (d->dns.error() == QDnsLookup::NoError && !d->dns.serviceRecords().isEmpty()) {
        const QDnsServiceRecord record = d->dns.serviceRecords().first();
        _connectToHost(record.target(), record.port());
        return;
    }
    warning(
        QStringLiteral("Lookup for domain %1 failed: %2").arg(d->dns.name(), d->dns.errorString()));
    _connectToHost(d->configuration.domain(), quint16(d->configuration.port()));
}

void JxOutgoingClient::_connectToHost(const QString &host, quint16 port) {
    info(QStringLiteral("Connecting to XMPP server %1:%2").arg(host).arg(port));
    if (d->socket->state() != QAbstractSocket::UnconnectedState) {
        if (!d->lostOpen) {
            warning(
                QStringLiteral("Attempting to Connecting while socket is in progress. drop this"));
            return;
        }
        // What is left of a lost connection never holds up the next one.
        d->lostOpen = false;
        d->socket->abort();
    }
    d->closing = false;
    d->lossReported = false;
    ++d->attempt;
    const JxConfiguration &config = d->configuration;
    if (!config.caCertificates().isEmpty()) {
        QSslConfiguration ssl = d->socket->sslConfiguration();
        ssl.setCaCertificates(config.caCertificates());
        d->socket->setSslConfiguration(ssl);
    }
    d->socket->setProxy(config.networkProxy());
    // The certificate must name the XMPP domain, whatever host the connection goes to.
    d->socket->setPeerVerifyName(config.domain());
    _connectionTimerRestart();
    if (config.streamSecurityMode() != JxConfiguration::SslOnConnect) {
        d->socket->connectToHost(host, port);
    } else if (QSslSocket::supportsSsl()) {
        d->socket->connectToHostEncrypted(host, port, config.domain());
    } else {
        warning(QStringLiteral(
            "Not connecting as legacy SSL was requested, but SSL support is not available"));
    }
}

void JxOutgoingClient::_q_socketConnected() {
    info(QStringLiteral("Socket connected to %1 %2")
             .arg(d->socket->peerAddress().toString())
             .arg(d->socket->peerPort()));
    // With TLS from the first byte the stream starts once the certificate was checked.
    if (d->configuration.streamSecurityMode() != JxConfiguration::SslOnConnect) handleStart();
    _connectionTimerRestart();
}

void JxOutgoingClient::_q_socketEncrypted() {
    debug(QStringLiteral("Socket encrypted"));
    if (_socketSslCertVerification()) {
        handleStart();
        _connectionTimerRestart();
    }
}

bool JxOutgoingClient::_socketSslCertVerification() {
    if (d->configuration.ignoreSslErrors()) return true;
    info(QStringLiteral("ssl peer cert verify"));
    const QList<QSslCertificate> pinned = d->configuration.pinnedCertificates();
    if (pinned.isEmpty()) return true;
    const QList<QSslCertificate> chain = issuancePath(d->socket->peerCertificateChain());
    for (const QSslCertificate &certificate : chain) {
        if (pinned.contains(certificate)) {
            info(QStringLiteral("ssl peer cert match"));
            return true;
        }
    }
    emit sslErrors(QList<QSslError>() << QSslError(QSslError::CertificateUntrusted));
    d->socket->abort();
    return false;
}

void JxOutgoingClient::_q_socketSslErrors(const QList<QSslError> &errors) {
    warning(QStringLiteral("SSL errors"));
    for (const QSslError &error : errors) warning(error.errorString());
    emit sslErrors(errors);
    if (d->configuration.ignoreSslErrors()) d->socket->ignoreSslErrors();
}

void JxOutgoingClient::_q_socketPeerVerifyErrors(const QSslError &error) {
    warning(QStringLiteral("SSL errors"));
    warning(error.errorString());
    emit sslErrors(QList<QSslError>() << error);
    if (d->configuration.ignoreSslErrors()) d->socket->ignoreSslErrors();
}

void JxOutgoingClient::_q_socketError(QAbstractSocket::SocketError code) {
    warning(QStringLiteral("Socket error: %1 %2").arg(int(code)).arg(d->socket->errorString()));
    if (code == QAbstractSocket::OperationError) return;
    _connectionTimerStop();
    // The client reconnects on this error and needs the socket free for it. A TLS close
    // leaves the connection open, and a socket closing gracefully waits for the server's
    // part of the TLS shutdown, which may never come: such a socket is ended as soon as the
    // socket has returned from the signal that reported the error, or by the reconnection
    // if that comes first.
    if (d->socket->state() != QAbstractSocket::UnconnectedState) {
        d->lostOpen = true;
        const quint64 attempt = d->attempt;
        QMetaObject::invokeMethod(
            this,
            [this, attempt] {
                // Not when a new connection was started meanwhile.
                if (!d->lostOpen || attempt != d->attempt) return;
                d->lostOpen = false;
                if (d->socket->state() != QAbstractSocket::UnconnectedState) d->socket->abort();
            },
            Qt::QueuedConnection);
    }
    // A connection this side is closing (a logout, a redirect) is not lost: nothing is
    // reported, and nothing reconnects.
    if (!d->closing) reportLoss();
}

void JxOutgoingClient::serverEndedStream() {
    logReceived(QString::fromUtf8(streamRootElementEnd));
    d->depth = 0;
    d->ignoreInput = true;
    _connectionTimerStop();
    if (d->closing) {
        // The answer to this side's own closing tag: the connection is over.
        d->socket->abort();
        return;
    }
    // The server ended the stream: its closing tag is answered and the connection ended
    // at once, without waiting for the server to end it (a server may wait for the TLS
    // shutdown, or never end it), so that the reconnection this loss schedules finds the
    // socket free.
    info(QStringLiteral("The server closed the stream"));
    if (isSocketConnected()) {
        _sendData(streamRootElementEnd, QString::fromUtf8(streamRootElementEnd));
        d->socket->flush();
    }
    d->socket->abort();
    reportLoss();
}

void JxOutgoingClient::_q_socketDisconnected() {
    debug(QStringLiteral("Socket disconnected"));
    d->authenticated = false;
    d->lostOpen = false;
    // Pings belong to one connection; a redirect must not ping the next one early.
    d->keepAliveTimer->stop();
    d->pingTimeoutTimer->stop();
    if (!d->redirectHost.isEmpty() && d->redirectPort != 0) {
        const QString host = d->redirectHost;
        const quint16 port = d->redirectPort;
        d->redirectHost.clear();
        d->redirectPort = 0;
        _connectToHost(host, port);
    } else {
        d->redirectHost.clear();
        d->redirectPort = 0;
        emit disconnected();
    }
    _connectionTimerStop();
}

void JxOutgoingClient::disconnectFromHost() {
    // A lookup still running would otherwise connect after the caller gave up.
    d->dns.abort();
    if (isSocketConnected()) {
        d->closing = true;
        _sendData(streamRootElementEnd, QString::fromUtf8(streamRootElementEnd));
        d->socket->flush();
    }
    d->socket->disconnectFromHost();
    _connectionTimerStop();
}

// ---- sending ---------------------------------------------------------------------------

bool JxOutgoingClient::sendPacket(const JxStanza &stanza) {
    // One writer for every stanza while they come out whole: setting one up costs about as
    // much as writing a small stanza (a pull sends two for each message it reads).
    if (!d->written.isOpen()) d->written.open(QIODevice::WriteOnly);
    if (!d->writer) d->writer = std::make_unique<QXmlStreamWriter>(&d->written);
    // A fresh encoder: one that dropped a lone surrogate without a fault may still hold
    // it, and the next stanza would be refused for it.
    static QTextCodec *const utf8 = QTextCodec::codecForMib(106);
    d->writer->setCodec(utf8);
    // Its room is kept from stanza to stanza, unless a large one left a large room.
    QByteArray &bytes = d->written.buffer();
    if (bytes.capacity() > kKeptSentBytes) bytes = QByteArray();
    bytes.reserve(kKeptSentBytes / 4);
    bytes.resize(0);
    d->written.seek(0);
    stanza.toXml(d->writer.get());
    // The writer garbles text it cannot encode (a lone surrogate, as in a text cut in the
    // middle of an emoji) and only flags it: such bytes would break the stream, so the
    // stanza is refused instead.
    if (d->writer->hasError()) {
        d->writer.reset();
        warning(QStringLiteral("Stanza %1 not sent: it cannot be written as XML").arg(stanza.id()));
        return false;
    }
    // The stanza's bytes are those a writer of its own makes. Ending the document adds a
    // line break after a whole element; anything more closes an element the stanza left
    // open, which the next stanza must not find, so it gets a writer of its own.
    const int size = bytes.size();
    d->writer->writeEndDocument();
    if (bytes.size() != size + 1) d->writer.reset();
    const QByteArray data = bytes.left(size);
    // Authentication payloads never reach the trace.
    QString logText;
    if (const auto *auth = dynamic_cast<const JxSaslAuth *>(&stanza)) {
        logText = QStringLiteral("<auth xmlns='%1' mechanism='%2'/> (payload not logged)")
                      .arg(QLatin1String(ns_sasl), auth->mechanism());
    } else if (dynamic_cast<const JxSaslResponse *>(&stanza)) {
        logText = QStringLiteral("<response xmlns='%1'/> (payload not logged)")
                      .arg(QLatin1String(ns_sasl));
    } else if (const auto *iq = dynamic_cast<const JxNonSASLAuthIq *>(&stanza)) {
        logText =
            QStringLiteral("<iq id='%1' type='set'> non-SASL authentication (content not logged)")
                .arg(iq->id());
    } else if (traces(JxLogger::SentMessage)) {
        logText = traceOfWritten(data);
        if (logText.isEmpty()) logText = QStringLiteral("[%1 bytes]").arg(data.size());
    }
    if (!_sendData(data, logText)) return false;
    rememberRequest(stanza);
    return true;
}

bool JxOutgoingClient::_sendData(const QByteArray &data, const QString &logText) {
    // An empty text: nobody takes the trace of this stanza (see sendPacket).
    if (!logText.isEmpty()) logSent(logText);
    if (!isSocketConnected()) return false;
    return d->socket->write(data) == data.size();
}

// ---- receiving -------------------------------------------------------------------------

void JxOutgoingClient::resetReader() {
    d->reader.clear();
    d->reader.setNamespaceProcessing(true);
    d->unread.clear();
    d->unreadAt = 0;
    d->readerHungry = true;
    d->depth = 0;
    d->document = QDomDocument();
    d->previousDocument = QDomDocument();
    d->keepDocument = false;
    d->open.clear();
    d->treeTexts.clear();
    d->startTags = 0;
    d->treeTextCharacters = 0;
    d->guard = InputGuard();
    d->guard.isAnswer = [this](const QByteArray &tag) { return isAnswerToOwnRequest(tag); };
    d->ignoreInput = false;
    d->tracing = false;
    d->trace.clear();
    d->answerTexts.clear();
    d->answersBegun.clear();
    d->guardAnswer.reset();
    d->answerSink.reset();
    d->answerDepth = -1;
    d->readingLater = false;
    d->refusal.clear();
    d->deliveredSinceData = false;
    d->keepAliveSeen = false;
    d->guard.answerTextElement = [this](const QByteArray &tag) { return answerTextOf(tag); };
    d->guard.aroundText = [this](const char *text, int size) {
        JxOutgoingClientPrivate::AnswerText *answer = d->guardAnswer.get();
        if (!answer) return;
        const QString piece = QString::fromLatin1(text, size);
        answer->around += size;
        if (!answer->aroundText)
            answer->aroundText =
                !std::all_of(piece.cbegin(), piece.cend(), [](QChar c) { return c.isSpace(); });
        answer->sink(QStringRef(&piece));
    };
    ++d->generation;
}

void JxOutgoingClient::takeAnswerText(const QString &id, const QString &elementName,
                                      AnswerTextSink sink) {
    if (id.isEmpty() || elementName.isEmpty() || !sink) return;
    for (int i = 0; i < d->answerTexts.size(); ++i) {
        if (d->answerTexts.at(i)->id == id) d->answerTexts.removeAt(i--);
    }
    auto answer = std::make_shared<JxOutgoingClientPrivate::AnswerText>();
    answer->id = id;
    answer->elementName = elementName;
    answer->sink = std::move(sink);
    d->answerTexts.append(std::move(answer));
    while (d->answerTexts.size() > 32) d->answerTexts.removeFirst();
}

void JxOutgoingClient::traceAround() {
    JxOutgoingClientPrivate::AnswerText *answer = d->answerSink.get();
    if (!answer || answer->around == 0) return;
    if (d->tracing) d->trace.text(answer->around, !answer->aroundText);
    answer->around = 0;
}

QByteArray JxOutgoingClient::answerTextOf(const QByteArray &startTag) {
    d->guardAnswer.reset();
    if (d->answerTexts.isEmpty()) return QByteArray();
    QByteArray name;
    const QHash<QByteArray, QByteArray> attributes = startTagAttributes(startTag, &name);
    if (name != "iq" || attributes.value(QByteArrayLiteral("type")) != "result")
        return QByteArray();
    const QString id = QString::fromUtf8(attributes.value(QByteArrayLiteral("id")));
    for (int i = 0; i < d->answerTexts.size(); ++i) {
        if (d->answerTexts.at(i)->id != id) continue;
        d->guardAnswer = d->answerTexts.takeAt(i);
        d->answersBegun.append(d->guardAnswer);
        return d->guardAnswer->elementName.toUtf8();
    }
    return QByteArray();
}

void JxOutgoingClient::rememberRequest(const JxStanza &stanza) {
    const auto *iq = dynamic_cast<const JxIq *>(&stanza);
    if (!iq || (iq->type() != JxIq::Get && iq->type() != JxIq::Set) || iq->id().isEmpty()) return;
    const QString domain = d->configuration.domain();
    const QString to = iq->to();
    const bool ownServer = to.isEmpty() || to.compare(domain, Qt::CaseInsensitive) == 0 ||
                           to.endsWith(QLatin1Char('.') + domain, Qt::CaseInsensitive) ||
                           to.compare(d->configuration.jidBare(), Qt::CaseInsensitive) == 0;
    if (!ownServer || domain.isEmpty()) return;
    if (!d->pendingRequests.contains(iq->id())) d->pendingOrder.append(iq->id());
    d->pendingRequests.insert(iq->id(), to);
    while (d->pendingOrder.size() > kMaxPendingRequests)
        d->pendingRequests.remove(d->pendingOrder.takeFirst());
}

bool JxOutgoingClient::isAnswerToOwnRequest(const QByteArray &startTag) {
    // Most top-level elements are messages and presences, and most of the time nothing is
    // awaited: those are told apart without reading the tag's attributes.
    if (d->pendingRequests.isEmpty() || !startTag.startsWith("<iq")) return false;
    QByteArray name;
    const QHash<QByteArray, QByteArray> attributes = startTagAttributes(startTag, &name);
    if (name != "iq") return false;
    const QByteArray type = attributes.value(QByteArrayLiteral("type"));
    if (type != "result" && type != "error") return false;
    const QString id = QString::fromUtf8(attributes.value(QByteArrayLiteral("id")));
    const auto found = d->pendingRequests.constFind(id);
    if (found == d->pendingRequests.constEnd()) return false;
    // The server stamps the sender: an answer from anyone but the addressee is not one.
    const QString from = QString::fromUtf8(attributes.value(QByteArrayLiteral("from")));
    const QString to = found.value();
    const QString bare = d->configuration.jidBare();
    const bool server = to.isEmpty() || to.compare(bare, Qt::CaseInsensitive) == 0;
    const bool fromAddressee =
        from.compare(to, Qt::CaseInsensitive) == 0 ||
        (server && (from.isEmpty() || from.compare(bare, Qt::CaseInsensitive) == 0 ||
                    from.compare(d->configuration.domain(), Qt::CaseInsensitive) == 0));
    if (!fromAddressee) return false;
    d->pendingRequests.remove(id);
    d->pendingOrder.removeOne(id);
    return true;
}

bool JxOutgoingClient::streamRefused() const { return d->refused; }

void JxOutgoingClient::failMalformed(const QString &reason, const char *condition) {
    d->refused = true;
    warning(QStringLiteral("Malformed stream from server, disconnecting: ") + reason);
    if (isSocketConnected()) {
        const QByteArray streamError =
            QByteArrayLiteral("<stream:error><") + condition + QByteArrayLiteral(" xmlns='") +
            QByteArray(ns_stream_errors) + QByteArrayLiteral("'/></stream:error>");
        _sendData(streamError + streamRootElementEnd,
                  QString::fromUtf8(streamError + streamRootElementEnd));
        d->socket->flush();
    }
    resetReader();
    d->ignoreInput = true;
    _connectionTimerStop();
    d->socket->abort();
    reportLoss();
}

void JxOutgoingClient::_q_socketReadyRead() {
    // While the data read before waits for its next slice, new data waits in the socket:
    // the socket tells of it again and again before the event loop has its turn.
    if (d->readingLater) return;
    d->fromSocket = true;
    startReadTurn();
    parseReceived(d->socket->readAll());
    d->fromSocket = false;
}

void JxOutgoingClient::startReadTurn() {
    if (d->readTurnRunning) return;
    d->readTurnRunning = true;
    d->readTurn.start();
    QMetaObject::invokeMethod(
        this, [this] { d->readTurnRunning = false; }, Qt::QueuedConnection);
}

void JxOutgoingClient::readLater() {
    d->readingLater = true;
    const quint64 generation = d->generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation != d->generation || !d->readingLater) return;
            d->fromSocket = true;
            startReadTurn();
            const bool open = readTokens();
            // Then what came meanwhile, which the socket does not tell of again.
            if (open && generation == d->generation && !d->readingLater &&
                d->socket->bytesAvailable() > 0)
                parseReceived(d->socket->readAll());
            d->fromSocket = false;
        },
        Qt::QueuedConnection);
}

void JxOutgoingClient::parseReceived(const QByteArray &data) {
    if (data.isEmpty() || d->ignoreInput) return;
    // Bytes after refused ones are never read: the stream ends once the reader is there.
    if (!d->refusal.isEmpty()) return;
    // Anything received proves the connection alive.
    d->pingTimeoutTimer->stop();

    // What comes before bytes that can never be accepted is still read: the stanzas it
    // completes are handled before the stream ends.
    QString refusal;
    InputGuard::Bounds bounds;
    bounds.bytes = qMax(1, d->configuration.maxElementBytes());
    bounds.nodes = qMax(1, d->configuration.maxElementNodes());
    bounds.answerBytes = qMax(bounds.bytes, qint64(d->configuration.maxAnswerBytes()));
    bounds.answerNodes = qMax(bounds.nodes, d->configuration.maxAnswerNodes());
    const int admitted = d->guard.admit(data, bounds, refusal);
    const quint64 generation = d->generation;
    const QVector<QPair<int, int>> &around = d->guard.textAround();
    const QVector<InputGuard::TreeText> &treeTexts = d->guard.treeTexts();
    if (around.isEmpty() && treeTexts.isEmpty()) {
        giveReader(admitted == data.size() ? data : data.left(admitted));
    } else {
        // The runs taken around the reader went to their answer already; those for the
        // tree wait for the reader to reach their start tags.
        QByteArray rest;
        rest.reserve(admitted);
        int from = 0;
        int a = 0;
        int t = 0;
        while (a < around.size() || t < treeTexts.size()) {
            int runFrom;
            int runTo;
            if (a == around.size() ||
                (t < treeTexts.size() && treeTexts.at(t).from < around.at(a).first)) {
                const InputGuard::TreeText &text = treeTexts.at(t++);
                if (text.to > admitted) continue;
                runFrom = text.from;
                runTo = text.to;
                d->treeTexts.push_back(
                    {text.startTag,
                     QString::fromLatin1(data.constData() + runFrom, runTo - runFrom)});
            } else {
                runFrom = around.at(a).first;
                runTo = around.at(a).second;
                ++a;
            }
            rest.append(data.constData() + from, runFrom - from);
            from = runTo;
        }
        rest.append(data.constData() + from, admitted - from);
        giveReader(rest);
    }
    if (admitted < data.size()) {
        // Read up to the refused bytes, then end the stream; nothing that comes meanwhile
        // is taken.
        d->refusal = refusal;
    }
    const bool keepAliveChunk = data.trimmed().isEmpty();
    if (!readTokens() || generation != d->generation) return;
    if (d->readingLater) return;
    // A whitespace keep-alive reaches the extensions as a null element. (The reader holds
    // back whitespace until it sees what follows, so the chunk itself is looked at too.)
    if (!d->deliveredSinceData && (d->keepAliveSeen || keepAliveChunk)) handleStanza(QDomElement());
    d->deliveredSinceData = false;
    d->keepAliveSeen = false;
}

void JxOutgoingClient::giveReader(const QByteArray &bytes) {
    if (bytes.isEmpty()) return;
    if (d->unreadAt == d->unread.size()) d->unread = bytes;
    else d->unread = d->unread.mid(d->unreadAt) + bytes;
    d->unreadAt = 0;
    if (d->readerHungry) (void)feedReader();
}

bool JxOutgoingClient::feedReader() {
    const int left = d->unread.size() - d->unreadAt;
    if (left <= 0) return false;
    const int size = qMin(left, kReaderFeedBytes);
    d->reader.addData(size == d->unread.size() ? d->unread : d->unread.mid(d->unreadAt, size));
    d->unreadAt += size;
    if (d->unreadAt == d->unread.size()) {
        d->unread = QByteArray();
        d->unreadAt = 0;
    }
    d->readerHungry = false;
    return true;
}

bool JxOutgoingClient::readTokens() {
    const quint64 generation = d->generation;
    QXmlStreamReader &reader = d->reader;
    d->readingLater = false;
    bool &delivered = d->deliveredSinceData;
    bool &keepAlive = d->keepAliveSeen;

    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        switch (token) {
        case QXmlStreamReader::Invalid:
            if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                if (feedReader()) continue;
                d->readerHungry = true;
                break;
            }
            failMalformed(reader.errorString());
            return false;
        case QXmlStreamReader::StartDocument: {
            // The bytes were checked as UTF-8; the reader must decode them as such.
            const QString encoding = reader.documentEncoding().toString();
            if (!encoding.isEmpty() &&
                encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0) {
                failMalformed(QStringLiteral("the stream declares the encoding ") + encoding,
                              "unsupported-encoding");
                return false;
            }
            break;
        }
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            failMalformed(QStringLiteral("DTD or entity reference"));
            return false;
        case QXmlStreamReader::StartElement: {
            ++d->startTags;
            if (d->depth == 0) {
                if (reader.name() != QLatin1String("stream") ||
                    reader.namespaceUri() != QLatin1String(ns_stream)) {
                    failMalformed(QStringLiteral("the stream does not start with a stream header"));
                    return false;
                }
                QDomDocument header;
                QDomElement element = header.createElementNS(QLatin1String(ns_stream),
                                                             reader.qualifiedName().toString());
                for (const QXmlStreamAttribute &attribute : reader.attributes())
                    element.setAttribute(attribute.qualifiedName().toString(),
                                         attribute.value().toString());
                header.appendChild(element);
                d->depth = 1;
                logReceived(QStringLiteral("<stream:stream id='%1' from='%2' version='%3'>")
                                .arg(element.attribute(QStringLiteral("id")),
                                     element.attribute(QStringLiteral("from")),
                                     element.attribute(QStringLiteral("version"))));
                handleStream(element);
                if (generation != d->generation) return false;
                break;
            }
            if (d->depth >= kMaxDepth) {
                failMalformed(QStringLiteral("elements nested deeper than %1").arg(kMaxDepth));
                return false;
            }
            if (d->depth == 1) {
                if (d->keepDocument) d->previousDocument = d->document;
                d->document = QDomDocument();
                d->open.clear();
                d->stanzaStart = reader.characterOffset();
                d->treeTextCharacters = 0;
                d->tracing = traces(JxLogger::ReceivedMessage);
                d->trace.clear();
                d->answerSink.reset();
                d->answerDepth = -1;
                if (!d->answersBegun.isEmpty() && reader.name() == QLatin1String("iq") &&
                    reader.attributes().value(QLatin1String("id")) == d->answersBegun.first()->id)
                    d->answerSink = d->answersBegun.takeFirst();
            }
            NameCache &names = d->names;
            // The top-level element makes the stanza's document; the nodes inside it may
            // be copies.
            const QString namespaceUri = names.intern(reader.namespaceUri(), d->lastNamespace);
            const QString name = names.intern(reader.qualifiedName());
            QDomElement element = d->depth == 1 ? d->document.createElementNS(namespaceUri, name)
                                                : d->prototypes.element(namespaceUri, name);
            // Read through a constant copy: iterating the reader's own list as a modifiable
            // one would copy every attribute first.
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute &attribute : attributes) {
                if (attribute.namespaceUri().isEmpty())
                    d->prototypes.setAttribute(element, names.intern(attribute.qualifiedName()),
                                               names.intern(attribute.value()));
                else
                    element.setAttributeNS(names.intern(attribute.namespaceUri()),
                                           names.intern(attribute.qualifiedName()),
                                           names.intern(attribute.value()));
            }
            if (d->tracing) d->trace.start(reader.qualifiedName(), namespaceUri, attributes);
            if (d->depth == 1) d->document.appendChild(element);
            else d->open.back().appendChild(element);
            d->open.push_back(element);
            ++d->depth;
            if (d->answerSink && d->answerDepth == -1 &&
                reader.name() == d->answerSink->elementName)
                d->answerDepth = d->depth;
            // The element's text, when the guard took it for the tree: read as the
            // reader's would be below.
            while (!d->treeTexts.empty() && d->treeTexts.front().startTag < d->startTags)
                d->treeTexts.pop_front();
            if (!d->treeTexts.empty() && d->treeTexts.front().startTag == d->startTags) {
                const QString text = std::move(d->treeTexts.front().text);
                d->treeTexts.pop_front();
                if (d->tracing) d->trace.text(text.size(), false);
                d->treeTextCharacters += text.size();
                d->open.back().appendChild(d->prototypes.text(text));
                d->previousDocument = QDomDocument();
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (d->depth == 1) {
                // Nothing the server sends after its stream end is read.
                serverEndedStream();
                return false;
            }
            if (d->depth == 2) {
                const QDomElement element = d->open.back();
                d->open.clear();
                d->depth = 1;
                d->previousDocument = QDomDocument();
                // A large stanza is let go as soon as the next one starts.
                const qint64 characters =
                    reader.characterOffset() - d->stanzaStart + d->treeTextCharacters;
                d->keepDocument = characters <= kMaxKeptStanzaCharacters;
                delivered = true;
                if (d->tracing) {
                    d->trace.end(reader.qualifiedName());
                    logReceived(receivedLogText(element, d->trace.line()));
                    d->tracing = false;
                }
                d->answerSink.reset();
                d->answerDepth = -1;
                handleStanza(element);
                if (generation != d->generation) return false;
                d->charactersSinceRelease += characters;
                if (characters >= kReleasedStanzaCharacters) d->document = QDomDocument();
                if (characters >= kReleasedStanzaCharacters ||
                    d->charactersSinceRelease >= kReleasedTrafficCharacters) {
                    d->charactersSinceRelease = 0;
                    FreedMemory::releaseSoon();
                }
                // Data from the socket is read in slices: a read of a thousand stanzas (a
                // pull's receipts, the contacts' presences after coming online) would keep
                // the window from its input for as long. The rest is read once the events
                // waiting meanwhile are handled.
                if (d->fromSocket && d->readTurnRunning && d->readTurn.elapsed() >= kReadSliceMs &&
                    !reader.atEnd()) {
                    readLater();
                    return true;
                }
                break;
            }
            if (d->depth == d->answerDepth) {
                traceAround();
                // The element with the answer's text ends: any later text is the tree's.
                d->answerDepth = -2;
            }
            if (d->tracing) d->trace.end(reader.qualifiedName());
            d->open.pop_back();
            --d->depth;
            break;
        case QXmlStreamReader::Characters:
            if (d->depth >= 2) {
                if (d->answerSink && d->depth == d->answerDepth) {
                    traceAround();
                    if (d->tracing) d->trace.text(reader.text());
                    d->answerSink->sink(reader.text());
                    break;
                }
                if (d->tracing) d->trace.text(reader.text());
                // A short text gets a copy of its own (see NameCache::intern): sharing the
                // reader's buffer would make the reader copy it back before the next token.
                // The shortest (property names, types, flags) repeat from stanza to stanza
                // and share the cached copy.
                const QStringRef text = reader.text();
                d->open.back().appendChild(d->prototypes.text(
                    text.size() <= NameCache::kLongest ? d->names.intern(text)
                    : text.size() > 4096               ? text.toString()
                                                       : QString(text.unicode(), text.size())));
                if (text.size() > NameCache::kLongest) d->previousDocument = QDomDocument();
            } else if (reader.isWhitespace()) {
                keepAlive = true;
            } else {
                failMalformed(QStringLiteral("text outside of any element"));
                return false;
            }
            break;
        default:
            // XML declaration, comments and processing instructions carry nothing.
            break;
        }
        if (token == QXmlStreamReader::Invalid) break;
    }

    if (!d->refusal.isEmpty()) {
        const QString refusal = std::exchange(d->refusal, QString());
        failMalformed(refusal);
        return false;
    }
    return true;
}

// ---- stream ----------------------------------------------------------------------------

void JxOutgoingClient::handleStart() {
    resetReader();
    // Requests of an earlier stream are never answered on this one.
    d->pendingRequests.clear();
    d->pendingOrder.clear();
    // A stream starts only on a live connection: no loss of it was reported yet.
    d->lossReported = false;
    d->streamId.clear();
    d->streamFrom.clear();
    d->streamVersion.clear();
    if (d->sasl) {
        // This is how the access token generated by the mechanism reaches the configuration.
        d->configuration.setExtendParams(d->sasl->extendParams());
        delete d->sasl;
        d->sasl = nullptr;
    }
    d->bindId.clear();
    d->sessionId.clear();
    d->sessionAvailable = false;
    d->sessionStarted = false;
    const QByteArray header = streamHeader(d->configuration.domain());
    _sendData(header, QString::fromUtf8(header));
}

void JxOutgoingClient::handleStream(const QDomElement &element) {
    if (d->streamId.isEmpty()) d->streamId = element.attribute(QStringLiteral("id"));
    if (d->streamFrom.isEmpty()) d->streamFrom = element.attribute(QStringLiteral("from"));
    if (d->streamVersion.isEmpty()) d->streamVersion = element.attribute(QStringLiteral("version"));
}

void JxOutgoingClient::handleStanza(const QDomElement &element) {
    d->pingTimeoutTimer->stop();
    bool handled = false;
    emit elementReceived(element, handled);
    if (handled || element.isNull()) return;

    const QString ns = element.namespaceURI();
    const QString name = localNameOf(element);
    if (JxStreamFeatures::isStreamFeatures(element)) {
        handleFeatures(element);
    } else if (ns == QLatin1String(ns_stream) && name == QLatin1String("error")) {
        handleStreamError(element);
    } else if (ns == QLatin1String(ns_tls)) {
        if (name == QLatin1String("proceed")) {
            debug(QStringLiteral("Starting encryption"));
            d->socket->startClientEncryption();
            _connectionTimerRestart();
        }
    } else if (ns == QLatin1String(ns_sasl)) {
        handleSasl(element);
    } else if (ns == QLatin1String(ns_client)) {
        if (name == QLatin1String("iq")) {
            handleIq(element);
        } else if (name == QLatin1String("presence")) {
            JxPresence presence(JxPresence::Available);
            presence.parse(element);
            emit presenceReceived(presence);
        } else if (name == QLatin1String("message")) {
            JxMessage message;
            message.parse(element);
            emit messageReceived(message);
        }
    }
}

void JxOutgoingClient::handleFeatures(const QDomElement &element) {
    JxStreamFeatures features;
    features.parse(element);
    const bool encrypted = d->socket->isEncrypted();
    info(QStringLiteral("socket isEncrypted:%1").arg(encrypted ? 1 : 0));
    const JxConfiguration &config = d->configuration;

    if (!encrypted) {
        const JxConfiguration::StreamSecurityMode local = config.streamSecurityMode();
        const JxStreamFeatures::Mode remote = features.tlsMode();
        info(QStringLiteral("socket local security mode:%1 and remote:%2")
                 .arg(int(local))
                 .arg(int(remote)));
        if (!QSslSocket::supportsSsl() &&
            (local == JxConfiguration::TlsMandatory || remote == JxStreamFeatures::Required)) {
            warning(QStringLiteral(
                "Disconnecting as TLS is required, but SSL support is not available"));
            disconnectFromHost();
            return;
        }
        if (local == JxConfiguration::TlsMandatory && remote == JxStreamFeatures::NotOffered) {
            warning(QStringLiteral(
                "Disconnecting as TLS is required, but not supported by the server"));
            disconnectFromHost();
            return;
        }
        if (QSslSocket::supportsSsl() && local != JxConfiguration::TlsNever &&
            remote != JxStreamFeatures::NotOffered) {
            _sendData(startTlsRequest, QString::fromUtf8(startTlsRequest));
            _connectionTimerRestart();
            return;
        }
    }

    const bool saslAvailable = !features.authMechanisms().isEmpty();
    const bool nonSaslAvailable = features.nonSaslAuthMode() != JxStreamFeatures::NotOffered;
    const bool wantSasl = saslAvailable && config.useSASLAuthentication();
    const bool wantNonSasl = !wantSasl && nonSaslAvailable && config.useNonSASLAuthentication();
    if ((wantSasl || wantNonSasl) && !encrypted && !config.allowUnencryptedAuthentication()) {
        // Credentials never cross an unencrypted connection.
        warning(QStringLiteral("Disconnecting as authentication requires an encrypted connection"));
        disconnectFromHost();
        return;
    }
    if (wantSasl) {
        handleSaslStart(features.authMechanisms());
        return;
    }
    if (wantNonSasl) {
        warning(QStringLiteral("nonSaslAvailable and configuration useNonSASLAuthentication"));
        disconnectFromHost();
        return;
    }

    d->sessionAvailable = features.sessionMode() != JxStreamFeatures::NotOffered;
    if (features.bindMode() != JxStreamFeatures::NotOffered) {
        JxBindIq bind(JxIq::Set);
        bind.setResource(config.resource());
        d->bindId = bind.id();
        sendPacket(bind);
        _connectionTimerRestart();
    } else if (d->sessionAvailable) {
        sessionRequest();
    } else {
        d->sessionStarted = true;
        emit connected();
    }
}

void JxOutgoingClient::sessionRequest() {
    JxSessionIq session(JxIq::Set);
    session.setTo(d->configuration.domain());
    d->sessionId = session.id();
    sendPacket(session);
    _connectionTimerRestart();
}

void JxOutgoingClient::handleSaslStart(const QStringList &serverMechanisms) {
    const QStringList ours = JxSaslClient::availableMechanisms();
    QStringList common;
    for (const QString &mechanism : serverMechanisms) {
        if (ours.contains(mechanism)) common << mechanism;
    }
    if (common.isEmpty()) {
        warning(QStringLiteral("No supported SASL Authentication mechanism available"));
        disconnectFromHost();
        return;
    }
    const JxConfiguration &config = d->configuration;
    const QString name = config.saslAuthMechanism();
    if (!common.contains(name)) {
        warning(QStringLiteral("No SASL Authentication mechanism available"));
        disconnectFromHost();
        return;
    }
    delete d->sasl;
    d->sasl = JxSaslClient::create(name, this);
    if (!d->sasl) {
        warning(QStringLiteral("SASL mechanism negotiation failed"));
        disconnectFromHost();
        return;
    }
    info(QStringLiteral("SASL mechanism '%1' selected").arg(d->sasl->mechanism()));
    d->sasl->setHost(config.domain());
    d->sasl->setServiceType(QStringLiteral("xmpp"));
    if (name == QLatin1String("ZIRA-DESKTOP")) {
        d->sasl->setUsername(config.user());
        d->sasl->setPassword(config.password());
        d->sasl->setZIRASessionID(config.ZIRASessionID());
        d->sasl->setPlatform(config.platform());
        d->sasl->setVersion(config.version());
        d->sasl->setExtendParams(config.extendParams());
    } else if (name == QLatin1String("PRIO-JMPWIMO-IMUSTVHLW-HPF")) {
        d->sasl->setUsername(config.user());
        d->sasl->setPassword(config.password());
        d->sasl->setPlatform(config.platform());
        d->sasl->setVersion(config.version());
        d->sasl->setResource(config.resource());
        d->sasl->setExtendParams(config.extendParams());
        d->sasl->setLdap(config.ldap());
    } else {
        warning(QStringLiteral("SASL mechanism client failed"));
        disconnectFromHost();
        return;
    }
    QByteArray response;
    if (!d->sasl->respond(QByteArray(), response)) {
        warning(QStringLiteral("SASL initial response failed"));
        disconnectFromHost();
        return;
    }
    sendPacket(JxSaslAuth(d->sasl->mechanism(), response));
    _connectionTimerRestart();
}

void JxOutgoingClient::handleSasl(const QDomElement &element) {
    if (!d->sasl) {
        warning(QStringLiteral("SASL stanza received, but no mechanism selected"));
        return;
    }
    const QString name = localNameOf(element);
    if (name == QLatin1String("success")) {
        debug(QStringLiteral("Authenticated"));
        d->authenticated = true;
        handleStart();
        _connectionTimerRestart();
    } else if (name == QLatin1String("challenge")) {
        JxSaslChallenge challenge;
        challenge.parse(element);
        QByteArray response;
        if (d->sasl->respond(challenge.value(), response)) {
            sendPacket(JxSaslResponse(response));
            _connectionTimerRestart();
        } else {
            warning(QStringLiteral("Could not respond to SASL challenge"));
            disconnectFromHost();
            emit saslLoginFailed(response);
        }
    } else if (name == QLatin1String("failure")) {
        JxSaslFailure failure;
        failure.parse(element);
        const QString condition = failure.condition();
        d->streamError =
            (condition == QLatin1String("not-authorized") || condition == QLatin1String("bad-auth"))
                ? JxStanza::Error::NotAuthorized
                : JxStanza::Error::UndefinedCondition;
        emit error(JxClient::XmppStreamError, element);
        warning(QStringLiteral("Authentication failure"));
        disconnectFromHost();
    }
}

void JxOutgoingClient::handleStreamError(const QDomElement &element) {
    static const QRegularExpression redirect(QStringLiteral("\\A(?:([^:]+)(:[0-9]+)?)\\z"));
    const QString target = element.firstChildElement(QStringLiteral("see-other-host")).text();
    const QRegularExpressionMatch match = redirect.match(target);
    if (match.hasMatch()) {
        d->redirectHost = match.captured(1);
        d->redirectPort = match.captured(2).isEmpty() ? kDefaultRedirectPort
                                                      : match.captured(2).mid(1).toUShort();
        disconnectFromHost();
        return;
    }
    if (!element.firstChildElement(QStringLiteral("conflict")).isNull()) {
        d->streamError = JxStanza::Error::Conflict;
        info(QStringLiteral("kicked by cellphone"));
    } else if (!element.firstChildElement(QStringLiteral("not-authorized")).isNull()) {
        d->streamError = JxStanza::Error::NotAuthorized;
    } else {
        d->streamError = JxStanza::Error::UndefinedCondition;
    }
    emit error(JxClient::XmppStreamError, element);
}

void JxOutgoingClient::handleIq(const QDomElement &element) {
    const QString id = element.attribute(QStringLiteral("id"));
    const QString type = element.attribute(QStringLiteral("type"));
    if (type.isEmpty()) warning(QStringLiteral("JxStream: iq type can't be empty"));

    // Only a non-empty id can answer one of our own requests.
    if (!id.isEmpty() && id == d->sessionId) {
        JxSessionIq session;
        session.parse(element);
        d->sessionStarted = true;
        emit connected();
        return;
    }
    if (!id.isEmpty() && id == d->bindId && JxBindIq::isBindIq(element)) {
        JxBindIq bind;
        bind.parse(element);
        if (bind.type() != JxIq::Result) return;
        if (!bind.jid().isEmpty()) {
            static const QRegularExpression pattern(
                QStringLiteral("\\A(?:^(u[^@/]+)@([^@/]+)/(.+)$)\\z"));
            const QRegularExpressionMatch match = pattern.match(bind.jid());
            if (match.hasMatch()) {
                d->configuration.setUser(match.captured(1));
                d->configuration.setDomain(match.captured(2));
                d->configuration.setResource(match.captured(3));
            } else {
                warning(QStringLiteral("JxOutgoingClient ") + bind.jid());
            }
        }
        if (d->sessionAvailable) {
            sessionRequest();
        } else {
            d->sessionStarted = true;
            emit connected();
        }
        return;
    }
    if (!id.isEmpty() && id == d->nonSaslId) {
        if (type == QLatin1String("result")) {
            debug(QStringLiteral("Authenticated (Non-SASL)"));
            d->authenticated = true;
            d->sessionStarted = true;
            emit connected();
        } else if (type == QLatin1String("error")) {
            const QString code = element.firstChildElement(QStringLiteral("error"))
                                     .attribute(QStringLiteral("code"));
            if (code == QLatin1String("401")) d->streamError = JxStanza::Error::NotAuthorized;
            else if (code == QLatin1String("403")) d->streamError = JxStanza::Error::Forbidden;
            else if (code == QLatin1String("409")) d->streamError = JxStanza::Error::Conflict;
            emit error(JxClient::XmppStreamError, element);
            warning(QStringLiteral("IQ Authentication failure"));
            disconnectFromHost();
        }
        return;
    }
    if (JxNonSASLAuthIq::isNonSASLAuthIq(element)) {
        // The stream never asks for the non-SASL field list, so a field list that arrives
        // is unsolicited: answering it would hand the password to whoever sent it.
        if (type == QLatin1String("result"))
            warning(QStringLiteral("Unsolicited non-SASL authentication result ignored"));
        return;
    }
    if (JxPingIq::isPingIq(element)) {
        JxIq pong(JxIq::Result);
        pong.setId(id);
        pong.setTo(element.attribute(QStringLiteral("from")));
        sendPacket(pong);
        return;
    }
    JxIq iq(JxIq::Get);
    iq.parse(element);
    if (type != QLatin1String("result") && type != QLatin1String("error")) {
        JxIq answer(JxIq::Error);
        answer.setId(iq.id());
        answer.setTo(iq.from());
        JxStanza::Error error;
        error.setType(JxStanza::Error::Cancel);
        error.setCondition(JxStanza::Error::FeatureNotImplemented);
        error.setCode(0);
        answer.setError(error);
        sendPacket(answer);
        return;
    }
    emit iqReceived(iq);
}

void JxOutgoingClient::_sendNonSASLAuth(bool plainText) {
    const JxConfiguration &config = d->configuration;
    JxNonSASLAuthIq auth;
    auth.setUsername(config.user());
    if (plainText) auth.setPassword(config.password());
    else auth.setDigest(d->streamId, config.password());
    auth.setResource(config.resource());
    d->nonSaslId = auth.id();
    sendPacket(auth);
}

// ---- keep-alive and watchdog -----------------------------------------------------------

void JxOutgoingClient::pingStart() {
    const int interval = d->configuration.keepAliveInterval();
    if (interval > 0) {
        d->keepAliveTimer->setInterval(interval * 1000);
        d->keepAliveTimer->start();
    }
}

void JxOutgoingClient::pingStop() {
    d->keepAliveTimer->stop();
    d->pingTimeoutTimer->stop();
}

void JxOutgoingClient::pingSend() {
    JxPingIq ping;
    ping.setTo(d->configuration.domain());
    sendPacket(ping);
    const int timeout = d->configuration.keepAliveTimeout();
    if (timeout > 0) {
        d->pingTimeoutTimer->setInterval(timeout * 1000);
        d->pingTimeoutTimer->start();
    }
}

void JxOutgoingClient::pingTimeout() {
    warning(QStringLiteral("Ping timeout"));
    // Abort rather than close: a graceful close can linger on a dead connection, and the
    // reconnection that the client schedules for this error would then find the socket busy.
    d->socket->abort();
    // The loss is this error: nothing reported after it counts again.
    d->lossReported = true;
    emit error(JxClient::KeepAliveError, QDomElement());
}

void JxOutgoingClient::_connectionTimeout() {
    warning(QStringLiteral("Xmpp(socket + tls + sasl) connecting timeout"));
    d->dns.abort();
    d->socket->abort();
    warning(QStringLiteral("Socket error: %1 %2")
                .arg(int(QAbstractSocket::SocketTimeoutError))
                .arg(QStringLiteral("Connection timed out")));
    _connectionTimerStop();
    reportLoss();
}

void JxOutgoingClient::_connectionTimerRestart() {
    info(QStringLiteral("Xmpp(socket + tls + sasl) connecting timer restart"));
    d->watchdog->start();
}

void JxOutgoingClient::_connectionTimerStop() {
    info(QStringLiteral("Xmpp(socket + tls + sasl) connecting timer stop"));
    d->watchdog->stop();
}
