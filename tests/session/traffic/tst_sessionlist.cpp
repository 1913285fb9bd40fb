// The session list that ends the bootstrap: the request as the server reads it (protoc),
// the answers (written by protoc) applied to the chats held here, the pulls and trims they
// cause, deleted chats, the cloud folder's welcome message, the unseen pinned message, the
// passcode, and the end of the bootstrap, which only a successful answer reaches.

#include "BundledSession.h"

#include "protocol/IqNamespace.h"
#include "protocol/wire/configSync.pb.h"
#include "protocol/wire/messageSync.pb.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/ChatMessage.h"
#include "session/message/Message.h"
#include "session/message/XmppMessageManager.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/ConnectedSession.h"
#include "session/registry/FakeTraffic.h"
#include "session/registry/GroupTopManager.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/sync/SecurityModeSwitch.h"
#include "session/sync/StanzaMessages.h"
#include "storage/localdb.h"
#include "support/ChatMessageFields.h"
#include "support/LogCapture.h"
#include "support/Protoc.h"
#include "support/SessionFixture.h"
#include "xmpp/JxConfiguration.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

#include <algorithm>
#include <optional>

using namespace Xmpp;
using namespace TestSupport;

namespace {

class RecordingSwitch : public SecurityModeSwitch {
public:
    RecordingSwitch() { m_previous = setSecurityModeSwitch(this); }
    ~RecordingSwitch() override { setSecurityModeSwitch(m_previous); }
    void securityModeOper(bool on) override { calls << on; }
    QList<bool> calls;

private:
    SecurityModeSwitch *m_previous = nullptr;
};

// A message stanza of the chat with u2 (or of `with`) as the server lists it; `seqNo` 0
// leaves the number out.
QString stanza(const QString &id, int seqNo, const QString &from = "u2@im.test/pc",
               const QString &with = "u1@im.test", const QString &chatType = "single") {
    QString properties = QStringLiteral("type=message.prop.type.chat;im.msgtype=text;chattype=%1;"
                                        "id=%2;security=plain;timestamp=1700000000000;with=%3")
                             .arg(chatType, id, with);
    if (seqNo) properties += QStringLiteral(";seqNo=%1").arg(seqNo);
    return TestSupport::stanza(
        properties, QStringLiteral("hi"),
        QStringLiteral("type='chat' id='%1' from='%2' to='u1@im.test'").arg(id, from));
}

// A text for protobuf's text format.
QByteArray quoted(const QString &text) {
    QByteArray bytes = text.toUtf8();
    bytes.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n");
    return '"' + bytes + '"';
}

// One ChatSessionInfo in text format, the service's last number `last`: last < 0 gives an
// undecodable last message, 0 none.
QByteArray session(const char *peer, quint64 first, int last, quint32 unread = 0,
                   const QString &pinned = QString()) {
    QByteArray text = "{ sessionId: \"u1_" + QByteArray(peer) + "\" username: \"u1\" peername: \"" +
                      peer + "\" type: SingleChat firstMessageSeqNo: " + QByteArray::number(first) +
                      " lastMessageSeqNo: " + QByteArray::number(std::max(last, 0)) +
                      " unReadCount: " + QByteArray::number(unread) + " lastMessage: ";
    if (last < 0) text += quoted(QStringLiteral("<message id='broken'"));
    else if (last == 0) text += "\"\"";
    else text += quoted(stanza(QStringLiteral("last-%1").arg(last), last));
    if (!pinned.isNull()) text += " lastTopMessage: " + quoted(pinned);
    return text + " }\n";
}

QByteArray added(const QByteArray &s) { return "addedSessionList " + s; }
QByteArray updated(const QByteArray &s) { return "updatedSessionList " + s; }
QByteArray deleted(const char *id) {
    return "deletedSessionList { sessionId: \"" + QByteArray(id) + "\" }\n";
}

// The pulls of the contact's and the group's sessions go out at once: both bundles are here.
struct Harness : TrafficTest::BundledSession {
    QStringList journal;
    RecordingSwitch modeSwitch;
    RegistryTest::FakeTraffic registryTraffic;

    Harness() {
        giveBundle(QStringLiteral("u2"));
        giveBundle(QStringLiteral("u1_1"));
        setCustomerServer(QStringLiteral("u9"));
        m().client()->configuration().setUser(QStringLiteral("u1"));
        cSetSecurityMode(true);
    }

    Message *local(const char *uid, int seqNo, const QString &with = "u2") {
        RegistryTest::Spec s;
        s.uid = QString::fromLatin1(uid);
        s.with = with;
        s.src = with == QLatin1String("u1_1") ? QStringLiteral("u2") : with;
        s.time = quint64(seqNo ? seqNo : 10000);
        s.seqNo = seqNo;
        return RegistryTest::store(s);
    }

    // Answers the newest pull of a chat's history with the page.
    bool answerLastPull(const wire::ChatSessionMessageGetResponse &page) {
        SentStanza pull;
        for (const SentStanza &s : fx.iqs())
            if (s.element == QLatin1String("sessionmessage")) pull = s;
        return fx.answerResult(pull, page);
    }
    // The session list request just sent.
    SentStanza request() const {
        for (const SentStanza &s : fx.iqs())
            if (s.element == QLatin1String("changedmessagesync")) return s;
        return SentStanza();
    }
    // Sends the session list and answers it with a reply of `result` (0 by default) and the
    // sessions written in text format.
    void answer(const QByteArray &sessions, int code = 0) {
        QVERIFY(m().fetchSessions());
        QVERIFY(fx.answerText(request(), reply(sessions, code)));
    }
    static QString reply(const QByteArray &sessions, int code = 0) {
        const QByteArray text = "result { return_code: " + QByteArray::number(code) +
                                " description: \"\" }\n" + sessions;
        return QString::fromLatin1(protocEncode("ChangedMessageSyncResponse", text).toBase64());
    }
};

} // namespace

class TestSessionList : public QObject {
    Q_OBJECT

    InitOpenSSL m_openssl;

private slots:
    // What the server reads: one entry per chat with a numbered message, the own chat
    // always (last, numbers possibly 0), both flags on; 60 s a try, 3 tries.
    void request() {
        Harness h;
        h.local("a", 11);
        h.local("b", 12);
        h.local("g", 5, QStringLiteral("u1_1"));
        peerData()->peer(QStringLiteral("u2"))->setUnreadNumber(2);
        peerData()->peer(QStringLiteral("u2"))->setFirstSeqNo(3);
        QVERIFY(h.m().fetchSessions());
        const SentStanza sent = h.request();
        QCOMPARE(sent.type, QStringLiteral("get"));
        QCOMPARE(sent.xmlns, iqNamespace("changedmessagesync"));
        QCOMPARE(
            protocDecode("ChangedMessageSyncRequest", QByteArray::fromBase64(sent.req.toLatin1())),
            QStringLiteral("changedSessionList {\n  sessionId: \"u1_u2\"\n"
                           "  firstMessageSeqNo: 3\n  lastMessageSeqNo: 12\n"
                           "  unReadCount: 2\n}\n"
                           "changedSessionList {\n  sessionId: \"u1_u1_1\"\n"
                           "  firstMessageSeqNo: 0\n  lastMessageSeqNo: 5\n"
                           "  unReadCount: 0\n}\n"
                           "changedSessionList {\n  sessionId: \"u1_u1\"\n"
                           "  firstMessageSeqNo: 0\n  lastMessageSeqNo: 0\n"
                           "  unReadCount: 0\n}\n"
                           "enableChannel: true\nenableBot: true\n"));
        h.fx.tick(59);
        QCOMPARE(h.fx.iqs().size(), 1);
        h.fx.tick(1);
        QCOMPARE(h.fx.iqs().size(), 2);
    }

