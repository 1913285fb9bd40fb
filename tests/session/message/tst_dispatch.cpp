// The dispatch of received control and system messages: what each kind tells the session
// manager, that every control stanza is confirmed once, which senders may destroy, call or
// collect logs, and the screenshot tips.

#include "MessageManagerFixture.h"
#include "session/registry/RegistryFixture.h"
#include "support/ChatMessageFields.h"
#include "support/LogCapture.h"
#include "support/fakes/FakeClock.h"

#include <QDomDocument>
#include <QtTest/QtTest>

using namespace Xmpp;

namespace {

QSharedPointer<ChatMessage> ctrl(const QString &kind, const QString &from, const QString &body,
                                 const QString &with = QString(),
                                 const QString &stamp = QStringLiteral("1700000000123")) {
    auto m = QSharedPointer<ChatMessage>::create();
    QDomDocument doc;
    QString props = QStringLiteral("type=message.prop.type.ctrl;ctrl.msgtype=") + kind +
                    QStringLiteral(";id=u-") + kind + QStringLiteral(";timestamp=") + stamp;
    if (!with.isEmpty()) props += QStringLiteral(";with=") + with;
    const QString xml = TestSupport::stanza(
        props, body.toHtmlEscaped(),
        QStringLiteral("type='chat' id='s-%1' from='%2'").arg(kind, from.toHtmlEscaped()));
    if (!doc.setContent(xml, true)) qFatal("bad fixture");
    m->parse(doc.documentElement());
    return m;
}

} // namespace

class TestDispatch : public QObject {
    Q_OBJECT

    MessageTest::OwnAccount m_account;

private slots:
    void rows_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QStringList>("calls"); // before the confirmation

