// Receipts, remote destroy, call signals and the log-collection report as the session
// manager sends them: which control message goes out under which settings and for which
// stored messages, what the sender's handler hears, the confirmations of received
// destroys, the group video invitation as protoc reads it, the report over verified HTTPS,
// the delivery receipt asked for from another thread, and logs that name ids only.

#include "core/logs.h"
#include "protocol/XmppIqManager.h"
#include "protocol/XmppPresenceManager.h"
#include "servers/AppServerStandIn.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"
#include "session/message/ChatMessage.h"
#include "session/message/ControlMessageSink.h"
#include "session/message/ResultRecorder.h"
#include "session/message/XmppMessageManager.h"
#include "session/registry/ConnectedSession.h"
#include "session/sync/UserSettings.h"
#include "support/ChatMessageFields.h"
#include "support/LogCapture.h"
#include "support/Protoc.h"
#include "support/fakes/FakeClientIdentity.h"

#include <QDomDocument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QThread>
#include <QtTest/QtTest>

#include <functional>

using namespace Xmpp;
using namespace TestSupport;

// An operation of the manager with the handler the test records; its result as text
// ("true"/"false" for the bool operations).
using Op = std::function<QString(XmppManager &, XmppResultHandlerPtr)>;
Q_DECLARE_METATYPE(Op)
// A report the control dispatch makes to the manager.
using Report = std::function<void(ControlMessageSink &)>;
Q_DECLARE_METATYPE(Report)

namespace {

const char *kSecret = "secret words of the chat";

// The account u1 (contact u2, group u1_1) behind a connected manager, with messages of
// every kind the receipts tell apart stored, their contents secret.
struct Harness : RegistryTest::ConnectedSession {
    FakeClientIdentity identity;
    ScopedClientIdentity installIdentity{&identity};
    ResultRecorder recorder;

    Harness() {
        store("t1", "u2");
        store("t2", "u2");
        store("b1", "u2", Message::Text, Message::BurnShould);
        store("a1", "u2", Message::Audio);
        store("v1", "u2", Message::Video);
        store("f1", "u2", Message::File);
        store("i1", "u2", Message::Image);
        store("gt", "u1_1");
        store("ga", "u1_1", Message::Audio);
        store("ga2", "u1_1", Message::Audio);
        store("gb", "u1_1", Message::Text, Message::BurnShould);
    }
    ~Harness() {
        UserSettings &s = userSettings(userSettingsName());
        s.sendRecvReadReceipts = true;
        s.sendDestroyReceipts = true;
    }

    static void store(const char *uid, const char *with,
                      Message::ChatMessageType type = Message::Text,
                      Message::MessageBurnType burn = Message::BurnNever) {
        RegistryTest::Spec s;
        s.uid = QLatin1String(uid);
        s.with = s.src = QLatin1String(with);
        if (s.with.contains(QLatin1Char('_'))) s.src = QStringLiteral("u2");
        s.type = type;
        s.content = QLatin1String(kSecret);
        RegistryTest::store(s)->setBurnType(burn);
    }

    XmppResultHandlerPtr handler() { return recorder.resultCallback(&ResultRecorder::onCtrl); }

    // The control messages written, each "kind to body" (the acknowledgements left out).
    QStringList ctrl() const {
        QStringList out;
        for (const ChatMessage &m : ctrlMessages())
            out << QStringLiteral("%1 %2 %3").arg(m.ctrlMsgType(), m.to(), m.body());
        return out;
    }
    QList<ChatMessage> ctrlMessages() const {
        QList<ChatMessage> out;
        for (const SentStanza &s : fx.messages()) {
            QDomDocument doc;
            doc.setContent(s.xml, true);
            ChatMessage m;
            m.parse(doc.documentElement());
            if (!m.ctrlMsgType().isEmpty()) out << m;
        }
        return out;
    }
};

QString yes(bool ok) { return ok ? QStringLiteral("true") : QStringLiteral("false"); }

// The level letter of the first log line holding `text`, or empty.
QString levelOf(const LogCapture &log, const QString &text) {
    for (const QString &line : log.lines())
        if (line.contains(text)) return line.section(QLatin1String("] "), 1).left(1);
    return QString();
}

QVariantMap callee(const char *name) { return QVariantMap{{QStringLiteral("name"), name}}; }

} // namespace

