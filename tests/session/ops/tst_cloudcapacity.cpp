// The cloud stores' capacity queries, the object store's upload token and the chunk store's
// upload plan: what the server receives (read back by protoc), what each answer changes on
// the peer objects and what the signals and the callback report.

#include "protocol/wire/files.pb.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/Peer.h"
#include "session/registry/ConnectedSession.h"
#include "session/registry/Peers.h"
#include "support/LogCapture.h"
#include "support/Protoc.h"
#include "support/SessionFixture.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

#include <functional>

using namespace Xmpp;
using namespace TestSupport;

using CapacityOp = std::function<QString(XmppManager &)>;
// QTest::addColumn and QFETCH carry values through QVariant, so the function type has to be known
// to Qt's meta-type system before capacity_data() uses it as a column. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(CapacityOp)

namespace {

// The payload travels as base64 text inside the stanza. It is turned back into raw bytes and
// printed by protoc under the schema name given, so the expected strings in the tests are protobuf
// text format, one field to a line.
QString decoded(const char *type, const SentStanza &s) {
    return protocDecode(type, QByteArray::fromBase64(s.req.toLatin1()));
}

// The account u1 behind a connected manager; the last request sent.
struct Harness : RegistryTest::ConnectedSession {
    // Valid only once a request has gone out, because last() on an empty list is undefined. The
    // stanza is returned by value, so a test can keep it while further requests are sent.
    SentStanza last() const { return fx.iqs().last(); }
};

// Builds a successful answer in which a negative argument leaves its field out altogether.
// capacityAnswer(-1, 100) carries a maximum and no current value, while capacityAnswer(0, 100)
// would carry an explicit zero.
wire::GetSeaweedfsCapacityResponse capacityAnswer(qint64 current, qint64 max) {
    wire::GetSeaweedfsCapacityResponse r;
    r.mutable_result()->set_return_code(0);
    if (current >= 0) r.set_currentcapacity(quint64(current));
    if (max >= 0) r.set_maxcapacity(quint64(max));
    return r;
}

// Records what an upload token callback receives. The count tells "not called yet" from "called
// with a failure", since the other members start out looking like a failure.
struct TokenCall {
    int calls = 0;
    bool ok = false;
    QString token;
    int code = 0;
    QString info;
    XmppManager::UploadTokenCallback callback() {
        // The lambda holds a pointer to this object, so the TokenCall has to outlive the request
        // and must not be moved meanwhile. A second call overwrites the values, and only the
        // counter gives it away.
        return [this](bool o, QString t, int c, QString i) {
            ++calls;
            ok = o;
            token = t;
            code = c;
            info = i;
        };
    }
};

} // namespace

// Each test builds its own Harness, makes one or more requests through the manager, plays the
// server through the fixture and then compares signals, callback values or peer fields. No state
// passes from one test to the next except through the data rows.
class TestCloudCapacity : public QObject {
    Q_OBJECT

private slots:
    // The three stores: the session id sent, and which fields of which peer the answer
    // writes.
    void capacity_data() {
        QTest::addColumn<CapacityOp>("op");
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("total");
        // The three session ids differ only in form: the account's own id twice for the personal
        // store, the bare id for the total over single chats, and account plus group name for a
        // group, so "u1_1" is sent as "u1_u1_1".
        QTest::newRow("personal store")
            << CapacityOp([](XmppManager &m) { return m.queryOrvoCloudCapacity(); }) << "u1_u1"
            << "u1" << false;
        QTest::newRow("all single chats")
            << CapacityOp([](XmppManager &m) { return m.queryTotalSingleCloudCapacity(); }) << "u1"
            << "u1" << true;
        QTest::newRow("group") << CapacityOp([](XmppManager &m) {
            return m.queryGroupCloudCapacity(QStringLiteral("u1_1"));
        }) << "u1_u1_1"
                               << "u1_1" << false;
    }
    // Runs one query from request to signal. The id returned by the call must be the id of the
    // stanza and also the last argument of the signal, which is how a caller matches the answer to
    // its request.
    void capacity() {
        QFETCH(CapacityOp, op);
        QFETCH(QString, sessionId);
        QFETCH(QString, peer);
        QFETCH(bool, total);
        Harness h;
        QSignalSpy update(h.fx.manager.get(), &XmppManager::sessionOrvoCloudCapacityUpdate);
        const QString id = op(h.m());
        QVERIFY(!id.isEmpty());
        const SentStanza sent = h.last();
        QCOMPARE(sent.id, id);
        QCOMPARE(sent.type, QStringLiteral("get"));
        QCOMPARE(sent.xmlns, iqNamespace("seaweedfscapacity"));
        QCOMPARE(decoded("GetSeaweedfsCapacityRequest", sent),
                 QStringLiteral("sessionId: \"%1\"\n").arg(sessionId));
        QVERIFY(h.fx.answerResult(sent, capacityAnswer(5, 9)));
        QCOMPARE(update.size(), 1);
        // On success the third argument is the request id. On failure the same position holds an
        // error text, as capacityFailures() expects.
        QCOMPARE(update[0], (QVariantList{true, peer, id}));
        Peer *p = peerData()->peer(peer);
        QVERIFY(p);
        // Both pairs of fields are checked on every row, so an answer written to the wrong pair
        // shows up. With 5 and 9 answered, the total row expects 0 and 0 here and 5 and 9 in the
        // single-chat totals; the other rows expect the reverse.
        QCOMPARE(p->currentCapacity(), quint64(total ? 0 : 5));
        QCOMPARE(p->maxCapacity(), quint64(total ? 0 : 9));
        QCOMPARE(p->currentCapacitySingleTotal(), quint64(total ? 5 : 0));
        QCOMPARE(p->maxCapacitySingleTotal(), quint64(total ? 9 : 0));
    }

