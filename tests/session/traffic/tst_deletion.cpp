// Deleting sessions and messages and clearing unread counts on the server: the requests
// as the server receives them (read back by protoc), the server receipt after an answer,
// the local removal of a chat's older messages, and the server's session pushes as they
// arrive through the presence manager.

#include "protocol/IqNamespace.h"
#include "protocol/XmppPresenceManager.h"
#include "protocol/protobufLayer.h"
#include "protocol/wire/messageSync.pb.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/Peer.h"
#include "session/registry/ConnectedSession.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "support/Protoc.h"
#include "support/SessionFixture.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QtTest/QtTest>

#include <functional>

using namespace Xmpp;
using namespace TestSupport;

using DeletionOp = std::function<bool(XmppManager &)>;
Q_DECLARE_METATYPE(DeletionOp)

namespace {

// The account u1 behind a connected manager.
struct Harness : RegistryTest::ConnectedSession {

    // A push presence from the service, as the presence manager receives it.
    bool push(const char *path, const google::protobuf::MessageLite &payload,
              const QString &from = QLatin1String(kSessionDomain)) {
        QDomDocument doc;
        doc.setContent(QStringLiteral("<presence xmlns='jabber:client' from='%1'><x xmlns='%2'>%3"
                                      "</x></presence>")
                           .arg(from, presenceNamespace(QLatin1String(path)),
                                QString::fromLatin1(protobuf::base64ByteArrayFrom(&payload))),
                       true);
        return m().presenceManager()->handleStanza(doc.documentElement());
    }
    // The ids the client's server receipts acknowledge.
    QStringList receipts() const {
        QStringList ids;
        for (const SentStanza &s : fx.messages()) {
            QDomDocument doc;
            doc.setContent(s.xml, true);
            const QDomElement r =
                doc.documentElement().firstChildElement(QStringLiteral("received"));
            if (!r.isNull()) ids << r.attribute(QStringLiteral("id"));
        }
        return ids;
    }
    QStringList capacityQueries() const {
        QStringList out;
        for (const SentStanza &s : fx.iqs())
            if (s.element == QLatin1String("seaweedfscapacity")) out << s.id;
        return out;
    }
};

wire::ChatSessionDeletePresence deletePush(const char *session) {
    wire::ChatSessionDeletePresence p;
    p.set_sessionid(session);
    return p;
}

wire::ChatMessageDeletePresence deleteMsgsPush(const char *session, QList<quint64> seqNos) {
    wire::ChatMessageDeletePresence p;
    p.set_sessionid(session);
    for (quint64 n : seqNos) p.add_seqnos(n);
    return p;
}

Message *stored(const char *uid, const QString &with, int seqNo,
                Message::ChatMessageType type = Message::Text) {
    RegistryTest::Spec s;
    s.uid = QString::fromLatin1(uid);
    s.with = with;
    s.src = with;
    s.seqNo = seqNo;
    s.type = type;
    return RegistryTest::store(s);
}

} // namespace

