/*
 * Drives the IQ engine through complete request lives without a network and checks what it writes,
 * what its handlers receive and on which tick. Most tests attach a Wire as the engine's stanza
 * writer, file a request with a Recorder as handler, then step the countdown by calling
 * timeoutHandler directly or feed a hand-made reply to handleStanza. Wire and Recorder share the
 * tick counter, so sends and results can be compared on one time scale. The cross-thread test is
 * the exception: it lets the engine's real timer run, and so needs the event loop.
 */
#include <QDomDocument>
#include <QThread>
#include <QUuid>
#include <QXmlStreamWriter>
#include <QtTest>
#include <memory>

#include "protocol/FileIqs.h"
#include "protocol/SessionServices.h"
#include "protocol/XmppIqManager.h"
#include "protocol/XmppResultHandler.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"

#include "support/fakes/FakeSessionServices.h"
#include "xmpp/xmpptestutil.h"

#include <functional>

using namespace Xmpp;

namespace {

// The stream as the engine sees it: records what was written and when.
struct Wire {
    // While this is false the writer reports failure and records nothing, so sent and sendTicks
    // hold successful writes alone. A failed attempt still uses up a try in the engine.
    bool online = true;
    int tick = 0;
    QStringList sent;
    QList<int> sendTicks;

    // The lambda captures this Wire by address, so the Wire must stay in place for as long as the
    // engine may write.
    void attach(XmppIqManager &engine) {
        engine.setStanzaWriter([this](const JxStanza &stanza) {
            if (!online) return false;
            sent << XmppTest::write(stanza);
            sendTicks << tick;
            return true;
        });
    }
};

// One handler call, copied into plain values while the stanza is at hand, so that tests can
// compare it later without keeping the stanza pointer.
struct Call {
    int result;
    QString id;
    // Holds -1 when the stanza is null or is not an XmppIq; resultText is then empty.
    int iqType;
    QString resultText;
    int tick;
};

class Recorder : public QObject, public XmppCallBack {
public:
    QList<Call> calls;
    // Optional: without it, calls are stamped with tick -1.
    const Wire *wire = nullptr;
    // Extra step run inside the callback, which tests use to call back into the engine from a
    // handler.
    std::function<void(XmppResult, JxStanza *)> also;

    void onResult(XmppResult result, JxStanza *stanza) {
        auto *iq = dynamic_cast<XmppIq *>(stanza);
        // The call is stored before the extra step runs. That step may re-enter onResult through a
        // nested request, so calls stays in the order the handlers started, and its size already
        // counts the current call.
        calls << Call{int(result), stanza ? stanza->id() : QString(), iq ? int(iq->type()) : -1,
                      iq ? iq->result() : QString(), wire ? wire->tick : -1};
        if (also) also(result, stanza);
    }
    // The engine may still hold this handler after the Recorder is deleted;
    // receiverDestroyedWhilePending covers that case.
    QSharedPointer<XmppAbstractResultHandler> handler() {
        return resultCallback(&Recorder::onResult);
    }
    QStringList ids() const {
        QStringList out;
        for (const Call &c : calls) out << c.id;
        return out;
    }
};

// Builds a reply as the engine would get it from the stream. The payload goes in as raw XML, so it
// must be well formed. An empty sender leaves the from attribute out altogether, which
// answerSender treats as a case of its own.
QDomElement answer(const QString &id, const QString &type, const QString &from = QString(),
                   const QString &payload = QString()) {
    // Keeps the document alive after the return, since the element belongs to it. The next call
    // replaces the document, so one answer must be used up before the next is built.
    static QDomDocument doc;
    doc = QDomDocument();
    QString xml = QStringLiteral("<iq xmlns='jabber:client' id='%1' type='%2'").arg(id, type);
    if (!from.isEmpty()) xml += QStringLiteral(" from='%1'").arg(from);
    xml += QStringLiteral(">%1</iq>").arg(payload);
    // The flag turns on namespace processing, which the xmlns attributes in the fixtures rely on.
    // Broken XML aborts the run, as it would be a mistake in the test and not in the engine.
    if (!doc.setContent(xml, true)) qFatal("bad answer fixture");
    return doc.documentElement();
}

// Returns a heap object that is meant to be handed to iqRequest. When the engine refuses the
// request for its parameters, the object stays with the caller, who must delete it.
ProtoBufBaseIQ *newIq(const QString &to = QString()) {
    auto *iq = new ProtoBufBaseIQ;
    iq->setRequestType(JxIq::Set);
    iq->setEle(QStringLiteral("probe"));
    iq->setXmlns(QStringLiteral("urn:test:probe"));
    iq->setContent(QStringLiteral("UkVR"));
    iq->setTo(to);
    return iq;
}

// Steps the countdown without waiting for real seconds.
void tick(XmppIqManager &engine, Wire &wire, int count = 1) {
    for (int i = 0; i < count; ++i) {
        // The counter moves first, so a resend or time-out caused by this step is stamped with the
        // new tick.
        ++wire.tick;
        engine.timeoutHandler();
    }
}

} // namespace

