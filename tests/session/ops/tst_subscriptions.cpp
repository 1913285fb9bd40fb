// Friend requests and roster subscriptions: the pending requests, the presences each answer
// sends (in order, and which are not sent once one could not be written), the add-friend
// request, and the roster's pending ask.

#include "session/login/XmppManager.h"
#include "session/registry/ConnectedSession.h"
#include "support/LogCapture.h"
#include "support/Protoc.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxRosterManager.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QXmlStreamWriter>
#include <QtTest/QtTest>

#include <functional>

using namespace Xmpp;
using namespace TestSupport;

using Answer = std::function<bool(XmppManager &)>;
// QTest::addColumn finds a column's type by its meta-type id, so this must come before
// answers_data(). It stands outside the unnamed namespace because the macro specialises a Qt
// template.
Q_DECLARE_METATYPE(Answer)

namespace {

// The account u1 (contact u2) on a connected manager whose client writes its presences
// into a list: "type to status" for each presence it tried to write. The writes from
// `failFrom` on (counted from 1) fail.
struct Subscriptions : RegistryTest::ConnectedSession {
    // A presence is appended before its result is decided, so a failed write is listed too, while
    // one that was never tried is missing.
    QStringList presences;
    // 0 lets every write succeed. With 2 the first presence is written and the second fails.
    int failFrom = 0;

    Subscriptions() {
        m().client()->setStanzaWriter([this](const JxStanza &stanza) {
            const QDomElement root =
                TestSupport::SessionFixture::stanzaDocument(stanza).documentElement();
            // Other stanzas count as written and stay out of the list, so failFrom counts
            // presences alone.
            if (root.localName() != QLatin1String("presence")) return true;
            presences << QStringLiteral("%1 %2 %3")
                             .arg(root.attribute(QStringLiteral("type")),
                                  root.attribute(QStringLiteral("to")),
                                  root.firstChildElement(QStringLiteral("status")).text())
                             .trimmed();
            // The list already holds the current presence: with failFrom 1 its size is 1, 1 < 1 is
            // false, and the first write fails.
            return failFrom == 0 || presences.size() < failFrom;
        });
    }
    // The writer captures this object. The destructor body runs before the members and the base
    // are destroyed, so the client holds no writer that points to a dead list during the rest of
    // the teardown.
    ~Subscriptions() { m().client()->setStanzaWriter({}); }

    // A roster push from the server.
    void rosterPush(const QString &items) {
        QDomDocument doc;
        // The last argument turns on namespace processing; without it the parsed elements would
        // have no namespaceURI() or localName().
        doc.setContent(QStringLiteral("<iq xmlns='jabber:client' type='set' id='push1'>"
                                      "<query xmlns='jabber:iq:roster'>%1</query></iq>")
                           .arg(items),
                       true);
        // The push goes straight to the roster manager, without a stream. A failing QVERIFY here
        // leaves only this helper; the calling test records the failure and goes on.
        QVERIFY(m().client()->rosterManager()->handleStanza(doc.documentElement()));
    }
};

} // namespace

// Each test builds its own Subscriptions, so no pending request, presence or failure setting
// passes from one test or table row to the next.
class TestSubscriptions : public QObject {
    Q_OBJECT

private slots:
    void pendingRequests() {
        Subscriptions s;
        QSignalSpy inform(&s.m(), &XmppManager::userAndGroupInform);
        // Removing a request that does not exist is silent, even with the flag that asks for the
        // signal.
        s.m().removeUserSubscription(QStringLiteral("u5"), true);
        QCOMPARE(inform.count(), 0);

        // Requests are keyed by user: the second text replaces the first and leaves one entry, yet
        // both calls are announced.
        s.m().addUserSubscription(QStringLiteral("u5"), QStringLiteral("first"));
        s.m().addUserSubscription(QStringLiteral("u5"), QStringLiteral("second"));
        QCOMPARE(inform.count(), 2);
        QCOMPARE(s.m().userSubscriptionsCount(), 1);
        QCOMPARE(s.m().userSubscriptions(),
                 (QMap<QString, QString>{{QStringLiteral("u5"), QStringLiteral("second")}}));
        QVERIFY(s.m().userIsOnSubscription(QStringLiteral("u5")));

        // Adding u6 raises the signal count from 2 to 3. Removing it with false keeps it at 3, and
        // removing u5 with true makes it 4.
        s.m().addUserSubscription(QStringLiteral("u6"), QStringLiteral("x"));
        s.m().removeUserSubscription(QStringLiteral("u6"), false);
        QCOMPARE(inform.count(), 3);
        s.m().removeUserSubscription(QStringLiteral("u5"), true);
        QCOMPARE(inform.count(), 4);
        QCOMPARE(s.m().userSubscriptionsCount(), 0);
        QVERIFY(!s.m().userIsOnSubscription(QStringLiteral("u5")));
    }

