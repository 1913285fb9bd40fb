// The bot information synchronisation and the bootstrap it sits in: what the request
// carries (read back by protoc) before and after the stored format is current, what the
// answer does to the subscribed bots, the failures that still carry the bootstrap on, and
// the chain from the request of all sections to the key check.

#include "SyncTestSupport.h"

#include "protocol/wire/botChannel.pb.h"
#include "session/peer/Bot.h"
#include "session/sync/SyncState.h"

#include <QtTest/QtTest>

using namespace Xmpp;
using namespace SyncTest;

namespace {

// A subscribed bot held in memory at a version, stored.
void subscribedBot(const QString &name, quint64 version) {
    Bot b(name);
    b.setNickname(name.toUpper());
    b.setVersioncode(version);
    peerData()->addBot(&b, false);
    peerData()->addSubscribedBot(name, false);
}

const char kBotReply[] = R"(
result { return_code: 0 description: "" }
addBots { versioncode: 4 inner_id: "bot_a" name: "Alpha" create_time: 1 update_time: 2 }
addBots { versioncode: 2 inner_id: "bot_n" name: "New" create_time: 1 update_time: 2 }
updateBots { versioncode: 9 inner_id: "bot_b" name: "Beta two" create_time: 1 update_time: 3 }
deleteBots: "bot_c"
)";

} // namespace

class TestBotSync : public QObject {
    Q_OBJECT

private slots:
    // First login (no current format marker): no bots sent, so the server sends every
    // subscribed bot as new.
    void firstLoginSendsNoBots() {
        Session s;
        subscribedBot("bot_a", 3);
        s.m()->fetchAllBotInfo();
        const SentStanza request = s.last("allbotsinfosync");
        QCOMPARE(request.type, QStringLiteral("get"));
        QCOMPARE(request.xmlns, TestSupport::iqNamespace("allbotsinfosync"));
        QCOMPARE(request.id, g_fetchAllBotsID);
        QCOMPARE(decode("AllBotsInfoSyncRequest", request), QString());
    }

    // With the current marker the bots held in memory go out in list order with their
    // versions; a subscribed name without a bot in memory does not.
    void knownBotsSent() {
        Session s;
        userConfigVersion(ownJid());
        QVERIFY(saveConfigVersion(ownJid()));
        releaseConfigVersion(ownJid());
        subscribedBot("bot_b", 7);
        peerData()->addSubscribedBot("bot_ghost", false);
        subscribedBot("bot_a", 3);
        s.m()->fetchAllBotInfo();
        QCOMPARE(decode("AllBotsInfoSyncRequest", s.last("allbotsinfosync")),
                 QStringLiteral("myBot { versioncode: 7 inner_id: \"bot_b\" } myBot { versioncode: "
                                "3 inner_id: \"bot_a\" }"));
    }

    // The answer: new and already subscribed bots both announced, updates merged without
    // touching the list, a deleted bot unsubscribed with its information kept; then the
    // result, whose first listener is the key check.
    void answerApplied() {
        Session s;
        Journal journal(s.m());
        subscribedBot("bot_a", 3);
        subscribedBot("bot_b", 7);
        subscribedBot("bot_c", 1);
        s.m()->fetchAllBotInfo();
        QVERIFY(s.f.answerText(s.last("allbotsinfosync"),
                               encode("AllBotsInfoSyncResponse", kBotReply)));
        QCOMPARE(peerData()->subsribedBots(), (QStringList{"bot_a", "bot_b", "bot_n"}));
        QCOMPARE(peerData()->bot("bot_a")->nickname(), QStringLiteral("Alpha"));
        QCOMPARE(peerData()->bot("bot_b")->nickname(), QStringLiteral("Beta two"));
        QCOMPARE(peerData()->bot("bot_b")->versioncode(), quint64(9));
        QCOMPARE(Local::DB::valueForKey("bot:bot_n:nickname").toString(), QStringLiteral("New"));
        QCOMPARE(Local::DB::valueForKey("bot:bot_c:nickname").toString(), QStringLiteral("BOT_C"));
        QCOMPARE(journal.lines, (QStringList{"bot subscribed bot_a", "bot subscribed bot_n",
                                             "bot unsubscribed bot_c", "contacts fetched",
                                             "user added u100", "bots result 0 "}));
        QVERIFY(g_fetchAllBotsID.isEmpty());
        QCOMPARE(s.count("seaweedfscapacity"), 1);
    }

