/*
 * Turns an XMPP message stanza into fields and back. Parsing resets the fields, walks the child
 * elements once to sort them into the slots of a shared reading table and into a list of
 * extensions, then fills the fields from those slots. Writing goes the other way, from the fields
 * to a stream writer, and finishes with the extensions the fields have not already covered. Both
 * directions share the name tables below, whose positions are the enum values, and both treat an
 * empty or default field as an absent child. A repeated child does not stop parsing: the reason is
 * stored for the caller to ask for.
 */
#include "JxMessage.h"

#include "JxChildren.h"
#include "JxConstants.h"
#include "JxUtils.h"
#include "xmpp/JxReadingTable.h"

#include <QDomElement>
#include <QSharedData>
#include <QTextStream>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// The index is the value of JxMessage::Type: parse casts the position found to the enum and toXml
// indexes with it. Reordering one without the other changes what goes on the wire, and a sixth
// name also needs the literal 5 in both places raised.
const char *const message_types[] = {"error", "normal", "chat", "groupchat", "headline"};
// Indexed by JxMessage::State. Slot 0 stands for None and is never written or matched, as both
// loops and guards start above it.
const char *const chat_states[] = {"", "active", "inactive", "gone", "composing", "paused"};
// Indexed by JxMessage::Marker, with slot 0 for NoMarker in the same way.
const char *const marker_types[] = {"", "received", "displayed", "acknowledged"};

// Which form a stamp was read from, so that toXml writes it back in that form.
enum StampType { LegacyDelayedDelivery = 0, DelayedDelivery = 1 };

// One child element that is kept out of the extensions, matched by local name and, where given, by
// namespace.
struct KnownChild {
    const char *name;
    const char *ns; // empty: any namespace
};

// "received" is the one name tied to a namespace, because chat markers use it too: a marker's
// "received" must not match here and so stays an extension. "markable", "displayed" and
// "acknowledged" are not listed either, which is why toXml has to filter the extensions it writes.
const KnownChild knownMessageSubelems[] = {{"body", ""},
                                           {"subject", ""},
                                           {"thread", ""},
                                           {"html", ""},
                                           {"received", ns_message_receipts},
                                           {"request", ""},
                                           {"delay", ""},
                                           {"attention", ""},
                                           {"addresses", ""},
                                           {"active", ""},
                                           {"inactive", ""},
                                           {"gone", ""},
                                           {"composing", ""},
                                           {"paused", ""}};

bool isKnownChild(const QString &name, const QString &ns) {
    for (const KnownChild &known : knownMessageSubelems) {
        if (name == QLatin1String(known.name) &&
            (known.ns[0] == '\0' || ns == QLatin1String(known.ns))) {
            return true;
        }
    }
    return false;
}

// Whether a child of a message stays among its extensions: everything but the standard
// children and the legacy delay and invitation, which the message reads itself.
bool isMessageExtension(const QString &name, const QString &ns) {
    // The name "x" says nothing by itself, so its namespace decides: the delay and the invitation
    // are dropped from the extensions, an "x" of another namespace is kept.
    if (name == QLatin1String("x"))
        return ns != QLatin1String(ns_legacy_delayed_delivery) &&
               ns != QLatin1String(ns_conference);
    return !isKnownChild(name, ns);
}

