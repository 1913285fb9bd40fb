// The reading of a request's reply that every result slot of the session manager shares:
// the outcome code and the log line of each way a request can end.

#include "protocol/ProtoBufBaseIQ.h"
#include "protocol/wire/files.pb.h"
#include "session/traffic/IqReply.h"
#include "support/LogCapture.h"
#include "support/SessionFixture.h"
#include "support/TempWorkingDir.h"

#include <QtTest>

using namespace Xmpp;
using namespace TestSupport;

namespace {

// Drives one request through the session fixture for each way it can end, and checks what
// readIqReply() makes of it. Reader is the result slot: it passes the outcome and stanza straight
// to readIqReply() and keeps the reply, the decoded response and a call count. outcomes() sends
// the request, plays the server's part chosen by the data row, then compares the code, text, id
// and log line. notTheRequest() calls readIqReply() directly, with no session behind it.
const ReplyTexts kTexts{
    QStringLiteral("probe failed! resultIq null"), QStringLiteral("%1 probe failed(%2)"),
    QStringLiteral("%1 probe timeout(%2)"), QStringLiteral("probe failed !res.has_result()"),
    QStringLiteral("probe failed.")};

// A result slot that only reads its reply.
class Reader : public XmppCallBack {
public:
    void onResult(XmppResult result, JxStanza *stanza) {
        // Counted so that a request reported twice, or too early, shows up in outcomes().
        ++calls;
        reply = readIqReply(result, stanza, kTexts, &response);
    }
    int calls = 0;
    IqReply reply;
    wire::GetSeaweedfsCapacityResponse response;
};

wire::GetSeaweedfsCapacityResponse capacity(int code, const char *description, bool withResult) {
    wire::GetSeaweedfsCapacityResponse r;
    // Touching mutable_result() is what makes has_result() true, even with code 0 and an empty
    // description. Without it the message still decodes and carries a capacity, so only the absent
    // result can make the reply fail.
    if (withResult) {
        r.mutable_result()->set_return_code(code);
        r.mutable_result()->set_description(description);
    }
    r.set_maxcapacity(4096);
    return r;
}

} // namespace

class TestIqReply : public QObject {
    Q_OBJECT

private slots:
    void outcomes_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        QTest::newRow("success") << "ok" << qint64(0) << QString() << QString();
        // A return code from the server passes through unchanged with the server's own
        // description; the other failures get a negative code and the text of
        // orvoErrorCodeToString().
        QTest::newRow("return code keeps the description")
            << "code5" << qint64(5) << "quota reached"
            << "probe failed.";
        QTest::newRow("no result") << "noresult" << qint64(-1) << orvoErrorCodeToString(-1)
                                   << "probe failed !res.has_result()";
        QTest::newRow("undecodable text") << "garbage" << qint64(-1) << orvoErrorCodeToString(-1)
                                          << "probe failed !res.has_result()";
        // The outcome's number already stands in place of %2; %1 stays open because the request id
        // is known only once outcomes() has sent the request.
        QTest::newRow("error reply")
            << "error" << qint64(-1) << orvoErrorCodeToString(-1) << "%1 probe failed(1)";
        QTest::newRow("silence") << "silence" << qint64(-2) << orvoErrorCodeToString(-2)
                                 << "%1 probe timeout(2)";
    }
    void outcomes() {
        QFETCH(QString, how);
        QFETCH(qint64, code);
        QFETCH(QString, text);
        QFETCH(QString, logged);
        SessionFixture fx;
        LogCapture log;
        Reader reader;
        auto *iq = new ProtoBufBaseIQ;
        iq->setEle(QStringLiteral("seaweedfscapacity"));
        iq->setXmlns(iqNamespace("seaweedfscapacity"));
        iq->setContent(QStringLiteral("AAAA"));
        QVERIFY(fx.manager->iqManager()->iqRequest(iq, reader.resultCallback(&Reader::onResult), 10,
                                                   3));
        QCOMPARE(fx.iqs().size(), 1);
        const SentStanza request = fx.iqs().first();
        if (how == QLatin1String("ok")) QVERIFY(fx.answerResult(request, capacity(0, "", true)));
        if (how == QLatin1String("code5"))
            QVERIFY(fx.answerResult(request, capacity(5, "quota reached", true)));
        if (how == QLatin1String("noresult"))
            QVERIFY(fx.answerResult(request, capacity(0, "", false)));
        if (how == QLatin1String("garbage"))
            QVERIFY(fx.answerText(request, QStringLiteral("*** not base64 ***")));
        if (how == QLatin1String("error")) QVERIFY(fx.answerError(request));
        if (how == QLatin1String("silence")) {
            // Three tries of 10 seconds each give 30 ticks: after 29 the slot must still be
            // waiting, and the 30th ends the last try.
            fx.tick(29);
            QCOMPARE(reader.calls, 0);
            fx.tick(1);
            QCOMPARE(fx.iqs().size(), 3); // three tries, the same request each time
        }
        QCOMPARE(reader.calls, 1);
        QCOMPARE(reader.reply.code, code);
        QCOMPARE(reader.reply.ok(), code == 0);
        QCOMPARE(reader.reply.text, text);
        // Also holds after the repeats of the silent case, since each try carries the first one's
        // id.
        QCOMPARE(reader.reply.id, request.id);
        if (code == 0) QCOMPARE(reader.response.maxcapacity(), quint64(4096));
        if (logged.isEmpty()) {
            // Every text in kTexts contains this word, so its absence proves that success logged
            // none of them.
            QVERIFY(!log.contains(QStringLiteral("probe")));
        } else {
            // QString::arg() warns when a string has no place marker, so only lines with %1 get
            // the id.
            const QString line =
                logged.contains(QLatin1String("%1")) ? logged.arg(request.id) : logged;
            QVERIFY2(log.contains(line), qPrintable(log.text()));
        }
    }

    // A stanza that is not the request IQ is a failure with its own line, never a crash.
    void notTheRequest() {
        TempWorkingDir dir;
        LogCapture log;
        wire::GetSeaweedfsCapacityResponse response;
        // The outcome says success, yet the missing stanza alone must turn the reply into a
        // failure.
        const IqReply reply = readIqReply(XmppResultSuccess, nullptr, kTexts, &response);
        QCOMPARE(reply.code, qint64(-1));
        QVERIFY(!reply.iq);
        QVERIFY(log.contains(QStringLiteral("probe failed! resultIq null")));
    }
};

QTEST_GUILESS_MAIN(TestIqReply)
#include "tst_iqreply.moc"
