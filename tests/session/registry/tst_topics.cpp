#include "session/registry/Topic.h"
#include "session/registry/TopicServer.h"
#include "storage/localdb.h"
#include "support/TempWorkingDir.h"

#include <QtTest/QtTest>

using Xmpp::Topic;

namespace {
const QByteArray kKey(32, 'k');
}

class TopicsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        _dir.reset(new TestSupport::TempWorkingDir());
        QVERIFY(Local::DB::initDB(QStringLiteral("u1@example.org"), kKey));
        _server.reset(new TopicServer());
    }
    void cleanup() {
        _server.reset();
        Local::DB::closeDB();
        _dir.reset();
    }

    void getTopic_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("subject");
        const QString hundred(100, QLatin1Char('a'));
        QTest::newRow("blank and words") << "#news of today"
                                         << "news";
        QTest::newRow("line break") << "#news\nbody"
                                    << "news";
        QTest::newRow("tab") << "#news\tbody"
                             << "news";
        QTest::newRow("nothing after") << "#news"
                                       << "";
        QTest::newRow("hash and blank") << "# news"
                                        << "";
        QTest::newRow("tag later in the text") << "see #news here"
                                               << "";
        QTest::newRow("100 characters") << "#" + hundred + " x" << hundred;
        QTest::newRow("101 characters") << "#" + hundred + "a x"
                                        << "";
        QTest::newRow("chinese") << QString::fromUtf8("#话题 内容") << QString::fromUtf8("话题");
    }
    void getTopic() {
        QFETCH(QString, text);
        QFETCH(QString, subject);
        QCOMPARE(Topic::getTopic(text), subject);
    }

    void pureTopic_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("pure");
        QTest::newRow("trailing blank") << "#news " << true;
        QTest::newRow("trailing blanks") << "#news   " << true;
        QTest::newRow("blank before and after") << " #news " << true;
        QTest::newRow("no trailing blank") << "#news" << false;
        QTest::newRow("another word") << "#news more " << false;
        QTest::newRow("plain word between blanks") << " word " << true;
        QTest::newRow("101 characters") << "#" + QString(101, QLatin1Char('a')) + " " << false;
        QTest::newRow("100 characters") << "#" + QString(100, QLatin1Char('a')) + " " << true;
    }
    void pureTopic() {
        QFETCH(QString, text);
        QFETCH(bool, pure);
        QCOMPARE(Topic::checkIsPureTopic(text), pure);
    }

    // The id is the MD5 hex of the UTF-8 subject (reference digests from Python's hashlib);
    // letter case makes a different topic.
    void identifiers() {
        _server->setOwner(QStringLiteral("u1"));
        QCOMPARE(_server->addTopic(QStringLiteral("news"), true),
                 QStringLiteral("508c75c8507a2ae5223dfd2faeb98122"));
        QCOMPARE(_server->addTopic(QString::fromUtf8("话题"), true),
                 QStringLiteral("b00a65e94a223b1cc173ea1fbbfc0e7a"));
        QVERIFY(_server->addTopic(QStringLiteral("Travel"), true) !=
                _server->addTopic(QStringLiteral("travel"), true));
        QCOMPARE(_server->orderedTopics().size(), 4);
    }

    void orderAndStorage() {
        _server->setOwner(QStringLiteral("u1"));
        const QString a = _server->checkAndAddValidTopic(QStringLiteral("#a text"), false);
        const QString b = _server->checkAndAddValidTopic(QStringLiteral("#b text"), false);
        QCOMPARE(_server->orderedTopics(), (QStringList{a, b}));
        // Appending a known topic changes nothing; moving to the front reorders.
        QCOMPARE(_server->addTopic(QStringLiteral("b"), false), b);
        QCOMPARE(_server->orderedTopics(), (QStringList{a, b}));
        QCOMPARE(_server->addTopic(QStringLiteral("b"), true), b);
        QCOMPARE(_server->orderedTopics(), (QStringList{b, a}));
        QCOMPARE(
            Local::DB::messageValueForKey(QStringLiteral("topic:list:owner:u1")).toStringList(),
            (QStringList{b, a}));
        QCOMPARE(Local::DB::messageValueForKey("topic:" + a + ":subject").toString(),
                 QStringLiteral("a"));
        QVERIFY(_server->checkAndAddValidTopic(QStringLiteral("no tag"), true).isEmpty());

        // A new run reads the order back; records load on first use without being rewritten.
        TopicServer next;
        next.setOwner(QStringLiteral("u1"));
        QCOMPARE(next.orderedTopics(), (QStringList{b, a}));
        QSharedPointer<Topic> topic = next.topic(a);
        QVERIFY(topic);
        QCOMPARE(topic->subject(), QStringLiteral("a"));
        topic->setLastMsgUid(QStringLiteral("m1"));
        QCOMPARE(next.addTopic(QStringLiteral("a"), true), a);
        QCOMPARE(next.topic(a)->lastMsgUid(), QStringLiteral("m1"));
        QCOMPARE(next.orderedTopics(), (QStringList{a, b}));

        // Another owner starts from its own (empty) order.
        next.setOwner(QStringLiteral("u2"));
        QVERIFY(next.orderedTopics().isEmpty());
    }

    void unboundAndMissing() {
        QVERIFY(_server->checkAndAddValidTopic(QStringLiteral("#news text"), true).isEmpty());
        QVERIFY(_server->orderedTopics().isEmpty());
        QVERIFY(
            !Local::DB::messageValueForKey("topic:" + Topic::idOf("news") + ":subject").isValid());
        QVERIFY(!_server->topic(QString()));
        QVERIFY(!_server->topic(Topic::idOf(QStringLiteral("never"))));
    }

    void destroyAll() {
        _server->setOwner(QStringLiteral("u1"));
        const QString id = _server->addTopic(QStringLiteral("gone"), true);
        _server->destoryAllTopic();
        QVERIFY(_server->orderedTopics().isEmpty());
        QVERIFY(!Local::DB::messageValueForKey("topic:" + id + ":subject").isValid());
        QVERIFY(!Local::DB::messageValueForKey(QStringLiteral("topic:list:owner:u1")).isValid());
        QVERIFY(!_server->topic(id));
    }

private:
    QScopedPointer<TestSupport::TempWorkingDir> _dir;
    QScopedPointer<TopicServer> _server;
};

QTEST_GUILESS_MAIN(TopicsTest)
#include "tst_topics.moc"