    void ownSessionOnly() {
        Harness h;
        QVERIFY(h.m().fetchSessions());
        const auto sent = h.request().payload<wire::ChangedMessageSyncRequest>();
        QCOMPARE(sent.changedsessionlist_size(), 1);
        QCOMPARE(sent.changedsessionlist(0).sessionid(), std::string("u1_u1"));
        QVERIFY(sent.enablechannel() && sent.enablebot());
    }

    // The pull a session asks for: local history 299, 300 (and a stray stored 301, outside
    // the chain, which shows the trim from 301) against the server's numbers.
    void pulls_data() {
        QTest::addColumn<bool>("isAdded");
        QTest::addColumn<QList<int>>("localSeqNos"); // 0: a message without number
        QTest::addColumn<int>("serverLast");         // -1 undecodable, 0 none
        QTest::addColumn<int>("first");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("trimmed");
        const QList<int> held{299, 300};
        QTest::newRow("gap over 1000: trim from 301, newest only")
            << false << held << 1500 << 1 << QStringList{"u1_u2,1500,-1"}
            << QStringList{"m300", "m299"};
        QTest::newRow("gap of 1000: the whole gap")
            << false << held << 1300 << 1 << QStringList{"u1_u2,1300,-1000"} << QStringList();
        QTest::newRow("server not ahead")
            << false << held << 300 << 1 << QStringList() << QStringList();
        QTest::newRow("server behind")
            << false << held << 120 << 1 << QStringList() << QStringList();
        QTest::newRow("no local number")
            << false << QList<int>{0} << 57 << 1 << QStringList{"u1_u2,57,-1"} << QStringList();
        QTest::newRow("updated, undecodable last")
            << false << QList<int>{0} << -1 << 1 << QStringList() << QStringList();
        QTest::newRow("added, last 40")
            << true << held << 40 << 1 << QStringList{"u1_u2,40,-1"} << QStringList();
        QTest::newRow("added, undecodable last, first 1")
            << true << held << -1 << 1 << QStringList{"u1_u2,0,0"} << QStringList();
        QTest::newRow("added, undecodable last, first 5")
            << true << held << -1 << 5 << QStringList{"u1_u2,0,-1"} << QStringList();
        QTest::newRow("added, empty last message, first 1")
            << true << held << 0 << 1 << QStringList{"u1_u2,0,0"} << QStringList();
    }
    void pulls() {
        QFETCH(bool, isAdded);
        QFETCH(QList<int>, localSeqNos);
        QFETCH(int, serverLast);
        QFETCH(int, first);
        Harness h;
        for (int n : localSeqNos) h.local(qPrintable(QStringLiteral("m%1").arg(n)), n);
        RegistryTest::Spec spec;
        spec.uid = QStringLiteral("m301");
        spec.seqNo = 301;
        std::unique_ptr<Message> stray(RegistryTest::make(spec));
        stray->setPrev(QStringLiteral("m300"));
        QSignalSpy trims(h.fx.manager.get(), &XmppManager::deleteLocalMsgReceived);
        const QByteArray s = session("u2", quint64(first), serverLast);
        h.answer(isAdded ? added(s) : updated(s));
        QTEST(h.pulls(), "expected");
        QFETCH(QStringList, trimmed);
        QCOMPARE(trims.size(), trimmed.isEmpty() ? 0 : 1);
        if (!trimmed.isEmpty()) QCOMPARE(trims.at(0).at(1).toStringList(), trimmed);
    }

    // A chat whose newest entries store nothing (forged fillers a service that relays anything
    // kept, refused here; or entries destroyed on the service) above u2's honest x1 to x5: the
    // sign-in goes on below them a page at a time, each twice the last, until it stores the
    // newest message it can take, which becomes the chat's last message (its row's preview and
    // time); never past the chat's first number, nor far below the listed last number, and a
    // chat left empty keeps its row at the newest entry's time, told once. An honest chat asks
    // what it asked before.
    void newestEntriesStoringNothing_data() {
        QTest::addColumn<int>("honest"); // x1 .. x<honest>
        QTest::addColumn<int>("above");  // entries above them that store nothing
        QTest::addColumn<bool>("destroyed");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("last"); // the chat's last message; "": none, the row told
        QTest::addColumn<int>("failing");  // the pull answered with an error, 1 the first; 0 none
        const QStringList backToX5{"u1_u2,5,-20"}; // asked by x5 itself, stored with none before
        QTest::newRow("honest") << 5 << 0 << false << QStringList{"u1_u2,5,-1"} + backToX5 << "x5"
                                << 0;
        QTest::newRow("refused, a page of them")
            << 5 << 21 << false
            << QStringList{"u1_u2,26,-1", "u1_u2,25,-20", "u1_u2,5,-5"} + backToX5 << "x5" << 0;
        QTest::newRow("refused, more than a page")
            << 5 << 25 << false
            << QStringList{"u1_u2,30,-1", "u1_u2,29,-20", "u1_u2,9,-9"} + backToX5 << "x5" << 0;
        QTest::newRow("destroyed, more than a page")
            << 5 << 25 << true
            << QStringList{"u1_u2,30,-1", "u1_u2,29,-20", "u1_u2,9,-9"} + backToX5 << "x5" << 0;
        QTest::newRow("refused down to the first")
            << 0 << 30 << false << QStringList{"u1_u2,30,-1", "u1_u2,29,-20", "u1_u2,9,-9"} << ""
            << 0;
        QTest::newRow("refused far below the listed last")
            << 5 << 3000 << false
            << QStringList{"u1_u2,3005,-1",   "u1_u2,3004,-20",  "u1_u2,2984,-40",
                           "u1_u2,2944,-80",  "u1_u2,2864,-160", "u1_u2,2704,-320",
                           "u1_u2,2384,-400", "u1_u2,1984,-400", "u1_u2,1584,-400",
                           "u1_u2,1184,-400"}
            << "" << 0;
        // The pulls end with the failed one: the chat keeps its row all the same.
        QTest::newRow("refused, the page below failing")
            << 5 << 25 << false << QStringList{"u1_u2,30,-1", "u1_u2,29,-20"} << "" << 2;
    }
    void newestEntriesStoringNothing() {
        QFETCH(int, honest);
        QFETCH(int, above);
        QFETCH(bool, destroyed);
        QFETCH(QString, last);
        QFETCH(int, failing);
        Harness h;
        QSignalSpy heldEmpty(h.fx.manager.get(), &XmppManager::chatHeldEmpty);
        const int newest = honest + above;
        h.answer(added(session("u2", 1, newest)));
        // Every pull answered as the service's copy of the chat holds it, newest first, each
        // entry timed by its number.
        for (int answered = 0; answered < h.pulls().size(); ++answered) {
            QList<SentStanza> asked;
            for (const SentStanza &s : h.fx.iqs())
                if (s.element == QLatin1String("sessionmessage")) asked << s;
            if (answered + 1 == failing) {
                QVERIFY(h.fx.answerError(asked.at(answered)));
                continue;
            }
            const auto request = asked.at(answered).payload<wire::ChatSessionMessageGetRequest>();
            wire::ChatSessionMessageGetResponse answer;
            answer.mutable_result()->set_return_code(0);
            const qint64 high = qint64(request.messageseqno());
            for (qint64 seq = high; seq > high + request.len() && seq >= 1; --seq) {
                const bool stores = seq <= honest;
                QString content =
                    stanza(QStringLiteral("%1%2").arg(stores ? "x" : "f").arg(seq), int(seq));
                wire::IMMessage *m = answer.add_msgs();
                setKeptEntry(m, content, quint64(seq));
                m->set_timestamp(quint64(1700000000000LL + seq * 1000));
                if (!stores && !destroyed)
                    content.replace(QStringLiteral("</message>"),
                                    QStringLiteral("<properties xmlns='%1'/></message>")
                                        .arg(XmppProperties::xmlns()));
                m->set_content(content.toStdString());
                m->set_status(!stores && destroyed ? wire::Deleted : wire::Sended);
                m->set_security(false);
            }
            QVERIFY(h.fx.answerResult(asked.at(answered), answer));
            // The next pull, if any, leaves as the answer is handled.
            QTRY_VERIFY_WITH_TIMEOUT(!h.fx.manager->messageManager()->pullingMissing(), 20000);
        }
        QTEST(h.pulls(), "expected");
        Peer *u2 = peerData()->peer(QStringLiteral("u2"));
        QCOMPARE(u2->lastMessage(), last);
        // Reached, x1 to x5 are held; beyond the bound (or the failure) none, left to the
        // chat's older history.
        for (int seq = 1; seq <= honest; ++seq)
            QCOMPARE(bool(messageData()->message(QStringLiteral("x%1").arg(seq))), !last.isEmpty());
        QVERIFY(!messageData()->message(QStringLiteral("f%1").arg(newest)));
        // A chat showing its message makes its row from it; one left empty is told once.
        QCOMPARE(heldEmpty.size(), last.isEmpty() ? 1 : 0);
        if (last.isEmpty())
            QCOMPARE(heldEmpty.at(0).at(1).toULongLong(), quint64(1700000000000LL + newest * 1000));
    }

