// The session manager's channel and bot requests: what each sends (read back by protoc,
// all three query types), nothing while offline, the failures (-1 whatever the error
// says, -2 after the third wait, the server's code and text), and what answers do to the
// peer registry — held peers updated with their own state kept, new ones added, the
// bot's version rule, subscriptions — announced before the result. Article texts are
// compared with Python's json.dumps (sorted, compact, not ASCII-escaped).

#include "OpsTestSupport.h"

#include "core/types.h"
#include "protocol/BotChannelIqs.h"
#include "protocol/XmppIqManager.h"
#include "protocol/wire/botChannel.pb.h"
#include "session/login/XmppManager.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "session/registry/PeerEvents.h"
#include "session/registry/Peers.h"
#include "support/PythonScript.h"
#include "support/SchemaDecode.h"

#include <QtTest/QtTest>

#include <functional>
#include <memory>

using namespace Xmpp;
using TestSupport::SentStanza;

namespace {

using Call = std::function<QString(XmppManager &)>;

// The registry's announcements and the result signals, in the order they came.
class Journal : public PeerEvents {
public:
    // One line for each recorded announcement or signal. The tests compare this list as a whole,
    // so a missing, extra or reordered event fails them. A test that makes several requests clears
    // it between steps.
    QStringList log;
    // The recorded announcements are written as "<kind> <what happened> <name>", for example
    // "channel added c2". The list announcements carry no name, so they show that a subscription
    // list changed but not which peer caused it.
    void peersSubscribedChannelsUpdated() override { log << "channels list"; }
    void peersChannelsAdded(const QString &n) override { log << "channel added " + n; }
    void peersChannelsUpdated(const QString &n) override { log << "channel updated " + n; }
    void peersSubscribedBotsUpdated() override { log << "bots list"; }
    void peersBotsAdded(const QString &n) override { log << "bot added " + n; }
    void peersBotsUpdated(const QString &n) override { log << "bot updated " + n; }
    // The remaining overrides are empty because the base class asks for them. Such events leave no
    // line in the log and do not affect the comparisons.
    void peersLoaded() override {}
    void peersUserAdded(User *) override {}
    void peersUserUpdated(User *) override {}
    void peersPeerRemoved(Peer *) override {}
    void peersContactsUpdated() override {}
    void peersGroupAdded(Group *) override {}
    void peersGroupsUpdated() override {}
    void peersGroupUpdated(Group *) override {}
    void peersGroupMembersRemoved(Peer *, const QStringList &) override {}
    void peersChannelsRemoved(const QString &) override {}
    void peersBotsRemoved(const QString &) override {}

