#pragma once

#include <QChar>
#include <QString>
#include <QStringRef>
#include <QXmlStreamAttributes>

#include <algorithm>
#include <cstring>
#include <vector>

class JxStanza;
class QByteArray;
class QDomElement;

// The trace form of an element: its structure and attributes, with every text replaced by
// its length. Stanza texts carry message contents and, in the service's own IQs, key
// material in Base64, none of which belongs in a log. It is written while the element's
// tokens are read, not walked from its finished tree: tag names, namespaces where they
// change, attributes in their order, every text that is not blank as its length. The
// stream's reader keeps one writer for the element it reads (line() at its end); what the
// client sends is traced from the bytes written (ofWritten).
class JxTraceWriter {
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
    // The trace, in a string of its own size; the writer keeps its room for the next one.
    QString take() {
        QString out(m_buffer.data(), m_size);
        clear();
        // Room left by a very large element is not kept.
        if (m_buffer.size() > kKeptRoom) std::vector<QChar>().swap(m_buffer);
        return out;
    }
    // The same in a string the writer keeps and fills again for the next trace: while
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

    // The trace form of XML this client wrote itself (one element, well formed); empty when
    // it cannot be read as one.
    static QString ofWritten(const QByteArray &data);
    // What the trace shows of a received element, given its trace form; SASL and non-SASL
    // authentication elements only by name.
    static QString receivedLogText(const QDomElement &element, QString traced);
    // What the trace shows of a sent stanza in place of its XML: SASL and non-SASL
    // authentication stanzas only by name, without their payload; empty for any other.
    static QString authenticationLogText(const JxStanza &stanza);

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