class TestDeletion : public QObject {
    Q_OBJECT

private slots:
    // Each request as protoc reads it, and how long it lives: `tries` sends, `wait` apart.
    void requests_data() {
        QTest::addColumn<DeletionOp>("op");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("decoded");
        QTest::addColumn<int>("wait");
        QTest::addColumn<int>("tries");
        QTest::newRow("delete session")
            << DeletionOp([](XmppManager &m) { return m.deleteSession(QStringLiteral("u2")); })
            << "session"
            << "session#delete"
            << "ChatSessionDeleteRequest"
            << "sessionId: \"u1_u2\"\n"
            << 10 << 6;
        QTest::newRow("delete messages, only positive numbers")
            << DeletionOp([](XmppManager &m) {
                   return m.deleteSessionMsgs(QStringLiteral("u1_1"), {0, -3, 15});
               })
            << "singlechatmessage"
            << "singlechatmessage#delete"
            << "ChatMessageDeleteRequest"
            << "sessionId: \"u1_u1_1\"\nseqNos: 15\n"
            << 10 << 60;
        QTest::newRow("delete messages, none positive still sent")
            << DeletionOp([](XmppManager &m) {
                   return m.deleteSessionMsgs(QStringLiteral("u2"), {0, -3});
               })
            << "singlechatmessage"
            << "singlechatmessage#delete"
            << "ChatMessageDeleteRequest"
            << "sessionId: \"u1_u2\"\n"
            << 10 << 60;
        QTest::newRow("clean unread")
            << DeletionOp([](XmppManager &m) { return m.cleanSessionUnread(QStringLiteral("u2")); })
            << "session"
            << "session#cleanunread"
            << "ChatSessionCleanUnreadRequest"
            << "sessionId: \"u1_u2\"\n"
            << 10 << 60;
    }
    void requests() {
        QFETCH(DeletionOp, op);
        QFETCH(QString, element);
        QFETCH(QString, path);
        QFETCH(QString, type);
        QFETCH(QString, decoded);
        QFETCH(int, wait);
        QFETCH(int, tries);
        Harness h;
        QVERIFY(op(h.m()));
        const SentStanza sent = h.fx.iqs().first();
        QCOMPARE(sent.type, QStringLiteral("get"));
        QCOMPARE(sent.element, element);
        QCOMPARE(sent.xmlns, TestSupport::iqNamespace(path));
        QCOMPARE(
            protocDecode(type.toLatin1().constData(), QByteArray::fromBase64(sent.req.toLatin1())),
            decoded);
        h.fx.tick(wait * tries - 1);
        QCOMPARE(h.fx.iqs().size(), tries);
        QVERIFY(h.fx.manager->iqManager()->hasTask(sent.id));
        h.fx.tick(1);
        QVERIFY(!h.fx.manager->iqManager()->hasTask(sent.id));
    }