    // Every result signal of this area, as "<signal> <arguments>".
    void listen(XmppManager *m) {
        // The lambda holds this journal's address and is copied into each connection below. The
        // connections have no context object and last as long as the manager, so the journal must
        // not be moved and must still exist whenever the manager emits.
        const auto line = [this](const QString &text) { log << text; };
        // Builds the slot for a search signal. The first arg() call fills %1 to %4 together, then
        // the code takes %5 and the info %6, so the order of the calls matters. A successful
        // search for "n" gives "searchChannel <id>|n|c1,c2,c2|0|", where the last field is empty
        // because there is no info. `what` is kept as a pointer, so it has to be a string literal.
        auto found = [line](const char *what) {
            return [line, what](QString id, QString key, QStringList ids, int code, QString info) {
                line(QStringLiteral("%1 %2|%3|%4|%5|%6")
                         .arg(QLatin1String(what), id, key, ids.join(','))
                         .arg(code)
                         .arg(info));
            };
        };
        // The subscription signals report the peer's name and no request id, so their lines read
        // "subscribeBot p1|0|". Two requests for the same peer cannot be told apart by their
        // lines.
        auto named = [line](const char *what) {
            return [line, what](QString name, int code, QString info) {
                line(QStringLiteral("%1 %2|%3|%4")
                         .arg(QLatin1String(what), name)
                         .arg(code)
                         .arg(info));
            };
        };
        QObject::connect(m, &XmppManager::searchChannelResult, found("searchChannel"));
        QObject::connect(m, &XmppManager::searchBotResult, found("searchBot"));
        QObject::connect(m, &XmppManager::subscribeChannelResult, named("subscribeChannel"));
        QObject::connect(m, &XmppManager::unsubscribeChannelResult, named("unsubscribeChannel"));
        QObject::connect(m, &XmppManager::subscribeBotResult, named("subscribeBot"));
        QObject::connect(m, &XmppManager::unsubscribeBotResult, named("unsubscribeBot"));
        // The articles are joined with line breaks so that articles() can split them again. This
        // works because a line break inside an article is escaped in its JSON text.
        QObject::connect(m, &XmppManager::queryChannelArticleHistoryResult,
                         [line](QString id, QString channel, QStringList articles, quint64 total,
                                int code, QString info) {
                             line(QStringLiteral("history %1|%2|%3|%4|%5|%6")
                                      .arg(id, channel, articles.join('\n'))
                                      .arg(total)
                                      .arg(code)
                                      .arg(info));
                         });
        // The top articles arrive as one JSON text, not as a list. The line therefore has one
        // field fewer than the history line: the total is field 2 here and field 3 there.
        QObject::connect(m, &XmppManager::queryChannelTopArticleResult,
                         [line](QString id, QString json, quint64 total, int code, QString info) {
                             line(QStringLiteral("top %1|%2|%3|%4|%5")
                                      .arg(id, json)
                                      .arg(total)
                                      .arg(code)
                                      .arg(info));
                         });
    }
};

// A connected session with the account's databases open and the journal installed.
class Session {
public:
    // Must succeed before the first request. State 2 is what lets the manager send, and the
    // journal has to be installed before an answer arrives or the announcements would be lost.
    // False means that the account's databases did not open, and then nothing has been installed.
    bool start() {
        if (!fixture.databasesOpen) return false;
        fixture.clientState = 2;
        setPeerEvents(&journal);
        journal.listen(manager());
        return true;
    }
    // The registry holds a plain pointer to the journal. The destructor body runs before the
    // members are destroyed, so the pointer is cleared while the journal still exists.
    ~Session() { setPeerEvents(nullptr); }
    XmppManager *manager() { return fixture.manager.get(); }
    TestSupport::SessionFixture &f() { return fixture; }
    // The request of `id`, answered with `response` as its Base64 result.
    bool answer(const QString &id, const google::protobuf::MessageLite &response) {
        // A request that is sent again keeps its id, so the list can hold several stanzas, and the
        // first one is answered. If nothing was sent under `id`, the result is false and first()
        // is not called on an empty list.
        const QList<SentStanza> sent = OpsTest::sentWithId(f(), id);
        return !sent.isEmpty() && f().answerResult(sent.first(), response);
    }

    // Declared before the journal, so it is built first and destroyed last.
    TestSupport::SessionFixture fixture{true,
                                        TestSupport::SessionFixture::Storage::AccountDatabases};
    Journal journal;
};

// Works for any response message that has a `result` field. Touching the field through
// mutable_result() makes the record present, and that matters: an answer without one is reported
// as -1, as failures() shows. Code 0 with an empty description ends a journal line in "|0|".
template <typename Response>
Response accepted() {
    Response r;
    r.mutable_result()->set_return_code(0);
    r.mutable_result()->set_description("");
    return r;
}

// `c` belongs to the response that add_channels() was called on. The name is what later shows up
// as the channel's nickname. The version is the same for each channel here, since the channel
// tests do not vary it.
void channelInfo(wire::ChannelInfo *c, const char *id, const char *name) {
    c->set_versioncode(1);
    c->set_inner_id(id);
    c->set_name(name);
}

// Unlike channelInfo(), this takes the version from the caller, because botVersionRule() depends
// on how it compares with the version already held.
void botInfo(wire::BotInfo *b, const char *id, const char *name, quint64 version) {
    b->set_versioncode(version);
    b->set_inner_id(id);
    b->set_name(name);
}

// Without `full`, the update time, channel name and forwarding flag stay unset, which tests how
// absent fields are written to JSON. `forwarding` is then ignored. With `full`, a false flag is
// still set explicitly, which is not the same message as one that lacks the field.
void fillArticle(wire::Article *a, const char *id, const QString &title, bool full,
                 bool forwarding = true) {
    a->set_article_id(id);
    a->set_channel_inner_id("c1");
    a->set_title(title.toStdString());
    // Packs the characters that need care in JSON into one text: a line break, a tab, quotes, one
    // backslash and a slash.
    a->set_digest("line1\nline2\ttab \"q\" \\ / end");
    a->set_title_img_key("k/1");
    if (full) {
        a->set_update_time(1700000000123ull);
        // The emoji lies outside the Basic Multilingual Plane: two UTF-16 units in the QString and
        // four bytes in the UTF-8 that goes on the wire. A conversion that handled the units
        // separately would break it.
        a->set_channel_name(QString::fromUtf8("频道 😀").toStdString());
        a->set_allow_forwarding(forwarding);
    }
}

} // namespace

