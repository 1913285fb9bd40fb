// The passcode check against the security-key record: the record query as the server
// reads it (decoded by the protobuf compiler), its repeats within a second, every outcome
// as the passcode dialog sees it (records built with Python's hashlib as the reference
// digest), what never reaches the log, the record writes that send nothing, and the one
// authenticator of the process.

#include "core/types.h"
#include "protocol/XmppIqManager.h"
#include "protocol/wire/account.pb.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/ops/RezaDuvir.h"
#include "support/LogCapture.h"
#include "support/PythonScript.h"
#include "support/SchemaDecode.h"
#include "support/SessionFixture.h"
#include "support/fakes/FakeClock.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest/QtTest>

#include <vector>

using namespace Xmpp;
using TestSupport::SentStanza;
using TestSupport::SessionFixture;

namespace {

const QString kOwnJid = QStringLiteral("u100@im.test");

QList<SentStanza> queries(const SessionFixture &f) {
    QList<SentStanza> out;
    for (const SentStanza &s : f.iqs())
        if (s.element == QLatin1String("queryvelskdata")) out << s;
    return out;
}

// The lower-case hex MD5 of each text's UTF-8 bytes, by Python's hashlib.
QStringList pythonMd5(const QStringList &texts) {
    const TestSupport::PythonResult r = TestSupport::runPython(
        QStringLiteral("import hashlib, sys\n"
                       "for a in sys.argv[1:]: print(hashlib.md5(a.encode('utf-8')).hexdigest())"),
        texts);
    if (!r.ok) return {};
    return QString::fromLatin1(r.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The record query's answer with the given stored passcode digest.
wire::OfVelskDataResponse record(const QString &digest) {
    wire::OfVelskDataResponse response;
    response.mutable_result()->set_return_code(0);
    response.mutable_result()->set_description("ok");
    wire::OfVelskDataRequestForCU *data = response.mutable_velskdata();
    data->set_username("u100@im.test");
    data->set_sn("SN-77");
    data->set_passcode(digest.toStdString());
    data->set_keydata("KEYDATA-never-logged");
    return response;
}

} // namespace

class TestPasscode : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (TestSupport::systemPython().isEmpty()) QSKIP("no /usr/bin/python3");
        // The reference digest against the known answer of RFC 1321.
        QCOMPARE(pythonMd5({QStringLiteral("abc")}),
                 QStringList{QStringLiteral("900150983cd24fb0d6963f7d28e17f72")});
    }

    // The same check asked again within a second is the one on its way; later, or with
    // another passcode, a new query goes out and the answer to the first is ignored.
    void repeats_data() {
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("repeat");
        QTest::newRow("same, 500 ms") << "246810" << 500 << true;
        QTest::newRow("same, 999 ms") << "246810" << 999 << true;
        QTest::newRow("same, 1000 ms") << "246810" << 1000 << false;
        QTest::newRow("another, at once") << "135790" << 0 << false;
    }
    void repeats() {
        QFETCH(QString, second);
        QFETCH(int, after);
        QFETCH(bool, repeat);
        SessionFixture f;
        f.clientState = 2;
        TestSupport::FakeClock clock;
        TestSupport::ScopedClock useClock(&clock);
        TestSupport::LogCapture log;
        RezaDuvir auth;
        QSignalSpy succeeded(&auth, &RezaDuvir::authSucceed);
        QSignalSpy failed(&auth, &RezaDuvir::authFailed);
        const QString first = auth.authenticate(kOwnJid, QStringLiteral("246810"));
        QVERIFY(!first.isEmpty());
        clock.advance(quint64(after));
        const QString id = auth.authenticate(kOwnJid, second);
        QCOMPARE(id == first, repeat);
        const QList<SentStanza> sent = queries(f);
        QCOMPARE(sent.size(), repeat ? 1 : 2);
        QCOMPARE(sent.last().id, id);
        const QStringList digests = pythonMd5({second, QStringLiteral("000000")});
        QCOMPARE(digests.size(), 2);
        if (!repeat) {
            // Even a record that would fail the check is ignored for the older query.
            QVERIFY(f.answerResult(sent[0], record(digests[1])));
            QCOMPARE(succeeded.count() + failed.count(), 0);
            QVERIFY(log.contains(QStringLiteral("onVelskOperateReceived other request")));
        }
        QVERIFY(f.answerResult(sent.last(), record(digests[0])));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(succeeded.count(), 1);
        QCOMPARE(succeeded.first().first().toString(), id);
    }

