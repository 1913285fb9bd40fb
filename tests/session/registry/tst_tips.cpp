#include "FakeTraffic.h"
#include "RegistryFixture.h"

#include "lang/lang.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest/QtTest>

using namespace Xmpp;
using RegistryTest::Spec;

class TipsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { _account.open(); }
    void cleanup() { _account.close(); }

    void dumpAndLoad() {
        const Tips tip(Tips::NameChanged, "u2", "", "", "", false, "");
        const QString text = tip.dump();
        QVERIFY(!text.contains(' ') && !text.contains('\n'));
        const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
        QCOMPARE(o.size(), 7);
        QCOMPARE(o.value("type").toInt(), 41);
        QVERIFY(o.value("sw").isBool());
        Tips back;
        QVERIFY(back.load(text));
        QCOMPARE(back.type, Tips::NameChanged);
        QCOMPARE(back.source, QStringLiteral("u2"));
        QVERIFY(back.load("not json"));
        QCOMPARE(back.type, Tips::None);
        QVERIFY(back.source.isEmpty());
    }

    // A numbered tip ahead of the chat's numbered history pulls what is missing.
    void pulls_data() {
        QTest::addColumn<int>("localSeq"); // 0: no numbered message
        QTest::addColumn<QString>("tipSeq");
        QTest::addColumn<QStringList>("pulls");
        QTest::newRow("gap") << 50 << "57" << QStringList{"u2:50:7"};
        QTest::newRow("next number") << 50 << "51" << QStringList{};
        QTest::newRow("behind") << 50 << "30" << QStringList{};
        QTest::newRow("nothing numbered") << 0 << "57" << QStringList{"u2:57:-20"};
        QTest::newRow("not a number") << 50 << "x" << QStringList{};
        // More missing than a page: the page just before the tip's number.
        QTest::newRow("gap beyond a page") << 50 << "500" << QStringList{"u2:500:-20"};
        QTest::newRow("beyond 32 bits") << 50 << "4294967297" << QStringList{};
    }
    void pulls() {
        QFETCH(int, localSeq);
        QFETCH(QString, tipSeq);
        QFETCH(QStringList, pulls);
        RegistryTest::FakeTraffic traffic;
        Spec s;
        s.uid = "m";
        s.time = 100;
        s.seqNo = localSeq;
        RegistryTest::store(s);
        Message *tip = messageData()->createTipsMessage(QString(), "u2", Tips::Screenshot, "u2", "",
                                                        "", "", false, "200", tipSeq, "");
        QVERIFY(tip);
        QCOMPARE(traffic.pulls, pulls);
        QCOMPARE(tip->type(), Message::Tips);
        QVERIFY(tip->src().isEmpty());
        QCOMPARE(tip->state(), Message::Success);
        QVERIFY(tip->security());
        QCOMPARE(RegistryTest::history("u2").first(), tip->uniqueId());
    }

    void creation() {
        QVERIFY(!messageData()->createTipsMessage("t", "", Tips::Info, "", "", "", "", false, "",
                                                  "", "x"));
        QVERIFY(!messageData()->createTipsMessage("t", "u2", Tips::None, "", "", "", "", false, "",
                                                  "", "x"));
        Message *a = messageData()->createTipsMessage(QString(), "u2", Tips::Info, "", "", "", "",
                                                      false, "", "", "one");
        Message *b = messageData()->createTipsMessage(QString(), "u2", Tips::Info, "", "", "", "",
                                                      false, "", "", "two");
        QVERIFY(a && b && a->uniqueId() != b->uniqueId());
        QVERIFY(!messageData()->createTipsMessage(a->uniqueId(), "u2", Tips::Info, "", "", "", "",
                                                  false, "", "", "dup"));
        QCOMPARE(a->content(), Tips(Tips::Info, "", "", "", "", false, "one").dump());
    }

    void texts_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("nick");
        QTest::addColumn<bool>("sw");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("text");
        const QString thirty(30, 'f'), thirtyOne(31, 'f');
        QTest::newRow("screenshot, unknown peer") << "u2" << 10 << "u404"
                                                  << ""
                                                  << "" << false << ""
                                                  << " has taken a screenshot";
        QTest::newRow("screenshot by me") << "u2" << 10 << "u1"
                                          << ""
                                          << "" << false << ""
                                          << "You has taken a screenshot";
        QTest::newRow("name changed") << "u1_1" << 41 << "u2"
                                      << ""
                                      << "" << false << ""
                                      << "Nick u2 has changed the group name";
        QTest::newRow("switch off") << "u1_1" << 46 << "u1"
                                    << ""
                                    << "" << false << ""
                                    << "You has closed the group forbidden mode";
        QTest::newRow("file name of 30") << "u2" << 54 << ""
                                         << ""
                                         << "" << false << thirty << "file " + thirty + " received";
        QTest::newRow("file name of 31")
            << "u2" << 54 << ""
            << ""
            << "" << false << thirtyOne << "file " + QString(28, 'f') + "... received";
        QTest::newRow("manager, unrelated") << "u1_1" << 55 << "u2"
                                            << "u3"
                                            << "Three" << false << ""
                                            << "Three removed from the managers";
        QTest::newRow("created with others") << "u1_1" << 36 << "u1"
                                             << ""
                                             << "" << false << ""
                                             << "You created this new group; members: "
                                                "Nick u2,Nick u3";
        QTest::newRow("unknown kind") << "u2" << 99 << "u2"
                                      << ""
                                      << "" << false << ""
                                      << "";
    }
    void texts() {
        QFETCH(QString, peer);
        QFETCH(int, type);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, nick);
        QFETCH(bool, sw);
        QFETCH(QString, info);
        QFETCH(QString, text);
        Message *tip = messageData()->createTipsMessage(QString(), peer, Tips::Type(type), source,
                                                        "", target, nick, sw, "", "", info);
        QVERIFY(tip);
        QCOMPARE(messageData()->tipsContent(tip), text);
    }

    // A group whose only member is the own user.
    void aloneInGroup() {
        {
            Group g("u1_2");
            g.setNickname("Alone");
            g.setOwner("u1");
            g.setMembers({"u1"});
        }
        peerData()->setJoinedGroups({"u1_1", "u1_2"}, false);
        Message *created = messageData()->createTipsMessage(QString(), "u1_2", Tips::GroupCreated,
                                                            "u1", "", "", "", false, "", "", "");
        QCOMPARE(messageData()->tipsContent(created),
                 QString(lang(lng_tips_join_group_by_create_single)));
        for (Tips::Type type : {Tips::JoinByInvitation, Tips::JoinByApplication}) {
            Message *tip = messageData()->createTipsMessage(QString(), "u1_2", type, "u2", "", "",
                                                            "", false, "", "", "");
            QVERIFY(messageData()->tipsContent(tip).isEmpty());
        }
        QVERIFY(messageData()->tipsContent(nullptr).isEmpty());
    }

private:
    RegistryTest::AccountPerTest _account;
};

QTEST_GUILESS_MAIN(TipsTest)
#include "tst_tips.moc"