// Lets QTest store a Call in a data column and QFETCH read it back. The macro specializes a Qt
// template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Call)

class TestChannelBotOps : public QObject {
    Q_OBJECT

    InitOpenSSL m_openssl;

private slots:

    // Nothing is sent while offline and no signal follows; the two bot searches spell
    // "Bot", the two channel searches share one line.
    void offline_data() {
        // Each row must supply values of exactly the column types, in this order. That is why the
        // lambdas are wrapped in Call(...): a bare lambda would be passed as its own closure type.
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("line");
        QTest::newRow("channel search")
            << Call([](XmppManager &m) { return m.searchChannelByKey("news", false); })
            << "search channel failed! xmpp disconnect";
        QTest::newRow("channel card")
            << Call([](XmppManager &m) { return m.searchChannelFromCard("c1"); })
            << "search channel failed! xmpp disconnect";
        QTest::newRow("subscribe channel")
            << Call([](XmppManager &m) { return m.subscribeChannel("c1"); })
            << "subscribe channel failed! xmpp disconnect";
        QTest::newRow("unsubscribe channel")
            << Call([](XmppManager &m) { return m.unsubscribeChannel("c1"); })
            << "unsubscribe channel failed! xmpp disconnect";
        QTest::newRow("article history")
            << Call([](XmppManager &m) { return m.queryChannelArticleHistory("c1", 1, 24); })
            << "query channel article history failed! xmpp disconnect";
        QTest::newRow("top articles")
            << Call([](XmppManager &m) { return m.queryChannelTopArticle(1, 60); })
            << "query channel top article failed! xmpp disconnect";
        QTest::newRow("bot search")
            << Call([](XmppManager &m) { return m.searchBotByKey("help", false); })
            << "search Bot failed! xmpp disconnect";
        QTest::newRow("bot card") << Call([](XmppManager &m) { return m.searchBotFromCard("b1"); })
                                  << "search Bot from card failed! xmpp disconnect";
        QTest::newRow("subscribe bot") << Call([](XmppManager &m) { return m.subscribeBot("b1"); })
                                       << "subscribe bot failed! xmpp disconnect";
        QTest::newRow("unsubscribe bot")
            << Call([](XmppManager &m) { return m.unsubscribeBot("b1"); })
            << "unsubscribe bot failed! xmpp disconnect";
    }
    void offline() {
        QFETCH(Call, call);
        QFETCH(QString, line);
        // The client state is left as the fixture sets it, while the tests that expect a stanza
        // set it to 2.
        TestSupport::SessionFixture f;
        Journal journal;
        journal.listen(f.manager.get());
        // Has to exist before the call, since the warning is written while the request is being
        // refused.
        TestSupport::LogCapture log;
        // An empty id is how the caller learns that no request was made.
        QVERIFY(call(*f.manager).isEmpty());
        QVERIFY(f.sent.isEmpty());
        QVERIFY2(OpsTest::logged(log, 'W', line), qPrintable(log.text()));
        // The slowest requests time out after 90 ticks, so 100 are enough for a wrongly registered
        // request to show itself with a late result signal.
        f.tick(100);
        QVERIFY(journal.log.isEmpty());
    }

