// A group's attention and pinned messages: the four requests as the server reads them
// (protoc), the pages coming back (written by protoc) and the server's pushes as they
// arrive through the presence manager.

#include "protocol/IqNamespace.h"
#include "protocol/XmppPresenceManager.h"
#include "protocol/protobufLayer.h"
#include "protocol/wire/messageSync.pb.h"
#include "session/login/XmppManager.h"
#include "session/message/Message.h"
#include "session/registry/ConnectedSession.h"
#include "session/registry/GroupTopManager.h"
#include "session/registry/Messages.h"
#include "session/traffic/ManagerSessionTraffic.h"
#include "support/ChatMessageFields.h"
#include "support/Protoc.h"
#include "support/SessionFixture.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QtTest/QtTest>

#include <functional>

using namespace Xmpp;
using namespace TestSupport;

using AttentionOp = std::function<QString(XmppManager &)>;
// QVariant can carry a type only once it is declared as a metatype, and the "op" column of
// requests_data stores its lambdas that way. The macro specialises a Qt template, so it has to
// stand at global scope, before the unnamed namespace opens.
Q_DECLARE_METATYPE(AttentionOp)

namespace {

// A connected session with two helpers: push() feeds a service presence in, and stored() puts a
// message of the group into the registry before the test acts. Tests build their own Harness as a
// local, answer requests through `fx` and call the manager through `m()`.
struct Harness : RegistryTest::ConnectedSession {
    // A push presence from the service, as the presence manager receives it.
    bool push(const char *path, const google::protobuf::MessageLite &payload) {
        // The payload is serialised and base64-encoded into the text of the x element, whose
        // namespace is derived from `path`. The final `true` of setContent turns on namespace
        // processing; without it the parsed elements would report no namespace URI and the push
        // could not be told apart by it.
        QDomDocument doc;
        doc.setContent(QStringLiteral("<presence xmlns='jabber:client' from='%1'><x xmlns='%2'>%3"
                                      "</x></presence>")
                           .arg(QLatin1String(kSessionDomain),
                                presenceNamespace(QLatin1String(path)),
                                QString::fromLatin1(protobuf::base64ByteArrayFrom(&payload))),
                       true);
        return m().presenceManager()->handleStanza(doc.documentElement());
    }
    // The number doubles as the time, so ordering by either gives the same result. All messages
    // made here belong to group u1_1 and come from u2; tests vary just the uid, the number and the
    // attention mark.
    Message *stored(const char *uid, int seqNo, bool attention = false) {
        RegistryTest::Spec s;
        s.uid = QString::fromLatin1(uid);
        s.with = QStringLiteral("u1_1");
        s.src = QStringLiteral("u2");
        s.seqNo = seqNo;
        s.time = quint64(seqNo);
        s.attention = attention;
        return RegistryTest::store(s);
    }
};

// An attention message of the group as the server lists it.
QString groupStanza(const QString &id, int seqNo, const QString &sender = "u2") {
    // `%2` occurs twice in the property string, so one seqNo fills both timestamp and seqNo: 12
    // gives "timestamp=12;...;seqNo=12". The stanza always carries attention=1 with u2 as the
    // attention sender; `sender` changes the resource in the from address and nothing else.
    return TestSupport::stanza(
        QStringLiteral("type=message.prop.type.chat;im.msgtype=text;chattype=group;id=%1;"
                       "security=plain;timestamp=%2;with=u1_1@im.test;seqNo=%2;attention=1;"
                       "attentionsender=u2")
            .arg(id)
            .arg(seqNo),
        QStringLiteral("look"),
        QStringLiteral("type='groupchat' id='%1' from='u1_1@conference.im.test/%2' to='u1@im.test'")
            .arg(id, sender));
}

// A page answer written by protoc: each text an entry's content.
QString page(const char *type, const QStringList &contents, int code = 0) {
    // The answer is composed in protobuf text format and encoded by protoc, so the parser under
    // test meets bytes that its own code did not write. A `code` other than 0 makes a refusal that
    // still carries its entries.
    QByteArray text =
        "result { return_code: " + QByteArray::number(code) + " description: \"\" }\n";
    int seq = 0;
    for (const QString &content : contents) {
        QByteArray escaped = content.toUtf8();
        // Backslashes must be doubled before quotes are escaped. For a"b this yields a\"b; in the
        // reverse order the backslash just added would itself be doubled, and the quote would end
        // the text-format string early.
        escaped.replace('\\', "\\\\").replace('"', "\\\"");
        text += "msgs { " + keptEntryFields(content, quint64(++seq)) + " content: \"" + escaped +
                "\" status: Received security: false }\n";
    }
    return QString::fromLatin1(protocEncode(type, text).toBase64());
}

// A page answer of one entry whose fields (uid, number) the test sets apart from its stanza.
QString pageOfEntry(const char *type, const QString &content, const QString &id, quint64 seq) {
    // Unlike page(), the entry's id and seqNo come from the arguments and not from the stanza in
    // `content`, so the two can contradict each other. For example, content for n1 with number 3
    // can be filed as n1 with number 30. `seq` also serves as the entry's timestamp.
    QByteArray escaped = content.toUtf8();
    escaped.replace('\\', "\\\\").replace('"', "\\\"");
    const QByteArray text = "result { return_code: 0 description: \"\" }\nmsgs { id: \"" +
                            id.toUtf8() + "\" seqNo: " + QByteArray::number(seq) +
                            " timestamp: " + QByteArray::number(seq) + " content: \"" + escaped +
                            "\" status: Received security: false }\n";
    return QString::fromLatin1(protocEncode(type, text).toBase64());
}

} // namespace

