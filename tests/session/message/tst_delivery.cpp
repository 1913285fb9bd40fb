// The delivery engine: when a message stanza is written and when its caller hears the one
// result, per id for control messages, after the addressee's refusal, across pauses,
// replaced ids, handlers that send again and sends from another thread, and the server's
// answer after a time-out for handlers that listen for it. Ticks are driven by hand.

#include "MessageManagerFixture.h"
#include "protocol/IqNamespace.h"
#include "session/message/ChatMessage.h"
#include "session/message/ReceiptMessages.h"
#include "session/message/XmppMessageManager.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "xmpp/xmpptestutil.h"

#include <QDomDocument>
#include <QThread>
#include <QtTest/QtTest>

#include <functional>

using namespace Xmpp;

namespace {

// The stream as the engine sees it: what was written, and at which tick.
struct Wire {
    bool online = true;
    int tick = 0;
    int writeUs = 0; // how long a write takes
    QStringList sentIds;
    QList<int> sendTicks;

    void attach(XmppMessageManager &engine) {
        engine.setStanzaWriter([this](const JxStanza &stanza) {
            if (!online) return false;
            if (writeUs > 0) QThread::usleep(ulong(writeUs));
            sentIds << stanza.id();
            sendTicks << tick;
            return true;
        });
    }
};

struct Call {
    int result;
    QString peer;
    QString id;
    int tick;
};

class Recorder : public XmppCallBack {
public:
    QList<Call> calls;
    const Wire *wire = nullptr;
    std::function<void(XmppResult, QString)> also;

    void onSent(XmppResult result, QString id) {
        calls << Call{int(result), QString(), id, wire ? wire->tick : -1};
        if (also) also(result, id);
    }
    void onCtrl(XmppResult result, QString peer, QString id) {
        calls << Call{int(result), peer, id, wire ? wire->tick : -1};
    }
    QSharedPointer<XmppAbstractResultHandler> chat() { return resultCallback(&Recorder::onSent); }
    QSharedPointer<XmppAbstractResultHandler> ctrl() { return resultCallback(&Recorder::onCtrl); }
};

ChatMessage *chatMessage(const QString &id) {
    auto *message = new ChatMessage;
    message->setChatType(QStringLiteral("single"));
    message->setTo(QStringLiteral("u2@example.com"));
    if (!id.isEmpty()) message->setUniqueId(id);
    return message;
}

// A handler that also listens for the server's answer after the time-out.
class LateListener : public XmppAbstractResultHandler, public XmppLateAnswerHandler {
public:
    void operator()(XmppResult, JxStanza *) const override {}
    void operator()(XmppResult result, QString) const override { results << int(result); }
    void operator()(XmppResult, QString, QString) const override {}
    void operator()(QString, QVector<QString>, void *) const override {}
    void operator()(bool, int, QVector<Xmpp::Message *>, void *) const override {}
    void operator()(QMap<QString, Xmpp::Dialog *>, void *) const override {}
    void answeredLate(bool taken, const QString &why) const override {
        late << (taken ? QStringLiteral("taken") : QStringLiteral("refused: ") + why);
    }
    mutable QList<int> results;
    mutable QStringList late;
};

// The server's receipt of `id`, or an error of `type` for it, from `from`.
bool offer(XmppMessageManager &engine, const QString &id, const QString &from,
           const QString &errorType = QString()) {
    QDomDocument doc;
    const QString xml =
        errorType.isEmpty()
            ? QStringLiteral("<message xmlns='jabber:client' from='%1'><received xmlns='%2' "
                             "id='%3' timestamp='1700000000000'/></message>")
                  .arg(from, serverReceiptsNamespace(), id)
            : QStringLiteral("<message xmlns='jabber:client' type='error' id='%1' from='%2'><error "
                             "type='%3'><not-allowed xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
                             "<text xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>too late</text>"
                             "</error></message>")
                  .arg(id, from, errorType);
    if (!doc.setContent(xml, true)) return false;
    return engine.handleStanza(doc.documentElement());
}

void tick(XmppMessageManager &engine, Wire &wire, int count = 1) {
    for (int i = 0; i < count; ++i) {
        ++wire.tick;
        engine.timeoutHandler();
    }
}

} // namespace

class TestDelivery : public QObject {
    Q_OBJECT