class TestEngine : public QObject {
    Q_OBJECT

private slots:
    // One request from start to end, driven tick by tick: when it is written, what the
    // handler gets and when. Ticks are the engine's one-second countdown steps.
    void schedule_data() {
        // Ticks between tries. Zero together with zero tries means fire and forget: one write, an
        // immediate result and no task.
        QTest::addColumn<int>("wait");
        // Counts the first send too, so an unanswered request ends at wait times tries: 10 and 6
        // give sends at 0 to 50 and a time-out at 60.
        QTest::addColumn<int>("tries");
        QTest::addColumn<int>("onlineFromTick"); // 0: connected throughout; -1: never
        QTest::addColumn<int>("answerTick");     // -1: no answer
        QTest::addColumn<QString>("answerType");
        // What iqRequest returns. It reflects the first write and not the request's fate: a
        // tracked request whose first write fails gives false, yet stays filed and is sent again.
        QTest::addColumn<bool>("returned");
        QTest::addColumn<QList<int>>("sendTicks");
        // Written as numbers: 0 is success, 1 failure and 2 time-out.
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("resultTick");

        QTest::newRow("fire and forget")
            << 0 << 0 << 0 << -1 << "" << true << QList<int>{0} << 0 << 0;
        // Nothing is filed to try again later, so the failure reaches the handler at once, at tick
        // 0.
        QTest::newRow("fire and forget offline")
            << 0 << 0 << -1 << -1 << "" << false << QList<int>{} << 1 << 0;
        QTest::newRow("10s x6 unanswered")
            << 10 << 6 << 0 << -1 << "" << true << QList<int>{0, 10, 20, 30, 40, 50} << 2 << 60;
        QTest::newRow("10s x1") << 10 << 1 << 0 << -1 << "" << true << QList<int>{0} << 2 << 10;
        QTest::newRow("10s x0 counts as one")
            << 10 << 0 << 0 << -1 << "" << true << QList<int>{0} << 2 << 10;
        QTest::newRow("1s x1") << 1 << 1 << 0 << -1 << "" << true << QList<int>{0} << 2 << 1;
        QTest::newRow("1s x3") << 1 << 3 << 0 << -1 << "" << true << QList<int>{0, 1, 2} << 2 << 3;
        // The failed write at tick 0 is the first of the three tries. That leaves sends at 10 and
        // 20 and the time-out at 30, the same end as when connected.
        QTest::newRow("offline at first send")
            << 10 << 3 << 5 << -1 << "" << false << QList<int>{10, 20} << 2 << 30;
        QTest::newRow("answered") << 10 << 6 << 0 << 3 << "result" << true << QList<int>{0} << 0
                                  << 3;
        // The error comes after the resend at 10 and before the one due at 20, which must then not
        // happen.
        QTest::newRow("error ends resends")
            << 10 << 6 << 0 << 12 << "error" << true << QList<int>{0, 10} << 1 << 12;
        // The latest tick in time: the third try went out at 20 and the time-out would fall at 30.
        QTest::newRow("answer to the last try")
            << 10 << 3 << 0 << 29 << "result" << true << QList<int>{0, 10, 20} << 0 << 29;
        // The request returned false at the start but is answered one tick after its first
        // successful send, and ends in success.
        QTest::newRow("offline, answered after reconnect")
            << 10 << 3 << 5 << 11 << "result" << false << QList<int>{10} << 0 << 11;
    }
    void schedule() {
        QFETCH(int, wait);
        QFETCH(int, tries);
        QFETCH(int, onlineFromTick);
        QFETCH(int, answerTick);
        QFETCH(QString, answerType);
        QFETCH(bool, returned);
        QFETCH(QList<int>, sendTicks);
        QFETCH(int, result);
        QFETCH(int, resultTick);

        XmppIqManager engine;
        Wire wire;
        wire.attach(engine);
        // Rows with -1 or a later tick both start offline; the loop below brings the wire up for
        // positive values alone.
        wire.online = onlineFromTick == 0;
        Recorder rec;
        rec.wire = &wire;

        ProtoBufBaseIQ *iq = newIq();
        // Read before the request is handed over, because a fire-and-forget request can be
        // finished by the time iqRequest returns.
        const QString id = iq->id();
        // The tick runs while a task is filed, and only then.
        QVERIFY(!engine.ticking());
        QCOMPARE(engine.iqRequest(iq, rec.handler(), quint16(wait), quint16(tries)), returned);
        if (engine.taskCount() > 0) QVERIFY(engine.ticking());
        // Runs well past the latest expected end, tick 60, so that a stray resend or a second
        // handler call would show up in the counts.
        for (int t = 1; t <= 100; ++t) {
            if (onlineFromTick > 0 && t >= onlineFromTick) wire.online = true;
            wire.tick = t;
            // The answer goes in before this tick's countdown step, so an answer on the tick of a
            // resend or time-out would win over it.
            if (t == answerTick) QVERIFY(engine.handleStanza(answer(id, answerType)));
            engine.timeoutHandler();
        }
        QCOMPARE(wire.sendTicks, sendTicks);
        QCOMPARE(rec.calls.size(), 1);
        QCOMPARE(rec.calls[0].result, result);
        QCOMPARE(rec.calls[0].tick, resultTick);
        QCOMPARE(rec.calls[0].id, id);
        QCOMPARE(engine.taskCount(), 0);
        QVERIFY(!engine.ticking());
        // Every send is the same request.
        for (const QString &xml : qAsConst(wire.sent)) QCOMPARE(xml, wire.sent.first());
    }

