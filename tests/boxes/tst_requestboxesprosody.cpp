// The contact request box and the pending requests box through a real XMPP server (Prosody on
// 127.0.0.1): the session manager's client signed in as u100, another account driven by
// slixmpp, which prints every subscription presence it gets. The request the box sends reaches
// the other side with its comment; accepting the other side's request in the pending box
// sends the acceptance and the request back.

#include "boxes/ApplicationInformBox.h"
#include "boxes/SubscribeUserBox.h"
#include "servers/ProsodyServer.h"
#include "session/login/XmppManager.h"
#include "session/peer/User.h"
#include "session/sync/XmppInfoSyncManager.h"
#include "support/ContactPeer.h"
#include "support/ProsodyLogin.h"
#include "support/SessionFixture.h"
#include "support/WidgetEvents.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeBoxLayer.h"
#include "ui/inputs/inputfield.h"
#include "ui/widgets/flatbutton.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxRosterManager.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using TestServers::ProsodyServer;
using namespace TestSupport;

namespace {

// Waits end as soon as their condition holds, so this long limit, in milliseconds, costs time only
// when a test is about to fail.
const int kWaitMs = 60000;

// The password follows from the name alone, so the accounts registered in initTestCase() and the
// later sign-ins agree without a table: "u201" gives "secret-u201".
QString secret(const QString &user) { return QStringLiteral("secret-") + user; }

// Matches one printed line by its "got" value; the type is captured by value, so the predicate
// keeps its own copy for as long as the peer holds it.
bool got(ContactPeer &peer, const QString &type) {
    return peer.waitFor([type](const QJsonObject &line) { return line.value("got") == type; });
}

} // namespace

// Both tests share one running server, and the server keeps subscriptions between them. Each test
// therefore talks to its own contact, u201 or u202, so neither can find the other's presences in
// its list.
class TestRequestBoxesProsody : public QObject {
    Q_OBJECT

    ProsodyServer m_server{QStringLiteral("im.test")};