    TestSupport::TempWorkingDir m_dir;
    MessageTest::OwnAccount m_account{QStringLiteral("example.com")};

private slots:
    // One task from start to end: the ticks it is written at, and what its caller hears
    // and when. A finish tick ends it as the receive road does (the reflection), or brings
    // the addressee's error of the given type.
    void schedule_data() {
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("retries");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("finishTick"); // -1: never
        QTest::addColumn<QString>("bounce"); // error type at the finish tick; "": reflection
        QTest::addColumn<bool>("returned");
        QTest::addColumn<QList<int>>("sendTicks");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("resultTick");

        QTest::newRow("10s x6 unanswered")
            << 10 << 6 << true << -1 << "" << true << QList<int>{0, 10, 20, 30, 40, 50} << 2 << 60;
        QTest::newRow("1s x1") << 1 << 1 << true << -1 << "" << true << QList<int>{0} << 2 << 1;
        QTest::newRow("3s x0 counts as one")
            << 3 << 0 << true << -1 << "" << true << QList<int>{0} << 2 << 3;
        QTest::newRow("plain send")
            << 0 << 0 << true << -1 << "" << true << QList<int>{0} << 0 << 0;
        QTest::newRow("plain send offline")
            << 0 << 0 << false << -1 << "" << false << QList<int>{} << 1 << 0;
        QTest::newRow("reflected after five resends")
            << 10 << 6 << true << 55 << "" << true << QList<int>{0, 10, 20, 30, 40, 50} << 0 << 55;
        // The same stanza sent again would only be refused again: the caller hears of the
        // failure at once, and nothing more is written.
        QTest::newRow("refused for good after one resend")
            << 10 << 6 << true << 15 << "cancel" << true << QList<int>{0, 10} << 1 << 15;
        QTest::newRow("refused as malformed")
            << 10 << 6 << true << 3 << "modify" << true << QList<int>{0} << 1 << 3;
        // A temporary refusal is no answer: the tries go on to their time-out.
        QTest::newRow("refused for now") << 10 << 6 << true << 15 << "wait" << true
                                         << QList<int>{0, 10, 20, 30, 40, 50} << 2 << 60;
        QTest::newRow("first send offline, resent by the tick")
            << 2 << 2 << false << -1 << "" << false << QList<int>{} << 2 << 4;
    }
    void schedule() {
        QFETCH(int, timeout);
        QFETCH(int, retries);
        QFETCH(bool, online);
        QFETCH(int, finishTick);
        QFETCH(QString, bounce);
        QFETCH(bool, returned);
        QFETCH(QList<int>, sendTicks);
        QFETCH(int, result);
        QFETCH(int, resultTick);

        XmppMessageManager engine;
        Wire wire;
        wire.online = online;
        wire.attach(engine);
        Recorder recorder;
        recorder.wire = &wire;

        // No tick wakes the program before a message is counted down, nor after.
        QVERIFY(!engine.ticking());
        QCOMPARE(engine.sendMessage(chatMessage(QStringLiteral("m1")), recorder.chat(),
                                    quint16(timeout), quint16(retries)),
                 returned);
        if (timeout == 0) QCOMPARE(engine.taskCount(), 0);
        else QVERIFY(engine.ticking());
        for (int t = 1; t <= 70 && recorder.calls.isEmpty(); ++t) {
            if (t == finishTick && bounce.isEmpty()) {
                ++wire.tick;
                emit engine.taskFinish(QStringLiteral("m1"));
            } else if (t == finishTick) {
                ++wire.tick;
                QDomDocument doc;
                QVERIFY(doc.setContent(
                    QStringLiteral("<message xmlns='jabber:client' type='error' id='m1' "
                                   "from='u2@example.com'><error type='%1'><not-allowed "
                                   "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>"
                                   "</message>")
                        .arg(bounce),
                    true));
                QVERIFY(engine.handleStanza(doc.documentElement()));
                engine.timeoutHandler(); // the second goes on
            } else {
                tick(engine, wire);
            }
        }
        QCOMPARE(wire.sendTicks, sendTicks);
        QCOMPARE(recorder.calls.size(), 1);
        QCOMPARE(recorder.calls[0].result, result);
        QCOMPARE(recorder.calls[0].id, QStringLiteral("m1"));
        QCOMPARE(recorder.calls[0].tick, resultTick);
        QCOMPARE(engine.taskCount(), 0);
        tick(engine, wire, 20);
        QCOMPARE(recorder.calls.size(), 1);
        QCOMPARE(wire.sendTicks, sendTicks);
        QVERIFY(!engine.ticking());
    }