    // A request filed on another thread starts the tick on the engine's own, where its timer
    // lives; it then times out as any other.
    void requestFromAnotherThreadTicks() {
        XmppIqManager engine;
        Wire wire;
        wire.attach(engine);
        Recorder rec;
        ProtoBufBaseIQ *iq = newIq();
        // The other thread does nothing but file the request; the engine, and so its timer, belong
        // to the test's thread.
        std::unique_ptr<QThread> other(QThread::create(
            [&] { QVERIFY(engine.iqRequest(iq, rec.handler(), quint16(1), quint16(1))); }));
        other->start();
        // This blocks the engine's thread, so no timer can start or fire there in the meantime.
        QVERIFY(other->wait(10000));
        QCOMPARE(engine.taskCount(), 1);
        // Has to poll: QTRY_VERIFY processes events, which gives the tick its chance to start on
        // this thread. A plain check straight after the blocking wait could come too early.
        QTRY_VERIFY(engine.ticking());
        // Here the countdown runs in real time, about one second for one try; the long limit
        // leaves room for slow machines.
        QTRY_COMPARE_WITH_TIMEOUT(rec.calls.size(), 1, 20000);
        QCOMPARE(rec.calls[0].result, int(XmppResultTimeout));
        QCOMPARE(engine.taskCount(), 0);
        QTRY_VERIFY(!engine.ticking());
    }