// "yyyyMMddThh:mm:ss" of the legacy delay, taken as UTC; read as two parts so that a
// local daylight-saving gap cannot make a valid stamp invalid.
QDateTime legacyStampFromString(const QString &text) {
    // Eight digits, the "T" and eight characters of time make 17, as in "20240229T10:15:00". The
    // length is checked first, so at(8) is within the text. Anything else gives an invalid
    // QDateTime, which toXml treats as no stamp.
    if (text.size() != 17 || text.at(8) != QLatin1Char('T')) return QDateTime();
    const QDate date = QDate::fromString(text.left(8), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(text.mid(9), QStringLiteral("hh:mm:ss"));
    if (!date.isValid() || !time.isValid()) return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

// Returns the element as UTF-8 whatever the locale; the caller decodes it as such. The indent of
// -1 keeps the DOM from adding line breaks and spaces, which would become part of the message's
// markup. The stream buffers, so it is flushed before the bytes are returned.
QByteArray serialiseMessage(const QDomElement &element) {
    QByteArray bytes;
    QTextStream stream(&bytes, QIODevice::WriteOnly);
    stream.setCodec("UTF-8");
    element.save(stream, -1);
    stream.flush();
    return bytes;
}

// Gives a fragment the single root a parser needs and the default namespace its unprefixed
// elements belong to. The fragment goes in unescaped, so that its own tags count as markup.
QString wrapInXhtmlBody(const QString &fragment) {
    return QStringLiteral("<body xmlns=\"") + QLatin1String(ns_xhtml) + QStringLiteral("\">") +
           fragment + QStringLiteral("</body>");
}

// Whether the markup can go inside our "body" element as it is: it must close every
// element it opens and stay inside, and carry no DTD, processing instruction or
// entity the receiver would not know.
bool isWellFormedFragment(const QString &fragment) {
    // The wrapper does the checking: "<b>hi" fails because our "</body>" meets an open "b", and a
    // fragment that closes the body itself leaves content after the root, which is an error too.
    // Predefined entities such as "&amp;" arrive as plain characters and pass.
    QXmlStreamReader reader(wrapInXhtmlBody(fragment));
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::EntityReference: return false;
        default: break;
        }
    }
    // atEnd() is also true after an error, so only this test tells a complete read from a broken
    // one.
    return !reader.hasError();
}

// Re-emits a well-formed fragment through a writer that has no device to write to.
void writeFragmentTokens(QXmlStreamWriter *writer, const QString &fragment) {
    // Expects a fragment that isWellFormedFragment accepted; reader errors are not looked at here.
    QXmlStreamReader reader(wrapInXhtmlBody(fragment));
    // Counts open elements including the wrapper, which is never written. For "<b>x</b>" the body
    // takes it from 0 to 1 silently, "b" to 2 and is written, its end returns to 1 and is written,
    // and the body's end reaches 0 and is not.
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (depth++ == 0) break; // our own body
            writer->writeStartElement(reader.qualifiedName().toString());
            // Elements and attributes are written by their qualified names, so the declarations
            // their prefixes rely on are copied as ordinary attributes.
            for (const QXmlStreamNamespaceDeclaration &ns : reader.namespaceDeclarations()) {
                writer->writeAttribute(ns.prefix().isEmpty()
                                           ? QStringLiteral("xmlns")
                                           : QStringLiteral("xmlns:") + ns.prefix(),
                                       ns.namespaceUri().toString());
            }
            for (const QXmlStreamAttribute &attr : reader.attributes()) {
                writer->writeAttribute(attr.qualifiedName().toString(), attr.value().toString());
            }
            break;
        case QXmlStreamReader::EndElement:
            if (--depth > 0) writer->writeEndElement();
            break;
        case QXmlStreamReader::Characters: writer->writeCharacters(reader.text().toString()); break;
        case QXmlStreamReader::Comment: writer->writeComment(reader.text().toString()); break;
        default: break;
        }
    }
}

} // namespace

// The initial values are those of a message without the matching child. parse copies them from a
// fresh instance field by field, so a field added here needs a line there as well, or a reused
// object keeps its old value.
class JxMessagePrivate : public QSharedData {
public:
    // Messages built locally start as Chat, while parse falls back to Normal.
    JxMessage::Type type = JxMessage::Chat;
    QDateTime stamp;
    StampType stampType = DelayedDelivery;
    JxMessage::State state = JxMessage::None;
    bool attentionRequested = false;
    QString body;
    QString subject;
    QString thread;
    QString xhtml;
    QString receiptId;
    bool receiptRequested = false;
    QString mucInvitationJid;
    QString mucInvitationPassword;
    QString mucInvitationReason;
    bool markable = false;
    JxMessage::Marker marker = JxMessage::NoMarker;
    QString markedId;
    QString markedThread;
    // The first reason found while parsing, empty when there was none; toXml does not write it.
    QString malformed;
};