    // The server's unread count and first number are taken over; a changed count is
    // announced, once, for an added session too (a chat listed before, as a bot or a
    // channel, shows it at once). Local history before the first number is trimmed.
    void unreadAndFirst_data() {
        QTest::addColumn<bool>("isAdded");
        QTest::addColumn<int>("unread");
        QTest::addColumn<int>("signals");
        QTest::newRow("updated, count unchanged") << false << 2 << 0;
        QTest::newRow("updated, new count") << false << 5 << 1;
        QTest::newRow("added, new count") << true << 5 << 1;
        QTest::newRow("added, count unchanged") << true << 2 << 0;
    }
    void unreadAndFirst() {
        QFETCH(bool, isAdded);
        QFETCH(int, unread);
        Harness h;
        h.local("m1", 1);
        h.local("m2", 2);
        h.local("m3", 3);
        Peer *u2 = peerData()->peer(QStringLiteral("u2"));
        u2->setUnreadNumber(2);
        QSignalSpy unreadSignals(h.fx.manager.get(), &XmppManager::peerUnreadUpdate);
        QSignalSpy rows(h.fx.manager.get(), &XmppManager::updateDialog);
        QSignalSpy trims(h.fx.manager.get(), &XmppManager::deleteLocalMsgReceived);
        const QByteArray s = session("u2", 2, 3, quint32(unread));
        h.answer(isAdded ? added(s) : updated(s));
        QCOMPARE(u2->unreadNumber(), quint32(unread));
        QCOMPARE(u2->firstSeqNo(), 2);
        QTEST(int(unreadSignals.size()), "signals");
        if (!unreadSignals.isEmpty())
            QCOMPARE(unreadSignals.at(0).at(0).toString(), QStringLiteral("u2"));
        // The chat list's row follows a changed count as well.
        QTEST(int(rows.size()), "signals");
        if (!rows.isEmpty()) QCOMPARE(rows.at(0).at(0).toString(), QStringLiteral("u2"));
        // Only the updated road trims what lies before the server's first message.
        QCOMPARE(trims.size(), isAdded ? 0 : 1);
        if (!isAdded) QCOMPARE(trims.at(0).at(1).toStringList(), QStringList{"m1"});
    }

    // Messages kept for the account while it was away come live after the session list,
    // which counted what of them could be read then: u2 wrote 4 and 5 and destroyed 4, the
    // list counts 1. Whichever comes first, the live copies or the sign-in's pull of 4 and
    // 5, the count stays the list's, the destroyed one is not held and its going lowers no
    // count (it is read by then); a message after the list counts once.
    void keptWhileAwayCountedOnce_data() {
        QTest::addColumn<QString>("order");
        QTest::newRow("live copies first") << "live";
        QTest::newRow("pull first") << "pull";
        // The destroy kept for the account comes before the pull tells the state.
        QTest::newRow("live copies and the destroy first") << "destroy";
    }
    void keptWhileAwayCountedOnce() {
        QFETCH(QString, order);
        Harness h;
        for (int n = 1; n <= 3; ++n) h.local(qPrintable(QStringLiteral("m%1").arg(n)), n);
        Peer *u2 = peerData()->peer(QStringLiteral("u2"));
        u2->setUnreadNumber(0);
        // What the views hear is gone, and which of it they would find unread.
        QStringList gone, goneUnread;
        connect(h.fx.manager.get(), &XmppManager::remoteDestroyReceived, this,
                [&gone, &goneUnread](const QString &peer, const QStringList &uids) {
                    for (const QString &uid : uids) {
                        gone << uid;
                        const Message *m = messageData()->messageIn(peer, uid);
                        if (m && m->readState() == Message::Unread) goneUnread << uid;
                    }
                });
        h.answer(updated(session("u2", 1, 5, 1)));
        QCOMPARE(h.pulls(), QStringList{"u1_u2,5,-2"});
        QCOMPARE(u2->unreadNumber(), 1u);
        const auto live = [&h](const char *uid, int seq) {
            QDomDocument doc;
            doc.setContent(stanza(QString::fromLatin1(uid), seq), true);
            ChatMessage message;
            message.parse(doc.documentElement());
            emit h.fx.manager->messageManager()->messageReceived(&message);
        };
        const auto pull = [&h] {
            wire::ChatSessionMessageGetResponse answer;
            answer.mutable_result()->set_return_code(0);
            for (int seq : {4, 5}) {
                wire::IMMessage *m = answer.add_msgs();
                const QString content = stanza(QStringLiteral("n%1").arg(seq), seq);
                setKeptEntry(m, content, quint64(seq));
                m->set_content(content.toStdString());
                m->set_status(seq == 4 ? wire::Deleted : wire::Sended);
                m->set_security(false);
            }
            QVERIFY(h.answerLastPull(answer));
            QTRY_VERIFY_WITH_TIMEOUT(messageData()->message(QStringLiteral("n5")), 20000);
        };
        if (order != QLatin1String("pull")) {
            live("n4", 4);
            live("n5", 5);
            QCOMPARE(u2->unreadNumber(), 1u);
            if (order == QLatin1String("destroy"))
                emit h.fx.manager->remoteDestroyReceived(QStringLiteral("u2"), {"n4"});
            pull();
            // Held already: the views let it go, and find it read.
            QTRY_COMPARE_WITH_TIMEOUT(gone.count(QStringLiteral("n4")),
                                      order == QLatin1String("destroy") ? 2 : 1, 20000);
            // The pull's copy of n5 comes after n4's: handled too before going on.
            QTRY_VERIFY_WITH_TIMEOUT(!h.fx.manager->messageManager()->pullingMissing(), 20000);
        } else {
            pull();
            live("n4", 4);
            live("n5", 5);
            QVERIFY(!messageData()->message(QStringLiteral("n4")));
        }
        QVERIFY(goneUnread.isEmpty());
        QCOMPARE(u2->unreadNumber(), 1u);
        live("n6", 6);
        QCOMPARE(u2->unreadNumber(), 2u);
        // The one the list counted still lowers the count as it goes.
        emit h.fx.manager->remoteDestroyReceived(QStringLiteral("u2"), {"n5"});
        QCOMPARE(goneUnread, QStringList{"n5"});
    }