    void cleanUnreadPreconditions_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("result");
        QTest::newRow("assistant") << 2 << "u9" << true;
        QTest::newRow("own chat") << 2 << "u1" << true;
        QTest::newRow("connecting") << 1 << "u2" << false;
        QTest::newRow("disconnected") << 0 << "u2" << false;
    }
    void cleanUnreadPreconditions() {
        QFETCH(int, state);
        QFETCH(QString, peer);
        QFETCH(bool, result);
        Harness h;
        setCustomerServer(QStringLiteral("u9"));
        h.fx.clientState = state;
        QCOMPARE(h.m().cleanSessionUnread(peer), result);
        QVERIFY(h.fx.sent.isEmpty());
    }

    // An answer (also an error) is confirmed to the server; a time-out is not.
    void receiptAfterAnswer_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("receipt");
        QTest::newRow("result") << "result" << true;
        QTest::newRow("error") << "error" << true;
        QTest::newRow("time-out") << "silence" << false;
    }
    void receiptAfterAnswer() {
        QFETCH(QString, how);
        QFETCH(bool, receipt);
        Harness h;
        QVERIFY(h.m().deleteSession(QStringLiteral("u2")));
        QVERIFY(h.m().cleanSessionUnread(QStringLiteral("u2")));
        QVERIFY(h.m().deleteSessionMsgs(QStringLiteral("u2"), {4}));
        QStringList ids;
        for (const SentStanza &s : h.fx.iqs()) ids << s.id;
        wire::ChatSessionDeleteResponse ok;
        ok.mutable_result()->set_return_code(0);
        for (const SentStanza &s : h.fx.iqs()) {
            if (how == QLatin1String("result")) QVERIFY(h.fx.answerResult(s, ok));
            else if (how == QLatin1String("error")) QVERIFY(h.fx.answerError(s));
        }
        if (how == QLatin1String("silence")) h.fx.tick(600);
        QCOMPARE(h.receipts(), receipt ? ids : QStringList());
    }

    // Deleting messages of the own chat frees cloud space: a successful answer refreshes
    // the personal store's capacity, nothing else does.
    void capacityAfterOwnDeletion_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("queries");
        QTest::newRow("own chat") << "u1" << 0 << 1;
        QTest::newRow("own chat, refused") << "u1" << 3 << 0;
        QTest::newRow("other chat") << "u2" << 0 << 0;
    }
    void capacityAfterOwnDeletion() {
        QFETCH(QString, peer);
        QFETCH(int, code);
        QFETCH(int, queries);
        Harness h;
        QVERIFY(h.m().deleteSessionMsgs(peer, {4}));
        wire::ChatMessageDeleteResponse r;
        r.mutable_result()->set_return_code(quint32(code));
        QVERIFY(h.fx.answerResult(h.fx.iqs().first(), r));
        QCOMPARE(h.capacityQueries().size(), queries);
    }

    // The session id of a push to the peer it names.
    void pushedSessionIds_data() {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("peer"); // empty: ignored
        QTest::newRow("group") << "u1_u2_3"
                               << "u2_3";
        QTest::newRow("user") << "u1_u5"
                              << "u5";
        QTest::newRow("built-in assistant name") << "u1_customerservice"
                                                 << "u9";
        QTest::newRow("one part") << "u1"
                                  << "";
        QTest::newRow("empty peer") << "u1_"
                                    << "";
        QTest::newRow("four parts") << "a_b_c_d"
                                    << "";
    }
    void pushedSessionIds() {
        QFETCH(QString, session);
        QFETCH(QString, peer);
        Harness h;
        setCustomerServer(QStringLiteral("u9"));
        QSignalSpy deleted(h.fx.manager.get(), &XmppManager::deleteSessionReceived);
        QSignalSpy cleaned(h.fx.manager.get(), &XmppManager::cleanSessionUnreadReceived);
        wire::ChatSessionCleanUnreadPresence clean;
        clean.set_sessionid(session.toStdString());
        h.push("session#delete", deletePush(session.toLatin1().constData()));
        h.push("session#cleanunread", clean);
        QCOMPARE(deleted.size(), peer.isEmpty() ? 0 : 1);
        QCOMPARE(cleaned.size(), peer.isEmpty() ? 0 : 1);
        if (!peer.isEmpty()) {
            QCOMPARE(deleted[0][0].toString(), peer);
            QCOMPARE(cleaned[0][0].toString(), peer);
        }
    }

    // Only the service's pushes count.
    void pushFromAnotherSender() {
        Harness h;
        QSignalSpy deleted(h.fx.manager.get(), &XmppManager::deleteSessionReceived);
        h.push("session#delete", deletePush("u1_u2"), QStringLiteral("u7@im.test"));
        QVERIFY(deleted.isEmpty());
    }

    // A cleared unread count goes to 0 on a known peer; an unknown one is still announced.
    void cleanedUnread() {
        Harness h;
        Peer *u2 = peerData()->peer(QStringLiteral("u2"));
        QVERIFY(u2);
        u2->setUnreadNumber(4);
        QSignalSpy cleaned(h.fx.manager.get(), &XmppManager::cleanSessionUnreadReceived);
        QSignalSpy rows(h.fx.manager.get(), &XmppManager::updateDialog);
        for (const char *session : {"u1_u2", "u1_u77"}) {
            wire::ChatSessionCleanUnreadPresence clean;
            clean.set_sessionid(session);
            h.push("session#cleanunread", clean);
        }
        QCOMPARE(u2->unreadNumber(), 0u);
        QCOMPARE(cleaned.size(), 2);
        QCOMPARE(cleaned[1][0].toString(), QStringLiteral("u77"));
        // The chat list's row of the known chat follows its count.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toString(), QStringLiteral("u2"));
    }

    // Deleted messages are found by number; numbers without a local message, and numbers
    // beyond the local 32-bit range (which must not be cut to a small one), are skipped. A
    // file among the own chat's messages refreshes the cloud capacity once.
    void deletedMessagesPush_data() {
        QTest::addColumn<QString>("with");
        QTest::addColumn<bool>("image");
        QTest::addColumn<int>("queries");
        QTest::newRow("own chat with an image") << "u1" << true << 1;
        QTest::newRow("own chat, text only") << "u1" << false << 0;
        QTest::newRow("other chat with an image") << "u2" << true << 0;
    }
    void deletedMessagesPush() {
        QFETCH(QString, with);
        QFETCH(bool, image);
        QFETCH(int, queries);
        Harness h;
        stored("m15", with, 15);
        stored("m16", with, 16, image ? Message::Image : Message::Text);
        stored("m17", with, 17, image ? Message::Image : Message::Text);
        QSignalSpy local(h.fx.manager.get(), &XmppManager::deleteLocalMsgReceived);
        const QByteArray session = (QStringLiteral("u1_") + with).toLatin1();
        h.push("singlechatmessage#delete",
               deleteMsgsPush(session.constData(), {16, 99, (quint64(1) << 32) + 15, 17}));
        QCOMPARE(local.size(), 1);
        QCOMPARE(local[0][0].toString(), with);
        QCOMPARE(local[0][1].toStringList(), (QStringList{"m16", "m17"}));
        QCOMPARE(h.capacityQueries().size(), queries);

        // Nothing found, nothing announced.
        h.push("singlechatmessage#delete", deleteMsgsPush(session.constData(), {98}));
        QCOMPARE(local.size(), 1);
    }

    // Older messages than the given number go, newest first; the numbered one and newer
    // stay.
    void clearBeforeSeqno() {
        Harness h;
        for (int n = 38; n <= 41; ++n)
            stored(QStringLiteral("m%1").arg(n).toLatin1().constData(), QStringLiteral("u2"), n);
        QSignalSpy local(h.fx.manager.get(), &XmppManager::deleteLocalMsgReceived);
        QStringList atSignal;
        QObject::connect(h.fx.manager.get(), &XmppManager::deleteLocalMsgReceived,
                         [&] { atSignal = RegistryTest::history(QStringLiteral("u2")); });
        h.m().clearPeerMsgsBeforeSeqno(QStringLiteral("u2"), 40);
        QCOMPARE(local.size(), 1);
        QCOMPARE(local[0][1].toStringList(), (QStringList{"m39", "m38"}));
        // Signalled first, then removed.
        QCOMPARE(atSignal, (QStringList{"m41", "m40", "m39", "m38"}));
        QCOMPARE(RegistryTest::history(QStringLiteral("u2")), (QStringList{"m41", "m40"}));
        QVERIFY(!messageData()->messageBySeqno(QStringLiteral("u2"), 38));
    }

    // A loop in the stored links ends the walk at the first repeated message.
    void clearBeforeSeqnoLoop() {
        Harness h;
        for (int n = 38; n <= 40; ++n)
            stored(QStringLiteral("m%1").arg(n).toLatin1().constData(), QStringLiteral("u2"), n);
        messageData()->message(QStringLiteral("m38"))->setPrev(QStringLiteral("m39"));
        QSignalSpy local(h.fx.manager.get(), &XmppManager::deleteLocalMsgReceived);
        h.m().clearPeerMsgsBeforeSeqno(QStringLiteral("u2"), 40);
        QCOMPARE(local.size(), 1);
        QCOMPARE(local[0][1].toStringList(), (QStringList{"m39", "m38"}));
    }

    void clearBeforeSeqnoNothing_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<int>("seqNo");
        QTest::newRow("unknown peer") << "u404" << 40;
        QTest::newRow("unknown number") << "u2" << 77;
        QTest::newRow("oldest message") << "u2" << 38;
    }
    void clearBeforeSeqnoNothing() {
        QFETCH(QString, peer);
        QFETCH(int, seqNo);
        Harness h;
        stored("m38", QStringLiteral("u2"), 38);
        stored("m39", QStringLiteral("u2"), 39);
        QSignalSpy local(h.fx.manager.get(), &XmppManager::deleteLocalMsgReceived);
        h.m().clearPeerMsgsBeforeSeqno(peer, seqNo);
        QVERIFY(local.isEmpty());
        QCOMPARE(RegistryTest::history(QStringLiteral("u2")), (QStringList{"m39", "m38"}));
    }

    // Clearing a chat before a number removes only what the service numbered below it,
    // whatever the order of the chain (a time its sender wrote placed the message there): a
    // later number placed among older ones, a message without a number (a tip, one never
    // sent) stay, and nothing goes for a number below 1 or a key left behind by a message
    // numbered again. Messages are "uid:time:seq", "seq>new" numbered again.
    void clearBeforeSeqnoByNumbers_data() {
        QTest::addColumn<QString>("messages");
        QTest::addColumn<int>("before");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("a later number placed low by its time")
            << "m10:1000:10,m12:500:12,m11:1100:11" << 11 << QStringList{"m10"};
        QTest::newRow("a message without a number")
            << "m10:1000:10,t0:1050:0,m11:1100:11" << 11 << QStringList{"m10"};
        QTest::newRow("before 1, a message numbered 1 the newest")
            << "m5:500:5,m6:600:6,f1:2000:1" << 1 << QStringList();
        QTest::newRow("a key left behind") << "m10:1000:10,m13:1100:11>13" << 11 << QStringList();
    }
    void clearBeforeSeqnoByNumbers() {
        QFETCH(QString, messages);
        QFETCH(int, before);
        QFETCH(QStringList, removed);
        Harness h;
        for (const QString &spec : messages.split(',')) {
            const QStringList parts = spec.split(':');
            RegistryTest::Spec s;
            s.uid = parts[0];
            s.time = parts[1].toULongLong();
            s.seqNo = parts[2].section('>', 0, 0).toInt();
            Message *m = RegistryTest::store(s);
            if (parts[2].contains('>')) m->setSeqNo(parts[2].section('>', 1).toInt());
        }
        const QStringList chain = RegistryTest::history(QStringLiteral("u2"));
        QSignalSpy local(h.fx.manager.get(), &XmppManager::deleteLocalMsgReceived);
        h.m().clearPeerMsgsBeforeSeqno(QStringLiteral("u2"), before);
        QCOMPARE(local.size(), removed.isEmpty() ? 0 : 1);
        if (!removed.isEmpty()) QCOMPARE(local[0][1].toStringList(), removed);
        QStringList left = chain;
        for (const QString &uid : removed) left.removeAll(uid);
        QCOMPARE(RegistryTest::history(QStringLiteral("u2")), left);
    }

    // All messages cleared: only for the own account, every chat in the order contacts
    // (not the own account), groups, channels, bots.
    void clearAll() {
        Harness h;
        peerData()->setContacts({"u2", "u3"}, false);
        peerData()->setJoinedGroups({"u1_1"}, false);
        peerData()->setSubscribedChannels({"news"}, false);
        (void)peerData()->addSubscribedBot(QStringLiteral("bot_a"), false);
        QSignalSpy deleted(h.fx.manager.get(), &XmppManager::deleteSessionReceived);
        wire::CleanAllMessageForUserPresenece other;
        other.set_username("u2");
        h.push("cleanmessage#cleanallmessageforuser", other);
        QVERIFY(deleted.isEmpty());
        wire::CleanAllMessageForUserPresenece own;
        own.set_username("u1");
        h.push("cleanmessage#cleanallmessageforuser", own);
        QStringList names;
        for (const QVariantList &call : deleted) names << call[0].toString();
        QCOMPARE(names, (QStringList{"u2", "u3", "u1_1", "news", "bot_a"}));
    }
};

QTEST_GUILESS_MAIN(TestDeletion)
#include "tst_deletion.moc"
