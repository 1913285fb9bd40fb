// The dispatch of received control and system messages: what each kind tells the session
// manager, that every control stanza is confirmed once, which senders may send each kind and
// which messages it may then touch (receipts, burns, destroys, calls, screenshot tips,
// attention marks, the cipher-text order, log collection).

#include "MessageManagerFixture.h"
#include "StanzaReadings.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "session/registry/RegistryFixture.h"
#include "session/sync/GroupRoleHistory.h"
#include "support/ChatMessageFields.h"
#include "support/LogCapture.h"
#include "support/fakes/FakeClock.h"

#include <QDomDocument>
#include <QScopeGuard>
#include <QtTest/QtTest>

using namespace Xmpp;

namespace {

// Builds a control message as XML and runs it through ChatMessage::parse, so that a row tests the
// parsed fields and not values put in by setters. The kind also names the message: without a `uid`
// the property id is "u-" plus the kind, and the stanza id is "s-" plus the kind. "remote_destroy"
// thus gives u-remote_destroy and s-remote_destroy, which the expected confirmations and receipts
// quote. An empty `with` leaves that property out altogether instead of sending it empty.
QSharedPointer<ChatMessage> ctrl(const QString &kind, const QString &from, const QString &body,
                                 const QString &with = QString(),
                                 const QString &stamp = QStringLiteral("1700000000123"),
                                 const QString &uid = QString(), bool delayed = false) {
    auto m = QSharedPointer<ChatMessage>::create();
    QDomDocument doc;
    QString props = QStringLiteral("type=message.prop.type.ctrl;ctrl.msgtype=") + kind +
                    QStringLiteral(";id=") + (uid.isEmpty() ? QStringLiteral("u-") + kind : uid) +
                    QStringLiteral(";timestamp=") + stamp;
    if (!with.isEmpty()) props += QStringLiteral(";with=") + with;
    // Body and sender are escaped because they are pasted into XML: a body such as
    // {"mucroom":"u1_1"} carries its quotes as entities and reads as the same JSON once the
    // document is parsed. Kind and sender go into one two-argument arg call, so a percent sign in
    // the kind cannot be taken for the sender's placeholder.
    QString xml = TestSupport::stanza(
        props, body.toHtmlEscaped(),
        QStringLiteral("type='chat' id='s-%1' from='%2'").arg(kind, from.toHtmlEscaped()));
    // As the offline store hands it on.
    if (delayed)
        xml.replace(QStringLiteral("</message>"),
                    QStringLiteral("<delay xmlns='urn:xmpp:delay' stamp='2023-11-14T22:13:20Z'/>"
                                   "</message>"));
    // Namespace processing is switched on, as a stanza's children are told apart by their
    // namespace, the delay element above among them. XML that is not well-formed aborts the run:
    // QVERIFY cannot be used here, since it returns without a value and this function has to
    // return a message.
    if (!doc.setContent(xml, true)) qFatal("bad fixture");
    m->parse(doc.documentElement());
    return m;
}

// The chats the rows act on.
void storeChats() {
    // The contacts are set before anything else, as the last statement of this function looks u3
    // up by name and relies on finding it.
    peerData()->setContacts({"u2", "u3", "u4"}, false);
    // m2 takes everything but its id from the Spec defaults. The rows rely on it being a message
    // that u2 wrote in the chat with u2: u2 may destroy it, and an own device's receipt may name
    // it, while the same acts the other way round must do nothing.
    RegistryTest::Spec m2;
    m2.uid = QStringLiteral("m2");
    RegistryTest::store(m2);
    // Messages of the chat with u2, of the group u1_1 and of the chats with u3 and u4:
    // own ones ("o", "go", "c3", "c4"), the others' and those that burn after reading
    // ("b"); own ones whose remote destroy this account asked for ("a1", "a2", "c3a"), and
    // the whole chat with u3 up to its newest then ("c3a").
    const struct {
        // A row is told apart by its chat (`with`), its writer (`src`, where u1 is the own
        // account) and the two flags, and the tests lean on all four. b1 and pb differ in the
        // writer alone, o1 and b1 in `burn` alone, o1 and a1 in `asked` alone. Changing one value
        // here can turn an expected refusal into an act, or the reverse.
        const char *uid, *with, *src;
        bool burn, asked;
    } fixture[] = {
        {"o1", "u2", "u1", false, false},   {"b1", "u2", "u1", true, false},
        {"pb", "u2", "u2", true, false},    {"a1", "u2", "u1", false, true},
        {"a2", "u2", "u1", false, true},    {"g1", "u1_1", "u2", false, false},
        {"g2", "u1_1", "u3", false, false}, {"go", "u1_1", "u1", false, false},
        {"gb", "u1_1", "u1", true, false},  {"gpb", "u1_1", "u2", true, false},
        {"c3", "u3", "u1", false, false},   {"c3b", "u3", "u1", true, false},
        {"c3a", "u3", "u1", false, true},   {"c4", "u4", "u1", false, false},
    };
    // Each message gets a time one second after the one before, in table order: o1 is at
    // 1600000001000, and c3a, the thirteenth, at 1600000013000. The order of the table is
    // therefore part of the fixture.
    quint64 time = 1600000000000;
    for (const auto &f : fixture) {
        RegistryTest::Spec spec;
        spec.uid = QString::fromLatin1(f.uid);
        spec.with = QString::fromLatin1(f.with);
        spec.src = QString::fromLatin1(f.src);
        spec.received = spec.src != QLatin1String("u1");
        spec.burn = f.burn;
        spec.time = time += 1000;
        // The flag is set on the message that store() hands back, as Spec is not given it. It
        // stands for a destroy this account has asked the peer for, which a peer's later receipt
        // needs before it may remove anything.
        RegistryTest::store(spec)->setRemoteDestroyAsked(f.asked);
    }
    // The request for the whole chat with u3 is recorded up to the time of c3a. The number is
    // written out by hand, so a table row put in before c3a would move that message past it. u2
    // and u4 get no such record, which is why a whole-chat receipt from either of them has nothing
    // to act on.
    peerData()->user(QStringLiteral("u3"))->setRemoteDestroyAskedUpTo(1600000013000);
}

} // namespace

// Feeds received control and system messages to the manager of a MessageTest::Harness and compares
// what its sink noted, as text, in order. m_account lives as long as this object and serves all
// the tests, while the tests that need stored chats make a RegistryTest::Account of their own for
// each row, so that what one row changes is not there for the next.
class TestDispatch : public QObject {
    Q_OBJECT