    // A message held unread from before the sign-out that the peer destroyed while the
    // account was away: the list no longer counts it, and the destroy the offline store kept
    // lowers nothing as it takes it; one destroyed live afterwards still lowers the count.
    // The same for the whole chat's destroy, which leaves the own messages alone.
    void destroyedWhileAwayCountedOnce_data() {
        QTest::addColumn<bool>("wholeChat");
        QTest::newRow("one message") << false;
        QTest::newRow("the whole chat") << true;
    }
    void destroyedWhileAwayCountedOnce() {
        QFETCH(bool, wholeChat);
        Harness h;
        for (int n = 1; n <= 3; ++n) h.local(qPrintable(QStringLiteral("m%1").arg(n)), n);
        Peer *u2 = peerData()->peer(QStringLiteral("u2"));
        u2->setUnreadNumber(3);
        QStringList goneUnread;
        const auto unreadOf = [&goneUnread](const QString &peer, const QStringList &uids) {
            for (const QString &uid : uids) {
                const Message *m = messageData()->messageIn(peer, uid);
                if (m && m->readState() == Message::Unread) goneUnread << uid;
            }
        };
        connect(h.fx.manager.get(), &XmppManager::remoteDestroyReceived, this, unreadOf);
        connect(h.fx.manager.get(), &XmppManager::peerRemoteDestroyReceived, this,
                [&unreadOf](const QString &peer, const QString &, quint64) {
                    unreadOf(peer, {"m1", "m2", "m3"});
                });
        // m2 (or the whole chat) went while the account was away.
        h.answer(updated(session("u2", 1, 3, wholeChat ? 0 : 2)));
        QCOMPARE(u2->unreadNumber(), wholeChat ? 0u : 2u);
        const auto destroy = [&h](const QString &kind, const QString &body, bool kept) {
            QString xml = TestSupport::stanza(
                QStringLiteral("type=message.prop.type.ctrl;ctrl.msgtype=%1;id=d-%2;"
                               "timestamp=1700000000123")
                    .arg(kind, body),
                body, QStringLiteral("type='chat' id='s-%1' from='u2@im.test/pc'").arg(body));
            if (kept)
                xml.replace(QStringLiteral("</message>"),
                            QStringLiteral("<delay xmlns='urn:xmpp:delay' "
                                           "stamp='2023-11-14T22:13:20Z'/></message>"));
            QDomDocument doc;
            QVERIFY(doc.setContent(xml, true));
            auto message = QSharedPointer<ChatMessage>::create();
            message->parse(doc.documentElement());
            h.m().messageManager()->handleCtrlMessage(message);
        };
        if (wholeChat) {
            destroy(QStringLiteral("jid_remote_destroy"), QStringLiteral("u2@im.test"), true);
            QVERIFY(goneUnread.isEmpty());
            return;
        }
        destroy(QStringLiteral("remote_destroy"), QStringLiteral("m2"), true);
        QVERIFY(goneUnread.isEmpty());
        destroy(QStringLiteral("remote_destroy"), QStringLiteral("m3"), false);
        QCOMPARE(goneUnread, QStringList{"m3"});
    }

    // The list counts the newest readable entries from others as the service reads them; an
    // entry among those that the client refuses (here a second properties element) holds
    // nothing to read and lowers the count, once, however often it is pulled. Honest
    // entries, a refused one below the counted ones and one gone on the service lower
    // nothing. The list covers 4 to 6 of u2's, the pull brings them.
    void refusedEntriesLeaveTheCount_data() {
        QTest::addColumn<int>("listed");
        QTest::addColumn<QList<int>>("refusedSeqs");
        QTest::addColumn<int>("goneSeq"); // listed as deleted on the service; 0: none
        QTest::addColumn<int>("expected");
        QTest::newRow("honest") << 3 << QList<int>() << 0 << 3;
        QTest::newRow("the newest refused") << 2 << QList<int>{6} << 0 << 1;
        QTest::newRow("refused under an honest one") << 2 << QList<int>{5} << 0 << 1;
        QTest::newRow("refused below the counted") << 1 << QList<int>{5} << 0 << 1;
        QTest::newRow("all refused") << 3 << QList<int>{4, 5, 6} << 0 << 0;
        QTest::newRow("refused and gone") << 1 << QList<int>{6} << 6 << 1;
    }
    void refusedEntriesLeaveTheCount() {
        QFETCH(int, listed);
        QFETCH(QList<int>, refusedSeqs);
        QFETCH(int, goneSeq);
        Harness h;
        for (int n = 1; n <= 3; ++n) h.local(qPrintable(QStringLiteral("m%1").arg(n)), n);
        Peer *u2 = peerData()->peer(QStringLiteral("u2"));
        h.answer(updated(session("u2", 1, 6, quint32(listed))));
        QCOMPARE(h.pulls(), QStringList{"u1_u2,6,-3"});
        QCOMPARE(u2->unreadNumber(), quint32(listed));
        const auto pull = [&](const QList<int> &seqs) {
            wire::ChatSessionMessageGetResponse answer;
            answer.mutable_result()->set_return_code(0);
            for (int seq : seqs) {
                wire::IMMessage *m = answer.add_msgs();
                QString content = stanza(QStringLiteral("n%1").arg(seq), seq);
                setKeptEntry(m, content, quint64(seq));
                if (refusedSeqs.contains(seq))
                    content.replace(QStringLiteral("</message>"),
                                    QStringLiteral("<properties xmlns='%1'/></message>")
                                        .arg(XmppProperties::xmlns()));
                m->set_content(content.toStdString());
                m->set_status(seq == goneSeq ? wire::Deleted : wire::Sended);
                m->set_security(false);
            }
            QVERIFY(h.answerLastPull(answer));
            QTRY_VERIFY_WITH_TIMEOUT(!h.fx.manager->messageManager()->pullingMissing(), 20000);
        };
        pull({4, 5, 6});
        for (int seq : {4, 5, 6})
            QCOMPARE(bool(messageData()->message(QStringLiteral("n%1").arg(seq))),
                     !refusedSeqs.contains(seq) && seq != goneSeq);
        QTEST(int(u2->unreadNumber()), "expected");
        // The newest entry pulled again lowers nothing more.
        QVERIFY(h.m().requestChatMsg(QStringLiteral("u2"), 6, -1));
        pull({6});
        QTEST(int(u2->unreadNumber()), "expected");
    }