JxMessage::JxMessage(const QString &from, const QString &to, const QString &body,
                     const QString &thread)
    : JxStanza(from, to), d(new JxMessagePrivate) {
    d->body = body;
    d->thread = thread;
}

JxMessage::JxMessage(const JxMessage &other) = default;
JxMessage::~JxMessage() = default;
JxMessage &JxMessage::operator=(const JxMessage &other) = default;

JxMessage::Type JxMessage::type() const { return d->type; }
void JxMessage::setType(JxMessage::Type type) { d->type = type; }
QString JxMessage::body() const { return d->body; }
void JxMessage::setBody(const QString &body) { d->body = body; }
QString JxMessage::subject() const { return d->subject; }
void JxMessage::setSubject(const QString &subject) { d->subject = subject; }
QString JxMessage::thread() const { return d->thread; }
void JxMessage::setThread(const QString &thread) { d->thread = thread; }
QString JxMessage::xhtml() const { return d->xhtml; }
void JxMessage::setXhtml(const QString &xhtml) { d->xhtml = xhtml; }
JxMessage::State JxMessage::state() const { return d->state; }
void JxMessage::setState(JxMessage::State state) { d->state = state; }
QDateTime JxMessage::stamp() const { return d->stamp; }
// Leaves the stamp's form alone: a message parsed with a legacy delay still writes the legacy form
// after a new stamp is set.
void JxMessage::setStamp(const QDateTime &stamp) { d->stamp = stamp; }
bool JxMessage::isAttentionRequested() const { return d->attentionRequested; }
void JxMessage::setAttentionRequested(bool requested) { d->attentionRequested = requested; }
bool JxMessage::isReceiptRequested() const { return d->receiptRequested; }

// A receipt names the message it confirms by id, so asking for one gives the message an id if it
// has none. An existing id is kept, and withdrawing the request does not remove it.
void JxMessage::setReceiptRequested(bool requested) {
    d->receiptRequested = requested;
    if (requested && id().isEmpty()) generateAndSetNextId();
}

QString JxMessage::receiptId() const { return d->receiptId; }
void JxMessage::setReceiptId(const QString &id) { d->receiptId = id; }
QString JxMessage::mucInvitationJid() const { return d->mucInvitationJid; }
// The jid decides whether an invitation is written at all; a password or reason without it is not
// sent.
void JxMessage::setMucInvitationJid(const QString &jid) { d->mucInvitationJid = jid; }
QString JxMessage::mucInvitationPassword() const { return d->mucInvitationPassword; }
void JxMessage::setMucInvitationPassword(const QString &password) {
    d->mucInvitationPassword = password;
}
QString JxMessage::mucInvitationReason() const { return d->mucInvitationReason; }
void JxMessage::setMucInvitationReason(const QString &reason) { d->mucInvitationReason = reason; }
bool JxMessage::isMarkable() const { return d->markable; }
void JxMessage::setMarkable(bool markable) { d->markable = markable; }
JxMessage::Marker JxMessage::marker() const { return d->marker; }
void JxMessage::setMarker(JxMessage::Marker marker) { d->marker = marker; }
QString JxMessage::markedId() const { return d->markedId; }
// Takes effect on the wire only together with setMarker, as toXml writes the id as part of the
// marker element.
void JxMessage::setMarkerId(const QString &id) { d->markedId = id; }
QString JxMessage::markedThread() const { return d->markedThread; }
void JxMessage::setMarkedThread(const QString &thread) { d->markedThread = thread; }

