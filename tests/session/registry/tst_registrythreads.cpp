// The user-interface thread, a dialog-loading worker and the pulled-history thread on one
// registry at once, under the sanitizers: every stored message ends up in its chain once.

#include "RegistryFixture.h"

#include <QThread>
#include <QtTest/QtTest>

#include <atomic>

using namespace Xmpp;
using RegistryTest::Spec;

class RegistryThreadsTest : public QObject {
    Q_OBJECT

private slots:
    void threeThreads() {
        RegistryTest::Account account;
        QVERIFY(account.ok());
        constexpr int kEach = 150;
        std::atomic<bool> done{false};
        std::atomic<int> reads{0};

        QThread *loader = QThread::create([&] {
            while (!done.load()) {
                qDeleteAll(messageData()->lastDialogs(true));
                const QString newest = peerData()->user("u2")->lastMessage();
                messageData()->loadMessages("u2", newest, 0, 20, true);
                int total = 0;
                messageData()->searchMessages("text", QString(), QString(), 20, total, true);
                peerData()->filterPeerByKey("nick");
                ++reads;
            }
        });
        QThread *pulled = QThread::create([&] {
            for (int i = 0; i < kEach; ++i) {
                Spec s;
                s.uid = QStringLiteral("g%1").arg(i);
                s.with = "u1_1";
                s.time = 1000 + quint64(i);
                s.seqNo = i + 1;
                s.attention = i % 3 == 0;
                RegistryTest::store(s);
                messageData()->message(s.uid);
                peerData()->group("u1_1");
            }
        });
        loader->start();
        pulled->start();
        for (int i = 0; i < kEach; ++i) {
            Spec s;
            s.uid = QStringLiteral("u%1").arg(i);
            s.time = 1000 + quint64(i);
            s.seqNo = i + 1;
            RegistryTest::store(s);
            if (i % 10 == 9) messageData()->messageRead("u2", s.uid);
            if (i % 25 == 24) messageData()->removeMessage("u2", QStringLiteral("u%1").arg(i - 1));
        }
        QVERIFY(pulled->wait(120000));
        while (reads.load() < 3) QThread::msleep(1);
        done = true;
        QVERIFY(loader->wait(120000));
        delete loader;
        delete pulled;

        QCOMPARE(RegistryTest::history("u1_1").size(), kEach);
        QCOMPARE(RegistryTest::attentionChain("u1_1").size(), kEach / 3);
        QCOMPARE(RegistryTest::history("u2").size(), kEach - kEach / 25);
        QCOMPARE(RegistryTest::history("u2").first(), QStringLiteral("u%1").arg(kEach - 1));
    }

    // A cold start: the chat list's worker fills the registry (the lists, then the stored
    // contacts in parts) while the window reads the peers it looks up meanwhile, the own
    // account (for the tray's tip) and a group with its members. Under the sanitizers
    // a peer freed under the window's reading is a report.
    void windowBesideFirstFill() {
        RegistryTest::Account account;
        QVERIFY(account.ok());
        peerData()->setContacts({"u2", "u3", "u4"}, false);
        constexpr int kFills = 200;
        std::atomic<bool> done{false};
        QThread *worker = QThread::create([&] {
            for (int i = 0; i < kFills; ++i) {
                peerData()->loadLists();
                while (peerData()->loadStoredUsers({}, 2)) {}
            }
            done = true;
        });
        worker->start();
        // What the window read wrong, if anything; the worker is joined before any check.
        QString wrong;
        int reads = 0;
        while ((!done.load() || reads == 0) && wrong.isEmpty()) {
            const User *own = peerData()->user("u1");
            if (!own || own->nickname() != QLatin1String("Nick u1")) wrong = "own account";
            const Group *group = peerData()->group("u1_1");
            if (!group) wrong = "group";
            for (const QString &member : group ? group->members() : QStringList()) {
                const User *user = peerData()->user(member);
                if (!user || user->nickname() != QLatin1String("Nick ") + member) wrong = member;
            }
            ++reads;
        }
        QVERIFY(worker->wait(120000));
        delete worker;
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(peerData()->user("u1")->nickname(), QStringLiteral("Nick u1"));
    }
};

QTEST_GUILESS_MAIN(RegistryThreadsTest)
#include "tst_registrythreads.moc"