    MessageTest::OwnAccount m_account;

private slots:
    void rows_data() {
        // The values of a row are streamed in the order of these columns, and Qt Test checks their
        // types only when the row is built. The empty string in the middle of many rows is the
        // `with` column, not filler: dropping it would shift the expected calls into its place.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QStringList>("calls"); // before the confirmation

        const QString u2 = "u2@example.org/pc";
        const QString third = "u3@remotedestroy.example.org";
        // A message through a room has the group as the local part and the member as the resource:
        // this one is u2 speaking in group u1_1. The same account writes as u2 itself in the
        // address above, and the rows expect the two forms to be treated differently.
        const QString room = "u1_1@conference.example.org/u2";
        // Receipts report on the own messages when the chat's other side sends them, on the
        // other side's when an own device does; a burn receipt burns only what burns after
        // reading; group reports come from the status service.
        const QString own = "u1@example.org/phone";
        const QString status = "mucmessagestatus.example.org";
        const QString stranger = "u3@example.org/desktop";
        const QString ownWith = "u2@example.org";
        const QString ownByService = "u1@remotedestroy.example.org";
        // Templates for the group bodies: %1 takes the quoted ids with their commas and %2 the
        // group, so group.arg(R"("g1","go")", "u1_1") gives
        // {"messageidlist":["g1","go"],"mucroom":"u1_1"}. The second template below holds a single
        // id without a list, under another key.
        const QString group = R"({"messageidlist":[%1],"mucroom":"%2"})";
        const QString one = R"({"messageid":"%1","mucroom":"%2"})";
        // With no `with` the chat follows from the sender, here u2. The recorded text reads as the
        // act, the chat and then the message, a form the following rows share.
        QTest::newRow("1 recv of an own message") << "recv_receipts" << u2 << "o1"
                                                  << "" << QStringList{"recv:u2,o1"};
        // A message from the own account cannot tell by its sender which chat is meant, so the
        // chat comes from `with`. The roles turn round as well: the own device has received what
        // u2 wrote, hence m2 and not o1.
        QTest::newRow("1 recv from an own device")
            << "recv_receipts" << own << "m2" << ownWith << QStringList{"recv:u2,m2"};
        QTest::newRow("1 recv of the peer's own message") << "recv_receipts" << u2 << "m2"
                                                          << "" << QStringList();
        QTest::newRow("1 recv from a third account") << "recv_receipts" << stranger << "o1"
                                                     << "" << QStringList();
        QTest::newRow("1 recv through a room") << "recv_receipts" << room << "o1"
                                               << "" << QStringList();
        QTest::newRow("1 recv from a stranger's domain") << "recv_receipts"
                                                         << "u2@evil.org/pc"
                                                         << "o1"
                                                         << "" << QStringList();
        QTest::newRow("2 read of an own message") << "read_receipts" << u2 << "o1"
                                                  << "" << QStringList{"read:u2,o1"};
        QTest::newRow("2 read, own device")
            << "read_receipts" << own << "m2" << ownWith << QStringList{"read:u2,m2"};
        QTest::newRow("2 read, own device naming a group")
            << "read_receipts" << own << "g1"
            << "u1_1@conference.example.org" << QStringList();
        // u2 names c3, an own message, but one of the chat with u3. Being an own message is not
        // enough; it must also belong to the sender's chat.
        QTest::newRow("2 read of another chat's message") << "read_receipts" << u2 << "c3"
                                                          << "" << QStringList();
        QTest::newRow("3 burn of an own burn-after-read message")
            << "destroy_receipts" << u2 << "b1"
            << "" << QStringList{"burn:u2,b1"};
        // A burn receipt from a user's address is still reported when none of its ids may burn,
        // with nothing after the comma. The recv and read receipts above differ: there a refused
        // id leaves no call at all.
        QTest::newRow("3 burn of an ordinary message") << "destroy_receipts" << u2 << "o1"
                                                       << "" << QStringList{"burn:u2,"};
        QTest::newRow("3 burn of another chat's message") << "destroy_receipts" << u2 << "c3b"
                                                          << "" << QStringList{"burn:u2,"};
        QTest::newRow("3 burn, own device")
            << "destroy_receipts" << own << "pb" << ownWith << QStringList{"burn:u2,pb"};
        // The chat is derived from the sender, so u3 naming b1 is looked up in the chat with u3.
        // b1 lies in the chat with u2, and the list for u3 ends up empty.
        QTest::newRow("3 burn from a third account") << "destroy_receipts" << stranger << "b1"
                                                     << "" << QStringList{"burn:u3,"};
        // Unlike the burns from a user's address, one through a room does not even yield a call
        // with an empty list, although gb itself would burn.
        QTest::newRow("3 burn through a room") << "destroy_receipts" << room << "gb"
                                               << "" << QStringList();
        // This row and the next send the same body, and the sender decides which half counts. An
        // own device has read what others wrote, so g1 by u2 is taken and go by u1 dropped; the
        // status service tells what others have read, so it is go that is taken and g1 dropped.
        QTest::newRow("4 group read, own device")
            << "muc_read_receipts" << own << group.arg(R"("g1","go")", "u1_1") << ""
            << QStringList{"read:u1_1,g1"};
        QTest::newRow("4 group read from the status service")
            << "muc_read_receipts" << status << group.arg(R"("g1","go")", "u1_1") << ""
            << QStringList{"read:u1_1,go"};
        QTest::newRow("4 group read from a member")
            << "muc_read_receipts" << room << group.arg(R"("go")", "u1_1") << "" << QStringList();
        QTest::newRow("4 group read from a third account")
            << "muc_read_receipts" << stranger << group.arg(R"("go")", "u1_1") << ""
            << QStringList();
        QTest::newRow("4 group read naming a one-to-one chat")
            << "muc_read_receipts" << status << group.arg(R"("o1")", "u2") << "" << QStringList();
        // Two filters meet here: both messages are u2's, as an own device's burn requires, but g1
        // does not burn after reading, so gpb is left alone in the list.
        QTest::newRow("5 group burn, own device")
            << "muc_destroy_receipts" << own << group.arg(R"("gpb","g1")", "u1_1") << ""
            << QStringList{"burn:u1_1,gpb"};
        QTest::newRow("5 group burn from the status service")
            << "muc_destroy_receipts" << status << group.arg(R"("gb","go")", "u1_1") << ""
            << QStringList{"burn:u1_1,gb"};
        QTest::newRow("5 group burn from a third account")
            << "muc_destroy_receipts" << stranger << group.arg(R"("gb")", "u1_1") << ""
            << QStringList();
        QTest::newRow("5 group burn from a member")
            << "muc_destroy_receipts" << room << group.arg(R"("gb")", "u1_1") << ""
            << QStringList();
        QTest::newRow("5 group burn naming a one-to-one chat")
            << "muc_destroy_receipts" << status << group.arg(R"("b1")", "u2") << ""
            << QStringList();
        QTest::newRow("6 someone read")
            << "muc_someone_read_receipts" << status << one.arg("go", "u1_1") << ""
            << QStringList{"someoneRead:u1_1,go"};
        // g1 is in the right group and the sender is the right service, but u2 wrote it. How many
        // members have read a message concerns its writer, so nothing is told here for another's
        // message.
        QTest::newRow("6 someone read of another's message")
            << "muc_someone_read_receipts" << status << one.arg("g1", "u1_1") << ""
            << QStringList();
        QTest::newRow("6 someone read of another chat's message")
            << "muc_someone_read_receipts" << status << one.arg("c3", "u1_1") << ""
            << QStringList();
        QTest::newRow("6 someone read from a third account")
            << "muc_someone_read_receipts" << stranger << one.arg("go", "u1_1") << ""
            << QStringList();
        QTest::newRow("7 all read") << "muc_all_read_receipts" << status << one.arg("go", "u1_1")
                                    << "" << QStringList{"allRead:u1_1,go"};
        QTest::newRow("7 all read from a member")
            << "muc_all_read_receipts" << room << one.arg("go", "u1_1") << "" << QStringList();
        // The room named in the body is really the contact u2. The message o1 exists in that chat
        // and is an own one, so it is the kind of chat that stops this row.
        QTest::newRow("7 all read naming a one-to-one chat")
            << "muc_all_read_receipts" << status << one.arg("o1", "u2") << "" << QStringList();
        QTest::newRow("8 someone burnt")
            << "muc_someone_destroy_receipts" << status << one.arg("gb", "u1_1") << ""
            << QStringList{"someoneBurnt:u1_1,gb"};
        QTest::newRow("8 someone burnt of an ordinary message")
            << "muc_someone_destroy_receipts" << status << one.arg("go", "u1_1") << ""
            << QStringList();
        QTest::newRow("8 someone burnt from a third account")
            << "muc_someone_destroy_receipts" << stranger << one.arg("gb", "u1_1") << ""
            << QStringList();
        QTest::newRow("9 all burnt")
            << "muc_all_destroy_receipts" << status << one.arg("gb", "u1_1") << ""
            << QStringList{"allBurnt:u1_1,gb"};
        QTest::newRow("9 all burnt of an ordinary message")
            << "muc_all_destroy_receipts" << status << one.arg("go", "u1_1") << "" << QStringList();
        QTest::newRow("9 all burnt from a third account naming a one-to-one chat")
            << "muc_all_destroy_receipts" << stranger << one.arg("b1", "u2") << "" << QStringList();
        QTest::newRow("9 all burnt through a room")
            << "muc_all_destroy_receipts" << room << one.arg("gb", "u1_1") << "" << QStringList();
        // A destroy names its sender's own messages of its chat; a receipt the own ones whose
        // destroy this account asked for ("a1", "a2", "c3a"), and nothing else.
        QTest::newRow("10 remote destroy, receipt first")
            << "remote_destroy"
            << "u2@remotedestroy.example.org"
            << "m2"
            << "" << QStringList{"sendDestroyReceipt:u2,m2,s-remote_destroy", "destroyed:u2,m2"};
        QTest::newRow("10 straight from the peer")
            << "remote_destroy" << u2 << "m2"
            << "" << QStringList{"sendDestroyReceipt:u2,m2,s-remote_destroy", "destroyed:u2,m2"};
        // o1 is in the chat with u2, but the own account wrote it. The peer may take back its own
        // words only, and a refused destroy sends no receipt either, which would tell the peer
        // that it had worked.
        QTest::newRow("10 the peer naming an own message") << "remote_destroy" << u2 << "o1"
                                                           << "" << QStringList();
        QTest::newRow("10 the peer naming an own message through the service")
            << "remote_destroy"
            << "u2@remotedestroy.example.org"
            << "a1"
            << "" << QStringList();
        // m2 is in the chat with u2, while the sender makes this a request for the chat with u3,
        // so the id is not found where it is looked for.
        QTest::newRow("10 another chat's message is kept") << "remote_destroy"
                                                           << "u3@example.org"
                                                           << "m2"
                                                           << "" << QStringList();
        // An own device's destroy is this account's: the peer confirms it, not this device.
        QTest::newRow("10 from an own device")
            << "remote_destroy" << own << "o1" << ownWith << QStringList{"destroyed:u2,o1"};
        // The destroy service passes on an own device's request in the own name; an own
        // device destroys the own messages only.
        QTest::newRow("10 from an own device through the service")
            << "remote_destroy" << ownByService << "o1" << ownWith
            << QStringList{"destroyed:u2,o1"};
        QTest::newRow("10 from an own device naming the peer's message")
            << "remote_destroy" << own << "m2" << ownWith << QStringList();
        QTest::newRow("10 from an own device through the service naming the peer's message")
            << "remote_destroy" << ownByService << "pb" << ownWith << QStringList();
        QTest::newRow("10 from a stranger's domain") << "remote_destroy"
                                                     << "u2@evil.org"
                                                     << "m2"
                                                     << "" << QStringList();
        // a1 carries the mark that this account asked for its destroy, which is what lets the
        // peer's receipt through; o1 below, equal but for that mark, stays. A receipt is not
        // answered by a receipt, so the destroy is the one call.
        QTest::newRow("11 destroy receipt") << "remote_destroy_receipts" << u2 << "a1"
                                            << "" << QStringList{"destroyed:u2,a1"};
        QTest::newRow("11 destroy receipt through the service")
            << "remote_destroy_receipts"
            << "u2@remotedestroy.example.org"
            << "a1"
            << "" << QStringList{"destroyed:u2,a1"};
        QTest::newRow("11 receipt of an own message never asked")
            << "remote_destroy_receipts" << u2 << "o1"
            << "" << QStringList();
        QTest::newRow("11 receipt naming the peer's own message")
            << "remote_destroy_receipts" << u2 << "m2"
            << "" << QStringList();
        // o1 was not asked for on this device, and the same id from u2 is refused above. From an
        // own device the mark is not required: the chat comes from `with`, and the message has to
        // be an own one.
        QTest::newRow("11 destroy receipt, own device")
            << "remote_destroy_receipts"
            << "u1@example.org/phone"
            << "o1"
            << "u2@example.org" << QStringList{"destroyed:u2,o1"};
        // Receipts act on their sender's own chat only, and only from a user's address.
        QTest::newRow("11 a third account's receipt for the chat of two others")
            << "remote_destroy_receipts" << third << "a1"
            << "" << QStringList();
        QTest::newRow("11 receipt naming another chat's message")
            << "remote_destroy_receipts" << u2 << "g1"
            << "" << QStringList();
        QTest::newRow("11 receipt through a room") << "remote_destroy_receipts"
                                                   << "u1_1@conference.example.org/u3"
                                                   << "g1"
                                                   << "" << QStringList();
        // A list is filtered id by id and not refused as a whole: m2 stays, g1 falls out because
        // it belongs to a group. The receipt names what was destroyed, not what was asked for.
        QTest::newRow("12 bulk destroy")
            << "bulk_remote_destroy" << u2 << R"({"destroy_msgs_id_list_key":["m2","g1"]})"
            << ""
            << QStringList{"sendDestroyReceipt:u2,m2,s-bulk_remote_destroy", "destroyed:u2,m2"};
        QTest::newRow("12 bulk destroy with own messages")
            << "bulk_remote_destroy"
            << "u2@remotedestroy.example.org"
            << R"({"destroy_msgs_id_list_key":["o1","m2","a1"]})"
            << ""
            << QStringList{"sendDestroyReceipt:u2,m2,s-bulk_remote_destroy", "destroyed:u2,m2"};
        // When the filter leaves nothing, there is no call at all, neither a receipt nor a destroy
        // with an empty list.
        QTest::newRow("12 bulk destroy of own messages only")
            << "bulk_remote_destroy" << u2 << R"({"destroy_msgs_id_list_key":["o1","b1"]})"
            << "" << QStringList();
        // The own account's rule applied to a list: m2 is u2's and is dropped, o1 and b1 remain in
        // their order, joined by a bar. No receipt is sent, as in the single form.
        QTest::newRow("12 bulk destroy from an own device")
            << "bulk_remote_destroy" << own << R"({"destroy_msgs_id_list_key":["o1","m2","b1"]})"
            << ownWith << QStringList{"destroyed:u2,o1|b1"};
        QTest::newRow("12 bulk destroy from an own device through the service")
            << "bulk_remote_destroy" << ownByService
            << R"({"destroy_msgs_id_list_key":["o1","g1"]})" << ownWith
            << QStringList{"destroyed:u2,o1"};
        QTest::newRow("12 bulk destroy from an own device of the peer's messages only")
            << "bulk_remote_destroy" << own << R"({"destroy_msgs_id_list_key":["m2","pb"]})"
            << ownWith << QStringList();
        // The group form carries its ids and group under keys other than those of the one-to-one
        // form. The member is the resource of the sender's address, so for u2 the list g1, g2
        // shrinks to g1, the one u2 wrote.
        QTest::newRow("12 group form by a member of its own messages")
            << "bulk_remote_destroy" << room << R"({"messageidlist":["g1","g2"],"mucroom":"u1_1"})"
            << ""
            << QStringList{"sendDestroyReceipt:u1_1,g1,s-bulk_remote_destroy", "destroyed:u1_1,g1"};
        // The group in the body must be the room the message came through. u1_9 and u1_1 differ,
        // so u2 of one room cannot act in another by naming it.
        QTest::newRow("12 group form from another room")
            << "bulk_remote_destroy"
            << "u1_9@conference.example.org/u2"
            << R"({"messageidlist":["g1"],"mucroom":"u1_1"})"
            << "" << QStringList();
        // The local part and the resource look like a member of u1_1, but the domain is not the
        // room service's. An address counts as a room's by its domain, not by its shape.
        QTest::newRow("12 group form from outside the room")
            << "bulk_remote_destroy"
            << "u1_1@example.org/u2"
            << R"({"messageidlist":["g1"],"mucroom":"u1_1"})"
            << "" << QStringList();
        // Another device of the own account destroyed own messages of the group: the service's
        // copy to the account acts here on the own ones it names, and sends no receipt. Nobody
        // else speaks in that name: a peer, another account's device, a member of the room.
        const QString groupRoom = "u1_1@conference.example.org";
        QTest::newRow("12 group form from an own device")
            << "bulk_remote_destroy" << own << group.arg(R"("go","g1","gb")", "u1_1") << groupRoom
            << QStringList{"destroyed:u1_1,go|gb"};
        QTest::newRow("12 group form from an own device of the others' messages only")
            << "bulk_remote_destroy" << own << group.arg(R"("g1","g2")", "u1_1") << groupRoom
            << QStringList();
        // For an own device the body alone does not settle the group: `with` has to give the same
        // one. This row leaves it out and the next gives the chat with u2; both bring the destroy
        // to nothing.
        QTest::newRow("12 group form from an own device naming no chat")
            << "bulk_remote_destroy" << own << group.arg(R"("go")", "u1_1") << "" << QStringList();
        QTest::newRow("12 group form from an own device naming another chat")
            << "bulk_remote_destroy" << own << group.arg(R"("go")", "u1_1") << ownWith
            << QStringList();
        QTest::newRow("12 group form from the peer")
            << "bulk_remote_destroy" << u2 << group.arg(R"("go","g1")", "u1_1") << groupRoom
            << QStringList();
        QTest::newRow("12 group form from another account's device")
            << "bulk_remote_destroy" << stranger << group.arg(R"("go","g2")", "u1_1") << groupRoom
            << QStringList();
        QTest::newRow("12 group form from a member naming the own messages")
            << "bulk_remote_destroy" << room << group.arg(R"("go","gb")", "u1_1") << groupRoom
            << QStringList();
        // An empty list: the whole chat's receipt, of the own messages up to the newest the
        // chat held when this account asked for the whole chat (the chat with u3); the chat
        // with u2 had only messages asked for.
        QTest::newRow("13 bulk receipts of the whole chat")
            << "bulk_remote_destroy_receipts"
            << "u3@remotedestroy.example.org"
            << R"({"destroy_msgs_id_list_key":[]})"
            << "" << QStringList{"peerDestroyed:u3,u1,1600000013000"};
        // a1 and a2 were asked for in this chat, but one by one. An empty list would reach all own
        // messages, o1 among them, so marks on single messages do not stand in for a request for
        // the whole chat.
        QTest::newRow("13 bulk receipts of the whole chat that asked messages only")
            << "bulk_remote_destroy_receipts"
            << "u2@remotedestroy.example.org"
            << R"({"destroy_msgs_id_list_key":[]})"
            << "" << QStringList();
        QTest::newRow("13 bulk receipts of the whole chat, own device")
            << "bulk_remote_destroy_receipts" << own << R"({"destroy_msgs_id_list_key":[]})"
            << ownWith << QStringList();
        // Four ids, each but one failing for a reason of its own: o1 was not asked for, m2 is the
        // peer's, g1 is in another chat. a2 passes all three conditions.
        QTest::newRow("13 bulk receipts") << "bulk_remote_destroy_receipts" << u2
                                          << R"({"destroy_msgs_id_list_key":["o1","a2","m2","g1"]})"
                                          << "" << QStringList{"destroyed:u2,a2"};
        QTest::newRow("13 bulk receipts of messages never asked")
            << "bulk_remote_destroy_receipts" << u2
            << R"({"destroy_msgs_id_list_key":["o1","b1","m2","g1"]})"
            << "" << QStringList();
        QTest::newRow("13 a third account's bulk receipts")
            << "bulk_remote_destroy_receipts" << third
            << R"({"destroy_msgs_id_list_key":["a1","m2"]})"
            << "" << QStringList();
        // The same u3 whose receipt for other people's messages is refused above is the rightful
        // sender for its own chat. The result equals that of the service's address: which of the
        // two addresses is used makes no difference.
        QTest::newRow("13 a third account's receipts of its own chat")
            << "bulk_remote_destroy_receipts" << stranger << R"({"destroy_msgs_id_list_key":[]})"
            << "" << QStringList{"peerDestroyed:u3,u1,1600000013000"};
        QTest::newRow("13 bulk receipts from a stranger's domain")
            << "bulk_remote_destroy_receipts"
            << "u2@evil.org"
            << R"({"destroy_msgs_id_list_key":["o1"]})"
            << "" << QStringList();
        // The body names the account whose messages are to go, which must be the sender. Chat and
        // writer are therefore both u2, and the time is the stamp of the message. The receipt's
        // middle field, the member, stays empty outside a group.
        QTest::newRow("14 whole chat")
            << "jid_remote_destroy" << u2 << "u2@example.org"
            << ""
            << QStringList{"sendPeerDestroyReceipt:u2,,s-jid_remote_destroy",
                           "peerDestroyed:u2,u2,1700000000123"};
        // Another device of the own account empties the chat it was sent for of the own
        // messages, as it did there; nobody is sent a receipt.
        QTest::newRow("14 from an own device")
            << "jid_remote_destroy" << own << "u1@example.org"
            << "u2@example.org" << QStringList{"peerDestroyed:u2,u1,1700000000123"};
        QTest::newRow("14 from an own device through the service")
            << "jid_remote_destroy" << ownByService << "u1@example.org"
            << "u2@example.org" << QStringList{"peerDestroyed:u2,u1,1700000000123"};
        QTest::newRow("14 from an own device naming no chat")
            << "jid_remote_destroy" << own << "u1@example.org"
            << "" << QStringList();
        QTest::newRow("14 in another's name") << "jid_remote_destroy"
                                              << "u3@example.org"
                                              << "u2@example.org"
                                              << "" << QStringList();
        // The body of this receipt names the chat, where the request's body names a writer. As
        // with the empty list of the bulk receipts, the bound is that of the request,
        // 1600000013000, and not the receipt's own stamp.
        QTest::newRow("15 whole chat receipt")
            << "jid_destroy_all_receipts" << stranger << "u3@example.org"
            << "" << QStringList{"peerDestroyed:u3,u1,1600000013000"};
        QTest::newRow("15 whole chat receipt through the service")
            << "jid_destroy_all_receipts" << third << "u3@example.org"
            << "" << QStringList{"peerDestroyed:u3,u1,1600000013000"};
        QTest::newRow("15 whole chat receipt of a chat that asked messages only")
            << "jid_destroy_all_receipts" << u2 << "u2@example.org"
            << "" << QStringList();
        QTest::newRow("15 whole chat receipt of a chat that asked nothing")
            << "jid_destroy_all_receipts"
            << "u4@remotedestroy.example.org"
            << "u4@example.org"
            << "" << QStringList();
        // u2 has no request for the whole chat on record, and yet the own device's receipt acts:
        // it needs no record and is bounded by its stamp, 1700000000123. The chat is taken from
        // the body here; `with` is empty.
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
        // The last field is the largest 64-bit number, which stands for no limit in time: a
        // member's destroy of its history takes all that member's messages in the group. The
        // receipt carries the member u2 in its middle field, unlike the one for a one-to-one chat.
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
        // An own device's whole history of the group: the own messages up to the time the
        // service stamped on it.
        QTest::newRow("16 from an own device")
            << "room_remote_destroy" << own << R"({"mucroom":"u1_1"})" << groupRoom
            << QStringList{"peerDestroyed:u1_1,u1,1700000000123"};
        QTest::newRow("16 from an own device naming another group")
            << "room_remote_destroy" << own << R"({"mucroom":"u1_1"})"
            << "u1_9@conference.example.org" << QStringList();
        QTest::newRow("16 from another account's device")
            << "room_remote_destroy" << stranger << R"({"mucroom":"u1_1"})" << groupRoom
            << QStringList();
        QTest::newRow("16 from the peer")
            << "room_remote_destroy" << u2 << R"({"mucroom":"u1_1"})" << groupRoom << QStringList();
        // Call messages name the sender's chat, whatever their "with" says.
        QTest::newRow("17 call") << "voip_call" << u2
                                 << R"({"callId":"c","caller":"u2","video":true,"callees":[1]})"
                                 << "u1@example.org" << QStringList{"call:u2,c,,u2,1,1,0"};
        QTest::newRow("17 call without a chat address")
            << "voip_call" << u2 << R"({"callId":"c","caller":"u2","subject":"s"})"
            << "" << QStringList{"call:u2,c,s,u2,0,0,0"};
        // The caller in the body has to be the sender. The sip form is no way round that: the
        // address in it is u3, while u2 sent the message.
        QTest::newRow("17 call in another's name")
            << "voip_call" << u2 << R"({"callId":"c","caller":"sip:u3@example.org"})"
            << "u1@example.org" << QStringList();
        QTest::newRow("17 call from a room")
            << "voip_call" << room << R"({"callId":"c","caller":"u1_1"})"
            << "" << QStringList();
        // A caller written as tel:u2 is recognised as u2, but handed on as it was written, prefix
        // included, so whoever receives the call must not expect a bare account name.
        QTest::newRow("18 kick") << "voip_kick" << u2 << R"({"callId":"c","caller":"tel:u2"})"
                                 << "u1@example.org" << QStringList{"kick:u2,c,tel:u2,0"};
        QTest::newRow("19 audio") << "voip_audio_control" << u2
                                  << R"({"callId":"c","caller":"u2","outputswitch":true})"
                                  << "u1@example.org" << QStringList{"audio:u2,c,u2,1"};
        // Without an "outputswitch" the flag reads as false and the call is still told, with 0 at
        // the end, where the audio row above ends in 1.
        QTest::newRow("20 video") << "voip_video_control" << u2 << R"({"callId":"c","caller":"u2"})"
                                  << "u1@example.org" << QStringList{"video:u2,c,u2,0"};
        // The tip names the chat and then the one who took the screenshot. From an own device the
        // chat is that of `with` and the person is u1.
        QTest::newRow("21 screenshot own device") << "screenshot"
                                                  << "u1@example.org/phone"
                                                  << "single_chat"
                                                  << "u2@example.org" << QStringList{"tip:u2,u1"};
        QTest::newRow("21 screenshot in a group")
            << "screenshot" << room << "group_chat"
            << "u1_1@conference.example.org" << QStringList{"tip:u1_1,u2"};
        // The sender speaks in u1_1 while `with` names u1_9, so the chat of the tip cannot be
        // established from the two and no tip is shown.
        QTest::newRow("21 screenshot in an unknown group")
            << "screenshot" << room << "group_chat"
            << "u1_9@conference.example.org" << QStringList();
        QTest::newRow("21 screenshot in a group from a third account")
            << "screenshot" << stranger << "group_chat"
            << "u1_1@conference.example.org" << QStringList();
        QTest::newRow("21 screenshot in a group from another room")
            << "screenshot"
            << "u1_9@conference.example.org/u2"
            << "group_chat"
            << "u1_1@conference.example.org" << QStringList();
        // The word in the body and the kind of sender must agree: "single_chat" is refused from a
        // room, just as "group_chat" is refused above from a user's own address.
        QTest::newRow("21 one-to-one screenshot through a room")
            << "screenshot" << room << "single_chat"
            << "" << QStringList();
        QTest::newRow("21 screenshot from the peer") << "screenshot" << u2 << "single_chat"
                                                     << "" << QStringList{"tip:u2,u2"};
        // The body has to be one of the two words used above; any other text yields no tip, but
        // the message is confirmed like the rest.
        QTest::newRow("21 screenshot elsewhere") << "screenshot" << u2 << "x"
                                                 << "" << QStringList();
        // The marked message is the one the body names. The id property holds the default
        // u-translate_atten_msg here, so it is not what picks g1.
        QTest::newRow("23 attention from a member") << "translate_atten_msg" << room << "g1"
                                                    << "" << QStringList{"attention:u1_1,g1"};
        QTest::newRow("23 attention from outside") << "translate_atten_msg"
                                                   << "u1_1@conference.example.org/u4"
                                                   << "g1"
                                                   << "" << QStringList();
        // A kind the dispatcher does not know has no effect, yet rows() still expects its
        // confirmation.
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
        storeChats();

        MessageTest::Harness h;
        h.manager.handleCtrlMessage(ctrl(kind, from, body, with));
        // The confirmation is expected for all rows, refused ones included, exactly once and as
        // the last call, after everything the message set off. It holds the id property and the
        // stanza id: "ack:u-read_receipts,s-read_receipts" for a read receipt.
        QCOMPARE(h.sink.calls, calls + QStringList{QStringLiteral("ack:u-%1,s-%1").arg(kind)});
        // An own device's request leaves the own messages it destroys here awaiting the peer's
        // receipt, as if this device had asked.
        if (from.startsWith(QLatin1String("u1@")) &&
            kind.endsWith(QLatin1String("remote_destroy")) && !body.contains("mucroom")) {
            // The ids are cut out of the recorded text: "destroyed:u2,o1|b1" gives "o1|b1" after
            // the first comma, then o1 and b1. The anchor keeps other calls out, and the condition
            // above leaves out receipts, whose kind ends in "_receipts", and the group forms. The
            // messages can still be looked up because the sink notes the destroy without carrying
            // it out.
            for (const QString &call : calls.filter(QRegularExpression("^destroyed:"))) {
                for (const QString &key : call.section(QLatin1Char(','), 1).split(QLatin1Char('|')))
                    QVERIFY2(messageData()->message(key)->remoteDestroyAsked(), qPrintable(key));
            }
        }
    }

