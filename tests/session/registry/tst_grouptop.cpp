#include "FakeTraffic.h"
#include "RegistryFixture.h"

#include "../peer/peerTestHelpers.h"
#include "session/message/Attachment.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace Xmpp;
using RegistryTest::Spec;

namespace {

GroupTopManager *pins() { return GroupTopManager::shareInstance(); }

Message *groupMessage(const char *uid, quint64 time, int seqNo = 0) {
    Spec s;
    s.uid = QString::fromLatin1(uid);
    s.with = "u1_1";
    s.time = time;
    s.seqNo = seqNo;
    return RegistryTest::store(s);
}

QString storedTop() { return Local::DB::valueForKey("group:lasttop:msg:u1_1").toString(); }

// The Base64 answer made by protoc from the text form: one entry per (uid, status, isTop).
QByteArray answer(const QList<std::tuple<QString, int, int>> &entries, int code = 0) {
    QByteArray text =
        "result { return_code: " + QByteArray::number(code) + " description: \"\" }\n";
    for (const auto &[uid, status, top] : entries) {
        text += "msgs { id: \"" + uid.toUtf8() +
                "\" seqNo: 1 timestamp: 1 content: \"<message "
                "xmlns='jabber:client' id='" +
                uid.toUtf8() + "'/>\" status: " + QByteArray::number(status) + " security: false";
        if (top >= 0) text += top ? " isTop: true" : " isTop: false";
        text += " }\n";
    }
    return PeerTest::protocEncode("GroupUnconfirmedTopMessageGetResponse", text).toBase64();
}

} // namespace

class GroupTopTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        _account.open();
        _deferred.clear();
        pins()->setDeferral([this](std::function<void()> f) { _deferred.append(f); });
        pins()->setClock([this] { return _now; });
    }
    void cleanup() {
        pins()->setDeferral(nullptr);
        pins()->setClock(nullptr);
        _account.close();
    }

    void pinningRules_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("pinned");
        QTest::newRow("attention") << "attention" << true;
        QTest::newRow("mention") << "mention" << true;
        QTest::newRow("quote of mine") << "quote u1" << true;
        QTest::newRow("quote of mine with domain") << "quote u1@example.org" << true;
        QTest::newRow("quote of another") << "quote u2" << false;
        QTest::newRow("own attention message") << "own" << false;
        QTest::newRow("seen") << "seen" << false;
        QTest::newRow("plain") << "plain" << false;
    }
    void pinningRules() {
        QFETCH(QString, how);
        QFETCH(bool, pinned);
        Message *m = groupMessage("m", 100);
        if (how == "attention" || how == "own" || how == "seen") m->setAttention(true);
        if (how == "mention") m->setAtNames({"u1"});
        if (how.startsWith("quote")) {
            Attachment a;
            a.setReplyMsgSrc(how.mid(6));
            m->setAttachment(a);
            m->setReplyState(true);
        }
        if (how == "own") m->setDir(Message::Send);
        if (how == "seen") m->setTopIsRead(true);
        QSignalSpy spy(pins(), &GroupTopManager::groupTopRequested);
        pins()->onNewMessageReceived(m);
        QCOMPARE(pins()->getGroupTopMsgs("u1_1"), pinned ? QStringLiteral("m") : QString());
        QCOMPARE(storedTop(), pinned ? QStringLiteral("m") : QString());
        QCOMPARE(spy.size(), pinned ? 1 : 0);
    }

    void timeOrder() {
        groupMessage("a", 100);
        groupMessage("b", 200);
        groupMessage("c", 200);
        groupMessage("o", 50);
        for (const char *uid : {"a", "b", "c"}) QVERIFY(pins()->receiveGroupTopMsg("u1_1", uid));
        QCOMPARE(storedTop(), QStringLiteral("c"));
        QVERIFY(pins()->receiveGroupTopMsg("u1_1", "o"));
        QCOMPARE(pins()->getGroupTopMsgs("u1_1", QString(), 10), (QStringList{"c", "b", "a", "o"}));
        QCOMPARE(storedTop(), QStringLiteral("c"));
        QVERIFY(pins()->removeGroupTopMsg("u1_1", "c"));
        QCOMPARE(storedTop(), QStringLiteral("b"));
        QVERIFY(pins()->removeGroupTopMsg("u1_1", "absent"));
        QVERIFY(!pins()->removeGroupTopMsg("u1_9", "a"));
        for (const char *uid : {"b", "a", "o"}) pins()->removeGroupTopMsg("u1_1", uid);
        QCOMPARE(storedTop(), QString());
        pins()->clearAll();
        QVERIFY(pins()->getGroupTopMsgs("u1_1").isEmpty());
    }

    // [a, b, c] from b, 2 -> [b, a], and the fetch of older ones from a.
    void pageAndPreload() {
        RegistryTest::FakeTraffic traffic;
        groupMessage("a", 100, 11);
        groupMessage("b", 200, 12);
        groupMessage("c", 300, 13);
        for (const char *uid : {"a", "b", "c"}) pins()->receiveGroupTopMsg("u1_1", uid);
        QCOMPARE(pins()->getGroupTopMsgs("u1_1", "b", 2), (QStringList{"b", "a"}));
        QCOMPARE(_deferred.size(), 1);
        QVERIFY(traffic.fetches.isEmpty()); // never from inside the call
        _deferred.takeFirst()();
        QCOMPARE(traffic.fetches, QStringList{"u1_1:11:4"});
    }

    // One fetch per group per 10 s; after a failure none at all (the chat asks on every
    // paint) until the group's state is dropped by the next session list.
    void oneFetchPerWindow() {
        RegistryTest::FakeTraffic traffic;
        groupMessage("a", 100, 11);
        pins()->setLastTopMsg("u1_1", "a", true);
        QCOMPARE(pins()->getGroupTopMsgs("u1_1"), QStringLiteral("a"));
        _deferred.takeFirst()();
        QCOMPARE(traffic.fetches.size(), 1);
        _now += 9999;
        pins()->preloadTopMsg("u1_1", "a");
        QCOMPARE(traffic.fetches.size(), 1);
        _now += 1;
        traffic.nextId = "req2";
        pins()->preloadTopMsg("u1_1", "a");
        QCOMPARE(traffic.fetches.size(), 2);
        pins()->onGroupTopMsgsFailed("req1"); // an older fetch's failure counts as well
        traffic.nextId = "req3";
        for (int paint = 0; paint < 5; ++paint) {
            pins()->preloadTopMsg("u1_1", "a");
            _now += 20000;
        }
        QCOMPARE(traffic.fetches.size(), 2);
        pins()->clearAll();
        pins()->setLastTopMsg("u1_1", "a", false);
        pins()->preloadTopMsg("u1_1", "a");
        QCOMPARE(traffic.fetches.size(), 3);
    }

    // An answer of three entries (fewer than a page): no more fetches.
    void answers() {
        RegistryTest::FakeTraffic traffic;
        groupMessage("a", 100, 11);
        groupMessage("x", 50);
        groupMessage("y", 60);
        groupMessage("z", 70);
        pins()->setLastTopMsg("u1_1", "a", true);
        pins()->preloadTopMsg("u1_1", "a");
        QSignalSpy spy(pins(), &GroupTopManager::groupTopRequested);
        pins()->onGroupTopMsgsReceived("other", answer({{"x", 0, -1}}));
        QCOMPARE(spy.size(), 0);
        pins()->onGroupTopMsgsReceived("req1", answer({{"x", 0, -1}, {"y", 9, 1}, {"z", 0, 0}}));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(pins()->getGroupTopMsgs("u1_1", QString(), 10), (QStringList{"a", "x"}));
        QVERIFY(messageData()->message("y")->topIsRead());
        _now += 20000;
        traffic.nextId = "req2";
        pins()->preloadTopMsg("u1_1", "x");
        QCOMPARE(traffic.fetches.size(), 1);
        pins()->setLastTopMsg("u1_1", "a", false);
        pins()->preloadTopMsg("u1_1", "a");
        QCOMPARE(traffic.fetches.size(), 2);
        // A failed answer changes nothing.
        pins()->onGroupTopMsgsReceived("req2", answer({}, 5));
        QCOMPARE(pins()->getGroupTopMsgs("u1_1", QString(), 10), QStringList{"a"});
    }

    void confirmation() {
        Message *a = groupMessage("a", 100);
        groupMessage("b", 200);
        pins()->receiveGroupTopMsg("u1_1", "a");
        pins()->receiveGroupTopMsg("u1_1", "b");
        a->setTopIsRead(true);
        QSignalSpy spy(pins(), &GroupTopManager::groupTopRequested);
        pins()->onGroupTopConfirmed("u1_1");
        QCOMPARE(pins()->getGroupTopMsgs("u1_1", QString(), 10), QStringList{"b"});
        QCOMPARE(spy.size(), 1);
    }

private:
    RegistryTest::AccountPerTest _account;
    QList<std::function<void()>> _deferred;
    qint64 _now = 1000000;
};

QTEST_GUILESS_MAIN(GroupTopTest)
#include "tst_grouptop.moc"
