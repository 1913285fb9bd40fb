// Holding session work back until a peer's key bundle is known: which peers need one, the
// bounded queries of a missing bundle as the server receives them, what runs or is dropped
// on the outcome, and the key-check step of the bootstrap.

#include "BundledSession.h"

#include "crypto/keybundle.h"
#include "protocol/wire/files.pb.h"
#include "protocol/wire/keyBundle.pb.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/registry/ConnectedSession.h"
#include "support/Protoc.h"
#include "support/SessionFixture.h"
#include "support/fakes/E2EKeyBundles.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace Xmpp;
using namespace TestSupport;

namespace {

QByteArray key(char fill) { return QByteArray(64, fill); }

wire::FriendE2EKeyBundleQueryResponse friendAnswer(bool complete) {
    wire::FriendE2EKeyBundleQueryResponse r;
    r.mutable_result()->set_return_code(0);
    auto *b = r.mutable_keybundle();
    b->mutable_identitykey()->set_publickey(key('i').toStdString());
    b->mutable_signedkey()->set_publickey(key('s').toStdString());
    const int count = complete ? SMKeysBundle::kOnetimeKeyCount : 3;
    for (int i = 0; i < count; ++i) b->add_onetimeprekeys()->set_publickey(key('o').toStdString());
    return r;
}

wire::MucroomE2EKeyBundleQueryResponse groupAnswer() {
    wire::MucroomE2EKeyBundleQueryResponse r;
    r.mutable_result()->set_return_code(0);
    auto *b = r.mutable_keybundle();
    b->mutable_identitykey()->set_publickey(key('i').toStdString());
    b->mutable_identitykey()->set_privatekey(key('I').left(32).toStdString());
    b->mutable_signedkey()->set_publickey(key('s').toStdString());
    b->mutable_signedkey()->set_privatekey(key('S').left(32).toStdString());
    for (int i = 0; i < SMKeysBundle::kOnetimeKeyCount; ++i) {
        auto *k = b->add_onetimeprekeys();
        k->set_publickey(key('o').toStdString());
        k->set_privatekey(key('O').left(32).toStdString());
    }
    return r;
}

// Registry account u1 (contact u2, group u1_1), the manager connected, a fresh bundle
// store.
struct Harness : TrafficTest::BundledSession {
    QStringList journal;

    void queue(const QString &peer, int kind, qint32 start, qint32 count) {
        auto *e = new XmppManager::QueryKeyBundleInfo(QStringLiteral("u1_") + peer);
        e->kind = kind;
        e->start = start;
        e->count = count;
        m().insertInfoAfterKeyBundle(e);
    }
    // Distinct request ids of the IQs with that element.
    QStringList queries(const char *element) const {
        QStringList ids;
        for (const SentStanza &s : fx.iqs())
            if (s.element == QLatin1String(element) && !ids.contains(s.id)) ids << s.id;
        return ids;
    }
};

} // namespace

