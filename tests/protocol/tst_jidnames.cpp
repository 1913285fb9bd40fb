// The names inside JIDs and the JIDs built from names.

#include "protocol/JidNames.h"

#include <QtTest/QtTest>

using namespace Xmpp::Utils;

// Qt Test calls each private slot as a test function and pairs names() with names_data() through
// the _data suffix, so the two must be renamed together. The table covers the functions that take
// a JID apart; builders() and newGroupNames() cover the opposite direction.
class TestJidNames : public QObject {
    Q_OBJECT

private slots:
    // One input column and one expected result for each of four functions. QFETCH in names() looks
    // the columns up by these names and types at run time, so a mismatch compiles and fails only
    // when the test runs.
    void names_data() {
        QTest::addColumn<QString>("jid");
        QTest::addColumn<QString>("node");     // jidToName
        QTest::addColumn<QString>("occupant"); // groupUserJidToUserName
        QTest::addColumn<QString>("dotted");   // pondraJidToName
        QTest::addColumn<QString>("bare");     // jidToBareJid
        // The four cuts on one input: jidToName stops at the '@', groupUserJidToUserName starts
        // after the '/', pondraJidToName stops at the first dot and so keeps "u12@example", and
        // jidToBareJid drops the '/' and what follows.
        QTest::newRow("full JID") << "u12@example.com/desktop"
                                  << "u12"
                                  << "desktop"
                                  << "u12@example"
                                  << "u12@example.com";
        QTest::newRow("room occupant") << "u1_7@conference.example.com/u12"
                                       << "u1_7"
                                       << "u12"
                                       << "u1_7@conference"
                                       << "u1_7@conference.example.com";
        // Without an '@', jidToName returns the whole input, resource included. For such a JID
        // pondraJidToName is the one that yields "customerservice".
        QTest::newRow("assistant") << "customerservice.example.com/web"
                                   << "customerservice.example.com/web"
                                   << "web"
                                   << "customerservice"
                                   << "customerservice.example.com";
        QTest::newRow("plain name") << "u12"
                                    << "u12"
                                    << "u12"
                                    << "u12"
                                    << "u12";
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << ""
                               << "";
        // A separator at position 0 counts as found and leaves an empty part, which differs from a
        // missing separator, where the whole text comes back.
        QTest::newRow("leading separators") << "@x.y"
                                            << ""
                                            << "@x.y"
                                            << "@x"
                                            << "@x.y";
        QTest::newRow("leading dot") << ".a@b"
                                     << ".a"
                                     << ".a@b"
                                     << ""
                                     << ".a@b";
        // The resource is present but empty, so the occupant is empty rather than the whole JID.
        // With no dot in the input, pondraJidToName returns everything, slash included.
        QTest::newRow("trailing slash") << "a@b/"
                                        << "a"
                                        << ""
                                        << "a@b/"
                                        << "a@b";
        QTest::newRow("resource with separators") << "u1@d/x/u2@e.f"
                                                  << "u1"
                                                  << "u2@e.f"
                                                  << "u1@d/x/u2@e"
                                                  << "u1@d";
    }
    void names() {
        QFETCH(QString, jid);
        QFETCH(QString, node);
        QFETCH(QString, occupant);
        QFETCH(QString, dotted);
        QFETCH(QString, bare);
        QCOMPARE(jidToName(jid), node);
        QCOMPARE(groupUserJidToUserName(jid), occupant);
        QCOMPARE(pondraJidToName(jid), dotted);
        QCOMPARE(jidToBareJid(jid), bare);
    }

    void builders() {
        QCOMPARE(phoneToName("13800138000"), QString("u13800138000"));
        QCOMPARE(phoneToName(""), QString("u"));
        QCOMPARE(nameToPhone("u13800138000"), QString("13800138000"));
        QCOMPARE(nameToPhone(phoneToName("13800138000")), QString("13800138000"));
        // These results fit taking the text after the last 'u': "uu12" gives "12", "u12u" gives an
        // empty string, and a text without 'u' comes back unchanged.
        QCOMPARE(nameToPhone("uu12"), QString("12"));
        QCOMPARE(nameToPhone("12"), QString("12"));
        QCOMPARE(nameToPhone("u12u"), QString(""));
        QCOMPARE(nameToPhone("u"), QString(""));
        QCOMPARE(nameToPhone("abc"), QString("abc"));
        QCOMPARE(nameToPhone("u123_456"), QString("123_456"));
        QCOMPARE(nameToBareJid("u1", "example.com"), QString("u1@example.com"));
        QCOMPARE(groupNameToJid("u1_2", "example.com"), QString("u1_2@conference.example.com"));
        QCOMPARE(channelNameToJid("news", "example.com"), QString("news@channel.example.com"));
        QCOMPARE(botNameToJid("bot_7", "example.com"), QString("bot_7@bot.example.com"));
        QCOMPARE(pondraBareJid("customerservice", "example.com"),
                 QString("customerservice.example.com"));
    }

    // The number is the clock's, and names asked for faster than the clock ticks still differ
    // and grow.
    void newGroupNames() {
        // The two clock readings bracket the loop, so the checks below can bound the numbers from
        // both sides.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QStringList names;
        for (int i = 0; i < 50; ++i) names << newGroupName("u1");
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        // Starting at 0 also makes the first number prove itself positive.
        qint64 previous = 0;
        for (const QString &name : names) {
            QVERIFY2(name.startsWith("u1_"), qPrintable(name));
            bool ok = false;
            // Skips the three characters of "u1_"; ok turns false if anything but a number
            // follows.
            const qint64 number = name.mid(3).toLongLong(&ok);
            QVERIFY(ok);
            QVERIFY(number > previous);
            previous = number;
        }
        QVERIFY(names.first().mid(3).toLongLong() >= before);
        // 50 names in fewer milliseconds run ahead of the clock by at most their count.
        QVERIFY(previous <= after + names.size());
        QCOMPARE(newGroupName("").left(1), QString("_"));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestJidNames)
#include "tst_jidnames.moc"