void JxMessage::parse(const QDomElement &element) {
    JxStanza::parse(element);

    // A missing or unknown type attribute leaves this value in place.
    d->type = Normal;
    const QString type = element.attribute(QStringLiteral("type"));
    for (int i = 0; i < 5; ++i) {
        if (type == QLatin1String(message_types[i])) {
            d->type = Type(i);
            break;
        }
    }
    // What the element does not carry is absent, whatever this object held before.
    const JxMessagePrivate fresh;
    d->body = fresh.body;
    d->subject = fresh.subject;
    d->thread = fresh.thread;
    d->xhtml = fresh.xhtml;
    d->state = fresh.state;
    d->stamp = fresh.stamp;
    d->stampType = fresh.stampType;
    d->attentionRequested = fresh.attentionRequested;
    d->receiptId = fresh.receiptId;
    d->receiptRequested = fresh.receiptRequested;
    d->mucInvitationJid = fresh.mucInvitationJid;
    d->mucInvitationPassword = fresh.mucInvitationPassword;
    d->mucInvitationReason = fresh.mucInvitationReason;
    d->markable = fresh.markable;
    d->marker = fresh.marker;
    d->markedId = fresh.markedId;
    d->markedThread = fresh.markedThread;
    // Has to be empty before the walk, which keeps only the first reason and tests for emptiness
    // to know whether it has one.
    d->malformed.clear();

    // One walk over the children: each one read is found by name and namespace, as the
    // message reading table (xmpp/message_reading.json, which the service reads too) lists
    // them, the body, subject and thread in the stanza's own namespace; a second child of any
    // row makes the stanza malformed instead of letting its place decide.
    namespace Once = JxReading::Once;
    // One slot for each row of the table; a null element means the child has not been seen.
    QDomElement once[Once::Count];
    const QString ownNs = element.namespaceURI();
    QList<JxElement> extensions;
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString name = jxLocalName(child);
        const QString ns = child.namespaceURI();
        const int row = jxOnceOnlyRow(name, ns, ownNs);
        if (row >= 0) {
            // The first child of a row supplies the value and later ones only mark the stanza:
            // with bodies "A" and "B" the body is "A" and malformed() gives the reason of the body
            // row. A repetition inside the first child is recorded likewise, unless a reason is
            // already there.
            if (once[row].isNull()) {
                once[row] = child;
                const QString within = jxRepeatedWithin(child, row);
                if (!within.isEmpty() && d->malformed.isEmpty()) d->malformed = within;
            } else if (d->malformed.isEmpty()) {
                d->malformed = QLatin1String(JxReading::onceOnly[row].why);
            }
        }
        // Independent of the table lookup: a child such as "markable" is both read into a field
        // and kept as an extension.
        if (isMessageExtension(name, ns)) extensions.append(JxElement(child));
    }
    setExtensions(extensions);
    const QDomElement &body = once[Once::Body], &subject = once[Once::Subject],
                      &thread = once[Once::Thread], &state = once[Once::ChatState],
                      &html = once[Once::Html], &received = once[Once::Receipt],
                      &request = once[Once::ReceiptRequest], &delay = once[Once::Delay],
                      &legacyDelay = once[Once::LegacyDelay], &invitation = once[Once::Invitation],
                      &attention = once[Once::Attention], &markable = once[Once::Markable],
                      &marker = once[Once::Marker];

    // An absent child is a null element, whose text() is an empty string, so these three need no
    // test.
    d->body = body.text();
    d->subject = subject.text();
    d->thread = thread.text();

    if (!state.isNull()) {
        const QString name = jxLocalName(state);
        // The states share one slot, so the element's name picks the value: "composing" is at
        // index 4 and becomes State(4). A name not in the table leaves None.
        for (int i = Active; i <= Paused; ++i) {
            if (name == QLatin1String(chat_states[i])) d->state = State(i);
        }
    }

    if (!html.isNull()) {
        const JxChild xhtmlBody =
            jxSingleChild(html, QStringLiteral("body"), QLatin1String(ns_xhtml));
        // With no body, or more than one, the markup is left empty instead of choosing between
        // them.
        if (!xhtmlBody.element.isNull() && !xhtmlBody.repeated) {
            QString xhtml = QString::fromUtf8(serialiseMessage(xhtmlBody.element));
            // Peels the wrapper off as text: a body holding "<p>Hi</p>" loses its start tag up to
            // the first ">", then the XHTML namespace declarations left on inner elements, then
            // "</body>", leaving "<p>Hi</p>". toXml puts the body and its namespace back. A
            // self-closed body ends at that first ">" and leaves nothing.
            xhtml.remove(0, xhtml.indexOf(QLatin1Char('>')) + 1);
            xhtml.remove(QStringLiteral(" xmlns=\"") + QLatin1String(ns_xhtml) + QLatin1Char('"'));
            xhtml.remove(QStringLiteral("</body>"));
            d->xhtml = xhtml.trimmed();
        }
    }

    if (!received.isNull()) {
        d->receiptId = received.attribute(QStringLiteral("id"));
        // A receipt without an id of its own takes the id of the stanza carrying it, so this must
        // run after JxStanza::parse. If both are empty, no receipt is recorded.
        if (d->receiptId.isEmpty()) d->receiptId = id();
    }
    d->receiptRequested = !request.isNull();

    if (!delay.isNull()) {
        d->stamp = JxUtils::datetimeFromString(delay.attribute(QStringLiteral("stamp")));
        d->stampType = DelayedDelivery;
    }
    // The legacy stamp counts only when the newer one is absent or could not be read, so a message
    // carrying both keeps the newer.
    if (!legacyDelay.isNull() && !d->stamp.isValid()) {
        d->stamp = legacyStampFromString(legacyDelay.attribute(QStringLiteral("stamp")));
        d->stampType = LegacyDelayedDelivery;
    }
    if (!invitation.isNull()) {
        d->mucInvitationJid = invitation.attribute(QStringLiteral("jid"));
        d->mucInvitationPassword = invitation.attribute(QStringLiteral("password"));
        d->mucInvitationReason = invitation.attribute(QStringLiteral("reason"));
    }
    d->attentionRequested = !attention.isNull();
    d->markable = !markable.isNull();
    if (!marker.isNull()) {
        const QString name = jxLocalName(marker);
        // Works like the chat state loop, from index 1, as slot 0 is the empty name.
        for (int i = Received; i <= Acknowledged; ++i) {
            if (name == QLatin1String(marker_types[i])) d->marker = Marker(i);
        }
        d->markedId = marker.attribute(QStringLiteral("id"));
        d->markedThread = marker.attribute(QStringLiteral("thread"));
    }
}