    // A send whose handler listens for it hears the server's answer after the time-out, once:
    // its receipt, or a final refusal from where it went or from the server; an answer from
    // anyone else, or a refusal for now, is none. A handler that does not listen hears
    // nothing after its time-out, and the stanza is not the engine's.
    void lateAnswer_data() {
        QTest::addColumn<bool>("listens");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("errorType"); // "": the server's receipt
        QTest::addColumn<bool>("taken");        // the engine took the stanza (an error always)
        QTest::addColumn<QStringList>("late");
        const QString server = QStringLiteral("example.com"), peer("u2@example.com");
        QTest::newRow("the server's receipt")
            << true << server << "" << true << QStringList{"taken"};
        QTest::newRow("a receipt from another sender")
            << true << peer << "" << false << QStringList();
        QTest::newRow("refused where it went")
            << true << peer << "cancel" << true << QStringList{"refused: too late"};
        QTest::newRow("refused by the server")
            << true << server << "modify" << true << QStringList{"refused: too late"};
        QTest::newRow("refused by anyone else") << true << "u3@example.com"
                                                << "cancel" << true << QStringList();
        QTest::newRow("refused for now") << true << peer << "wait" << true << QStringList();
        QTest::newRow("a handler that does not listen")
            << false << server << "" << false << QStringList();
    }
    void lateAnswer() {
        QFETCH(bool, listens);
        QFETCH(QString, from);
        QFETCH(QString, errorType);
        QFETCH(bool, taken);
        QFETCH(QStringList, late);
        XmppMessageManager engine;
        Wire wire;
        wire.attach(engine);
        const auto listener = QSharedPointer<LateListener>::create();
        Recorder recorder;
        QVERIFY(engine.sendMessage(chatMessage(QStringLiteral("m1")),
                                   listens ? listener : recorder.chat(), 1, 1));
        tick(engine, wire);
        QCOMPARE(listens ? listener->results.size() : recorder.calls.size(), 1);
        QCOMPARE(engine.taskCount(), 0);
        QCOMPARE(engine.lateAnswersAwaited(), listens ? 1 : 0);
        QCOMPARE(offer(engine, QStringLiteral("m1"), from, errorType), taken);
        QCOMPARE(listener->late, late);
        QCOMPARE(engine.lateAnswersAwaited(), listens && late.isEmpty() ? 1 : 0);
        // Once answered, it listens no more.
        (void)offer(engine, QStringLiteral("m1"), QStringLiteral("example.com"), QString());
        QCOMPARE(listener->late.size(), late.size() + (listens && late.isEmpty() ? 1 : 0));
        QCOMPARE(listener->results.size(), listens ? 1 : 0);
    }

    // At most kLateAnswersKept timed-out sends listen; the oldest stops first, and one whose
    // id a new send takes stops at once.
    void lateAnswersAreBounded() {
        XmppMessageManager engine;
        Wire wire;
        wire.attach(engine);
        const auto listener = QSharedPointer<LateListener>::create();
        const int kept = XmppMessageManager::kLateAnswersKept;
        for (int i = 0; i <= kept; ++i) {
            QVERIFY(engine.sendMessage(chatMessage(QStringLiteral("m%1").arg(i, 3, 10, QChar('0'))),
                                       listener, 1, 1));
        }
        tick(engine, wire);
        QCOMPARE(engine.lateAnswersAwaited(), kept);
        QVERIFY(!offer(engine, QStringLiteral("m000"), QStringLiteral("example.com")));
        // A new send under a timed-out one's id takes its answers.
        QVERIFY(engine.sendMessage(chatMessage(QStringLiteral("m001")), listener, 1, 1));
        QCOMPARE(engine.lateAnswersAwaited(), kept - 1);
        QVERIFY(offer(engine, QStringLiteral("m%1").arg(kept, 3, 10, QChar('0')),
                      QStringLiteral("example.com")));
        QCOMPARE(listener->late, QStringList{"taken"});
    }

    void resendsAreLoggedWithTriesLeft() {
        XmppMessageManager engine;
        Wire wire;
        wire.attach(engine);
        TestSupport::LogCapture log;
        QVERIFY(engine.sendMessage(chatMessage(QStringLiteral("m1")), {}, 10, 6));
        tick(engine, wire, 60);
        QStringList checks;
        for (const QString &line : log.lines())
            if (line.contains(QLatin1String("check message"))) checks << line;
        QCOMPARE(checks.size(), 5);
        for (int i = 0; i < 5; ++i)
            QVERIFY2(
                checks[i].contains(QStringLiteral("check message m1 timeout para 1 %1").arg(6 - i)),
                qPrintable(checks[i]));
        QVERIFY(log.contains(QStringLiteral("message m1 task timeout.")));
    }

