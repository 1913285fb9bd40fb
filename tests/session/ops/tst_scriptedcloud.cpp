// The personal store's categories and a chat's file pages over a real stream to the
// scripted XMPP server: its rows answer with records built from the schema, an error
// reply with the server's JSON reason, or silence; protoc reads back every payload the
// server received. The stanza reader of the pages is faked.

#include "FakeStanzaReader.h"
#include "SignedInSession.h"

#include "protocol/wire/files.pb.h"
#include "protocol/wire/search.pb.h"
#include "session/login/XmppManager.h"
#include "session/message/Message.h"
#include "support/ChatMessageFields.h"
#include "support/SchemaDecode.h"

#include <QDomDocument>
#include <QtTest/QtTest>

using namespace Xmpp;

namespace {

using OpsTest::resultRow;
using OpsTest::withResult;

// Maps a request's element to the schema message that protoc decodes its payload as. The category
// list query is not in the map, and the expected payloads below have no entry for it either.
const QMap<QString, QString> kRequestTypes = {
    {"tavokdirectorycreate", "TavokDirectoryCreateRequest"},
    {"tavokmessageset", "TavokMessageSetRequest"},
    {"tavokmessagedirectoryquery", "TavokMessageDirectoryQueryRequest"},
    {"capacitymanagement", "CapacityManagementGetRequest"},
    {"messagemanagement", "MessageManagementGetRequest"},
};

} // namespace

class TestScriptedCloud : public QObject {
    Q_OBJECT

