// Control messages: every outgoing kind's addressee, stanza type, body, "with", ids and
// receipt reference; the bodies against Python's compact sorted JSON; how each incoming
// kind reads its peer and ids, bad bodies included; time and timestamp as one instant.

#include "MessageManagerFixture.h"
#include "session/login/sessionstate.h"
#include "session/message/DestroyMessages.h"
#include "session/message/ReceiptMessages.h"
#include "session/message/VoipMessages.h"
#include "support/PythonScript.h"
#include "support/TempWorkingDir.h"

#include <QDateTime>
#include <QDomDocument>
#include <QJsonDocument>
#include <QXmlStreamWriter>
#include <QtTest/QtTest>

#include <memory>

using namespace Xmpp;

namespace {

const QStringList kIds{QStringLiteral("a1"), QStringLiteral("b2")};

// The outgoing kinds by row name, built with the same arguments in every run.
std::unique_ptr<ChatMessage> build(const QString &row) {
    const QList<QVariant> callees{QVariantMap{{QStringLiteral("name"), QStringLiteral("u3")},
                                              {QStringLiteral("nick"), QStringLiteral("Ann")}}};
    if (row == "recv") return std::make_unique<RecvReceiptMessage>("bob", "m1");
    if (row == "recv assistant")
        return std::make_unique<RecvReceiptMessage>("customerservice", "m1");
    if (row == "recv name containing assistant")
        return std::make_unique<RecvReceiptMessage>("customerservice7", "m1");
    if (row == "read assistant")
        return std::make_unique<ReadReceiptMessage>("customerservice", "m1");
    if (row == "burn assistant")
        return std::make_unique<BurnReceiptMessage>("customerservice", "m1");
    if (row == "group read") return std::make_unique<GroupReadReceiptMessage>("u100_7", kIds);
    if (row == "group burn") return std::make_unique<GroupBurnReceiptMessage>("g1", kIds);
    if (row == "attention") return std::make_unique<GroupAddMsgToAttentionMessage>("g1", "m1");
    if (row == "remote destroy") return std::make_unique<RemoteDestroyMessage>("bob", "m1");
    if (row == "bulk destroy") return std::make_unique<BulkRemoteDestroyMessage>("bob", kIds);
    if (row == "jid destroy") return std::make_unique<JidRemoteDestroyMessage>("bob");
    if (row == "group destroy") return std::make_unique<GroupRemoteDestroyMessage>("g1", kIds);
    if (row == "room destroy") return std::make_unique<RoomRemoteDestroyMessage>("g1");
    if (row == "destroy receipt")
        return std::make_unique<DestroyReceiptMessage>("bob", "m1", "req1");
    if (row == "bulk destroy receipt")
        return std::make_unique<BulkDestroyReceiptsMessage>("bob", QStringList(), "req1");
    if (row == "group destroy receipt")
        return std::make_unique<GroupDestroyReceiptMessage>("g1", "m1", "req1");
    if (row == "room destroy receipt")
        return std::make_unique<RoomDestroyReceiptMessage>("g1", "alice", "req1");
    if (row == "call")
        return std::make_unique<VoipCallMessage>("u2", "c1", "hi", "u1", callees, true, false);
    if (row == "kick")
        return std::make_unique<VoipKickMessage>("u2", "c1", "u1", QList<QVariant>());
    if (row == "audio")
        return std::make_unique<VoipAudioCtrlMessage>("u2", "c1", "u1", callees, true);
    if (row == "video")
        return std::make_unique<VoipVideoCtrlMessage>("u2", "c1", "u1", callees, false);
    return nullptr;
}

QSharedPointer<ChatMessage> received(const QString &from, const QString &body,
                                     const QString &with = QString()) {
    auto message = QSharedPointer<ChatMessage>::create();
    message->setFrom(from);
    message->setBody(body);
    message->setWith(with);
    message->setTimestamp(QStringLiteral("1700000000123"));
    return message;
}

} // namespace

class TestCtrlMessages : public QObject {
    Q_OBJECT

    TestSupport::TempWorkingDir m_dir;
    MessageTest::OwnAccount m_account{QStringLiteral("ex.com")};

private slots:
    void initTestCase() { setSelf(QStringLiteral("u1")); }