    // A copy the count took as held (another sender's later entry under a uid of the chat) that
    // is put aside for the earlier message holds nothing to read any more: its entry lowers
    // the count as a refused one does, once. One the list did not cover lowers nothing.
    void putAsideCopyLeavesTheCount_data() {
        QTest::addColumn<QList<int>>("putAside");
        QTest::addColumn<int>("expected");
        QTest::newRow("the newest") << QList<int>{6} << 2;
        QTest::newRow("one under the newest, told twice") << QList<int>{5, 5} << 2;
        QTest::newRow("two") << QList<int>{4, 6} << 1;
        QTest::newRow("above the list") << QList<int>{7} << 3;
        QTest::newRow("unnumbered") << QList<int>{0} << 3;
    }
    void putAsideCopyLeavesTheCount() {
        QFETCH(QList<int>, putAside);
        Harness h;
        for (int n = 1; n <= 3; ++n) h.local(qPrintable(QStringLiteral("m%1").arg(n)), n);
        Peer *u2 = peerData()->peer(QStringLiteral("u2"));
        h.answer(updated(session("u2", 1, 6, 3)));
        QCOMPARE(h.pulls(), QStringList{"u1_u2,6,-3"});
        wire::ChatSessionMessageGetResponse answer;
        answer.mutable_result()->set_return_code(0);
        for (int seq : {4, 5, 6}) {
            wire::IMMessage *m = answer.add_msgs();
            const QString content = stanza(QStringLiteral("n%1").arg(seq), seq);
            setKeptEntry(m, content, quint64(seq));
            m->set_content(content.toStdString());
            m->set_status(wire::Sended);
            m->set_security(false);
        }
        QVERIFY(h.answerLastPull(answer));
        QTRY_VERIFY_WITH_TIMEOUT(!h.fx.manager->messageManager()->pullingMissing(), 20000);
        QCOMPARE(u2->unreadNumber(), 3u);
        for (int seq : putAside) h.m().discountPutAside(QStringLiteral("u2"), seq);
        QTEST(int(u2->unreadNumber()), "expected");
    }

    // A new sign-in lists a count the chat's held unread messages do not explain (u2's 2 was
    // refused at an earlier sign-in and is held by nobody): the entries the held history
    // spans are pulled again, and only those not held go through the receiving road, so the
    // held ones keep what they are (1 is listed as deleted here, and stays). A count the held
    // unread messages explain asks nothing.
    // The same with m3 alone held (as after Sync Data, whose pages stored nothing under it):
    // the entries under the oldest held message are pulled again as far as the count reaches.
    void countOverHeldUnread_data() {
        QTest::addColumn<int>("listed");
        QTest::addColumn<bool>("oldHeld");
        QTest::addColumn<QStringList>("expectedPulls");
        QTest::addColumn<int>("expected");
        QTest::newRow("explained") << 1 << true << QStringList() << 1;
        QTest::newRow("a refused entry counted") << 2 << true << QStringList{"u1_u2,3,-3"} << 1;
        QTest::newRow("a refused entry counted under the oldest held")
            << 2 << false << QStringList{"u1_u2,3,-3"} << 1;
    }
    void countOverHeldUnread() {
        QFETCH(int, listed);
        QFETCH(bool, oldHeld);
        Harness h;
        if (oldHeld) h.local("m1", 1)->setReadState(Message::Read);
        h.local("m3", 3);
        Peer *u2 = peerData()->peer(QStringLiteral("u2"));
        h.answer(updated(session("u2", 1, 3, quint32(listed))));
        QTEST(h.pulls(), "expectedPulls");
        if (!h.pulls().isEmpty()) {
            wire::ChatSessionMessageGetResponse answer;
            answer.mutable_result()->set_return_code(0);
            for (int seq : {1, 2, 3}) {
                wire::IMMessage *m = answer.add_msgs();
                QString content = stanza(QStringLiteral("m%1").arg(seq), seq);
                setKeptEntry(m, content, quint64(seq));
                if (seq == 2)
                    content.replace(QStringLiteral("</message>"),
                                    QStringLiteral("<properties xmlns='%1'/></message>")
                                        .arg(XmppProperties::xmlns()));
                m->set_content(content.toStdString());
                m->set_status(seq == 1 ? wire::Deleted : wire::Sended);
                m->set_security(false);
            }
            QVERIFY(h.answerLastPull(answer));
            QTRY_VERIFY_WITH_TIMEOUT(!h.fx.manager->messageManager()->pullingMissing(), 20000);
        }
        QTEST(int(u2->unreadNumber()), "expected");
        const QStringList held = oldHeld ? QStringList{"m3", "m1"} : QStringList{"m3"};
        QCOMPARE(RegistryTest::history(QStringLiteral("u2")), held);
        QVERIFY(!messageData()->message(QStringLiteral("m2")));
    }

