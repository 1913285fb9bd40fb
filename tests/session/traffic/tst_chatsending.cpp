// Sending a chat message: the address each kind of chat gets, how long the delivery
// engine keeps the stanza, and what the caller hears when the stream is down.

#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/ChatMessage.h"
#include "session/message/XmppMessageManager.h"
#include "support/SessionFixture.h"

#include <QtTest/QtTest>

using namespace Xmpp;
using namespace TestSupport;

namespace {

// Counts what the delivery engine reports for each stanza id.
class Outcomes : public XmppCallBack {
public:
    QStringList results;
    void onSent(XmppResult result, QString id) {
        results << QStringLiteral("%1:%2").arg(int(result)).arg(id);
    }
};

ChatMessage *chatMessage(const QString &kind, const QString &to, const QString &id) {
    auto *message = new ChatMessage;
    message->setChatType(kind);
    message->setUniqueId(id);
    if (!to.isEmpty()) message->setTo(to);
    message->setBody(QStringLiteral("hello"));
    return message;
}

} // namespace

class TestChatSending : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { setCustomerServer(QString()); }

    void addressing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("assistant"); // stored assistant name; empty: the default
        QTest::addColumn<QString>("carried");   // "to" before sending
        QTest::addColumn<QString>("to");
        QTest::newRow("user") << "single"
                              << "u5"
                              << ""
                              << ""
                              << "u5@im.test";
        QTest::newRow("assistant, default name") << "single"
                                                 << "customerservice"
                                                 << ""
                                                 << ""
                                                 << "customerservice.im.test";
        QTest::newRow("assistant, stored name") << "single"
                                                << "u100"
                                                << "u100"
                                                << ""
                                                << "u100.im.test";
        QTest::newRow("default name is a user once another is stored") << "single"
                                                                       << "customerservice"
                                                                       << "u100"
                                                                       << ""
                                                                       << "customerservice@im.test";
        // A user whose name holds the assistant's is still that user.
        QTest::newRow("name containing the stored assistant") << "single"
                                                              << "u1001"
                                                              << "u100"
                                                              << ""
                                                              << "u1001@im.test";
        QTest::newRow("name containing the default assistant") << "single"
                                                               << "xcustomerservice1"
                                                               << ""
                                                               << ""
                                                               << "xcustomerservice1@im.test";
        QTest::newRow("group readdressed") << "group"
                                           << "u1_2"
                                           << ""
                                           << "u9@elsewhere"
                                           << "u1_2@conference.im.test";
        QTest::newRow("channel") << "channel"
                                 << "news"
                                 << ""
                                 << ""
                                 << "news@channel.im.test";
        QTest::newRow("bot") << "bot"
                             << "bot_weather"
                             << ""
                             << ""
                             << "bot_weather@bot.im.test";
        QTest::newRow("no chat type keeps its address") << ""
                                                        << "u5"
                                                        << ""
                                                        << "u9@elsewhere"
                                                        << "u9@elsewhere";
        QTest::newRow("other word keeps its address") << "Single"
                                                      << "u5"
                                                      << ""
                                                      << "u9@elsewhere"
                                                      << "u9@elsewhere";
    }
    void addressing() {
        QFETCH(QString, kind);
        QFETCH(QString, peer);
        QFETCH(QString, assistant);
        QFETCH(QString, carried);
        QFETCH(QString, to);
        SessionFixture f;
        setCustomerServer(assistant);
        QVERIFY(
            f.manager->sendChatMessage(peer, chatMessage(kind, carried, QStringLiteral("m1")), {}));
        QCOMPARE(f.messages().size(), 1);
        QCOMPARE(f.messages().first().to, to);
        QCOMPARE(f.messages().first().id, QStringLiteral("m1"));
    }

    // The engine keeps the stanza for 6 sends 10 s apart; with the stream down the first
    // send fails, the caller hears the time-out all the same, once.
    void deliveryWhenDisconnected() {
        SessionFixture f;
        f.writable = false;
        Outcomes outcomes;
        QVERIFY(!f.manager->sendChatMessage(
            QStringLiteral("u5"), chatMessage(QStringLiteral("single"), {}, QStringLiteral("m2")),
            outcomes.resultCallback(&Outcomes::onSent)));
        QCOMPARE(f.manager->messageManager()->countdown(QStringLiteral("m2")),
                 (QPair<quint16, quint16>(10, 6)));
        f.tick(59);
        QCOMPARE(f.messages().size(), 6);
        QVERIFY(outcomes.results.isEmpty());
        f.tick();
        QCOMPARE(outcomes.results, QStringList{QStringLiteral("2:m2")});
        QVERIFY(!f.manager->messageManager()->hasTask(QStringLiteral("m2")));
        f.tick(20);
        QCOMPARE(outcomes.results.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestChatSending)
#include "tst_chatsending.moc"