    void outgoing_data() {
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("stanzaType");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QString>("idProperty"); // "" none; the stanza id then differs
        QTest::addColumn<QString>("receivedId");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("hasTextTime");

        const int chat = JxMessage::Chat;
        const QString bob = "bob@ex.com";
        const QString bobService = "bob@remotedestroy.ex.com";
        const QString gService = "gremotedestroy.ex.com";
        const QString g1 = "g1@conference.ex.com";
        const QString m1 = "m1";
        const QStringList one{m1};
        QTest::newRow("recv") << bob << chat << "recv_receipts" << m1 << bob << ""
                              << ""
                              << "bob"
                              << "" << one << true;
        QTest::newRow("recv assistant")
            << "customerservice.ex.com" << chat << "recv_receipts" << m1 << "customerservice.ex.com"
            << ""
            << ""
            << "customerservice"
            << "" << one << true;
        QTest::newRow("recv name containing assistant")
            << "customerservice7@ex.com" << chat << "recv_receipts" << m1
            << "customerservice7@ex.com"
            << ""
            << ""
            << "customerservice7"
            << "" << one << true;
        QTest::newRow("read assistant")
            << "customerservice.ex.com" << chat << "read_receipts" << m1 << "customerservice.ex.com"
            << ""
            << ""
            << "customerservice"
            << "" << one << true;
        QTest::newRow("burn assistant") << "customerservice@ex.com" << chat << "destroy_receipts"
                                        << m1 << "customerservice@ex.com"
                                        << ""
                                        << ""
                                        << "customerservice"
                                        << "" << one << true;
        QTest::newRow("group read") << "mucmessagestatus.ex.com" << chat << "muc_read_receipts"
                                    << R"({"messageidlist":["a1","b2"],"mucroom":"u100_7"})"
                                    << ""
                                    << ""
                                    << ""
                                    << "u100_7"
                                    << "" << kIds << true;
        QTest::newRow("group burn") << "mucmessagestatus.ex.com" << chat << "muc_destroy_receipts"
                                    << R"({"messageidlist":["a1","b2"],"mucroom":"g1"})"
                                    << ""
                                    << ""
                                    << ""
                                    << "g1"
                                    << "" << kIds << true;
        QTest::newRow("attention")
            << g1 << int(JxMessage::GroupChat) << "translate_atten_msg" << m1 << g1 << m1 << ""
            << ""
            << "" << QStringList() << true;
        QTest::newRow("remote destroy")
            << bobService << chat << "remote_destroy" << m1 << bob << m1 << ""
            << "bob"
            << "" << one << true;
        QTest::newRow("bulk destroy") << bobService << chat << "bulk_remote_destroy"
                                      << R"({"destroy_msgs_id_list_key":["a1","b2"]})" << bob << ""
                                      << ""
                                      << "bob"
                                      << "" << kIds << true;
        QTest::newRow("jid destroy") << bobService << chat << "jid_remote_destroy"
                                     << "u1@ex.com" << bob << ""
                                     << ""
                                     << "bob"
                                     << "" << QStringList() << true;
        QTest::newRow("group destroy")
            << gService << chat << "bulk_remote_destroy"
            << R"({"messageidlist":["a1","b2"],"mucroom":"g1"})" << g1 << ""
            << ""
            << "g1"
            << "" << kIds << true;
        QTest::newRow("room destroy") << gService << chat << "room_remote_destroy"
                                      << R"({"mucroom":"g1"})" << g1 << ""
                                      << ""
                                      << "g1"
                                      << "" << QStringList() << true;
        QTest::newRow("destroy receipt")
            << bobService << chat << "remote_destroy_receipts" << m1 << bob << m1 << "req1"
            << "bob"
            << "" << one << true;
        QTest::newRow("bulk destroy receipt")
            << bobService << chat << "bulk_remote_destroy_receipts"
            << R"({"destroy_msgs_id_list_key":[]})" << bob << ""
            << "req1"
            << "bob"
            << "" << QStringList() << true;
        QTest::newRow("group destroy receipt") << gService << chat << "muc_remote_destroy_receipts"
                                               << R"({"messageid":"m1","mucroom":"g1"})"
                                               << "" << m1 << "req1"
                                               << "g1"
                                               << "" << one << true;
        QTest::newRow("room destroy receipt") << gService << chat << "room_remote_destroy_receipts"
                                              << R"({"mucroom":"g1","sender":"alice"})"
                                              << ""
                                              << ""
                                              << "req1"
                                              << "g1"
                                              << "alice" << QStringList() << true;
        QTest::newRow("call")
            << "u2@ex.com" << chat << "voip_call"
            << R"({"callId":"c1","callees":[{"name":"u3","nick":"Ann"}],"caller":"u1","conference":false,"subject":"hi","video":true})"
            << "u2@ex.com"
            << ""
            << ""
            << "u2"
            << "" << QStringList() << false;
        QTest::newRow("kick") << "u2@ex.com" << chat << "voip_kick"
                              << R"({"callId":"c1","callees":[],"caller":"u1"})"
                              << "u2@ex.com"
                              << ""
                              << ""
                              << "u2"
                              << "" << QStringList() << false;
        QTest::newRow("audio")
            << "u2@ex.com" << chat << "voip_audio_control"
            << R"({"callId":"c1","callees":[{"name":"u3","nick":"Ann"}],"caller":"u1","outputswitch":true})"
            << "u2@ex.com"
            << ""
            << ""
            << "u2"
            << "" << QStringList() << false;
        QTest::newRow("video")
            << "u2@ex.com" << chat << "voip_video_control"
            << R"({"callId":"c1","callees":[{"name":"u3","nick":"Ann"}],"caller":"u1","outputswitch":false})"
            << "u2@ex.com"
            << ""
            << ""
            << "u2"
            << "" << QStringList() << false;
    }
    void outgoing() {
        QFETCH(QString, to);
        QFETCH(int, stanzaType);
        QFETCH(QString, kind);
        QFETCH(QString, body);
        QFETCH(QString, with);
        QFETCH(QString, idProperty);
        QFETCH(QString, receivedId);
        QFETCH(QString, peer);
        QFETCH(QString, user);
        QFETCH(QStringList, ids);
        QFETCH(bool, hasTextTime);

        const std::unique_ptr<ChatMessage> message = build(QTest::currentDataTag());
        QVERIFY(message);
        QCOMPARE(message->to(), to);
        QVERIFY(message->from().isEmpty());
        QCOMPARE(int(message->JxMessage::type()), stanzaType);
        QCOMPARE(message->type(), QStringLiteral("message.prop.type.ctrl"));
        QVERIFY(message->isCtrlMessage());
        QCOMPARE(message->ctrlMsgType(), kind);
        QCOMPARE(message->body(), body);
        QCOMPARE(message->with(), with);
        QCOMPARE(message->uniqueId(), idProperty);
        if (idProperty.isEmpty()) {
            QVERIFY(message->id().isEmpty()); // the engine assigns it when it sends
        } else {
            QVERIFY(!message->id().isEmpty());
            QVERIFY(message->id() != idProperty);
        }
        QCOMPARE(message->receivedId(), receivedId);
        QVERIFY(message->chatType().isEmpty());
        QVERIFY(message->security().isEmpty());
        const auto *ctrl = dynamic_cast<const CtrlMessage *>(message.get());
        QVERIFY(ctrl);
        QCOMPARE(ctrl->peerName(), peer);
        QCOMPARE(ctrl->userName(), user);
        QCOMPARE(ctrl->messageIds(), ids);

        // One instant, 13-digit milliseconds; the text date only on receipts and destroys.
        // The stanza written carries every value set: its properties extension is whole.
        QString xml;
        {
            QXmlStreamWriter writer(&xml);
            message->toXml(&writer);
        }
        QDomDocument document;
        QVERIFY(document.setContent(xml, true));
        ChatMessage wire;
        wire.parse(document.documentElement());
        QCOMPARE(wire.type(), message->type());
        QCOMPARE(wire.ctrlMsgType(), kind);
        QCOMPARE(wire.with(), with);
        QCOMPARE(wire.uniqueId(), idProperty);
        QCOMPARE(wire.time(), message->time());
        QCOMPARE(wire.timestamp(), message->timestamp());

        QCOMPARE(message->timestamp().size(), 13);
        QCOMPARE(message->time().isEmpty(), !hasTextTime);
        if (hasTextTime) {
            const QDateTime fromText = QDateTime::fromString(message->time(), Qt::TextDate);
            QVERIFY2(fromText.isValid(), qPrintable(message->time()));
            QCOMPARE(fromText.toSecsSinceEpoch(), message->timestamp().toLongLong() / 1000);
        }
    }