    // Tries without a wait are refused before anything is written, filed or reported to the
    // handler. The opposite mix, a wait with zero tries, is accepted and counts as one try.
    void refusesWaitZeroWithTries() {
        TestSupport::TempWorkingDir dir;
        TestSupport::LogCapture log;
        XmppIqManager engine;
        Wire wire;
        wire.attach(engine);
        Recorder rec;
        ProtoBufBaseIQ *iq = newIq();
        QVERIFY(!engine.iqRequest(iq, rec.handler(), 0, 3));
        QVERIFY(wire.sent.isEmpty());
        QVERIFY(rec.calls.isEmpty());
        QCOMPARE(engine.taskCount(), 0);
        QVERIFY(log.contains(QStringLiteral("iq request timeout and retries params invalid.")));
        // The IQ is still the caller's: deleting it must be fine (a double delete would
        // be reported by the sanitizer).
        delete iq;
        // A null request is refused as well, even with valid parameters.
        QVERIFY(!engine.iqRequest(nullptr, rec.handler(), 10, 3));
    }

    // The lines a request's life leaves in the debug log, with their levels, in order.
    // Line form: "[entry] LEVEL  text (file : line)".
    void logLines_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("expected");
        // With a wait of 1 and 2 tries, tick 1 gives the check line and the resend, and tick 2 the
        // time-out. The numbers in the check line are the wait and the tries as passed in.
        QTest::newRow("resend, then time-out")
            << "timeout"
            << QStringList{QStringLiteral("I check iq ID timeout para 1 2"),
                           QStringLiteral("I iq request ID task resend."),
                           QStringLiteral("W iq request ID task timeout."),
                           QStringLiteral("I iq request ID cleared")};
        QTest::newRow("answered") << "answer"
                                  << QStringList{QStringLiteral("I iq request ID recv result."),
                                                 QStringLiteral("I iq request ID cleared")};
        // Driven for one tick only, so the task is still pending at the end and no time-out or
        // cleared line is expected.
        QTest::newRow("offline first send, resend fails")
            << "offline"
            << QStringList{QStringLiteral("W low level iq request send failed."),
                           QStringLiteral("I check iq ID timeout para 1 2"),
                           QStringLiteral("I iq request ID task resend."),
                           QStringLiteral("I iq request ID resend failed.")};
    }
    void logLines() {
        QFETCH(QString, path);
        QFETCH(QStringList, expected);
        TestSupport::TempWorkingDir dir;
        TestSupport::LogCapture log;
        XmppIqManager engine;
        Wire wire;
        wire.attach(engine);
        wire.online = path != QLatin1String("offline");
        ProtoBufBaseIQ *iq = newIq();
        const QString id = iq->id();
        // The return value is left unchecked because it differs by path: the offline one gives
        // false.
        engine.iqRequest(iq, XmppCallBack::noCallback(), 1, 2);
        if (path == QLatin1String("answer")) {
            QVERIFY(engine.handleStanza(answer(id, QStringLiteral("result"))));
        } else {
            tick(engine, wire, path == QLatin1String("timeout") ? 2 : 1);
        }
        QStringList got;
        // Keeps the level letter and the text, and drops the entry prefix and the source position,
        // so moving code in the engine does not break the test. Lines of another form are skipped.
        const QRegularExpression form(
            QStringLiteral("^\\[[^\\]]*\\] ([DIWE]) +(.*) \\([^()]*\\)$"));
        for (const QString &line : log.lines()) {
            const QRegularExpressionMatch m = form.match(line);
            if (m.hasMatch()) got << m.captured(1) + QLatin1Char(' ') + m.captured(2).trimmed();
        }
        // ID in the expected lines is a placeholder, as each request has its own id; it is filled
        // in here.
        QCOMPARE(got, expected.replaceInStrings(QStringLiteral("ID"), id));
    }

    void pauseFreezesCountdown() {
        XmppIqManager engine;
        Wire wire;
        wire.attach(engine);
        Recorder rec;
        QVERIFY(engine.iqRequest(newIq(), rec.handler(), 10, 2));
        tick(engine, wire, 4);
        engine.pause();
        // These ticks move the wire's clock but not the countdown, which stays at 4 of 10.
        tick(engine, wire, 100);
        QCOMPARE(wire.sendTicks, QList<int>{0});
        QVERIFY(rec.calls.isEmpty());
        engine.unpause();
        tick(engine, wire, 5);
        QCOMPARE(wire.sendTicks, QList<int>{0});
        tick(engine, wire, 1); // the tenth unpaused tick
        // The clock shows 4 + 100 + 6 = 110, while the engine has counted ten.
        QCOMPARE(wire.sendTicks, (QList<int>{0, 110}));
        tick(engine, wire, 10);
        QCOMPARE(rec.calls.size(), 1);
        QCOMPARE(rec.calls[0].result, int(XmppResultTimeout));
    }

    void lateAnswerIsNotClaimed() {
        XmppIqManager engine;
        Wire wire;
        wire.attach(engine);
        Recorder rec;
        ProtoBufBaseIQ *iq = newIq();
        const QString id = iq->id();
        QVERIFY(engine.iqRequest(iq, rec.handler(), 1, 1));
        tick(engine, wire);
        QCOMPARE(rec.calls.size(), 1);
        // The time-out cleared the task, so the late reply matches nothing: it is returned as
        // unclaimed and the handler is not called again.
        QVERIFY(!engine.handleStanza(answer(id, QStringLiteral("result"))));
        QCOMPARE(rec.calls.size(), 1);
    }

    // Only answers end a request: a server request that reuses the id is not one.
    void requestWithPendingIdIsNotAnAnswer() {
        XmppIqManager engine;
        Wire wire;
        wire.attach(engine);
        Recorder rec;
        ProtoBufBaseIQ *iq = newIq();
        const QString id = iq->id();
        QVERIFY(engine.iqRequest(iq, rec.handler(), 10, 1));
        QVERIFY(!engine.handleStanza(answer(id, QStringLiteral("get"))));
        QVERIFY(!engine.handleStanza(answer(id, QStringLiteral("set"))));
        // Both refused stanzas must leave the task as it was, so that the real answer can still
        // end it.
        QVERIFY(engine.hasTask(id));
        QVERIFY(engine.handleStanza(answer(id, QStringLiteral("result"))));
        QCOMPARE(rec.calls.size(), 1);
    }

    void timeoutsInAscendingIdOrder() {
        XmppIqManager engine;
        Wire wire;
        wire.attach(engine);
        Recorder rec;
        QStringList pendingDuringHandlers;
        rec.also = [&](XmppResult, JxStanza *) {
            pendingDuringHandlers << QString::number(engine.taskCount());
        };
        // Filed in an order that is neither ascending nor descending, so the sorted result cannot
        // come from the filing order. All three expire on the same tick.
        for (const char *id : {"jxb", "jxc", "jxa"}) {
            ProtoBufBaseIQ *iq = newIq();
            iq->setId(QLatin1String(id));
            QVERIFY(engine.iqRequest(iq, rec.handler(), 1, 1));
        }
        tick(engine, wire);
        QCOMPARE(rec.ids(), (QStringList{QStringLiteral("jxa"), QStringLiteral("jxb"),
                                         QStringLiteral("jxc")}));
        for (const Call &c : qAsConst(rec.calls)) QCOMPARE(c.result, int(XmppResultTimeout));
        // All handlers ran before any of the three tasks was cleared.
        QCOMPARE(pendingDuringHandlers,
                 (QStringList{QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("3")}));
        QCOMPARE(engine.taskCount(), 0);
    }

    // A handler may issue a new request from inside its callback, on every path that
    // calls handlers (the lock is never held while a handler runs).
    void handlerIssuesRequest_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("fire and forget") << "forget";
        QTest::newRow("answer") << "answer";
        QTest::newRow("time-out") << "timeout";
    }
    void handlerIssuesRequest() {
        QFETCH(QString, path);
        XmppIqManager engine;
        Wire wire;
        wire.attach(engine);
        Recorder rec;
        int nestedCalls = 0;
        bool nestedReturned = false;
        rec.also = [&](XmppResult, JxStanza *) {
            // The nested fire-and-forget request calls this same handler before its iqRequest
            // returns. Without this guard each call would issue another request and the recursion
            // would not end.
            if (nestedCalls++) return;
            nestedReturned = engine.iqRequest(newIq(), rec.handler(), 0, 0);
            // A failing QVERIFY leaves just this lambda, though the test is still marked as
            // failed.
            QVERIFY(engine.iqRequest(newIq(), rec.handler(), 10, 3));
        };
        ProtoBufBaseIQ *iq = newIq();
        const QString id = iq->id();
        if (path == QLatin1String("forget")) {
            QVERIFY(engine.iqRequest(iq, rec.handler(), 0, 0));
        } else if (path == QLatin1String("answer")) {
            QVERIFY(engine.iqRequest(iq, rec.handler(), 10, 3));
            QVERIFY(engine.handleStanza(answer(id, QStringLiteral("result"))));
        } else {
            QVERIFY(engine.iqRequest(iq, rec.handler(), 1, 1));
            tick(engine, wire);
        }
        QVERIFY(nestedReturned);
        QCOMPARE(rec.calls.size(), 2); // the outer request and the nested fire-and-forget one
        // The outer request, the nested fire-and-forget one and the nested tracked one.
        QCOMPARE(wire.sent.size(), 3);
        QCOMPARE(engine.taskCount(), 1); // the nested tracked request
        // The outer task must go even though its handler filed a new one while it was being
        // finished.
        QVERIFY(!engine.hasTask(id));
    }

    // A writer that answers inside the write (a local stand-in does) runs the handler
    // before iqRequest returns; the handler's own request must not wait for the engine's
    // lock. Every request here is answered that way, so the chain runs to its end inside
    // the first call.
    void answerInsideWrite() {
        XmppIqManager engine;
        Recorder rec;
        QStringList sent;
        engine.setStanzaWriter([&](const JxStanza &stanza) {
            sent << stanza.id();
            QDomDocument doc; // one per answer: the answers nest
            doc.setContent(QStringLiteral("<iq id='%1' type='result'/>").arg(stanza.id()));
            // This works only if the request is filed before it is written; otherwise the answer
            // would find no task to end.
            engine.handleStanza(doc.documentElement());
            return true;
        });
        rec.also = [&](XmppResult, JxStanza *) {
            // The size already includes the current call, so calls 1 and 2 each issue a request
            // and call 3 stops the chain: three sends in all.
            if (rec.calls.size() < 3) QVERIFY(engine.iqRequest(newIq(), rec.handler(), 10, 3));
        };
        QVERIFY(engine.iqRequest(newIq(), rec.handler(), 10, 3));
        QCOMPARE(sent.size(), 3);
        QCOMPARE(rec.ids(), sent);
        for (const Call &c : qAsConst(rec.calls)) QCOMPARE(c.result, int(XmppResultSuccess));
        QCOMPARE(engine.taskCount(), 0);
    }

    // A reply ends a request only when it comes from where the request went.
    void answerSender_data() {
        // With an empty addressee the request goes to the user's own server. Accepted senders are
        // then none at all, the own bare address in any letter case, and the domain; a full
        // address, even the user's own, is not.
        QTest::addColumn<bool>("withSession");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("claimed");
        QTest::newRow("server, no from") << true << ""
                                         << "" << true;
        QTest::newRow("server, own bare jid") << true << ""
                                              << "alice@im.test" << true;
        QTest::newRow("server, own bare jid in capitals") << true << ""
                                                          << "ALICE@IM.test" << true;
        QTest::newRow("server, domain") << true << ""
                                        << "im.test" << true;
        QTest::newRow("server, a contact") << true << ""
                                           << "mallory@im.test" << false;
        QTest::newRow("server, own other resource") << true << ""
                                                    << "alice@im.test/phone" << false;
        QTest::newRow("server, look-alike domain") << true << ""
                                                   << "im.test.evil" << false;
        // Addressing the domain also means the server, so a reply without a sender is accepted
        // here too.
        QTest::newRow("domain, no from") << true << "im.test"
                                         << "" << true;
        QTest::newRow("domain, domain") << true << "im.test"
                                        << "im.test" << true;
        // Any other addressee must answer under its own exact address: a missing sender, the
        // parent domain or another resource of the same user does not count.
        QTest::newRow("room service, itself") << true << "conference.im.test"
                                              << "conference.im.test" << true;
        QTest::newRow("room service, no from") << true << "conference.im.test"
                                               << "" << false;
        QTest::newRow("room service, domain") << true << "conference.im.test"
                                              << "im.test" << false;
        QTest::newRow("full jid, itself") << true << "bob@im.test/desk"
                                          << "bob@im.test/desk" << true;
        QTest::newRow("full jid, other resource") << true << "bob@im.test/desk"
                                                  << "bob@im.test/phone" << false;
        // Without a session there is no own address to compare with, so a bare address is refused
        // while a missing sender still passes.
        QTest::newRow("no session, no from") << false << ""
                                             << "" << true;
        QTest::newRow("no session, bare jid") << false << ""
                                              << "alice@im.test" << false;
    }
    void answerSender() {
        QFETCH(bool, withSession);
        QFETCH(QString, to);
        QFETCH(QString, from);
        QFETCH(bool, claimed);
        TestSupport::FakeSessionServices session(QStringLiteral("alice"),
                                                 QStringLiteral("im.test"));
        // Declared after session and so destroyed before it, which keeps the session object alive
        // for as long as it is in use.
        TestSupport::ScopedSessionServices use(withSession ? &session : nullptr);
        XmppIqManager engine;
        Wire wire;
        wire.attach(engine);
        Recorder rec;
        ProtoBufBaseIQ *iq = newIq(to);
        const QString id = iq->id();
        QVERIFY(engine.iqRequest(iq, rec.handler(), 10, 3));
        const bool got = engine.handleStanza(answer(id, QStringLiteral("result"), from));
        QCOMPARE(got, claimed);
        QCOMPARE(rec.calls.size(), claimed ? 1 : 0);
        // An unclaimed reply leaves the request pending, so a forged or misdirected one cannot end
        // it.
        QCOMPARE(engine.hasTask(id), !claimed);
    }

    // A resend is the first send again: same id, same addressee, the request type.
    void resendGoesToSameAddressee() {
        XmppIqManager engine;
        Wire wire;
        wire.attach(engine);
        // No request type is set here, unlike in newIq; the get checked below comes from the class
        // itself.
        auto *iq = new requestUploadTokenIq(QStringLiteral("u2"), nullptr);
        iq->setEle(requestUploadTokenIq::eleName);
        iq->setXmlns(requestUploadTokenIq::xlns);
        iq->setTo(QStringLiteral("im.test"));
        QVERIFY(engine.iqRequest(iq, XmppCallBack::noCallback(), 1, 3));
        // Sends fall at ticks 0, 1 and 2; the third tick, further down, is the time-out.
        tick(engine, wire, 2);
        QCOMPARE(wire.sent.size(), 3);
        QVERIFY(wire.sent[0].contains(QLatin1String("to=\"im.test\"")));
        QVERIFY(wire.sent[0].contains(QLatin1String("type=\"get\"")));
        // Comparing the whole text covers id, addressee, type and content at once.
        QCOMPARE(wire.sent[1], wire.sent[0]);
        QCOMPARE(wire.sent[2], wire.sent[0]);
        tick(engine, wire);
        QCOMPARE(engine.taskCount(), 0); // no handler: the time-out just clears it
    }

    // The handler sees the reply parsed into the request object.
    void handlerReadsReply() {
        XmppIqManager engine;
        Wire wire;
        wire.attach(engine);
        Recorder rec;
        ProtoBufBaseIQ *ok = newIq();
        ProtoBufBaseIQ *bad = newIq();
        QVERIFY(engine.iqRequest(ok, rec.handler(), 10, 3));
        QVERIFY(engine.iqRequest(bad, rec.handler(), 10, 3));
        // Both ids are copied while the requests are pending, since a request object must not be
        // relied on once it has been answered.
        const QString okId = ok->id(), badId = bad->id();
        QVERIFY(engine.handleStanza(
            answer(okId, QStringLiteral("result"), QString(),
                   QStringLiteral("<probe xmlns='urn:test:probe'><result>QUNL</result></probe>"))));
        QVERIFY(engine.handleStanza(
            answer(badId, QStringLiteral("error"), QString(),
                   QStringLiteral("<error type='cancel'><item-not-found "
                                  "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>"))));
        QCOMPARE(rec.calls.size(), 2);
        QCOMPARE(rec.calls[0].result, int(XmppResultSuccess));
        QCOMPARE(rec.calls[0].resultText, QStringLiteral("QUNL"));
        // The request was created as a set, so this shows that the reply was read into the same
        // object and replaced its type.
        QCOMPARE(rec.calls[0].iqType, int(JxIq::Result));
        QCOMPARE(rec.calls[1].result, int(XmppResultFailure));
        QCOMPARE(rec.calls[1].iqType, int(JxIq::Error));
    }

    // Two pending requests never share an id; the same object is never filed twice.
    void idsOfPendingRequestsAreUnique() {
        XmppIqManager engine;
        Wire wire;
        wire.attach(engine);
        Recorder rec;
        ProtoBufBaseIQ *first = newIq();
        ProtoBufBaseIQ *second = newIq();
        // Forces a clash. The engine settles it by giving the second request a new id in place,
        // not by refusing it.
        second->setId(first->id());
        QVERIFY(engine.iqRequest(first, rec.handler(), 10, 3));
        QVERIFY(engine.iqRequest(second, rec.handler(), 10, 3));
        QVERIFY(second->id() != first->id());
        QCOMPARE(engine.taskCount(), 2);
        // The object is already pending, so filing it again is refused and leaves the existing
        // task alone.
        QVERIFY(!engine.iqRequest(first, rec.handler(), 10, 3));
        QCOMPARE(engine.taskCount(), 2);
        // Read after filing, because iqRequest may have changed the id.
        const QString firstId = first->id(), secondId = second->id();
        QVERIFY(engine.handleStanza(answer(secondId, QStringLiteral("result"))));
        QVERIFY(engine.handleStanza(answer(firstId, QStringLiteral("result"))));
        // Handlers run in the order the answers arrive, here the reverse of the filing order.
        QCOMPARE(rec.ids(), (QStringList{secondId, firstId}));
    }

    void emptyIdGetsUniqueId() {
        XmppIqManager engine;
        Wire wire;
        wire.attach(engine);
        ProtoBufBaseIQ *iq = newIq();
        iq->setId(QString());
        QVERIFY(engine.iqRequest(iq, XmppCallBack::noCallback(), 10, 3));
        const QString id = iq->id();
        // A UUID in text form without braces: 32 hex digits and 4 hyphens.
        QCOMPARE(id.size(), 36);
        QVERIFY(QUuid(id).isNull() == false);
        QVERIFY(engine.hasTask(id));
    }

    // The receiver went away while its request was pending: the answer is still
    // consumed, and nothing reaches the destroyed receiver.
    void receiverDestroyedWhilePending() {
        XmppIqManager engine;
        Wire wire;
        wire.attach(engine);
        // On the heap so that it can be destroyed in the middle of the test while the engine still
        // holds its handler.
        auto *rec = new Recorder;
        ProtoBufBaseIQ *iq = newIq();
        const QString id = iq->id();
        QVERIFY(engine.iqRequest(iq, rec->handler(), 10, 3));
        delete rec;
        QVERIFY(engine.handleStanza(answer(id, QStringLiteral("result"))));
        QCOMPARE(engine.taskCount(), 0);
    }

    void attachManagerKeepsPointer() {
        XmppIqManager engine;
        QCOMPARE(engine.manager(), nullptr);
        // An arbitrary address with no object behind it. It may be stored and compared, but the
        // test would crash if the engine used it to reach a manager.
        auto *fake = reinterpret_cast<XmppManager *>(quintptr(0x1000));
        engine.attachManager(fake);
        QCOMPARE(engine.manager(), fake);
        QVERIFY(engine.discoveryFeatures().isEmpty());
    }
};

// Sets up an application object without a GUI, which is enough for timers and the event loop. The
// moc file below is included because the Q_OBJECT class is defined in this source and not in a
// header.
QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
