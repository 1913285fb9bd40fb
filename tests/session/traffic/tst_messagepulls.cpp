// Pulls of missing messages and older history, and the status queries: what leaves for the
// server (read back by protoc), what waits for a key bundle, the one-at-a-time rule of
// older history and its end on every outcome, and how the answers are applied.

#include "BundledSession.h"

#include "protocol/wire/messageSync.pb.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/Channel.h"
#include "session/registry/ConnectedSession.h"
#include "session/traffic/MissingPulls.h"
#include "support/ChatMessageFields.h"
#include "support/LogCapture.h"
#include "support/Protoc.h"
#include "support/SessionFixture.h"
#include "support/fakes/E2EKeyBundles.h"
#include "support/fakes/FakeClock.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace Xmpp;
using namespace TestSupport;

namespace {

constexpr int kAsyncMs = 20000; // generous: only a bound for waiting, never a measure

// A clock start far from every earlier one: the memory of the last status window lives for
// the whole process, and a window asked by an earlier case must not be taken for a repeat.
uint64 freshTime() {
    static uint64 t = 0;
    return t += 1000000;
}

// The registries' account u1 (contact u2, group u1_1) behind a connected manager, with a
// bundle store of its own.
struct Pulls : TrafficTest::BundledSession {
    QList<SentStanza> of(const char *element) const {
        QList<SentStanza> out;
        for (const SentStanza &s : fx.iqs())
            if (s.element == QLatin1String(element)) out << s;
        return out;
    }
    // Server receipts written for the stanza id.
    int receiptsFor(const QString &id) const {
        int n = 0;
        for (const SentStanza &s : fx.messages())
            if (s.xml.contains(QStringLiteral("<received")) &&
                s.xml.contains(QStringLiteral("id=\"%1\"").arg(id)))
                ++n;
        return n;
    }
    Peer *u2() { return peerData()->peer(QStringLiteral("u2")); }
};

// The Base64 answer of a pull holding one message stanza, written by protoc.
wire::ChatSessionMessageGetResponse pulledAnswer(const QString &stanzaXml, int code = 0) {
    QByteArray escaped = stanzaXml.toUtf8();
    escaped.replace('\\', "\\\\").replace('"', "\\\"");
    QByteArray text =
        "result { return_code: " + QByteArray::number(code) + " description: \"\" }\n";
    if (!stanzaXml.isEmpty())
        text += "msgs { " + keptEntryFields(stanzaXml, 50) + " content: \"" + escaped +
                "\" status: Readed security: false }\n";
    wire::ChatSessionMessageGetResponse response;
    if (!response.ParseFromString(
            protocEncode("ChatSessionMessageGetResponse", text).toStdString()))
        qWarning("protoc encoding unreadable");
    return response;
}

// A plain text with its sequence number; `burns`: one that burns after reading.
QString plainChat(const QString &id, const QString &from, int seq, bool burns = false) {
    return stanza(QStringLiteral("type=message.prop.type.chat;im.msgtype=text;chattype=single;"
                                 "id=%1;security=plain;timestamp=1700000000000;seqNo=%2;"
                                 "with=u1@im.test%3")
                      .arg(id)
                      .arg(seq)
                      .arg(burns ? QStringLiteral(";destroy=burn_after_read") : QString()),
                  QStringLiteral("hello"),
                  QStringLiteral("type='chat' id='%1' from='%2' to='u1@im.test'").arg(id, from));
}

} // namespace

