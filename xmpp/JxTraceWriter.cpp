/*
 * Turns XML into log text that shows structure and attributes but replaces texts by their length,
 * and gives authentication elements a shorter form without their payload. ofWritten first tries a
 * byte scanner for simple XML and falls back to QXmlStreamReader when the scanner declines; both
 * feed start, text and end calls to a local JxTraceWriter and finish with take. receivedLogText
 * and authenticationLogText choose the text for authentication traffic, the first from the
 * received element's namespace or kind, the second from the stanza's runtime type.
 */
#include "JxTraceWriter.h"

#include <QByteArray>
#include <QDomElement>
#include <QVector>
#include <QXmlStreamReader>

#include "JxConstants.h"
#include "JxNonSASLAuthIq.h"
#include "JxSaslAuth.h"
#include "JxSaslResponse.h"

namespace {

// The local name of a namespace-aware element; the tag name of one built without namespaces.
QString traceLocalName(const QDomElement &element) {
    return element.localName().isEmpty() ? element.tagName() : element.localName();
}

// The trace form of the XML a stream writer made, read straight from its bytes when it is
// of the plain kind the stanzas are (names without prefixes, the default namespace declared
// where it changes, ASCII text without references, attribute values quoted with the five
// named references at most); false, with nothing made, for anything else.
bool traceOfPlainWritten(const QByteArray &data, QString &out) {
    const char *p = data.constData();
    const char *const end = p + data.size();
    JxTraceWriter trace;
    // The default namespace in force inside each open element, one entry per level, so its size
    // has to stay equal to depth.
    QVector<QString> namespaces;
    QXmlStreamAttributes attributes;
    // The colon is not in this set: a prefixed name stops short at it and the check that follows
    // fails. After an opening '<', a '!' or '?' yields an empty name, which readName refuses.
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
            // A raw '<' is not allowed in an attribute value, so this is no well-formed XML and
            // the scanner gives up.
            if (*p == '<') return false;
            if (*p != '&') {
                ++p;
                continue;
            }
            // For a&amp;b the run "a" is copied here, then '&' is added and run moves past the
            // reference; the closing step appends "b", giving a&b.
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
                // The remaining length is tested first so that memcmp does not read past the end
                // of the data.
                if (end - p >= length && std::memcmp(p, reference.text, size_t(length)) == 0) {
                    bytes += reference.c;
                    p += length;
                    known = true;
                    break;
                }
            }
            // Numeric references and unknown names end up here and are left to the full reader.
            if (!known) return false;
            run = p;
        }
        if (p >= end) return false;
        if (referenced) {
            bytes.append(run, int(p - run));
            value = QString::fromUtf8(bytes);
        } else {
            // Searching bytes for quotes and '&' works on UTF-8 because the bytes of a multi-byte
            // character are all 0x80 or above; decoding can wait until the value is complete.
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
                // The length is taken as a byte count, which equals the character count only for
                // plain ASCII: a two-byte letter would count as 2, and &lt; as 4 instead of 1.
                if (c >= 0x80 || c == '&' || c == '>') return false;
                if (c != ' ' && c != '\t' && c != '\n' && c != '\r') blank = false;
                ++p;
            }
            // Text outside the root element, even a line break before it, is not handled here.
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
            // The root's end tag has to be the last thing in the data. out is assigned only on
            // this kind of success, so a failed scan leaves it untouched.
            if (--depth == 0) return p == end && (out = trace.take(), true);
            continue;
        }
        QString name;
        if (!readName(name)) return false; // a prefix, a declaration, a comment: not plain
        // An element without its own xmlns inherits the namespace of its parent.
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
            // xmlns is kept out of the attributes because start writes the namespace itself, and
            // only where it changes.
            if (attribute == QLatin1String("xmlns")) ns = value;
            else attributes.append(attribute, value);
        }
        // This has to wait for the whole tag, since xmlns may follow other attributes. An element
        // a in namespace n with a child b holding "hi" is traced as a with xmlns, then b without
        // it, then [2 chars].
        trace.start(QStringRef(&name), ns, attributes);
        // An empty element has no content to inherit its namespace, so neither namespaces nor
        // depth changes; if it is the root, the trace is complete.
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

} // namespace

QString JxTraceWriter::ofWritten(const QByteArray &data) {
    QString plain;
    // A scan that gave up halfway leaves nothing behind, as its writer was local; the reader
    // starts again from the first byte.
    if (traceOfPlainWritten(data, plain)) return plain;
    QXmlStreamReader reader(data);
    JxTraceWriter trace;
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
            // Reading stops at the root's end tag, so whatever follows it is not looked at.
            done = --depth == 0;
            break;
        case QXmlStreamReader::Characters:
            // Characters around the root element are not part of its trace.
            if (depth > 0) trace.text(reader.text());
            break;
        // Malformed or cut-off XML gives an empty string, not a partial trace.
        case QXmlStreamReader::Invalid: return QString();
        default: break;
        }
    }
    return done ? trace.take() : QString();
}

// The traced form is returned unchanged unless the element belongs to SASL or is a non-SASL
// authentication iq. This matters because a trace hides texts but still shows attribute values.
QString JxTraceWriter::receivedLogText(const QDomElement &element, QString traced) {
    const QString ns = element.namespaceURI();
    if (ns == QLatin1String(ns_sasl)) {
        QString text = QStringLiteral("<") + traceLocalName(element) + QStringLiteral(" xmlns='") +
                       ns + QStringLiteral("'>");
        if (traceLocalName(element) == QLatin1String("failure")) {
            // Only the name of the first child element is shown, not any text inside the failure.
            const QDomElement condition = element.firstChildElement();
            if (!condition.isNull())
                text += QStringLiteral(" condition ") + traceLocalName(condition);
        } else {
            text += QStringLiteral(" (payload not logged)");
        }
        return text;
    }
    if (traceLocalName(element) == QLatin1String("iq") &&
        JxNonSASLAuthIq::isNonSASLAuthIq(element)) {
        // The two-argument form of arg replaces both markers in one pass, so an id that itself
        // contains %2 is not expanded again.
        return QStringLiteral("<iq id='%1' type='%2'> non-SASL authentication (content not logged)")
            .arg(element.attribute(QStringLiteral("id")),
                 element.attribute(QStringLiteral("type")));
    }
    return traced;
}

// Each dynamic_cast on a pointer gives null when the stanza is of another type, so the tests fall
// through to the empty result, which tells the caller that no substitute text applies.
QString JxTraceWriter::authenticationLogText(const JxStanza &stanza) {
    if (const auto *auth = dynamic_cast<const JxSaslAuth *>(&stanza)) {
        return QStringLiteral("<auth xmlns='%1' mechanism='%2'/> (payload not logged)")
            .arg(QLatin1String(ns_sasl), auth->mechanism());
    }
    if (dynamic_cast<const JxSaslResponse *>(&stanza)) {
        return QStringLiteral("<response xmlns='%1'/> (payload not logged)")
            .arg(QLatin1String(ns_sasl));
    }
    // The id is the only value taken from the stanza here.
    if (const auto *iq = dynamic_cast<const JxNonSASLAuthIq *>(&stanza)) {
        return QStringLiteral(
                   "<iq id='%1' type='set'> non-SASL authentication (content not logged)")
            .arg(iq->id());
    }
    return QString();
}