    // Only the fields an answer carries change.
    void onlyPresentFieldsWritten() {
        Harness h;
        Peer *self = peerData()->peer(QStringLiteral("u1"));
        QVERIFY(self);
        // Values other than zero are set first. Otherwise a field wrongly reset to 0 could not be
        // told from one left alone.
        self->setCurrentCapacity(3);
        self->setMaxCapacity(4);
        (void)h.m().queryOrvoCloudCapacity();
        // The current value is absent and the maximum is 100, so 3 has to survive while 4 is
        // replaced.
        QVERIFY(h.fx.answerResult(h.last(), capacityAnswer(-1, 100)));
        QCOMPARE(self->currentCapacity(), quint64(3));
        QCOMPARE(self->maxCapacity(), quint64(100));
    }

    void capacityFailures_data() {
        QTest::addColumn<QString>("group"); // the store asked about
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("reports");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("info");
        // The handler reports its own failures with the text for -1 and an expired wait with the
        // text for -2. Only a refusal passes on the server's description.
        const QString serverError = orvoErrorCodeToString(-1);
        const QString timeout = orvoErrorCodeToString(-2);
        QTest::newRow("error reply") << "u1_1"
                                     << "error" << 1 << "u1_1" << serverError;
        QTest::newRow("time-out") << "u1_1"
                                  << "silence" << 1 << "u1_1" << timeout;
        QTest::newRow("refused") << "u1_1"
                                 << "refused" << 1 << "u1_1"
                                 << "full";
        QTest::newRow("no result") << "u1_1"
                                   << "noresult" << 1 << "u1_1" << serverError;
        // Four parts name no peer: the failure comes before the result is looked at.
        QTest::newRow("four parts, answered") << "a_b_c"
                                              << "ok" << 1 << "" << serverError;
        // Here the request really does time out, yet the text expected is the one for -1. The
        // session id "u1_a_b_c" splits into four parts, and that failure takes precedence over the
        // time-out text.
        QTest::newRow("four parts, time-out") << "a_b_c"
                                              << "silence" << 1 << "" << serverError;
        // The name has a valid form but no such group is known, so even a good answer gives no
        // signal at all. A caller waiting for the signal hears nothing in this case.
        QTest::newRow("unknown group") << "u7_7"
                                       << "ok" << 0 << ""
                                       << "";
    }
    void capacityFailures() {
        QFETCH(QString, group);
        QFETCH(QString, how);
        QFETCH(int, reports);
        QFETCH(QString, peer);
        QFETCH(QString, info);
        Harness h;
        QSignalSpy update(h.fx.manager.get(), &XmppManager::sessionOrvoCloudCapacityUpdate);
        // Even the malformed and the unknown name get a request id. Nothing is rejected before
        // sending, so all these failures surface only when the request ends.
        QVERIFY(!h.m().queryGroupCloudCapacity(group).isEmpty());
        if (how == QLatin1String("error")) {
            QVERIFY(h.fx.answerError(h.last()));
        } else if (how == QLatin1String("silence")) {
            // Thirty ticks without an answer are enough to end a capacity request.
            h.fx.tick(30);
        } else if (how == QLatin1String("refused")) {
            wire::GetSeaweedfsCapacityResponse r;
            r.mutable_result()->set_return_code(7);
            r.mutable_result()->set_description("full");
            QVERIFY(h.fx.answerResult(h.last(), r));
        } else if (how == QLatin1String("noresult")) {
            // A default response has no result field at all, which is a different case from a
            // result with a non-zero code.
            QVERIFY(h.fx.answerResult(h.last(), wire::GetSeaweedfsCapacityResponse()));
        } else {
            QVERIFY(h.fx.answerResult(h.last(), capacityAnswer(1, 2)));
        }
        QCOMPARE(update.size(), reports);
        // The row with no report has no entry to look at, and indexing an empty spy would be out
        // of range.
        if (reports) QCOMPARE(update[0], (QVariantList{false, peer, info}));
    }