class TestReceipts : public QObject {
    Q_OBJECT

private slots:
    // The gates of the receipts: the settings, the own name, uids the registry does not
    // hold, and the items a bulk read answers itself. `returns` is "id" when the operation
    // gives the unique id of the one message it sent.
    void receipts_data() {
        QTest::addColumn<Op>("op");
        QTest::addColumn<bool>("readReceipts");
        QTest::addColumn<bool>("burnReceipts");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("heard");
        QTest::addColumn<QString>("returns");

        const auto read = [](const char *peer, const char *uid) {
            return Op([=](XmppManager &m, XmppResultHandlerPtr h) {
                return m.userMessageRead(QLatin1String(peer), QLatin1String(uid), h);
            });
        };
        const auto recv = [](const char *peer, const char *uid) {
            return Op([=](XmppManager &m, XmppResultHandlerPtr h) {
                return m.userMessageRecv(QLatin1String(peer), QLatin1String(uid), h);
            });
        };
        const auto bulk = [](QStringList uids) {
            return Op([=](XmppManager &m, XmppResultHandlerPtr h) {
                m.userMessagesRead(QStringLiteral("u2"), uids, h);
                return QString();
            });
        };
        const auto group = [](QStringList uids, bool force) {
            return Op([=](XmppManager &m, XmppResultHandlerPtr h) {
                return m.groupMessagesRead(QStringLiteral("u1_1"), uids, h, force);
            });
        };
        const auto burnt = [](const char *uid) {
            return Op([=](XmppManager &m, XmppResultHandlerPtr h) {
                return m.userMessageBurnt(QStringLiteral("u2"), QLatin1String(uid), h);
            });
        };
        const auto groupBurnt = [](QStringList uids) {
            return Op([=](XmppManager &m, XmppResultHandlerPtr h) {
                return m.groupMessagesBurnt(QStringLiteral("u1_1"), uids, h);
            });
        };
        const auto single = [](const char *uid) {
            return Op([=](XmppManager &m, XmppResultHandlerPtr h) {
                return m.singleMessageRead(QLatin1String(uid), h);
            });
        };
        const QStringList none;
        const QString status = QStringLiteral("mucmessagestatus.im.test");

        QTest::newRow("read") << read("u2", "t1") << true << true
                              << QStringList{"read_receipts u2@im.test t1"} << none << "id";
        QTest::newRow("read, setting off")
            << read("u2", "t1") << false << true << none << none << "";
        QTest::newRow("read, own name") << read("u1", "t1") << true << true << none << none << "";
        QTest::newRow("read, unknown uid")
            << read("u2", "zz") << true << true << none << none << "";
        QTest::newRow("recv, own name sends")
            << recv("u1", "t1") << true << true << QStringList{"recv_receipts u1@im.test t1"}
            << none << "id";
        QTest::newRow("recv, setting off")
            << recv("u2", "t1") << false << true << none << none << "";
        QTest::newRow("recv, unknown uid")
            << recv("u2", "zz") << true << true << none << none << "";
        QTest::newRow("bulk read")
            << bulk({"t1", "b1", "zz", "a1", "i1", "v1", "f1", "t2"}) << true << true
            << QStringList{"read_receipts u2@im.test t1", "read_receipts u2@im.test i1",
                           "read_receipts u2@im.test t2"}
            << QStringList{"0:u2:b1", "0:u2:a1", "0:u2:v1", "0:u2:f1"} << "";
        QTest::newRow("bulk read, setting off still reports the items answered at once")
            << bulk({"t1", "b1", "a1", "v1", "f1"}) << false << true << none
            << QStringList{"0:u2:b1", "0:u2:a1", "0:u2:v1", "0:u2:f1"} << "";
        QTest::newRow("group read skips unknown uids and answers media at once")
            << group({"gt", "zz", "ga", "gb"}, false) << true << true
            << QStringList{"muc_read_receipts " + status +
                           j(" {'messageidlist':['gt'],'mucroom':'u1_1'}")}
            << QStringList{"0:u1_1:ga", "0:u1_1:gb"} << "id";
        QTest::newRow("group read of voice only still sends an empty receipt")
            << group({"ga", "ga2"}, false) << true << true
            << QStringList{"muc_read_receipts " + status +
                           j(" {'messageidlist':[],'mucroom':'u1_1'}")}
            << QStringList{"0:u1_1:ga", "0:u1_1:ga2"} << "id";
        QTest::newRow("group read with force looks nothing up")
            << group({"x1", "ga"}, true) << true << true
            << QStringList{"muc_read_receipts " + status +
                           j(" {'messageidlist':['x1','ga'],'mucroom':'u1_1'}")}
            << none << "id";
        QTest::newRow("group read, setting off reports nothing")
            << group({"gt", "ga"}, false) << false << true << none << none << "";
        QTest::newRow("single read of a single-chat voice message")
            << single("a1") << true << true << QStringList{"read_receipts u2@im.test a1"} << none
            << "";
        QTest::newRow("single read of a group voice message")
            << single("ga") << true << true
            << QStringList{"muc_read_receipts " + status +
                           j(" {'messageidlist':['ga'],'mucroom':'u1_1'}")}
            << none << "";
        QTest::newRow("single read, unknown uid")
            << single("zz") << true << true << none << none << "";
        QTest::newRow("burn") << burnt("b1") << true << true
                              << QStringList{"destroy_receipts u2@im.test b1"} << none << "id";
        QTest::newRow("burn, setting off") << burnt("b1") << true << false << none << none << "";
        QTest::newRow("burn, read setting off does not matter")
            << burnt("b1") << false << true << QStringList{"destroy_receipts u2@im.test b1"} << none
            << "id";
        QTest::newRow("burn, unknown uid") << burnt("zz") << true << true << none << none << "";
        QTest::newRow("group burn")
            << groupBurnt({"gb", "gt"}) << true << true
            << QStringList{"muc_destroy_receipts " + status +
                           j(" {'messageidlist':['gb','gt'],'mucroom':'u1_1'}")}
            << none << "id";
        QTest::newRow("group burn with one unknown uid sends nothing")
            << groupBurnt({"gb", "zz", "gt"}) << true << true << none << none << "";
        QTest::newRow("group burn, setting off")
            << groupBurnt({"gb"}) << true << false << none << none << "";
    }
    void receipts() {
        QFETCH(Op, op);
        QFETCH(bool, readReceipts);
        QFETCH(bool, burnReceipts);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, heard);
        QFETCH(QString, returns);
        Harness h;
        userSettings(userSettingsName()).sendRecvReadReceipts = readReceipts;
        userSettings(userSettingsName()).sendDestroyReceipts = burnReceipts;
        const QString result = op(h.m(), h.handler());
        QCOMPARE(h.ctrl(), sent);
        QCOMPARE(h.recorder.results, heard);
        if (returns == QLatin1String("id")) QCOMPARE(result, h.ctrlMessages().first().uniqueId());
        else QVERIFY(result.isEmpty());
        // What was sent lives as a delivery task of 6 tries, 10 s each, whose time-out
        // reaches the handler; nothing else is ever reported.
        h.fx.tick(60);
        QCOMPARE(h.fx.messages().size(), sent.size() * 6);
        QCOMPARE(h.recorder.results.mid(0, heard.size()), heard);
        for (const QString &late : h.recorder.results.mid(heard.size()))
            QVERIFY2(!sent.isEmpty() && late.startsWith(QLatin1String("2:")), qPrintable(late));
    }

    // A failed first write: empty result or false, and the line naming the uids.
    void failedWrite_data() {
        QTest::addColumn<Op>("op");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("level");
        QTest::newRow("read") << Op([](XmppManager &m, XmppResultHandlerPtr h) {
            return m.userMessageRead("u2", "t1", h);
        }) << "send read receipt message for peer message t1 failed."
                              << "E";
        QTest::newRow("recv") << Op([](XmppManager &m, XmppResultHandlerPtr h) {
            return m.userMessageRecv("u2", "t1", h);
        }) << "send recv receipt message for message t1 failed."
                              << "E";
        QTest::newRow("group burn") << Op([](XmppManager &m, XmppResultHandlerPtr h) {
            return m.groupMessagesBurnt("u1_1", {"gt", "gb"}, h);
        }) << "send group burn receipt message for messages gt,gb failed."
                                    << "E";
        QTest::newRow("attention") << Op([](XmppManager &m, XmppResultHandlerPtr) {
            return yes(m.addMsgToAttention("u1_1", "gt"));
        }) << "send group add msg to attention. messages gt failed."
                                   << "E";
        QTest::newRow("destroy receipt") << Op([](XmppManager &m, XmppResultHandlerPtr) {
            return yes(m.messageDestroyed("u2", {"t1"}, "s9"));
        }) << "failed send remote destroy receipt command to message uids t1"
                                         << "W";
        QTest::newRow("room destroy receipt") << Op([](XmppManager &m, XmppResultHandlerPtr) {
            return yes(m.peerDestroyed("u1_1", "u2", "s9"));
        }) << "failed send room remote destroy receipt command to group"
                                              << "W";
        QTest::newRow("bulk destroy") << Op([](XmppManager &m, XmppResultHandlerPtr) {
            return yes(m.remoteDestroyMessages("u2", {"t1", "t2"}));
        }) << "failed send bulk remote destroy command to message uids t1,t2"
                                      << "E";
        QTest::newRow("room destroy") << Op([](XmppManager &m, XmppResultHandlerPtr) {
            return yes(m.remoteDestroyMessages("u1_1", {}));
        }) << "failed send room remote destroy command"
                                      << "E";
    }
    void failedWrite() {
        QFETCH(Op, op);
        QFETCH(QString, line);
        QFETCH(QString, level);
        Harness h;
        LogCapture log;
        h.fx.writable = false;
        const QString result = op(h.m(), h.handler());
        QVERIFY(result.isEmpty() || result == QLatin1String("false"));
        QCOMPARE(h.ctrl().size(), 1);
        QCOMPARE(levelOf(log, line), level);
    }

    // The confirmations of a remote destroy carried out here, and the commands themselves:
    // which message goes where for each kind of peer and number of uids.
    void destroy_data() {
        QTest::addColumn<Op>("op");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("receivedId");
        const auto confirm = [](const char *peer, QStringList uids) {
            return Op([=](XmppManager &m, XmppResultHandlerPtr) {
                return yes(m.messageDestroyed(QLatin1String(peer), uids, QStringLiteral("s9")));
            });
        };
        const auto confirmPeer = [](const char *peer) {
            return Op([=](XmppManager &m, XmppResultHandlerPtr) {
                return yes(m.peerDestroyed(QLatin1String(peer), QStringLiteral("u3"),
                                           QStringLiteral("s9")));
            });
        };
        const auto command = [](const char *peer, QStringList uids) {
            return Op([=](XmppManager &m, XmppResultHandlerPtr) {
                return yes(m.remoteDestroyMessages(QLatin1String(peer), uids));
            });
        };
        const QString rd = QStringLiteral("u2@remotedestroy.im.test");
        const QString grd = QStringLiteral("gremotedestroy.im.test");
        const QStringList none;

        QTest::newRow("confirm user, no uid") << confirm("u2", {}) << none << "";
        QTest::newRow("confirm user, one uid")
            << confirm("u2", {"t1"}) << QStringList{"remote_destroy_receipts " + rd + " t1"}
            << "s9";
        QTest::newRow("confirm user, several uids")
            << confirm("u2", {"t1", "t2"})
            << QStringList{"bulk_remote_destroy_receipts " + rd +
                           j(" {'destroy_msgs_id_list_key':['t1','t2']}")}
            << "s9";
        QTest::newRow("confirm group, first uid only")
            << confirm("u1_1", {"gt", "ga", "gb"})
            << QStringList{"muc_remote_destroy_receipts " + grd +
                           j(" {'messageid':'gt','mucroom':'u1_1'}")}
            << "s9";
        QTest::newRow("confirm group, no uid") << confirm("u1_1", {}) << none << "";
        QTest::newRow("confirm channel") << confirm("news", {"c1"}) << none << "";
        QTest::newRow("confirm whole chat of a user")
            << confirmPeer("u2")
            << QStringList{"bulk_remote_destroy_receipts " + rd +
                           j(" {'destroy_msgs_id_list_key':[]}")}
            << "s9";
        QTest::newRow("confirm whole room") << confirmPeer("u1_1")
                                            << QStringList{"room_remote_destroy_receipts " + grd +
                                                           j(" {'mucroom':'u1_1','sender':'u3'}")}
                                            << "s9";
        QTest::newRow("confirm whole chat of a bot") << confirmPeer("bot_7") << none << "";

        QTest::newRow("destroy user chat")
            << command("u2", {}) << QStringList{"jid_remote_destroy " + rd + " u1@im.test"} << "";
        QTest::newRow("destroy one message")
            << command("u2", {"t1"}) << QStringList{"remote_destroy " + rd + " t1"} << "";
        QTest::newRow("destroy messages")
            << command("u2", {"t1", "t2"})
            << QStringList{"bulk_remote_destroy " + rd +
                           j(" {'destroy_msgs_id_list_key':['t1','t2']}")}
            << "";
        QTest::newRow("destroy room history")
            << command("u1_1", {})
            << QStringList{"room_remote_destroy " + grd + j(" {'mucroom':'u1_1'}")} << "";
        QTest::newRow("destroy one group message")
            << command("u1_1", {"gt"})
            << QStringList{"bulk_remote_destroy " + grd +
                           j(" {'messageidlist':['gt'],'mucroom':'u1_1'}")}
            << "";
        QTest::newRow("destroy group messages")
            << command("u1_1", {"gt", "ga"})
            << QStringList{"bulk_remote_destroy " + grd +
                           j(" {'messageidlist':['gt','ga'],'mucroom':'u1_1'}")}
            << "";
        QTest::newRow("destroy in a channel") << command("news", {"c1"}) << none << "";
        QTest::newRow("destroy in a bot chat") << command("bot_7", {}) << none << "";
    }
    void destroy() {
        QFETCH(Op, op);
        QFETCH(QStringList, sent);
        QFETCH(QString, receivedId);
        Harness h;
        QCOMPARE(op(h.m(), XmppResultHandlerPtr()), QStringLiteral("true"));
        QCOMPARE(h.ctrl(), sent);
        // The id of the command being confirmed travels as a property of its own.
        for (const SentStanza &m : h.fx.messages())
            QCOMPARE(m.xml.contains(QLatin1String("<value type=\"string\">s9</value>")),
                     !receivedId.isEmpty());
    }

    // A remote destroy asked of a user marks the own messages it names, the whole chat's
    // at that moment for an empty list, once the request went out: never the peer's, nor
    // those of another chat, nor any when it could not be written. What goes out names each
    // message by its wire uid, also one kept here under its chat's key.
    void destroyAskedMarks_data() {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QStringList>("marked");
        const QString rd = QStringLiteral("u2@remotedestroy.im.test");
        const QString key = Message::chatKey(QStringLiteral("x1"), QStringLiteral("u2"));
        QTest::newRow("own and the peer's")
            << QStringList{"o1", "t1"} << true
            << "bulk_remote_destroy " + rd + j(" {'destroy_msgs_id_list_key':['o1','t1']}")
            << QStringList{"o1"};
        QTest::newRow("kept under its chat's key")
            << QStringList{key} << true << "remote_destroy " + rd + " x1" << QStringList{key};
        QTest::newRow("whole chat")
            << QStringList() << true << "jid_remote_destroy " + rd + " u1@im.test"
            << QStringList{"o1", "o2", key};
        QTest::newRow("not written")
            << QStringList{"o1"} << false << "remote_destroy " + rd + " o1" << QStringList();
    }
    void destroyAskedMarks() {
        QFETCH(QStringList, ids);
        QFETCH(bool, writable);
        QFETCH(QString, sent);
        QFETCH(QStringList, marked);
        Harness h;
        // Own messages of the chat with u2 (one under its chat's key: the group holds "x1"),
        // and of the group.
        const auto own = [](const QString &uid, const char *with) {
            RegistryTest::Spec s;
            s.uid = uid;
            s.with = QLatin1String(with);
            s.src = QStringLiteral("u1");
            s.received = false;
            RegistryTest::store(s);
        };
        own(QStringLiteral("o1"), "u2");
        own(QStringLiteral("o2"), "u2");
        own(QStringLiteral("x1"), "u1_1");
        own(Message::chatKey(QStringLiteral("x1"), QStringLiteral("u2")), "u2");
        h.fx.writable = writable;
        QCOMPARE(h.m().remoteDestroyMessages(QStringLiteral("u2"), ids), writable);
        QCOMPARE(h.ctrl(), QStringList{sent});
        // Kept with the message: read back from the store.
        QStringList found;
        for (const QString &uid :
             {QStringLiteral("o1"), QStringLiteral("o2"), QStringLiteral("x1"),
              QStringLiteral("t1"), Message::chatKey(QStringLiteral("x1"), QStringLiteral("u2"))}) {
            Message stored(uid);
            QVERIFY(stored.load());
            if (stored.remoteDestroyAsked()) found << uid;
        }
        QCOMPARE(found, marked);
    }

    // Invitations go to every callee but the own account (and an entry without a name,
    // which has no address), each with the whole list; the walk stops at the first failed
    // write.
    void calls() {
        Harness h;
        const QList<QVariant> callees{callee("u2"), callee("u1"), callee("u3")};
        QVERIFY(h.m().voipCall("c1", "u1", "standup", callees, true, false));
        const QList<ChatMessage> sent = h.ctrlMessages();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).to(), QStringLiteral("u2@im.test"));
        QCOMPARE(sent.at(1).to(), QStringLiteral("u3@im.test"));
        for (const ChatMessage &m : sent) {
            QCOMPARE(m.ctrlMsgType(), QStringLiteral("voip_call"));
            const QJsonObject body = QJsonDocument::fromJson(m.body().toUtf8()).object();
            QCOMPARE(body.value("callId").toString(), QStringLiteral("c1"));
            QCOMPARE(body.value("callees").toArray().size(), 3);
            QCOMPARE(body.value("video").toBool(), true);
        }

        h.fx.sent.clear();
        QVERIFY(h.m().voipCallDuringVideo("c1", "u1", "standup", callees,
                                          {callee("u4"), callee("u1"), QVariantMap()}, true, true));
        QCOMPARE(h.ctrlMessages().size(), 1);
        QCOMPARE(h.ctrlMessages().first().to(), QStringLiteral("u4@im.test"));

        h.fx.sent.clear();
        h.fx.writable = false;
        LogCapture log;
        QVERIFY(!h.m().voipCall("c1", "u1", "standup", callees, true, false));
        QCOMPARE(h.ctrlMessages().size(), 1);
        QCOMPARE(levelOf(log, "failed send video call command"), QStringLiteral("W"));
    }

    void callControls_data() {
        QTest::addColumn<Op>("op");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("flag");
        const QList<QVariant> callees{callee("u2"), callee("u3")};
        QTest::newRow("kick") << Op([=](XmppManager &m, XmppResultHandlerPtr) {
            return yes(m.voipKick("c1", "ignored", "u3", "u1", callees));
        }) << "voip_kick"
                              << "";
        QTest::newRow("audio") << Op([=](XmppManager &m, XmppResultHandlerPtr) {
            return yes(m.voipAudioCtrl("c1", "ignored", "u3", "u1", callees, true));
        }) << "voip_audio_control"
                               << "true";
        QTest::newRow("video") << Op([=](XmppManager &m, XmppResultHandlerPtr) {
            return yes(m.voipVideoCtrl("c1", "ignored", "u3", "u1", callees, false));
        }) << "voip_video_control"
                               << "false";
    }
    void callControls() {
        QFETCH(Op, op);
        QFETCH(QString, kind);
        QFETCH(QString, flag);
        Harness h;
        QCOMPARE(op(h.m(), {}), QStringLiteral("true"));
        const QList<ChatMessage> sent = h.ctrlMessages();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().to(), QStringLiteral("u3@im.test"));
        QCOMPARE(sent.first().ctrlMsgType(), kind);
        const QJsonObject body = QJsonDocument::fromJson(sent.first().body().toUtf8()).object();
        QCOMPARE(body.value("callees").toArray().size(), 2);
        if (!flag.isEmpty()) QCOMPARE(body.value("outputswitch").toVariant().toString(), flag);
    }

    // Not connected: nothing sent, false or an empty id, and the operation's line.
    void disconnected_data() {
        QTest::addColumn<Op>("op");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("level");
        const QList<QVariant> callees{callee("u2")};
        QTest::newRow("call") << Op([=](XmppManager &m, XmppResultHandlerPtr) {
            return yes(m.voipCall("c1", "u1", "s", callees, false, false));
        }) << "voipCall failed! xmpp disconnect"
                              << "W";
        QTest::newRow("call during video") << Op([=](XmppManager &m, XmppResultHandlerPtr) {
            return yes(m.voipCallDuringVideo("c1", "u1", "s", callees, callees, false, false));
        }) << "voipCallDuringVideo failed! xmpp disconnect"
                                           << "W";
        QTest::newRow("kick") << Op([=](XmppManager &m, XmppResultHandlerPtr) {
            return yes(m.voipKick("c1", "", "u2", "u1", callees));
        }) << "voipKick failed! xmpp disconnect"
                              << "E";
        QTest::newRow("audio") << Op([=](XmppManager &m, XmppResultHandlerPtr) {
            return yes(m.voipAudioCtrl("c1", "", "u2", "u1", callees, true));
        }) << "voipAudioCtrl failed! xmpp disconnect"
                               << "W";
        QTest::newRow("video") << Op([=](XmppManager &m, XmppResultHandlerPtr) {
            return yes(m.voipVideoCtrl("c1", "", "u2", "u1", callees, true));
        }) << "voipVideoCtrl failed! xmpp disconnect"
                               << "W";
        QTest::newRow("video invitation") << Op([](XmppManager &m, XmppResultHandlerPtr) {
            return m.voipVideoInviteRequest("c1", "s", {"u2"}, {"u2"});
        }) << "voipVideoInviteRequest failed! xmpp disconnect"
                                          << "W";
    }
    void disconnected() {
        QFETCH(Op, op);
        QFETCH(QString, line);
        QFETCH(QString, level);
        for (int state : {0, 1}) {
            Harness h;
            h.fx.clientState = state;
            LogCapture log;
            const QString result = op(h.m(), {});
            QVERIFY(result.isEmpty() || result == QLatin1String("false"));
            QVERIFY(h.fx.sent.isEmpty());
            QCOMPARE(levelOf(log, line), level);
        }
    }

    // The group video invitation as protoc reads it, sent 6 times 10 s apart with nobody
    // told of the outcome.
    void videoInvitation() {
        Harness h;
        const QString id = h.m().voipVideoInviteRequest("c7", "weekly", {"u2", "u3"}, {"u3"});
        QVERIFY(!id.isEmpty());
        const SentStanza sent = h.fx.iqs().first();
        QCOMPARE(sent.id, id);
        QCOMPARE(sent.type, QStringLiteral("get"));
        QCOMPARE(sent.element, QStringLiteral("mcuinviterequest"));
        QCOMPARE(sent.xmlns, iqNamespace("mcuinviterequest"));
        QCOMPARE(protocDecode("McuInviteRequest", QByteArray::fromBase64(sent.req.toLatin1())),
                 QStringLiteral("callId: \"c7\"\nsubject: \"weekly\"\nmemberlist: \"u2\"\n"
                                "memberlist: \"u3\"\npushlist: \"u3\"\ntype: VideoMcu\n"));
        h.fx.tick(59);
        QCOMPARE(h.fx.iqs().size(), 6);
        QVERIFY(h.m().iqManager()->hasTask(id));
        h.fx.tick(1);
        QVERIFY(!h.m().iqManager()->hasTask(id));

        h.fx.writable = false;
        QVERIFY(h.m().voipVideoInviteRequest("c8", "weekly", {"u2"}, {}).isEmpty());
    }

    // The dispatch of received control messages reaches the manager's signals; a destroy
    // is confirmed to its requester before the user interface hears of it, and every
    // control stanza is confirmed to the server.
    void receivedControlMessages() {
        Harness h;
        QStringList order;
        connect(&h.m(), &XmppManager::readReceiptReceived, this,
                [&](QString peer, QString id) { order << "read " + peer + " " + id; });
        connect(&h.m(), &XmppManager::remoteDestroyReceived, this,
                [&](QString peer, QStringList ids) {
                    order << QStringLiteral("destroyed %1 %2 after %3 messages")
                                 .arg(peer, ids.join(','))
                                 .arg(h.fx.messages().size());
                });
        connect(&h.m(), &XmppManager::incomingVoipCall, this,
                [&](QString peer, QString callId, QString, QString, QList<QVariant>, bool video,
                    bool) { order << "call " + peer + " " + callId + " " + yes(video); });
        const auto deliver = [&](const char *props, const QString &body, const char *from) {
            auto m = QSharedPointer<ChatMessage>::create();
            QDomDocument doc;
            QVERIFY(
                doc.setContent(stanza(QString::fromLatin1("type=message.prop.type.ctrl;") + props,
                                      body.toHtmlEscaped(),
                                      QStringLiteral("type='chat' id='s%1' from='%2'")
                                          .arg(order.size())
                                          .arg(QLatin1String(from))),
                               true));
            m->parse(doc.documentElement());
            h.m().messageManager()->handleCtrlMessage(m);
        };
        RegistryTest::Spec own; // what the peer's read receipt reports on
        own.uid = QStringLiteral("o1");
        own.src = QStringLiteral("u1");
        own.received = false;
        RegistryTest::store(own);
        deliver("ctrl.msgtype=read_receipts;id=r1", "o1", "u2@im.test/pc");
        deliver("ctrl.msgtype=remote_destroy;id=d1", "t2", "u2@im.test/pc");
        deliver("ctrl.msgtype=voip_call;id=v1",
                j("{'callId':'c5','caller':'u2@im.test','callees':[{'name':'u1'}],"
                  "'subject':'s','video':true,'conference':false}"),
                "u2@im.test/pc");
        QCOMPARE(order, (QStringList{"read u2 o1", "destroyed u2 t2 after 2 messages",
                                     "call u2 c5 true"}));
        QCOMPARE(h.ctrl(), QStringList{"remote_destroy_receipts u2@remotedestroy.im.test t2"});
        QVERIFY(
            h.fx.messages().at(1).xml.contains(QLatin1String("<value type=\"string\">s1</value>")));
        QStringList acknowledged;
        for (const SentStanza &s : h.fx.messages()) {
            QDomDocument doc;
            doc.setContent(s.xml, true);
            const QDomElement r =
                doc.documentElement().firstChildElement(QStringLiteral("received"));
            if (!r.isNull()) acknowledged << r.attribute(QStringLiteral("id"));
        }
        QCOMPARE(acknowledged, (QStringList{"s0", "s1", "s2"}));
    }

    // Each plain report of the control dispatch comes out as the manager's signal of the
    // same name with the same arguments, and as no other.
    void controlReports_data() {
        QTest::addColumn<Report>("report");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QVariantList>("arguments");
        const QString p = QStringLiteral("u2");
        const QString id = QStringLiteral("m1");
        const QStringList ids{"m1", "m2"};
        const QVariantList callees{QStringLiteral("u3"), QStringLiteral("u4")};
        const auto row = [](const char *name, Report report, const QVariantList &arguments) {
            QTest::newRow(name) << report << QByteArray(name) << arguments;
        };
        row("recvReceiptReceived", [=](ControlMessageSink &s) { s.recvReceiptReceived(p, id); },
            {p, id});
        row("readReceiptReceived", [=](ControlMessageSink &s) { s.readReceiptReceived(p, id); },
            {p, id});
        row("burnReceiptReceived", [=](ControlMessageSink &s) { s.burnReceiptReceived(p, ids); },
            {p, ids});
        row("groupSomeoneReadReceiptReceived",
            [=](ControlMessageSink &s) { s.groupSomeoneReadReceiptReceived("g1", id); },
            {"g1", id});
        row("groupAllReadReceiptReceived",
            [=](ControlMessageSink &s) { s.groupAllReadReceiptReceived("g2", id); }, {"g2", id});
        row("groupSomeoneBurntReceiptReceived",
            [=](ControlMessageSink &s) { s.groupSomeoneBurntReceiptReceived("g3", id); },
            {"g3", id});
        row("groupAllBurntReceiptReceived",
            [=](ControlMessageSink &s) { s.groupAllBurntReceiptReceived("g4", id); }, {"g4", id});
        row("remoteDestroyReceived",
            [=](ControlMessageSink &s) { s.remoteDestroyReceived(p, ids); }, {p, ids});
        row("peerRemoteDestroyReceived",
            [=](ControlMessageSink &s) { s.peerRemoteDestroyReceived(p, "u5", 77); },
            {p, "u5", quint64(77)});
        row("incomingVoipCall",
            [=](ControlMessageSink &s) {
                s.incomingVoipCall(p, "c1", "weekly", "u2", callees, true, false);
            },
            {p, "c1", "weekly", "u2", QVariant(callees), true, false});
        row("incomingVoipKick",
            [=](ControlMessageSink &s) { s.incomingVoipKick(p, "c2", "u6", callees); },
            {p, "c2", "u6", QVariant(callees)});
        row("incomingVoipAudioCtrl",
            [=](ControlMessageSink &s) { s.incomingVoipAudioCtrl(p, "c3", "u7", callees, true); },
            {p, "c3", "u7", QVariant(callees), true});
        row("incomingVoipVideoCtrl",
            [=](ControlMessageSink &s) { s.incomingVoipVideoCtrl(p, "c4", "u8", callees, false); },
            {p, "c4", "u8", QVariant(callees), false});
        row("translateAttention",
            [=](ControlMessageSink &s) { s.translateAttention("u1_1", "g1"); }, {"u1_1", "g1"});
        row("logsCollectionCmdReceived",
            [=](ControlMessageSink &s) { s.logsCollectionCmdReceived("k1", "t0", "t1"); },
            {"k1", "t0", "t1"});
    }
    void controlReports() {
        QFETCH(Report, report);
        QFETCH(QByteArray, signal);
        QFETCH(QVariantList, arguments);
        Harness h;
        // The manager's sink is one of its children.
        ControlMessageSink *sink = nullptr;
        for (QObject *child : h.m().children())
            if ((sink = dynamic_cast<ControlMessageSink *>(child))) break;
        QVERIFY(sink);
        // A spy on every signal a report may become.
        QMap<QByteArray, std::shared_ptr<QSignalSpy>> spies;
        const QMetaObject *meta = h.m().metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal) continue;
            const QByteArray signature = QByteArray("2") + method.methodSignature();
            spies.insert(method.name(),
                         std::make_shared<QSignalSpy>(&h.m(), signature.constData()));
        }
        QVERIFY(spies.contains(signal));
        report(*sink);
        for (auto it = spies.cbegin(); it != spies.cend(); ++it)
            QVERIFY2(it.value()->size() == (it.key() == signal ? 1 : 0), it.key().constData());
        QCOMPARE(spies.value(signal)->at(0), arguments);
    }

    // Asked for from another thread (stored history), the delivery receipt is made and
    // written on the manager's thread.
    void receiptFromAnotherThread() {
        Harness h;
        QList<QThread *> writers;
        h.m().messageManager()->setStanzaWriter([&](const JxStanza &) {
            writers << QThread::currentThread();
            return true;
        });
        QString fromThread = QStringLiteral("unset");
        QThread *pull = QThread::create([&] {
            for (const char *uid : {"t1", "t2", "zz"})
                fromThread = h.m().userMessageRecv("u2", QLatin1String(uid), h.handler());
        });
        pull->start();
        QVERIFY(pull->wait(60000));
        delete pull;
        QVERIFY(fromThread.isEmpty());
        QTRY_COMPARE(writers.size(), 2);
        QCOMPARE(writers, (QList<QThread *>{QThread::currentThread(), QThread::currentThread()}));
    }

    // The log names ids and uids, never what the messages say.
    void logsHoldIdsOnly() {
        Harness h;
        LogCapture log;
        h.m().userMessagesRead("u2", {"t1", "a1", "zz"}, h.handler());
        (void)h.m().groupMessagesRead("u1_1", {"gt", "ga"}, h.handler(), false);
        (void)h.m().voipCall("c1", "u1", QLatin1String(kSecret), {callee("u2")}, false, false);
        h.fx.writable = false;
        (void)h.m().userMessageRecv("u2", "t2", h.handler());
        (void)h.m().userMessageBurnt("u2", "b1", h.handler());
        (void)h.m().groupMessagesBurnt("u1_1", {"gb"}, h.handler());
        h.fx.tick(60);
        QVERIFY(
            log.contains("send user read receipt for message t1, burn type: 0, message type:1"));
        QVERIFY(log.contains("send read receipt for unknown message zz"));
        QVERIFY(log.contains("send recv receipt message for message t2 failed."));
        QVERIFY(!log.contains(QLatin1String(kSecret)));
        QVERIFY(!log.contains(QLatin1String("secret")));
    }

    // The report of a finished log collection, as the application server receives it:
    // the query keys in order with percent-encoded values, over HTTPS that the client
    // verified; the port is left out of the address when it is 0.
    void logCollectionReport_data() {
        QTest::addColumn<bool>("portInHost");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("port") << false << true;
        QTest::newRow("port 0") << true << true;
        QTest::newRow("untrusted server") << false << false;
    }
    void logCollectionReport() {
        QFETCH(bool, portInHost);
        QFETCH(bool, trusted);
        Harness h;
        TestServers::AppServerStandIn app;
        QVERIFY(app.start());
        app.setRow("/app/log/collect_result", 200, R"({"return_code":0})");
        if (trusted) OrvoNetWork::setExtraCaCertificates({app.caCertificate()});
        // With port 0 an address that already names the port works only when no ":0"
        // is added to it.
        server().appSrvHost = portInHost ? app.hostPort() : QStringLiteral("127.0.0.1");
        server().appSrvPort = portInHost ? 0 : app.port();
        LogCapture log;
        QVERIFY(h.m().logsCollectionReport("c 1&x=2", "https://store.test/logs?a=1&b=2#z"));
        QTRY_COMPARE_WITH_TIMEOUT(OrvoNetWork::pendingCount(), 0, 30000);
        OrvoNetWork::setExtraCaCertificates({});
        const auto requests = app.requestsTo("/app/log/collect_result");
        if (!trusted) {
            QVERIFY(requests.isEmpty());
            QVERIFY(log.contains("log collection report c 1&x=2 failed("));
            return;
        }
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("GET"));
        QCOMPARE(requests.first().path,
                 QByteArray("/app/log/collect_result?collect_id=c%201%26x%3D2"
                            "&logurl=https%3A%2F%2Fstore.test%2Flogs%3Fa%3D1%26b%3D2%23z"
                            "&status=success"));
    }
};

QTEST_GUILESS_MAIN(TestReceipts)
#include "tst_receipts.moc"