    // Code 0 only for a record that does not match; every failure to learn the record is
    // code 1. The passcode, its digest, the key data and the record's text reach no log.
    void outcomes_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("code");
        QTest::newRow("matching record") << "match" << true << 0;
        QTest::newRow("upper-case digest") << "upper" << false << 0;
        QTest::newRow("other passcode") << "other" << false << 0;
        QTest::newRow("error reply") << "error" << false << 1;
        QTest::newRow("time-out") << "timeout" << false << 1;
        QTest::newRow("empty answer") << "empty" << false << 1;
        QTest::newRow("undecodable answer") << "garbage" << false << 1;
        QTest::newRow("return code") << "code" << false << 1;
        QTest::newRow("no record") << "norecord" << false << 1;
    }
    void outcomes() {
        QFETCH(QString, answer);
        QFETCH(bool, ok);
        QFETCH(int, code);
        SessionFixture f;
        f.clientState = 2;
        TestSupport::LogCapture log;
        RezaDuvir auth;
        QSignalSpy succeeded(&auth, &RezaDuvir::authSucceed);
        QSignalSpy failed(&auth, &RezaDuvir::authFailed);
        const QString passcode = QStringLiteral("Pass word!");
        const QStringList digests = pythonMd5({passcode, QStringLiteral("Pass word?")});
        QCOMPARE(digests.size(), 2);

        const QString id = auth.authenticate(kOwnJid, passcode);
        QVERIFY(!id.isEmpty());
        QCOMPARE(queries(f).size(), 1);
        const SentStanza query = queries(f).first();
        QCOMPARE(query.id, id);
        QCOMPARE(query.type, QStringLiteral("get"));
        QCOMPARE(query.xmlns, TestSupport::iqNamespace("queryvelskdata"));
        const QString request =
            WireTest::decodeWithSchema(QByteArray::fromBase64(query.req.toLatin1()),
                                       QStringLiteral("wire.OfVelskDataRequestForQR"));
        if (!request.isNull()) QCOMPARE(request, QStringLiteral("username: \"u100@im.test\""));

        wire::OfVelskDataResponse response = record(digests[0]);
        if (answer == QLatin1String("upper")) response = record(digests[0].toUpper());
        else if (answer == QLatin1String("other")) response = record(digests[1]);
        else if (answer == QLatin1String("code")) response.mutable_result()->set_return_code(4);
        else if (answer == QLatin1String("norecord")) response.clear_velskdata();
        const QString text = QString::fromLatin1(protobuf::base64ByteArrayFrom(&response));

        if (answer == QLatin1String("error")) {
            QVERIFY(f.answerError(query));
        } else if (answer == QLatin1String("timeout")) {
            f.tick(89); // three tries of 30 s
            QCOMPARE(queries(f).size(), 3);
            QCOMPARE(failed.count(), 0);
            f.tick();
        } else if (answer == QLatin1String("empty")) {
            QVERIFY(f.answerText(query, QString()));
        } else if (answer == QLatin1String("garbage")) {
            QVERIFY(f.answerText(query, QStringLiteral("@@@not a record@@@")));
        } else {
            QVERIFY(f.answerText(query, text));
        }
        QCOMPARE(succeeded.count(), ok ? 1 : 0);
        QCOMPARE(failed.count(), ok ? 0 : 1);
        if (ok) {
            QCOMPARE(succeeded.first().first().toString(), id);
        } else {
            QCOMPARE(failed.first().at(0).toString(), id);
            QCOMPARE(int(failed.first().at(1).value<SecurityAuthFailCode>()), code);
        }
        // An answer counts once: the same answer again changes nothing.
        f.answerText(query, text);
        QCOMPARE(succeeded.count() + failed.count(), 1);
        for (const QString &secret : {passcode, digests[0], digests[0].toUpper(), text,
                                      QStringLiteral("KEYDATA-never-logged")})
            QVERIFY2(!log.contains(secret), qPrintable(secret));
    }

    // Without a connection, or without an own name, nothing is sent and the id is empty,
    // so the dialog reports the service unavailable; nothing is left pending, so the
    // answer to an earlier query is ignored.
    void unsent() {
        SessionFixture f;
        RezaDuvir auth;
        QSignalSpy succeeded(&auth, &RezaDuvir::authSucceed);
        QSignalSpy failed(&auth, &RezaDuvir::authFailed);
        QVERIFY(auth.authenticate(kOwnJid, QStringLiteral("111111")).isEmpty());
        QVERIFY(queries(f).isEmpty());

        f.clientState = 2;
        const QString first = auth.authenticate(kOwnJid, QStringLiteral("111111"));
        QVERIFY(!first.isEmpty());
        setSelf(QString());
        QVERIFY(auth.authenticate(kOwnJid, QStringLiteral("222222")).isEmpty());
        setSelf(QStringLiteral("u100"));
        QCOMPARE(queries(f).size(), 1);
        QVERIFY(f.answerResult(queries(f).first(), record(md5String(QStringLiteral("111111")))));
        QCOMPARE(succeeded.count() + failed.count(), 0);
    }

    // The client never writes the record: the three calls report success and send nothing.
    void recordWritesSendNothing() {
        SessionFixture f;
        f.clientState = 2;
        QVERIFY(f.manager->createVelsk(kOwnJid));
        QVERIFY(f.manager->updataVelsk(kOwnJid));
        QVERIFY(f.manager->deleteVelsk(kOwnJid));
        QVERIFY(f.sent.isEmpty());
        QCOMPARE(f.manager->iqManager()->taskCount(), 0);
    }

    // Asked first from several threads at once, the authenticator is made once, answers
    // on the user-interface thread and follows the session manager of the moment.
    void oneAuthenticator() {
        std::vector<RezaDuvir *> seen(4, nullptr);
        {
            SessionFixture first;
            QList<QThread *> threads;
            for (int i = 0; i < 4; ++i)
                threads << QThread::create([&seen, i] { seen[size_t(i)] = security(); });
            for (QThread *t : threads) t->start();
            for (QThread *t : threads) {
                QVERIFY(t->wait(10000));
                delete t;
            }
        }
        QVERIFY(seen[0]);
        for (RezaDuvir *r : seen) QCOMPARE(r, seen[0]);
        QCOMPARE(security(), seen[0]);
        QCOMPARE(security()->thread(), QCoreApplication::instance()->thread());

        SessionFixture f;
        f.clientState = 2;
        QSignalSpy failed(security(), &RezaDuvir::authFailed);
        const QString id = security()->authenticate(kOwnJid, QStringLiteral("9"));
        QVERIFY(!id.isEmpty());
        QVERIFY(f.answerError(queries(f).first()));
        QCOMPARE(failed.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPasscode)
#include "tst_passcode.moc"
