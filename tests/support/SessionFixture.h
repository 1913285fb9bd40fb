#pragma once

// The session manager with its real IQ engine, presence manager and message manager,
// writing into lists instead of a socket. It answers a request by id with a result (built
// with the wire schema), an error or silence, from the service domain as the server does
// (the engine takes answers only from the addressee); the test drives the one-second
// tick, so sixty tries of ten seconds pass at once. Header-only; a test using it links `session`.

#include "protocol/DeploymentSettings.h"
#include "protocol/XmppIqManager.h"
#include "protocol/XmppPresenceManager.h"
#include "protocol/protobufLayer.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/XmppMessageManager.h"
#include "session/registry/Peers.h"
#include "storage/localdb.h"
#include "support/TempWorkingDir.h"
#include "xmpp/JxStanza.h"

#include <QDomDocument>
#include <QXmlStreamWriter>

#include <google/protobuf/message_lite.h>

#include <memory>

namespace TestSupport {

constexpr const char *kSessionBase = "https://im.ops.test";
constexpr const char *kSessionDomain = "im.test";
constexpr const char *kSessionSelf = "u100";

// JSON written with single quotes, to keep the rows readable.
inline QString j(const char *text) {
    return QString::fromUtf8(text).replace(QLatin1Char('\''), QLatin1Char('"'));
}

// The namespace of a custom IQ payload: the protocol base and the path.
inline QString iqNamespace(const QString &path) {
    return QLatin1String(kSessionBase) + QStringLiteral("/protocol/xmpp/iq/") + path;
}
inline QString iqNamespace(const char *path) { return iqNamespace(QLatin1String(path)); }

// One stanza the manager wrote: its attributes, its first child element (name and
// namespace), the text of that child's <req> (the Base64 payload of a custom IQ) and the
// whole XML.
struct SentStanza {
    QString kind; // "iq", "message" or "presence"
    QString id, type, to, element, xmlns, req;
    QString xml;
    // The request payload decoded into a message of the schema.
    template <typename T>
    T payload() const {
        return protobuf::tolerantFrom<T>(req.toUtf8());
    }
};

class SessionFixture {
public:
    // What the fixture's own working directory holds: nothing, or the own account's
    // databases, opened (the peer registry then loads and stores peers; it is emptied and
    // the databases closed at the end). The test keeps an InitOpenSSL alive.
    enum class Storage { None, AccountDatabases };

    // Without ownDir the test provides the working directory (and its databases).
    explicit SessionFixture(bool ownDir = true, Storage storage = Storage::None) {
        if (ownDir) dir = std::make_unique<TempWorkingDir>();
        if (ownDir && storage == Storage::AccountDatabases)
            databasesOpen = Local::DB::initDB(QLatin1String(kSessionSelf) + QLatin1Char('@') +
                                                  QLatin1String(kSessionDomain),
                                              QByteArray(32, '\x5a'));
        Xmpp::DeploymentSettings::setNamespaceBase(QLatin1String(kSessionBase));
        Xmpp::server().xmppDomain = QLatin1String(kSessionDomain);
        Xmpp::setSelf(QLatin1String(kSessionSelf));
        manager = std::make_unique<Xmpp::XmppManager>();
        manager->iqManager()->setStanzaWriter([this](const JxStanza &s) { return record(s); });
        manager->messageManager()->setStanzaWriter([this](const JxStanza &s) { return record(s); });
        manager->presenceManager()->setStanzaWriter(
            [this](const JxStanza &s) { return record(s); });
        manager->setStateSource([this] { return clientState; });
    }
    ~SessionFixture() {
        manager.reset();
        if (databasesOpen) {
            Xmpp::peerData()->clear();
            Local::DB::closeDB();
        }
        Xmpp::setSelf(QString());
        Xmpp::DeploymentSettings::reset();
    }

    // Answers the request `id` with an IQ of `type` ("result" or "error") holding `inner`.
    bool answer(const QString &id, const QString &type, const QString &inner = QString()) {
        QDomDocument doc;
        doc.setContent(QStringLiteral("<iq xmlns='jabber:client' from='%1' id='%2' "
                                      "type='%3'>%4</iq>")
                           .arg(QLatin1String(kSessionDomain), id, type, inner),
                       true);
        return manager->iqManager()->handleStanza(doc.documentElement());
    }
    // A result carrying `response` as the Base64 payload of <element><result>, the
    // element and namespace those of the request.
    bool answerResult(const SentStanza &request, const google::protobuf::MessageLite &response) {
        return answer(request.id, QStringLiteral("result"),
                      resultElement(request.element, request.xmlns,
                                    QString::fromLatin1(protobuf::base64ByteArrayFrom(&response))));
    }
    // A result whose <result> text is given as it stands (for undecodable replies).
    bool answerText(const SentStanza &request, const QString &text) {
        return answer(request.id, QStringLiteral("result"),
                      resultElement(request.element, request.xmlns, text));
    }
    bool answerError(const SentStanza &request, const QString &inner = QString()) {
        return answer(request.id, QStringLiteral("error"), inner);
    }

    // One-second ticks of the engines.
    void tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            manager->iqManager()->timeoutHandler();
            manager->presenceManager()->timeoutHandler();
            manager->messageManager()->timeoutHandler();
        }
    }

    // The stanzas written, oldest first; `iqs()` only the IQs.
    QList<SentStanza> iqs() const {
        QList<SentStanza> out;
        for (const SentStanza &s : sent)
            if (s.kind == QLatin1String("iq")) out.append(s);
        return out;
    }
    QList<SentStanza> messages() const { return ofKind("message"); }
    QList<SentStanza> presences() const { return ofKind("presence"); }

    std::unique_ptr<TempWorkingDir> dir;
    std::unique_ptr<Xmpp::XmppManager> manager;
    QList<SentStanza> sent;
    // False makes every write fail (a broken stream).
    bool writable = true;
    bool databasesOpen = false;
    // What the manager's state() reports: 0 disconnected, 1 connecting, 2 connected.
    int clientState = 0;

    // A stanza as the server would read it, with namespaces.
    static QDomDocument stanzaDocument(const JxStanza &stanza, QByteArray *bytes = nullptr) {
        QByteArray written;
        {
            QXmlStreamWriter writer(&written);
            stanza.toXml(&writer);
        }
        QDomDocument doc;
        doc.setContent(written, true);
        if (bytes) *bytes = written;
        return doc;
    }

private:
    QList<SentStanza> ofKind(const char *kind) const {
        QList<SentStanza> out;
        for (const SentStanza &s : sent)
            if (s.kind == QLatin1String(kind)) out.append(s);
        return out;
    }

    static QString resultElement(const QString &element, const QString &xmlns,
                                 const QString &text) {
        return QStringLiteral("<%1 xmlns='%2'><result>%3</result></%1>")
            .arg(element, xmlns, text.toHtmlEscaped());
    }

    bool record(const JxStanza &stanza) {
        QByteArray bytes;
        const QDomDocument doc = stanzaDocument(stanza, &bytes);
        const QDomElement root = doc.documentElement();
        const QDomElement child = root.firstChildElement();
        SentStanza s;
        s.kind = root.localName();
        s.id = root.attribute(QStringLiteral("id"));
        s.type = root.attribute(QStringLiteral("type"));
        s.to = root.attribute(QStringLiteral("to"));
        s.element = child.localName();
        s.xmlns = child.namespaceURI();
        s.req = child.firstChildElement(QStringLiteral("req")).text();
        s.xml = QString::fromUtf8(bytes);
        sent.append(s);
        return writable;
    }
};

} // namespace TestSupport