    // What each request carries, as protoc reads it.
    void payloads_data() {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("element");
        // The message name without its package; payloads() puts "wire." in front. The next column
        // is the text that protoc prints for the decoded request, one field per line.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("decoded");
        // The second argument of a key search picks the query type: false asks for names or ids
        // containing the text, true for an exact match. The card search uses the same element and
        // message but asks by inner id.
        QTest::newRow("channel search, containing")
            << Call([](XmppManager &m) { return m.searchChannelByKey("news", false); }) << "get"
            << "querychannel"
            << "ChannelQueryRequest"
            << "query_type: SubChannelNameOrId\nfilter: \"news\"";
        QTest::newRow("channel search, exact")
            << Call([](XmppManager &m) { return m.searchChannelByKey("news", true); }) << "get"
            << "querychannel"
            << "ChannelQueryRequest"
            << "query_type: ExactChannelNameOrId\nfilter: \"news\"";
        QTest::newRow("channel card")
            << Call([](XmppManager &m) { return m.searchChannelFromCard("c1"); }) << "get"
            << "querychannel"
            << "ChannelQueryRequest"
            << "query_type: ChannelInnerIdType\nfilter: \"c1\"";
        // Requests that change a subscription are sent as "set", while the queries are sent as
        // "get".
        QTest::newRow("subscribe channel")
            << Call([](XmppManager &m) { return m.subscribeChannel("c1"); }) << "set"
            << "subscribechannel"
            << "SubscribeChannelRequest"
            << "inner_id: \"c1\"";
        QTest::newRow("unsubscribe channel")
            << Call([](XmppManager &m) { return m.unsubscribeChannel("c1"); }) << "set"
            << "unsubscribechannel"
            << "UnSubscribeChannelRequest"
            << "inner_id: \"c1\"";
        // Index and length differ here, so a swap of the two in the request would be noticed.
        QTest::newRow("article history")
            << Call([](XmppManager &m) { return m.queryChannelArticleHistory("c1", 25, 24); })
            << "get"
            << "channelarticlehistory"
            << "ChannelArticleHistoryQueryRequest"
            << "channel_inner_id: \"c1\"\nindex: 25\nlen: 24";
        QTest::newRow("top articles")
            << Call([](XmppManager &m) { return m.queryChannelTopArticle(1, 60); }) << "get"
            << "toparticle"
            << "TopArticleQueryRequest"
            << "index: 1\nlen: 60";
        // The bot searches mirror the channel ones but have a message and query type names of
        // their own, so a mix-up of the two kinds shows in the decoded text.
        QTest::newRow("bot search, containing")
            << Call([](XmppManager &m) { return m.searchBotByKey("help", false); }) << "get"
            << "querybot"
            << "BotQueryRequest"
            << "query_type: SubBotNameOrId\nfilter: \"help\"";
        QTest::newRow("bot search, exact")
            << Call([](XmppManager &m) { return m.searchBotByKey("help", true); }) << "get"
            << "querybot"
            << "BotQueryRequest"
            << "query_type: ExactBotNameOrId\nfilter: \"help\"";
        QTest::newRow("bot card") << Call([](XmppManager &m) { return m.searchBotFromCard("b1"); })
                                  << "get"
                                  << "querybot"
                                  << "BotQueryRequest"
                                  << "query_type: BotInnerIdType\nfilter: \"b1\"";
        QTest::newRow("subscribe bot")
            << Call([](XmppManager &m) { return m.subscribeBot("b1"); }) << "set"
            << "subscribebot"
            << "SubscribeBotRequest"
            << "inner_id: \"b1\"";
        QTest::newRow("unsubscribe bot")
            << Call([](XmppManager &m) { return m.unsubscribeBot("b1"); }) << "set"
            << "unsubscribebot"
            << "UnSubscribeBotRequest"
            << "inner_id: \"b1\"";
    }
    void payloads() {
        QFETCH(Call, call);
        QFETCH(QString, type);
        QFETCH(QString, element);
        QFETCH(QString, message);
        QFETCH(QString, decoded);
        TestSupport::SessionFixture f;
        f.clientState = 2;
        const QString id = call(*f.manager);
        QVERIFY(!id.isEmpty());
        // One call makes exactly one stanza, and the id returned to the caller is the stanza's own
        // id, by which the answer is matched later.
        QCOMPARE(f.iqs().size(), 1);
        const SentStanza s = f.iqs().first();
        QCOMPARE(s.id, id);
        QCOMPARE(s.type, type);
        QCOMPARE(s.element, element);
        QCOMPARE(s.xmlns, TestSupport::iqNamespace(element));
        // `req` holds the serialized message as Base64 text. Base64 is plain ASCII, so toLatin1()
        // loses nothing.
        const QString read = WireTest::decodeWithSchema(QByteArray::fromBase64(s.req.toLatin1()),
                                                        QStringLiteral("wire.") + message);
        // A null text means that protoc could not be used, which is different from an empty
        // decoded message. The skip comes last so that the id, type, element and namespace are
        // checked even on such a machine.
        if (read.isNull()) QSKIP("protoc or the source tree is not available");
        QCOMPARE(read, decoded);
    }