// parse fills the fields even from a stanza with repeated children, so a caller that wants to
// refuse one must ask here after parsing.
QString JxMessage::malformed() const { return d->malformed; }

void JxMessage::toXml(QXmlStreamWriter *writer) const {
    writer->writeStartElement(QStringLiteral("message"));
    helperToXmlAddAttribute(writer, QStringLiteral("xml:lang"), lang());
    helperToXmlAddAttribute(writer, QStringLiteral("id"), id());
    helperToXmlAddAttribute(writer, QStringLiteral("to"), to());
    helperToXmlAddAttribute(writer, QStringLiteral("from"), from());
    // Guards the table index; a value outside the five names is written without a type attribute.
    if (d->type >= 0 && d->type < 5) {
        writer->writeAttribute(QStringLiteral("type"), QLatin1String(message_types[d->type]));
    }
    // Empty texts are left out, so an empty body and a missing one look the same to the receiver.
    if (!d->subject.isEmpty())
        helperToXmlAddTextElement(writer, QStringLiteral("subject"), d->subject);
    if (!d->body.isEmpty()) helperToXmlAddTextElement(writer, QStringLiteral("body"), d->body);
    if (!d->thread.isEmpty())
        helperToXmlAddTextElement(writer, QStringLiteral("thread"), d->thread);
    error().toXml(writer);

    // None would index the empty name and a value past Paused would run off the table.
    if (d->state > None && d->state <= Paused) {
        writer->writeStartElement(QLatin1String(chat_states[d->state]));
        writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_chat_states));
        writer->writeEndElement();
    }

    if (!d->xhtml.isEmpty()) {
        writer->writeStartElement(QStringLiteral("html"));
        writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_xhtml_im));
        writer->writeStartElement(QStringLiteral("body"));
        writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_xhtml));
        // Markup that fails the check is escaped: "<b>hi" is sent as "&lt;b&gt;hi", and the
        // receiver sees the tags as text.
        if (!isWellFormedFragment(d->xhtml)) {
            // Not markup we can vouch for: it travels as text and cannot break the stream.
            writer->writeCharacters(d->xhtml);
        } else if (writer->device()) {
            // The writer holds back the ">" of a start tag until content follows. Without this
            // empty write, the raw bytes below would land inside the body's tag.
            writer->writeCharacters(QString()); // closes the start tag
            // Goes past the writer, so the markup is not escaped a second time; the bytes are
            // UTF-8 and have to match the encoding of the rest of the stream.
            writer->device()->write(d->xhtml.toUtf8());
        } else {
            // A writer that fills a QString has no device, so the markup is replayed token by
            // token.
            writeFragmentTokens(writer, d->xhtml);
        }
        writer->writeEndElement();
        writer->writeEndElement();
    }

    if (d->stamp.isValid()) {
        // The legacy form carries no zone and is read back as UTC, so the conversion has to come
        // first: 12:00 at two hours ahead of UTC is written as "T10:00:00".
        const QDateTime utc = d->stamp.toUTC();
        if (d->stampType == DelayedDelivery) {
            writer->writeStartElement(QStringLiteral("delay"));
            writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_delayed_delivery));
            helperToXmlAddAttribute(writer, QStringLiteral("stamp"),
                                    JxUtils::datetimeToString(utc));
        } else {
            writer->writeStartElement(QStringLiteral("x"));
            writer->writeAttribute(QStringLiteral("xmlns"),
                                   QLatin1String(ns_legacy_delayed_delivery));
            helperToXmlAddAttribute(writer, QStringLiteral("stamp"),
                                    utc.toString(QStringLiteral("yyyyMMddThh:mm:ss")));
        }
        writer->writeEndElement();
    }

    // A non-empty id is what makes this message a receipt; there is no separate flag.
    if (!d->receiptId.isEmpty()) {
        writer->writeStartElement(QStringLiteral("received"));
        writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_message_receipts));
        writer->writeAttribute(QStringLiteral("id"), d->receiptId);
        writer->writeEndElement();
    }
    if (d->receiptRequested) {
        writer->writeStartElement(QStringLiteral("request"));
        writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_message_receipts));
        writer->writeEndElement();
    }
    if (d->attentionRequested) {
        writer->writeStartElement(QStringLiteral("attention"));
        writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_attention));
        writer->writeEndElement();
    }
    if (!d->mucInvitationJid.isEmpty()) {
        writer->writeStartElement(QStringLiteral("x"));
        writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_conference));
        writer->writeAttribute(QStringLiteral("jid"), d->mucInvitationJid);
        helperToXmlAddAttribute(writer, QStringLiteral("password"), d->mucInvitationPassword);
        helperToXmlAddAttribute(writer, QStringLiteral("reason"), d->mucInvitationReason);
        writer->writeEndElement();
    }
    if (d->markable) {
        writer->writeStartElement(QStringLiteral("markable"));
        writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_chat_markers));
        writer->writeEndElement();
    }
    // The same guard as for chat states. The id attribute is written even when it is empty.
    if (d->marker > NoMarker && d->marker <= Acknowledged) {
        writer->writeStartElement(QLatin1String(marker_types[d->marker]));
        writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_chat_markers));
        writer->writeAttribute(QStringLiteral("id"), d->markedId);
        helperToXmlAddAttribute(writer, QStringLiteral("thread"), d->markedThread);
        writer->writeEndElement();
    }

    // A received markable flag or marker is kept among the extensions as well; what the
    // fields above wrote is not written a second time.
    extensionsToXml(writer, [this](const JxElement &e) {
        // Returning true leaves the extension out. Extensions of other namespaces are always
        // written; within chat markers, only the flag or the marker name that the fields have just
        // produced is held back.
        if (e.attribute(QStringLiteral("xmlns")) != QLatin1String(ns_chat_markers)) return false;
        if (d->markable && e.tagName() == QLatin1String("markable")) return true;
        return d->marker > NoMarker && d->marker <= Acknowledged &&
               e.tagName() == QLatin1String(marker_types[d->marker]);
    });
    writer->writeEndElement();
}