class TestKeyBundles : public QObject {
    Q_OBJECT

private slots:
    void hasKeyBundle_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("loaded"); // "", "public" or "entire"
        QTest::addColumn<bool>("has");
        QTest::newRow("empty name") << ""
                                    << "" << false;
        QTest::newRow("channel") << "news"
                                 << "" << true;
        QTest::newRow("bot") << "bot_weather"
                             << "" << true;
        QTest::newRow("assistant, no bundle") << "u9"
                                              << "" << true;
        QTest::newRow("own, public only") << "u1"
                                          << "public" << false;
        QTest::newRow("own, entire") << "u1"
                                     << "entire" << true;
        QTest::newRow("user, none") << "u2"
                                    << "" << false;
        QTest::newRow("user, public") << "u2"
                                      << "public" << true;
        QTest::newRow("group, public only") << "u1_1"
                                            << "public" << false;
        QTest::newRow("group, entire") << "u1_1"
                                       << "entire" << true;
    }
    void hasKeyBundle() {
        QFETCH(QString, peer);
        QFETCH(QString, loaded);
        QFETCH(bool, has);
        Harness h;
        setCustomerServer(QStringLiteral("u9"));
        if (!loaded.isEmpty()) {
            TrafficTest::loadBundle(h.keys, peer, loaded == QLatin1String("entire"));
        }
        QCOMPARE(h.m().hasKeyBundle(peer), has);
    }

    // One query while one runs; the request as protoc reads it; the answer stores the
    // bundle and runs the work queued before and after the second call, in order.
    void secondQuerySendsNothing() {
        Harness h;
        QSignalSpy outcome(h.fx.manager.get(), &XmppManager::peerBundleKeyQueried);
        h.queue(QStringLiteral("u2"), XmppManager::QueryKeyBundleInfo::FetchOldHistory, 10, 5);
        h.m().queryKeyBundle(QStringLiteral("u2"));
        h.queue(QStringLiteral("u2"), XmppManager::QueryKeyBundleInfo::RequestChatMsg, 40, -3);
        h.m().queryKeyBundle(QStringLiteral("u2"));
        const QList<SentStanza> sent = h.fx.iqs();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].type, QStringLiteral("get"));
        QCOMPARE(sent[0].xmlns, iqNamespace("friendkeysbundlequery"));
        QCOMPARE(protocDecode("FriendE2EKeyBundleQueryRequest",
                              QByteArray::fromBase64(sent[0].req.toLatin1())),
                 QStringLiteral("username: \"u2\"\n"));
        QVERIFY(h.keys.isQuering(QStringLiteral("u2")));

        QVERIFY(h.fx.answerResult(sent[0], friendAnswer(true)));
        QCOMPARE(outcome.size(), 1);
        QCOMPARE(outcome[0], (QVariantList{true, QStringLiteral("u2")}));
        QVERIFY(h.m().hasKeyBundle(QStringLiteral("u2")));
        QVERIFY(!h.keys.isQuering(QStringLiteral("u2")));
        // The negative count keeps its sign through the 32-bit queue; the older-history
        // pull follows later.
        QCOMPARE(h.pulls(), QStringList{"u1_u2,40,-3"});
        QTRY_COMPARE(h.pulls(), (QStringList{"u1_u2,40,-3", "u1_u2,10,5"}));
        QVERIFY(h.m().takeInfoAfterKeyBundle(QStringLiteral("u2")).isEmpty());
    }

    // The group form, as protoc reads it.
    void groupQuery() {
        Harness h;
        h.m().queryKeyBundle(QStringLiteral("u1_1"));
        const QList<SentStanza> sent = h.fx.iqs();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].xmlns, iqNamespace("mucroomkeysbundlequery"));
        QCOMPARE(protocDecode("MucroomE2EKeyBundleQueryRequest",
                              QByteArray::fromBase64(sent[0].req.toLatin1())),
                 QStringLiteral("mucroom: \"u1_1\"\n"));
        QVERIFY(h.fx.answerResult(sent[0], groupAnswer()));
        QVERIFY(h.m().hasKeyBundle(QStringLiteral("u1_1")));
    }

    // Answers that keep failing: attempts 0 to 6, then one failure that drops the work and
    // marks the peer failed. A bundle that still leaves the user without keys is a failure
    // too: reporting success would release pulls that query again without end.
    void failingAnswers_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("error reply") << "error";
        QTest::newRow("time-out") << "silence";
        QTest::newRow("refused") << "refused";
        QTest::newRow("no result") << "noresult";
        QTest::newRow("incomplete bundle") << "incomplete";
    }
    void failingAnswers() {
        QFETCH(QString, how);
        Harness h;
        QSignalSpy outcome(h.fx.manager.get(), &XmppManager::peerBundleKeyQueried);
        h.queue(QStringLiteral("u2"), XmppManager::QueryKeyBundleInfo::RequestChatMsg, 7, 2);
        h.m().queryKeyBundle(QStringLiteral("u2"));
        for (int round = 0; round < 10 && outcome.isEmpty(); ++round) {
            const SentStanza last = h.fx.iqs().last();
            if (how == QLatin1String("error")) {
                QVERIFY(h.fx.answerError(last));
            } else if (how == QLatin1String("silence")) {
                h.fx.tick(90);
            } else if (how == QLatin1String("refused")) {
                wire::FriendE2EKeyBundleQueryResponse r;
                r.mutable_result()->set_return_code(5);
                QVERIFY(h.fx.answerResult(last, r));
            } else if (how == QLatin1String("noresult")) {
                QVERIFY(h.fx.answerResult(last, wire::FriendE2EKeyBundleQueryResponse()));
            } else {
                QVERIFY(h.fx.answerResult(last, friendAnswer(false)));
            }
        }
        QCOMPARE(h.queries("friendkeysbundlequery").size(), 7);
        QCOMPARE(outcome.size(), 1);
        QCOMPARE(outcome[0], (QVariantList{false, QStringLiteral("u2")}));
        QVERIFY(h.keys.isQueryFialed(QStringLiteral("u2")));
        QVERIFY(!h.keys.isQuering(QStringLiteral("u2")));
        QVERIFY(h.pulls().isEmpty());
        QVERIFY(h.m().takeInfoAfterKeyBundle(QStringLiteral("u2")).isEmpty());
    }

    // Not connected: nothing sent, nothing reported, the queued work waits for a later
    // outcome.
    void notConnected() {
        Harness h;
        h.fx.clientState = 1;
        QSignalSpy outcome(h.fx.manager.get(), &XmppManager::peerBundleKeyQueried);
        h.queue(QStringLiteral("u2"), XmppManager::QueryKeyBundleInfo::RequestChatMsg, 7, 2);
        h.m().queryKeyBundle(QStringLiteral("u2"));
        QVERIFY(h.fx.sent.isEmpty());
        QVERIFY(outcome.isEmpty());
        QVERIFY(!h.keys.isQuering(QStringLiteral("u2")));
        emit h.m().peerBundleKeyQueried(true, QStringLiteral("u2"));
        QCOMPARE(h.pulls(), QStringList{"u1_u2,7,2"});
    }

    // A success for a group the registry does not hold stores nothing but still releases
    // its work.
    void unknownGroupReportsSuccess() {
        Harness h;
        QSignalSpy groups(h.fx.manager.get(), &XmppManager::mucroomBundleQueried);
        h.queue(QStringLiteral("u7_7"), XmppManager::QueryKeyBundleInfo::FetchOldHistory, 1, 20);
        h.m().queryKeyBundle(QStringLiteral("u7_7"));
        QVERIFY(h.fx.answerResult(h.fx.iqs().last(), groupAnswer()));
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups[0], (QVariantList{true, QStringLiteral("u7_7")}));
        QTRY_COMPARE(h.pulls(), QStringList{"u1_u7_7,1,20"});
    }

    // Work on the own chat is released only by an outcome for the own name; kinds other
    // than the two pulls are skipped.
    void ownWorkWaitsForOwnOutcome() {
        Harness h;
        h.queue(QStringLiteral("u1"), XmppManager::QueryKeyBundleInfo::RequestChatMsg, 3, 1);
        h.queue(QStringLiteral("u1"), XmppManager::QueryKeyBundleInfo::None, 4, 1);
        emit h.m().peerBundleKeyQueried(true, QStringLiteral("u2"));
        QVERIFY(h.pulls().isEmpty());
        emit h.m().peerBundleKeyQueried(true, QStringLiteral("u1"));
        QCOMPARE(h.pulls(), QStringList{"u1_u1,3,1"});
    }

    // The own bundle goes through the login's own query. With a broken stream its first
    // write fails; the engine keeps the query and sends it again, so it must not be freed.
    void ownQueryOnBrokenStream() {
        Harness h;
        h.fx.writable = false;
        QSignalSpy failed(h.fx.manager.get(), &XmppManager::queryMyKeyBundleFiled);
        h.m().queryKeyBundle(QStringLiteral("u1"));
        QCOMPARE(h.queries("keysbundlequery").size(), 1);
        h.fx.tick(31);
        QCOMPARE(failed.size(), 1);
    }

    // Work that runs may queue again: the table is not locked while it runs.
    void workMayQueueAgain() {
        Harness h;
        // The pull's write queues the next piece of work.
        int written = 0;
        h.m().iqManager()->setStanzaWriter([&](const JxStanza &) {
            ++written;
            h.queue(QStringLiteral("u2"), XmppManager::QueryKeyBundleInfo::RequestChatMsg, 2, 1);
            return true;
        });
        h.queue(QStringLiteral("u2"), XmppManager::QueryKeyBundleInfo::RequestChatMsg, 1, 1);
        emit h.m().peerBundleKeyQueried(true, QStringLiteral("u2"));
        QCOMPARE(written, 1);
        const auto again = h.m().takeInfoAfterKeyBundle(QStringLiteral("u2"));
        QCOMPARE(again.size(), 1);
        qDeleteAll(again);
    }

    // The bootstrap step: both lists emptied, contacts then groups announced, the fetch
    // time recorded, the personal store's capacity asked, then the session list.
    void checkKeys() {
        Harness h;
        h.keys.addQuering(QStringLiteral("u2"));
        h.keys.addQueryFialed(QStringLiteral("u3"));
        QObject::connect(h.fx.manager.get(), &XmppManager::peersContactsFetched,
                         [&] { h.journal << QStringLiteral("contacts"); });
        QObject::connect(h.fx.manager.get(), &XmppManager::peersGroupsFetched, [&] {
            h.journal << QStringLiteral("groups");
            QVERIFY(h.fx.sent.isEmpty());
        });
        const QDateTime before = QDateTime::currentDateTime();
        h.m().checkKeys();
        QVERIFY(!h.keys.isQuering(QStringLiteral("u2")));
        QVERIFY(!h.keys.isQueryFialed(QStringLiteral("u3")));
        QCOMPARE(h.journal, (QStringList{"contacts", "groups"}));
        QVERIFY(h.m().sessionFetchTime() >= before);
        const QList<SentStanza> sent = h.fx.iqs();
        QCOMPARE(sent.size(), 2); // no bundle is asked here
        QCOMPARE(sent[0].element, QStringLiteral("seaweedfscapacity"));
        QCOMPARE(sent[0].payload<wire::GetSeaweedfsCapacityRequest>().sessionid(),
                 std::string("u1_u1"));
        QCOMPARE(sent[1].element, QStringLiteral("changedmessagesync"));
    }
};

QTEST_GUILESS_MAIN(TestKeyBundles)
#include "tst_keybundles.moc"
