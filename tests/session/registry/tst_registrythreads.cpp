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

    // A start with traffic: the window's thread moves the chain heads as messages come,
    // counts unread ones and takes a group's members from a sync answer, while a chat list's
    // worker reads them as the dialog pages and the message checks do. A Qt string or list
    // read while another thread assigns it can take a reference to the buffer the
    // assignment frees: under AddressSanitizer that is a report (on two cores or more, where
    // the threads run at once).
    void windowWritesBesideWorkerReads() {
        RegistryTest::Account account;
        QVERIFY(account.ok());
        Peers *peers = peerData();
        User *contact = peers->user("u2");
        Group *group = peers->group("u1_1");
        QVERIFY(contact && group);
        // In memory only: written through to the database each change would be so slow that
        // the reads seldom meet one.
        contact->setAutoSave(false);
        group->setAutoSave(false);
        constexpr int kWrites = 20000;
        std::atomic<bool> done{false};
        QString wrong; // the worker's finding, read once it is joined
        QThread *worker = QThread::create([&] {
            const auto named = [](const QString &uid, QChar kind) {
                return uid.isEmpty() || (uid.startsWith(kind) && uid.size() > 1);
            };
            for (int round = 0; (!done.load() || round == 0) && wrong.isEmpty(); ++round) {
                if (!named(peers->storedLastMessage("u2"), 'm')) wrong = "contact's last message";
                if (!named(peers->peer("u1_1")->lastMessage(), 'g')) wrong = "group's last message";
                if (!named(contact->firstUnreadMessage(), 'f')) wrong = "first unread message";
                if (!peers->hasValidPeer("u1_1", "u2", 1)) wrong = "a member taken for a stranger";
                if (group->members().size() != 3) wrong = "members";
                if (contact->unreadNumber() > quint32(kWrites)) wrong = "unread count";
                if (round % 64 == 0) (void)messageData()->dialogPages(true, 1, 1);
            }
        });
        worker->start();
        const QStringList members[] = {{"u1", "u2", "u3"}, {"u1", "u2", "u4"}};
        for (int i = 0; i < kWrites; ++i) {
            contact->setLastMessage(QStringLiteral("m%1").arg(i));
            contact->setFirstUnreadMessage(QStringLiteral("f%1").arg(i));
            group->setLastMessage(QStringLiteral("g%1").arg(i));
            group->setMembers(members[i % 2]);
            contact->setUnreadNumber(quint32(i));
        }
        done = true;
        QVERIFY(worker->wait(120000));
        delete worker;
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(peers->storedLastMessage("u2"), QStringLiteral("m%1").arg(kWrites - 1));
        QCOMPARE(group->members(), members[(kWrites - 1) % 2]);
    }
};

QTEST_GUILESS_MAIN(RegistryThreadsTest)
#include "tst_registrythreads.moc"
