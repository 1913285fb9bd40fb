// Poll, review, channel and bot requests over a real stream to the scripted XMPP server,
// whose rows answer them with records built from the schema, error replies or silence.
// Every payload the server received is read back by protoc; each request yields its one
// signal with what the row made of it.

#include "SignedInSession.h"

#include "protocol/XmppIqManager.h"
#include "protocol/wire/botChannel.pb.h"
#include "protocol/wire/pollReview.pb.h"
#include "session/login/XmppManager.h"
#include "support/SchemaDecode.h"

#include <QDomDocument>
#include <QtTest/QtTest>

using namespace Xmpp;

namespace {

using OpsTest::resultRow;
using OpsTest::withResult;

// The {id} is where the request's own id goes, so one row can serve any request. The vote
// submission and the bot subscription share it: the vote passes the text "poll closed" on to its
// signal, while the bot line expects the string for code -1 instead.
const QByteArray kErrorRow =
    "<iq type='error' id='{id}'><error type='cancel'><text "
    "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>poll closed</text></error></iq>";

// The schema message of each request payload, by namespace path.
const QMap<QString, QString> kRequestTypes = {
    {"mucvote#query", "MucVoteInfoQueryRequest"},
    {"mucvote#list", "MucVoteInfoListRequest"},
    {"mucvote#vote", "MucVoteRequest"},
    {"mucvote#close", "MucVoteCloseRequest"},
    {"mucvote#delete", "MucVoteDeleteRequest"},
    {"mucreview#create", "MucReviewCreateRequest"},
    {"mucreview#list", "MucReviewInfoListRequest"},
    {"mucreview#query", "MucReviewInfoQueryRequest"},
    {"mucreview#review", "MucReviewRequest"},
    {"mucreview#close", "MucReviewCloseRequest"},
    {"mucreview#delete", "MucReviewDeleteRequest"},
    {"querychannel", "ChannelQueryRequest"},
    {"subscribechannel", "SubscribeChannelRequest"},
    {"unsubscribechannel", "UnSubscribeChannelRequest"},
    {"channelarticlehistory", "ChannelArticleHistoryQueryRequest"},
    {"toparticle", "TopArticleQueryRequest"},
    {"querybot", "BotQueryRequest"},
    {"subscribebot", "SubscribeBotRequest"},
    {"unsubscribebot", "UnSubscribeBotRequest"},
};

} // namespace

// One slot drives the whole exchange: rows are set up on the server, a signal handler per request
// kind turns each answer into one line of text, and the lines are compared as a list. The payloads
// are checked last, from what the server recorded, so the same run covers both directions.
class TestScriptedOps : public QObject {
    Q_OBJECT

