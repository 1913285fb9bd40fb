#include "RegistryFixture.h"

#include "lang/lang.h"
#include "session/message/Attachment.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/PythonScript.h"

#include <QJsonDocument>

#include <QDateTime>
#include <QScopeGuard>
#include <QThread>
#include <QtTest/QtTest>

using namespace Xmpp;
using RegistryTest::Spec;

namespace {

Spec at(const char *uid, quint64 time, int seqNo = 0) {
    Spec s;
    s.uid = QString::fromLatin1(uid);
    s.time = time;
    s.seqNo = seqNo;
    return s;
}

QStringList uids(const QVector<Message *> &messages) {
    QStringList out;
    for (const Message *m : messages) out << m->uniqueId();
    return out;
}

} // namespace

class MessageQueriesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { _account.open(); }
    void cleanup() { _account.close(); }

    void dialogs() {
        setCustomerServer("cs");
        {
            User cs("cs");
            cs.setNickname("Assistant");
        }
        Spec plain = at("p", 100, 1);
        RegistryTest::store(plain);
        Spec secret = at("s", 200, 2);
        secret.security = true;
        RegistryTest::store(secret);
        Spec help = at("h", 50, 1);
        help.with = help.src = "cs";
        RegistryTest::store(help);

        // Security mode: every chat with a shown message, and the own account regardless.
        QMap<QString, Dialog *> in = messageData()->lastDialogs(true);
        QCOMPARE(in.keys(), (QStringList{"u1", "u2"}));
        QCOMPARE(in.value("u2")->lastMessage, QStringLiteral("s"));
        QCOMPARE(in.value("u2")->time, quint64(200));
        QVERIFY(in.value("u1")->lastMessage.isEmpty());
        qDeleteAll(in);

        // Outside it: the assistant, and the own account only with a shown message.
        QMap<QString, Dialog *> out = messageData()->lastDialogs(false);
        QCOMPARE(out.keys(), QStringList{"cs"});
        qDeleteAll(out);
    }

    // The newest messages encrypted: outside security mode the dialog shows the newest
    // plain one.
    void dialogSkipsEncrypted() {
        setCustomerServer("u2");
        RegistryTest::store(at("p", 100, 1));
        Spec secret = at("s", 200, 2);
        secret.security = true;
        RegistryTest::store(secret);
        QMap<QString, Dialog *> out = messageData()->lastDialogs(false);
        QCOMPARE(out.value("u2")->lastMessage, QStringLiteral("p"));
        QCOMPARE(out.value("u2")->time, quint64(100));
        qDeleteAll(out);
    }

    // An organisation's chats, their last messages read from storage: each chat gets its own,
    // and every message object lives on the reading thread, also those a helper read.
    void dialogsOfManyChats() {
        QStringList names;
        for (int i = 0; i < 150; ++i) names << QStringLiteral("u%1").arg(300 + i);
        peerData()->setContacts(names, false);
        for (int i = 0; i < names.size(); ++i) {
            const QString &name = names.at(i);
            {
                User user(name);
                user.setNickname(name);
            }
            Spec s = at("", quint64(1000 + i), 1);
            s.uid = QStringLiteral("m%1").arg(i);
            s.with = s.src = name;
            RegistryTest::store(s);
        }
        messageData()->clear();
        const QMap<QString, Dialog *> dialogs = messageData()->lastDialogs(true);
        const auto freed = qScopeGuard([&dialogs] { qDeleteAll(dialogs); });
        for (int i = 0; i < names.size(); ++i) {
            const Dialog *dialog = dialogs.value(names.at(i));
            QVERIFY2(dialog, qPrintable(names.at(i)));
            QCOMPARE(dialog->lastMessage, QStringLiteral("m%1").arg(i));
            QCOMPARE(dialog->time, quint64(1000 + i));
            const Message *last = messageData()->message(dialog->lastMessage);
            QVERIFY(last);
            QCOMPARE(last->thread(), QThread::currentThread());
        }
    }

    void localSessions() {
        RegistryTest::store(at("a", 100, 5));
        RegistryTest::store(at("b", 200, 0));
        const QList<LocalServerSession *> sessions = messageData()->lastLocalSessions();
        QCOMPARE(sessions.size(), 2);
        QCOMPARE(sessions.at(0)->peerName(), QStringLiteral("u2"));
        QCOMPARE(sessions.at(0)->lastSeqNo(), 5);
        QCOMPARE(sessions.at(1)->peerName(), QStringLiteral("u1"));
        QCOMPARE(sessions.at(1)->lastSeqNo(), 0);
        qDeleteAll(sessions);
    }

    // Contacts not read yet (a cold start reads them in the background) give the sessions,
    // in the order, that the same contacts all read give: with messages or not, the own
    // account among them, one listed but never stored.
    void localSessionsOfUnreadContacts() {
        peerData()->setContacts({"u3", "u4", "u404", "u1", "u2"}, false);
        peerData()->clear();
        peerData()->load();
        RegistryTest::store(at("a", 100, 5));
        Spec other = at("b", 200, 7);
        other.with = other.src = "u4";
        RegistryTest::store(other);
        Spec own = at("c", 300, 0);
        own.with = own.src = "u1";
        own.received = false;
        RegistryTest::store(own);
        const auto shown = [] {
            QStringList out;
            const QList<LocalServerSession *> sessions = messageData()->lastLocalSessions();
            for (const LocalServerSession *s : sessions)
                out << QStringLiteral("%1 %2").arg(s->peerName()).arg(s->lastSeqNo());
            qDeleteAll(sessions);
            return out;
        };
        messageData()->clear();
        peerData()->clear();
        peerData()->load();
        const QStringList read = shown();
        QCOMPARE(read, (QStringList{"u4 7", "u2 5", "u1 0"}));
        messageData()->clear();
        peerData()->clear();
        peerData()->loadLists();
        QCOMPARE(shown(), read);
    }

    void pages_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("securityMode");
        QTest::addColumn<QStringList>("page");
        // History newest first: f e d c b a; c is encrypted.
        QTest::newRow("from the anchor") << 0 << 3 << true << QStringList{"d", "c", "b"};
        QTest::newRow("three newer") << -3 << 2 << true << QStringList{"f", "e"};
        QTest::newRow("two older") << 2 << 5 << true << QStringList{"b", "a"};
        QTest::newRow("encrypted passed over") << 0 << 3 << false << QStringList{"d", "b", "a"};
    }
    void pages() {
        QFETCH(int, offset);
        QFETCH(int, count);
        QFETCH(bool, securityMode);
        QFETCH(QStringList, page);
        const char *names[] = {"a", "b", "c", "d", "e", "f"};
        for (int i = 0; i < 6; ++i) {
            Spec s = at(names[i], 100 + i, i + 1);
            s.security = i == 2;
            RegistryTest::store(s);
        }
        QCOMPARE(QStringList(
                     messageData()->loadMessages("u2", "d", offset, count, securityMode).toList()),
                 page);
        QVERIFY(messageData()->loadMessages("u2", QString(), 0, 3, true).isEmpty());
        QVERIFY(messageData()->loadMessages("u2", "nope", 0, 3, true).isEmpty());
    }

    // In a group that hides its members from the own user, tips leave the page and do not
    // count.
    void hiddenMemberTips() {
        {
            Group g("u3_1");
            g.setNickname("Hidden");
            g.setOwner("u3");
            g.setMembers({"u1", "u2", "u3"});
            g.setMemberHide(true);
        }
        peerData()->setJoinedGroups({"u1_1", "u3_1"}, false);
        for (int i = 0; i < 5; ++i) {
            Spec s = at(qPrintable(QStringLiteral("g%1").arg(i)), 100 + i, i + 1);
            s.with = "u3_1";
            s.type = i % 2 ? Message::Tips : Message::Text;
            RegistryTest::store(s);
        }
        QCOMPARE(QStringList(messageData()->loadMessages("u3_1", "g4", 0, 3, true).toList()),
                 (QStringList{"g4", "g2", "g0"}));
    }

    void search() {
        Spec a = at("a", 100, 1);
        a.content = "Meeting NOTES";
        RegistryTest::store(a);
        Spec burn = at("burn", 200, 2);
        burn.content = "notes that burn";
        Message *b = RegistryTest::store(burn);
        b->setBurnType(Message::BurnShould);
        Spec image = at("img", 300, 3);
        image.type = Message::Image;
        RegistryTest::store(image);
        Spec file = at("file", 400, 4);
        file.type = Message::File;
        Message *f = RegistryTest::store(file);
        Attachment attachment;
        attachment.setSourceUrl("https://files.example/x/Notes-2024.PDF");
        f->setAttachment(attachment);

        int total = 0;
        QCOMPARE(
            uids(messageData()->searchMessages("  notes ", QString(), QString(), 10, total, true)),
            (QStringList{"file", "a"}));
        QCOMPARE(total, 2);
        // In one chat media messages match by the sender's name.
        total = 0;
        QCOMPARE(uids(messageData()->searchMessages("NICK U2", "u2", QString(), 2, total, true)),
                 (QStringList{"file", "img"}));
        QCOMPARE(total, 3);
        // A later page stops at the first match beyond it.
        total = 0;
        QCOMPARE(uids(messageData()->searchMessages("nick u2", "u2", "file", 1, total, true)),
                 QStringList{"img"});
        QCOMPARE(total, 2);
    }

    // Newest first, equal times in uid order, so a later page goes on where the last ended;
    // a time rewritten or a message added after a search is seen by the next one.
    void searchOrder() {
        for (const char *uid : {"c", "a", "b"}) {
            Spec s = at(uid, 100);
            s.content = "same time";
            RegistryTest::store(s);
        }
        Spec newer = at("d", 200);
        newer.content = "same time, later";
        RegistryTest::store(newer);
        const auto search = [](const QString &from, int count) {
            int total = 0;
            return uids(messageData()->searchMessages("same", QString(), from, count, total, true));
        };
        QCOMPARE(search(QString(), 10), (QStringList{"d", "a", "b", "c"}));
        QCOMPARE(search("a", 1), QStringList{"b"});
        messageData()->message("b")->setTimestamp("300");
        QCOMPARE(search(QString(), 10), (QStringList{"b", "d", "a", "c"}));
        Spec late = at("e", 150);
        late.content = "same again";
        RegistryTest::store(late);
        QCOMPARE(search(QString(), 10), (QStringList{"b", "d", "e", "a", "c"}));
    }

    // Texts match as lowered: the quick path over ASCII finds what lowering the whole text
    // finds, no more, no less.
    void searchMatchesLowered_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("found");
        QTest::newRow("ascii") << "Draft ABOUT it"
                               << "about" << true;
        QTest::newRow("ascii key upper") << "draft about it"
                                         << "ABOUT" << true;
        QTest::newRow("greek") << QString::fromUtf8("ΣΟΦΙΑ") << QString::fromUtf8("σοφια") << true;
        QTest::newRow("kelvin sign lowers to k")
            << QString::fromUtf8("\u212Aelvin") << "kelvin" << true;
        QTest::newRow("final sigma stays")
            << QString::fromUtf8("λόγος") << QString::fromUtf8("λόγοσ") << false;
        QTest::newRow("no match") << "draft"
                                  << "about" << false;
    }
    void searchMatchesLowered() {
        QFETCH(QString, content);
        QFETCH(QString, key);
        QFETCH(bool, found);
        Spec s = at("m", 100);
        s.content = content;
        RegistryTest::store(s);
        int total = 0;
        const QVector<Message *> hits =
            messageData()->searchMessages(key, QString(), QString(), 10, total, true);
        QCOMPARE(total, found ? 1 : 0);
        QCOMPARE(messageData()->messageFiltered(messageData()->message("m"), key), found);
        QCOMPARE(hits.size(), total);
    }

    // A message's time read alone, as building it would give it: registered or only stored.
    void storedTime() {
        RegistryTest::store(at("a", 1700000000123));
        quint64 time = 7;
        QVERIFY(!messageData()->storedTime("nope", &time));
        QVERIFY(!messageData()->storedTime(QString(), &time));
        QCOMPARE(time, quint64(7));
        QVERIFY(messageData()->storedTime("a", &time));
        QCOMPARE(time, quint64(1700000000123));
        messageData()->clear();
        time = 0;
        QVERIFY(messageData()->storedTime("a", &time));
        QCOMPARE(time, quint64(1700000000123));
    }

    // A message that could not be read keeps its encrypted body, which is never a match.
    void searchSkipsUnreadable() {
        Spec plain = at("plain", 100, 1);
        plain.content = "zq9 words";
        RegistryTest::store(plain);
        Spec sealed = at("sealed", 200, 2);
        sealed.content = "zq9f3a0c";
        RegistryTest::store(sealed)->setUnreadable(true);
        int total = 0;
        QCOMPARE(uids(messageData()->searchMessages("zq9", QString(), QString(), 10, total, true)),
                 QStringList{"plain"});
        QCOMPARE(total, 1);
    }

    // Three lines per message, CRLF, the time to the millisecond; senders not stored are
    // left out; only the path given is written.
    void exportTopic() {
        Spec a = at("a", 1700000000123, 1);
        a.content = "#trip first";
        RegistryTest::store(a);
        Spec other = at("o", 1700000000200, 2);
        other.content = "#other thing";
        RegistryTest::store(other);
        Spec b = at("b", 1700000000456, 3);
        b.content = "#trip second";
        RegistryTest::store(b);
        Spec ghost = at("g", 1700000000500, 4);
        ghost.content = "#trip ghost";
        Message *g = RegistryTest::store(ghost);
        g->setSrc("u404");

        const QString path = _account.dir() + "export.txt";
        TestSupport::LogCapture log;
        QCOMPARE(messageData()->exportTopicHistory("u2", "trip", path), path);
        // The topic is message text: the log has its size only.
        QVERIFY(log.contains(QStringLiteral("topic (4 characters)")));
        QVERIFY(!log.contains(QStringLiteral("trip")));
        const auto time = [](quint64 ms) {
            return QDateTime::fromMSecsSinceEpoch(qint64(ms)).toString("yyyy-MM-dd hh:mm:ss:zzz");
        };
        const QString label = lang(lng_group_export_history_time);
        const QString expected = "Nick u2: #trip first\r\n" + label + ": " + time(1700000000123) +
                                 "\r\n\r\n" + "Nick u2: #trip second\r\n" + label + ": " +
                                 time(1700000000456) + "\r\n\r\n";
        QCOMPARE(QString::fromUtf8(TestSupport::readFileBytes(path)), expected);
        QVERIFY(time(1700000000123).endsWith(":123"));
        // Read back by Python: UTF-8 records of three CRLF-ended lines.
        const auto back =
            TestSupport::runPython("import json, sys\n"
                                   "text = open(sys.argv[1], encoding='utf-8', newline='').read()\n"
                                   "print(json.dumps(text.split('\\r\\n')))",
                                   {path});
        QVERIFY2(back.ok, qPrintable(back.error));
        const QStringList lines = QJsonDocument::fromJson(back.output).toVariant().toStringList();
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines.at(0), QStringLiteral("Nick u2: #trip first"));
        QCOMPARE(lines.at(1), label + ": " + time(1700000000123));
        QVERIFY(lines.at(2).isEmpty() && lines.at(5).isEmpty() && lines.at(6).isEmpty());

        QVERIFY(messageData()->exportTopicHistory("u404", "trip", path).isEmpty());
        QVERIFY(messageData()->exportTopicHistory("u2", QString(), path).isEmpty());
        QVERIFY(messageData()
                    ->exportTopicHistory("u2", "trip", _account.dir() + "no/such/f")
                    .isEmpty());
        QCOMPARE(QStringList(messageData()->loadTopicMessages("trip", "g", 5).toList()),
                 (QStringList{"g", "b", "a"}));
    }

    void unreadIds() {
        RegistryTest::store(at("a", 100, 1));
        Message *b = RegistryTest::store(at("b", 200, 2));
        RegistryTest::store(at("c", 300, 3));
        b->setReadState(Message::Read); // still chained, no longer unread
        QCOMPARE(messageData()->unreadMessageIds("u2", 0), (QStringList{"a", "c"}));
        QCOMPARE(messageData()->unreadMessageIds("u2", 250), QStringList{"a"});
        peerData()->user("u2")->setLastMessage("gone");
        QVERIFY(messageData()->unreadMessageIds("u2", 0).isEmpty());
        QVERIFY(peerData()->user("u2")->firstUnreadMessage().isEmpty());
    }

    void statusWindows() {
        RegistryTest::store(at("a", 100, 1));
        RegistryTest::store(at("b", 200, 0));
        Message *c = RegistryTest::store(at("c", 300, 3));
        // Registered objects were never loaded: they count as asked for.
        QVERIFY(!messageData()->findUnRequestStatusBefore("u2", "a", "c", 1000));
        messageData()->clear();
        QCOMPARE(messageData()->findUnRequestStatusBefore("u2", "b", "c", 1000)->uniqueId(),
                 QStringLiteral("c"));
        QCOMPARE(messageData()->findUnRequestStatusAfter("u2", "c", "a", 1000)->uniqueId(),
                 QStringLiteral("c"));
        messageData()->message("c")->setRequestedStatusTimestamp(5000);
        QVERIFY(!messageData()->findUnRequestStatusBefore("u2", "c", "c", 1000));
        Q_UNUSED(c);
    }

private:
    RegistryTest::AccountPerTest _account;
};

QTEST_GUILESS_MAIN(MessageQueriesTest)
#include "tst_messagequeries.moc"