    // Failures touch no registry and carry empty results: an error reply is -1 with the
    // server-error text whatever it says, silence -2 after the third wait (10 s requests
    // at 30 ticks, 30 s ones at 90), no result -1, a refusal its code and description.
    void failures_data() {
        QTest::addColumn<Call>("call");
        // Ticks between two sends of the request; the time-out comes after three times as many.
        QTest::addColumn<int>("wait");
        QTest::addColumn<QString>("signal"); // "{id}", "{code}" and "{info}" filled in
        // Each entry nests as name, call, wait and expected line. The element type is spelled out,
        // so the bare lambdas convert to Call here. Two bars with nothing between them stand for
        // an empty result: no ids for a search, no articles for the history and no JSON text for
        // the top articles. The subscription lines have no "{id}" because their signals carry
        // none.
        const QList<QPair<const char *, QPair<Call, QPair<int, const char *>>>> ops = {
            {"channel search",
             {[](XmppManager &m) { return m.searchChannelByKey("news", false); },
              {10, "searchChannel {id}|news||{code}|{info}"}}},
            {"channel card",
             {[](XmppManager &m) { return m.searchChannelFromCard("c1"); },
              {10, "searchChannel {id}|c1||{code}|{info}"}}},
            {"subscribe channel",
             {[](XmppManager &m) { return m.subscribeChannel("c1"); },
              {10, "subscribeChannel c1|{code}|{info}"}}},
            {"unsubscribe channel",
             {[](XmppManager &m) { return m.unsubscribeChannel("c1"); },
              {10, "unsubscribeChannel c1|{code}|{info}"}}},
            {"article history",
             {[](XmppManager &m) { return m.queryChannelArticleHistory("c1", 1, 24); },
              {30, "history {id}|c1||0|{code}|{info}"}}},
            {"top articles",
             {[](XmppManager &m) { return m.queryChannelTopArticle(1, 60); },
              {30, "top {id}||0|{code}|{info}"}}},
            {"bot search",
             {[](XmppManager &m) { return m.searchBotByKey("help", true); },
              {30, "searchBot {id}|help||{code}|{info}"}}},
            {"bot card",
             {[](XmppManager &m) { return m.searchBotFromCard("b1"); },
              {30, "searchBot {id}|b1||{code}|{info}"}}},
            {"subscribe bot",
             {[](XmppManager &m) { return m.subscribeBot("b1"); },
              {30, "subscribeBot b1|{code}|{info}"}}},
            {"unsubscribe bot",
             {[](XmppManager &m) { return m.unsubscribeBot("b1"); },
              {30, "unsubscribeBot b1|{code}|{info}"}}},
        };
        for (const auto &op : ops)
            QTest::newRow(op.first) << op.second.first << op.second.second.first
                                    << QString::fromLatin1(op.second.second.second);
    }
    // Runs four failures one after the other in the same session. Each makes a new request with
    // its own id, and the log is cleared in between so that each comparison sees one outcome.
    void failures() {
        QFETCH(Call, call);
        QFETCH(int, wait);
        QFETCH(QString, signal);
        Session s;
        QVERIFY(s.start());
        // replace() changes the string in place, so it works on a copy of the template, which is
        // needed four times. With code 7, "subscribeBot b1|{code}|{info}" becomes "subscribeBot
        // b1|7|" followed by the description. For templates without "{id}" the first replacement
        // does nothing.
        const auto expected = [&](const QString &id, int code, const QString &info) {
            return QStringList{QString(signal)
                                   .replace(QStringLiteral("{id}"), id)
                                   .replace(QStringLiteral("{code}"), QString::number(code))
                                   .replace(QStringLiteral("{info}"), info)};
        };

        // An error reply with a text of its own.
        QString id = call(*s.manager());
        QVERIFY(!id.isEmpty());
        // value(0) yields an empty stanza when nothing was sent, where first() would assert. The
        // reply's own text, "channel gone", must not appear in the result.
        QVERIFY(s.f().answerError(OpsTest::sentWithId(s.f(), id).value(0),
                                  "<error type='cancel'><text xmlns='urn:ietf:params:xml:ns:"
                                  "xmpp-stanzas'>channel gone</text></error>"));
        QCOMPARE(s.journal.log, expected(id, -1, orvoErrorCodeToString(-1)));

        // Silence: three sends `wait` apart, then the time-out.
        s.journal.log.clear();
        id = call(*s.manager());
        // Stops one tick before the time-out: with a wait of 10 that is tick 29, when the three
        // sends are out and no result has come. The single tick after it reaches 30 and brings the
        // -2. With a wait of 30 the two points are 89 and 90.
        s.f().tick(3 * wait - 1);
        QVERIFY(s.journal.log.isEmpty());
        QCOMPARE(OpsTest::sentWithId(s.f(), id).size(), 3);
        s.f().tick();
        QCOMPARE(s.journal.log, expected(id, -2, orvoErrorCodeToString(-2)));

        // An answer without a result record.
        s.journal.log.clear();
        id = call(*s.manager());
        // The reply is a result stanza with an empty text, so it counts as an answer, but there is
        // no return code to read from it.
        QVERIFY(s.f().answerText(OpsTest::sentWithId(s.f(), id).value(0), QString()));
        QCOMPARE(s.journal.log, expected(id, -1, orvoErrorCodeToString(-1)));

        // A refusal.
        s.journal.log.clear();
        id = call(*s.manager());
        // One message type serves all rows, because protobuf encodes field numbers and not message
        // names: the bytes of `result` read the same in each response type.
        wire::SubscribeChannelResponse refused; // every response here starts with `result`
        refused.mutable_result()->set_return_code(7);
        refused.mutable_result()->set_description(QString::fromUtf8("没有 channel").toStdString());
        QVERIFY(s.answer(id, refused));
        QCOMPARE(s.journal.log, expected(id, 7, QString::fromUtf8("没有 channel")));
        // Checked once at the end for all four failures, since they share the session. For the
        // subscribe rows this shows that a refused or unanswered request does not add the peer.
        QVERIFY(peerData()->subsribedChannels().isEmpty());
        QVERIFY(peerData()->subsribedBots().isEmpty());
    }