    // Each answer to a pending request of u5 (or of the contact u2): the presences it
    // tried to write, its result, and whether the request is still pending.
    void answers_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("failFrom");
        QTest::addColumn<QStringList>("presences");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("pending");
        QTest::newRow("accept") << Answer([](XmppManager &m) {
            return m.acceptUserSubscription(QStringLiteral("u5"), QStringLiteral("ok"), false);
        }) << "u5" << 0 << QStringList{"subscribed u5@im.test ok"}
                                << true << false;
        QTest::newRow("accept and ask back") << Answer([](XmppManager &m) {
            return m.acceptUserSubscription(QStringLiteral("u5"), QStringLiteral("ok"), true);
        }) << "u5" << 0 << QStringList{"subscribed u5@im.test ok", "subscribe u5@im.test ok"}
                                             << true << false;
        // The flag asks for a second presence, but the failed first one ends the answer: no
        // "subscribe" is tried and the request stays, so the user can answer again.
        QTest::newRow("accept not written") << Answer([](XmppManager &m) {
            return m.acceptUserSubscription(QStringLiteral("u5"), QString(), true);
        }) << "u5" << 1 << QStringList{"subscribed u5@im.test"}
                                            << false << true;
        QTest::newRow("reject") << Answer([](XmppManager &m) {
            return m.rejectUserSubscription(QStringLiteral("u5"), QStringLiteral("no"));
        }) << "u5" << 0 << QStringList{"unsubscribed u5@im.test no"}
                                << true << false;
        QTest::newRow("reject not written") << Answer([](XmppManager &m) {
            return m.rejectUserSubscription(QStringLiteral("u5"), QString());
        }) << "u5" << 1 << QStringList{"unsubscribed u5@im.test"}
                                            << false << true;
        // For someone who is already a contact nothing is written and the result is false, but the
        // pending request is dropped all the same.
        QTest::newRow("reject a contact") << Answer([](XmppManager &m) {
            return m.rejectUserSubscription(QStringLiteral("u2"), QString());
        }) << "u2" << 0 << QStringList{} << false
                                          << false;
        // Unsubscribing sends both presences in this order and leaves a pending request alone,
        // unlike accept and reject.
        QTest::newRow("unsubscribe") << Answer([](XmppManager &m) {
            return m.unsubscribeUser(QStringLiteral("u5"), QStringLiteral("bye"));
        }) << "u5" << 0 << QStringList{"unsubscribe u5@im.test bye", "unsubscribed u5@im.test bye"}
                                     << true << true;
        QTest::newRow("unsubscribe, first not written") << Answer([](XmppManager &m) {
            return m.unsubscribeUser(QStringLiteral("u5"), QString());
        }) << "u5" << 1 << QStringList{"unsubscribe u5@im.test"}
                                                        << false << true;
        // The status is read back from parsed XML, so the apostrophe must survive the writer's
        // escaping.
        QTest::newRow("subscribe") << Answer([](XmppManager &m) {
            return m.subscribeUser(QStringLiteral("u5"), QStringLiteral("hi, it's me"));
        }) << "u5" << 0 << QStringList{"subscribe u5@im.test hi, it's me"}
                                   << true << true;
    }
    void answers() {
        QFETCH(Answer, answer);
        QFETCH(QString, from);
        QFETCH(int, failFrom);
        QFETCH(QStringList, presences);
        QFETCH(bool, result);
        QFETCH(bool, pending);
        Subscriptions s;
        // Adding a request emits userAndGroupInform itself, so the spy is created only afterwards
        // and counts just what the answer emits.
        s.m().addUserSubscription(from, QStringLiteral("let me in"));
        s.failFrom = failFrom;
        QSignalSpy inform(&s.m(), &XmppManager::userAndGroupInform);
        QCOMPARE(answer(s.m()), result);
        QCOMPARE(s.presences, presences);
        QCOMPARE(s.m().userIsOnSubscription(from), pending);
        // The signal must match the state: one when the answer removed the request, none when the
        // request is still there.
        QCOMPARE(inform.count(), pending ? 0 : 1);
    }

    void addFriend() {
        Subscriptions s;
        LogCapture log;
        // An empty name is refused without a log line, which tells this case from the missing
        // connection below.
        QVERIFY(!s.m().autoSubscribeUser(QString()));
        QVERIFY(s.fx.sent.isEmpty());
        QVERIFY(log.text().isEmpty());

        // State 1 is not yet connected, so the request is refused and logged; state 2 below lets
        // it through.
        s.fx.clientState = 1;
        QVERIFY(!s.m().autoSubscribeUser(QStringLiteral("u5")));
        QVERIFY(s.fx.sent.isEmpty());
        QVERIFY(log.contains(
            QStringLiteral("auto subscribe user by phone number failed! xmpp disconnect")));

        s.fx.clientState = 2;
        QVERIFY(s.m().autoSubscribeUser(QStringLiteral("u5")));
        QCOMPARE(s.fx.sent.size(), 1);
        const SentStanza r = s.fx.sent.first();
        QCOMPARE(r.type, QStringLiteral("set"));
        QCOMPARE(r.element, QStringLiteral("addfriend"));
        QCOMPARE(r.xmlns, iqNamespace("addfriend"));
        QCOMPARE(protocDecode("AddFriendRequest", QByteArray::fromBase64(r.req.toLatin1())),
                 QStringLiteral("username: \"u5\"\n"));
        // The first send and two repeats make 3 by tick 29, with the task still waiting. Tick 30
        // ends the third wait of 10 and drops the task without a fourth send.
        s.fx.tick(29);
        QCOMPARE(s.fx.sent.size(), 3);
        QVERIFY(s.m().iqManager()->hasTask(r.id));
        s.fx.tick();
        QVERIFY(!s.m().iqManager()->hasTask(r.id));
    }

    // Only an own request the user has not answered counts.
    void pendingAsk() {
        Subscriptions s;
        // u5 has an open request, u6 is already followed with no ask left, and u7 is not in the
        // roster at all; only the first counts as pending.
        s.rosterPush(QStringLiteral("<item jid='u5@im.test' subscription='none' ask='subscribe'/>"
                                    "<item jid='u6@im.test' subscription='to'/>"));
        QVERIFY(s.m().userSubscribed(QStringLiteral("u5")));
        QVERIFY(!s.m().userSubscribed(QStringLiteral("u6")));
        QVERIFY(!s.m().userSubscribed(QStringLiteral("u7")));
    }
};

QTEST_GUILESS_MAIN(TestSubscriptions)
#include "tst_subscriptions.moc"