    // Python's json.dumps with sorted keys and no blanks writes every JSON body alike.
    void bodiesMatchCompactSortedJson() {
        QStringList bodies;
        for (const char *row : {"group read", "bulk destroy", "group destroy receipt",
                                "room destroy receipt", "call", "kick", "audio"})
            bodies << build(QString::fromLatin1(row))->body();
        const auto result = TestSupport::runPython(
            QStringLiteral("import sys,json\n"
                           "for line in sys.stdin.read().splitlines():\n"
                           "    print(json.dumps(json.loads(line), sort_keys=True, "
                           "separators=(',',':'), ensure_ascii=False))\n"),
            {}, bodies.join(QLatin1Char('\n')).toUtf8());
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(QString::fromUtf8(result.output).trimmed().split(QLatin1Char('\n')), bodies);
        QCOMPARE(bodies[0].size(), 48);
    }

    void cipherTextDestroyAnswer() {
        auto request = received(QStringLiteral("ciphertextdestroy.ex.com"), QString());
        request->setUniqueId(QStringLiteral("c1"));
        CipherTextDestroyMessage answer(request);
        QCOMPARE(int(answer.JxMessage::type()), int(JxMessage::Normal));
        QCOMPARE(answer.body(), QStringLiteral("c1"));
        QCOMPARE(answer.to(), QStringLiteral("ciphertextdestroy.ex.com"));
        QCOMPARE(answer.from(), QStringLiteral("u1@ex.com"));
        QCOMPARE(answer.ctrlMsgType(), QStringLiteral("ciphertext_destroy_receipts"));
        QVERIFY(answer.isCtrlMessage());
        QVERIFY(answer.time().isEmpty());
        QVERIFY(answer.uniqueId().isEmpty());
        QCOMPARE(answer.timestamp().size(), 13);
    }