    // A wait with no try left is refused without a task or a report, and the message is
    // freed (the sanitizer would report it otherwise).
    void refusedArguments() {
        XmppMessageManager engine;
        Wire wire;
        wire.attach(engine);
        Recorder recorder;
        TestSupport::LogCapture log;
        QVERIFY(!engine.sendMessage(chatMessage(QStringLiteral("m1")), recorder.chat(), 0, 3));
        QCOMPARE(engine.taskCount(), 0);
        QVERIFY(wire.sentIds.isEmpty());
        QVERIFY(recorder.calls.isEmpty());
        QVERIFY(log.contains(QStringLiteral("send message timeout and retries params invalid.")));
    }

    void idIsGivenWhenMissing() {
        XmppMessageManager engine;
        Wire wire;
        wire.attach(engine);
        auto *message = chatMessage(QString());
        QVERIFY(engine.sendMessage(message, {}, 10, 6));
        QCOMPARE(wire.sentIds.size(), 1);
        QVERIFY(!wire.sentIds[0].isEmpty());
        QCOMPARE(message->uniqueId(), wire.sentIds[0]);
        QVERIFY(engine.hasTask(wire.sentIds[0]));
    }

    void pauseKeepsTheCountdown() {
        XmppMessageManager engine;
        Wire wire;
        wire.attach(engine);
        Recorder recorder;
        QVERIFY(engine.sendMessage(chatMessage(QStringLiteral("m1")), recorder.chat(), 10, 6));
        tick(engine, wire, 13);
        const auto before = engine.countdown(QStringLiteral("m1"));
        QCOMPARE(before, qMakePair(quint16(7), quint16(5)));
        engine.pause();
        tick(engine, wire, 500);
        QCOMPARE(engine.countdown(QStringLiteral("m1")), before);
        QCOMPARE(wire.sentIds.size(), 2);
        engine.unpause();
        tick(engine, wire);
        QCOMPARE(engine.countdown(QStringLiteral("m1")), qMakePair(quint16(6), quint16(5)));
        QVERIFY(recorder.calls.isEmpty());
    }

    void controlMessageReportsPerId() {
        XmppMessageManager engine;
        Wire wire;
        wire.attach(engine);
        Recorder recorder;
        const QStringList ids{QStringLiteral("a1"), QStringLiteral("b2"), QStringLiteral("c3")};
        QVERIFY(engine.sendMessage(new GroupReadReceiptMessage(QStringLiteral("g1"), ids),
                                   recorder.ctrl(), 10, 6));
        emit engine.taskFinish(wire.sentIds.value(0));
        QCOMPARE(recorder.calls.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(recorder.calls[i].result, 0);
            QCOMPARE(recorder.calls[i].peer, QStringLiteral("g1"));
            QCOMPARE(recorder.calls[i].id, ids[i]);
        }
        // No ids, no report.
        QVERIFY(engine.sendMessage(new GroupReadReceiptMessage(QStringLiteral("g1"), {}),
                                   recorder.ctrl(), 0, 0));
        QCOMPARE(recorder.calls.size(), 3);
    }

    // Both expiries are reported before either task is cleared, in id order.
    void expiriesInKeyOrder() {
        XmppMessageManager engine;
        Wire wire;
        wire.attach(engine);
        Recorder recorder;
        QStringList stillPending;
        recorder.also = [&](XmppResult, QString) {
            stillPending << QString::number(engine.taskCount());
        };
        QVERIFY(engine.sendMessage(chatMessage(QStringLiteral("b")), recorder.chat(), 1, 1));
        QVERIFY(engine.sendMessage(chatMessage(QStringLiteral("a")), recorder.chat(), 1, 1));
        tick(engine, wire);
        QCOMPARE(recorder.calls.size(), 2);
        QCOMPARE(recorder.calls[0].id, QStringLiteral("a"));
        QCOMPARE(recorder.calls[1].id, QStringLiteral("b"));
        QCOMPARE(stillPending, (QStringList{QStringLiteral("2"), QStringLiteral("2")}));
        QCOMPARE(engine.taskCount(), 0);
    }

