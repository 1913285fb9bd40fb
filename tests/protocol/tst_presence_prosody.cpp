#include <QtTest>

#include "protocol/DeploymentSettings.h"
#include "protocol/IqNamespace.h"
#include "protocol/PresencePushTarget.h"
#include "protocol/XmppPresenceManager.h"
#include "protocol/XmppResultHandler.h"
#include "protocol/protobufLayer.h"
#include "protocol/wire/messageSync.pb.h"
#include "servers/ProsodyServer.h"
#include "support/ContactPeer.h"
#include "support/LogCapture.h"
#include "support/ProsodyLogin.h"
#include "support/PythonScript.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeSessionServices.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxClientExtension.h"
#include "xmpp/JxConfiguration.h"
#include "xmpp/JxElement.h"
#include "xmpp/JxMessage.h"
#include "xmpp/JxPresence.h"

#include <QXmlStreamWriter>

#include <memory>

using namespace Xmpp;

namespace {

// Counts what reaches the session manager's side.
class PushCounter : public PresencePushTarget {
public:
    int calls = 0;
    void onCleanSessionUnreadPresence(const QString &) override { ++calls; }
    void onDeleteSessionPresence(const QString &) override { ++calls; }
    void onDeleteSessionMsgsPresence(const QString &, const QVector<quint64> &) override {
        ++calls;
    }
    void addChannleToSubscribe(const QString &) override { ++calls; }
    bool syncChannelInfoWithVersion(quint64) override { return ++calls; }
    void onDeleteAllMessage() override { ++calls; }
    QString sessionIdToName(const QString &id) const override { return id; }
    void groupAttentionMsgsSetByPresence(const QString &, const QList<quint64> &, bool) override {
        ++calls;
    }
    void groupTopMsgsConfrimByPresence(const QString &, const QList<quint64> &) override {
        ++calls;
    }
};

// Sees whatever the client's extensions before it let through.
class Tail : public JxClientExtension {
public:
    QStringList seen;
    bool handleStanza(const QDomElement &element) override {
        seen << element.tagName();
        return false;
    }
};

// <name xmlns="..." [id="..."]>text</name>
JxElement element(const QString &name, const QString &xmlns, const QString &text,
                  const QString &id = QString()) {
    JxElement e;
    e.setTagName(name);
    e.setAttribute(QStringLiteral("xmlns"), xmlns);
    if (!id.isEmpty()) e.setAttribute(QStringLiteral("id"), id);
    e.setValue(text);
    return e;
}

// A stanza as the text another client writes on its stream.
QString xmlOf(const JxStanza &stanza) {
    QString xml;
    QXmlStreamWriter writer(&xml);
    stanza.toXml(&writer);
    return xml;
}

} // namespace

// The presence manager against a real server, where every stanza carries the sender's
// real address. The other account is an independent client, slixmpp
// (tests/servers/contact_peer.py), which writes the stanzas as given.
class TestPresenceProsody : public QObject {
    Q_OBJECT

    TestServers::ProsodyServer m_server;

    bool login(JxClient &client, const QString &password, const QString &user) {
        return TestSupport::signIn(client, TestSupport::prosodyConfig(m_server, user, password));
    }

private slots:
    void initTestCase() {
        if (!TestServers::ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        if (!TestSupport::runPython(QStringLiteral("import slixmpp")).ok)
            QSKIP("python3-slixmpp is not installed");
        // The other account signs in with its password.
        m_server.setExtraConfig(QStringLiteral("tessaly_allow_plain = true"));
        for (const char *user : {"u2002", "u2003"}) {
            const QString name = QLatin1String(user);
            QVERIFY(m_server.addAccount(name, QStringLiteral("secret-") + name,
                                        QStringLiteral("sess-") + name));
        }
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    }

    // Another account sends what only the service may send: a directed presence with a
    // push namespace and a message whose "received" child names a pending presence. The
    // server stamps the sender's real address on both, and both are ignored; every
    // presence still reaches the extensions after the presence manager.
    void pushesFromAnAccountIgnored() {
        DeploymentSettings::setNamespaceBase(QStringLiteral("https://im.prosody.test"));
        TestSupport::FakeSessionServices session(QStringLiteral("u2002"), m_server.domain());
        TestSupport::ScopedSessionServices useSession(&session);
        JxClient own;
        auto *presences = new XmppPresenceManager;
        auto *tail = new Tail;
        PushCounter pushes;
        presences->setPushTarget(&pushes);
        QVERIFY(own.addExtension(presences));
        QVERIFY(own.addExtension(tail));
        QVERIFY(login(own, QStringLiteral("secret-u2002"), QStringLiteral("u2002")));
        TestSupport::ContactPeer other(m_server, QStringLiteral("u2003"),
                                       QStringLiteral("secret-u2003"));
        QVERIFY2(other.waitFor("ready"), other.failure().constData());
        const QString ownJid = QStringLiteral("u2002@%1/desktop").arg(m_server.domain());

        // Pending: a presence nobody acknowledges.
        auto *tracked = new JxPresence;
        tracked->setTo(QStringLiteral("u2003@%1").arg(m_server.domain()));
        QVERIFY(presences->sendPresence(tracked, XmppCallBack::noCallback(), 10, 6));
        const QString pending = tracked->id();

        wire::ChatSessionDeletePresence del;
        del.set_sessionid("u2002_u2003");
        JxPresence push;
        push.setTo(ownJid);
        push.setExtensions(
            {element(QStringLiteral("x"), presenceNamespace(QStringLiteral("session#delete")),
                     QString::fromLatin1(protobuf::base64ByteArrayFrom(&del)))});
        TestSupport::TempWorkingDir logs; // the debug log that LogCapture reads
        TestSupport::LogCapture log;
        const int before = tail->seen.count(QStringLiteral("presence"));
        other.send({{"raw", xmlOf(push)}});
        QVERIFY2(other.waitFor("sent"), other.failure().constData());
        JxMessage receipt(QString(), ownJid);
        receipt.setExtensions(
            {element(QStringLiteral("received"), serverReceiptsNamespace(), QString(), pending)});
        other.send({{"raw", xmlOf(receipt)}});
        QVERIFY2(other.waitFor("sent"), other.failure().constData());
        QTRY_VERIFY_WITH_TIMEOUT(tail->seen.contains(QStringLiteral("message")), 20000);
        QVERIFY(tail->seen.count(QStringLiteral("presence")) > before);
        QCOMPARE(pushes.calls, 0);
        QVERIFY(presences->hasTask(pending));
        // Each was refused by the sender check, not dropped for another reason.
        QVERIFY(log.contains(QStringLiteral("push presence session#delete from another sender")));
        QVERIFY(log.contains(QStringLiteral("receipt from another sender ignored")));
        own.disconnectFromServer();
        DeploymentSettings::reset();
    }
};

QTEST_GUILESS_MAIN(TestPresenceProsody)
#include "tst_presence_prosody.moc"