    // A held channel takes the record's properties and keeps its own chat state; a new
    // id listed twice is added, then updated, and listed twice; a record without id is
    // left out; the registry's announcements come before the result; an empty answer
    // lists nothing.
    void searchChannels() {
        Session s;
        QVERIFY(s.start());
        {
            // This object is gone at the end of the block, yet its last message and push state are
            // expected from the registry's channel further down. What the setters store therefore
            // has to outlive the object.
            Channel held(QStringLiteral("c1"));
            held.setNickname(QStringLiteral("Old"));
            held.setLastMessage(QStringLiteral("m9"));
            held.setPushState(false);
        }
        // Makes c1 a subscribed channel without a "channels list" line, as the expected log below
        // shows.
        QVERIFY(peerData()->addSubscribedChannel(QStringLiteral("c1"), false));
        const QString id = s.manager()->searchChannelByKey(QStringLiteral("n"), false);
        // The four records cover a channel already held, one without an id, a new one and a repeat
        // of the new one.
        auto response = accepted<wire::ChannelQueryResponse>();
        channelInfo(response.add_channels(), "c1", "News");
        channelInfo(response.add_channels(), "", "Nameless"); // no peer anyone can open
        channelInfo(response.add_channels(), "c2", "Two");
        channelInfo(response.add_channels(), "c2", "Two again");
        QVERIFY(s.answer(id, response));
        // Follows the order of the records: c1 is known and updated, the nameless one leaves no
        // trace, c2 is added and its repeat updates it. The result comes last and keeps the
        // repeat, giving "c1,c2,c2".
        QCOMPARE(s.journal.log,
                 (QStringList{"channel updated c1", "channel added c2", "channel updated c2",
                              "searchChannel " + id + "|n|c1,c2,c2|0|"}));
        Channel *c1 = peerData()->channel(QStringLiteral("c1"));
        QVERIFY(c1);
        QCOMPARE(c1->nickname(), QStringLiteral("News"));
        QCOMPARE(c1->lastMessage(), QStringLiteral("m9"));
        QCOMPARE(c1->pushState(), false);
        // The second record for c2 wins, as records are applied in the order of the answer.
        QCOMPARE(peerData()->channel(QStringLiteral("c2"))->nickname(),
                 QStringLiteral("Two again"));
        // Finding a channel does not subscribe to it: c2 is now in the registry but not in this
        // list.
        QCOMPARE(peerData()->subsribedChannels(), QStringList{"c1"});
        QVERIFY(!peerData()->channel(QString()));

        s.journal.log.clear();
        // A card search reports the id it asked for in the key field. An answer without records is
        // a success with code 0, not a failure.
        const QString empty = s.manager()->searchChannelFromCard(QStringLiteral("c9"));
        QVERIFY(s.answer(empty, accepted<wire::ChannelQueryResponse>()));
        QCOMPARE(s.journal.log, QStringList{"searchChannel " + empty + "|c9||0|"});
    }