    OpsTest::ScriptedStream m_stream;

private slots:
    void overTheStream() {
        // The session owns the manager and the server used below through a plain pointer and a
        // reference, so it has to live to the end of the slot. Without a session the slot stops
        // here, before either is dereferenced.
        const std::unique_ptr<OpsTest::SignedInSession> session = m_stream.signIn();
        if (!session) return;
        XmppManager *m = session->fixture.manager.get();
        TestServers::FakeXmppServer &server = session->xmpp;

        // The rows: answers built with the schema, error replies, and silence (no row).
        wire::MucVoteInfoQueryResponse vote = withResult<wire::MucVoteInfoQueryResponse>(0);
        // Of these fields only the subject reaches the result line: the handler reads "Lunch" out
        // of the record it is handed.
        wire::MucVoteInfo *info = vote.mutable_muc_vote_info();
        info->set_mucroomname("g1");
        info->set_muc_vote_id(7);
        info->set_originator("u5");
        info->set_subject("Lunch");
        info->set_max_user_option_count(1);
        info->set_status(wire::TaskStatus(0));
        // The keys run from "iq/" to the closing quote of the namespace. That keeps similar names
        // apart: the text iq/subscribechannel" does not occur in iq/unsubscribechannel".
        server.addRow("iq/mucvote#query\"", resultRow("mucvote", vote, "mucvote#query"));
        server.addRow(
            "iq/mucvote#list\"",
            resultRow("mucvote", withResult<wire::MucVoteInfoListResponse>(0), "mucvote#list"));
        server.addRow("iq/mucvote#vote\"", kErrorRow);
        // A well-formed result whose return code is not 0 must count as a failure too: code 7
        // gives "closed 0 7 closed already", where the 7 in the line is the vote's id and the
        // description comes from the row.
        server.addRow("iq/mucvote#close\"",
                      resultRow("mucvote",
                                withResult<wire::MucVoteCloseResponse>(7, "closed already"),
                                "mucvote#close"));
        // The review's id is chosen by the server, so 42 can reach the signal only through this
        // answer.
        auto created = withResult<wire::MucReviewCreateResponse>(0);
        created.set_muc_review_id(42);
        server.addRow("iq/mucreview#create\"", resultRow("mucreview", created, "mucreview#create"));
        // Code 9 without a description gives "scored 0 8 [] 9": 8 is the review id of the request,
        // 9 the row's code, and the brackets make the empty text visible.
        server.addRow(
            "iq/mucreview#review\"",
            resultRow("mucreview", withResult<wire::MucReviewResponse>(9), "mucreview#review"));
        auto channels = withResult<wire::ChannelQueryResponse>(0);
        // This one record answers both channel searches, by key and from a card, so both lines
        // name c1 and differ only in the key that was asked for.
        wire::ChannelInfo *channel = channels.add_channels();
        channel->set_versioncode(1);
        channel->set_inner_id("c1");
        channel->set_name("News");
        server.addRow("iq/querychannel\"", resultRow("querychannel", channels));
        server.addRow(
            "iq/unsubscribechannel\"",
            resultRow("unsubscribechannel", withResult<wire::UnSubscribeChannelResponse>(0)));
        server.addRow("iq/subscribechannel\"",
                      resultRow("subscribechannel", withResult<wire::SubscribeChannelResponse>(0)));
        // The channel name and the update time are left unset; the JSON expected below still lists
        // them, as "" and 0.
        auto top = withResult<wire::TopArticleQueryResponse>(0);
        top.set_totalcount(1);
        wire::Article *article = top.add_articles();
        article->set_article_id("a1");
        article->set_channel_inner_id("c1");
        article->set_title("T");
        article->set_digest("D");
        article->set_title_img_key("k");
        server.addRow("iq/toparticle\"", resultRow("toparticle", top));
        auto bots = withResult<wire::BotQueryResponse>(0);
        // Three bot searches get this same answer, so their result lines cannot show which kind of
        // query was sent; only the payload check at the end can.
        wire::BotInfo *bot = bots.add_bots();
        bot->set_versioncode(2);
        bot->set_inner_id("b1");
        bot->set_name("Helper");
        server.addRow("iq/querybot\"", resultRow("querybot", bots));
        server.addRow("iq/subscribebot\"", kErrorRow);
        // The rows are complete before the first request leaves. There is none for mucvote#delete,
        // which is what keeps that request unanswered.
        server.setAutoAnswer(true);

        // All handlers append to this one list, so it records the order of the signals as well as
        // their content.
        QStringList results;
        const auto note = [&results](const QString &line) { results << line; };
        // The vote arrives as an untyped pointer and is read as a MucVoteInfo while the signal is
        // being delivered; a null one prints "null" instead of being dereferenced. The last field
        // is empty on success, which is why the expected line ends in a space.
        connect(m, &XmppManager::queryGroupVoteResult, this,
                [note](bool f, QString g, void *v, QString i) {
                    note(QStringLiteral("vote %1 %2 %3 %4")
                             .arg(f)
                             .arg(g)
                             .arg(v ? QString::fromStdString(
                                          static_cast<wire::MucVoteInfo *>(v)->subject())
                                    : QStringLiteral("null"))
                             .arg(i));
                });
        connect(m, &XmppManager::queryGroupVoteListResult, this,
                [note](bool f, QString, QList<wire::MucVoteInfo *> *l, QString) {
                    // A missing list prints -1 and an empty one 0, so "votes 1 0" means that a
                    // list did arrive with nothing in it.
                    note(QStringLiteral("votes %1 %2").arg(f).arg(l ? l->size() : -1));
                });
        connect(m, &XmppManager::submitGroupVoteResult, this,
                [note](bool f, QString, qulonglong id, QString i, int code) {
                    note(QStringLiteral("voted %1 %2 %3 %4").arg(f).arg(id).arg(i).arg(code));
                });
        connect(m, &XmppManager::closeGroupVoteResult, this,
                [note](bool f, QString, qulonglong id, QString i) {
                    note(QStringLiteral("closed %1 %2 %3").arg(f).arg(id).arg(i));
                });
        connect(m, &XmppManager::deleteGroupVoteResult, this,
                [note](bool f, QString, qulonglong id, QString) {
                    note(QStringLiteral("deleted %1 %2").arg(f).arg(id));
                });
        // The handler captures this by reference because the id is known only once
        // createGroupReview has returned. The signal comes later, from the event loop, and the
        // second 1 in "created 1 1 42" says that its id equals the returned one.
        QString createId;
        connect(m, &XmppManager::createReviewResult, this,
                [note, &createId](bool f, QString, QString cid, qulonglong id, QString) {
                    note(QStringLiteral("created %1 %2 %3").arg(f).arg(cid == createId).arg(id));
                });
        connect(m, &XmppManager::submitGroupReviewResult, this,
                [note](bool f, QString, qulonglong id, QString i, int code) {
                    note(QStringLiteral("scored %1 %2 [%3] %4").arg(f).arg(id).arg(i).arg(code));
                });
        connect(m, &XmppManager::searchChannelResult, this,
                [note](QString, QString key, QStringList ids, int code, QString) {
                    // Both strings go in with a single arg call, so a percent sign in the key
                    // could not be taken for a later placeholder.
                    note(QStringLiteral("channels %1 %2 %3").arg(key, ids.join(',')).arg(code));
                });
        connect(m, &XmppManager::subscribeChannelResult, this,
                [note](QString name, int code, QString) {
                    note(QStringLiteral("subscribed %1 %2").arg(name).arg(code));
                });
        connect(m, &XmppManager::unsubscribeChannelResult, this,
                [note](QString name, int code, QString) {
                    note(QStringLiteral("unsubscribed %1 %2").arg(name).arg(code));
                });
        connect(m, &XmppManager::queryChannelTopArticleResult, this,
                [note](QString, QString json, quint64 total, int code, QString) {
                    note(QStringLiteral("top %1 %2 %3").arg(json).arg(total).arg(code));
                });
        connect(m, &XmppManager::searchBotResult, this,
                [note](QString, QString key, QStringList ids, int code, QString) {
                    note(QStringLiteral("bots %1 %2 %3").arg(key, ids.join(',')).arg(code));
                });
        connect(m, &XmppManager::subscribeBotResult, this,
                [note](QString name, int code, QString i) {
                    note(QStringLiteral("bot subscribed %1 %2 %3").arg(name).arg(code).arg(i));
                });

        // The calls are made in the order of the two expected lists below, and both are compared
        // by position. A new request needs its entry at the same place in each. An empty return
        // value would mean that the request was not sent.
        QVERIFY(!m->queryGroupVote("g1", 7).isEmpty());
        QVERIFY(!m->queryAllGroupVote("g1").isEmpty());
        // The options are given as 1, 0 and must arrive in that order; the payload lists
        // option_index 1 before 0.
        QVERIFY(!m->groupVoteSubmit("g1", 7, {1, 0}, "ok").isEmpty());
        QVERIFY(!m->closeGroupVote("g1", 7).isEmpty());
        // The attachment has no name, and the payload is expected to carry "reviewfile" in its
        // place. The item "A" is given without an id and goes out as item_id 0.
        createId = m->createGroupReview("g1", "Q", {{"", "http://f/1"}}, 2, {{"A", "10"}});
        QVERIFY(!createId.isEmpty());
        QVERIFY(!m->groupReviewSubmit("g1", 8, "", {{0, "9"}}).isEmpty());
        QVERIFY(!m->searchChannelByKey("news", false).isEmpty());
        QVERIFY(!m->searchChannelFromCard("c1").isEmpty());
        QVERIFY(!m->subscribeChannel("c1").isEmpty());
        QVERIFY(!m->unsubscribeChannel("c1").isEmpty());
        QVERIFY(!m->queryChannelTopArticle(1, 60).isEmpty());
        // The flag selects the match: false goes out as SubBotNameOrId, true as ExactBotNameOrId,
        // and the card search as BotInnerIdType.
        QVERIFY(!m->searchBotByKey("help", false).isEmpty());
        QVERIFY(!m->searchBotByKey("help", true).isEmpty());
        QVERIFY(!m->searchBotFromCard("b1").isEmpty());
        QVERIFY(!m->subscribeBot("b1").isEmpty());

        // Names and ids that the rows do not contain, such as vote 7 in the error reply, come from
        // the request, so these lines also show that each answer was matched to its own request.
        const QStringList answered = {
            "vote 1 g1 Lunch ",
            "votes 1 0",
            "voted 0 7 poll closed -1",
            "closed 0 7 closed already",
            "created 1 1 42",
            "scored 0 8 [] 9",
            "channels news c1 0",
            "channels c1 c1 0",
            "subscribed c1 0",
            "unsubscribed c1 0",
            "top "
            "[{\"article_id\":\"a1\",\"channel_inner_id\":\"c1\",\"channel_name\":\"\","
            "\"digest\":\"D\",\"title\":\"T\",\"title_img_key\":\"k\",\"update_time\":0}] 1 0",
            "bots help b1 0",
            "bots help b1 0",
            "bots b1 b1 0",
            "bot subscribed b1 -1 " + orvoErrorCodeToString(-1),
        };
        // Waiting on the count lets the event loop run until every answer is in; the contents are
        // compared afterwards, so a wrong line shows up as a difference and not as a 15 s wait.
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), answered.size(), 15000);
        QCOMPARE(results, answered);
        // The silent delete, sent once the others are answered so that no second passes
        // on the engine's own clock while the test waits: three sends, then the time-out.
        QVERIFY(!m->deleteGroupVote("g1", 7).isEmpty());
        // After 29 ticks there must still be no result, and the next one brings it. This pins the
        // limit at 30 from both sides.
        session->fixture.tick(29);
        QCOMPARE(results.size(), answered.size());
        session->fixture.tick();
        QCOMPARE(results.last(), QStringLiteral("deleted 0 7"));
        // The time-out is reported within the tick, but the stanzas still have to cross the
        // socket, so the server's count has to be waited for.
        QTRY_COMPARE_WITH_TIMEOUT(server.countSeen("iq/mucvote#delete\""), 3, 15000);

        // protoc reads every payload the server received, each once per id.
        const std::optional<QStringList> read = OpsTest::readRequests(server, kRequestTypes);
        // The result lines have been checked by now; without protoc only the reading of the
        // payloads is left out.
        if (!read) QSKIP("protoc or the source tree is not available");
        // The delete went out three times under one id and is therefore listed once. That makes 16
        // entries: the 15 answered requests and the delete.
        const QStringList expected = {
            "mucvote#query: mucroomname: \"g1\" muc_vote_id: 7",
            "mucvote#list: mucroomname: \"g1\"",
            "mucvote#vote: mucroomname: \"g1\" muc_vote_id: 7 my_voted_result {voter: \"u100\" "
            "option_index: 1 option_index: 0 feedback: \"ok\" }",
            "mucvote#close: mucroomname: \"g1\" muc_vote_id: 7",
            "mucreview#create: mucroomname: \"g1\" subject: \"Q\" attachment_list "
            "{attachment_url: \"http://f/1\" attachment_name: \"reviewfile\" } "
            "visible_personnel: ALL muc_review_item_list {item_id: 0 name: \"A\" "
            "max_score: \"10\" }",
            "mucreview#review: mucroomname: \"g1\" muc_review_id: 8 my_reviewed_result "
            "{reviewer: \"u100\" feedback: \"\" muc_review_item_list {item_id: 0 "
            "current_score: \"9\" } }",
            "querychannel: query_type: SubChannelNameOrId filter: \"news\"",
            "querychannel: query_type: ChannelInnerIdType filter: \"c1\"",
            "subscribechannel: inner_id: \"c1\"",
            "unsubscribechannel: inner_id: \"c1\"",
            "toparticle: index: 1 len: 60",
            "querybot: query_type: SubBotNameOrId filter: \"help\"",
            "querybot: query_type: ExactBotNameOrId filter: \"help\"",
            "querybot: query_type: BotInnerIdType filter: \"b1\"",
            "subscribebot: inner_id: \"b1\"",
            "mucvote#delete: mucroomname: \"g1\" muc_vote_id: 7",
        };
        QCOMPARE(*read, expected);
    }
};

// A core application is enough here: the sockets and timers need an event loop but no display.
QTEST_GUILESS_MAIN(TestScriptedOps)
#include "tst_scriptedops.moc"