class TestMessagePulls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        qRegisterMetaType<Xmpp::Peer *>("Xmpp::Peer*");
        qRegisterMetaType<Xmpp::PeerName>("Xmpp::PeerName");
    }

    // Without the peer's bundle the pull waits (true, nothing sent) and goes once the
    // bundle arrives, its negative length intact, as protoc reads the request.
    void pullWaitsForBundle() {
        Pulls h;
        QVERIFY(h.m().requestChatMsg(QStringLiteral("u2"), 30, -5));
        QVERIFY(h.pulls().isEmpty());
        QCOMPARE(h.of("friendkeysbundlequery").size(), 1);
        h.giveBundle(QStringLiteral("u2"));
        emit h.m().peerBundleKeyQueried(true, QStringLiteral("u2"));
        const QList<SentStanza> sent = h.of("sessionmessage");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].type, QStringLiteral("get"));
        QCOMPARE(sent[0].xmlns, iqNamespace("sessionmessage"));
        QCOMPARE(protocDecode("ChatSessionMessageGetRequest",
                              QByteArray::fromBase64(sent[0].req.toLatin1())),
                 QStringLiteral("sessionId: \"u1_u2\"\nmessageSeqNo: 30\nlen: -5\n"));
        // With the bundle the next pull goes at once.
        QVERIFY(h.m().requestChatMsg(QStringLiteral("u2"), 31, 2));
        QCOMPARE(h.pulls().last(), QStringLiteral("u1_u2,31,2"));
    }

    // A gap the server's answers never fill is asked for a few times, spaced out, and then
    // no more in this sign-in, however often a message, a list or a tip claims it; another
    // gap of the chat still goes, and a new sign-in asks again.
    void unfilledGapAskedBoundedly() {
        Pulls h;
        FakeClock clock(freshTime());
        ScopedClock useClock(&clock);
        h.giveBundle(QStringLiteral("u2"));
        LogCapture log;
        const auto asked = [&h](quint64 start, qint64 length) {
            (void)h.m().requestChatMsg(QStringLiteral("u2"), start, length);
            return h.pulls().size();
        };
        QCOMPARE(asked(3, 2), 1);
        clock.advance(1000);
        QCOMPARE(asked(3, 2), 1); // too soon
        clock.advance(5000);
        QCOMPARE(asked(3, 2), 2);
        clock.advance(10000);
        QCOMPARE(asked(3, 2), 2);
        clock.advance(30000);
        QCOMPARE(asked(3, 2), 3);
        QVERIFY(log.contains(QStringLiteral("pull of u2 from 3 (2) asked 3 times")));
        for (int i = 0; i < 20; ++i) {
            clock.advance(600000);
            QCOMPARE(asked(3, 2), 3);
        }
        // Other messages of the chat (a page back from the same number among them) still go.
        QCOMPARE(asked(5, -20), 4);
        QCOMPARE(asked(5, -1), 5);
        (void)h.m().logout(true);
        QCOMPARE(asked(3, 2), 6);
    }

    // The older-history window: from the message before the oldest shown, back by the
    // count but not past the chat's first message; sent half a second later.
    void olderHistoryWindow_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("seq");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("pull"); // empty: refused
        QTest::newRow("oldest is 1") << 0 << 1 << 20 << "";
        QTest::newRow("count fits") << 1 << 100 << 20 << "u1_u2,99,-20";
        QTest::newRow("count beyond the first") << 1 << 100 << 200 << "u1_u2,99,-99";
        QTest::newRow("first is the oldest") << 100 << 100 << 20 << "";
        QTest::newRow("first after the oldest") << 150 << 100 << 20 << "";
        QTest::newRow("count 0") << 1 << 100 << 0 << "";
    }
    void olderHistoryWindow() {
        QFETCH(int, first);
        QFETCH(int, seq);
        QFETCH(int, count);
        QFETCH(QString, pull);
        Pulls h;
        h.giveBundle(QStringLiteral("u2"));
        h.u2()->setFirstSeqNo(first);
        QCOMPARE(h.m().fetchSessionOldHistoryMsg(QStringLiteral("u2"), seq, count),
                 !pull.isEmpty());
        QVERIFY(h.pulls().isEmpty());
        if (pull.isEmpty()) {
            // Nothing went out, so nothing is awaited: the chat may ask again.
            QVERIFY(!h.u2()->isRequestOldHistory());
            QTest::qWait(700);
            QVERIFY(h.pulls().isEmpty());
            return;
        }
        QVERIFY(h.u2()->isRequestOldHistory());
        QTRY_COMPARE_WITH_TIMEOUT(h.pulls(), QStringList{pull}, kAsyncMs);
    }

    // Not connected or an unknown peer: refused.
    void olderHistoryRefused() {
        Pulls h;
        h.giveBundle(QStringLiteral("u2"));
        h.u2()->setFirstSeqNo(1);
        QVERIFY(!h.m().fetchSessionOldHistoryMsg(QStringLiteral("u7"), 100, 20));
        h.fx.clientState = 1;
        QVERIFY(!h.m().fetchSessionOldHistoryMsg(QStringLiteral("u2"), 100, 20));
        QVERIFY(!h.u2()->isRequestOldHistory());
    }

    // One older-history pull per peer at a time; however it ends, the chat can ask again
    // afterwards. Only an answer that stored messages announces history.
    void olderHistoryEnds_data() {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("messages stored") << "messages";
        QTest::newRow("error reply") << "error";
        QTest::newRow("time-out") << "timeout";
        QTest::newRow("refused answer") << "refused";
        QTest::newRow("undecodable answer") << "garbage";
        QTest::newRow("bundle query failed") << "nobundle";
    }
    void olderHistoryEnds() {
        QFETCH(QString, outcome);
        Pulls h;
        if (outcome != QLatin1String("nobundle")) h.giveBundle(QStringLiteral("u2"));
        h.u2()->setFirstSeqNo(1);
        QSignalSpy pulled(h.fx.manager.get(), &XmppManager::historyMsgPulled);
        QVERIFY(h.m().fetchSessionOldHistoryMsg(QStringLiteral("u2"), 60, 20));
        QVERIFY(!h.m().fetchSessionOldHistoryMsg(QStringLiteral("u2"), 60, 20));

        if (outcome == QLatin1String("nobundle")) {
            emit h.m().peerBundleKeyQueried(false, QStringLiteral("u2"));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(h.of("sessionmessage").size(), 1, kAsyncMs);
            const SentStanza request = h.of("sessionmessage").first();
            QVERIFY(!h.m().fetchSessionOldHistoryMsg(QStringLiteral("u2"), 60, 20));
            if (outcome == QLatin1String("messages"))
                QVERIFY(h.fx.answerResult(request,
                                          pulledAnswer(plainChat("h40", "u2@im.test/pc", 40))));
            else if (outcome == QLatin1String("error")) QVERIFY(h.fx.answerError(request));
            else if (outcome == QLatin1String("timeout")) h.fx.tick(400);
            else if (outcome == QLatin1String("refused"))
                QVERIFY(h.fx.answerResult(request, pulledAnswer(QString(), 7)));
            else QVERIFY(h.fx.answerText(request, QStringLiteral("%%not base64")));
            // An answer, also a failed one, is confirmed; a time-out is not.
            QCOMPARE(h.receiptsFor(request.id), outcome == QLatin1String("timeout") ? 0 : 1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!h.u2()->isRequestOldHistory(), kAsyncMs);
        if (outcome == QLatin1String("messages")) {
            QTRY_COMPARE_WITH_TIMEOUT(pulled.size(), 1, kAsyncMs);
            QCOMPARE(pulled[0][0].value<Peer *>(), h.u2());
            QVERIFY(messageData()->message(QStringLiteral("h40")));
        } else {
            QCoreApplication::processEvents();
            QVERIFY(pulled.isEmpty());
        }
        h.giveBundle(QStringLiteral("u2"));
        QVERIFY(h.m().fetchSessionOldHistoryMsg(QStringLiteral("u2"), 60, 20));
    }

    // A page of older history that stores nothing (its entries destroyed, burnt or refused,
    // or none served) leaves the chat's oldest message where it was: the pull goes on below
    // the page by itself, and the chat asking from that message again passes over the page,
    // which is never asked again, until a page stores messages or the chat's first number
    // is passed. Ben's 30 messages behind 25 he destroyed, seen from the newest (56).
    void olderHistoryGoesOnBelowEmptyPages_data() {
        QTest::addColumn<QString>("page");      // what the first page answers
        QTest::addColumn<int>("first");         // the chat's first number on the server
        QTest::addColumn<QStringList>("asked"); // the pulls after the first, by themselves
        // Below at once, twice as many (the chat holds 35 more).
        const QStringList below{QStringLiteral("u1_u2,35,-35")};
        QTest::newRow("destroyed entries") << "destroyed" << 1 << below;
        QTest::newRow("burnt entries") << "burnt" << 1 << below;
        QTest::newRow("refused entries") << "refused" << 1 << below;
        QTest::newRow("no entry served") << "none" << 1 << below;
        // Entries 46 to 55 alone were served: the page asked goes down to 36 all the same.
        QTest::newRow("fewer entries than asked") << "fewer" << 1 << below;
        // A service listing more than it was asked: below the lowest entry.
        QTest::newRow("more entries than asked")
            << "more" << 1 << QStringList{QStringLiteral("u1_u2,30,-30")};
        // The page reaches the chat's first number: nothing older to ask.
        QTest::newRow("the chat's start") << "destroyed" << 36 << QStringList();
    }
    void olderHistoryGoesOnBelowEmptyPages() {
        QFETCH(QString, page);
        QFETCH(int, first);
        QFETCH(QStringList, asked);
        Pulls h;
        h.giveBundle(QStringLiteral("u2"));
        h.u2()->setFirstSeqNo(first);
        QSignalSpy pulled(h.fx.manager.get(), &XmppManager::historyMsgPulled);
        const QString opening = QStringLiteral("u1_u2,55,%1").arg(-std::min(20, 56 - first));
        QVERIFY(h.m().fetchSessionOldHistoryMsg(QStringLiteral("u2"), 56, 20));
        QTRY_COMPARE_WITH_TIMEOUT(h.pulls(), QStringList{opening}, kAsyncMs);

        int low = 36, high = 55, status = wire::Deleted;
        QString from = QStringLiteral("u2@im.test/pc");
        if (page == QLatin1String("burnt")) status = wire::Destroyed;
        if (page == QLatin1String("refused")) from = QStringLiteral("u2@evil.test/pc");
        if (page == QLatin1String("fewer")) low = 46;
        if (page == QLatin1String("more")) low = 31;
        if (page == QLatin1String("refused")) status = wire::Readed;
        wire::ChatSessionMessageGetResponse answer;
        answer.mutable_result()->set_return_code(0);
        for (int seq = high; page != QLatin1String("none") && seq >= low; --seq) {
            wire::IMMessage *m = answer.add_msgs();
            const QString content = plainChat(QStringLiteral("d%1").arg(seq), from, seq, true);
            setKeptEntry(m, content, quint64(seq));
            m->set_content(content.toStdString());
            m->set_status(wire::MessageStatus(status));
            m->set_security(false);
        }
        QVERIFY(h.fx.answerResult(h.of("sessionmessage").first(), answer));
        if (asked.isEmpty()) {
            // Over, and the chat may not ask the page again: it holds nothing.
            QTRY_VERIFY_WITH_TIMEOUT(!h.u2()->isRequestOldHistory(), kAsyncMs);
            QVERIFY(!h.m().fetchSessionOldHistoryMsg(QStringLiteral("u2"), 56, 20));
            QTest::qWait(700);
            QCOMPARE(h.pulls(), QStringList{opening});
            QVERIFY(pulled.isEmpty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(h.pulls(), QStringList{opening} + asked, kAsyncMs);
        for (int seq = low; seq <= high; ++seq)
            QVERIFY(!messageData()->message(QStringLiteral("d%1").arg(seq)));
        // The chat asks from its oldest message again while the page below is on its way,
        // and once it came: never the empty page again.
        QVERIFY(!h.m().fetchSessionOldHistoryMsg(QStringLiteral("u2"), 56, 20));
        wire::ChatSessionMessageGetResponse older;
        older.mutable_result()->set_return_code(0);
        const int top = asked.first().section(',', 1, 1).toInt();
        for (int seq = top; seq > top - 20; --seq) {
            wire::IMMessage *m = older.add_msgs();
            const QString content = plainChat(QStringLiteral("o%1").arg(seq), "u2@im.test/pc", seq);
            setKeptEntry(m, content, quint64(seq));
            m->set_content(content.toStdString());
            m->set_status(wire::Readed);
            m->set_security(false);
        }
        QVERIFY(h.fx.answerResult(h.of("sessionmessage").last(), older));
        QTRY_COMPARE_WITH_TIMEOUT(pulled.size(), 1, kAsyncMs);
        QVERIFY(messageData()->message(QStringLiteral("o%1").arg(top)));
        QVERIFY(!h.u2()->isRequestOldHistory());
        // Stored: the chat asks from its new oldest message; and from the newest again, the
        // page below the empty one (it stored messages, so it may come again).
        QVERIFY(h.m().fetchSessionOldHistoryMsg(QStringLiteral("u2"), 56, 20));
        QTRY_COMPARE_WITH_TIMEOUT(h.pulls().size(), 3, kAsyncMs);
        QCOMPARE(h.pulls().last(), QStringLiteral("u1_u2,%1,-20").arg(top));
        QCOMPARE(h.pulls().count(opening), 1);
    }

    // A pull scheduled but not yet sent is freed with the manager (the leak check of the
    // sanitizer build sees it otherwise), and its timer does not fire into a dead manager.
    // The same page of older history goes out a few times at most in a sign-in, however
    // often the chat asks for it (its answer brings nothing the chat can show, so it stays at
    // its top and asks again); another page still goes, and a new sign-in starts afresh.
    void olderHistoryAskedBoundedly() {
        Pulls h;
        h.giveBundle(QStringLiteral("u2"));
        h.u2()->setFirstSeqNo(1);
        const auto ask = [&h](int seq) {
            const bool sent = h.m().fetchSessionOldHistoryMsg(QStringLiteral("u2"), seq, 20);
            h.u2()->setRequestOldHistory(false); // the answer came, bringing nothing
            return sent;
        };
        for (int i = 0; i < MissingPulls::kTries; ++i) QVERIFY(ask(60));
        for (int i = 0; i < 100; ++i) QVERIFY(!ask(60));
        QVERIFY(ask(40));
        (void)h.m().logout(true);
        h.fx.clientState = 2;
        QVERIFY(ask(60));
    }

    // A sign-in's first pull of a chat asks for its newest entry alone, whose message asks
    // for the page before it once stored. An entry that stores nothing (its sender could not
    // have sent it, or it is a group's event that tells no tip) asks for the page before it
    // itself, so the chat is not left empty with its history unasked.
    void newestEntryStoringNothing_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("pageAsked");
        QTest::newRow("stored: the message asks") << "u2@im.test/pc"
                                                  << "u1_u2,50,-20";
        QTest::newRow("refused: the page before it") << "u2@evil.test/pc"
                                                     << "u1_u2,49,-20";
    }
    void newestEntryStoringNothing() {
        QFETCH(QString, from);
        QFETCH(QString, pageAsked);
        Pulls h;
        h.giveBundle(QStringLiteral("u2"));
        QVERIFY(h.m().requestChatMsg(QStringLiteral("u2"), 50, -1));
        const SentStanza request = h.of("sessionmessage").first();
        QVERIFY(h.fx.answerResult(request, pulledAnswer(plainChat("n50", from, 50))));
        QTRY_VERIFY_WITH_TIMEOUT(h.pulls().contains(pageAsked), kAsyncMs);
        QCOMPARE(h.pulls().size(), 2);
    }

    // A sign-in's pulls that leave a chat holding nothing numbered (its newest entries all
    // refused, as a plain member's forged fillers) mark where nothing stored was found: the
    // chat, showing nothing to scroll from, asks older history from there. A chat whose pulls
    // stored a message asks from what it shows, as before.
    void emptyChatAsksBelowWhatStoredNothing_data() {
        QTest::addColumn<QString>("from");   // the sender the entries carry
        QTest::addColumn<QString>("before"); // the page before the newest, as asked
        QTest::addColumn<QString>("older");  // asked from a chat showing nothing; "": none
        QTest::newRow("refused newest entries") << "u2@evil.test/pc"
                                                << "u1_u2,49,-20"
                                                << "u1_u2,29,-20";
        // The stored newest asks the page before it itself.
        QTest::newRow("stored newest entries") << "u2@im.test/pc"
                                               << "u1_u2,50,-20"
                                               << "";
    }
    void emptyChatAsksBelowWhatStoredNothing() {
        QFETCH(QString, from);
        QFETCH(QString, before);
        QFETCH(QString, older);
        LogCapture log;
        Pulls h;
        h.giveBundle(QStringLiteral("u2"));
        h.u2()->setFirstSeqNo(1);
        QVERIFY(!h.m().fetchSessionOldHistoryMsg(QStringLiteral("u2"), 0, 20));
        QVERIFY(h.m().requestChatMsg(QStringLiteral("u2"), 50, -1));
        QVERIFY(h.fx.answerResult(h.of("sessionmessage").first(),
                                  pulledAnswer(plainChat("n50", from, 50))));
        QTRY_COMPARE_WITH_TIMEOUT(h.pulls().size(), 2, kAsyncMs);
        QCOMPARE(h.pulls().last(), before);
        const int top = before.section(',', 1, 1).toInt();
        wire::ChatSessionMessageGetResponse page;
        page.mutable_result()->set_return_code(0);
        for (int seq = std::min(top, 49); seq > top - 20; --seq) {
            wire::IMMessage *m = page.add_msgs();
            const QString content = plainChat(QStringLiteral("f%1").arg(seq), from, seq);
            setKeptEntry(m, content, quint64(seq));
            m->set_content(content.toStdString());
            m->set_status(wire::Readed);
            m->set_security(false);
        }
        QVERIFY(h.fx.answerResult(h.of("sessionmessage").last(), page));
        if (older.isEmpty()) {
            // Shown: the chat asks from its oldest message, as before.
            QTRY_VERIFY_WITH_TIMEOUT(messageData()->message(QStringLiteral("f31")), kAsyncMs);
            QVERIFY(!h.m().fetchSessionOldHistoryMsg(QStringLiteral("u2"), 0, 20));
            QVERIFY(h.m().fetchSessionOldHistoryMsg(QStringLiteral("u2"), 31, 20));
            QTRY_COMPARE_WITH_TIMEOUT(h.pulls().last(), QStringLiteral("u1_u2,30,-20"), kAsyncMs);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("pull of u2 from 49 (-20) left the "
                                                             "chat empty: older history goes on "
                                                             "below 30")),
                                 kAsyncMs);
        QVERIFY(h.m().fetchSessionOldHistoryMsg(QStringLiteral("u2"), 0, 20));
        QTRY_COMPARE_WITH_TIMEOUT(h.pulls().last(), older, kAsyncMs);
        QCOMPARE(h.pulls().size(), 3);
    }

    // Behind a long block of destroyed entries (1,900 above the chat's first 30 messages)
    // older history reaches the first message in few requests: each page that stores nothing
    // doubles the next, up to 400 entries, and asks it at once, without the pause of a person
    // scrolling. The chat's live pages before and after stay pages of 20 after the pause.
    void longDestroyedBlockPassedInFewRequests() {
        Pulls h;
        h.giveBundle(QStringLiteral("u2"));
        h.u2()->setFirstSeqNo(1);
        LogCapture log;
        // The service's copy: 1 to 30 to read, 31 to 1930 destroyed.
        const auto answerLast = [&h] {
            const SentStanza request = h.of("sessionmessage").last();
            const auto asked = request.payload<wire::ChatSessionMessageGetRequest>();
            wire::ChatSessionMessageGetResponse answer;
            answer.mutable_result()->set_return_code(0);
            const qint64 high = qint64(asked.messageseqno());
            for (qint64 seq = high; seq > high + asked.len() && seq >= 1; --seq) {
                wire::IMMessage *m = answer.add_msgs();
                const QString content =
                    plainChat(QStringLiteral("b%1").arg(seq), "u2@im.test/pc", int(seq));
                setKeptEntry(m, content, quint64(seq));
                m->set_content(content.toStdString());
                m->set_status(seq > 30 ? wire::Deleted : wire::Readed);
                m->set_security(false);
            }
            return h.fx.answerResult(request, answer);
        };
        QSignalSpy pulled(h.fx.manager.get(), &XmppManager::historyMsgPulled);
        QVERIFY(h.m().fetchSessionOldHistoryMsg(QStringLiteral("u2"), 1931, 20));
        QTRY_COMPARE_WITH_TIMEOUT(h.pulls().size(), 1, kAsyncMs);
        const QStringList expected{"u1_u2,1930,-20",  "u1_u2,1910,-40",  "u1_u2,1870,-80",
                                   "u1_u2,1790,-160", "u1_u2,1630,-320", "u1_u2,1310,-400",
                                   "u1_u2,910,-400",  "u1_u2,510,-400",  "u1_u2,110,-110"};
        for (int i = 1; i < expected.size(); ++i) {
            QVERIFY(answerLast());
            // The next page leaves in the event loop's next turns once the empty one is read.
            const QString noted =
                QStringLiteral("stored nothing: on from %1").arg(expected[i].section(',', 1, 1));
            QTRY_VERIFY_WITH_TIMEOUT(log.contains(noted), kAsyncMs);
            for (int turn = 0; turn < 5 && h.pulls().size() == i; ++turn)
                QCoreApplication::processEvents();
            QCOMPARE(h.pulls().size(), i + 1);
        }
        QCOMPARE(h.pulls(), expected);
        QVERIFY(answerLast());
        QTRY_COMPARE_WITH_TIMEOUT(pulled.size(), 1, kAsyncMs);
        QVERIFY(messageData()->message(QStringLiteral("b1")));
        QVERIFY(messageData()->message(QStringLiteral("b30")));
        QVERIFY(!messageData()->message(QStringLiteral("b31")));
        // From the chat's first message nothing is older; from the newest again, the chat asks
        // none of the empty pages.
        QVERIFY(!h.m().fetchSessionOldHistoryMsg(QStringLiteral("u2"), 1, 20));
        QVERIFY(h.m().fetchSessionOldHistoryMsg(QStringLiteral("u2"), 1931, 20));
        QTRY_COMPARE_WITH_TIMEOUT(h.pulls().size(), expected.size() + 1, kAsyncMs);
        QCOMPARE(h.pulls().last(), QStringLiteral("u1_u2,110,-20"));
    }

    void scheduledPullGoesWithManager() {
        {
            Pulls h;
            h.giveBundle(QStringLiteral("u2"));
            h.u2()->setFirstSeqNo(1);
            QVERIFY(h.m().fetchSessionOldHistoryMsg(QStringLiteral("u2"), 60, 20));
        }
        QTest::qWait(700);
    }

    // A missing-message pull's failure is logged with its id; its answer is confirmed.
    void pullFailureLogged() {
        Pulls h;
        h.giveBundle(QStringLiteral("u2"));
        LogCapture log;
        QVERIFY(h.m().requestChatMsg(QStringLiteral("u2"), 3, 4));
        const SentStanza request = h.of("sessionmessage").first();
        QVERIFY(h.fx.answerError(request));
        QVERIFY(log.contains(QStringLiteral("fetch session %1 failed(1)").arg(request.id)));
        QCOMPARE(h.receiptsFor(request.id), 1);
    }

    // ---- status queries ----

    // Own messages s1..s3 of u2 (numbers 1 to 3) and the session fetch time set.
    static void ownMessages(Pulls &h) {
        for (int i = 1; i <= 3; ++i) {
            RegistryTest::Spec s;
            s.uid = QStringLiteral("s%1").arg(i);
            s.src = QStringLiteral("u1");
            s.received = false;
            s.seqNo = i;
            s.time = quint64(i);
            Message *m = RegistryTest::store(s);
            m->setReadState(Message::Sent);
            m->setRequestedStatusTimestamp(0); // never given a server state
        }
        h.m().checkKeys();
        // States applied from here on are after the fetch time, also on a coarse clock.
        QTest::qSleep(5);
    }

    // The same window within 49 ms is not asked again; at 50 ms it is. The request as
    // protoc reads it.
    void statusRepeatFilter() {
        FakeClock clock(freshTime());
        ScopedClock useClock(&clock);
        Pulls h;
        ownMessages(h);
        Peer *peer = h.u2();
        QVERIFY(h.m().requestChatMsgStatus(peer, QStringLiteral("s1"), QStringLiteral("s3")));
        QCOMPARE(h.of("sessionmessagestatus").size(), 1);
        const SentStanza first = h.of("sessionmessagestatus").first();
        QCOMPARE(first.xmlns, iqNamespace("sessionmessagestatus"));
        QCOMPARE(protocDecode("ChatSessionMessageStatusGetRequest",
                              QByteArray::fromBase64(first.req.toLatin1())),
                 QStringLiteral("sessionId: \"u1_u2\"\nfirstMessageSeqNo: 1\n"
                                "lastMessageSeqNo: 3\n"));
        clock.advance(49);
        QVERIFY(h.m().requestChatMsgStatus(peer, QStringLiteral("s1"), QStringLiteral("s3")));
        QCOMPARE(h.of("sessionmessagestatus").size(), 1);
        clock.advance(1);
        QVERIFY(h.m().requestChatMsgStatus(peer, QStringLiteral("s1"), QStringLiteral("s3")));
        QCOMPARE(h.of("sessionmessagestatus").size(), 2);
    }

    // A channel or a bot has no state to ask: false, but the memory of the last window is
    // replaced all the same, so the user's window right after is asked again.
    void statusChannelOrBot_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("channel") << "news";
        QTest::newRow("bot") << "bot_weather";
    }
    void statusChannelOrBot() {
        QFETCH(QString, name);
        FakeClock clock(freshTime());
        ScopedClock useClock(&clock);
        Pulls h;
        ownMessages(h);
        Channel other(name);
        QVERIFY(h.m().requestChatMsgStatus(h.u2(), QStringLiteral("s1"), QStringLiteral("s3")));
        QVERIFY(!h.m().requestChatMsgStatus(&other, QStringLiteral("s1"), QStringLiteral("s3")));
        QVERIFY(h.m().requestChatMsgStatus(h.u2(), QStringLiteral("s1"), QStringLiteral("s3")));
        QCOMPARE(h.of("sessionmessagestatus").size(), 2);
    }

    // Messages that got a server state after the session fetch are left out; a window of
    // only those sends nothing and is no failure. Not connected or no peer: false.
    void statusWindowAlreadyKnown() {
        FakeClock clock(freshTime());
        ScopedClock useClock(&clock);
        Pulls h;
        ownMessages(h);
        QVERIFY(!h.m().requestChatMsgStatus(nullptr, QStringLiteral("s1"), QStringLiteral("s3")));
        for (const char *uid : {"s1", "s2", "s3"})
            h.m().updateMsgStatusFromServer(0, messageData()->message(QString::fromLatin1(uid)));
        QVERIFY(h.m().requestChatMsgStatus(h.u2(), QStringLiteral("s1"), QStringLiteral("s3")));
        QVERIFY(h.of("sessionmessagestatus").isEmpty());
        // s2 alone still lacks a state: the window shrinks to it.
        messageData()->message(QStringLiteral("s2"))->setRequestedStatusTimestamp(0);
        clock.advance(100);
        QVERIFY(h.m().requestChatMsgStatus(h.u2(), QStringLiteral("s1"), QStringLiteral("s3")));
        const auto r = h.of("sessionmessagestatus")
                           .first()
                           .payload<wire::ChatSessionMessageStatusGetRequest>();
        QCOMPARE(r.firstmessageseqno(), quint64(2));
        QCOMPARE(r.lastmessageseqno(), quint64(2));
        h.fx.clientState = 0;
        clock.advance(100);
        QVERIFY(!h.m().requestChatMsgStatus(h.u2(), QStringLiteral("s1"), QStringLiteral("s2")));
    }

    // The answer's states reach the stored messages, except for messages not held and for
    // those destroyed within the last minute; failures are confirmed, time-outs not.
    void statusAnswers_data() {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("states") << "states";
        QTest::newRow("error reply") << "error";
        QTest::newRow("time-out") << "timeout";
        QTest::newRow("refused") << "refused";
    }
    void statusAnswers() {
        QFETCH(QString, outcome);
        FakeClock clock(freshTime());
        ScopedClock useClock(&clock);
        Pulls h;
        ownMessages(h);
        messageData()->cacheDestoryed(QStringLiteral("u2"), QStringLiteral("s3"));
        // An own message of the group under a uid the answer about u2 names: the answer's ids
        // (their senders wrote them) name messages of u2's chat only.
        RegistryTest::Spec elsewhere;
        elsewhere.uid = QStringLiteral("g9");
        elsewhere.with = QStringLiteral("u1_1");
        elsewhere.src = QStringLiteral("u1");
        elsewhere.received = false;
        Message *g9 = RegistryTest::store(elsewhere);
        g9->setReadState(Message::Sent);
        QSignalSpy delivered(h.fx.manager.get(), &XmppManager::recvReceiptReceived);
        LogCapture log;
        QVERIFY(h.m().requestChatMsgStatus(h.u2(), QStringLiteral("s1"), QStringLiteral("s3")));
        const SentStanza request = h.of("sessionmessagestatus").first();
        wire::ChatSessionMessageStatusGetResponse response;
        response.mutable_result()->set_return_code(outcome == QLatin1String("refused") ? 4 : 0);
        for (const char *uid : {"s1", "nothere", "s3", "g9"}) {
            auto *m = response.add_msgs();
            m->set_id(uid);
            m->set_status(wire::Received);
        }
        if (outcome == QLatin1String("error")) QVERIFY(h.fx.answerError(request));
        else if (outcome == QLatin1String("timeout")) h.fx.tick(70);
        else QVERIFY(h.fx.answerResult(request, response));
        QCOMPARE(h.receiptsFor(request.id), outcome == QLatin1String("timeout") ? 0 : 1);
        Message *s1 = messageData()->message(QStringLiteral("s1"));
        Message *s3 = messageData()->message(QStringLiteral("s3"));
        if (outcome == QLatin1String("states")) {
            QCOMPARE(delivered.size(), 1);
            QCOMPARE(delivered[0], (QVariantList{QStringLiteral("u2"), QStringLiteral("s1")}));
            QCOMPARE(s1->readState(), Message::peerReceived);
            QCOMPARE(s3->readState(), Message::Sent);
            QCOMPARE(g9->readState(), Message::Sent);
            QVERIFY(log.contains(QStringLiteral("message s3 has been deleted")));
        } else {
            QVERIFY(delivered.isEmpty());
            QCOMPARE(s1->readState(), Message::Sent);
        }
        if (outcome == QLatin1String("refused"))
            QVERIFY(log.contains(QStringLiteral("fetch message statues failed. result:4")));
    }

    // Within a chat two entries may share an id (a member's copy of another's message, kept
    // by a service under the stanza id it came with): a state reaches only the message of
    // its entry's number, in either order of the answer, so a destroyed copy leaves the
    // message it copies; the message's own entry still acts, a destroy too.
    void statusOfEntriesUnderOneId_data() {
        QTest::addColumn<QString>("entries"); // "<seq>:<status>" in the answer's order
        QTest::addColumn<bool>("destroyed");
        QTest::addColumn<int>("readState");
        QTest::newRow("the copy destroyed, listed after")
            << "5:2,7:8" << false << int(Message::Read);
        QTest::newRow("the copy destroyed, listed first")
            << "7:8,5:2" << false << int(Message::Read);
        QTest::newRow("the message itself destroyed") << "7:2,5:8" << true << int(Message::Unread);
    }
    void statusOfEntriesUnderOneId() {
        QFETCH(QString, entries);
        QFETCH(bool, destroyed);
        QFETCH(int, readState);
        FakeClock clock(freshTime());
        ScopedClock useClock(&clock);
        Pulls h;
        const QString group = QStringLiteral("u1_1");
        RegistryTest::Spec s;
        s.uid = QStringLiteral("k1");
        s.with = group;
        s.src = QStringLiteral("u2");
        s.seqNo = 5;
        s.time = 5;
        Message *k1 = RegistryTest::store(s);
        k1->setRequestedStatusTimestamp(0);
        h.m().checkKeys();
        QTest::qSleep(5);
        QSignalSpy gone(h.fx.manager.get(), &XmppManager::remoteDestroyReceived);
        QVERIFY(h.m().requestChatMsgStatus(peerData()->peer(group), s.uid, s.uid));
        const SentStanza request = h.of("sessionmessagestatus").first();
        wire::ChatSessionMessageStatusGetResponse response;
        response.mutable_result()->set_return_code(0);
        for (const QString &entry : entries.split(',')) {
            auto *m = response.add_msgs();
            m->set_id("k1");
            m->set_seqno(entry.section(':', 0, 0).toULongLong());
            m->set_status(wire::MessageStatus(entry.section(':', 1).toInt()));
        }
        QVERIFY(h.fx.answerResult(request, response));
        QCOMPARE(gone.size(), destroyed ? 1 : 0);
        if (destroyed) QCOMPARE(gone[0], (QVariantList{group, QStringList{"k1"}}));
        QCOMPARE(int(k1->readState()), readState);
        QCOMPARE(RegistryTest::history(group), QStringList{"k1"});
    }

    // Which members read a group message: people who left the group are in neither list;
    // the burn type comes from the stored message.
    void groupReadState_data() {
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("signal");
        QTest::newRow("stored burning message") << "u1_1" << true << true;
        QTest::newRow("message not stored") << "u1_1" << false << true;
        QTest::newRow("unknown group") << "u1_9" << false << false;
    }
    void groupReadState() {
        QFETCH(QString, group);
        QFETCH(bool, stored);
        QFETCH(bool, signal);
        Pulls h;
        if (stored) {
            RegistryTest::Spec s;
            s.uid = QStringLiteral("g1");
            s.with = group;
            s.src = QStringLiteral("u1");
            s.received = false;
            RegistryTest::store(s)->setBurnType(Message::BurnShould);
        }
        QSignalSpy fetched(h.fx.manager.get(), &XmppManager::groupMessageStatusFetched);
        const QString id = h.m().fetchGroupMessageStatus(group, QStringLiteral("g1"));
        QVERIFY(!id.isEmpty());
        const SentStanza request = h.of("mucmessagestatus").first();
        QCOMPARE(request.id, id);
        // u4 is a known user who is not a member (any more); u3 and u2 are members.
        const QString json = j("{'mucmemstatus':[{'username':'u4','status':'read'},"
                               "{'username':'u3','status':'unread'},"
                               "{'username':'u2','status':'read'},"
                               "{'username':'u4','status':'unread'}]}");
        QVERIFY(h.fx.answer(id, QStringLiteral("result"),
                            QStringLiteral("<mucmessagestatus xmlns='%1'><result>%2</result>"
                                           "</mucmessagestatus>")
                                .arg(request.xmlns, json.toHtmlEscaped())));
        if (!signal) {
            QVERIFY(fetched.isEmpty());
            return;
        }
        QCOMPARE(fetched.size(), 1);
        QCOMPARE(fetched[0],
                 (QVariantList{id, group, stored ? 1 : 0, QStringList{"u3"}, QStringList{"u2"}}));
    }

    // Nothing is asked without a connection, a group or a message id; a failed request
    // gives no signal.
    void groupReadStateRefused() {
        Pulls h;
        QVERIFY(h.m().fetchGroupMessageStatus(QStringLiteral("u1_1"), QString()).isEmpty());
        QVERIFY(h.m().fetchGroupMessageStatus(QString(), QStringLiteral("g1")).isEmpty());
        h.fx.clientState = 1;
        QVERIFY(
            h.m().fetchGroupMessageStatus(QStringLiteral("u1_1"), QStringLiteral("g1")).isEmpty());
        QVERIFY(h.fx.iqs().isEmpty());
        h.fx.clientState = 2;
        QSignalSpy fetched(h.fx.manager.get(), &XmppManager::groupMessageStatusFetched);
        const QString id =
            h.m().fetchGroupMessageStatus(QStringLiteral("u1_1"), QStringLiteral("g1"));
        QVERIFY(h.fx.answer(id, QStringLiteral("error")));
        QVERIFY(fetched.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMessagePulls)
#include "tst_messagepulls.moc"