    // Whatever goes wrong, the result says so, the bots stay as they were, and the key
    // check still runs.
    void failuresContinueTheChain_data() {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("line");
        QTest::newRow("error") << "error"
                               << "bots result -1 " + orvoErrorCodeToString(-1)
                               << "W   %1 fetch all bot failed(1)";
        QTest::newRow("time-out") << "timeout"
                                  << "bots result -2 " + orvoErrorCodeToString(-2)
                                  << "W   %1 fetch all bot failed timeout(2)";
        QTest::newRow("no result") << "noresult"
                                   << "bots result -1 " + orvoErrorCodeToString(-1)
                                   << "E    fetch all bot failed !res.has_result()";
        QTest::newRow("server error") << "refused"
                                      << "bots result 5 busy"
                                      << "E    fetch all bot failed.";
    }
    void failuresContinueTheChain() {
        QFETCH(QString, outcome);
        QFETCH(QString, result);
        QFETCH(QString, line);
        Session s;
        Journal journal(s.m());
        subscribedBot("bot_a", 3);
        TestSupport::LogCapture log;
        s.m()->fetchAllBotInfo();
        const SentStanza request = s.last("allbotsinfosync");
        if (outcome == "error") {
            QVERIFY(s.f.answerError(request));
        } else if (outcome == "timeout") {
            s.f.tick(100);
        } else if (outcome == "noresult") {
            wire::AllBotsInfoSyncResponse reply;
            reply.add_deletebots("bot_a");
            QVERIFY(s.f.answerText(request, partial(reply)));
        } else {
            QVERIFY(s.f.answerText(request, encode("AllBotsInfoSyncResponse", R"(
                result { return_code: 5 description: "busy" } deleteBots: "bot_a")")));
        }
        QVERIFY2(log.contains("] " + line.arg(request.id) + " ("), qPrintable(log.text()));
        QCOMPARE(journal.lines, (QStringList{"contacts fetched", "user added u100", result}));
        QCOMPARE(peerData()->subsribedBots(), QStringList{"bot_a"});
    }

    // Only the pending request's outcome carries the bootstrap on.
    void foreignIdIsIgnored() {
        Session s;
        Journal journal(s.m());
        s.m()->fetchAllBotInfo();
        emit s.m()->fetchAllBotInfoResult(QStringLiteral("other-id"), 0, QString());
        QVERIFY(!journal.lines.contains("contacts fetched"));
        QVERIFY(!g_fetchAllBotsID.isEmpty());
        QCOMPARE(s.count("seaweedfscapacity"), 0);
    }

    // The bootstrap after the roster: all sections, then the bots, then the key check, in
    // that order, each only after the previous answer.
    void bootstrapChain() {
        Session s;
        Journal journal(s.m());
        QVERIFY(s.m()->allSyncWithVersion());
        QCOMPARE(s.count("allbotsinfosync"), 0);
        QVERIFY(s.f.answerText(s.last("allinfosync"), encode("AllSyncResponse", R"(
            result { return_code: 0 description: "" }
            globalParamsSyncResponse { versioncode: 3 })")));
        QCOMPARE(s.count("allbotsinfosync"), 1);
        QCOMPARE(s.count("seaweedfscapacity"), 0);
        QVERIFY(s.f.answerText(
            s.last("allbotsinfosync"),
            encode("AllBotsInfoSyncResponse", R"(result { return_code: 0 description: "" })")));
        QStringList elements;
        for (const SentStanza &iq : s.f.iqs()) elements << iq.element;
        // The key check ends with the session list, which makes sure the own chat exists.
        QCOMPARE(elements, (QStringList{"allinfosync", "allbotsinfosync", "seaweedfscapacity",
                                        "changedmessagesync"}));
        QCOMPARE(journal.lines, (QStringList{"allSyncFetched", "contacts fetched",
                                             "user added u100", "bots result 0 "}));
    }
};

QTEST_GUILESS_MAIN(TestBotSync)
#include "tst_botsync.moc"
