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

Message *groupMessage(const char *uid, quint64 time, int seqNo = 0, bool attention = false) {
    Spec s;
    s.uid = QString::fromLatin1(uid);
    s.with = "u1_1";
    s.time = time;
    s.seqNo = seqNo;
    s.attention = attention;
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

// A pinned-message page of "uid:seqNo" entries, unseen and pinned, newest first.
QByteArray page(const QStringList &entries) {
    QByteArray text = "result { return_code: 0 description: \"\" }\n";
    for (const QString &entry : entries) {
        const QByteArray uid = entry.section(':', 0, 0).toUtf8();
        text += "msgs { id: \"" + uid + "\" seqNo: " + entry.section(':', 1).toUtf8() +
                " timestamp: 1 content: \"<message xmlns='jabber:client' id='" + uid +
                "'/>\" status: 0 security: false isTop: true }\n";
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
        groupMessage("x", 50, 0, true);
        groupMessage("y", 60, 0, true);
        groupMessage("z", 70, 0, true);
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

    // When the session list names a pinned message this client does not take, the newest
    // page is asked below the session's last number: the bar shows the newest entry of it the
    // client takes (one held already is not pinned twice). A full page that gives an empty bar
    // nothing asks the next older page at once, below its lowest entry, a few pages at most;
    // a short one asks no more.
    void newestPageBelowTheSession_data() {
        QTest::addColumn<bool>("restored"); // the bar's stored entry restored, as at sign-in
        QTest::addColumn<QList<QStringList>>("pages");
        QTest::addColumn<QStringList>("fetches");
        QTest::addColumn<QStringList>("bar");
        const QStringList refusedPage{"f1:90", "f2:89", "f3:88", "f4:87"};
        QTest::newRow("the newest refused") << false << QList<QStringList>{{"f1:90", "h:40"}}
                                            << QStringList{"u1_1:91:4"} << QStringList{"h"};
        QTest::newRow("the newest refused, the honest one restored")
            << true << QList<QStringList>{{"f1:90", "h:40"}} << QStringList{"u1_1:91:4"}
            << QStringList{"h"};
        QTest::newRow("a full page refused, then the honest one")
            << false << QList<QStringList>{refusedPage, {"h:40"}}
            << QStringList{"u1_1:91:4", "u1_1:87:4"} << QStringList{"h"};
        QStringList fetches{"u1_1:91:4"};
        QList<QStringList> pages;
        for (int n = 0; n < GroupTopManager::kMaxEmptyPages; ++n) {
            QStringList entries;
            for (int e = 0; e < 4; ++e) {
                const int seq = 90 - 4 * n - e;
                entries << QStringLiteral("f%1:%2").arg(seq).arg(seq);
            }
            pages << entries;
            if (n + 1 < GroupTopManager::kMaxEmptyPages)
                fetches << QStringLiteral("u1_1:%1:4").arg(87 - 4 * n);
        }
        QTest::newRow("full pages refused, as many as followed")
            << false << pages << fetches << QStringList();
        QTest::newRow("a short page refused")
            << false << QList<QStringList>{{"f1:90"}} << QStringList{"u1_1:91:4"} << QStringList();
    }
    void newestPageBelowTheSession() {
        QFETCH(bool, restored);
        QFETCH(QList<QStringList>, pages);
        RegistryTest::FakeTraffic traffic;
        groupMessage("h", 100, 40, true);
        if (restored) pins()->setLastTopMsg("u1_1", "h", true);
        pins()->preloadTopMsgsBelow("u1_1", 91);
        QSignalSpy spy(pins(), &GroupTopManager::groupTopRequested);
        for (const QStringList &entries : pages)
            pins()->onGroupTopMsgsReceived("req1", page(entries));
        QTEST(traffic.fetches, "fetches");
        QTEST(pins()->getGroupTopMsgs("u1_1", QString(), 10), "bar");
        QFETCH(QStringList, bar);
        QCOMPARE(storedTop(), bar.isEmpty() ? QString() : bar.last());
        QCOMPARE(spy.size(), pages.size());
        // The pinned message burnt or destroyed: off the bar.
        if (!bar.isEmpty()) {
            QVERIFY(pins()->removeGroupTopMsg("u1_1", "h"));
            QCOMPARE(pins()->getGroupTopMsgs("u1_1"), QString());
            QCOMPARE(storedTop(), QString());
        }
    }

    // A mark a later judging took off (a role or switch change pulled after its message):
    // the message leaves the bar unless it concerns the user otherwise, and a bar it leaves
    // empty asks the page below it at once, since an empty bar asks none of itself (none after
    // a short page: there is nothing below). A mark put back goes back on the bar, where its
    // time puts it.
    void markJudgedAgain_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("fetches");
        QTest::addColumn<QStringList>("bar");
        QTest::newRow("the only one pinned") << "" << QStringList{"u1_1:50:4"} << QStringList{"h"};
        QTest::newRow("one that mentions the user")
            << "mention" << QStringList() << QStringList{"f"};
        QTest::newRow("above another pinned") << "above" << QStringList() << QStringList{"h"};
        QTest::newRow("from a short page")
            << "short page" << QStringList{"u1_1:91:4"} << QStringList();
        QTest::newRow("a mark put back") << "put back" << QStringList() << QStringList{"f"};
    }
    void markJudgedAgain() {
        QFETCH(QString, how);
        RegistryTest::FakeTraffic traffic;
        groupMessage("h", 100, 40, true);
        Message *f = groupMessage("f", 200, 50, true);
        if (how == "above") pins()->receiveGroupTopMsg("u1_1", "h");
        if (how == "short page") {
            pins()->preloadTopMsgsBelow("u1_1", 91);
            pins()->onGroupTopMsgsReceived("req1", page({"f:50"}));
            QCOMPARE(pins()->getGroupTopMsgs("u1_1"), QStringLiteral("f"));
        } else if (how != "put back") {
            pins()->receiveGroupTopMsg("u1_1", "f");
        }
        f->setAttention(how == "put back");
        if (how == "mention") f->setAtNames({"u1"});
        pins()->onAttentionJudgedAgain("u1_1", "f");
        QTEST(traffic.fetches, "fetches");
        if (how.isEmpty()) pins()->onGroupTopMsgsReceived("req1", page({"f:50", "h:40"}));
        QTEST(pins()->getGroupTopMsgs("u1_1", QString(), 10), "bar");
        QFETCH(QStringList, bar);
        QCOMPARE(storedTop(), bar.isEmpty() ? QString() : bar.last());
    }

    // The stored newest entry comes back at sign-in only for what would be pinned live: a
    // message of the group, unseen, that concerns the user by what was judged of it when it
    // was stored. A plain message (a mark refused when it came, whatever pinned it before)
    // stays off the bar, and the stored entry goes.
    void restoredAtSignIn_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("restored");
        QTest::newRow("an attention message") << "attention" << true;
        QTest::newRow("a mention") << "mention" << true;
        QTest::newRow("a plain message") << "plain" << false;
        QTest::newRow("a seen attention message") << "seen" << false;
        QTest::newRow("a message of another chat") << "other chat" << false;
        QTest::newRow("no message held") << "none" << false;
    }
    void restoredAtSignIn() {
        QFETCH(QString, stored);
        QFETCH(bool, restored);
        Xmpp::peerData()->setJoinedGroups({"u1_1"}, false);
        if (stored == "other chat") {
            Spec s;
            s.uid = QStringLiteral("m");
            s.attention = true;
            RegistryTest::store(s);
        } else if (stored != "none") {
            Message *m = groupMessage("m", 100, 5, stored == "attention" || stored == "seen");
            if (stored == "mention") m->setAtNames({"u1"});
            if (stored == "seen") m->setTopIsRead(true);
        }
        pins()->setLastTopMsg("u1_1", "m", true);
        QCOMPARE(storedTop(), QStringLiteral("m"));
        pins()->clearAll();
        QCOMPARE(pins()->getGroupTopMsgs("u1_1"), restored ? QStringLiteral("m") : QString());
        QCOMPARE(storedTop(), restored ? QStringLiteral("m") : QString());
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