    OpsTest::ScriptedStream m_stream;

private slots:
    // Installs the server's answers first, then the signal handlers, then sends. Each handler adds
    // one line of text to results, so both the content and the order of the signals can be
    // compared as a list.
    void overTheStream() {
        const std::unique_ptr<OpsTest::SignedInSession> session = m_stream.signIn();
        // Without a session there is nothing to test. The session must stay alive to the end,
        // since m and server point into it.
        if (!session) return;
        XmppManager *m = session->fixture.manager.get();
        TestServers::FakeXmppServer &server = session->xmpp;

        // The row's text ends with the quote that closes the namespace, so a longer name with the
        // same beginning would not match. The reason is JSON inside XML, hence the escaped quotes.
        // Its description, Name in use, is what must arrive as the info text.
        server.addRow("iq/tavokdirectorycreate\"",
                      "<iq type='error' id='{id}'><error type='cancel'><text "
                      "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>{&quot;return_code&quot;:3,"
                      "&quot;description&quot;:&quot;Name in use&quot;}</text></error></iq>");
        auto categories = withResult<wire::TavokDirectoryQueryResponse>(0);
        wire::TavokDirectory *category = categories.add_tavokdirectory();
        category->set_directoryid(5);
        category->set_name("Trips");
        category->set_count(2);
        server.addRow("iq/tavokdirectoryquery\"", resultRow("tavokdirectoryquery", categories));
        server.addRow(
            "iq/tavokmessageset\"",
            resultRow("tavokmessageset", withResult<wire::TavokDirectoryModifyResponse>(0)));
        auto files = withResult<wire::CapacityManagementGetResponse>(0);
        // The total is larger than the page on purpose: the signal has to report the server's 40,
        // not the number of messages delivered.
        files.set_totalcount(40);
        files.add_msgcontent(
            TestSupport::stanza("id=g1;chattype=group;type=message.prop.type.chat;"
                                "im.msgtype=text;with=u100_1@im.test;timestamp=1700000000000",
                                "hello",
                                "type='groupchat' from='u100_1@conference.im.test/u7' "
                                "to='u100@im.test'")
                .toStdString());
        // A broken entry beside a good one. It must be dropped without losing the page, so only g1
        // is listed.
        files.add_msgcontent("<message");
        server.addRow("iq/capacitymanagement\"", resultRow("capacitymanagement", files));
        // Code 6 makes this a refused page in a well-formed reply. No line for it appears in
        // answered: five requests with a reply give four results.
        auto refused = withResult<wire::MessageManagementGetResponse>(6);
        server.addRow("iq/messagemanagement\"", resultRow("messagemanagement", refused));
        server.setAutoAnswer(true);
        OpsTest::FakeStanzaReader reader;
        reader.add("g1</value>", "g1");

        QStringList results;
        connect(m, &XmppManager::createOrvoCloudCategoryResult, this,
                [&results](bool ok, unsigned long long id, QString info) {
                    results << QStringLiteral("create %1 %2 %3").arg(ok).arg(id).arg(info);
                });
        // The list holds pointers, so the names are copied out inside the handler and no pointer
        // is kept.
        connect(m, &XmppManager::queryOrvoCloudCategoryResult, this,
                [&results](bool ok, QVector<wire::TavokDirectory *> list, QString) {
                    QStringList names;
                    for (const wire::TavokDirectory *c : list)
                        names << QString::fromStdString(c->name());
                    results << QStringLiteral("list %1 %2").arg(ok).arg(names.join(','));
                });
        connect(m, &XmppManager::setOrvoCloudCategoryMsgResult, this,
                [&results](bool ok, unsigned long long id, QVector<int> seqNos,
                           unsigned long long from, QString) {
                    // The -1 passed as the source category arrives as an unsigned 64-bit value
                    // with all bits set. The comparison with ~0ull turns that into a readable 1.
                    results << QStringLiteral("set %1 %2 %3 %4")
                                   .arg(ok)
                                   .arg(id)
                                   .arg(seqNos.size())
                                   .arg(from == ~0ull);
                });
        connect(m, &XmppManager::queryOrvoCloudCategoryMsgResult, this,
                [&results](bool ok, unsigned long long id, QVector<Message *> &messages,
                           unsigned long long total, QString info) {
                    results << QStringLiteral("page %1 %2 %3 %4 %5")
                                   .arg(ok)
                                   .arg(id)
                                   .arg(messages.size())
                                   .arg(total)
                                   .arg(info);
                });
        connect(
            m, &XmppManager::sessionFileQueryReceived, this,
            [&results](QVector<Message *> *msgs, qulonglong total, QString filter) {
                QStringList uids;
                for (Message *message : *msgs) uids << message->uniqueId();
                results
                    << QStringLiteral("files %1 %2 %3").arg(uids.join(',')).arg(total).arg(filter);
            });

        QVERIFY(!m->createOrvoCloudCategory("Trips", ~0ull).isEmpty());
        QVERIFY(!m->queryOrvoCloudCategory().isEmpty());
        // The signal gives back the list as it was passed, four numbers, while the payload carries
        // only 5 and 8. The values 0 and -3 are left out of the request, and so is the source
        // category of -1.
        QVERIFY(!m->setOrvoCloudCategoryMsg(5, {5, 0, -3, 8}, -1).isEmpty());
        // A group's files go out as capacitymanagement with the group name. The single chat in the
        // next line goes out as messagemanagement with the session id u100_u7. Only the second
        // payload contains the filter, yet the group's signal still reports pdf.
        QVERIFY(m->querySessionFile("u100_1", wire::File, 0, 24, "pdf"));
        QVERIFY(m->querySessionFile("u7", wire::File, 24, 24, "pdf"));

        const QStringList answered = {
            "create 0 0 Name in use",
            "list 1 Trips",
            "set 1 5 4 1",
            "files g1 40 pdf",
        };
        // Waits for the number of results first, so a wrong text shows up in the next comparison
        // and not as a long wait.
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), answered.size(), 15000);
        QCOMPARE(results, answered);
        // A page nobody answers, sent once the others are answered: three sends of 10 s,
        // then the time-out with the request's category.
        QVERIFY(!m->queryOrvoCloudCategoryMsg(5, 0, 24).isEmpty());
        session->fixture.tick(30);
        // A time-out keeps the category id 5 and reports no messages, a total of 0 and the text
        // for code -2.
        QCOMPARE(results.last(), QStringLiteral("page 0 5 0 0 ") + orvoErrorCodeToString(-2));
        // The ticks are simulated but the stream is real, so the three stanzas may reach the
        // server a little later.
        QTRY_COMPARE_WITH_TIMEOUT(server.countSeen("iq/tavokmessagedirectoryquery\""), 3, 15000);

        const std::optional<QStringList> read = OpsTest::readRequests(server, kRequestTypes);
        // Only the payload comparison depends on protoc. The signal checks above have already run
        // when this skips.
        if (!read) QSKIP("protoc or the source tree is not available");
        // The unanswered page query was sent three times but is expected once. The first entry
        // shows ~0ull written out as the parent category.
        const QStringList expected = {
            "tavokdirectorycreate: name: \"Trips\" parentDirectoryId: 18446744073709551615",
            "tavokmessageset: directoryId: 5 seqNos: 5 seqNos: 8",
            "capacitymanagement: name: \"u100_1\" index: 0 len: 24 type: GroupChat sortType: "
            "SortByTimeDesc",
            "messagemanagement: sessionId: \"u100_u7\" index: 24 len: 24 msgtype: File filter: "
            "\"pdf\"",
            "tavokmessagedirectoryquery: directoryId: 5 index: 0 len: 24",
        };
        QCOMPARE(*read, expected);
    }
};

QTEST_GUILESS_MAIN(TestScriptedCloud)
#include "tst_scriptedcloud.moc"