    // A chat pulled afresh (after Sync Data) whose count reaches below the newest entry and
    // the page before it, which the sign-in's pulls bring: the entries the count covers are
    // pulled for the count, and one the client refuses leaves it (here u2's 30 entries, the
    // newest 24 counted, the refused one at 8, under the 21 newest; or at 25, among them).
    void countAfterSyncData_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("refusedSeq");
        QTest::addColumn<int>("expected");
        QTest::newRow("honest") << "" << 0 << 24;
        QTest::newRow("a text carrying a server receipt, deep") << "receipt" << 8 << 23;
        QTest::newRow("a text carrying a server receipt, in the newest page")
            << "receipt" << 25 << 23;
        QTest::newRow("a second properties element, deep") << "properties" << 8 << 23;
        QTest::newRow("a text without its properties, deep") << "bare" << 8 << 23;
        QTest::newRow("a text whose properties give its time alone, deep") << "time" << 8 << 23;
        QTest::newRow("a text of another sender, deep") << "sender" << 8 << 23;
        QTest::newRow("a text kept in another chat, deep") << "chat" << 8 << 23;
    }
    void countAfterSyncData() {
        QFETCH(QString, form);
        QFETCH(int, refusedSeq);
        Harness h;
        Peer *u2 = peerData()->peer(QStringLiteral("u2"));
        h.answer(added(session("u2", 1, 30, 24)));
        const auto content = [&](int seq) {
            QString xml = stanza(QStringLiteral("n%1").arg(seq), seq);
            if (seq != refusedSeq) return xml;
            if (form == QLatin1String("receipt"))
                xml.replace(QStringLiteral("<body>"),
                            QStringLiteral("<received xmlns='%1' id='n%2' timestamp='1'/><body>")
                                .arg(serverReceiptsNamespace())
                                .arg(seq - 1));
            else if (form == QLatin1String("properties"))
                xml.replace(QStringLiteral("</message>"),
                            QStringLiteral("<properties xmlns='%1'/></message>")
                                .arg(XmppProperties::xmlns()));
            else if (form == QLatin1String("sender"))
                xml = stanza(QStringLiteral("n%1").arg(seq), seq, "u3@im.test/pc");
            else if (form == QLatin1String("chat"))
                xml = stanza(QStringLiteral("n%1").arg(seq), seq, "u1_7@conference.im.test/u2",
                             "u1_7@conference.im.test", "group");
            else if (form == QLatin1String("time"))
                xml = TestSupport::stanza(
                    QStringLiteral("timestamp=1700000000000;seqNo=%1").arg(seq),
                    QStringLiteral("hi"),
                    QStringLiteral("type='chat' id='n%1' from='u2@im.test/pc' to='u1@im.test'")
                        .arg(seq));
            else
                xml = QStringLiteral("<message xmlns='jabber:client' type='chat' id='n%1' "
                                     "from='u2@im.test/pc' to='u1@im.test'><body>hi</body>"
                                     "</message>")
                          .arg(seq);
            return xml;
        };
        // Every pull is answered with the entries it asks for, until none is left.
        int answered = 0;
        for (;;) {
            QList<SentStanza> pulls;
            for (const SentStanza &s : h.fx.iqs())
                if (s.element == QLatin1String("sessionmessage")) pulls << s;
            if (answered == pulls.size()) break;
            const SentStanza pull = pulls.at(answered++);
            const auto asked = pull.payload<wire::ChatSessionMessageGetRequest>();
            wire::ChatSessionMessageGetResponse answer;
            answer.mutable_result()->set_return_code(0);
            const qint64 from = qint64(asked.messageseqno());
            const qint64 to = asked.len() < 0 ? from + asked.len() + 1 : from + asked.len();
            for (qint64 seq = std::max<qint64>(std::min(from, to), 1);
                 seq <= std::min<qint64>(std::max(from, to), 30); ++seq) {
                wire::IMMessage *m = answer.add_msgs();
                const QString xml = content(int(seq));
                setKeptEntry(m, xml, quint64(seq));
                m->set_content(xml.toStdString());
                m->set_status(wire::Sended);
                m->set_security(false);
            }
            QVERIFY(h.fx.answerResult(pull, answer));
            QTRY_VERIFY_WITH_TIMEOUT(!h.fx.manager->messageManager()->pullingMissing(), 20000);
        }
        QVERIFY(answered > 0);
        QTEST(int(u2->unreadNumber()), "expected");
        QVERIFY(!messageData()->message(QStringLiteral("n%1").arg(refusedSeq)));
    }

    // What a sign-in found among a chat's held messages serves the next one while nothing in
    // the chat changed (nothing is loaded to look again); a change in between, before or
    // after a restart or in the same run, even one a dropped batch of writes never stored, is
    // seen as a walk would see it. At the first sign-in m1 and m3 are held unread and explain
    // the listed 2; the second lists 2 again.
    void heldLookKeptUntilAChange_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("restart"); // "after" the change, "before" it, "none"
        QTest::addColumn<bool>("droppedBatch");
        QTest::addColumn<QStringList>("expectedPulls");
        const QStringList again{"u1_u2,3,-3"};
        QTest::newRow("nothing changed") << ""
                                         << "after" << false << QStringList();
        QTest::newRow("m3 read") << "read"
                                 << "after" << false << again;
        QTest::newRow("m3 read after a restart") << "read"
                                                 << "before" << false << again;
        QTest::newRow("m3 read in the same run") << "read"
                                                 << "none" << false << again;
        QTest::newRow("m3 read in a dropped batch") << "read"
                                                    << "none" << true << again;
        QTest::newRow("m1 sent by the account") << "dir"
                                                << "after" << false << again;
        // Walked again from the new newest message, and explained as before.
        QTest::newRow("a newer message read") << "newer"
                                              << "after" << false << QStringList();
    }
    void heldLookKeptUntilAChange() {
        QFETCH(QString, change);
        QFETCH(QString, restart);
        QFETCH(bool, droppedBatch);
        Harness h;
        h.local("m1", 1);
        h.local("m3", 3);
        h.answer(updated(session("u2", 1, 3, 2)));
        QCOMPARE(h.pulls(), QStringList());
        const auto restarted = [] {
            messageData()->clear();
            QVERIFY(messageData()->message(QStringLiteral("m3"))); // as the chat list loads it
        };
        if (restart == QLatin1String("before")) restarted();
        {
            std::optional<Local::DB::MessageWriteBatch> batch;
            if (droppedBatch) batch.emplace();
            if (change == QLatin1String("read"))
                messageData()->message(QStringLiteral("m3"))->setReadState(Message::Read);
            if (change == QLatin1String("dir"))
                messageData()->message(QStringLiteral("m1"))->setDir(Message::Send);
            if (change == QLatin1String("newer")) h.local("m4", 4)->setReadState(Message::Read);
        }
        if (restart == QLatin1String("after")) restarted();
        h.fx.sent.clear();
        const int last = change == QLatin1String("newer") ? 4 : 3;
        h.answer(updated(session("u2", 1, last, 2)));
        QTEST(h.pulls(), "expectedPulls");
        // Looked at again only after a change.
        if (restart != QLatin1String("none"))
            QCOMPARE(bool(messageData()->registered(QStringLiteral("m1"))), !change.isEmpty());
    }

    // Deleted sessions: the chat is announced and its counts cleared; the session id's
    // parts name the peer.
    void deletes_data() {
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<QStringList>("announced");
        QTest::newRow("a group (three parts)") << "u1_u1_1" << QStringList{"u1_1"};
        QTest::newRow("the built-in assistant name") << "u1_customerservice" << QStringList{"u9"};
        QTest::newRow("a contact") << "u1_u2" << QStringList{"u2"};
        QTest::newRow("a peer not held") << "u1_u77" << QStringList{"u77"};
        QTest::newRow("four parts") << "u1_u1_1_2" << QStringList();
    }
    void deletes() {
        QFETCH(QString, sessionId);
        Harness h;
        Peer *group = peerData()->peer(QStringLiteral("u1_1"));
        group->setUnreadNumber(4);
        group->setFirstSeqNo(9);
        QSignalSpy dialogs(h.fx.manager.get(), &XmppManager::deleteDialog);
        h.answer(deleted(qPrintable(sessionId)));
        QStringList names;
        for (const QList<QVariant> &call : dialogs) names << call.at(0).toString();
        QTEST(names, "announced");
        const bool groupGone = names.contains(QStringLiteral("u1_1"));
        QCOMPARE(group->unreadNumber(), groupGone ? 0u : 4u);
        QCOMPARE(group->firstSeqNo(), groupGone ? 0 : 9);
    }

    // The own chat: the cloud folder's welcome message when the answer leaves it out and
    // no last message of it is held.
    void welcome_data() {
        QTest::addColumn<QByteArray>("sessions");
        QTest::addColumn<bool>("ownHistory");
        QTest::addColumn<bool>("welcomed");
        QTest::newRow("own chat missing") << QByteArray() << false << true;
        QTest::newRow("own chat missing, history held") << QByteArray() << true << false;
        QTest::newRow("own chat updated") << updated(session("u1", 0, 0)) << false << false;
        QTest::newRow("own chat updated, then deleted")
            << (updated(session("u1", 0, 0)) + deleted("u1_u1")) << false << true;
    }
    void welcome() {
        QFETCH(QByteArray, sessions);
        QFETCH(bool, ownHistory);
        Harness h;
        if (ownHistory) h.local("own1", 0, QStringLiteral("u1"));
        qRegisterMetaType<Message *>("Xmpp::Message*");
        QSignalSpy announced(h.fx.manager.get(), &XmppManager::newMessageReceived);
        h.answer(sessions);
        QFETCH(bool, welcomed);
        QCOMPARE(announced.size(), welcomed ? 1 : 0);
        if (welcomed) {
            auto *m = announced.at(0).at(0).value<Message *>();
            QCOMPARE(m->with(), QStringLiteral("u1"));
            QCOMPARE(peerData()->peer(QStringLiteral("u1"))->lastMessage(), m->uniqueId());
        }
    }

    // The session list gives a pinned message's stanza without the service's uid, number and
    // time: one the chat holds (its sender and number agreeing) is pinned over the chat at
    // once unless the bar holds it already, and the older ones asked for below it; any other
    // is neither stored nor pinned from the list, and the newest page of pinned entries is
    // asked for instead, below the session's own last number, whatever number the stanza
    // carries. A held own message asks nothing.
    void pinned_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("stanzaSeqNo");
        QTest::addColumn<QString>("held"); // "", "held", "on the bar", "its mark refused"
        QTest::addColumn<QStringList>("fetches");
        QTest::addColumn<QStringList>("bar");
        QTest::addColumn<int>("requested");
        const QString other = QStringLiteral("u1_1@conference.im.test/u2");
        const QStringList newest{QStringLiteral("u1_1:91:4")};
        // Held as the live road kept it while the group let no member mark: a plain message,
        // which the list's word does not pin; the newest page is asked instead, and the bar
        // stays empty (a stored entry naming it is not restored either).
        QTest::newRow("held, its mark refused when it came")
            << other << 88 << "its mark refused" << newest << QStringList() << 0;
        QTest::newRow("not held") << other << 88 << "" << newest << QStringList() << 0;
        QTest::newRow("not held, a number past the session's")
            << other << 5000 << "" << newest << QStringList() << 0;
        QTest::newRow("not held, an own message")
            << "u1_1@conference.im.test/u1" << 88 << "" << newest << QStringList() << 0;
        QTest::newRow("held") << other << 88 << "held" << QStringList{"u1_1:88:4"}
                              << QStringList{"top1"} << 1;
        QTest::newRow("held, another number")
            << other << 87 << "held" << newest << QStringList() << 0;
        QTest::newRow("held, on the bar already")
            << other << 88 << "on the bar" << QStringList{"u1_1:88:4"} << QStringList{"top1"} << 0;
        QTest::newRow("held, an own message")
            << "u1_1@conference.im.test/u1" << 88 << "held" << QStringList() << QStringList() << 0;
    }
    void pinned() {
        QFETCH(QString, from);
        QFETCH(int, stanzaSeqNo);
        QFETCH(QString, held);
        Harness h;
        GroupTopManager::shareInstance()->reset();
        // An attention message of a plain member's.
        const auto top = [&from](int seqNo) {
            return stanza("top1", seqNo, from, "u1_1@im.test", "group")
                .replace(QStringLiteral("</properties>"),
                         QStringLiteral("<property><name>message.prop.attention</name><value "
                                        "type='string'>1</value></property></properties>"));
        };
        if (!held.isEmpty()) {
            Group *group = peerData()->group(QStringLiteral("u1_1"));
            group->setMemberSendTopMessage(held != QLatin1String("its mark refused"));
            StanzaMessageOptions options;
            const StanzaMessage stored = storedMessageFromStanza(top(88), options);
            QVERIFY(stored);
            group->setMemberSendTopMessage(true);
            if (held == QLatin1String("on the bar") || held == QLatin1String("its mark refused")) {
                // Restored from the stored entry at the answer, as after a sign-in.
                peerData()->setJoinedGroups({"u1_1"}, false);
                GroupTopManager::shareInstance()->setLastTopMsg("u1_1", "top1", true);
            }
        }
        QSignalSpy requested(GroupTopManager::shareInstance(), &GroupTopManager::groupTopRequested);
        h.answer(added(session("u1_1", 1, 90, 0, top(stanzaSeqNo))));
        QTEST(h.registryTraffic.fetches, "fetches");
        QCOMPARE(Message::cached(QStringLiteral("top1")), !held.isEmpty());
        QTEST(GroupTopManager::shareInstance()->getGroupTopMsgs("u1_1", QString(), 10), "bar");
        // The open chat's bar follows a message pinned here.
        QTEST(int(requested.size()), "requested");
        GroupTopManager::shareInstance()->reset();
    }

    // The session's last number is its last entry's own, whatever stored message the ids
    // its sender wrote name: the stanza id of an older message of the chat does not cut the
    // pull short, and the uid of another chat's message numbered far ahead neither trims the
    // chat's history nor starts it again from that number.
    void lastEntryNamesAnotherMessage_data() {
        QTest::addColumn<QString>("stanzaId");
        QTest::addColumn<QString>("uid");
        QTest::newRow("the stanza id of an older message") << "m299"
                                                           << "fresh";
        QTest::newRow("the uid of another chat's message") << "g2000"
                                                           << "g2000";
        QTest::newRow("the stanza id of another chat's message") << "g2000"
                                                                 << "fresh";
    }
    void lastEntryNamesAnotherMessage() {
        QFETCH(QString, stanzaId);
        QFETCH(QString, uid);
        Harness h;
        for (int n : {299, 300}) h.local(qPrintable(QStringLiteral("m%1").arg(n)), n);
        h.local("g2000", 2000, QStringLiteral("u1_1"));
        QSignalSpy trims(h.fx.manager.get(), &XmppManager::deleteLocalMsgReceived);
        const QString last = TestSupport::stanza(
            QStringLiteral("type=message.prop.type.chat;im.msgtype=text;chattype=single;id=%1;"
                           "security=plain;timestamp=1700000000000;with=u1@im.test;seqNo=320")
                .arg(uid),
            QStringLiteral("hi"),
            QStringLiteral("type='chat' id='%1' from='u2@im.test/pc' to='u1@im.test'")
                .arg(stanzaId));
        QByteArray s = session("u2", 1, 0);
        s.replace("lastMessageSeqNo: 0", "lastMessageSeqNo: 320");
        s.replace("lastMessage: \"\"", "lastMessage: " + quoted(last));
        h.answer(updated(s));
        QCOMPARE(h.pulls(), QStringList{"u1_u2,320,-20"});
        QCOMPARE(trims.size(), 0);
        QCOMPARE(RegistryTest::history(QStringLiteral("u2")), (QStringList{"m300", "m299"}));
        QCOMPARE(RegistryTest::history(QStringLiteral("u1_1")), QStringList{"g2000"});
    }

    // The session's last number is the service's own: the number its last stanza carries
    // (its sender wrote it) neither trims the history as too far behind, nor stops the pull
    // short, nor starts the chat again from it.
    void lastStanzaNumberForged_data() {
        QTest::addColumn<bool>("isAdded");
        QTest::addColumn<int>("stanzaSeqNo"); // 0: none
        QTest::addColumn<QStringList>("expected");
        for (bool isAdded : {false, true}) {
            const char *kind = isAdded ? "added" : "updated";
            const QStringList pull{isAdded ? "u1_u2,310,-1" : "u1_u2,310,-10"};
            QTest::addRow("%s, forged high", kind) << isAdded << 5000 << pull;
            QTest::addRow("%s, forged low", kind) << isAdded << 5 << pull;
        }
    }
    void lastStanzaNumberForged() {
        QFETCH(bool, isAdded);
        QFETCH(int, stanzaSeqNo);
        Harness h;
        for (int n : {299, 300}) h.local(qPrintable(QStringLiteral("m%1").arg(n)), n);
        QSignalSpy trims(h.fx.manager.get(), &XmppManager::deleteLocalMsgReceived);
        QByteArray s = session("u2", 1, 310);
        s.replace(quoted(stanza(QStringLiteral("last-310"), 310)),
                  quoted(stanza(QStringLiteral("last-310"), stanzaSeqNo)));
        h.answer(isAdded ? added(s) : updated(s));
        QTEST(h.pulls(), "expected");
        QCOMPARE(trims.size(), 0);
        QCOMPARE(RegistryTest::history(QStringLiteral("u2")), (QStringList{"m300", "m299"}));
    }

    // A session whose newest entry is a group's event (its tip tells it), not a message:
    // the pull starts from the session's own last number.
    void lastEntryAGroupEvent() {
        Harness h;
        const QString event = QStringLiteral(
            "<message xmlns='jabber:client' from='u1_1@muc.im.test' id='g-1'><x "
            "xmlns='http://jabber.org/protocol/muc#user'><item jid='u3@im.test' role='none'>"
            "<actor jid='u2@im.test'/><reason>kick</reason></item></x></message>");
        QByteArray s = session("u1_1", 1, 0);
        s.replace("lastMessageSeqNo: 0", "lastMessageSeqNo: 12");
        s.replace("lastMessage: \"\"", "lastMessage: " + quoted(event));
        h.answer(added(s));
        QCOMPARE(h.pulls(), QStringList{"u1_u1_1,12,-1"});
    }

    // A listed pinned message the client cannot take (no message, another chat's, a forged
    // form a careless service kept) pins nothing and is not stored; the newest page of the
    // group's pinned entries is asked instead, below the session's own last number, so that
    // the bar shows the newest one the client takes. Without a last number nothing is asked.
    void pinnedNotTaken_data() {
        QTest::addColumn<QString>("top");
        QTest::addColumn<int>("last");
        QTest::addColumn<QStringList>("fetches");
        const QString from = QStringLiteral("u1_1@conference.im.test/u2");
        const QStringList newest{QStringLiteral("u1_1:91:4")};
        QTest::newRow("undecodable") << "<message id='top1'" << 90 << newest;
        QTest::newRow("another chat's")
            << stanza("top1", 88, from, "u1_2@im.test", "group") << 90 << newest;
        QString repeated = stanza("top1", 88, from, "u1_1@im.test", "group");
        repeated.replace(QStringLiteral("</properties>"),
                         QStringLiteral("<property><name>message.prop.seqNo</name><value "
                                        "type='string'>89</value></property></properties>"));
        QTest::newRow("a repeated property") << repeated << 90 << newest;
        QTest::newRow("undecodable, no last number") << "<message id='top1'" << 0 << QStringList();
    }
    void pinnedNotTaken() {
        QFETCH(QString, top);
        QFETCH(int, last);
        Harness h;
        GroupTopManager::shareInstance()->reset();
        h.answer(added(session("u1_1", 1, last, 0, top)));
        QTEST(h.registryTraffic.fetches, "fetches");
        QVERIFY(!Message::cached(QStringLiteral("top1")));
        QCOMPARE(GroupTopManager::shareInstance()->getGroupTopMsgs("u1_1"), QString());
        QCOMPARE(h.m().orvoConnectState(), 10u);
        GroupTopManager::shareInstance()->reset();
    }

    // An own passcode asks for it, and security mode, when on, is switched off.
    void passcode_data() {
        QTest::addColumn<bool>("passcode");
        QTest::addColumn<bool>("securityMode");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QList<bool>>("switched");
        QTest::newRow("passcode, security on") << true << true << 1 << QList<bool>{false};
        QTest::newRow("passcode, security off") << true << false << 1 << QList<bool>();
        QTest::newRow("no passcode") << false << true << 0 << QList<bool>();
    }
    void passcode() {
        QFETCH(bool, passcode);
        QFETCH(bool, securityMode);
        Harness h;
        peerData()->user(QStringLiteral("u1"))->setPasscode(passcode);
        cSetSecurityMode(securityMode);
        QSignalSpy asked(h.fx.manager.get(), &XmppManager::verifyPasscodeWhenFirstLogin);
        h.answer(QByteArray());
        QTEST(int(asked.size()), "asked");
        QTEST(h.modeSwitch.calls, "switched");
        cSetSecurityMode(true);
    }

    // A successful answer ends the bootstrap in this order: state 9, online (state 10 and
    // the presence), the groups section, joining all groups, the application records.
    void finish() {
        Harness h;
        QObject::connect(h.fx.manager.get(), &XmppManager::orvoConnectStateChanged, [&] {
            h.journal << QStringLiteral("state:%1").arg(h.m().orvoConnectState());
        });
        QVERIFY(h.m().fetchSessions());
        const int before = h.fx.sent.size();
        QObject::connect(h.fx.manager.get(), &XmppManager::xmppOnline, [&] {
            h.journal << QStringLiteral("online, %1 sent after").arg(h.fx.sent.size() - before);
        });
        QVERIFY(h.fx.answerText(h.request(), Harness::reply(QByteArray())));
        QCOMPARE(h.journal, (QStringList{"state:9", "state:10", "online, 0 sent after"}));
        QStringList after;
        for (int i = before; i < h.fx.sent.size(); ++i)
            after << h.fx.sent.at(i).kind + ':' + h.fx.sent.at(i).element;
        // The available presence goes out on the client itself, which the fixture does not
        // record; the application records are asked with the "mucroom" request.
        QCOMPARE(after, (QStringList{"iq:allinfosync", "iq:joinallmucroom", "iq:mucroom"}));
        // The groups section alone, from the stored version.
        const auto groups = h.fx.sent.at(before).payload<wire::AllSyncRequest>();
        QVERIFY(groups.has_mucrooms_sync_request());
        QVERIFY(!groups.has_friends_sync_request() && !groups.has_my_public_sync() &&
                !groups.has_channels_sync());
    }

    // Anything but a successful answer stops the bootstrap here.
    void failure_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("logged");
        QTest::newRow("error reply") << "error"
                                     << " fetch changed session failed(1)";
        QTest::newRow("time-out") << "timeout"
                                  << " fetch changed session timeout(2)";
        QTest::newRow("no result") << "noresult"
                                   << "fetch changed session failed !res.has_result()";
        QTest::newRow("refused") << "refused"
                                 << "fetch changed session failed.";
        QTest::newRow("not Base64 protobuf") << "garbage"
                                             << "fetch changed session failed !res.has_result()";
    }
    void failure() {
        QFETCH(QString, how);
        Harness h;
        LogCapture log;
        QSignalSpy online(h.fx.manager.get(), &XmppManager::xmppOnline);
        QSignalSpy dialogs(h.fx.manager.get(), &XmppManager::deleteDialog);
        if (how == "refused") {
            h.answer(deleted("u1_u2"), 7);
        } else {
            QVERIFY(h.m().fetchSessions());
            const SentStanza sent = h.request();
            if (how == "error") QVERIFY(h.fx.answerError(sent));
            else if (how == "timeout") h.fx.tick(180);
            else if (how == "noresult") QVERIFY(h.fx.answerText(sent, QStringLiteral("AAAA")));
            else QVERIFY(h.fx.answerText(sent, QStringLiteral("%%not base64")));
        }
        QFETCH(QString, logged);
        QVERIFY2(log.contains(logged), qPrintable(log.text()));
        QCOMPARE(online.size(), 0);
        QCOMPARE(dialogs.size(), 0);
        // Nothing follows the session list: no pull, no groups section.
        for (const SentStanza &s : h.fx.iqs())
            QCOMPARE(s.element, QStringLiteral("changedmessagesync"));
        QVERIFY(h.m().orvoConnectState() != 9u);
    }
};

QTEST_GUILESS_MAIN(TestSessionList)
#include "tst_sessionlist.moc"