    void disconnectedSendsNothing() {
        Harness h;
        // In this client state the methods that return an id return an empty one, and nothing is
        // written. The callback variant returns false and also reports the failure through its
        // callback.
        h.fx.clientState = 1;
        QVERIFY(h.m().queryOrvoCloudCapacity().isEmpty());
        QVERIFY(h.m().queryTotalSingleCloudCapacity().isEmpty());
        QVERIFY(h.m().requestSeaweedUploadToken(QStringLiteral("u2"), 10).isEmpty());
        TokenCall call;
        bool returned = false;
        // The callback runs inside the call, before it returns.
        QVERIFY(!h.m().requestUploadToken(QStringLiteral("u2"), QStringLiteral("{}"), 1,
                                          [&](bool ok, QString token, int code, QString info) {
                                              // A failing QVERIFY inside the lambda leaves only
                                              // the lambda. The recorder is then skipped, so the
                                              // count below stays at 0 as well.
                                              QVERIFY(!returned);
                                              call.callback()(ok, token, code, info);
                                          }));
        // Set only after the call is over, so a callback arriving later would find it true and
        // fail the check in the lambda.
        returned = true;
        QVERIFY(h.fx.sent.isEmpty());
        QCOMPARE(call.calls, 1);
        QCOMPARE(call.ok, false);
        QCOMPARE(call.code, -1);
        QVERIFY(call.token.isEmpty());
        QVERIFY(call.info.isNull() || call.info.isEmpty());
    }