    // u100 signed in through the fixture's manager, its roster fetched.
    bool signIn(SessionFixture &f) {
        JxConfiguration config =
            prosodyConfig(m_server, QStringLiteral("u100"), secret(QStringLiteral("u100")));
        // An XMPP server delivers subscription requests to resources that have announced
        // themselves, so without the initial presence the pending request would not arrive live.
        config.setSendInitialPresence(true);
        JxClient *client = f.manager->client();
        // The namespace has to be spelled out, because this member function hides the free
        // function of the same name.
        if (!TestSupport::signIn(*client, config)) return false;
        client->rosterManager()->fetchRoster();
        QSignalSpy received(client->rosterManager(), &JxRosterManager::rosterReceived);
        // The flag is asked before the wait: a roster that is already in has emitted its signal,
        // and waiting for another would run out the full limit.
        if (!client->rosterManager()->isRosterReceived() && !received.wait(kWaitMs)) return false;
        // The state is set by hand, and only after the stream and the roster are both ready; a
        // failed sign-in returns earlier and leaves it untouched.
        f.clientState = 2;
        return true;
    }

private slots:
    void initTestCase() {
        // A skip here skips the whole class, so a machine without the server or the Python library
        // reports skipped tests and not failures.
        if (!ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        if (!runPython(QStringLiteral("import slixmpp")).ok)
            QSKIP("python3-slixmpp is not installed");
        for (const char *user : {"u100", "u201", "u202"}) {
            const QString name = QLatin1String(user);
            QVERIFY(m_server.addAccount(name, secret(name), QStringLiteral("sess-") + name));
        }
        m_server.setExtraConfig(QStringLiteral("tessaly_allow_plain = true"));
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    }

    void contactRequestReachesPeer() {
        InitOpenSSL openssl;
        WidgetTestEnv env;
        FakeBoxLayer layer;
        // Declared after the layer it points to, so it is destroyed first and the layer outlives
        // its use.
        ScopedBoxLayer useLayer(&layer);
        SessionFixture f(true, SessionFixture::Storage::AccountDatabases);
        QVERIFY2(signIn(f), qPrintable(m_server.log().right(3000)));
        ContactPeer peer(m_server, QStringLiteral("u201"), secret(QStringLiteral("u201")));
        // The box must not send before the peer is ready to print what it receives.
        QVERIFY2(peer.waitFor("ready"), peer.failure().constData());

        Xmpp::User stranger(QStringLiteral("u201"));
        stranger.setAutoSave(false);
        // The box gets the pointer the registry returns, not the address of the local record.
        Xmpp::User *user = Xmpp::peerData()->addUser(&stranger, false);
        QPointer<SubscribeUserBox> box = new SubscribeUserBox(user);
        Ui::showLayer(box);
        env.step(300);
        // The spaces around the text are dropped on the way and the apostrophe survives the XML:
        // the peer must print exactly "it's Ann".
        box->field()->setText(QStringLiteral("  it's Ann  "));
        sendClick(box->submitButton());
        QVERIFY(layer.hiding);
        QVERIFY2(got(peer, QStringLiteral("subscribe")), peer.failure().constData());
        QCOMPARE(peer.subscriptionsGot(),
                 QStringList{QStringLiteral("subscribe u100@im.test it's Ann")});
        f.manager->client()->disconnectFromServer();
    }

    void pendingAcceptReachesPeer() {
        InitOpenSSL openssl;
        WidgetTestEnv env;
        FakeBoxLayer layer;
        ScopedBoxLayer useLayer(&layer);
        SessionFixture f(true, SessionFixture::Storage::AccountDatabases);
        QVERIFY2(signIn(f), qPrintable(m_server.log().right(3000)));
        ContactPeer peer(m_server, QStringLiteral("u202"), secret(QStringLiteral("u202")));
        QVERIFY2(peer.waitFor("ready"), peer.failure().constData());
        const QString name = QStringLiteral("u202");

        peer.send({{"presence", "subscribe"}, {"to", "u100@im.test"}, {"status", "hi"}});
        QTRY_VERIFY_WITH_TIMEOUT(
            f.manager->infoSyncManager()->pendingSubscriptions().contains(name), kWaitMs);
        // The requester's record comes with the lookup's answer, which the account data's
        // push follow-up turns into the pending request; here the registry and the request
        // are filled as it would.
        Xmpp::User requester(name);
        requester.setAutoSave(false);
        requester.setNickname(QStringLiteral("Ben"));
        Xmpp::peerData()->addUser(&requester, false);
        f.manager->addUserSubscription(
            name, f.manager->infoSyncManager()->pendingSubscriptions().value(name));
        QVERIFY(f.manager->userIsOnSubscription(name));

        auto *box = new ApplicationInformBox;
        Ui::showLayer(box);
        env.step(300);
        QCOMPARE(box->inner()->contactsList(), QStringList{name});
        // Half a row height down lands in the middle of the first row, which holds the only
        // request.
        sendClick(box->inner(), QPoint(30, box->inner()->rowHeight() / 2));
        QCOMPARE(box->selected(), QStringList{name});
        // The spy has to exist before onAccept(), since the answer is read right after the call
        // with no wait in between.
        QSignalSpy answered(box, &ApplicationInformBox::answered);
        box->onAccept();
        // The text names the requester by nickname, "Ben", and not by account. If nothing was
        // emitted, value(0) yields an empty value and the comparison fails without an out-of-range
        // access.
        QCOMPARE(answered.value(0).value(0).toString(), QStringLiteral("Added:\nBen"));
        // The request back is the second of the two presences, so waiting for it means the
        // acceptance has been printed too and the whole list can be compared in order.
        QVERIFY2(got(peer, QStringLiteral("subscribe")), peer.failure().constData());
        QCOMPARE(peer.subscriptionsGot(), (QStringList{QStringLiteral("subscribed u100@im.test"),
                                                       QStringLiteral("subscribe u100@im.test")}));
        f.manager->client()->disconnectFromServer();
    }
};

QTEST_MAIN(TestRequestBoxesProsody)
#include "tst_requestboxesprosody.moc"