    // A held bot takes a record only at its own version or a newer one, and is announced
    // either way; its chat state stays.
    void botVersionRule_data() {
        // The held bot has version 5, so the rows lie just below, at and just above it.
        QTest::addColumn<quint64>("recordVersion");
        QTest::addColumn<QString>("nickname");
        QTest::newRow("older record kept out") << quint64(4) << "Old";
        QTest::newRow("same version taken") << quint64(5) << "Helper";
        QTest::newRow("newer taken") << quint64(6) << "Helper";
    }
    void botVersionRule() {
        QFETCH(quint64, recordVersion);
        QFETCH(QString, nickname);
        Session s;
        QVERIFY(s.start());
        {
            // The bot is stored but not subscribed. That is enough for the registry to know it:
            // the answer is announced as "bot updated b1" and not as added.
            Bot held(QStringLiteral("b1"));
            held.setNickname(QStringLiteral("Old"));
            held.setVersioncode(5);
            held.setLastMessage(QStringLiteral("m3"));
        }
        const QString id = s.manager()->searchBotByKey(QStringLiteral("h"), false);
        auto response = accepted<wire::BotQueryResponse>();
        botInfo(response.add_bots(), "b1", "Helper", recordVersion);
        botInfo(response.add_bots(), "b2", "New", 1);
        QVERIFY(s.answer(id, response));
        // The same log is expected for the three rows. A listener cannot conclude from "bot
        // updated" that anything about the bot has changed.
        QCOMPARE(s.journal.log, (QStringList{"bot updated b1", "bot added b2",
                                             "searchBot " + id + "|h|b1,b2|0|"}));
        Bot *b1 = peerData()->bot(QStringLiteral("b1"));
        QCOMPARE(b1->nickname(), nickname);
        // A record that is kept out leaves the version alone too: record 4 gives max(5, 4) = 5,
        // while record 6 raises it to 6.
        QCOMPARE(b1->versioncode(), qMax<quint64>(5, recordVersion));
        QCOMPARE(b1->lastMessage(), QStringLiteral("m3"));
        // With no version held before, b2 is taken at version 1.
        QCOMPARE(peerData()->bot(QStringLiteral("b2"))->nickname(), QStringLiteral("New"));
        QVERIFY(peerData()->subsribedBots().isEmpty()); // found, not subscribed
    }

    // Subscribing twice changes the list once and answers twice; unsubscribing one not
    // listed still unpins its chat and answers 0.
    void subscriptions_data() {
        QTest::addColumn<bool>("bots");
        QTest::newRow("channels") << false;
        QTest::newRow("bots") << true;
    }
    // Runs the same steps for both kinds. The lambdas below choose the bot or the channel method,
    // and `kind` and `list` choose the matching journal texts.
    void subscriptions() {
        QFETCH(bool, bots);
        Session s;
        QVERIFY(s.start());
        const QString kind = bots ? QStringLiteral("Bot") : QStringLiteral("Channel");
        const QString list = bots ? QStringLiteral("bots list") : QStringLiteral("channels list");
        auto subscribe = [&](const QString &name) {
            return bots ? s.manager()->subscribeBot(name) : s.manager()->subscribeChannel(name);
        };
        auto unsubscribe = [&](const QString &name) {
            return bots ? s.manager()->unsubscribeBot(name) : s.manager()->unsubscribeChannel(name);
        };
        auto listed = [&] {
            return bots ? peerData()->subsribedBots() : peerData()->subsribedChannels();
        };
        // The bot response also answers the channel request, since nothing but its `result` record
        // is filled in. The same holds for the unsubscribe answers below.
        for (int i = 0; i < 2; ++i)
            QVERIFY(
                s.answer(subscribe(QStringLiteral("p1")), accepted<wire::SubscribeBotResponse>()));
        // The list is announced before the first result only. The second subscription finds p1
        // already listed, so it yields a result and no announcement.
        QCOMPARE(s.journal.log,
                 (QStringList{list, "subscribe" + kind + " p1|0|", "subscribe" + kind + " p1|0|"}));
        QCOMPARE(listed(), QStringList{"p1"});

        s.journal.log.clear();
        // p2 is pinned but was not subscribed, which separates the unpinning from the change of
        // the list.
        peerData()->addDialogToTop(QStringLiteral("p2"), true);
        QCOMPARE(peerData()->getDialogTopOrder(QStringLiteral("p2")), 10);
        QVERIFY(
            s.answer(unsubscribe(QStringLiteral("p2")), accepted<wire::UnSubscribeBotResponse>()));
        QCOMPARE(s.journal.log, QStringList{"unsubscribe" + kind + " p2|0|"});
        // 0 is the order of a dialog that is not pinned. The log above has no list line, because
        // p2 was not in the list to begin with.
        QCOMPARE(peerData()->getDialogTopOrder(QStringLiteral("p2")), 0);

        s.journal.log.clear();
        // p1 is listed, so this time the list is announced, again ahead of the result.
        QVERIFY(
            s.answer(unsubscribe(QStringLiteral("p1")), accepted<wire::UnSubscribeBotResponse>()));
        QCOMPARE(s.journal.log, (QStringList{list, "unsubscribe" + kind + " p1|0|"}));
        QVERIFY(listed().isEmpty());
    }

