#include "session/message/MessageWorker.h"

#include "core/threadhandoff.h"
#include "session/message/ChatMessage.h"

#include <QDomDocument>
#include <QHash>
#include <QTextStream>
#include <QThread>

#include <memory>

namespace Xmpp {
namespace {

// Escapes what a parser would read back otherwise: markup, and a carriage return, which it
// turns into a line feed; in an attribute value (in double quotes) also the quote and the
// tabs and line feeds it would turn into spaces.
void appendEscaped(QString &out, const QString &text, bool attribute) {
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '\r': out += QLatin1String("&#xd;"); break;
        case '"':
            if (attribute) out += QLatin1String("&quot;");
            else out += c;
            break;
        case '\t':
            if (attribute) out += QLatin1String("&#x9;");
            else out += c;
            break;
        case '\n':
            if (attribute) out += QLatin1String("&#xa;");
            else out += c;
            break;
        default: out += c;
        }
    }
}

void appendAttribute(QString &out, const QString &name, const QString &value) {
    out += QLatin1Char(' ') + name + QLatin1String("=\"");
    appendEscaped(out, value, true);
    out += QLatin1Char('"');
}

// Prefix ("" = the default namespace) to namespace, as declared around the element.
using Scope = QHash<QString, QString>;

// Declares the prefix's namespace on the element being written unless it is in scope.
void declare(QString &out, Scope &scope, const QString &prefix, const QString &ns) {
    if (prefix == QLatin1String("xml")) return; // bound by XML itself
    const auto known = scope.constFind(prefix);
    if (known != scope.constEnd() ? *known == ns : ns.isEmpty()) return;
    appendAttribute(
        out, prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix, ns);
    scope.insert(prefix, ns);
}

void appendElement(QString &out, const QDomElement &element, Scope scope) {
    // In a namespace-aware tree the name is the local one; the prefix is kept apart.
    const QString prefix = element.prefix();
    const QString name =
        prefix.isEmpty() ? element.tagName() : prefix + QLatin1Char(':') + element.localName();
    out += QLatin1Char('<') + name;
    const QString ns = element.namespaceURI();
    // A declaration the tree holds as an attribute (an element built without namespace
    // processing) is written as it stands; one of an element in a namespace follows from
    // the namespaces themselves.
    const bool plain = ns.isNull();
    if (!plain) declare(out, scope, prefix, ns);
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        const QString attributePrefix = attribute.prefix();
        const QString attributeName =
            attributePrefix.isEmpty() ? attribute.name()
                                      : attributePrefix + QLatin1Char(':') + attribute.localName();
        const bool declaration = attributeName == QLatin1String("xmlns") ||
                                 attributeName.startsWith(QLatin1String("xmlns:"));
        if (declaration && !plain) continue;
        if (!declaration && !attributePrefix.isEmpty())
            declare(out, scope, attributePrefix, attribute.namespaceURI());
        appendAttribute(out, attributeName, attribute.value());
    }
    if (!element.hasChildNodes()) {
        out += QLatin1String("/>");
        return;
    }
    out += QLatin1Char('>');
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement()) appendElement(out, child.toElement(), scope);
        else if (child.isText() || child.isCDATASection())
            appendEscaped(out, child.nodeValue(), false); // a CDATA section as plain text
    }
    out += QLatin1String("</") + name + QLatin1Char('>');
}

// A pulled message on its way to the worker thread, whole.
struct PulledDocument {
    QDomDocument document;
    int status = -1;
    ServiceEntry entry;
};

} // namespace

QByteArray MessageWorker::stanzaBytes(const QDomElement &element) {
    if (element.isNull()) return QByteArray();
    QString out;
    out.reserve(4096);
    appendElement(out, element, Scope());
    return out.toUtf8();
}

MessageWorker::MessageWorker(QThread *thread) {
    moveToThread(thread);
    qRegisterMetaType<QSharedPointer<Xmpp::ChatMessage>>();
    qRegisterMetaType<QDomDocument>();
    connect(this, &MessageWorker::handleChatDocument, this, &MessageWorker::onHandleChatDocument);
    thread->start();
}

void MessageWorker::handleChatStanza(const QDomElement &element, int pulledStatus) {
    // A deep copy costs a fraction of writing the stanza out and reading it back in (the
    // DOM's reader takes some 90 us for a secure text); the queued signal holds the only
    // handle to it once this function returns.
    QDomDocument copy;
    if (!element.isNull()) copy.appendChild(copy.importNode(element, true));
    emit handleChatDocument(copy, pulledStatus);
}

void MessageWorker::handleOwnDocument(QDomDocument &&document, int pulledStatus,
                                      const ServiceEntry &entry) {
    // The call takes along what is its own, and frees it where it runs: the document's only
    // handle, and a copy of the entry's uid made for it rather than a second reference to the
    // caller's string. The calling thread may let its own go at any time then. Qt makes the
    // call object around the function and frees it on whichever thread drops it last, both
    // inside its own code: the function is queued as a told hand-off (core/threadhandoff.h),
    // so that what was made here before the call and the call object's end are ordered for
    // ThreadSanitizer, and whatever this thread writes after it is not.
    auto pulled = std::make_unique<PulledDocument>();
    pulled->document = document;
    document = QDomDocument();
    pulled->status = pulledStatus;
    const auto ownString = [](const QString &text) {
        return text.isNull() ? QString() : QString(text.constData(), text.size());
    };
    pulled->entry = {ownString(entry.uid), entry.seqNo, entry.timestamp, ownString(entry.marker),
                     entry.markPlace};
    auto read = [this, call = std::move(pulled)]() mutable {
        const std::unique_ptr<PulledDocument> own = std::move(call);
        auto message = QSharedPointer<ChatMessage>::create();
        message->parse(own->document.documentElement());
        if (!saysItsEntry(*message, own->entry)) {
            QDomElement root = own->document.documentElement();
            if (!takeServiceEntry(root, own->entry)) return;
            message->parse(root);
        }
        message->setPulledStatus(own->status);
        message->setPulledTime(own->entry.timestamp);
        message->setServiceMark(own->entry.marker, own->entry.markPlace);
        emit receiveChatMessage(message);
    };
    // Queued after the documents before it, so the order of arrival holds.
    QMetaObject::invokeMethod(this, ThreadHandOff::queuedCall(std::move(read)),
                              Qt::QueuedConnection);
}

void MessageWorker::release(QVector<QSharedPointer<ChatMessage>> messages) {
    // The call object holds them, and goes on the worker thread once it has run there (or on
    // this one, should Qt drop it here last: the told hand-off orders either end).
    QMetaObject::invokeMethod(
        this, ThreadHandOff::queuedCall([held = std::move(messages)] { Q_UNUSED(held) }),
        Qt::QueuedConnection);
}

void MessageWorker::onHandleChatDocument(QDomDocument document, int pulledStatus) {
    auto message = QSharedPointer<ChatMessage>::create();
    message->parse(document.documentElement());
    message->setPulledStatus(pulledStatus);
    emit receiveChatMessage(message);
}

} // namespace Xmpp
