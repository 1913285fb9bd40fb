// The workspace applications request and group poll creation: their payloads as the
// server reads them (decoded by the protobuf compiler against the schema), what goes out
// only while connected, and every answer as the workspace and poll windows see it.

#include "protocol/XmppIqManager.h"
#include "protocol/wire/botChannel.pb.h"
#include "protocol/wire/pollReview.pb.h"
#include "session/login/XmppManager.h"
#include "support/SchemaDecode.h"
#include "support/SessionFixture.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace Xmpp;
using TestSupport::SentStanza;
using TestSupport::SessionFixture;

using Attachments = QList<QPair<QString, QString>>;

namespace {

// Takes the base64 payload of a sent request back to bytes and prints it as the named message.
// Callers treat a null string as "no protoc here", not as a wrong payload.
QString decoded(const SentStanza &s, const char *type) {
    return WireTest::decodeWithSchema(QByteArray::fromBase64(s.req.toLatin1()),
                                      QLatin1String(type));
}

} // namespace

// Each test starts from a new SessionFixture, so sent requests and the simulated time begin afresh
// for every row.
class TestWorkspacePoll : public QObject {
    Q_OBJECT

private slots:
    // ---- workspace ----

    // Only while connected, and only with an own name.
    void workspaceNeedsConnection_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("self");
        QTest::newRow("connecting") << 1 << "u100";
        QTest::newRow("disconnected") << 0 << "u100";
        // State 2 is connected, so in this row only the empty own name can cause the refusal.
        QTest::newRow("no own name") << 2 << "";
    }
    void workspaceNeedsConnection() {
        QFETCH(int, state);
        QFETCH(QString, self);
        SessionFixture f;
        f.clientState = state;
        setSelf(self);
        // An empty id is how the caller learns that no request was made; the empty list shows that
        // nothing went out either.
        QVERIFY(f.manager->requestWorkspace().isEmpty());
        QVERIFY(f.sent.isEmpty());
    }

    // One send of 60 s; the answer is passed on as it came, also an empty one or one the
    // server refused inside; an error or no answer is a failure, and a reply after the
    // time-out reaches nobody.
    void workspaceAnswers_data() {
        // The answer column picks the branch that replies in workspaceAnswers(), and received says
        // which of the two signals must follow. "code" expects true because a return code inside
        // the reply is left to the receiver to read.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("received");
        QTest::newRow("applications") << "apps" << true;
        QTest::newRow("refused inside the reply") << "code" << true;
        QTest::newRow("result without text") << "empty" << true;
        QTest::newRow("error reply") << "error" << false;
        QTest::newRow("time-out, then a late reply") << "timeout" << false;
    }
    void workspaceAnswers() {
        QFETCH(QString, answer);
        QFETCH(bool, received);
        SessionFixture f;
        f.clientState = 2;
        QSignalSpy got(f.manager.get(), &XmppManager::requestWorkspaceReceived);
        QSignalSpy lost(f.manager.get(), &XmppManager::requestWorkspaceFailed);
        const QString id = f.manager->requestWorkspace();
        QVERIFY(!id.isEmpty());
        QCOMPARE(f.sent.size(), 1);
        const SentStanza request = f.sent.first();
        QCOMPARE(request.id, id);
        QCOMPARE(request.type, QStringLiteral("get"));
        QCOMPARE(request.element, QStringLiteral("externalapplications"));
        // The byte 0x08 is the key of field 1 with a varint value (1 << 3 | 0), and 0x04 is the
        // value 4. Comparing raw bytes checks the payload even where protoc is not installed.
        QCOMPARE(request.xmlns, TestSupport::iqNamespace("externalapplications"));
        // One field: the platform, 4 on every system.
        QCOMPARE(QByteArray::fromBase64(request.req.toLatin1()), QByteArray("\x08\x04", 2));
        const QString payload = decoded(request, "wire.ExternalApplicationsRequest");
        // Without protoc only this comparison is left out; the rest of the test still runs.
        if (!payload.isNull()) QCOMPARE(payload, QStringLiteral("app_plt: OSX"));

        wire::ExternalApplicationsResponse response;
        // Only the return code differs between "apps" and "code". Both must arrive unchanged, so
        // the manager may not filter on it.
        response.mutable_result()->set_return_code(answer == QLatin1String("code") ? 8 : 0);
        response.mutable_result()->set_description("ok");
        wire::ExternalAppTypeWithApps *type = response.add_externalapptypewithapps();
        type->set_id(3);
        type->set_name("Office");
        type->set_priority(1);
        const QString text = QString::fromLatin1(protobuf::base64ByteArrayFrom(&response));
        QString expected = text;
        if (answer == QLatin1String("error")) {
            QVERIFY(f.answerError(request));
        } else if (answer == QLatin1String("timeout")) {
            // Nothing is reported up to tick 59. Tick 60 reports the failure, and the list still
            // holds one request because this one is not repeated.
            f.tick(59);
            QCOMPARE(lost.count(), 0);
            f.tick();
            QCOMPARE(f.sent.size(), 1);
            QCOMPARE(lost.count(), 1);
            // The result of this late reply is not checked here; the counts after the branches
            // show that it raised no signal, with got still 0 and lost still 1.
            f.answerText(request, text);
        } else if (answer == QLatin1String("empty")) {
            // A result without text is still an answer: it arrives through the received signal
            // with an empty byte array.
            QVERIFY(f.answer(id, QStringLiteral("result")));
            expected.clear();
        } else {
            QVERIFY(f.answerText(request, text));
        }
        // Exactly one of the two signals must fire, and once; a request that raised both or
        // neither would fail here.
        QCOMPARE(got.count(), received ? 1 : 0);
        QCOMPARE(lost.count(), received ? 0 : 1);
        if (received) {
            QCOMPARE(got.first().at(0).toString(), id);
            // The receiver gets the base64 text as it was sent, so decoding the protobuf message
            // is its own task.
            QCOMPARE(got.first().at(1).toByteArray(), expected.toLatin1());
        } else {
            QCOMPARE(lost.first().first().toString(), id);
        }
    }

    // ---- polls ----

    // Options in order; attachments without an address left out, unnamed ones
    // "votefile"; the visibility always written; 10 s and 3 tries.
    void pollRequest_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<Attachments>("attachments");
        QTest::addColumn<uint>("visibility");
        // The expected text is protobuf text format in field order, without a newline at the end.
        QTest::addColumn<QString>("expected");
        // notes.txt has an empty address, so the two attachments given become one attachment_list
        // entry. Visibility 0 is written as ONESELF although it is zero.
        QTest::newRow("three options, one attachment without address")
            << QStringList{"Mon", "Tue", "Wed"}
            << Attachments{{"agenda.pdf", "https://files.test/1"}, {"notes.txt", ""}} << 0u
            << "mucroomname: \"u1_2\"\nsubject: \"Which day?\"\noption_list: \"Mon\"\n"
               "option_list: \"Tue\"\noption_list: \"Wed\"\nmax_user_option_count: 2\n"
               "attachment_list {\n  attachment_url: \"https://files.test/1\"\n"
               "  attachment_name: \"agenda.pdf\"\n}\nvisible_personnel: ONESELF";
        // The empty name is replaced by "votefile" while the address is kept, and visibility 2
        // becomes ALL.
        QTest::newRow("unnamed attachment, results for all")
            << QStringList{"Yes"} << Attachments{{"", "https://files.test/2"}} << 2u
            << "mucroomname: \"u1_2\"\nsubject: \"Which day?\"\noption_list: \"Yes\"\n"
               "max_user_option_count: 2\nattachment_list {\n"
               "  attachment_url: \"https://files.test/2\"\n  attachment_name: \"votefile\"\n}\n"
               "visible_personnel: ALL";
    }
    void pollRequest() {
        QFETCH(QStringList, options);
        QFETCH(Attachments, attachments);
        QFETCH(uint, visibility);
        QFETCH(QString, expected);
        SessionFixture f;
        f.clientState = 2;
        // The 2 after the options is the number of options one user may choose; it comes back as
        // max_user_option_count in the expected text.
        const QString id =
            f.manager->createGroupVote(QStringLiteral("u1_2"), QStringLiteral("Which day?"),
                                       options, 2, attachments, visibility);
        QVERIFY(!id.isEmpty());
        QCOMPARE(f.sent.size(), 1);
        const SentStanza request = f.sent.first();
        QCOMPARE(request.id, id);
        QCOMPARE(request.type, QStringLiteral("set"));
        QCOMPARE(request.element, QStringLiteral("mucvote"));
        QCOMPARE(request.xmlns, TestSupport::iqNamespace("mucvote#create"));
        const QString got = decoded(request, "wire.MucVoteCreateRequest");
        // The skip ends the row here, so the retry checks below run only where protoc is
        // installed.
        if (got.isNull()) QSKIP("protoc is not installed");
        QCOMPARE(got, expected);
        // The repeats are due after 10 and 20 ticks, which gives 3 sends by tick 29. Tick 30 ends
        // the last wait and removes the task.
        f.tick(29);
        QCOMPARE(f.sent.size(), 3);
        QVERIFY(f.manager->iqManager()->hasTask(id));
        f.tick();
        QVERIFY(!f.manager->iqManager()->hasTask(id));
    }

    // Refused before anything is built: no connection, or a visibility the schema does
    // not know.
    void pollRefused() {
        SessionFixture f;
        // Only the visibility varies between the calls, so each refusal has a single cause.
        const auto create = [&f](unsigned int visibility) {
            return f.manager->createGroupVote(QStringLiteral("u1_2"), QStringLiteral("Lunch?"),
                                              {QStringLiteral("Yes")}, 1, {}, visibility);
        };
        // Visibility 2 is valid, so this refusal comes from the fixture's initial unconnected
        // state. The next call is connected, so there the 3 is the cause.
        QVERIFY(create(2).isEmpty());
        f.clientState = 2;
        QVERIFY(create(3).isEmpty());
        QVERIFY(f.sent.isEmpty());
    }

    // Every answer is reported once with the group and the request id; every failure
    // carries the poll id with all bits set.
    void pollAnswers_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qulonglong>("voteId");
        QTest::addColumn<QString>("info");
        // All bits set gives 18446744073709551615. Zero could not mark a failure, because a poll
        // created without an id reports 0 together with success.
        const qulonglong none = ~0ULL;
        QTest::newRow("created") << "created" << true << 77ULL << QString();
        QTest::newRow("created without id") << "noid" << true << 0ULL << QString();
        // The text element of an error reply is shown to the user when there is one; the next row
        // has none and gets the general sentence instead.
        QTest::newRow("error reply with text")
            << "errortext" << false << none << QStringLiteral("Not a member");
        QTest::newRow("error reply without text")
            << "error" << false << none << QStringLiteral("Server error, please try later.");
        // The codes keep two failures apart: -2 when no reply came, -1 when a reply came without a
        // payload. Taking the texts from orvoErrorCodeToString() keeps their wording out of this
        // test.
        QTest::newRow("time-out") << "timeout" << false << none << orvoErrorCodeToString(-2);
        QTest::newRow("no result") << "empty" << false << none << orvoErrorCodeToString(-1);
        QTest::newRow("return code") << "code" << false << none << QStringLiteral("Poll limit");
    }
    void pollAnswers() {
        QFETCH(QString, answer);
        QFETCH(bool, ok);
        QFETCH(qulonglong, voteId);
        QFETCH(QString, info);
        SessionFixture f;
        f.clientState = 2;
        QSignalSpy result(f.manager.get(), &XmppManager::createVoteResult);
        const QString id =
            f.manager->createGroupVote(QStringLiteral("u1_2"), QStringLiteral("Lunch?"),
                                       {QStringLiteral("Yes"), QStringLiteral("No")}, 1, {}, 1);
        QVERIFY(!id.isEmpty());
        const SentStanza request = f.sent.first();
        wire::MucVoteCreateResponse response;
        response.mutable_result()->set_return_code(answer == QLatin1String("code") ? 9 : 0);
        // The description is set in every response, but the created rows expect an empty text: it
        // is passed on only when the return code is not zero.
        response.mutable_result()->set_description("Poll limit");
        // For "noid" the field stays unset and reads as its default 0, which is the id that row
        // expects.
        if (answer == QLatin1String("created")) response.set_muc_vote_id(77);
        if (answer == QLatin1String("errortext")) {
            QVERIFY(f.answerError(
                request, QStringLiteral("<error type='cancel'><not-allowed "
                                        "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/><text "
                                        "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>Not a "
                                        "member</text></error>")));
        } else if (answer == QLatin1String("error")) {
            QVERIFY(f.answerError(request));
        } else if (answer == QLatin1String("timeout")) {
            // The repeats before tick 30 must not report anything; one signal comes when the last
            // try has run out.
            f.tick(29);
            QCOMPARE(result.count(), 0);
            f.tick();
        } else if (answer == QLatin1String("empty")) {
            // Unlike the workspace request, an empty result is a failure here and is reported with
            // the text for -1.
            QVERIFY(f.answerText(request, QString()));
        } else {
            QVERIFY(f.answerResult(request, response));
        }
        QCOMPARE(result.count(), 1);
        // The arguments are success, group, request id, poll id and text. The group and request id
        // are filled on failures too, so a window can match the result to its own request.
        const QVariantList signal = result.first();
        QCOMPARE(signal.at(0).toBool(), ok);
        QCOMPARE(signal.at(1).toString(), QStringLiteral("u1_2"));
        QCOMPARE(signal.at(2).toString(), id);
        QCOMPARE(signal.at(3).toULongLong(), voteId);
        QCOMPARE(signal.at(4).toString(), info);
    }
};

QTEST_GUILESS_MAIN(TestWorkspacePoll)
#include "tst_workspacepoll.moc"