    // Article pages as the views read them: one array of one article per history entry,
    // one array of all for the top articles, "[]" for none, the total 0 when absent. The
    // texts equal Python's json.dumps of the same articles.
    void articles() {
        Session s;
        QVERIFY(s.start());
        const QString title = QString::fromUtf8("Héllo \"q\" 好 😀");
        auto history = accepted<wire::ChannelArticleHistoryQueryResponse>();
        history.set_totalcount(40);
        // a1 has all fields, a2 lacks the optional ones, and a3 has them with forwarding
        // explicitly false.
        fillArticle(history.add_articles(), "a1", title, true);
        fillArticle(history.add_articles(), "a2", QStringLiteral("T2"), false);
        fillArticle(history.add_articles(), "a3", QStringLiteral("T3"), true, false);
        QString id = s.manager()->queryChannelArticleHistory(QStringLiteral("c1"), 1, 24);
        QVERIFY(s.answer(id, history));
        QCOMPARE(s.journal.log.size(), 1);
        // Splitting at '|' works because none of the article texts contains that character. The
        // parts are signal and id, channel, articles, total, code and info.
        const QStringList historyParts = s.journal.log.first().split('|');
        QCOMPARE(historyParts.at(0), "history " + id);
        QCOMPARE(historyParts.at(1), QStringLiteral("c1"));
        const QStringList entries = historyParts.at(2).split('\n');

        s.journal.log.clear();
        auto top = accepted<wire::TopArticleQueryResponse>();
        // Copies the same articles, so one run of the reference script covers both answers.
        for (const wire::Article &a : history.articles()) *top.add_articles() = a;
        id = s.manager()->queryChannelTopArticle(1, 60);
        QVERIFY(s.answer(id, top));
        const QStringList topParts = s.journal.log.first().split('|');
        QCOMPARE(topParts.at(0), "top " + id);
        QCOMPARE(topParts.at(2), QStringLiteral("0")); // no totalCount

        const TestSupport::PythonResult reference =
            TestSupport::runPythonFile(qEnvironmentVariable("TESSALY_SOURCE_DIR") +
                                       QStringLiteral("/tests/session/ops/article_json.py"));
        // Without Python there is nothing to compare with, so this fails the test, whereas
        // payloads() skips when protoc is not available.
        QVERIFY2(reference.ok, qPrintable(reference.error));
        const QStringList expected = QString::fromUtf8(reference.output).split('\n');
        // Three lines for the history entries and a fourth for the single array of the top
        // articles. A line break left at the end of the output would add an empty fifth piece and
        // fail here.
        QCOMPARE(expected.size(), 4);
        // The digest holds a line break; JSON escapes it, so each text is one line.
        QCOMPARE(entries, expected.mid(0, 3));
        QCOMPARE(topParts.at(1), expected.at(3));
        // The total is the count the server states, 40, and not the three articles on this page.
        QCOMPARE(historyParts.at(3), QStringLiteral("40"));

        s.journal.log.clear();
        // A successful but empty page gives "[]", which still parses as an array. A failed request
        // gives an empty text in the same field, as the "top articles" row of failures_data()
        // expects.
        id = s.manager()->queryChannelTopArticle(61, 60);
        QVERIFY(s.answer(id, accepted<wire::TopArticleQueryResponse>()));
        QCOMPARE(s.journal.log, QStringList{"top " + id + "|[]|0|0|"});
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestChannelBotOps)
#include "tst_channelbotops.moc"