    // A pull's receipts may run out in their thousands in the same second: the tick resends
    // them a slice at a time, each once and in id order, and events posted meanwhile (the
    // window's input) are handled between the slices. The tick counts on once the walk is
    // through, and the next one times them all out.
    void manyRunOutInOneTick() {
        XmppMessageManager engine;
        Wire wire;
        wire.attach(engine);
        Recorder recorder;
        QStringList ids;
        for (int i = 0; i < 300; ++i) {
            ids << QStringLiteral("r%1").arg(i, 3, 10, QLatin1Char('0'));
            QVERIFY(engine.sendMessage(chatMessage(ids.last()), recorder.chat(), 1, 2));
        }
        wire.sentIds.clear();
        wire.writeUs = 1000; // no slice holds the walk whole
        ++wire.tick;
        engine.timeoutHandler();
        int writtenAtInput = -1;
        QMetaObject::invokeMethod(
            &engine, [&] { writtenAtInput = wire.sentIds.size(); }, Qt::QueuedConnection);
        QVERIFY(wire.sentIds.size() < ids.size());
        QVERIFY(engine.ticking());
        engine.timeoutHandler(); // a tick during the walk counts nothing twice
        QTRY_COMPARE(wire.sentIds.size(), ids.size());
        QCOMPARE(wire.sentIds, ids);
        QVERIFY2(writtenAtInput > 0 && writtenAtInput < ids.size(),
                 qPrintable(QString::number(writtenAtInput)));
        QVERIFY(recorder.calls.isEmpty());
        QVERIFY(engine.ticking());

        wire.writeUs = 0;
        tick(engine, wire);
        QTRY_COMPARE(recorder.calls.size(), ids.size());
        for (int i = 0; i < ids.size(); ++i) {
            QCOMPARE(recorder.calls[i].id, ids[i]);
            QCOMPARE(recorder.calls[i].result, 2);
        }
        QCOMPARE(engine.taskCount(), 0);
        QTRY_VERIFY(!engine.ticking());
        QCOMPARE(wire.sentIds.size(), ids.size());
    }

    // A handler may send again from every report: the plain send's immediate report (the
    // task mutex is no longer held), a time-out and a success.
    void handlerSendsAgain() {
        XmppMessageManager engine;
        Wire wire;
        wire.attach(engine);
        Recorder recorder;
        int resent = 0;
        recorder.also = [&](XmppResult, QString id) {
            if (id.startsWith(QLatin1String("again"))) return;
            engine.sendMessage(chatMessage(QStringLiteral("again%1").arg(++resent)), {}, 10, 6);
        };
        QVERIFY(engine.sendMessage(chatMessage(QStringLiteral("now")), recorder.chat(), 0, 0));
        QVERIFY(engine.sendMessage(chatMessage(QStringLiteral("late")), recorder.chat(), 1, 1));
        QVERIFY(engine.sendMessage(chatMessage(QStringLiteral("ok")), recorder.chat(), 10, 6));
        emit engine.taskFinish(QStringLiteral("ok"));
        tick(engine, wire);
        QCOMPARE(resent, 3);
        QCOMPARE(engine.taskCount(), 3);
        QVERIFY(engine.hasTask(QStringLiteral("again3")));
    }

    // A second task under a pending id: the first caller hears a failure at once, the
    // second one the real outcome.
    void repeatedIdFailsTheFirst() {
        XmppMessageManager engine;
        Wire wire;
        wire.attach(engine);
        Recorder first, second;
        QVERIFY(engine.sendMessage(chatMessage(QStringLiteral("m1")), first.chat(), 10, 6));
        QVERIFY(engine.sendMessage(chatMessage(QStringLiteral("m1")), second.chat(), 10, 6));
        QCOMPARE(first.calls.size(), 1);
        QCOMPARE(first.calls[0].result, 1);
        QVERIFY(second.calls.isEmpty());
        emit engine.taskFinish(QStringLiteral("m1"));
        QCOMPARE(second.calls.size(), 1);
        QCOMPARE(second.calls[0].result, 0);
        QCOMPARE(first.calls.size(), 1);
    }

    // A send from another thread is written on the manager's thread.
    void sendFromAnotherThread() {
        XmppMessageManager engine;
        QThread *writerThread = nullptr;
        engine.setStanzaWriter([&](const JxStanza &) {
            writerThread = QThread::currentThread();
            return true;
        });
        QThread *other = QThread::create(
            [&engine] { (void)engine.sendMessage(chatMessage(QStringLiteral("m1")), {}, 10, 6); });
        other->start();
        QVERIFY(other->wait(5000));
        delete other;
        QTRY_VERIFY(engine.hasTask(QStringLiteral("m1")));
        QCOMPARE(writerThread, QThread::currentThread());
    }
};

QTEST_GUILESS_MAIN(TestDelivery)
#include "tst_delivery.moc"