    // A peer's destroy the offline store kept for this account is told as such before the
    // destroy itself (the session list left its messages out of the count); a live one, an
    // own device's and a refused one are not.
    void keptWhileAway_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("with");
        QTest::addColumn<bool>("delayed");
        QTest::addColumn<QStringList>("calls");
        const QString u2 = "u2@example.org/pc";
        const QString own = "u1@example.org/phone";
        const QString room = "u1_1@conference.example.org/u2";
        // The fields are the chat, the ids, the sender and a time. The time is 0 where ids say
        // what goes; for a whole chat further down it is the other way round, with no ids and the
        // time as the bound. The notice must come before the receipt and the destroy.
        QTest::newRow("one message")
            << "remote_destroy" << u2 << "m2"
            << "" << true
            << QStringList{"keptWhileAway:u2,m2,u2,0", "sendDestroyReceipt:u2,m2,s-remote_destroy",
                           "destroyed:u2,m2"};
        QTest::newRow("one message, live")
            << "remote_destroy" << u2 << "m2"
            << "" << false
            << QStringList{"sendDestroyReceipt:u2,m2,s-remote_destroy", "destroyed:u2,m2"};
        // Stored offline just like the first row, but sent by the own account, so no notice is
        // given.
        QTest::newRow("an own device's")
            << "remote_destroy" << own << "o1"
            << "u2@example.org" << true << QStringList{"destroyed:u2,o1"};
        // o1 is not u2's to destroy. The refusal comes before the notice, otherwise a message that
        // stays would be reported as destroyed while away.
        QTest::newRow("another's message") << "remote_destroy" << u2 << "o1"
                                           << "" << true << QStringList();
        QTest::newRow("several") << "bulk_remote_destroy" << u2
                                 << R"({"destroy_msgs_id_list_key":["m2"]})"
                                 << "" << true
                                 << QStringList{"keptWhileAway:u2,m2,u2,0",
                                                "sendDestroyReceipt:u2,m2,s-bulk_remote_destroy",
                                                "destroyed:u2,m2"};
        QTest::newRow("several in a group")
            << "bulk_remote_destroy" << room << R"({"messageidlist":["g1"],"mucroom":"u1_1"})"
            << "" << true
            << QStringList{"keptWhileAway:u1_1,g1,u2,0",
                           "sendDestroyReceipt:u1_1,g1,s-bulk_remote_destroy", "destroyed:u1_1,g1"};
        QTest::newRow("the whole chat")
            << "jid_remote_destroy" << u2 << "u2@example.org"
            << "" << true
            << QStringList{"keptWhileAway:u2,,u2,1700000000123",
                           "sendPeerDestroyReceipt:u2,,s-jid_remote_destroy",
                           "peerDestroyed:u2,u2,1700000000123"};
        QTest::newRow("a member's whole history")
            << "room_remote_destroy" << room << R"({"mucroom":"u1_1"})"
            << "" << true
            << QStringList{"keptWhileAway:u1_1,,u2,18446744073709551615",
                           "sendPeerDestroyReceipt:u1_1,u2,s-room_remote_destroy",
                           "peerDestroyed:u1_1,u2,18446744073709551615"};
    }
    void keptWhileAway() {
        QFETCH(QString, kind);
        QFETCH(QString, from);
        QFETCH(QString, body);
        QFETCH(QString, with);
        QFETCH(bool, delayed);
        QFETCH(QStringList, calls);
        RegistryTest::Account account;
        QVERIFY(account.ok());
        storeChats();
        MessageTest::Harness h;
        // The stamp and the id are those ctrl() would use by itself; they are spelled out because
        // `delayed` is its last parameter and cannot be given without them.
        h.manager.handleCtrlMessage(
            ctrl(kind, from, body, with, QStringLiteral("1700000000123"), QString(), delayed));
        QCOMPARE(h.sink.calls, calls + QStringList{QStringLiteral("ack:u-%1,s-%1").arg(kind)});
    }

    // A whole-chat destroy or its receipt reaches no further than its arrival: a later time
    // (all bits set among them, which the chat screen takes for no limit) counts as the
    // arrival; an earlier one stays, and a text that is no number is 0. A receipt removes
    // the own messages up to its time, and never beyond what the whole chat's request covered
    // (here up to 1700000006000, after the arrival).
    void wholeChatTime_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QStringList>("calls");
        const QString receipt = "jid_destroy_all_receipts";
        QTest::newRow("receipt, earlier")
            << receipt << "1700000000123" << QStringList{"peerDestroyed:u2,u1,1700000000123"};
        QTest::newRow("receipt, at its arrival")
            << receipt << "1700000005000" << QStringList{"peerDestroyed:u2,u1,1700000005000"};
        QTest::newRow("receipt, far future")
            << receipt << "99999999999999" << QStringList{"peerDestroyed:u2,u1,1700000005000"};
        QTest::newRow("receipt, all bits set") << receipt << "18446744073709551615"
                                               << QStringList{"peerDestroyed:u2,u1,1700000005000"};
        // A stamp that is no number reads as 0, and a receipt reaching no further than 0 covers no
        // message, so no destroy is told at all.
        QTest::newRow("receipt, no number") << receipt << "soon" << QStringList();
        // The request's second field is u2, the writer whose messages go, where the receipts have
        // u1. It is held to the arrival time just the same.
        QTest::newRow("request, far future")
            << "jid_remote_destroy"
            << "99999999999999" << QStringList{"peerDestroyed:u2,u2,1700000005000"};
    }
    void wholeChatTime() {
        QFETCH(QString, kind);
        QFETCH(QString, stamp);
        QFETCH(QStringList, calls);
        RegistryTest::Account account;
        TestSupport::FakeClock clock;
        // Arrival is pinned to 1700000005000, and the request below reaches to 1700000006000. With
        // the request one second later than the arrival, a stamp of 99999999999999 must come out
        // as ...5000: were the arrival ignored, the result would be ...6000. An earlier stamp,
        // ...0123, is the smallest of the three and stays.
        clock.setUnixMs(1700000005000);
        TestSupport::ScopedClock useClock(&clock);
        peerData()->setContacts({"u2"}, false);
        peerData()->user(QStringLiteral("u2"))->setRemoteDestroyAskedUpTo(1700000006000);
        MessageTest::Harness h;
        h.manager.handleCtrlMessage(
            ctrl(kind, "u2@remotedestroy.example.org", "u2@example.org", QString(), stamp));
        // The pattern accepts both spellings, destroyed and peerDestroyed, at the start of the
        // text. It drops the confirmation and, for the request, the receipt sent to the peer, as
        // this test is about the time alone.
        QCOMPARE(h.sink.calls.filter(QRegularExpression("^(peerD|d)estroyed:")), calls);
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
        QTest::newRow("a group burn from a third account")
            << "muc_all_destroy_receipts"
            << "u3@example.org/desktop"
            << R"({"messageid":"g1","mucroom":"u1_1"})"
            << "g1";
        QTest::newRow("a burn receipt through a room") << "destroy_receipts"
                                                       << "u1_1@conference.example.org/u3"
                                                       << "g1"
                                                       << "g1";
        // The other side of the chat names the own message: a destroy, a receipt of a
        // destroy never asked for, a whole chat's receipt.
        QTest::newRow("a destroy of an own message") << "remote_destroy"
                                                     << "u2@example.org/pc"
                                                     << "o1"
                                                     << "o1";
        // The other side of the chat names a message of another chat (a group's).
        QTest::newRow("a destroy of another chat's message") << "remote_destroy"
                                                             << "u2@example.org/pc"
                                                             << "g1"
                                                             << "g1";
        QTest::newRow("a receipt never asked for") << "remote_destroy_receipts"
                                                   << "u2@remotedestroy.example.org"
                                                   << "o1"
                                                   << "o1";
        QTest::newRow("bulk receipts never asked for") << "bulk_remote_destroy_receipts"
                                                       << "u2@remotedestroy.example.org"
                                                       << R"({"destroy_msgs_id_list_key":["o1"]})"
                                                       << "o1";
        QTest::newRow("a whole chat's receipt never asked for") << "jid_destroy_all_receipts"
                                                                << "u2@remotedestroy.example.org"
                                                                << "u2@example.org"
                                                                << "u2@example.org";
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
        RegistryTest::Spec o;
        o.uid = QStringLiteral("o1");
        o.src = QStringLiteral("u1");
        o.received = false;
        RegistryTest::store(o);
        // The capture is set up after the messages are stored and before the manager exists, so
        // the checks below look at what handling the message writes.
        TestSupport::LogCapture log;
        MessageTest::Harness h;
        h.manager.handleCtrlMessage(ctrl(kind, from, body));
        // Lines are picked by the full sender address. Exactly one is required: a refusal that
        // goes unlogged fails here, and so does one that is logged twice.
        const QStringList lines = log.lines().filter(from);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(kind), qPrintable(lines.first()));
        QVERIFY(!log.contains(named));
        // Nothing acts: the ack is the only call.
        QCOMPARE(h.sink.calls.size(), 1);
        QVERIFY(Xmpp::messageData()->message(QStringLiteral("g1")));
        QVERIFY(Xmpp::messageData()->message(QStringLiteral("o1")));
    }

    // A group that hides its members shows screenshot tips to its owner and managers only.
    void hiddenMembersScreenshot() {
        // The own account is u1. In the first turn u3 owns the group and u1 is a plain member; in
        // the second u1 is the owner. The account is made anew in each turn, so the group has to
        // be fetched again as well.
        for (const bool owner : {false, true}) {
            RegistryTest::Account account;
            Group *group = peerData()->group(QStringLiteral("u1_1"));
            QVERIFY(group);
            group->setMemberHide(true);
            group->setOwner(owner ? QStringLiteral("u1") : QStringLiteral("u3"));
            MessageTest::Harness h;
            h.manager.handleCtrlMessage(ctrl("screenshot", "u1_1@conference.example.org/u2",
                                             "group_chat", "u1_1@conference.example.org"));
            // Two calls are the tip and the confirmation, one is the confirmation alone: the
            // message is confirmed even where the tip is withheld.
            QCOMPARE(h.sink.calls.size(), owner ? 2 : 1);
        }
    }

    // The reply to a cipher-text destroy order is a task of its own; the order is
    // confirmed at once. Only the destruction component gives the order: a user whose
    // resource spells its name gets no answer.
    void cipherTextDestroy_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("the component")
            << "ciphertextdestroy.example.org" << QStringList{"ciphertextdestroy.example.org"};
        // What counts is the domain of the sender, so a resource after it does no harm, and the
        // reply goes to the full address the order came from.
        QTest::newRow("the component with a resource")
            << "ciphertextdestroy.example.org/node"
            << QStringList{"ciphertextdestroy.example.org/node"};
        // Here the component's name stands after the slash, in a part of the address that a user
        // picks freely, so it proves nothing about the sender.
        QTest::newRow("a user's resource") << "u3@example.org/ciphertextdestroy" << QStringList();
        QTest::newRow("another domain's component")
            << "ciphertextdestroy.evil.org" << QStringList();
    }
    void cipherTextDestroy() {
        QFETCH(QString, from);
        QFETCH(QStringList, written);
        MessageTest::Harness h;
        QStringList sent;
        h.manager.setStanzaWriter([&](const JxStanza &s) {
            sent << s.to();
            return true;
        });
        h.manager.handleCtrlMessage(ctrl("ciphertext_destroy", from, ""));
        QCOMPARE(sent, written);
        // The reply stays a pending task after it is written, because no tick and no answer
        // reaches the manager in this test. Without a reply there is no task, so both numbers
        // follow from the row.
        QCOMPARE(h.manager.taskCount(), written.size());
        QCOMPARE(h.sink.calls, QStringList{"ack:u-ciphertext_destroy,s-ciphertext_destroy"});
    }

    // An attention mark from inside the group's room marks a message of that group only:
    // the ids a forged mark names of another chat stay as they were.
    void attentionMarks_data() {
        // The id property and the body are set apart here, so that a row can let them disagree.
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("a message of the group")
            << "g1"
            << "g1" << QStringList{"attention:u1_1,g1"} << QStringList{"g1"};
        QTest::newRow("another chat's message") << "c3"
                                                << "c3" << QStringList() << QStringList();
        // The property names g1, which the sender could mark, while the body names c3 of another
        // chat. Neither is marked: the body decides, and a refusal does not fall back on the other
        // id.
        QTest::newRow("another chat's message in the body")
            << "g1"
            << "c3" << QStringList() << QStringList();
    }
    void attentionMarks() {
        QFETCH(QString, uid);
        QFETCH(QString, body);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, marked);
        RegistryTest::Account account;
        peerData()->setContacts({"u2", "u3"}, false);
        for (const char *id : {"g1", "c3"}) {
            RegistryTest::Spec spec;
            spec.uid = QString::fromLatin1(id);
            spec.with = spec.uid == QLatin1String("g1") ? "u1_1" : "u3";
            RegistryTest::store(spec);
        }
        MessageTest::Harness h;
        h.manager.handleCtrlMessage(ctrl("translate_atten_msg", "u1_1@conference.example.org/u2",
                                         body, "u1_1@conference.example.org", "1700000000123",
                                         uid));
        // The calls are filtered, because the confirmation would carry the row's own id in place
        // of the default one.
        QCOMPARE(h.sink.calls.filter("attention:"), calls);
        QStringList attended;
        // Both messages are read back from the registry, not only the one named, so a mark set on
        // the wrong message shows up even if no call was noted for it.
        for (const char *id : {"g1", "c3"}) {
            if (messageData()->message(QString::fromLatin1(id))->attention())
                attended << QString::fromLatin1(id);
        }
        QCOMPARE(attended, marked);
    }

    // What a member does to the group's messages from inside its room follows the group's
    // roles and switches: a plain member pins only its own message, only while members may pin
    // and the group is not muted, and destroys its own remotely only while the group allows
    // it; a manager (u3) may at any time.
    void groupSwitchesBindMembers_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("uid");
        // One word per row turns a single switch against the members and leaves the other two in
        // their favour, so a refused row has one cause. "none" matches no switch, and everything
        // is allowed.
        QTest::addColumn<QString>("switchOff"); // pin, muted, destroy or none
        QTest::addColumn<bool>("acts");
        const QString pin = QStringLiteral("translate_atten_msg");
        const QString bulk = QStringLiteral("bulk_remote_destroy");
        const QString room = QStringLiteral("room_remote_destroy");
        const QString ownList = R"({"messageidlist":["g1"],"mucroom":"u1_1"})";
        const QString managersList = R"({"messageidlist":["g2"],"mucroom":"u1_1"})";
        const QString roomBody = R"({"mucroom":"u1_1"})";
        QTest::newRow("pin: own message") << pin << "u2"
                                          << "g1"
                                          << "g1"
                                          << "none" << true;
        // All switches are in the member's favour; the pin fails because u3 wrote g2.
        QTest::newRow("pin: another's message") << pin << "u2"
                                                << "g2"
                                                << "g2"
                                                << "none" << false;
        QTest::newRow("pin: members may not") << pin << "u2"
                                              << "g1"
                                              << "g1"
                                              << "pin" << false;
        QTest::newRow("pin: muted") << pin << "u2"
                                    << "g1"
                                    << "g1"
                                    << "muted" << false;
        QTest::newRow("pin: a manager, members may not") << pin << "u3"
                                                         << "g1"
                                                         << "g1"
                                                         << "pin" << true;
        QTest::newRow("bulk destroy: allowed") << bulk << "u2" << ownList << ""
                                               << "none" << true;
        QTest::newRow("bulk destroy: not allowed") << bulk << "u2" << ownList << ""
                                                   << "destroy" << false;
        // The manager sends the list with g2, its own message, so the row differs from the refused
        // one above in the sender's role and not in whose message is named.
        QTest::newRow("bulk destroy: a manager, not allowed") << bulk << "u3" << managersList << ""
                                                              << "destroy" << true;
        QTest::newRow("room destroy: not allowed") << room << "u2" << roomBody << ""
                                                   << "destroy" << false;
        QTest::newRow("room destroy: a manager, not allowed") << room << "u3" << roomBody << ""
                                                              << "destroy" << true;
    }
    void groupSwitchesBindMembers() {
        QFETCH(QString, kind);
        QFETCH(QString, member);
        QFETCH(QString, body);
        QFETCH(QString, uid);
        QFETCH(QString, switchOff);
        QFETCH(bool, acts);
        RegistryTest::Account account;
        peerData()->setContacts({"u2", "u3"}, false);
        for (const char *id : {"g1", "g2"}) {
            RegistryTest::Spec spec;
            spec.uid = QString::fromLatin1(id);
            spec.with = QStringLiteral("u1_1");
            spec.src = spec.uid == QLatin1String("g1") ? "u2" : "u3";
            RegistryTest::store(spec);
        }
        Group *group = peerData()->group(QStringLiteral("u1_1"));
        QVERIFY(group);
        // u3 is made a manager and u2 left a plain member. The group belongs to the account made
        // above, so these settings end with the row.
        group->setManagers({{QStringLiteral("u3"), QStringLiteral("u3")}});
        group->setMemberSendTopMessage(switchOff != QLatin1String("pin"));
        group->setForbiddenState(switchOff == QLatin1String("muted"));
        group->setRemoteDestoryState(switchOff != QLatin1String("destroy"));
        MessageTest::Harness h;
        TestSupport::LogCapture log;
        h.manager.handleCtrlMessage(ctrl(kind, "u1_1@conference.example.org/" + member, body,
                                         "u1_1@conference.example.org", "1700000000123",
                                         uid.isEmpty() ? QString() : uid));
        // The pattern takes the acts themselves: attention, destroyed and peerDestroyed.
        // Confirmations and receipts start with other words and stay out, so the list is empty
        // exactly when nothing was done to a message.
        const QStringList acted =
            h.sink.calls.filter(QRegularExpression(QStringLiteral("^(attention|destroyed|peer)")));
        QCOMPARE(!acted.isEmpty(), acts);
        // A row without effect must also have been refused for the sender's right. Without this
        // check a malformed fixture, which does nothing either, would pass for a refusal.
        if (!acts) QVERIFY(log.contains(QStringLiteral("refused: no right")));
    }

    // A pin pulled from the group's history is judged by the group as it stood at the pin's
    // place, which the group's record of changes tells: a plain member's pin of its own
    // message stands where members might pin then, whatever the group says now.
    void pulledPinAtItsPlace_data() {
        QTest::addColumn<bool>("pinThen");
        QTest::newRow("members might pin then, not now") << true;
        QTest::newRow("members might not pin then, now they may") << false;
    }
    void pulledPinAtItsPlace() {
        QFETCH(bool, pinThen);
        // The role history is held outside the account and would carry over from one row to the
        // next, so it is cleared before the row and again by the guard, which also runs when a
        // failed check returns early.
        GroupRoleHistory::forgetHeld();
        const auto forget = qScopeGuard([] { GroupRoleHistory::forgetHeld(); });
        RegistryTest::Account account;
        peerData()->setContacts({"u2", "u3"}, false);
        RegistryTest::Spec spec;
        spec.uid = QStringLiteral("g1");
        spec.with = QStringLiteral("u1_1");
        RegistryTest::store(spec);
        // The group's present switch is the opposite of what held at the pin's place. For
        // `pinThen` true it is off now, and the recorded change at 8 is a switch-off, so before 8,
        // and thus at 5, it was on. Judging by the present state would give the wrong answer in
        // both rows.
        peerData()->group(QStringLiteral("u1_1"))->setMemberSendTopMessage(!pinThen);
        // The switch turned at 8, after the pin at 5.
        QVERIFY(GroupRoleHistory::note(
            QStringLiteral("u1_1"),
            {8, pinThen ? GroupRoleChange::SwitchOff : GroupRoleChange::SwitchOn,
             kMembersPinSwitch}));
        MessageTest::Harness h;
        QSharedPointer<ChatMessage> pin =
            ctrl("translate_atten_msg", "u1_1@conference.example.org/u2", "g1",
                 "u1_1@conference.example.org", "1700000000123", "g1");
        // Place 5 lies before the change at 8, and the pulled status marks the message as coming
        // from the history. Both are set before the message is handed over, as they select which
        // state of the group applies.
        pin->setSeqNo(QStringLiteral("5"));
        pin->setPulledStatus(0);
        h.manager.handleCtrlMessage(pin);
        // The call and the mark on the stored message are checked separately, so neither may
        // happen without the other.
        QCOMPARE(h.sink.calls.filter("attention:").size(), pinThen ? 1 : 0);
        QCOMPARE(messageData()->message(QStringLiteral("g1"))->attention(), pinThen);
    }

    // Clean File in a group is the owner's and the managers', as they were when it was sent:
    // the roles now for what comes live or kept offline, the roles at its place for a pulled
    // one (here u4 was a manager from place 5 to 10, u2 is one from place 20, u5 is one and u6
    // a plain member). It reaches the group's file messages of any member, never a text or a
    // picture, and another device of the own account cleans as the own account may. Nobody
    // else sends it.
    void groupFileCleans_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QString>("owner");
        // One number carries three ways of arriving: above 0 the message is pulled with that place
        // in the history, 0 is live, and below 0 it gets the delay element of the offline store.
        QTest::addColumn<int>("place"); // of a pulled one; 0 live, -1 kept while away
        QTest::addColumn<QStringList>("calls");
        const QString room = QStringLiteral("u1_1@conference.example.org/");
        const QString own = QStringLiteral("u1@example.org/phone");
        const QString acts = QStringLiteral("sendDestroyReceipt:u1_1,%1,s-bulk_remote_destroy");
        const QStringList onF2{acts.arg("f2"), "destroyed:u1_1,f2"};
        QTest::newRow("the owner, a member's file") << room + "u3"
                                                    << R"("f2")"
                                                    << "u3" << 0 << onF2;
        // f1 was written by the own account, and the owner's clean takes it all the same. An
        // ordinary bulk destroy, by contrast, stops at the sender's own messages.
        QTest::newRow("the owner, the own account's file")
            << room + "u3"
            << R"("f1")"
            << "u3" << 0 << QStringList{acts.arg("f1"), "destroyed:u1_1,f1"};
        QTest::newRow("the owner, a text and a picture") << room + "u3"
                                                         << R"("t2","p2")"
                                                         << "u3" << 0 << QStringList();
        // The text is dropped from the list and the file goes, so a mixed list is not refused
        // whole, and the receipt names f2 alone.
        QTest::newRow("the owner, a file among a text") << room + "u3"
                                                        << R"("t2","f2")"
                                                        << "u3" << 0 << onF2;
        QTest::newRow("a manager") << room + "u5"
                                   << R"("f2")"
                                   << "u3" << 0 << onF2;
        QTest::newRow("a plain member, another's file") << room + "u6"
                                                        << R"("f2")"
                                                        << "u3" << 0 << QStringList();
        // u6 may not clean even its own file this way: a refused clean is not carried out as an
        // ordinary destroy of the sender's own messages.
        QTest::newRow("a plain member, its own file") << room + "u6"
                                                      << R"("f6")"
                                                      << "u3" << 0 << QStringList();
        QTest::newRow("a former manager, live") << room + "u4"
                                                << R"("f2")"
                                                << "u3" << 0 << QStringList();
        // Place 7 lies between 5, where u4 became a manager, and 10, where that ended, so the
        // clean stands although u4 is a plain member now. Place 3 in the next row is before both,
        // and the clean is refused.
        QTest::newRow("a former manager, pulled from when it was one") << room + "u4"
                                                                       << R"("f2")"
                                                                       << "u3" << 7 << onF2;
        QTest::newRow("a former manager, pulled from before") << room + "u4"
                                                              << R"("f2")"
                                                              << "u3" << 3 << QStringList();
        // The reverse case: u2 is a manager now, but only from place 20 on, so at 7 it had no
        // right to clean.
        QTest::newRow("a manager now, pulled from before it was one") << room + "u2"
                                                                      << R"("f2")"
                                                                      << "u3" << 7 << QStringList();
        // A clean kept offline is judged by the present roles, like a live one. The notice comes
        // first and then the same two calls, with time 0 because the message is named by its id.
        QTest::newRow("the owner, kept while away")
            << room + "u3"
            << R"("f2")"
            << "u3" << -1 << QStringList{"keptWhileAway:u1_1,f2,u3,0"} + onF2;
        // The own device is judged by the own account's role, here the owner. f2 goes although u2
        // wrote it, t2 stays as a text, and no receipt is sent.
        QTest::newRow("an own device, the own account owning the group")
            << own << R"("f2","t2")"
            << "u1" << 0 << QStringList{"destroyed:u1_1,f2"};
        QTest::newRow("an own device, the own account a plain member")
            << own << R"("f2")"
            << "u3" << 0 << QStringList();
        // u3 owns the group, but this message does not come through the room, so the ownership
        // does not count.
        QTest::newRow("another account's device") << "u3@example.org/phone"
                                                  << R"("f2")"
                                                  << "u3" << 0 << QStringList();
        QTest::newRow("another group's room") << "u1_9@conference.example.org/u3"
                                              << R"("f2")"
                                              << "u3" << 0 << QStringList();
    }
    void groupFileCleans() {
        QFETCH(QString, from);
        QFETCH(QString, ids);
        QFETCH(QString, owner);
        QFETCH(int, place);
        QFETCH(QStringList, calls);
        RegistryTest::Account account;
        QVERIFY(account.ok());
        GroupRoleHistory::forgetHeld();
        const auto forget = qScopeGuard([] { GroupRoleHistory::forgetHeld(); });
        peerData()->setContacts({"u2", "u3"}, false);
        Group *group = peerData()->group(QStringLiteral("u1_1"));
        QVERIFY(group);
        group->setMembers({"u1", "u2", "u3", "u4", "u5", "u6"});
        const struct {
            const char *uid, *src;
            Message::ChatMessageType type;
        } fixture[] = {{"f1", "u1", Message::File},
                       {"f2", "u2", Message::File},
                       {"t2", "u2", Message::Text},
                       {"p2", "u2", Message::Image},
                       {"f6", "u6", Message::File}};
        // Messages again get rising times, one second apart. No row depends on the numbers
        // themselves, since a clean names its messages by id.
        quint64 time = 1600000000000;
        for (const auto &f : fixture) {
            RegistryTest::Spec spec;
            spec.uid = QString::fromLatin1(f.uid);
            spec.with = QStringLiteral("u1_1");
            spec.src = QString::fromLatin1(f.src);
            spec.received = spec.src != QLatin1String("u1");
            spec.type = f.type;
            spec.time = time += 1000;
            RegistryTest::store(spec);
        }
        // All five messages must be found in the group before the clean arrives. Many rows expect
        // that nothing happens, and they would hold just as well if the fixture had not been
        // stored.
        for (const auto &f : fixture) QVERIFY(messageData()->messageIn("u1_1", f.uid));
        group->setOwner(owner);
        // These are the present managers, u5 and u2. u4 is not among them, which makes its live
        // clean a former manager's.
        group->setManagerNames({"u5", "u2"});
        // u4 was a manager from place 5 to place 10; u2 became one at place 20.
        using C = GroupRoleChange;
        // Three changes, each with its place, what happened and to whom: u4 from 5 to 10, u2 from
        // 20. u5 has no entry and is simply a manager in the present list. The order of the notes
        // follows the places.
        QVERIFY(GroupRoleHistory::note("u1_1", {5, C::ManagerMade, "u4", QString(), -1, {}}));
        QVERIFY(GroupRoleHistory::note("u1_1", {10, C::ManagerUnmade, "u4", QString(), -1, {}}));
        QVERIFY(GroupRoleHistory::note("u1_1", {20, C::ManagerMade, "u2", QString(), -1, {}}));
        // "cleanfiles" is what sets this apart from an ordinary group destroy of the same kind;
        // the ids and the group are in the same keys. For an own device `with` has to name the
        // group as well, and it is given in all rows.
        QSharedPointer<ChatMessage> clean = ctrl(
            "bulk_remote_destroy", from,
            QStringLiteral(R"({"cleanfiles":true,"messageidlist":[%1],"mucroom":"u1_1"})").arg(ids),
            "u1_1@conference.example.org", "1700000000123", QString(), place < 0);
        // Live and offline messages are left without a place, so the present roles apply to them.
        if (place > 0) {
            clean->setPulledStatus(0);
            clean->setSeqNo(QString::number(place));
        }
        MessageTest::Harness h;
        h.manager.handleCtrlMessage(clean);
        // The whole list is compared, so a refused clean shows the confirmation and nothing else,
        // with no receipt for files that were kept.
        QCOMPARE(h.sink.calls,
                 calls + QStringList{"ack:u-bulk_remote_destroy,s-bulk_remote_destroy"});
    }

    void logCollection_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("strings") << "example.org"
                                 << R"({"collect_id":"c9","start_time":"1","end_time":"2"})"
                                 << QStringList{"logs:c9,1,2"};
        // The three values are read as strings, and a JSON number read so gives an empty one. The
        // request still goes through, with nothing between the commas, instead of being refused.
        QTest::newRow("numbers") << "example.org"
                                 << R"({"collect_id":9,"start_time":1,"end_time":2})"
                                 << QStringList{"logs:,,"};
        // A body that does not parse as JSON ends the same way as one with numbers: the collection
        // is told with three empty values.
        QTest::newRow("not json") << ""
                                  << "x" << QStringList{"logs:,,"};
        // The body is as good as in the first row; the user's address alone keeps the call from
        // being made.
        QTest::newRow("from a user") << "u2@example.org/pc"
                                     << R"({"collect_id":"c9"})" << QStringList();
    }
    void logCollection() {
        QFETCH(QString, from);
        QFETCH(QString, body);
        QFETCH(QStringList, calls);
        MessageTest::Harness h;
        // ctrl() cannot be used here, as it writes the control type and its key. A system message
        // has its own type and names its kind under sys.msgtype, and it enters the manager by
        // handleSysMessage.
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
        // The list is complete as given: unlike a control message, a system message is expected to
        // leave no confirmation behind.
        QCOMPARE(h.sink.calls, calls);
    }

    // Every stanza the shared corpus refuses, and every error that answers no own send,
    // changes nothing when it arrives: no message reaches the session, no control acts and
    // none is confirmed, nothing is written back. A refusal is one line naming why and the
    // sender, never the stanza's text.
    void refusedStanzasChangeNothing() {
        RegistryTest::Account account;
        TestSupport::LogCapture log;
        MessageTest::Harness h;
        int written = 0;
        // The writer counts what the manager sends and reports success, so an answer to one of the
        // refused stanzas would be seen in the check further down.
        h.manager.setStanzaWriter([&written](const JxStanza &) {
            ++written;
            return true;
        });
        QStringList refusals;
        int errors = 0;
        QString honest;
        // The corpus holds accepted stanzas as well. They are skipped, except that the plain text
        // is kept aside to be offered last. A stanza that is both refused and an error counts as
        // refused, so no stanza is in both tallies.
        for (const MessageTest::StanzaReading &r : MessageTest::stanzaReadings("example.org")) {
            if (r.name == QLatin1String("a plain text")) honest = r.stanza;
            const bool refused = r.reading.value("refused").toBool();
            const bool error = r.reading.value("kind").toString() == QLatin1String("error");
            if (!refused && !error) continue;
            // Even a refused stanza has to be reported as taken. The name of the reading is
            // printed on failure, as the loop has no data rows to tell the cases apart.
            QVERIFY2(h.offer(r.stanza), qPrintable(r.name));
            if (refused) refusals << r.reading.value("why").toString();
            else ++errors;
        }
        // Without refusals, errors or the plain text in the corpus, the checks below would hold
        // for an empty run.
        QVERIFY(!refusals.isEmpty() && errors > 0 && !honest.isEmpty());
        // The worker keeps the order: once an honest text after them arrives, all of them
        // were handled.
        QVERIFY(h.offer(honest));
        // Waits for one received message. The plain text was offered last, so once it is through,
        // nothing before it is still on its way.
        h.drain(1);
        QCOMPARE(h.received, QStringList{QStringLiteral("m-read")});
        // Not even a confirmation is allowed here, in contrast to the control messages refused in
        // rows(): those are well-formed stanzas that lack the right to act, while these are
        // refused on reading.
        QCOMPARE(h.sink.calls, QStringList());
        QCOMPARE(written, 0);
        // Receipts are refused as they come, chat messages once the worker read them: the
        // lines are compared as a set.
        const QRegularExpression line(QStringLiteral("refused \\((.+)\\) from (\\S+)"));
        QStringList logged;
        for (const QString &text : log.lines()) {
            const QRegularExpressionMatch match = line.match(text);
            if (!match.hasMatch()) continue;
            logged << match.captured(1);
            QVERIFY2(match.captured(2).contains(QLatin1String("example.org")), qPrintable(text));
        }
        // Sorting removes the order but not the repeats: if two stanzas are refused for the same
        // reason, that reason must have been logged twice.
        logged.sort();
        refusals.sort();
        QCOMPARE(logged, refusals);
        // Errors have a wording of their own and are counted by it, apart from the refusals
        // compared above: one line for each error that answers nothing sent from here.
        QCOMPARE(log.lines().filter(QStringLiteral("answers no own send")).size(), errors);
        for (const char *text : {"forged", "the question", "single_chat"})
            QVERIFY2(!log.contains(QLatin1String(text)), text);
    }
};

// The main function runs without a GUI but with a QCoreApplication. The generated moc file has to
// be included after it, because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestDispatch)
#include "tst_dispatch.moc"