// Qt Test runs a slot once per row of the `_data` slot that shares its name, and once if there is
// none. The OpenSSL initialiser is a member, so it is constructed before the first slot runs and
// lives until the test object goes.
class TestGroupAttention : public QObject {
    Q_OBJECT

    InitOpenSSL m_openssl;

private slots:
    // Each request as protoc reads it, and its wait: resent after `wait` seconds.
    void requests_data() {
        // "decoded" is the protobuf text format that protoc prints for the request, with fields in
        // order and one per line, so the strings must match to the last newline. In all rows the
        // group u1_1 becomes the session id u1_u1_1, with the own name in front.
        QTest::addColumn<AttentionOp>("op");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("decoded");
        QTest::addColumn<int>("wait");
        // The length is passed as 20 but goes out as -20; the pinned page does the same with 4 and
        // -4. Both page requests wait 60 seconds, while the requests that change something wait
        // 30.
        QTest::newRow("attention page") << AttentionOp([](XmppManager &m) {
            return m.fetchGroupAttentionMsgs(QStringLiteral("u1_1"), 500, 20);
        }) << "sessiongroupattentionmessage"
                                        << "get"
                                        << "GroupAttentionMessageGetRequest"
                                        << "sessionId: \"u1_u1_1\"\nmessageSeqNo: 500\nlen: -20\n"
                                        << 60;
        // The argument and the wire field have opposite senses: `false` (not marked) must be sent
        // as cancel: true, and `true` in the next row as cancel: false.
        QTest::newRow("unmark") << AttentionOp([](XmppManager &m) {
            return m.groupAttentionMsgSet(QStringLiteral("u1_1"), 42, false);
        }) << "attentionmessagemanagement"
                                << "set"
                                << "AttentionMessageManagementRequest"
                                << "sessionId: \"u1_u1_1\"\nseqNos: 42\ncancel: true\n"
                                << 30;
        QTest::newRow("mark") << AttentionOp([](XmppManager &m) {
            return m.groupAttentionMsgSet(QStringLiteral("u1_1"), 42, true);
        }) << "attentionmessagemanagement"
                              << "set"
                              << "AttentionMessageManagementRequest"
                              << "sessionId: \"u1_u1_1\"\nseqNos: 42\ncancel: false\n"
                              << 30;
        // The numbers are given in descending order, so the row also shows that they are sent as
        // passed and not sorted.
        QTest::newRow("confirm pinned") << AttentionOp([](XmppManager &m) {
            return m.confirmGroupTopMsgs(QStringLiteral("u1_1"), {9, 7});
        }) << "sessiongrouptopmessageconfirm"
                                        << "set"
                                        << "GroupTopMessageConfirmRequest"
                                        << "sessionId: \"u1_u1_1\"\nseqNos: 9\nseqNos: 7\n"
                                        << 30;
        // An empty list is no reason to refuse: the request goes out with the session id alone,
        // since an empty repeated field leaves nothing in the encoding.
        QTest::newRow("confirm nothing, still sent") << AttentionOp([](XmppManager &m) {
            return m.confirmGroupTopMsgs(QStringLiteral("u1_1"), {});
        }) << "sessiongrouptopmessageconfirm"
                                                     << "set"
                                                     << "GroupTopMessageConfirmRequest"
                                                     << "sessionId: \"u1_u1_1\"\n"
                                                     << 30;
        QTest::newRow("pinned page") << AttentionOp([](XmppManager &m) {
            return m.fetchGroupTopMsgs(QStringLiteral("u1_1"), 88, 4);
        }) << "sessiongrouptopmessagequery"
                                     << "get"
                                     << "GroupUnconfirmedTopMessageGetRequest"
                                     << "sessionId: \"u1_u1_1\"\nmessageSeqNo: 88\nlen: -4\n"
                                     << 60;
    }
    void requests() {
        QFETCH(AttentionOp, op);
        QFETCH(QString, element);
        QFETCH(int, wait);
        Harness h;
        // The id returned to the caller has to be the one on the stanza, because the later signals
        // identify their request by it.
        const QString id = op(h.m());
        QVERIFY(!id.isEmpty());
        const QList<SentStanza> sent = h.fx.iqs();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].id, id);
        QCOMPARE(sent[0].element, element);
        QCOMPARE(sent[0].xmlns, TestSupport::iqNamespace(element));
        QTEST(sent[0].type, "type");
        QFETCH(QString, message);
        // The request's base64 text is decoded by protoc against the message named in the row, so
        // an error shared by this program's own encoder and decoder would still show up.
        QTEST(protocDecode(qPrintable(message), QByteArray::fromBase64(sent[0].req.toLatin1())),
              "decoded");
        // The two ticks pin the resend to the exact second. With a wait of 60, one stanza has been
        // sent after 59 seconds and a second one follows at 60; a timer that is early or late by a
        // second fails one of the checks.
        h.fx.tick(wait - 1);
        QCOMPARE(h.fx.iqs().size(), 1);
        h.fx.tick(1);
        QCOMPARE(h.fx.iqs().size(), 2);
    }

    // Nothing is sent, and the id is empty, while disconnected, without an own name or
    // for an empty group.
    void refused_data() {
        // State 2 is the connected one: its rows are refused for another reason, the missing own
        // name or the empty group. Each row therefore has a single cause for refusal.
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("self");
        QTest::addColumn<QString>("group");
        QTest::newRow("disconnected") << 0 << "u1"
                                      << "u1_1";
        QTest::newRow("connecting") << 1 << "u1"
                                    << "u1_1";
        QTest::newRow("no own name") << 2 << ""
                                     << "u1_1";
        QTest::newRow("empty group") << 2 << "u1"
                                     << "";
    }
    void refused() {
        QFETCH(int, state);
        QFETCH(QString, self);
        QFETCH(QString, group);
        Harness h;
        h.fx.clientState = state;
        // The name is replaced after the harness is built, so that the row's value is the one in
        // force when the four calls are made.
        setSelf(self);
        QList<quint64> numbers{1};
        // QString() compares equal to any empty string, so these checks accept both a null and an
        // empty id.
        QCOMPARE(h.m().groupAttentionMsgSet(group, 1, true), QString());
        QCOMPARE(h.m().fetchGroupAttentionMsgs(group, 1, 20), QString());
        QCOMPARE(h.m().confirmGroupTopMsgs(group, numbers), QString());
        QCOMPARE(h.m().fetchGroupTopMsgs(group, 1, 4), QString());
        QVERIFY(h.fx.sent.isEmpty());
    }

    // A page of attention messages: new ones stored and linked into the group's attention
    // chain, a stored one left as it is, unreadable entries left out but counted against
    // the length asked for.
    void attentionPage_data() {
        // "entries" counts the whole page, including the two unreadable ones. With 20 entries just
        // 18 are usable, yet the page is as long as asked for, so more may follow and
        // allDownloaded is false. With 7 the page is short, which marks the end.
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("allDownloaded");
        QTest::newRow("full page of 20, two unreadable") << 20 << false;
        QTest::newRow("7 of 20, two unreadable") << 7 << true;
    }
    void attentionPage() {
        QFETCH(int, entries);
        Harness h;
        // The held message gets a text that differs from the "look" of the page's copy of a1. If
        // the page overwrote or replaced it, the content or pointer comparison below would fail.
        Message *known = h.stored("a1", 1, true);
        known->setContent(QStringLiteral("as stored"));
        QStringList contents{groupStanza("a1", 1), QStringLiteral("<message id='broken'"),
                             QStringLiteral("not xml")};
        QStringList expected{"a1"};
        // The first three contents are a1 and the two unreadable ones, so the loop starts at 3 and
        // uses the index as uid and number. For 7 entries it adds a3 to a6, making the expected
        // list a1, a3, a4, a5, a6; a2 does not exist.
        for (int i = contents.size(); i < entries; ++i) {
            const QString uid = QStringLiteral("a%1").arg(i);
            contents << groupStanza(uid, i);
            expected << uid;
        }
        const QString id = h.m().fetchGroupAttentionMsgs(QStringLiteral("u1_1"), 500, 20);
        QSignalSpy received(h.fx.manager.get(), &XmppManager::getGroupAttentionMsgsReceived);
        QVERIFY(
            h.fx.answerText(h.fx.iqs().at(0), page("GroupAttentionMessageGetResponse", contents)));
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toString(), id);
        QCOMPARE(received.at(0).at(1).toString(), QStringLiteral("u1_1"));
        // The uids must come in page order, the already stored a1 included. This has to be checked
        // before `expected` is sorted below.
        QCOMPARE(received.at(0).at(2).toStringList(), expected);
        QTEST(received.at(0).at(3).toBool(), "allDownloaded");
        QCOMPARE(messageData()->message(QStringLiteral("a1")), known);
        QCOMPARE(known->content(), QStringLiteral("as stored"));
        // Here membership of the chain is tested, not its order. Both lists are sorted as text,
        // where a10 comes before a3, so they have to go through the same sort to be comparable.
        QStringList chain = RegistryTest::attentionChain(QStringLiteral("u1_1"));
        std::sort(chain.begin(), chain.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(chain, expected);
    }

    // The attention and pinned pages are read by the uid and number the service keeps beside
    // each stanza: one that names a held message's uid or carries another number is refused,
    // so it neither marks, pins nor stores anything.
    void pageEntryDisagrees_data() {
        // In the k1 rows the numbers agree at 12 and only the uid differs from the entry's n1. In
        // the n1 rows the uid agrees and the numbers differ, 3 against 30. Each check is thus
        // exercised alone, once per kind of page.
        QTest::addColumn<bool>("pinnedPage");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<int>("seq");      // the stanza's
        QTest::addColumn<int>("entrySeq"); // the entry's, filed under the uid n1
        QTest::newRow("attention, uid of a held message") << false << "k1" << 12 << 12;
        QTest::newRow("attention, forged number") << false << "n1" << 3 << 30;
        QTest::newRow("pinned, uid of a held message") << true << "k1" << 12 << 12;
        QTest::newRow("pinned, forged number") << true << "n1" << 3 << 30;
    }
    void pageEntryDisagrees() {
        QFETCH(bool, pinnedPage);
        QFETCH(QString, uid);
        QFETCH(int, seq);
        QFETCH(int, entrySeq);
        Harness h;
        // With this object installed, the requests of GroupTopManager go out through the harness's
        // manager, which is why the pinned branch finds its query in `h.fx.iqs()`.
        ManagerSessionTraffic traffic;
        SessionTraffic *previous = setSessionTraffic(&traffic);
        h.stored("k1", 12);
        h.stored("s50", 50);
        const QString content = groupStanza(uid, seq);
        QSignalSpy received(h.fx.manager.get(), &XmppManager::getGroupAttentionMsgsReceived);
        GroupTopManager *pinned = GroupTopManager::shareInstance();
        if (pinnedPage) {
            // Preloading from the held s50 is what sends the pinned query, so s50 must be stored
            // beforehand. The answer then goes back to the pinned-message manager rather than to a
            // caller of the test's own.
            pinned->preloadTopMsg(QStringLiteral("u1_1"), QStringLiteral("s50"));
            QVERIFY(h.fx.answerText(h.fx.iqs().at(0),
                                    pageOfEntry("GroupUnconfirmedTopMessageGetResponse", content,
                                                "n1", quint64(entrySeq))));
        } else {
            (void)h.m().fetchGroupAttentionMsgs(QStringLiteral("u1_1"), 500, 20);
            QVERIFY(
                h.fx.answerText(h.fx.iqs().at(0), pageOfEntry("GroupAttentionMessageGetResponse",
                                                              content, "n1", quint64(entrySeq))));
            QCOMPARE(received.size(), 1);
            // A refused entry does not fail the page: the received signal still comes, with an
            // empty list of uids.
            QCOMPARE(received.at(0).at(2).toStringList(), QStringList());
        }
        // These checks hold for both kinds of page. Nothing is pinned or chained, no n1 comes into
        // being, number 12 still leads to k1, and k1 stays unmarked although the stanza naming it
        // carries attention=1.
        QVERIFY(pinned->getGroupTopMsgs(QStringLiteral("u1_1")).isEmpty());
        QVERIFY(RegistryTest::attentionChain(QStringLiteral("u1_1")).isEmpty());
        QVERIFY(!Message::cached(QStringLiteral("n1")));
        QCOMPARE(messageData()->messageBySeqno(QStringLiteral("u1_1"), 12),
                 messageData()->message(QStringLiteral("k1")));
        QVERIFY(!messageData()->message(QStringLiteral("k1"))->attention());
        setSessionTraffic(previous);
    }

    void attentionPageFails_data() {
        // Four different ways to fail that must look the same to the caller: one failed signal
        // with the request's id, and no received signal.
        QTest::addColumn<QString>("how");
        QTest::newRow("error reply") << "error";
        QTest::newRow("time-out") << "timeout";
        QTest::newRow("no result") << "noresult";
        QTest::newRow("refused") << "refused";
    }
    void attentionPageFails() {
        QFETCH(QString, how);
        Harness h;
        const QString id = h.m().fetchGroupAttentionMsgs(QStringLiteral("u1_1"), 500, 20);
        QSignalSpy failed(h.fx.manager.get(), &XmppManager::getGroupAttentionMsgsFailed);
        QSignalSpy received(h.fx.manager.get(), &XmppManager::getGroupAttentionMsgsReceived);
        const SentStanza sent = h.fx.iqs().at(0);
        // An attention page waits 60 seconds before it is resent, so 180 seconds span three such
        // waits, after which the request has to be given up. The refused case answers with code 5
        // and a readable entry a9, so the last check shows that entries of a refused page are not
        // stored.
        if (how == "error") QVERIFY(h.fx.answerError(sent));
        else if (how == "timeout") h.fx.tick(180);
        else if (how == "noresult") QVERIFY(h.fx.answerText(sent, QStringLiteral("AAAA")));
        else
            QVERIFY(h.fx.answerText(
                sent, page("GroupAttentionMessageGetResponse", {groupStanza("a9", 9)}, 5)));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), id);
        QCOMPARE(received.size(), 0);
        QVERIFY(!Message::cached(QStringLiteral("a9")));
    }

    // The pinned page is handed on as it came; a failure by its id.
    void pinnedPage() {
        Harness h;
        QSignalSpy received(h.fx.manager.get(), &XmppManager::getGroupTopMsgsReceived);
        QSignalSpy failed(h.fx.manager.get(), &XmppManager::getGroupTopMsgsFailed);
        const QString first = h.m().fetchGroupTopMsgs(QStringLiteral("u1_1"), 88, 4);
        // The answer is kept in a variable because the signal is expected to carry this same
        // base64 text as bytes, neither decoded nor parsed.
        const QString answer =
            page("GroupUnconfirmedTopMessageGetResponse", {groupStanza("t1", 80)});
        QVERIFY(h.fx.answerText(h.fx.iqs().at(0), answer));
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toString(), first);
        QCOMPARE(received.at(0).at(1).toByteArray(), answer.toLatin1());
        const QString second = h.m().fetchGroupTopMsgs(QStringLiteral("u1_1"), 80, 4);
        // The first request is already answered, so the second fetch is at index 1. One failed
        // signal in total also proves that the successful fetch raised none.
        QVERIFY(h.fx.answerError(h.fx.iqs().at(1)));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), second);
    }

    // The pinned-message manager asks through the manager and takes the answer: the
    // unseen message of the page joins the group's pinned list.
    void pinnedRoundTrip() {
        Harness h;
        ManagerSessionTraffic traffic;
        SessionTraffic *previous = setSessionTraffic(&traffic);
        // The request is built from this message: its number 50 has to reappear as messageSeqNo in
        // the query. The uid alone is passed to preloadTopMsg, so the number has to come from the
        // registry.
        h.stored("s50", 50);
        GroupTopManager *pinned = GroupTopManager::shareInstance();
        QSignalSpy requested(pinned, &GroupTopManager::groupTopRequested);
        pinned->preloadTopMsg(QStringLiteral("u1_1"), QStringLiteral("s50"));
        QCOMPARE(h.fx.iqs().size(), 1);
        const SentStanza sent = h.fx.iqs().at(0);
        const auto request = sent.payload<wire::GroupUnconfirmedTopMessageGetRequest>();
        QCOMPARE(request.messageseqno(), quint64(50));
        QVERIFY(h.fx.answerText(
            sent, page("GroupUnconfirmedTopMessageGetResponse", {groupStanza("t40", 40)})));
        QCOMPARE(requested.size(), 1);
        // The pinned list is a string, here the single uid t40. The message s50 that the query
        // started from is not part of it.
        QCOMPARE(pinned->getGroupTopMsgs(QStringLiteral("u1_1")), QStringLiteral("t40"));
        setSessionTraffic(previous);
    }

    // The attention push changes the messages held (a number beyond 32 bits names none)
    // and tells each one.
    void attentionPush_data() {
        QTest::addColumn<bool>("set");
        QTest::newRow("marked") << true;
        QTest::newRow("cancelled") << false;
    }
    void attentionPush() {
        QFETCH(bool, set);
        Harness h;
        // Both messages start in the opposite state to the one pushed, so neither row can pass
        // without a real change.
        Message *one = h.stored("p1", 1, !set);
        Message *two = h.stored("p2", 2, !set);
        QSignalSpy changed(h.fx.manager.get(), &XmppManager::msgAttentionChanged);
        wire::AttentionMessageManagementPresence p;
        p.set_sessionid("u1_u1_1");
        // Number 3 belongs to no held message. The last value is 4294967297, which would become 1
        // if cut to 32 bits and name p1 a second time; the expected two signals rule that out.
        for (quint64 n : {quint64(1), quint64(3), quint64(2), (quint64(1) << 32) + 1})
            p.add_seqnos(n);
        // The field says cancel, so it is the inverse of the row: marking sends false.
        p.set_cancel(!set);
        h.push("attentionmessagemanagement", p);
        QCOMPARE(changed.size(), 2);
        // Signals follow the order of the numbers in the push, and they name the group u1_1
        // although the push carries the session id u1_u1_1. The extra parentheses keep the macro
        // from splitting its argument at the commas inside the braces.
        QCOMPARE(changed.at(0), (QList<QVariant>{"u1_1", "p1"}));
        QCOMPARE(changed.at(1), (QList<QVariant>{"u1_1", "p2"}));
        QCOMPARE(one->attention(), set);
        QCOMPARE(two->attention(), set);
        QCOMPARE(RegistryTest::attentionChain(QStringLiteral("u1_1")).size(), set ? 2 : 0);
    }

    void pinnedConfirmPush_data() {
        // The held message has number 1. The first row lists an unknown number before it, so the
        // search must not stop at a miss. In the second, 4294967297 would match number 1 if it
        // were cut to 32 bits.
        QTest::addColumn<QList<quint64>>("numbers");
        QTest::addColumn<int>("confirmed");
        QTest::newRow("one held") << QList<quint64>{3, 1} << 1;
        QTest::newRow("none held") << QList<quint64>{3, (quint64(1) << 32) + 1} << 0;
    }
    void pinnedConfirmPush() {
        QFETCH(QList<quint64>, numbers);
        QFETCH(int, confirmed);
        Harness h;
        Message *one = h.stored("c1", 1);
        QSignalSpy signal(h.fx.manager.get(), &XmppManager::groupTopConfirmed);
        wire::GroupTopMessageConfirmPresence p;
        p.set_sessionid("u1_u1_1");
        for (quint64 n : numbers) p.add_seqnos(n);
        h.push("sessiongrouptopmessageconfirm", p);
        QCOMPARE(signal.size(), confirmed);
        // The argument is read only if a signal is expected, since at(0) on an empty spy would be
        // out of range.
        if (confirmed) QCOMPARE(signal.at(0).at(0).toString(), QStringLiteral("u1_1"));
        // The message's read mark must agree with the signal: set in the row that names number 1,
        // and still unset in the other.
        QCOMPARE(one->topIsRead(), confirmed == 1);
    }
};

// The guiless main creates a QCoreApplication, so the test needs no display. The moc file is
// included below because a Q_OBJECT class defined in a .cpp has its generated code compiled within
// that same file.
QTEST_GUILESS_MAIN(TestGroupAttention)
#include "tst_groupattention.moc"