    // The chat type by the peer's name, and the whole request as protoc reads it.
    void tokenRequest_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("type");
        QTest::newRow("user") << "u2"
                              << "SingleChat";
        QTest::newRow("group") << "u1_1"
                               << "GroupChat";
        QTest::newRow("assistant") << "customerservice"
                                   << "SingleChat";
        QTest::newRow("bot") << "bot_x"
                             << "BotChat";
        QTest::newRow("channel") << "news"
                                 << "ChannelChat";
    }
    void tokenRequest() {
        QFETCH(QString, peer);
        QFETCH(QString, type);
        Harness h;
        TokenCall call;
        // This call returns only whether the request was accepted, not an id. The id has to be
        // read from the stanza sent.
        QVERIFY(h.m().requestUploadToken(peer, QStringLiteral("{\"scope\":\"b\"}"), 1234,
                                         call.callback()));
        const SentStanza sent = h.last();
        QCOMPARE(sent.xmlns, iqNamespace("uploadtoken"));
        // The policy must arrive unchanged; the backslashes are protoc's escaping of the quotes in
        // the JSON text. The duration is not an argument of the call, so a change of that value
        // inside the manager breaks this comparison.
        QCOMPARE(decoded("GetUploadTokeRequest", sent),
                 QStringLiteral("policy: \"{\\\"scope\\\":\\\"b\\\"}\"\nduration: 43200\n"
                                "receiver: \"%1\"\ntype: %2\nsize: 1234\n")
                     .arg(peer, type));
        QCOMPARE(call.calls, 0);
    }

    // Every way a token request ends calls back exactly once; the token itself reaches
    // the callback only.
    void tokenOutcomes_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("info"); // "{id}" for the request id
        const QString serverError = orvoErrorCodeToString(-1);
        // On success the info argument carries the request id, which is known only at run time.
        // The marker is replaced in tokenOutcomes() before comparing.
        QTest::newRow("token") << "token" << true << "secret-token-77" << 0 << "{id}";
        QTest::newRow("time-out after 60 tries")
            << "silence" << false << "" << -2 << orvoErrorCodeToString(-2);
        QTest::newRow("error reply") << "error" << false << "" << -1 << serverError;
        QTest::newRow("refused") << "refused" << false << "" << 5 << "quota";
        QTest::newRow("no token") << "notoken" << false << "" << -1 << serverError;
        QTest::newRow("no result") << "noresult" << false << "" << -1 << serverError;
    }
    void tokenOutcomes() {
        QFETCH(QString, how);
        QFETCH(bool, ok);
        QFETCH(QString, token);
        QFETCH(int, code);
        QFETCH(QString, info);
        Harness h;
        LogCapture log;
        TokenCall call;
        QVERIFY(h.m().requestUploadToken(QStringLiteral("u2"), QStringLiteral("{}"), 1,
                                         call.callback()));
        const SentStanza sent = h.last();
        wire::GetUploadToketResponse r;
        if (how == QLatin1String("silence")) {
            // One tick short of the end there have been 60 writes and no callback. That fits a
            // first write at once and another after every ten ticks, the last at 590, so tick 600
            // closes the final wait.
            h.fx.tick(599);
            QCOMPARE(call.calls, 0);
            QCOMPARE(h.fx.iqs().size(), 60);
            h.fx.tick(1);
        } else if (how == QLatin1String("error")) {
            QVERIFY(h.fx.answerError(sent));
        } else {
            // Merely calling mutable_result() makes the field present, so the "noresult" case must
            // not touch it.
            if (how != QLatin1String("noresult")) r.mutable_result()->set_return_code(0);
            if (how == QLatin1String("token")) r.set_uploadtoken(token.toStdString());
            // Replaces the code 0 set above with 5. The callback is then expected to get the
            // server's own code and description, not the general -1.
            if (how == QLatin1String("refused")) {
                r.mutable_result()->set_return_code(5);
                r.mutable_result()->set_description("quota");
            }
            QVERIFY(h.fx.answerResult(sent, r));
        }
        // Longer than the 600 ticks an unanswered request lasts. A timer left running after an
        // answer would call back a second time within this span and raise the count to 2.
        h.fx.tick(700);
        QCOMPARE(call.calls, 1);
        QCOMPARE(call.ok, ok);
        QCOMPARE(call.token, token);
        QCOMPARE(call.code, code);
        QCOMPARE(call.info, info == QLatin1String("{id}") ? sent.id : info);
        // The capture starts before the request is made, so it covers sending as well as
        // answering. Matching on the start of the token also catches a shortened copy in the log.
        QVERIFY(!log.contains(QStringLiteral("secret-token")));
    }

    // The chunk store's plan: the request by peer kind (protoc), and the answer's reading.
    void planRequest_data() {
        QTest::addColumn<QString>("peer");
        // An empty value means that protoc must print no type line at all. Users, groups and the
        // assistant go without a type here, although the upload token request names the type for
        // the same peers.
        QTest::addColumn<QString>("typeLine");
        QTest::newRow("user") << "u2"
                              << "";
        QTest::newRow("group") << "u1_1"
                               << "";
        QTest::newRow("assistant") << "customerservice"
                                   << "";
        QTest::newRow("bot") << "bot_x"
                             << "type: BotChat\n";
        QTest::newRow("channel") << "news"
                                 << "type: ChannelChat\n";
    }
    void planRequest() {
        QFETCH(QString, peer);
        QFETCH(QString, typeLine);
        Harness h;
        const QString id = h.m().requestSeaweedUploadToken(peer, 4096);
        QVERIFY(!id.isEmpty());
        const SentStanza sent = h.last();
        QCOMPARE(sent.xmlns, iqNamespace("seaweedfschunksuploadtoken"));
        // The session id is always account plus peer name, so the group "u1_1" gives "u1_u1_1".
        // The type, where there is one, comes after the size.
        QCOMPARE(decoded("GetSeaweedfsUploadTokenRequest", sent),
                 QStringLiteral("sessionId: \"u1_%1\"\nsize: 4096\n%2").arg(peer, typeLine));
    }

    void planAnswers_data() {
        QTest::addColumn<QString>("fid");
        QTest::addColumn<QString>("publicUrl");
        QTest::addColumn<qint64>("chunkSize"); // -1: absent
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qulonglong>("size");
        QTest::addColumn<QStringList>("ids");
        // The list "a", "", "b" must come out as "a", "b", and a missing chunk size is reported as
        // 0 instead of failing the plan.
        QTest::newRow("empty chunk entries skipped, no size")
            << "f1"
            << "http://store" << qint64(-1) << QStringList{"a", "", "b"} << true << 0ull
            << QStringList{"a", "b"};
        QTest::newRow("with size") << "f1"
                                   << "http://store" << qint64(512) << QStringList{"a"} << true
                                   << 512ull << QStringList{"a"};
        // The return code is 0 in this row too. A plan without an address or a file id is still
        // reported as a failure with code -1, and only through the failure signal.
        QTest::newRow("empty public address")
            << "f1"
            << "" << qint64(512) << QStringList{"a"} << false << 0ull << QStringList();
        QTest::newRow("empty file id")
            << ""
            << "http://store" << qint64(512) << QStringList{"a"} << false << 0ull << QStringList();
    }
    void planAnswers() {
        QFETCH(QString, fid);
        QFETCH(QString, publicUrl);
        QFETCH(qint64, chunkSize);
        QFETCH(QStringList, chunks);
        QFETCH(bool, ok);
        QFETCH(qulonglong, size);
        QFETCH(QStringList, ids);
        Harness h;
        // Watching both signals shows that an answer raises exactly one of them, never both and
        // never none.
        QSignalSpy succ(h.fx.manager.get(), &XmppManager::getSeaweedChunksUploadTokenSucc);
        QSignalSpy failed(h.fx.manager.get(), &XmppManager::getSeaweedChunksUploadTokenFailed);
        const QString id = h.m().requestSeaweedUploadToken(QStringLiteral("u2"), 10);
        wire::GetSeaweedfsUploadTokenResponse r;
        r.mutable_result()->set_return_code(0);
        r.set_fid(fid.toStdString());
        r.set_publicurl(publicUrl.toStdString());
        if (chunkSize >= 0) r.set_chunksize(quint64(chunkSize));
        for (const QString &c : chunks) r.add_chunkfidlist(c.toStdString());
        QVERIFY(h.fx.answerResult(h.last(), r));
        QCOMPARE(succ.size(), ok ? 1 : 0);
        QCOMPARE(failed.size(), ok ? 0 : 1);
        if (ok) {
            // The signal gives the public address before the file id, the reverse of the order in
            // which the response is filled above. Both are strings, so a swap would compile.
            QCOMPARE(succ[0], (QVariantList{id, publicUrl, fid, size, ids}));
        } else {
            QCOMPARE(failed[0], (QVariantList{id, -1, orvoErrorCodeToString(-1)}));
        }
    }

    void planFailures() {
        Harness h;
        QSignalSpy failed(h.fx.manager.get(), &XmppManager::getSeaweedChunksUploadTokenFailed);
        const QString refused = h.m().requestSeaweedUploadToken(QStringLiteral("u2"), 10);
        wire::GetSeaweedfsUploadTokenResponse r;
        r.mutable_result()->set_return_code(9);
        r.mutable_result()->set_description("no space");
        // Answered before the second request is made, because last() would then return the other
        // stanza.
        QVERIFY(h.fx.answerResult(h.last(), r));
        const QString silent = h.m().requestSeaweedUploadToken(QStringLiteral("u2"), 10);
        h.fx.tick(30);
        QCOMPARE(failed.size(), 2);
        QCOMPARE(failed[0], (QVariantList{refused, 9, QStringLiteral("no space")}));
        // Each failure signal starts with its request id, which keeps the refusal and the later
        // time-out apart although both requests name the same peer and size.
        QCOMPARE(failed[1], (QVariantList{silent, -2, orvoErrorCodeToString(-2)}));
    }
};

// Runs the tests under a QCoreApplication, without a GUI. The moc file has to be included because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCloudCapacity)
#include "tst_cloudcapacity.moc"