        const QString u2 = "u2@example.org/pc";
        const QString third = "u3@remotedestroy.example.org";
        const QString room = "u1_1@conference.example.org/u2";
        QTest::newRow("1 recv") << "recv_receipts" << u2 << "m1"
                                << "" << QStringList{"recv:u2,m1"};
        QTest::newRow("2 read, own device") << "read_receipts"
                                            << "u1@example.org/phone"
                                            << "m1"
                                            << "u2@example.org" << QStringList{"read:u2,m1"};
        QTest::newRow("3 burn") << "destroy_receipts" << u2 << "m1"
                                << "" << QStringList{"burn:u2,m1"};
        QTest::newRow("4 group read")
            << "muc_read_receipts"
            << "mucmessagestatus.example.org"
            << R"({"messageidlist":["a","b","c"],"mucroom":"u1_1"})"
            << "" << QStringList{"read:u1_1,a", "read:u1_1,b", "read:u1_1,c"};
        QTest::newRow("5 group burn") << "muc_destroy_receipts"
                                      << "x"
                                      << R"({"messageidlist":["a"],"mucroom":"u1_1"})"
                                      << "" << QStringList{"burn:u1_1,a"};
        QTest::newRow("6 someone read") << "muc_someone_read_receipts"
                                        << "x"
                                        << R"({"messageid":"a","mucroom":"g"})"
                                        << "" << QStringList{"someoneRead:g,a"};
        QTest::newRow("7 all read") << "muc_all_read_receipts"
                                    << "x"
                                    << R"({"messageid":"a","mucroom":"g"})"
                                    << "" << QStringList{"allRead:g,a"};
        QTest::newRow("8 someone burnt") << "muc_someone_destroy_receipts"
                                         << "x"
                                         << R"({"messageid":"a","mucroom":"g"})"
                                         << "" << QStringList{"someoneBurnt:g,a"};
        QTest::newRow("9 all burnt") << "muc_all_destroy_receipts"
                                     << "x"
                                     << R"({"messageid":"a","mucroom":"g"})"
                                     << "" << QStringList{"allBurnt:g,a"};
        QTest::newRow("10 remote destroy, receipt first")
            << "remote_destroy"
            << "u2@remotedestroy.example.org"
            << "m2"
            << "" << QStringList{"sendDestroyReceipt:u2,m2,s-remote_destroy", "destroyed:u2,m2"};
        QTest::newRow("10 another chat's message is kept")
            << "remote_destroy"
            << "u3@example.org"
            << "m2"
            << "" << QStringList{"sendDestroyReceipt:u3,,s-remote_destroy", "destroyed:u3,"};
        QTest::newRow("10 from a stranger's domain") << "remote_destroy"
                                                     << "u2@evil.org"
                                                     << "m2"
                                                     << "" << QStringList();
        QTest::newRow("11 destroy receipt") << "remote_destroy_receipts" << u2 << "o1"
                                            << "" << QStringList{"destroyed:u2,o1"};
        QTest::newRow("11 destroy receipt, own device")
            << "remote_destroy_receipts"
            << "u1@example.org/phone"
            << "o1"
            << "u2@example.org" << QStringList{"destroyed:u2,o1"};
        // Receipts act on their sender's own chat only, and only from a user's address.
        QTest::newRow("11 a third account's receipt for the chat of two others")
            << "remote_destroy_receipts" << third << "o1"
            << "" << QStringList{"destroyed:u3,"};
        QTest::newRow("11 receipt naming another chat's message")
            << "remote_destroy_receipts" << u2 << "g1"
            << "" << QStringList{"destroyed:u2,"};
        QTest::newRow("11 receipt through a room") << "remote_destroy_receipts"
                                                   << "u1_1@conference.example.org/u3"
                                                   << "g1"
                                                   << "" << QStringList();
        QTest::newRow("12 bulk destroy")
            << "bulk_remote_destroy" << u2 << R"({"destroy_msgs_id_list_key":["m2","g1"]})"
            << ""
            << QStringList{"sendDestroyReceipt:u2,m2,s-bulk_remote_destroy", "destroyed:u2,m2"};
        QTest::newRow("12 group form by a member of its own messages")
            << "bulk_remote_destroy" << room << R"({"messageidlist":["g1","g2"],"mucroom":"u1_1"})"
            << ""
            << QStringList{"sendDestroyReceipt:u1_1,g1,s-bulk_remote_destroy", "destroyed:u1_1,g1"};
        QTest::newRow("12 group form from another room")
            << "bulk_remote_destroy"
            << "u1_9@conference.example.org/u2"
            << R"({"messageidlist":["g1"],"mucroom":"u1_1"})"
            << "" << QStringList();
        QTest::newRow("12 group form from outside the room")
            << "bulk_remote_destroy"
            << "u1_1@example.org/u2"
            << R"({"messageidlist":["g1"],"mucroom":"u1_1"})"
            << "" << QStringList();
        QTest::newRow("13 bulk receipts")
            << "bulk_remote_destroy_receipts" << u2 << R"({"destroy_msgs_id_list_key":[]})"
            << "" << QStringList{"destroyed:u2,"};
        QTest::newRow("13 bulk receipts of own messages")
            << "bulk_remote_destroy_receipts" << u2
            << R"({"destroy_msgs_id_list_key":["o1","m2","g1"]})"
            << "" << QStringList{"destroyed:u2,o1|m2"};
        QTest::newRow("13 a third account's bulk receipts")
            << "bulk_remote_destroy_receipts" << third
            << R"({"destroy_msgs_id_list_key":["o1","m2"]})"
            << "" << QStringList{"destroyed:u3,"};
        QTest::newRow("13 bulk receipts from a stranger's domain")
            << "bulk_remote_destroy_receipts"
            << "u2@evil.org"
            << R"({"destroy_msgs_id_list_key":["o1"]})"
            << "" << QStringList();
        QTest::newRow("14 whole chat")
            << "jid_remote_destroy" << u2 << "u2@example.org"
            << ""
            << QStringList{"sendPeerDestroyReceipt:u2,,s-jid_remote_destroy",
                           "peerDestroyed:u2,u2,1700000000123"};
        QTest::newRow("14 in another's name") << "jid_remote_destroy"
                                              << "u3@example.org"
                                              << "u2@example.org"
                                              << "" << QStringList();
        QTest::newRow("15 whole chat receipt")
            << "jid_destroy_all_receipts" << u2 << "u2@example.org"
            << "" << QStringList{"peerDestroyed:u2,u1,1700000000123"};
        QTest::newRow("15 whole chat receipt through the service")
            << "jid_destroy_all_receipts"
            << "u2@remotedestroy.example.org"
            << "u2@example.org"
            << "" << QStringList{"peerDestroyed:u2,u1,1700000000123"};
        QTest::newRow("15 whole chat receipt, own device")
            << "jid_destroy_all_receipts"
            << "u1@example.org/phone"
            << "u2@example.org"
            << "" << QStringList{"peerDestroyed:u2,u1,1700000000123"};
        QTest::newRow("15 a third account naming the chat of two others")
            << "jid_destroy_all_receipts" << third << "u2@example.org"
            << "" << QStringList();
        QTest::newRow("15 the peer naming another chat") << "jid_destroy_all_receipts"
                                                         << "u2@remotedestroy.example.org"
                                                         << "u3@example.org"
                                                         << "" << QStringList();
        QTest::newRow("15 naming a group") << "jid_destroy_all_receipts"
                                           << "u1_1@conference.example.org/u2"
                                           << "u1_1@conference.example.org"
                                           << "" << QStringList();
        QTest::newRow("15 from a stranger's domain") << "jid_destroy_all_receipts"
                                                     << "u2@evil.org"
                                                     << "u2@example.org"
                                                     << "" << QStringList();
        QTest::newRow("16 member's messages")
            << "room_remote_destroy" << room << R"({"mucroom":"u1_1"})"
            << ""
            << QStringList{"sendPeerDestroyReceipt:u1_1,u2,s-room_remote_destroy",
                           "peerDestroyed:u1_1,u2,18446744073709551615"};
        QTest::newRow("16 naming another room")
            << "room_remote_destroy" << room << R"({"mucroom":"u1_9"})"
            << "" << QStringList();
        QTest::newRow("16 from outside the room") << "room_remote_destroy"
                                                  << "u1_1@example.org/u2"
                                                  << R"({"mucroom":"u1_1"})"
                                                  << "" << QStringList();
        // Call messages name the sender's chat, whatever their "with" says.
        QTest::newRow("17 call") << "voip_call" << u2
                                 << R"({"callId":"c","caller":"u2","video":true,"callees":[1]})"
                                 << "u1@example.org" << QStringList{"call:u2,c,,u2,1,1,0"};
        QTest::newRow("17 call without a chat address")
            << "voip_call" << u2 << R"({"callId":"c","caller":"u2","subject":"s"})"
            << "" << QStringList{"call:u2,c,s,u2,0,0,0"};
        QTest::newRow("17 call in another's name")
            << "voip_call" << u2 << R"({"callId":"c","caller":"sip:u3@example.org"})"
            << "u1@example.org" << QStringList();
        QTest::newRow("18 kick") << "voip_kick" << u2 << R"({"callId":"c","caller":"tel:u2"})"
                                 << "u1@example.org" << QStringList{"kick:u2,c,tel:u2,0"};
        QTest::newRow("19 audio") << "voip_audio_control" << u2
                                  << R"({"callId":"c","caller":"u2","outputswitch":true})"
                                  << "u1@example.org" << QStringList{"audio:u2,c,u2,1"};
        QTest::newRow("20 video") << "voip_video_control" << u2 << R"({"callId":"c","caller":"u2"})"
                                  << "u1@example.org" << QStringList{"video:u2,c,u2,0"};
        QTest::newRow("21 screenshot own device") << "screenshot"
                                                  << "u1@example.org/phone"
                                                  << "single_chat"
                                                  << "u2@example.org" << QStringList{"tip:u2,u1"};
        QTest::newRow("21 screenshot in a group")
            << "screenshot" << room << "group_chat"
            << "u1_1@conference.example.org" << QStringList{"tip:u1_1,u2"};
        QTest::newRow("21 screenshot in an unknown group")
            << "screenshot" << room << "group_chat"
            << "u1_9@conference.example.org" << QStringList();
        QTest::newRow("21 screenshot elsewhere") << "screenshot" << u2 << "x"
                                                 << "" << QStringList();
        QTest::newRow("23 attention from a member") << "translate_atten_msg" << room << "g1"
                                                    << "" << QStringList{"attention:u1_1,g1"};
        QTest::newRow("23 attention from outside") << "translate_atten_msg"
                                                   << "u1_1@conference.example.org/u4"
                                                   << "g1"
                                                   << "" << QStringList();
        QTest::newRow("unknown word") << "mucroom_reply" << u2 << ""
                                      << "" << QStringList();
    }
    void rows() {
        QFETCH(QString, kind);
        QFETCH(QString, from);
        QFETCH(QString, body);
        QFETCH(QString, with);
        QFETCH(QStringList, calls);

        RegistryTest::Account account;
        QVERIFY(account.ok());
        RegistryTest::Spec m2;
        m2.uid = QStringLiteral("m2");
        RegistryTest::store(m2);
        RegistryTest::Spec o1; // an own message of the chat with u2
        o1.uid = QStringLiteral("o1");
        o1.src = QStringLiteral("u1");
        o1.received = false;
        RegistryTest::store(o1);
        for (const char *uid : {"g1", "g2"}) {
            RegistryTest::Spec g;
            g.uid = QString::fromLatin1(uid);
            g.with = QStringLiteral("u1_1");
            g.src = QLatin1String(uid) == QLatin1String("g1") ? "u2" : "u3";
            RegistryTest::store(g);
        }

        MessageTest::Harness h;
        h.manager.handleCtrlMessage(ctrl(kind, from, body, with));
        QCOMPARE(h.sink.calls, calls + QStringList{QStringLiteral("ack:u-%1,s-%1").arg(kind)});
    }

    // A whole-chat destroy or its receipt reaches no further than its arrival: a later time
    // (all bits set among them, which the chat screen takes for no limit) counts as the
    // arrival; an earlier one stays, and a text that is no number is 0.
    void wholeChatTime_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("call");
        const QString receipt = "jid_destroy_all_receipts";
        QTest::newRow("receipt, earlier") << receipt << "1700000000123"
                                          << "peerDestroyed:u2,u1,1700000000123";
        QTest::newRow("receipt, at its arrival") << receipt << "1700000005000"
                                                 << "peerDestroyed:u2,u1,1700000005000";
        QTest::newRow("receipt, far future") << receipt << "99999999999999"
                                             << "peerDestroyed:u2,u1,1700000005000";
        QTest::newRow("receipt, all bits set") << receipt << "18446744073709551615"
                                               << "peerDestroyed:u2,u1,1700000005000";
        QTest::newRow("receipt, no number") << receipt << "soon"
                                            << "peerDestroyed:u2,u1,0";
        QTest::newRow("request, far future") << "jid_remote_destroy"
                                             << "99999999999999"
                                             << "peerDestroyed:u2,u2,1700000005000";
    }
    void wholeChatTime() {
        QFETCH(QString, kind);
        QFETCH(QString, stamp);
        QFETCH(QString, call);
        RegistryTest::Account account;
        TestSupport::FakeClock clock;
        clock.setUnixMs(1700000005000);
        TestSupport::ScopedClock useClock(&clock);
        MessageTest::Harness h;
        h.manager.handleCtrlMessage(
            ctrl(kind, "u2@remotedestroy.example.org", "u2@example.org", QString(), stamp));
        QCOMPARE(h.sink.calls.filter("peerDestroyed:"), QStringList{call});
    }

    // What is refused is logged by its kind and sender, never by what it names.
    void refusalsLogged_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("named"); // what the log never holds
        QTest::newRow("whole chat receipt") << "jid_destroy_all_receipts"
                                            << "u3@remotedestroy.example.org"
                                            << "u2@example.org"
                                            << "u2@example.org";
        QTest::newRow("another chat's message") << "remote_destroy_receipts"
                                                << "u2@remotedestroy.example.org"
                                                << "g1"
                                                << "g1";
    }
    void refusalsLogged() {
        QFETCH(QString, kind);
        QFETCH(QString, from);
        QFETCH(QString, body);
        QFETCH(QString, named);
        RegistryTest::Account account;
        RegistryTest::Spec g;
        g.uid = QStringLiteral("g1");
        g.with = QStringLiteral("u1_1");
        RegistryTest::store(g);
        TestSupport::LogCapture log;
        MessageTest::Harness h;
        h.manager.handleCtrlMessage(ctrl(kind, from, body));
        const QStringList lines = log.lines().filter(from);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(kind), qPrintable(lines.first()));
        QVERIFY(!log.contains(named));
        QVERIFY(Xmpp::messageData()->message(QStringLiteral("g1")));
    }

    // A group that hides its members shows screenshot tips to its owner and managers only.
    void hiddenMembersScreenshot() {
        for (const bool owner : {false, true}) {
            RegistryTest::Account account;
            Group *group = peerData()->group(QStringLiteral("u1_1"));
            QVERIFY(group);
            group->setMemberHide(true);
            group->setOwner(owner ? QStringLiteral("u1") : QStringLiteral("u3"));
            MessageTest::Harness h;
            h.manager.handleCtrlMessage(ctrl("screenshot", "u1_1@conference.example.org/u2",
                                             "group_chat", "u1_1@conference.example.org"));
            QCOMPARE(h.sink.calls.size(), owner ? 2 : 1);
        }
    }

    // The reply to a cipher-text destroy order is a task of its own; the order is
    // confirmed at once.
    void cipherTextDestroy() {
        MessageTest::Harness h;
        QStringList written;
        h.manager.setStanzaWriter([&](const JxStanza &s) {
            written << s.to();
            return true;
        });
        h.manager.handleCtrlMessage(
            ctrl("ciphertext_destroy", "ciphertextdestroy.example.org", ""));
        QCOMPARE(written, QStringList{"ciphertextdestroy.example.org"});
        QCOMPARE(h.manager.taskCount(), 1);
        QCOMPARE(h.sink.calls, QStringList{"ack:u-ciphertext_destroy,s-ciphertext_destroy"});
    }

    void logCollection_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("strings") << "example.org"
                                 << R"({"collect_id":"c9","start_time":"1","end_time":"2"})"
                                 << QStringList{"logs:c9,1,2"};
        QTest::newRow("numbers") << "example.org"
                                 << R"({"collect_id":9,"start_time":1,"end_time":2})"
                                 << QStringList{"logs:,,"};
        QTest::newRow("not json") << ""
                                  << "x" << QStringList{"logs:,,"};
        QTest::newRow("from a user") << "u2@example.org/pc"
                                     << R"({"collect_id":"c9"})" << QStringList();
    }
    void logCollection() {
        QFETCH(QString, from);
        QFETCH(QString, body);
        QFETCH(QStringList, calls);
        MessageTest::Harness h;
        auto m = QSharedPointer<ChatMessage>::create();
        QDomDocument doc;
        QVERIFY(
            doc.setContent(TestSupport::stanza("type=message.prop.type.sys;sys.msgtype="
                                               "collect_log",
                                               body.toHtmlEscaped(),
                                               QStringLiteral("type='normal' from='%1'").arg(from)),
                           true));
        m->parse(doc.documentElement());
        h.manager.handleSysMessage(m);
        QCOMPARE(h.sink.calls, calls);
    }
};

QTEST_GUILESS_MAIN(TestDispatch)
#include "tst_dispatch.moc"
