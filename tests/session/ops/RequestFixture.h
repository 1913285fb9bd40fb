#pragma once

// The session manager with its own IQ engine, writing into a list instead of a socket, and
// answering from the service domain as the server does. Header-only; shared by the tests
// of this folder.

#include "protocol/DeploymentSettings.h"
#include "protocol/XmppIqManager.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "support/TempWorkingDir.h"

#include <QDomDocument>
#include <QXmlStreamWriter>

#include <memory>

namespace OpsTest {

constexpr const char *kBase = "https://im.ops.test";

// JSON written with single quotes, to keep the rows readable.
inline QString j(const char *text) {
    return QString::fromUtf8(text).replace(QLatin1Char('\''), QLatin1Char('"'));
}

inline QString ns(const char *path) {
    return QLatin1String(kBase) + QStringLiteral("/protocol/xmpp/iq/") + QLatin1String(path);
}

struct Sent {
    QString id, type, to, element, xmlns, req;
};

class RequestFixture {
public:
    // Without ownDir the test provides the working directory (and its databases).
    explicit RequestFixture(bool ownDir = true) {
        if (ownDir) dir = std::make_unique<TestSupport::TempWorkingDir>();
        Xmpp::DeploymentSettings::setNamespaceBase(QLatin1String(kBase));
        Xmpp::server().xmppDomain = QStringLiteral("im.test");
        Xmpp::setSelf(QStringLiteral("u100"));
        manager = std::make_unique<Xmpp::XmppManager>();
        manager->iqManager()->setStanzaWriter([this](const JxStanza &stanza) {
            QByteArray bytes;
            {
                QXmlStreamWriter writer(&bytes);
                stanza.toXml(&writer);
            }
            QDomDocument doc;
            doc.setContent(bytes, true);
            const QDomElement root = doc.documentElement();
            const QDomElement child = root.firstChildElement();
            sent.append(
                Sent{root.attribute(QStringLiteral("id")), root.attribute(QStringLiteral("type")),
                     root.attribute(QStringLiteral("to")), child.localName(), child.namespaceURI(),
                     child.firstChildElement(QStringLiteral("req")).text()});
            return true;
        });
    }
    ~RequestFixture() {
        manager.reset();
        Xmpp::setSelf(QString());
        Xmpp::DeploymentSettings::reset();
    }

    bool answer(const QString &id, const QString &type, const QString &inner = QString()) {
        QDomDocument doc;
        doc.setContent(QStringLiteral("<iq xmlns='jabber:client' from='im.test' id='%1' "
                                      "type='%2'>%3</iq>")
                           .arg(id, type, inner),
                       true);
        return manager->iqManager()->handleStanza(doc.documentElement());
    }

    void tick(int count = 1) {
        for (int i = 0; i < count; ++i) manager->iqManager()->timeoutHandler();
    }

    std::unique_ptr<TestSupport::TempWorkingDir> dir;
    std::unique_ptr<Xmpp::XmppManager> manager;
    QList<Sent> sent;
};

} // namespace OpsTest