    // What each incoming kind makes of a received stanza.
    void incoming_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("ids");

        const QString idList = R"({"messageidlist":["x","y"],"mucroom":"g1"})";
        QTest::newRow("read from peer") << "read"
                                        << "bob@ex.com/pc"
                                        << ""
                                        << "m1"
                                        << "bob"
                                        << "" << QStringList{"m1"};
        QTest::newRow("read from own other device") << "read"
                                                    << "u1@ex.com/phone"
                                                    << "bob@ex.com"
                                                    << "m1"
                                                    << "bob"
                                                    << "" << QStringList{"m1"};
        QTest::newRow("recv empty body") << "recv"
                                         << "bob@ex.com"
                                         << ""
                                         << ""
                                         << "bob"
                                         << "" << QStringList{""};
        QTest::newRow("group read") << "group read"
                                    << "mucmessagestatus.ex.com"
                                    << "" << idList << "g1"
                                    << "" << QStringList{"x", "y"};
        QTest::newRow("group read not json") << "group read"
                                             << "x"
                                             << ""
                                             << "no json"
                                             << ""
                                             << "" << QStringList();
        QTest::newRow("group read array") << "group read"
                                          << "x"
                                          << ""
                                          << R"(["x"])"
                                          << ""
                                          << "" << QStringList();
        QTest::newRow("all read not json") << "all read"
                                           << "x"
                                           << ""
                                           << "no json"
                                           << ""
                                           << "" << QStringList{""};
        QTest::newRow("all read empty") << "all read"
                                        << "x"
                                        << ""
                                        << ""
                                        << ""
                                        << "" << QStringList();
        QTest::newRow("someone burnt") << "someone burnt"
                                       << "x"
                                       << ""
                                       << R"({"messageid":"m9","mucroom":"g2"})"
                                       << "g2"
                                       << "" << QStringList{"m9"};
        QTest::newRow("remote destroy own device") << "remote destroy"
                                                   << "u1@ex.com"
                                                   << "bob@ex.com"
                                                   << "m1"
                                                   << "bob"
                                                   << "" << QStringList{"m1"};
        QTest::newRow("bulk destroy") << "bulk destroy"
                                      << "bob@remotedestroy.ex.com"
                                      << ""
                                      << R"({"destroy_msgs_id_list_key":["a","b"]})"
                                      << "bob"
                                      << "" << QStringList{"a", "b"};
        QTest::newRow("bulk destroy empty") << "bulk destroy"
                                            << "bob@ex.com"
                                            << ""
                                            << ""
                                            << ""
                                            << "" << QStringList();
        QTest::newRow("group destroy as group kind") << "group destroy"
                                                     << "gremotedestroy.ex.com"
                                                     << "" << idList << "g1"
                                                     << "" << QStringList{"x", "y"};
        QTest::newRow("bulk destroy receipts empty") << "bulk receipts"
                                                     << "bob@ex.com"
                                                     << ""
                                                     << ""
                                                     << "bob"
                                                     << "" << QStringList();
        QTest::newRow("jid destroy") << "jid destroy"
                                     << "x"
                                     << ""
                                     << "bob@ex.com"
                                     << "bob"
                                     << "" << QStringList();
        QTest::newRow("jid receipts no at") << "jid receipts"
                                            << "x"
                                            << ""
                                            << "bob"
                                            << "bob"
                                            << "" << QStringList();
        QTest::newRow("room destroy") << "room destroy"
                                      << "g1@conference.ex.com/alice"
                                      << ""
                                      << R"({"mucroom":"g1"})"
                                      << "g1"
                                      << "alice" << QStringList();
        QTest::newRow("room destroy no slash") << "room destroy"
                                               << "alice"
                                               << ""
                                               << "[]"
                                               << ""
                                               << "alice" << QStringList();
    }
    void incoming() {
        QFETCH(QString, kind);
        QFETCH(QString, from);
        QFETCH(QString, with);
        QFETCH(QString, body);
        QFETCH(QString, peer);
        QFETCH(QString, user);
        QFETCH(QStringList, ids);

        const auto in = received(from, body, with);
        std::unique_ptr<CtrlMessage> m;
        if (kind == "read") m = std::make_unique<ReadReceiptMessage>(in);
        if (kind == "recv") m = std::make_unique<RecvReceiptMessage>(in);
        if (kind == "group read") m = std::make_unique<GroupReadReceiptMessage>(in);
        if (kind == "all read") m = std::make_unique<GroupAllReadReceiptMessage>(in);
        if (kind == "someone burnt") m = std::make_unique<GroupSomeoneBurnReceiptMessage>(in);
        if (kind == "remote destroy") m = std::make_unique<RemoteDestroyMessage>(in);
        if (kind == "bulk destroy") m = std::make_unique<BulkRemoteDestroyMessage>(in);
        if (kind == "group destroy") m = std::make_unique<GroupRemoteDestroyMessage>(in);
        if (kind == "bulk receipts") m = std::make_unique<BulkDestroyReceiptsMessage>(in);
        if (kind == "room destroy") m = std::make_unique<RoomRemoteDestroyMessage>(in);
        if (kind == "jid destroy") {
            auto jid = std::make_unique<JidRemoteDestroyMessage>(in);
            QCOMPARE(jid->timestamp(), QStringLiteral("1700000000123"));
            m = std::move(jid);
        }
        if (kind == "jid receipts") {
            auto jid = std::make_unique<JidDestroyReceiptsMessage>(in);
            QCOMPARE(jid->timestamp(), QStringLiteral("1700000000123"));
            m = std::move(jid);
        }
        QVERIFY(m);
        QCOMPARE(m->peerName(), peer);
        QCOMPARE(m->userName(), user);
        QCOMPARE(m->messageIds(), ids);
    }

    void incomingCall_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("video");
        QTest::addColumn<int>("callees");
        QTest::newRow("invitation")
            << R"({"callId":"c1","callees":[{"name":"a","nick":"A"},{"name":"b","nick":"B"}],"caller":"u1","conference":false,"subject":"s","video":true})"
            << "u2" << true << 2;
        QTest::newRow("video as text") << R"({"video":"true","callees":{"name":"a"}})"
                                       << "u2" << false << 0;
        QTest::newRow("array body") << "[1]"
                                    << "u2" << false << 0;
        QTest::newRow("empty body") << ""
                                    << "" << false << 0;
    }
    void incomingCall() {
        QFETCH(QString, body);
        QFETCH(QString, peer);
        QFETCH(bool, video);
        QFETCH(int, callees);
        const VoipCallMessage call(received("u1@ex.com", body, "u2@ex.com"));
        QCOMPARE(call.peerName(), peer);
        QCOMPARE(call.isVideo(), video);
        QVERIFY(!call.isConference());
        QCOMPARE(call.callees().size(), callees);
        if (callees) {
            QCOMPARE(call.callId(), QStringLiteral("c1"));
            QCOMPARE(call.callees()[1].toMap().value("nick").toString(), QStringLiteral("B"));
        }
        const VoipAudioCtrlMessage audio(
            received("u1@ex.com", R"({"outputswitch":true,"caller":"u1"})", "u2@ex.com"));
        QVERIFY(audio.flag());
        QCOMPARE(audio.caller(), QStringLiteral("u1"));
    }
};

QTEST_GUILESS_MAIN(TestCtrlMessages)
#include "tst_ctrlmessages.moc"
